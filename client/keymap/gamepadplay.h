#pragma once

#include <QList>
#include <QObject>
#include <QString>

class GamepadSource;
class KaAuxiliaryKey;
class KeyboardMapMgr;
class QTimer;

// Plays the scheme of one device window from the game controller: a button or trigger acts as the
// PC key of the same name ("Pad A", "Pad LT") on the click keys and the crosshair, the left stick
// pushes the walking pad in proportion to its travel, the right stick turns the look finger at
// kLookRate view extents per second at full travel, times the crosshair's sensitivity. Input counts
// only while the manager's window is the active window and no scheme is being edited; while editing,
// a pressed control binds the key that has the focus (a click key or the crosshair, as a PC key's
// press does, under the manager's one-key-one-binding rule). Unplugging the controller lifts every
// finger of the window. Owned by its manager (Qt child); GUI thread.
class GamepadPlay : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLookStepMs = 10;
    static constexpr double kLookRate = 0.5;

    // `source` is the process-wide one (GamepadSource::shared()), which outlives the manager.
    GamepadPlay(KeyboardMapMgr* manager, GamepadSource* source);

private:
    bool playing() const;
    // The keys a control can be bound to: the click keys, then the crosshair.
    QList<KaAuxiliaryKey*> bindableKeys() const;
    void onButton(const QString& name, bool pressed);
    void bind(const QString& name);
    void onStick(int stick, double x, double y);
    void lookStep();

    KeyboardMapMgr* const m_manager;
    QTimer* m_lookTimer = nullptr; // Qt child, runs while the right stick is off centre
    double m_lookX = 0.0;
    double m_lookY = 0.0;
};
