#pragma once

#include "keymap/kaauxiliarykey.h"

#include <QPointF>

// Mouse look: its PC key toggles a look finger at the crosshair's place. While looking the cursor is
// hidden over the view and held at the crosshair; every mouse move drags the finger by the motion
// times mouseDpi / 4 of the device per view extent. When the finger would leave the device screen
// it is lifted and put down again at the crosshair. Invisible in play. GUI thread only.
class KaAuxiliaryCrosshair : public KaAuxiliaryKey
{
    Q_OBJECT

public:
    KaAuxiliaryCrosshair(QWidget* parent, KeyboardMapMgr* manager);

    QPointF touchPoint(const QSize& size) const override;
    void syncEditor() override;
    // Ends looking: lifts the finger, shows the cursor and puts it back where it was.
    void releaseInput() override;

    double mouseDpi() const { return m_mouseDpi; }
    void setMouseDpi(double dpi) { m_mouseDpi = dpi; }
    double accumX() const { return m_accumX; }
    double accumY() const { return m_accumY; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint globalCentre() const;
    void startLooking();
    void stopLooking();
    void look(const QPoint& globalPos);

    QPointF m_savedCursorPos;
    double m_accumX = 0.0;
    double m_accumY = 0.0;
    double m_mouseDpi = 1.9;
    mutable bool m_needReset = false;
};
