/*
 * Checks the storage path helpers case by case. NormalizePath trims blanks and slashes and turns
 * backslashes into slashes, and NormalizeAssetPath also lower-cases ASCII letters.
 * IsAbsoluteMountPath spots a drive letter or a leading separator, and IsConfinedName refuses any
 * name that could reach outside a container. Table-driven tests loop over small case structs and
 * stream the input into each failure message.
 */
#include "storage/storage_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

struct NormalizeCase {
  std::string input;
  std::string expected;
};

TEST(NormalizePathTest, TurnsBackslashesAndTrimsBlanksAndTrailingSlashes) {
  // Trimming keeps going while blanks or slashes remain at the end. " \t\n saves/slot 1.dat
  // \n/\t/" loses its whole " \n/\t/" tail, and "///" is all tail, so it becomes empty even though
  // a single leading slash survives in "/abs/path/".
  const NormalizeCase cases[] = {
      {"..\\data\\", "../data"},
      {" \t\n saves/slot 1.dat \n/\t/", "saves/slot 1.dat"},
      {"/abs/path/", "/abs/path"},  // a leading slash is kept
      {"a/ b /c", "a/ b /c"},       // blanks inside stay
      {"///", ""},
      {"", ""},
  };
  for (const NormalizeCase& c : cases) {
    // Without the streamed input, a failure inside the loop would not show which row broke.
    EXPECT_EQ(NormalizePath(c.input), c.expected) << "input: \"" << c.input << "\"";
  }
}

TEST(NormalizeAssetPathTest, LowerCasesAsciiLettersOnly) {
  // Traced: the leading blank is trimmed, the backslash becomes a slash, the trailing slash is
  // dropped and the ASCII capitals are lowered, giving "textures/hero_01.png".
  EXPECT_EQ(NormalizeAssetPath(" Textures\\Hero_01.PNG/"), "textures/hero_01.png");
  // Bytes of other characters are left alone (\xC3\x89 is an accented capital E).
  EXPECT_EQ(NormalizeAssetPath("Fonts/\xC3\x89T\xC3\x89.FNT"), "fonts/\xC3\x89t\xC3\x89.fnt");
}

TEST(IsAbsoluteMountPathTest, DriveLetterOrLeadingSeparator) {
  EXPECT_TRUE(IsAbsoluteMountPath("C:\\games"));
  EXPECT_TRUE(IsAbsoluteMountPath("/home/a"));
  // A backslash counts as a leading separator too, so mount paths written for either platform
  // qualify.
  EXPECT_TRUE(IsAbsoluteMountPath("\\data"));
  EXPECT_FALSE(IsAbsoluteMountPath("data"));
  EXPECT_FALSE(IsAbsoluteMountPath("lang/en"));
  EXPECT_FALSE(IsAbsoluteMountPath(""));
}

struct ConfinedCase {
  std::string name;
  bool confined;
};

TEST(IsConfinedNameTest, RefusesEveryWayOutOfTheContainer) {
  using namespace std::string_literals;
  // Refused are an absolute name, a ".." component, an empty component ("a//b", or a double slash
  // at the end) and any NUL byte. Dots that are only part of a longer component ("...",
  // "..hidden") pass, as does one trailing slash. The s suffix keeps the NUL inside the
  // std::string instead of ending the literal there.
  const ConfinedCase cases[] = {
      {"", true},
      {"a.txt", true},
      {"saves/slot1.dat", true},
      {"saves/", true},
      {"./a.txt", true},
      {"...", true},
      {"..hidden", true},
      {"name..", true},
      {"/etc/passwd", false},
      {"/", false},
      {"..", false},
      {"../secret.txt", false},
      {"a/../../secret.txt", false},
      {"a/..", false},
      {"a//b", false},
      {"a/b//", false},
      {"//", false},
      {"a\0b"s, false},
      {"inside.txt\0../../x"s, false},
  };
  for (const ConfinedCase& c : cases) {
    EXPECT_EQ(IsConfinedName(c.name), c.confined) << "name: \"" << c.name << "\"";
  }
}

TEST(IsConfinedNameTest, BackslashNamesAreCheckedAfterConversion) {
  // ToContainerName turns backslashes into slashes, so a climb written with backslashes is caught
  // once the name is converted.
  EXPECT_EQ(ToContainerName("..\\..\\secret.txt"), "../../secret.txt");
  EXPECT_FALSE(IsConfinedName(ToContainerName("..\\..\\secret.txt")));
  EXPECT_FALSE(IsConfinedName(ToContainerName("\\etc\\passwd")));
  EXPECT_TRUE(IsConfinedName(ToContainerName("sounds\\click.wav")));
}

TEST(PathPartsTest, DirectoryAndLastComponent) {
  EXPECT_EQ(DirectoryPart("sounds/fx/click.wav"), "sounds/fx");
  EXPECT_EQ(LastComponent("sounds/fx/click.wav"), "click.wav");
  EXPECT_EQ(DirectoryPart("click.wav"), "");
  EXPECT_EQ(LastComponent("click.wav"), "click.wav");
}

TEST(EqualsIgnoringCaseTest, AsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringCase("Click.WAV", "click.wav"));
  EXPECT_FALSE(EqualsIgnoringCase("click.wav", "click.wa"));
  EXPECT_FALSE(EqualsIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit
}

}  // namespace
}  // namespace quib
