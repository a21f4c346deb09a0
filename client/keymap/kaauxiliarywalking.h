#pragma once

#include "keymap/kaauxiliarykey.h"

#include <QPointF>

class QLabel;
class QTimer;

// The W/A/S/D pad: while any of the four keys is held a finger is down at the pad's centre and
// glides, 5 device pixels per 10 ms step on each axis, toward an offset of up to 100 pixels in the
// held direction (S wins over W, D over A). Releasing the last key lifts the finger at once.
// Auto-repeated key events of any key are consumed while the pad exists in play. GUI thread only.
class KaAuxiliaryWalking : public KaAuxiliaryKey
{
    Q_OBJECT

public:
    static constexpr int kStepMs = 10;
    static constexpr int kStepPixels = 5;
    static constexpr int kReach = 100;

    KaAuxiliaryWalking(QWidget* parent, KeyboardMapMgr* manager);

    QPointF touchPoint(const QSize& size) const override;
    void setAlpha(int alpha) override;
    // Stops the pad: forgets the held keys and lifts the finger.
    void releaseInput() override;

    int directionMask() const { return m_directionMask; }
    QPointF target() const { return m_target; }
    QPointF current() const { return m_current; }
    bool isStepping() const;

    // The target offset for a set of held directions (W 1, A 2, S 4, D 8) shown in `orientation`.
    static QPointF targetFor(int mask, int orientation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static int directionBit(const QKeyEvent* event);
    void startStepping();
    void step();
    void lift();

    int m_directionMask = 0;
    QTimer* m_stepTimer = nullptr;
    QLabel* m_labels[4] = {nullptr, nullptr, nullptr, nullptr};
    QPointF m_target;
    QPointF m_current;
};
