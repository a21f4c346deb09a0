#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QVideoFrame>

// Encodes the camera's still pictures as JPEG for camera forwarding. Lives on MultimediaMgr's worker
// thread; its slots are called there through queued connections. A picture larger than
// kMaxPictureSide on its long side is scaled down (keeping its aspect ratio) before encoding, so
// that ten pictures a second stay small on the link.
class MultimediaWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPictureSide = 1280;

    using QObject::QObject;

    // JPEG bytes of `image` at the default quality, scaled as above; empty for a null image.
    static QByteArray encode(const QImage& image);

signals:
    void sigSendPicture(QByteArray data);
    // Never emitted: no audio is captured.
    void sigSendAudioData(QByteArray data);

public slots:
    // Encodes the picture and emits sigSendPicture; a null picture is dropped.
    void onImageCaptured(int id, QImage image);
    // Keeps the frame as the last one received.
    void onImageAvailable(int id, QVideoFrame frame);
    void onProcessVideoFrame() {}
    void onProcessAudioData() {}
    void onAudioDataChanged(QByteArray data) { Q_UNUSED(data) }

private:
    QVideoFrame m_lastFrame;
};
