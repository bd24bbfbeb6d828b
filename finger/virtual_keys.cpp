#include "finger/virtual_keys.h"

#include <X11/keysym.h>

namespace finger {

namespace {

struct Range {
    unsigned char first, last;
    KeySym keysym_of_first;
};

// Runs of consecutive virtual-key codes whose keysyms are consecutive too.
constexpr Range ranges[] = {
    {0x21, 0x23, XK_Prior},  // Prior Next End
    {0x24, 0x28, XK_Home},   // Home Left Up Right Down
    {'0', '9', XK_0},
    // Letters are keys, not characters: the key is pressed without Shift.
    {'A', 'Z', XK_a},
    {0x60, 0x69, XK_KP_0},
    {0x70, 0x87, XK_F1},
};

struct Single {
    unsigned char code;
    KeySym keysym;
};

// Left out on purpose, so that a typed text acts only on the focused window
// and leaves nothing behind: the lock keys (0x14, 0x90, 0x91), the Windows
// keys (0x5B, 0x5C), Sleep (0x5F, "_") and the browser, media and launch
// keys (0xA6-0xB7), which the desktop acts on system-wide.
constexpr Single singles[] = {
    {0x08, XK_BackSpace},
    {0x09, XK_Tab},
    {0x0C, XK_Clear},
    {0x0D, XK_Return},
    {0x10, XK_Shift_L},
    {0x11, XK_Control_L},
    {0x12, XK_Alt_L},
    {0x13, XK_Pause},
    {0x1B, XK_Escape},
    {0x20, XK_space},
    {0x29, XK_Select},
    {0x2A, XK_Print},
    {0x2B, XK_Execute},
    {0x2C, XK_Print},
    {0x2D, XK_Insert},
    {0x2E, XK_Delete},
    {0x2F, XK_Help},
    {0x5D, XK_Menu},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},
    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},
    // The codes 0xBA-0xE2 name the punctuation keys by their US legends.
    {0xBA, XK_semicolon},
    {0xBB, XK_equal},
    {0xBC, XK_comma},
    {0xBD, XK_minus},
    {0xBE, XK_period},
    {0xBF, XK_slash},
    {0xC0, XK_grave},
    {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},
    {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
    {0xE2, XK_less},
};

}  // namespace

KeySym keysym_for_virtual_key(unsigned char code) {
    for (const Range& r : ranges)
        if (code >= r.first && code <= r.last) return r.keysym_of_first + (code - r.first);
    for (const Single& s : singles)
        if (code == s.code) return s.keysym;
    return NoSymbol;
}

}  // namespace finger
