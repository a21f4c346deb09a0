#pragma once

#include <Qt>
#include <QtGlobal>

class QKeyEvent;

// The Windows virtual-key code of a key event. The device window decides by it whether a key
// travels as a key code or as text, and the streaming library translates it into a device key
// code, so every platform must report the codes a Windows keyboard would.
class VirtualKey
{
public:
    // Windows: the event's native virtual key (derived as below for synthetic events, which have
    // none). Elsewhere: fromQtKey(event->key(), event->modifiers()). 0 for a key without a code.
    static quint32 of(const QKeyEvent* event);

    // The code a US-layout Windows keyboard reports for the physical key that produces the Qt key:
    // letters 'A'..'Z' whatever the case, digits '0'..'9' also for their shifted symbols ("!" is
    // the key "1"), the OEM codes for punctuation, VK_NUMPAD0.. and the keypad operators when
    // modifiers has Qt::KeypadModifier, and the codes of the editing, cursor, function, lock,
    // modifier and media keys. 0 for keys a Windows keyboard does not have.
    static quint32 fromQtKey(int key, Qt::KeyboardModifiers modifiers);
};
