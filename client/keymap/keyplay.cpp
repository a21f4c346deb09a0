/*
 * Turns the events of one bound key into a finger's down and up signals. The pressed state changes
 * before each signal is emitted, so a directly connected slot that calls touchPoint() already sees
 * the new state: (-1, -1) on an up.
 */
#include "keymap/keyplay.h"

KeyPlay::KeyPlay(QObject* parent) : QObject(parent) {}

void KeyPlay::setCentre(double relX, double relY)
{
    m_relX = relX;
    m_relY = relY;
}

bool KeyPlay::keyEvent(const QString& keyName, bool press, bool autoRepeat)
{
    Q_UNUSED(autoRepeat)
    if (!matches(keyName)) {
        return false;
    }
    if (press) {
        putDown();
    } else if (m_pressed) {
        liftUp();
    }
    return press;
}

QPointF KeyPlay::touchPoint(const QSize& size) const
{
    if (!m_pressed) {
        return QPointF(-1, -1);
    }
    return QPointF(size.width() * m_relX, size.height() * m_relY);
}

void KeyPlay::release()
{
    if (m_pressed) {
        liftUp();
    }
}

void KeyPlay::putDown()
{
    m_pressed = true;
    emit action(0);
}

void KeyPlay::liftUp()
{
    m_pressed = false;
    emit action(1);
}
