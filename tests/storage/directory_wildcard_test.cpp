#include "storage/directory_wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

struct WildcardCase {
  std::string pattern;
  std::string name;
  bool matches;
};

TEST(MatchesDirectoryWildcardTest, Table) {
  const WildcardCase cases[] = {
      {"*", "a.wav", true},
      {"*.wav", "CLICK.WAV", true},
      {"Click.Wav", "click.wav", true},
      {"*.ogg", "a.b.ogg", true},  // unlike archive names, "*" may skip a later "."
      {"*.ogg", "a.ogg.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?", "", false},
      {"*ab", "aab", true},  // needs backtracking past the first "a"
      {"*a", "bab", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"**", "", true},
      {"", "a", false},
      {"*.*", "readme", true},  // "*.*" matches names without a dot too
      {"save.*", "save", true},
      {"save.*", "save.dat", true},
      {"save.*", "saves", false},
      {"[ab]", "a", false},  // brackets are plain characters
      {"[ab]", "[AB]", true},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(MatchesDirectoryWildcard(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

}  // namespace
}  // namespace quib
