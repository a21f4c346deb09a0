#pragma once

// Translates Windows virtual-key codes into Linux input-event key codes (the device's key codes).
class Keyboard
{
public:
    // The one instance; never null. Thread-safe (the table is read-only).
    static Keyboard* GetInstance();

    // The Linux key code of a Windows virtual-key code (letters, digits, punctuation, function,
    // navigation, editing, modifier and keypad keys), or 0 for a key without one.
    int getKeyCode(int virtualKey) const;

private:
    Keyboard() = default;
};
