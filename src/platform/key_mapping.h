// Keyboard keys of SDL in the virtual-key numbering the engine uses (letters 65-90, digits
// 48-57, F1-F12 112-123, keypad 96-111, the key left of 1 is 192, ...). Letters and digits
// follow the keyboard layout (the key's character), every other key its position.
#pragma once

namespace quib {

// The virtual key of an SDL key event (its scancode and keycode); 0 for keys the engine has
// no code for.
int VirtualKeyFromSdlKey(int scancode, int keycode);

// The SDL scancode and keycode that stand for a virtual key, for synthetic key events. The
// generic modifier codes (16, 17, 18) give the left key of the pair. False when no key has
// that code.
bool SdlKeyFromVirtualKey(int virtual_key, int& scancode, int& keycode);

}  // namespace quib
