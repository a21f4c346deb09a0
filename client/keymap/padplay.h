#pragma once

#include "keymap/keyplay.h"

class QTimer;

// The play of the W/A/S/D pad: while any of the four keys is held a finger is down at the pad's
// centre and glides, kStepPixels device pixels per kStepMs step on each axis, toward an offset of
// up to kReach pixels in the held direction (S wins over W, D over A), turned with the shown
// screen. Releasing the last key lifts the finger at once. A press of W, A, S or D and
// auto-repeated key events of any key go no further while the pad plays. GUI thread.
class PadPlay : public KeyPlay
{
    Q_OBJECT

public:
    static constexpr int kStepMs = 10;
    static constexpr int kStepPixels = 5;
    static constexpr int kReach = 100;

    explicit PadPlay(QObject* parent = nullptr);

    bool keyEvent(const QString& keyName, bool press, bool autoRepeat) override;
    QPointF touchPoint(const QSize& size) const override;
    // Forgets the held keys and lifts the finger.
    void release() override;
    // A controller stick at (x, y), each -1..1 with right and down positive: off centre the finger
    // is down and held at once at that fraction of kReach from the centre (turned with the shown
    // screen); back at the centre it is lifted unless a key still holds the pad.
    void stick(double x, double y);

    int directionMask() const { return m_directionMask; }
    QPointF target() const { return m_target; }
    QPointF current() const { return m_current; }
    bool isStepping() const;

    // The target offset for a set of held directions (W 1, A 2, S 4, D 8) shown in `orientation`.
    static QPointF targetFor(int mask, int orientation);
    // The direction bit of a key name (W 1, A 2, S 4, D 8), 0 for any other key.
    static int directionBit(const QString& keyName);

private:
    void startStepping();
    void step();
    void lift();

    int m_directionMask = 0;
    QTimer* m_stepTimer = nullptr; // Qt child, created on the first glide
    QPointF m_target;
    QPointF m_current;
    bool m_stickHeld = false;
};
