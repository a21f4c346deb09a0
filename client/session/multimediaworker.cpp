/*
 * Turns each captured image into JPEG bytes on the encoder thread and signals them on, unless
 * encoding gave nothing.
 */
#include "session/multimediaworker.h"

#include <QBuffer>

QByteArray MultimediaWorker::encode(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    QImage picture = image;
    // The longer side decides: 4000 x 3000 becomes 1280 x 960, while 1280 x 720 is encoded at its
    // own size.
    if (qMax(image.width(), image.height()) > kMaxPictureSide) {
        picture =
            image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

void MultimediaWorker::onImageCaptured(int id, QImage image)
{
    Q_UNUSED(id)
    const QByteArray bytes = encode(image);
    if (!bytes.isEmpty()) {
        emit sigSendPicture(bytes);
    }
}

void MultimediaWorker::onImageAvailable(int id, QVideoFrame frame)
{
    Q_UNUSED(id)
    m_lastFrame = frame;
}
