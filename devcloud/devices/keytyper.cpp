/*
 * Turns key events into text and erase requests, one event per key() call. key() first deals with
 * the modifier keys, which only change flags; other keys then read those flags, and character()
 * looks up the printable ones. The flags carry over between calls, so events must come in the
 * order they happened.
 */
#include "devices/keytyper.h"

namespace {

constexpr int kBackspace = 14;
constexpr int kTab = 15;
constexpr int kEnter = 28;
constexpr int kLeftCtrl = 29;
constexpr int kLeftShift = 42;
constexpr int kRightShift = 54;
constexpr int kLeftAlt = 56;
constexpr int kSpace = 57;
constexpr int kCapsLock = 58;
constexpr int kRightCtrl = 97;
constexpr int kRightAlt = 100;

// Rows of the US layout from their first key code; each pair is (plain, shifted).
struct KeyRow
{
    int firstCode;
    const char* plain;
    const char* shifted;
};

// The codes between the rows belong to keys that key() handles itself, such as 28 for Enter and 42
// for left Shift. Within a row plain and shifted need the same length, since one index serves
// both.
constexpr KeyRow kRows[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// The character of a printable key code, or a null QChar.
QChar character(int code, bool shift, bool capsLock)
{
    for (const KeyRow& row : kRows) {
        const int index = code - row.firstCode;
        if (index < 0 || index >= int(qstrlen(row.plain))) {
            continue;
        }
        const QChar plain = QLatin1Char(row.plain[index]);
        // Caps Lock affects letters alone: with it on, code 2 still gives 1, while code 30 gives
        // A, or a when Shift is held too.
        const bool upper = plain.isLetter() ? shift != capsLock : shift;
        return QLatin1Char(upper ? row.shifted[index] : row.plain[index]);
    }
    return QChar();
}

// A held modifier: down holds it, up lets go; a click (down and up at once) leaves it as it was.
void hold(bool& flag, int action)
{
    if (action == 1) {
        flag = true;
    } else if (action == 2) {
        flag = false;
    }
}

} // namespace

KeyTyper::Typed KeyTyper::key(int action, int code)
{
    const bool down = action == 1;
    switch (code) {
    case kLeftShift:
        hold(m_leftShift, action);
        return {};
    case kRightShift:
        hold(m_rightShift, action);
        return {};
    case kLeftCtrl:
    case kRightCtrl:
        hold(m_ctrl, action);
        return {};
    case kLeftAlt:
    case kRightAlt:
        hold(m_alt, action);
        return {};
    case kCapsLock:
        // m_capsHeld is tested before hold() sets it, so down, down, up toggles once.
        if ((down && !m_capsHeld) || action == 3) {
            m_capsLock = !m_capsLock;
        }
        hold(m_capsHeld, action);
        return {};
    default:
        break;
    }
    // Repeated downs pass, so a held key types again.
    if ((!down && action != 3) || m_ctrl || m_alt) {
        return {};
    }
    Typed typed;
    switch (code) {
    case kBackspace:
        typed.erase = true;
        return typed;
    case kTab:
        typed.text = QStringLiteral("\t");
        return typed;
    case kEnter:
        typed.text = QStringLiteral("\n");
        return typed;
    case kSpace:
        typed.text = QStringLiteral(" ");
        return typed;
    default:
        break;
    }
    const QChar c = character(code, shift(), m_capsLock);
    if (!c.isNull()) {
        typed.text = c;
    }
    return typed;
}

void KeyTyper::releaseModifiers()
{
    // Clearing m_capsHeld lets the next Caps Lock down toggle even if the last up never came.
    m_leftShift = m_rightShift = m_ctrl = m_alt = m_capsHeld = false;
}

void KeyTyper::reset()
{
    releaseModifiers();
    m_capsLock = false;
}
