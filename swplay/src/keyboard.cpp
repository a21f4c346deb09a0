#include "swplay/keyboard.h"

#include <array>
#include <cstddef>

namespace {

struct KeyPair
{
    int virtualKey;
    int linuxKey;
};

// Windows virtual-key code -> Linux input-event code (linux/input-event-codes.h values).
constexpr KeyPair kKeyPairs[] = {
    // Editing and control
    {0x08, 14},  // VK_BACK -> KEY_BACKSPACE
    {0x09, 15},  // VK_TAB -> KEY_TAB
    {0x0C, 355}, // VK_CLEAR -> KEY_CLEAR
    {0x0D, 28},  // VK_RETURN -> KEY_ENTER
    {0x13, 119}, // VK_PAUSE -> KEY_PAUSE
    {0x14, 58},  // VK_CAPITAL -> KEY_CAPSLOCK
    {0x1B, 1},   // VK_ESCAPE -> KEY_ESC
    {0x20, 57},  // VK_SPACE -> KEY_SPACE
    {0x2C, 99},  // VK_SNAPSHOT -> KEY_SYSRQ
    {0x2D, 110}, // VK_INSERT -> KEY_INSERT
    {0x2E, 111}, // VK_DELETE -> KEY_DELETE
    {0x2F, 138}, // VK_HELP -> KEY_HELP
    // Navigation
    {0x21, 104}, // VK_PRIOR -> KEY_PAGEUP
    {0x22, 109}, // VK_NEXT -> KEY_PAGEDOWN
    {0x23, 107}, // VK_END -> KEY_END
    {0x24, 102}, // VK_HOME -> KEY_HOME
    {0x25, 105}, // VK_LEFT -> KEY_LEFT
    {0x26, 103}, // VK_UP -> KEY_UP
    {0x27, 106}, // VK_RIGHT -> KEY_RIGHT
    {0x28, 108}, // VK_DOWN -> KEY_DOWN
    // Digits '0'..'9'
    {0x30, 11},
    {0x31, 2},
    {0x32, 3},
    {0x33, 4},
    {0x34, 5},
    {0x35, 6},
    {0x36, 7},
    {0x37, 8},
    {0x38, 9},
    {0x39, 10},
    // Letters 'A'..'Z'
    {0x41, 30},
    {0x42, 48},
    {0x43, 46},
    {0x44, 32},
    {0x45, 18},
    {0x46, 33},
    {0x47, 34},
    {0x48, 35},
    {0x49, 23},
    {0x4A, 36},
    {0x4B, 37},
    {0x4C, 38},
    {0x4D, 50},
    {0x4E, 49},
    {0x4F, 24},
    {0x50, 25},
    {0x51, 16},
    {0x52, 19},
    {0x53, 31},
    {0x54, 20},
    {0x55, 22},
    {0x56, 47},
    {0x57, 17},
    {0x58, 45},
    {0x59, 21},
    {0x5A, 44},
    // System
    {0x5B, 125}, // VK_LWIN -> KEY_LEFTMETA
    {0x5C, 126}, // VK_RWIN -> KEY_RIGHTMETA
    {0x5D, 127}, // VK_APPS -> KEY_COMPOSE
    {0x5F, 142}, // VK_SLEEP -> KEY_SLEEP
    // Keypad
    {0x60, 82}, // VK_NUMPAD0 -> KEY_KP0
    {0x61, 79},
    {0x62, 80},
    {0x63, 81},
    {0x64, 75},
    {0x65, 76},
    {0x66, 77},
    {0x67, 71},
    {0x68, 72},
    {0x69, 73},  // VK_NUMPAD1..9 -> KEY_KP1..9
    {0x6A, 55},  // VK_MULTIPLY -> KEY_KPASTERISK
    {0x6B, 78},  // VK_ADD -> KEY_KPPLUS
    {0x6C, 121}, // VK_SEPARATOR -> KEY_KPCOMMA
    {0x6D, 74},  // VK_SUBTRACT -> KEY_KPMINUS
    {0x6E, 83},  // VK_DECIMAL -> KEY_KPDOT
    {0x6F, 98},  // VK_DIVIDE -> KEY_KPSLASH
    {0x90, 69},  // VK_NUMLOCK -> KEY_NUMLOCK
    {0x91, 70},  // VK_SCROLL -> KEY_SCROLLLOCK
    // Function keys F1..F24
    {0x70, 59},
    {0x71, 60},
    {0x72, 61},
    {0x73, 62},
    {0x74, 63},
    {0x75, 64},
    {0x76, 65},
    {0x77, 66},
    {0x78, 67},
    {0x79, 68},
    {0x7A, 87},
    {0x7B, 88},
    {0x7C, 183},
    {0x7D, 184},
    {0x7E, 185},
    {0x7F, 186},
    {0x80, 187},
    {0x81, 188},
    {0x82, 189},
    {0x83, 190},
    {0x84, 191},
    {0x85, 192},
    {0x86, 193},
    {0x87, 194},
    // Modifiers (generic codes map to the left key)
    {0x10, 42},  // VK_SHIFT -> KEY_LEFTSHIFT
    {0x11, 29},  // VK_CONTROL -> KEY_LEFTCTRL
    {0x12, 56},  // VK_MENU -> KEY_LEFTALT
    {0xA0, 42},  // VK_LSHIFT -> KEY_LEFTSHIFT
    {0xA1, 54},  // VK_RSHIFT -> KEY_RIGHTSHIFT
    {0xA2, 29},  // VK_LCONTROL -> KEY_LEFTCTRL
    {0xA3, 97},  // VK_RCONTROL -> KEY_RIGHTCTRL
    {0xA4, 56},  // VK_LMENU -> KEY_LEFTALT
    {0xA5, 100}, // VK_RMENU -> KEY_RIGHTALT
    // Browser, volume and media keys
    {0xA6, 158}, // VK_BROWSER_BACK -> KEY_BACK
    {0xA7, 159}, // VK_BROWSER_FORWARD -> KEY_FORWARD
    {0xA8, 173}, // VK_BROWSER_REFRESH -> KEY_REFRESH
    {0xA9, 128}, // VK_BROWSER_STOP -> KEY_STOP
    {0xAA, 217}, // VK_BROWSER_SEARCH -> KEY_SEARCH
    {0xAB, 156}, // VK_BROWSER_FAVORITES -> KEY_BOOKMARKS
    {0xAC, 172}, // VK_BROWSER_HOME -> KEY_HOMEPAGE
    {0xAD, 113}, // VK_VOLUME_MUTE -> KEY_MUTE
    {0xAE, 114}, // VK_VOLUME_DOWN -> KEY_VOLUMEDOWN
    {0xAF, 115}, // VK_VOLUME_UP -> KEY_VOLUMEUP
    {0xB0, 163}, // VK_MEDIA_NEXT_TRACK -> KEY_NEXTSONG
    {0xB1, 165}, // VK_MEDIA_PREV_TRACK -> KEY_PREVIOUSSONG
    {0xB2, 166}, // VK_MEDIA_STOP -> KEY_STOPCD
    {0xB3, 164}, // VK_MEDIA_PLAY_PAUSE -> KEY_PLAYPAUSE
    {0xB4, 155}, // VK_LAUNCH_MAIL -> KEY_MAIL
    // Punctuation (US layout positions)
    {0xBA, 39}, // VK_OEM_1 ;: -> KEY_SEMICOLON
    {0xBB, 13}, // VK_OEM_PLUS =+ -> KEY_EQUAL
    {0xBC, 51}, // VK_OEM_COMMA -> KEY_COMMA
    {0xBD, 12}, // VK_OEM_MINUS -> KEY_MINUS
    {0xBE, 52}, // VK_OEM_PERIOD -> KEY_DOT
    {0xBF, 53}, // VK_OEM_2 /? -> KEY_SLASH
    {0xC0, 41}, // VK_OEM_3 `~ -> KEY_GRAVE
    {0xDB, 26}, // VK_OEM_4 [{ -> KEY_LEFTBRACE
    {0xDC, 43}, // VK_OEM_5 \| -> KEY_BACKSLASH
    {0xDD, 27}, // VK_OEM_6 ]} -> KEY_RIGHTBRACE
    {0xDE, 40}, // VK_OEM_7 '" -> KEY_APOSTROPHE
    {0xE2, 86}, // VK_OEM_102 -> KEY_102ND
};

std::array<int, 256> buildTable()
{
    std::array<int, 256> table{};
    for (const KeyPair& pair : kKeyPairs) {
        table[static_cast<std::size_t>(pair.virtualKey)] = pair.linuxKey;
    }
    return table;
}

} // namespace

Keyboard* Keyboard::GetInstance()
{
    static Keyboard keyboard;
    return &keyboard;
}

int Keyboard::getKeyCode(int virtualKey) const
{
    static const std::array<int, 256> table = buildTable();
    if (virtualKey < 0 || virtualKey >= 256) {
        return 0;
    }
    return table[static_cast<std::size_t>(virtualKey)];
}
