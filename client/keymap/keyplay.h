#pragma once

#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>

// The play of one mapped click key, without its widget: a press of the bound PC key puts a finger
// down at the key's place, its release lifts it (a release without its press, of a key held before
// play began, lifts nothing). A press the key takes reaches the device only as its touch: it goes
// no further, so the window does not also send it as a key or text. Releases go on (the window
// sends a key's release only when it sent its press). The pad and the crosshair derive their own rules. Plain
// state and signals; the key widget feeds it the window's key events while the scheme plays and keeps its
// binding, place and orientation current. GUI thread.
class KeyPlay : public QObject
{
    Q_OBJECT

public:
    explicit KeyPlay(QObject* parent = nullptr);

    // The name of the bound PC key ("J", "Space"; KaAuxiliaryKey::keyName), empty when unbound.
    void setBinding(const QString& keyName) { m_binding = keyName; }
    QString binding() const { return m_binding; }
    // The key's centre as fractions of the device's portrait width and height.
    void setCentre(double relX, double relY);
    double relX() const { return m_relX; }
    double relY() const { return m_relY; }
    // The orientation the device's screen is shown in (ScreenOrientation).
    void setOrientation(int orientation) { m_orientation = orientation; }
    int orientation() const { return m_orientation; }

    bool isPressed() const { return m_pressed; }
    // A key event of the device window while the scheme plays. True when this key takes the event
    // and it must go no further (the window's own handling does not see it).
    virtual bool keyEvent(const QString& keyName, bool press, bool autoRepeat);
    // The device-pixel point of the finger for a screen of `size` (portrait pixels), or (-1, -1)
    // while up.
    virtual QPointF touchPoint(const QSize& size) const;
    // Lifts whatever is held down (one release when pressed) and ends continuous input: the window
    // can no longer see the keyboard (focus loss, editing, standby).
    virtual void release();

signals:
    // Touch action of this key's finger: 0 down, 1 up, 2 move. The pointer list is read after it.
    void action(int action);

protected:
    bool matches(const QString& keyName) const { return !m_binding.isEmpty() && keyName == m_binding; }
    // Sets the state and reports it.
    void putDown();
    void liftUp();
    void moved() { emit action(2); }

    bool m_pressed = false;
    QString m_binding;
    double m_relX = 0.0;
    double m_relY = 0.0;
    int m_orientation = 0;
};
