// Name matching inside archives: pack and ZIP containers list their entries with it, and a
// ZIP container also finds every entry it loads with it.
#pragma once

#include <string_view>

namespace quib {

// True when pattern accepts the whole stored name. Matching is case-sensitive and runs left
// to right without backtracking:
//  - a character other than "*" and "?" must equal the name's character;
//  - "?" accepts any one character;
//  - a run of "*" skips name characters up to the first later one that the pattern character
//    after the run accepts (for "?", the very next one), and matching goes on after it; the
//    skipped characters may not hold a "/" unless it is the name's last character;
//  - a run of "*" that ends the pattern accepts the rest of the name when the rest holds no
//    "/" other than a final one;
//  - the match succeeds when pattern and name are both used up.
// So "sounds/*" accepts "sounds/a.wav" and the directory entry "sounds/x/", but not
// "sounds/x/a.wav"; "*.ogg" accepts "a.ogg" but not "a.b.ogg".
bool ArchiveNameMatches(std::string_view pattern, std::string_view name);

}  // namespace quib
