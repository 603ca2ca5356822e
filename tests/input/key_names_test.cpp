/*
 * Checks KeyCodeFromName, which maps a key name to its code and returns kUnknownKey for null and
 * for any name it does not know.
 */
#include "input/key_names.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(KeyCodeFromNameTest, LettersDigitsAndTableNames) {
  struct Case {
    const char* name;
    int code;
  };
  // Single letters in either case give the upper-case letter code, while table names must match
  // exactly in lower case. That is why "F1", "Esc" and a trailing blank are all unknown.
  const Case cases[] = {
      {"A", 65},         {"a", 65},         {"z", 90},          {"0", 48},
      {"9", 57},         {"f1", 112},       {"f12", 123},       {"F1", kUnknownKey},
      {"tilde", 192},    {"n0", 96},        {"n9", 105},        {"nenter", 108},
      {"backspace", 8},  {"backslash", 220}, {"alt", 18},       {"lshift", 160},
      {"rctrl", 163},    {"pagedn", 34},    {"colon", 186},     {"ncenter", 12},
      {"", kUnknownKey}, {"Esc", kUnknownKey}, {"esc ", kUnknownKey}, {"escape", kUnknownKey},
      {"#", kUnknownKey}, {"aa", kUnknownKey}, {"zzz", kUnknownKey}, {"!", kUnknownKey},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.code) << '"' << c.name << '"';
  EXPECT_EQ(KeyCodeFromName(nullptr), kUnknownKey);
}

}  // namespace
}  // namespace quib
