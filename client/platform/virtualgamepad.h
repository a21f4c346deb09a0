#pragma once

#include <QObject>

class QTimer;

// A simulated game controller: SDL's virtual joystick with a standard controller's layout, seen by
// GamepadSource like a plugged-in one. Tests and benchmarks move its controls; startDemo() plays a
// loop for a person trying the feature without a controller. Detaches (an unplug) when deleted.
// Needs SDL's controller subsystem (GamepadSource starts it). GUI thread.
class VirtualGamepad : public QObject
{
    Q_OBJECT

public:
    explicit VirtualGamepad(QObject* parent = nullptr);
    ~VirtualGamepad() override;

    bool isAttached() const { return m_joystick != nullptr; }
    // SDL game-controller button and axis numbers; an axis value is -32768..32767, for a trigger
    // too: it rests at -32768 and reads as 0 there through the controller API.
    void setButton(int sdlButton, bool pressed);
    void setAxis(int sdlAxis, int value);
    // Circles the left stick once every 4 s and taps A every 2 s until deleted.
    void startDemo();

private:
    void demoStep();

    void* m_joystick = nullptr; // SDL_Joystick
    int m_deviceIndex = -1;
    QTimer* m_demoTimer = nullptr; // Qt child
    int m_demoTick = 0;
};
