#pragma once

#include "keymap/kaauxiliarykey.h"
#include "keymap/padplay.h"

#include <QPointF>

class QLabel;

// The W/A/S/D pad's widget: four labels around the pad's face. Its play (PadPlay) puts a finger
// down at the pad's centre while any of the four keys is held and glides it toward the held
// direction. GUI thread only.
class KaAuxiliaryWalking : public KaAuxiliaryKey
{
    Q_OBJECT

public:
    static constexpr int kStepMs = PadPlay::kStepMs;
    static constexpr int kStepPixels = PadPlay::kStepPixels;
    static constexpr int kReach = PadPlay::kReach;

    KaAuxiliaryWalking(QWidget* parent, KeyboardMapMgr* manager);

    void setAlpha(int alpha) override;

    PadPlay* pad() const;
    int directionMask() const;
    QPointF target() const;
    QPointF current() const;
    bool isStepping() const;

    // The target offset for a set of held directions (W 1, A 2, S 4, D 8) shown in `orientation`.
    static QPointF targetFor(int mask, int orientation);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_labels[4] = {nullptr, nullptr, nullptr, nullptr};
};
