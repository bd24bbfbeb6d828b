// The virtual-key codes that finger types, as X keysyms. Every byte of an
// argument is taken as a Windows virtual-key code, unchanged: "1" is the key
// 1, "A" the key A (no Shift), "a" (97) the keypad key 1, "." (46) Delete,
// 13 Return. No knowledge of the X connection here; the caller turns the
// keysym into a key of the server's keyboard.
#pragma once

#include <X11/X.h>

namespace finger {

// The keysym of virtual-key code `code`, or NoSymbol when the code names no
// key (undefined and reserved codes, mouse buttons) or a key finger leaves
// out (see the table).
KeySym keysym_for_virtual_key(unsigned char code);

}  // namespace finger
