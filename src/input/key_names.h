// Key names as scripts and input files write them.
#pragma once

namespace quib {

// The code that no key has: unknown names select it, and it is never down.
constexpr int kUnknownKey = 255;

// A one-character name that is a digit or a letter (either case) is that key; anything else
// is looked up in the key-name table ("esc", "f1", "n0", "tilde", ...; exact case). Null,
// empty and unknown names give kUnknownKey.
int KeyCodeFromName(const char* name);

}  // namespace quib
