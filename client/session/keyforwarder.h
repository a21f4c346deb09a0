#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class StreamController;

// Forwards the device window's keyboard to its stream controller. A press travels either as a
// device key code or as committed text (route()); the key codes whose press was sent are held
// until their release, and only those are ever released, so a release whose press went elsewhere
// (a shortcut, a dialog, text) never reaches the device. releaseAll() lets go of every held key
// when the window loses the keyboard. GUI thread; does not own the controller.
class KeyForwarder : public QObject
{
    Q_OBJECT

public:
    enum class Route
    {
        KeyCode,
        Text
    };

    explicit KeyForwarder(QObject* parent = nullptr);

    void setStreamController(StreamController* controller);

    // The key-versus-text rule. Modifier keys (Shift, Ctrl, Alt, Caps Lock) travel as key codes so
    // that the device knows the meta state. Other keys travel as key codes when their text is the
    // character of the Windows virtual key's low byte (taken as a signed 8-bit value: digits,
    // Shift-letters, space, Enter, Backspace, Tab) or when they produce no printable text (cursor
    // and function keys, Ctrl combinations); everything else (lower-case letters, symbols, text of
    // a dead key or of the input method) travels as its text, unchanged.
    static Route route(quint32 virtualKey, const QString& text);

    // A key went down; virtualKey as VirtualKey::of() reports it. Auto-repeated presses of a held
    // key repeat its key code.
    void keyPress(quint32 virtualKey, const QString& text);
    // A key came up: its release is sent only when its press was. Auto-repeat releases are ignored
    // (the key is still down).
    void keyRelease(quint32 virtualKey, bool autoRepeat);
    // Sends the release of every held key (focus lost, window deactivated or closed).
    void releaseAll();
    // Device key codes whose press was sent and not yet released.
    QSet<int> heldKeys() const { return m_held; }

signals:
    // What went to the device: a key code's press (true) or release (false), or text.
    void keySent(int code, bool down);
    void textSent(const QString& text);

private:
    QPointer<StreamController> m_controller;
    QSet<int> m_held;
};
