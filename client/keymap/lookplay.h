#pragma once

#include "keymap/keyplay.h"

// The play of mouse look: a fresh press of the bound key toggles a look finger at the crosshair's
// place. While looking, every mouse motion drags the finger by the motion times mouseDpi / 4 of
// the device per view extent; when the finger would leave the device's screen it is lifted and put
// down again at the crosshair. The crosshair widget handles the cursor (hidden and held at the
// crosshair while looking) on lookingChanged. GUI thread.
class LookPlay : public KeyPlay
{
    Q_OBJECT

public:
    explicit LookPlay(QObject* parent = nullptr);

    bool keyEvent(const QString& keyName, bool press, bool autoRepeat) override;
    QPointF touchPoint(const QSize& size) const override;
    // Ends looking.
    void release() override;

    // The mouse moved by (dx, dy) while looking: fractions of the view's width and height in the
    // device's portrait frame. Nothing while not looking.
    void look(double dx, double dy);
    // A controller's turn by (dx, dy), in look()'s units: starts looking when not, then looks.
    void stick(double dx, double dy);

    double mouseDpi() const { return m_mouseDpi; }
    void setMouseDpi(double dpi) { m_mouseDpi = dpi; }
    double accumX() const { return m_accumX; }
    double accumY() const { return m_accumY; }

signals:
    // Looking began (before the finger's down) or ended (after its up).
    void lookingChanged(bool looking);

private:
    void start();
    void stop();

    double m_accumX = 0.0;
    double m_accumY = 0.0;
    double m_mouseDpi = 1.9;
    mutable bool m_needReset = false; // the finger was found off the screen
};
