// Base64 of the Basic credentials, on every system's encoder (the Windows tests build this
// file too): padding, no line breaks however long the input, every byte value.
#include "net/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

TEST(Base64Test, EncodesWithPaddingAndWithoutLineBreaks) {
  const struct {
    std::string input;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"user:pass word", "dXNlcjpwYXNzIHdvcmQ="},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.input), c.encoded) << c.input;
  // 120 bytes give 160 characters, past the 64 and 76 at which encoders often break lines.
  std::string encoded = Base64Encode(std::string(120, 'a'));
  EXPECT_EQ(encoded.size(), 160u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quib
