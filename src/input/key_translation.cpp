/*
 * Finds the character a key code types, given the table of key bytes that are down, or returns 0.
 * Letters are typed from their own code, and other keys come from a fixed table of plain and
 * shifted characters, searched in order. Shift and Ctrl are read only from key_bytes slots 16 and
 * 17.
 */
#include "input/key_translation.h"

namespace quib {
namespace {

constexpr int kShift = 16;
constexpr int kCtrl = 17;
// The same code as the "tilde" entry of the key-name table.
constexpr int kConsoleKey = 192;

struct Characters {
  int code;
  char plain;
  char shifted;
};

// Keys other than letters that type a character on the standard keyboard.
constexpr Characters kCharacterKeys[] = {
    {32, ' ', ' '},   {48, '0', ')'},   {49, '1', '!'},   {50, '2', '@'},  {51, '3', '#'},
    {52, '4', '$'},   {53, '5', '%'},   {54, '6', '^'},   {55, '7', '&'},  {56, '8', '*'},
    {57, '9', '('},   {96, '0', '0'},   {97, '1', '1'},   {98, '2', '2'},  {99, '3', '3'},
    {100, '4', '4'},  {101, '5', '5'},  {102, '6', '6'},  {103, '7', '7'}, {104, '8', '8'},
    {105, '9', '9'},  {106, '*', '*'},  {107, '+', '+'},  {109, '-', '-'}, {110, '.', '.'},
    {111, '/', '/'},  {186, ';', ':'},  {187, '=', '+'},  {188, ',', '<'}, {189, '-', '_'},
    {190, '.', '>'},  {191, '/', '?'},  {219, '[', '{'},  {220, '\\', '|'},
    {221, ']', '}'},  {222, '\'', '"'}, {226, '\\', '|'},
};

}  // namespace

char TranslateKey(int code, const KeyBytes& key_bytes) {
  if (code < 0 || code >= 256 || code == kConsoleKey) return 0;
  // Any code outside 0..255 is rejected before this point, so indexing key_bytes here and with the
  // table codes stays within the 256 slots.
  if (key_bytes[kCtrl] & 0x80) return 0;  // control characters are not typed
  bool shift = (key_bytes[kShift] & 0x80) != 0;
  // Letter codes are the uppercase ASCII values: code 'G' gives 'g', or 'G' with Shift down.
  if (code >= 'A' && code <= 'Z') return static_cast<char>(shift ? code : code - 'A' + 'a');
  for (const Characters& key : kCharacterKeys) {
    if (key.code == code) return shift ? key.shifted : key.plain;
  }
  return 0;
}

}  // namespace quib
