/*
 * Toggles a look finger by key press and drags it by the motion summed up since it went down.
 * look() emits a move, a listener calls touchPoint(), and that const call sets m_needReset when
 * the point is off the screen. look() tests the flag right after the signal, so the reset happens
 * within the same call only if the listener reads the point directly.
 */
#include "keymap/lookplay.h"

LookPlay::LookPlay(QObject* parent) : KeyPlay(parent) {}

bool LookPlay::keyEvent(const QString& keyName, bool press, bool autoRepeat)
{
    if (!press || !matches(keyName)) {
        return false;
    }
    // Holding the key must not flicker the look on and off: only a fresh press toggles.
    if (!autoRepeat) {
        if (m_pressed) {
            stop();
        } else {
            start();
        }
    }
    return true;
}

QPointF LookPlay::touchPoint(const QSize& size) const
{
    if (!m_pressed) {
        return QPointF(-1, -1);
    }
    const double wd = size.width();
    const double hd = size.height();
    // At a width of 1080, a mouseDpi of 1.9 and an m_accumX of 0.1 the finger lies 1.9 * 108 *
    // 0.25 = 51.3 pixels from the crosshair.
    const double px = m_mouseDpi * (wd * m_accumX) * 0.25 + wd * m_relX;
    const double py = hd * m_relY + hd * m_accumY * m_mouseDpi * 0.25;
    if (px > wd || px < 0 || py > hd || py < 0) {
        m_needReset = true;
    }
    return QPointF(px, py);
}

void LookPlay::release()
{
    if (m_pressed) {
        stop();
    }
}

void LookPlay::look(double dx, double dy)
{
    if (!m_pressed) {
        return;
    }
    m_accumX += dx;
    m_accumY += dy;
    moved();
    if (m_needReset) {
        m_needReset = false;
        liftUp();
        // Cleared between the up and the down, so that the new down is reported at the crosshair.
        m_accumX = 0.0;
        m_accumY = 0.0;
        putDown();
    }
}

void LookPlay::stick(double dx, double dy)
{
    if (!m_pressed) {
        start();
    }
    look(dx, dy);
}

void LookPlay::start()
{
    m_pressed = true;
    emit lookingChanged(true);
    emit action(0);
}

void LookPlay::stop()
{
    liftUp();
    m_accumX = 0.0;
    m_accumY = 0.0;
    emit lookingChanged(false);
}
