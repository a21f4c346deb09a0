/*
 * Checks the translation of Qt key events into Windows virtual-key codes against a table. Each row
 * of codes_data() holds a key, its modifiers and its text, with the expected code and whether the
 * key would travel as a key code. codes() builds a QKeyEvent from the row, expects
 * VirtualKey::of() and VirtualKey::fromQtKey() to give the same code, and then works out the way
 * of travel from that code and the text.
 */
#include "platform/virtualkey.h"

#include <QKeyEvent>
#include <QTest>

// The device window sends a key as a key code when the event's text is the one character whose
// code is the virtual key's low byte, and as text otherwise; the expectations below are those of
// a US-layout Windows keyboard.
class TestVirtualKey : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
};

void TestVirtualKey::codes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    // An expected code of 0 stands for a key without a mapping.
    QTest::addColumn<uint>("code");
    // Not a result of VirtualKey: codes() derives it from the code and the text.
    QTest::addColumn<bool>("asKeyCode");

    // Plain ints to match the column type; codes() turns them back into Qt::KeyboardModifiers.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    // clang-format off
    QTest::newRow("a")            << int(Qt::Key_A)          << none   << "a"    << 0x41u << false;
    // Letter codes equal the upper-case ASCII letters, so "A" matches 0x41 and goes as a key code,
    // while the "a" of the row above is 0x61 and goes as text.
    QTest::newRow("Shift+A")      << int(Qt::Key_A)          << shift  << "A"    << 0x41u << true;
    QTest::newRow("Shift+Z")      << int(Qt::Key_Z)          << shift  << "Z"    << 0x5Au << true;
    // With Ctrl held the text is the control character 0x03 and not 0x43, so the rule gives false
    // although the code is that of the plain C key.
    QTest::newRow("Ctrl+C")       << int(Qt::Key_C)          << int(Qt::ControlModifier) << "\x03" << 0x43u << false;
    QTest::newRow("1")            << int(Qt::Key_1)          << none   << "1"    << 0x31u << true;
    QTest::newRow("0")            << int(Qt::Key_0)          << none   << "0"    << 0x30u << true;
    // Qt reports the shifted symbol as a key of its own, so it must be traced back to the digit
    // key: Key_Exclam gives 0x31, the code of 1. The text "!" is 0x21 and does not match.
    QTest::newRow("Shift+1 !")    << int(Qt::Key_Exclam)     << shift  << "!"    << 0x31u << false;
    QTest::newRow("Shift+9 (")    << int(Qt::Key_ParenLeft)  << shift  << "("    << 0x39u << false;
    QTest::newRow("Shift+0 )")    << int(Qt::Key_ParenRight) << shift  << ")"    << 0x30u << false;
    QTest::newRow("space")        << int(Qt::Key_Space)      << none   << " "    << 0x20u << true;
    QTest::newRow("return")       << int(Qt::Key_Return)     << none   << "\r"   << 0x0Du << true;
    // Qt has separate keys for the two Enter keys, but both map to 0x0D, which is also the
    // character "\r".
    QTest::newRow("keypad enter") << int(Qt::Key_Enter)      << keypad << "\r"   << 0x0Du << true;
    QTest::newRow("backspace")    << int(Qt::Key_Backspace)  << none   << "\b"   << 0x08u << true;
    QTest::newRow("tab")          << int(Qt::Key_Tab)        << none   << "\t"   << 0x09u << true;
    // Qt turns Shift+Tab into Key_Backtab; it must still give the code of Tab. The text is empty,
    // so it cannot match 0x09.
    QTest::newRow("Shift+Tab")    << int(Qt::Key_Backtab)    << shift  << ""     << 0x09u << false;
    QTest::newRow("escape")       << int(Qt::Key_Escape)     << none   << "\x1b" << 0x1Bu << true;
    // The arrow codes lie in the range of printable characters, 0x25 being "%", so it is the empty
    // text that keeps these keys from matching.
    QTest::newRow("left")         << int(Qt::Key_Left)       << none   << ""     << 0x25u << false;
    QTest::newRow("up")           << int(Qt::Key_Up)         << none   << ""     << 0x26u << false;
    QTest::newRow("right")        << int(Qt::Key_Right)      << none   << ""     << 0x27u << false;
    QTest::newRow("down")         << int(Qt::Key_Down)       << none   << ""     << 0x28u << false;
    QTest::newRow("home")         << int(Qt::Key_Home)       << none   << ""     << 0x24u << false;
    QTest::newRow("page down")    << int(Qt::Key_PageDown)   << none   << ""     << 0x22u << false;
    QTest::newRow("insert")       << int(Qt::Key_Insert)     << none   << ""     << 0x2Du << false;
    // The text is 0x7F but the code is 0x2E, so this editing key does not match, unlike backspace,
    // where both are 0x08.
    QTest::newRow("delete")       << int(Qt::Key_Delete)     << none   << "\x7f" << 0x2Eu << false;
    // The function keys are consecutive: F1 is 0x70, F12 is 0x70 + 11 = 0x7B and F24 is 0x70 + 23
    // = 0x87.
    QTest::newRow("F1")           << int(Qt::Key_F1)         << none   << ""     << 0x70u << false;
    QTest::newRow("F12")          << int(Qt::Key_F12)        << none   << ""     << 0x7Bu << false;
    QTest::newRow("F24")          << int(Qt::Key_F24)        << none   << ""     << 0x87u << false;
    QTest::newRow("shift")        << int(Qt::Key_Shift)      << shift  << ""     << 0x10u << false;
    QTest::newRow("control")      << int(Qt::Key_Control)    << none   << ""     << 0x11u << false;
    QTest::newRow("alt")          << int(Qt::Key_Alt)        << none   << ""     << 0x12u << false;
    QTest::newRow("caps lock")    << int(Qt::Key_CapsLock)   << none   << ""     << 0x14u << false;
    QTest::newRow("super")        << int(Qt::Key_Super_L)    << none   << ""     << 0x5Bu << false;
    QTest::newRow("menu")         << int(Qt::Key_Menu)       << none   << ""     << 0x5Du << false;
    QTest::newRow("num lock")     << int(Qt::Key_NumLock)    << keypad << ""     << 0x90u << false;
    // The keypad modifier alone separates this from the 0 of the main row: 0x60 instead of 0x30.
    // Digits count up from there, so 9 is 0x69. The text "0" is 0x30 and no longer matches.
    QTest::newRow("keypad 0")     << int(Qt::Key_0)          << keypad << "0"    << 0x60u << false;
    QTest::newRow("keypad 9")     << int(Qt::Key_9)          << keypad << "9"    << 0x69u << false;
    QTest::newRow("keypad *")     << int(Qt::Key_Asterisk)   << keypad << "*"    << 0x6Au << false;
    QTest::newRow("keypad +")     << int(Qt::Key_Plus)       << keypad << "+"    << 0x6Bu << false;
    QTest::newRow("keypad -")     << int(Qt::Key_Minus)      << keypad << "-"    << 0x6Du << false;
    QTest::newRow("keypad .")     << int(Qt::Key_Period)     << keypad << "."    << 0x6Eu << false;
    QTest::newRow("keypad /")     << int(Qt::Key_Slash)      << keypad << "/"    << 0x6Fu << false;
    // The keypad modifier changes digits and operators but not navigation keys: this is the same
    // 0x24 as the separate Home key.
    QTest::newRow("keypad home")  << int(Qt::Key_Home)       << keypad << ""     << 0x24u << false;
    // The same Qt key as "keypad *" above; without the keypad modifier it belongs to the 8 key,
    // 0x38.
    QTest::newRow("Shift+8 *")    << int(Qt::Key_Asterisk)   << shift  << "*"    << 0x38u << false;
    // The punctuation keys from here to the apostrophe have codes above 0x7F, and a key's shifted
    // and plain symbols share one: ";" and ":" both give 0xBA.
    QTest::newRow(";")            << int(Qt::Key_Semicolon)  << none   << ";"    << 0xBAu << false;
    QTest::newRow("Shift+; :")    << int(Qt::Key_Colon)      << shift  << ":"    << 0xBAu << false;
    QTest::newRow("=")            << int(Qt::Key_Equal)      << none   << "="    << 0xBBu << false;
    QTest::newRow(",")            << int(Qt::Key_Comma)      << none   << ","    << 0xBCu << false;
    QTest::newRow("-")            << int(Qt::Key_Minus)      << none   << "-"    << 0xBDu << false;
    QTest::newRow(".")            << int(Qt::Key_Period)     << none   << "."    << 0xBEu << false;
    QTest::newRow("Shift+/ ?")    << int(Qt::Key_Question)   << shift  << "?"    << 0xBFu << false;
    QTest::newRow("`")            << int(Qt::Key_QuoteLeft)  << none   << "`"    << 0xC0u << false;
    QTest::newRow("[")            << int(Qt::Key_BracketLeft) << none  << "["    << 0xDBu << false;
    QTest::newRow("Shift+\\ |")   << int(Qt::Key_Bar)        << shift  << "|"    << 0xDCu << false;
    QTest::newRow("]")            << int(Qt::Key_BracketRight) << none << "]"    << 0xDDu << false;
    QTest::newRow("'")            << int(Qt::Key_Apostrophe) << none   << "'"    << 0xDEu << false;
    QTest::newRow("volume up")    << int(Qt::Key_VolumeUp)   << none   << ""     << 0xAFu << false;
    // A letter that the US layout lacks has no code and gives 0, so it goes as text.
    QTest::newRow("non-US letter") << int(Qt::Key_Adiaeresis) << none  << "\u00e4" << 0u << false;
    // With code 0 the rule compares against a string holding one NUL character, which differs from
    // the empty text, so the result is false.
    QTest::newRow("unknown")      << int(Qt::Key_unknown)    << none   << ""     << 0u   << false;
    // clang-format on
}

void TestVirtualKey::codes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(uint, code);
    QFETCH(bool, asKeyCode);

    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    const quint32 vk = VirtualKey::of(&event);
    QCOMPARE(vk, quint32(code));
    // Both ways in must agree, so the code may not depend on the event's text, which fromQtKey()
    // does not get.
    QCOMPARE(VirtualKey::fromQtKey(key, Qt::KeyboardModifiers(modifiers)), quint32(code));

    // The device window's rule, for the codes below 0x80 (the others always travel as text).
    const bool travelsAsKeyCode = (vk & 0xFF) < 0x80 && text == QString(QChar(char(vk & 0xFF)));
    // For Shift+A the low byte 0x41 becomes "A" and equals the text, giving true. For F24 the byte
    // 0x87 fails the range test first, so its text is not compared.
    QCOMPARE(travelsAsKeyCode, asKeyCode);
}

QTEST_GUILESS_MAIN(TestVirtualKey)
#include "tst_virtualkey.moc"
