/*
 * Turns key names from scripts and input files into integer key codes. A single digit or letter is
 * its own character code, and a lowercase letter is folded to uppercase first. Every other name is
 * found by binary search in a copy of the name table that is sorted by name on first use. A name
 * that matches neither path gives kUnknownKey.
 */
#include "input/key_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace quib {
namespace {

struct KeyName {
  std::string_view name;
  int code;
};

using KeyNameTable = std::array<KeyName, 59>;

constexpr KeyNameTable kKeyNames = {{
    {"backspace", 8}, {"tab", 9},         {"ncenter", 12},  {"enter", 13},
    {"shift", 16},    {"lshift", 160},    {"rshift", 161},  {"ctrl", 17},
    {"lctrl", 162},   {"rctrl", 163},     {"alt", 18},      {"lalt", 164},
    {"ralt", 165},    {"pause", 19},      {"capslock", 20}, {"esc", 27},
    {"space", 32},    {"pageup", 33},     {"pagedn", 34},   {"end", 35},
    {"home", 36},     {"left", 37},       {"up", 38},       {"right", 39},
    {"down", 40},     {"print", 42},      {"ins", 45},      {"del", 46},
    {"n0", 96},       {"n1", 97},         {"n2", 98},       {"n3", 99},
    {"n4", 100},      {"n5", 101},        {"n6", 102},      {"n7", 103},
    {"n8", 104},      {"n9", 105},        {"nasterisk", 106}, {"nplus", 107},
    {"nenter", 108},  {"nminus", 109},    {"ndel", 110},    {"nslash", 111},
    {"f1", 112},      {"f2", 113},        {"f3", 114},      {"f4", 115},
    {"f5", 116},      {"f6", 117},        {"f7", 118},      {"f8", 119},
    {"f9", 120},      {"f10", 121},       {"f11", 122},     {"f12", 123},
    {"colon", 186},   {"tilde", 192},     {"backslash", 220},
}};
// If there were fewer initializers than the 59 slots, the remaining slots would be
// value-initialized with empty names, so this check fails the build when the count and the entries
// disagree.
static_assert(std::ranges::none_of(kKeyNames, [](const KeyName& key) { return key.name.empty(); }),
              "every slot of the key-name table is filled");

// The table sorted by name once, for the binary search.
const KeyNameTable& SortedKeyNames() {
  // Built on the first call and then kept, because kKeyNames stays in its written order, which is
  // not sorted by name.
  static const KeyNameTable sorted = [] {
    KeyNameTable table = kKeyNames;
    std::sort(table.begin(), table.end(),
              [](const KeyName& a, const KeyName& b) { return a.name < b.name; });
    return table;
  }();
  return sorted;
}

}  // namespace

int KeyCodeFromName(const char* name) {
  if (!name || !*name) return kUnknownKey;
  // Only one-character names take this path: "q" gives 'Q' and "7" gives '7'. A single character
  // that is neither a digit nor a letter, such as "!", falls through to the table and comes back
  // unknown.
  if (name[1] == '\0') {
    char c = name[0];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  }
  const KeyNameTable& table = SortedKeyNames();
  std::string_view wanted(name, std::strlen(name));
  auto found = std::lower_bound(table.begin(), table.end(), wanted,
                                [](const KeyName& entry, std::string_view key) {
                                  return entry.name < key;
                                });
  // lower_bound returns the first entry not less than the name, so a prefix such as "f" lands on
  // "f1" and is rejected here. The comparison is case-sensitive, so "ESC" is unknown.
  if (found == table.end() || found->name != wanted) return kUnknownKey;
  return found->code;
}

}  // namespace quib
