#pragma once

#include <QString>
#include <Qt>

class QWidget;

// Types text into a widget with the key events a US-layout keyboard produces: a Shift press and
// release around capitals and shifted symbols (with the Shift modifier on the keys between), and
// for every character its Qt key, text and modifiers, through QTest's key events (shortcuts see
// them as they see real keys). Characters the layout has no key for arrive as an input method's
// commit. GUI thread.
class UsKeyboard
{
public:
    static void type(QWidget* widget, const QString& text);
    // One key event exactly as given (QTest's own key functions add modifier presses).
    static void press(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers);
    static void release(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers);
};
