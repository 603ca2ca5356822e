/*
 * Converts between SDL key events and the engine's virtual-key codes in both directions, with one
 * positional table used both ways. Reading a key, the layout character wins for letters and
 * digits, then the scancode is looked up in the table, then a letter scancode falls back to its
 * own letter. For a synthetic key, letters and digits are built by offset and every other code
 * takes the first table row that has it.
 */
#include "platform/key_mapping.h"

#include <SDL.h>

#include "platform/raw_input.h"

namespace quib {
namespace {

// One table row; a scancode appears in only one row, but a virtual key may appear in several, as
// 13 does.
struct KeyPair {
  SDL_Scancode scancode;
  int virtual_key;
};

// Positional keys. Where two keys share a code, the first is the one synthetic events use.
constexpr KeyPair kPositionalKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},      {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_CLEAR, 12},         {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},      {SDL_SCANCODE_LSHIFT, kKeyLeftShift},
    {SDL_SCANCODE_RSHIFT, kKeyRightShift}, {SDL_SCANCODE_LCTRL, kKeyLeftCtrl},
    {SDL_SCANCODE_RCTRL, kKeyRightCtrl}, {SDL_SCANCODE_LALT, kKeyLeftAlt},
    {SDL_SCANCODE_RALT, kKeyRightAlt}, {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},      {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},         {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},      {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},          {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},            {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},          {SDL_SCANCODE_SELECT, 41},
    // The key-name table calls the print key "print": the print-screen key answers to it.
    {SDL_SCANCODE_PRINTSCREEN, 42},   {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_INSERT, 45},        {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_HELP, 47},          {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_1, 49},             {SDL_SCANCODE_2, 50},
    {SDL_SCANCODE_3, 51},             {SDL_SCANCODE_4, 52},
    {SDL_SCANCODE_5, 53},             {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},             {SDL_SCANCODE_8, 56},
    {SDL_SCANCODE_9, 57},             {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},          {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},          {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},          {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},         {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},         {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},         {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},  {SDL_SCANCODE_KP_PLUS, 107},
    // The keypad separator is the "nenter" of the key-name table; the keypad's Enter key
    // is Enter, as it always was.
    {SDL_SCANCODE_KP_COMMA, 108},     {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},           {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},           {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},           {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},           {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},           {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},          {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_F13, 124},          {SDL_SCANCODE_F14, 125},
    {SDL_SCANCODE_F15, 126},          {SDL_SCANCODE_F16, 127},
    {SDL_SCANCODE_F17, 128},          {SDL_SCANCODE_F18, 129},
    {SDL_SCANCODE_F19, 130},          {SDL_SCANCODE_F20, 131},
    {SDL_SCANCODE_F21, 132},          {SDL_SCANCODE_F22, 133},
    {SDL_SCANCODE_F23, 134},          {SDL_SCANCODE_F24, 135},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_SEMICOLON, 186},    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},        {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},       {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},        {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},   {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

// Letters and digits by the character the layout gives the key.
int CharacterKey(int keycode) {
  // SDL gives letter keycodes in lower case, and they become upper-case virtual keys: 'q' (113)
  // gives 81.
  if (keycode >= 'a' && keycode <= 'z') return keycode - 'a' + 'A';
  if (keycode >= '0' && keycode <= '9') return keycode;
  // 0 reads as false in the caller's if, so the lookup moves on to the scancode.
  return 0;
}

}  // namespace

int VirtualKeyFromSdlKey(int scancode, int keycode) {
  // On a layout where the key at scancode Q types 'a', the result is 65, not 81.
  if (int key = CharacterKey(keycode)) return key;
  for (const KeyPair& pair : kPositionalKeys) {
    // The digit row is here too, so scancode 1 typing '&' still gives 49.
    if (pair.scancode == scancode) return pair.virtual_key;
  }
  // A letter key whose layout character is not a letter still has its letter.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // SDL numbers scancodes A to Z in order: scancode M gives 'A' + 12 = 77.
    return 'A' + (scancode - SDL_SCANCODE_A);
  }
  return 0;
}

bool SdlKeyFromVirtualKey(int virtual_key, int& scancode, int& keycode) {
  // Letters map by offset: 'C' (67) gives SDL_SCANCODE_C and keycode 'c'.
  if (virtual_key >= 'A' && virtual_key <= 'Z') {
    scancode = SDL_SCANCODE_A + (virtual_key - 'A');
    keycode = 'a' + (virtual_key - 'A');
    return true;
  }
  if (virtual_key >= '0' && virtual_key <= '9') {
    // SDL orders the digit scancodes 1 to 9 and then 0, so '0' needs its own case and '5' is
    // SDL_SCANCODE_1 + 4.
    scancode = virtual_key == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + (virtual_key - '1');
    keycode = virtual_key;
    return true;
  }
  // The generic modifier codes are not in the table, so they become the left key of their pair
  // before the search.
  if (virtual_key == kKeyShift) virtual_key = kKeyLeftShift;
  if (virtual_key == kKeyCtrl) virtual_key = kKeyLeftCtrl;
  if (virtual_key == kKeyAlt) virtual_key = kKeyLeftAlt;
  for (const KeyPair& pair : kPositionalKeys) {
    // The first match wins, so 13 gives SDL_SCANCODE_RETURN and never the keypad Enter listed
    // after it.
    if (pair.virtual_key == virtual_key) {
      scancode = pair.scancode;
      // The keycode is built from the scancode, so it does not depend on the current keyboard
      // layout.
      keycode = SDL_SCANCODE_TO_KEYCODE(pair.scancode);
      return true;
    }
  }
  // On false, scancode and keycode keep their old values; this happens for the mouse-button codes
  // 1, 2 and 4.
  return false;
}

}  // namespace quib
