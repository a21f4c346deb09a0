/*
 * Encodes the player's frame buffer as JPEG, paced by a state guarded by m_stateMutex.
 * onNewFrame() and acknowledge() move the state and queue encodeCurrent(), which copies the buffer
 * under its lock and compresses after releasing it.
 */
#include "webstream/framepump.h"

#include <QBuffer>
#include <QImage>
#include <QMetaObject>

void FramePump::onNewFrame()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_state == State::Idle) {
        m_state = State::InFlight;
        scheduleEncode();
    } else {
        m_state = State::Dirty;
    }
}

void FramePump::onScreenRotation(int rotation)
{
    emit sigRotation(rotation & 3);
}

void FramePump::acknowledge()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_state == State::Dirty) {
        m_state = State::InFlight;
        scheduleEncode();
    } else {
        m_state = State::Idle;
    }
}

void FramePump::scheduleEncode()
{
    // Callers hold m_stateMutex, and encodeCurrent() may lock it again through acknowledge(), so a
    // direct call could deadlock.
    QMetaObject::invokeMethod(this, &FramePump::encodeCurrent, Qt::QueuedConnection);
}

void FramePump::encodeCurrent()
{
    QImage frame;
    lockFrameBuffer();
    if (m_frameBuffer && m_frameWidth > 0 && m_frameHeight > 0) {
        frame =
            QImage(m_frameBuffer, m_frameWidth, m_frameHeight, m_frameWidth * 4, QImage::Format_RGB32).copy();
    }
    unlockFrameBuffer();
    if (frame.isNull()) {
        // No picture goes out, so none would be acknowledged; staying InFlight would stop later
        // encoding.
        acknowledge();
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPG", 80);
    emit sigPicture(jpeg);
}
