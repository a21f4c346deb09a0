/*
 * Turns each character into a key stroke and sends it to the widget as press and release events.
 * strokeFor() picks the key and the Shift state, and keyText() the text the event carries; a
 * character without a key skips both events and goes in as committed text.
 */
#include "support/uskeyboard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

namespace {

struct KeyStroke
{
    // Left at this value, the stroke means that the layout has no key for the character.
    Qt::Key key = Qt::Key_unknown;
    bool shift = false;
};

// The key of the US layout that types c, and whether it needs Shift.
KeyStroke strokeFor(QChar c)
{
    static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') {
        // Qt has one code per letter key, so 'c' and 'C' both become Key_C and differ just in the
        // Shift flag.
        return {Qt::Key(Qt::Key_A + (u - 'a')), false};
    }
    if (u >= 'A' && u <= 'Z') {
        return {Qt::Key(Qt::Key_A + (u - 'A')), true};
    }
    if (u >= '0' && u <= '9') {
        return {Qt::Key(Qt::Key_0 + (u - '0')), false};
    }
    const int digit = shiftedDigits.indexOf(c);
    if (digit >= 0) {
        // Qt's codes for printable ASCII symbols equal the characters, so '!' gives Key_Exclam and
        // not Key_1, as Qt reports it with Shift held.
        return {Qt::Key(u), true};
    }
    switch (u) {
    case ' ':
        return {Qt::Key_Space, false};
    case '\n':
        return {Qt::Key_Return, false};
    case '\t':
        return {Qt::Key_Tab, false};
    case '-':
    case '=':
    case '[':
    case ']':
    case ';':
    case '\'':
    case '`':
    case '\\':
    case ',':
    case '.':
    case '/':
        return {Qt::Key(u), false};
    case '_':
    case '+':
    case '{':
    case '}':
    case ':':
    case '"':
    case '~':
    case '|':
    case '<':
    case '>':
    case '?':
        return {Qt::Key(u), true};
    default:
        return {};
    }
}

QString keyText(QChar c)
{
    if (c == QLatin1Char('\n')) {
        // Qt's Return key event carries a carriage return as its text, not a line feed.
        return QStringLiteral("\r");
    }
    return QString(c);
}

} // namespace

void UsKeyboard::type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        const KeyStroke stroke = strokeFor(c);
        if (stroke.key == Qt::Key_unknown) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(widget, &commit);
            continue;
        }
        const Qt::KeyboardModifiers modifiers = stroke.shift ? Qt::ShiftModifier : Qt::NoModifier;
        // Shift goes down before the key and up after it. Its release carries no modifier, because
        // Shift is no longer held by then.
        if (stroke.shift) {
            press(widget, Qt::Key_Shift, QString(), Qt::ShiftModifier);
        }
        press(widget, stroke.key, keyText(c), modifiers);
        release(widget, stroke.key, keyText(c), modifiers);
        if (stroke.shift) {
            release(widget, Qt::Key_Shift, QString(), Qt::NoModifier);
        }
    }
}

void UsKeyboard::press(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    // The first flag tells press from release; the last one says the event is no auto-repeat.
    QTest::simulateEvent(widget, true, key, modifiers, text, false);
}

void UsKeyboard::release(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QTest::simulateEvent(widget, false, key, modifiers, text, false);
}
