#pragma once

#include "keymap/kaauxiliarykey.h"

#include <QPointF>

class LookPlay;

// Mouse look's widget, invisible in play: its play (LookPlay) toggles a look finger at the
// crosshair's place on its PC key and drags it with the mouse. While looking, the cursor is hidden
// over the view and held at the crosshair; each mouse motion away from it goes to the play as
// fractions of the view. GUI thread only.
class KaAuxiliaryCrosshair : public KaAuxiliaryKey
{
    Q_OBJECT

public:
    KaAuxiliaryCrosshair(QWidget* parent, KeyboardMapMgr* manager);

    void syncEditor() override;

    LookPlay* look() const;
    double mouseDpi() const;
    void setMouseDpi(double dpi);
    double accumX() const;
    double accumY() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint globalCentre() const;
    void onLookingChanged(bool looking);
    void onMouseMove(const QPoint& globalPos);

    QPointF m_savedCursorPos;
};
