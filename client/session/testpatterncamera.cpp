#include "session/testpatterncamera.h"

#include <QPainter>

TestPatternCamera::TestPatternCamera(const QSize& size, QObject* parent) : CameraSource(parent), m_size(size)
{
}

void TestPatternCamera::start()
{
    m_active = true;
}

void TestPatternCamera::stop()
{
    m_active = false;
}

void TestPatternCamera::capture()
{
    if (!m_active) {
        return;
    }
    const int id = ++m_count;
    emit imageCaptured(id, paint(m_size, id));
}

QImage TestPatternCamera::paint(const QSize& size, int index)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 200));
    QPainter painter(&image);
    const int barWidth = qMax(1, size.width() / 16);
    const int travel = qMax(1, size.width() - barWidth);
    painter.fillRect((index * barWidth / 2) % travel, 0, barWidth, size.height(), Qt::white);
    // The picture number in binary, lowest bit first: one yellow square per set bit. Painted
    // without fonts, so that no GUI application is needed.
    const int square = qMax(2, size.width() / 32);
    for (int bit = 0; bit < 16; ++bit) {
        if (index & (1 << bit)) {
            painter.fillRect(square * (2 * bit + 1), square, square, square, QColor(255, 210, 0));
        }
    }
    return image;
}
