#include "storage/archive_name_match.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << '"' << c.pattern << "\" vs \"" << c.name << '"';
}

class ArchiveNameMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ArchiveNameMatchTest, MatchesWholeStoredName) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(ArchiveNameMatches(c.pattern, c.name), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ArchiveNameMatchTest,
    ::testing::Values(
        // The documented examples.
        MatchCase{"sounds/*", "sounds/a.wav", true}, MatchCase{"sounds/*", "sounds/x/a.wav", false},
        MatchCase{"*.ogg", "a.ogg", true}, MatchCase{"*.ogg", "a.b.ogg", false},
        MatchCase{"a?c", "abc", true}, MatchCase{"abc", "ABC", false},
        // Exact names and lengths.
        MatchCase{"abc", "abc", true}, MatchCase{"abc", "abcd", false},
        MatchCase{"abcd", "abc", false}, MatchCase{"", "", true}, MatchCase{"", "a", false},
        MatchCase{"?", "", false}, MatchCase{"a?c", "a/c", true},
        // A trailing "*" takes the rest when it holds no "/" but a final one (ZIP folders).
        MatchCase{"sounds/*", "sounds/x/", true}, MatchCase{"sounds/*", "sounds/", true},
        MatchCase{"*", "a/b", false}, MatchCase{"a*", "a", true}, MatchCase{"dir*", "dir/", true},
        MatchCase{"a***", "abc", true},
        // "*" before more pattern skips to the first occurrence, never past an inner "/".
        MatchCase{"*/a.wav", "sounds/a.wav", true}, MatchCase{"*/a.wav", "x/y/a.wav", false},
        MatchCase{"*.txt", ".txt", true}, MatchCase{"a**b", "axyb", true},
        MatchCase{"s*s/a", "sounds/a", true},
        // No backtracking: only the first later occurrence is tried.
        MatchCase{"*a", "banana", false}, MatchCase{"*n", "banana", false},
        // "?" after "*" takes the very next character.
        MatchCase{"*?b", "ab", true}, MatchCase{"*?c", "abc", false},
        // Case-sensitive, byte for byte, UTF-8 names included.
        MatchCase{"*.OGG", "a.ogg", false}, MatchCase{"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt", true},
        MatchCase{"*.txt", "\xc3\xa9t\xc3\xa9.txt", true}));

}  // namespace
}  // namespace quib
