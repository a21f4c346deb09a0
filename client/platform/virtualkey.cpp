/*
 * Translates Qt keys into Windows virtual-key codes through three lookups that each return 0 for a
 * key they do not know. The public function tries the keypad table first, but only for events
 * carrying the keypad modifier, then the printable keys, then the editing, function, lock and
 * media keys. The first nonzero code wins, and 0 from the last lookup means the key has no code.
 * No state is kept, so the result depends on the two arguments alone.
 */
#include "platform/virtualkey.h"

namespace {

// Windows virtual-key codes (WinUser.h), spelled out so that this file builds everywhere.
enum : quint32
{
    VkBack = 0x08,
    VkTab = 0x09,
    VkClear = 0x0C,
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,
    VkPause = 0x13,
    VkCapital = 0x14,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPrior = 0x21,
    VkNext = 0x22,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkSelect = 0x29,
    VkPrint = 0x2A,
    VkExecute = 0x2B,
    VkSnapshot = 0x2C,
    VkInsert = 0x2D,
    VkDelete = 0x2E,
    VkHelp = 0x2F,
    VkLWin = 0x5B,
    VkRWin = 0x5C,
    VkApps = 0x5D,
    VkSleep = 0x5F,
    // First of ten consecutive codes, 0x60 to 0x69; keypadCode() computes the others by adding the
    // digit.
    VkNumpad0 = 0x60,
    VkMultiply = 0x6A,
    VkAdd = 0x6B,
    VkSubtract = 0x6D,
    VkDecimal = 0x6E,
    VkDivide = 0x6F,
    // First of 24 consecutive codes, up to 0x87 for F24; specialCode() computes the rest.
    VkF1 = 0x70,
    VkNumLock = 0x90,
    VkScroll = 0x91,
    VkBrowserBack = 0xA6,
    VkBrowserForward = 0xA7,
    VkBrowserRefresh = 0xA8,
    VkBrowserStop = 0xA9,
    VkBrowserSearch = 0xAA,
    VkBrowserFavorites = 0xAB,
    VkBrowserHome = 0xAC,
    VkVolumeMute = 0xAD,
    VkVolumeDown = 0xAE,
    VkVolumeUp = 0xAF,
    VkMediaNextTrack = 0xB0,
    VkMediaPrevTrack = 0xB1,
    VkMediaStop = 0xB2,
    VkMediaPlayPause = 0xB3,
    VkLaunchMail = 0xB4,
    VkLaunchMediaSelect = 0xB5,
    VkOem1 = 0xBA,      // ;:
    VkOemPlus = 0xBB,   // =+
    VkOemComma = 0xBC,  // ,<
    VkOemMinus = 0xBD,  // -_
    VkOemPeriod = 0xBE, // .>
    VkOem2 = 0xBF,      // /?
    VkOem3 = 0xC0,      // `~
    VkOem4 = 0xDB,      // [{
    VkOem5 = 0xDC,      // \|
    VkOem6 = 0xDD,      // ]}
    VkOem7 = 0xDE,      // '"
    VkPlay = 0xFA,
    VkZoom = 0xFB,
};

// Keys of the numeric keypad whose code differs from the main block's; 0 for the others.
quint32 keypadCode(int key)
{
    // Adds the digit to the base: keypad 5 gives 0x60 + 5 = 0x65, while the 5 of the main block
    // stays 0x35.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return VkNumpad0 + quint32(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return VkMultiply;
    case Qt::Key_Plus:
        return VkAdd;
    case Qt::Key_Minus:
        return VkSubtract;
    // The keypad's decimal key yields a period or a comma depending on the layout, so both map to
    // one code.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return VkDecimal;
    case Qt::Key_Slash:
        return VkDivide;
    case Qt::Key_Clear:
        return VkClear;
    default:
        // Not a failure: keypad Enter or Home, for example, ends up here and gets its code from
        // specialCode().
        return 0;
    }
}

// Printable keys of the main block, shifted symbols included (US layout).
quint32 characterCode(int key)
{
    // Qt numbers these keys by their upper-case ASCII value, which is also the virtual-key code:
    // Key_A is 0x41 in both. Shift makes no difference to the Qt key of a letter.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key);
    // The same holds for the digits: Key_0 is 0x30, the code of '0'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint32(key);
    switch (key) {
    case Qt::Key_Space:
        return VkSpace;
    // From here to the left parenthesis, a shifted symbol returns the digit key it sits on in the
    // US layout. The character literal is the code itself, so "!" gives '1', which is 0x31. On
    // other layouts the symbol may sit on a different physical key, but the US position is still
    // reported.
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    // The punctuation cases pair the plain and the shifted symbol of one physical key, so ";" and
    // ":" both give 0xBA.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VkOem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return VkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return VkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return VkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return VkOem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VkOem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VkOem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VkOem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VkOem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VkOem7;
    default:
        return 0;
    }
}

// Keys without a printable character. It runs last, so it also serves keypad keys that neither
// earlier lookup knows, such as keypad Enter, which gets the same code as Return.
quint32 specialCode(int key)
{
    // Relies on Qt numbering F1 to F24 consecutively as well: F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VkF1 + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VkBack;
    // Qt reports Shift+Tab as Backtab, though the physical key is still Tab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VkTab;
    case Qt::Key_Clear:
        return VkClear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VkReturn;
    case Qt::Key_Shift:
        return VkShift;
    case Qt::Key_Control:
        return VkControl;
    // Left and right are not told apart here: AltGr gives the same general code as Alt.
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VkMenu;
    case Qt::Key_Pause:
        return VkPause;
    case Qt::Key_CapsLock:
        return VkCapital;
    case Qt::Key_Escape:
        return VkEscape;
    case Qt::Key_PageUp:
        return VkPrior;
    case Qt::Key_PageDown:
        return VkNext;
    case Qt::Key_End:
        return VkEnd;
    case Qt::Key_Home:
        return VkHome;
    case Qt::Key_Left:
        return VkLeft;
    case Qt::Key_Up:
        return VkUp;
    case Qt::Key_Right:
        return VkRight;
    case Qt::Key_Down:
        return VkDown;
    case Qt::Key_Select:
        return VkSelect;
    // Easily swapped: Key_Print is the Print Screen key and maps to VkSnapshot below, while
    // Key_Printer maps to VkPrint.
    case Qt::Key_Printer:
        return VkPrint;
    case Qt::Key_Execute:
        return VkExecute;
    case Qt::Key_Print:
        return VkSnapshot;
    case Qt::Key_Insert:
        return VkInsert;
    case Qt::Key_Delete:
        return VkDelete;
    case Qt::Key_Help:
        return VkHelp;
    // Key_Meta does not say which side was pressed, so it is reported as the left Windows key.
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return VkLWin;
    case Qt::Key_Super_R:
        return VkRWin;
    case Qt::Key_Menu:
        return VkApps;
    case Qt::Key_Sleep:
        return VkSleep;
    case Qt::Key_NumLock:
        return VkNumLock;
    case Qt::Key_ScrollLock:
        return VkScroll;
    case Qt::Key_Back:
        return VkBrowserBack;
    case Qt::Key_Forward:
        return VkBrowserForward;
    case Qt::Key_Refresh:
        return VkBrowserRefresh;
    case Qt::Key_Stop:
        return VkBrowserStop;
    case Qt::Key_Search:
        return VkBrowserSearch;
    case Qt::Key_Favorites:
        return VkBrowserFavorites;
    case Qt::Key_HomePage:
        return VkBrowserHome;
    case Qt::Key_VolumeMute:
        return VkVolumeMute;
    case Qt::Key_VolumeDown:
        return VkVolumeDown;
    case Qt::Key_VolumeUp:
        return VkVolumeUp;
    case Qt::Key_MediaNext:
        return VkMediaNextTrack;
    case Qt::Key_MediaPrevious:
        return VkMediaPrevTrack;
    case Qt::Key_MediaStop:
        return VkMediaStop;
    // Play and the play/pause toggle share one code; Key_Play further down is a separate key with
    // its own code.
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        return VkMediaPlayPause;
    case Qt::Key_LaunchMail:
        return VkLaunchMail;
    case Qt::Key_LaunchMedia:
        return VkLaunchMediaSelect;
    case Qt::Key_Play:
        return VkPlay;
    case Qt::Key_Zoom:
        return VkZoom;
    default:
        return 0;
    }
}

} // namespace

// The keypad lookup has to come first, because characterCode() also knows digits and operators:
// with the keypad modifier "+" gives 0x6B, without it 0xBB.
quint32 VirtualKey::fromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        // Zero can serve as "not found" since none of the codes in the tables is 0.
        if (const quint32 code = keypadCode(key))
            return code;
    }
    if (const quint32 code = characterCode(key))
        return code;
    return specialCode(key);
}
