/*
 * Moves one finger around a centre by direction keys or by a stick. Key events update a direction
 * mask, targetFor() turns it into m_target, and a repeating timer calls step(), which brings
 * m_current nearer and emits a move. The stick skips the glide: it stops the timer and sets both
 * offsets at once. Both end in lift(), which stops the timer, recentres the offset and emits the
 * up.
 */
#include "keymap/padplay.h"

#include "widgets/screenorientation.h"

#include <QTimer>

PadPlay::PadPlay(QObject* parent) : KeyPlay(parent) {}

QPointF PadPlay::touchPoint(const QSize& size) const
{
    if (!m_pressed) {
        return QPointF(-1, -1);
    }
    return QPointF(size.width() * m_relX + m_current.x(), size.height() * m_relY + m_current.y());
}

bool PadPlay::isStepping() const
{
    return m_stepTimer != nullptr && m_stepTimer->isActive();
}

QPointF PadPlay::targetFor(int mask, int orientation)
{
    double x = 0;
    double y = 0;
    if (mask & 1) {
        y = -kReach;
    }
    if (mask & 2) {
        x = -kReach;
    }
    if (mask & 4) {
        y = kReach;
    }
    if (mask & 8) {
        x = kReach;
    }
    // A quarter turn for the sideways screen: W alone gives (0, -100), which becomes (100, 0)
    // here.
    if (orientation == Landscape) {
        return QPointF(int(-y), int(x));
    }
    return QPointF(x, y);
}

int PadPlay::directionBit(const QString& keyName)
{
    if (keyName == QLatin1String("W")) {
        return 1;
    }
    if (keyName == QLatin1String("A")) {
        return 2;
    }
    if (keyName == QLatin1String("S")) {
        return 4;
    }
    if (keyName == QLatin1String("D")) {
        return 8;
    }
    return 0;
}

bool PadPlay::keyEvent(const QString& keyName, bool press, bool autoRepeat)
{
    if (autoRepeat) {
        return true;
    }
    const int bit = directionBit(keyName);
    if (press) {
        // A key that is no direction has bit 0 and leaves the mask as it is; its press is not
        // taken, whether or not a direction is held.
        m_directionMask |= bit;
        m_target = targetFor(m_directionMask, m_orientation);
        if (m_directionMask == 0) {
            return false;
        }
        // A finger already down (a second direction before the first step) is not put down twice.
        if (!m_pressed) {
            putDown();
        }
        startStepping();
        return bit != 0;
    } else {
        m_directionMask &= ~bit;
        m_target = targetFor(m_directionMask, m_orientation);
        // With W and D held, releasing D leaves mask 1: the finger stays down and heads for W's
        // target alone.
        if (m_directionMask != 0) {
            startStepping();
        } else if (m_pressed) {
            lift();
        }
    }
    return false;
}

void PadPlay::startStepping()
{
    if (m_stepTimer == nullptr) {
        m_stepTimer = new QTimer(this);
        m_stepTimer->setInterval(kStepMs);
        connect(m_stepTimer, &QTimer::timeout, this, &PadPlay::step);
    }
    m_stepTimer->start();
}

void PadPlay::step()
{
    // On arrival the timer stops, but this last call still emits one move at the final place.
    if (m_current == m_target) {
        m_stepTimer->stop();
    }
    // Both axes move in the same step, so a diagonal takes no longer than a straight line: from
    // the centre, 20 steps of 5 reach 100 in about 200 ms.
    if (m_current.y() > m_target.y()) {
        m_current.ry() -= kStepPixels;
    } else if (m_current.y() < m_target.y()) {
        m_current.ry() += kStepPixels;
    }
    if (m_current.x() > m_target.x()) {
        m_current.rx() -= kStepPixels;
    } else if (m_current.x() < m_target.x()) {
        m_current.rx() += kStepPixels;
    }
    moved();
}

void PadPlay::lift()
{
    if (m_stepTimer != nullptr) {
        m_stepTimer->stop();
    }
    m_current = QPointF();
    if (m_pressed) {
        liftUp();
    }
}

void PadPlay::stick(double x, double y)
{
    if (x == 0.0 && y == 0.0) {
        // Further reports of a centred stick do nothing, since the first one clears m_stickHeld.
        if (m_stickHeld) {
            m_stickHeld = false;
            if (m_directionMask == 0) {
                lift();
            }
        }
        return;
    }
    const QPointF offset(x * kReach, y * kReach);
    if (!m_pressed) {
        m_current = QPointF();
        putDown();
    }
    m_stickHeld = true;
    if (m_stepTimer != nullptr) {
        m_stepTimer->stop();
    }
    // In landscape a stick at (0.5, 0) gives the offset (50, 0), turned to (0, 50).
    m_current = m_target = m_orientation == Landscape ? QPointF(-offset.y(), offset.x()) : offset;
    moved();
}

void PadPlay::release()
{
    m_stickHeld = false;
    // A key still held now has to be pressed anew to act: its auto-repeats are swallowed in
    // keyEvent(), and its release lifts nothing while no finger is down.
    m_directionMask = 0;
    m_target = QPointF();
    lift();
}
