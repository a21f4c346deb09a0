#pragma once

#include <QString>

// The keyboard of a virtual phone: keeps the meta state that Shift, Caps Lock, Ctrl and Alt key
// events set, and turns the printable key codes (Linux input-event codes, US layout) into what a
// phone types: letters (upper case with Shift or Caps Lock, not both), digits and punctuation
// (their shifted symbols with Shift), space, Enter, Tab and Backspace. Nothing is typed while Ctrl
// or Alt is held. Plain value; lives with its phone on the device's thread.
class KeyTyper
{
public:
    struct Typed
    {
        QString text;       // characters to insert
        bool erase = false; // Backspace: remove the character before the cursor
    };

    // A key event: action 1 down, 2 up, 3 click. Down and click type; up only changes the meta state.
    Typed key(int action, int code);
    // Lets go of every held modifier (the PC went away); Caps Lock stays as it was.
    void releaseModifiers();
    // Back to no modifier held and Caps Lock off.
    void reset();

    bool shift() const { return m_leftShift || m_rightShift; }
    bool capsLock() const { return m_capsLock; }

private:
    bool m_leftShift = false;
    bool m_rightShift = false;
    bool m_ctrl = false;
    bool m_alt = false;
    bool m_capsLock = false;
    bool m_capsHeld = false; // Caps Lock toggles once per press, not on repeated downs
};
