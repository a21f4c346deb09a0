/*
 * Turns key presses into device key codes or text and keeps the set of codes that are down.
 * keyPress asks route, then records a code in m_held before sending it; keyRelease and releaseAll
 * send releases from that set alone. Without a controller nothing is sent.
 */
#include "session/keyforwarder.h"

#include "session/streamcontroller.h"
#include "swplay/keyboard.h"

namespace {

// Windows virtual keys of the modifiers whose state the device must know.
bool isModifierKey(quint32 virtualKey)
{
    switch (virtualKey) {
    case 0x10: // VK_SHIFT
    case 0x11: // VK_CONTROL
    case 0x12: // VK_MENU (Alt)
    case 0x14: // VK_CAPITAL
        return true;
    default:
        return virtualKey >= 0xA0 && virtualKey <= 0xA5; // VK_LSHIFT .. VK_RMENU
    }
}

bool hasPrintable(const QString& text)
{
    for (const QChar c : text) {
        if (c.isPrint()) {
            return true;
        }
    }
    return false;
}

int deviceCode(quint32 virtualKey)
{
    return Keyboard::GetInstance()->getKeyCode(int(virtualKey));
}

} // namespace

KeyForwarder::KeyForwarder(QObject* parent) : QObject(parent) {}

void KeyForwarder::setStreamController(StreamController* controller)
{
    m_controller = controller;
}

KeyForwarder::Route KeyForwarder::route(quint32 virtualKey, const QString& text)
{
    if (isModifierKey(virtualKey)) {
        return Route::KeyCode;
    }
    // 0x41 is 'A', so the text "A" goes as a key code while "a" does not match and goes as text;
    // 0xBC becomes -68 and cannot match.
    const int code = qint8(quint8(virtualKey & 0xFF));
    if (code >= 0 && text == QString(QChar(code))) {
        return Route::KeyCode;
    }
    if (virtualKey != 0 && !hasPrintable(text)) {
        return Route::KeyCode;
    }
    return Route::Text;
}

void KeyForwarder::keyPress(quint32 virtualKey, const QString& text)
{
    if (!m_controller) {
        return;
    }
    if (route(virtualKey, text) == Route::Text) {
        if (!text.isEmpty()) {
            m_controller->onInputEvent(text);
            emit textSent(text);
        }
        return;
    }
    const int code = deviceCode(virtualKey);
    // No device key: nothing is recorded, so the later release is dropped too.
    if (code <= 0) {
        return;
    }
    m_held.insert(code);
    m_controller->onKeyPressEvent(code);
    emit keySent(code, true);
}

void KeyForwarder::keyRelease(quint32 virtualKey, bool autoRepeat)
{
    const int code = deviceCode(virtualKey);
    // The auto-repeat test comes first, so such a release leaves the code in the set.
    if (autoRepeat || !m_held.remove(code)) {
        return;
    }
    if (m_controller) {
        m_controller->onKeyReleaseEvent(code);
        emit keySent(code, false);
    }
}

void KeyForwarder::releaseAll()
{
    // Copied and cleared before sending, so a slot on keySent already sees no held keys.
    const QSet<int> held = m_held;
    m_held.clear();
    if (!m_controller) {
        return;
    }
    for (int code : held) {
        m_controller->onKeyReleaseEvent(code);
        emit keySent(code, false);
    }
}
