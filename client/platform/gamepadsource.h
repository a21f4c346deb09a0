#pragma once

#include <QObject>
#include <QString>

class QTimer;
class VirtualGamepad;

// The game controllers connected to this computer, through SDL's game-controller API: it opens
// every controller as it is plugged in and reports what the first open one does. Buttons and the
// two triggers come out as named controls ("Pad A", "Pad LT"; buttonName), the sticks as
// positions in -1..1 (right and down positive) with a small dead zone taken out. Unplugging the
// controller in use reports disconnected() before anything else of another one.
//
// SDL's events are polled on the GUI thread, every kPollMs while a controller is open and every
// kIdlePollMs (for plugging in) otherwise; shared() is one source per process
// (SDL keeps its controllers process-wide). With KAVIO_GAMEPAD=test a simulated controller is
// attached that pushes the left stick round and taps A (see VirtualGamepad::startDemo). GUI thread.
class GamepadSource : public QObject
{
    Q_OBJECT

public:
    enum Stick
    {
        LeftStick,
        RightStick
    };

    static constexpr int kPollMs = 2;
    static constexpr int kIdlePollMs = 200;
    // Stick travel below this fraction reads as centred.
    static constexpr double kDeadZone = 0.12;
    // A trigger counts as pressed above kTriggerDown and released again below kTriggerUp.
    static constexpr double kTriggerDown = 0.5;
    static constexpr double kTriggerUp = 0.3;

    explicit GamepadSource(QObject* parent = nullptr);
    ~GamepadSource() override;

    // The process's source, created on first use (a child of the application).
    static GamepadSource* shared();
    // False when SDL's controller subsystem could not start (no controller ever appears then).
    bool isAvailable() const { return m_available; }
    bool isConnected() const { return m_controller != nullptr; }
    QString controllerName() const { return m_name; }
    // The last position of a stick.
    double stickX(Stick stick) const { return m_stick[stick][0]; }
    double stickY(Stick stick) const { return m_stick[stick][1]; }
    // Reads SDL's pending events now (the timer does it too).
    void poll();

    // The control name of an SDL game-controller button, empty for one without a name here.
    static QString buttonName(int sdlButton);
    // Whether a key name is one of the controls this source reports.
    static bool isControlName(const QString& name);

signals:
    void connected(const QString& name);
    // The controller in use went away; its held buttons are not reported released.
    void disconnected();
    void button(const QString& name, bool pressed);
    void stick(int stick, double x, double y);

private:
    void openFirst();
    void close();
    void onAxis(int axis, int value);

    bool m_available = false;
    void* m_controller = nullptr; // SDL_GameController
    int m_instanceId = -1;
    QString m_name;
    double m_stick[2][2] = {{0, 0}, {0, 0}};
    bool m_trigger[2] = {false, false};
    QTimer* m_timer = nullptr;        // Qt child
    VirtualGamepad* m_demo = nullptr; // Qt child, with KAVIO_GAMEPAD=test
};
