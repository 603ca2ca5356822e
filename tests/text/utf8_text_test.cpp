// UTF-8 decoding for text layout: malformed input, characters beyond 16 bits, limits.
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace quib {
namespace {

// One decode case: a name used for the test name and for printing, the input bytes, and the
// expected UTF-16.
struct DecodeCase {
  const char* name;
  std::string text;
  std::u16string expected;
};
// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, DecodesOrSkips) {
  // The text is copied to a buffer of exactly its size, so reading past the end is caught by
  // the address sanitizer.
  const std::string& text = GetParam().text;
  auto exact = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), exact.get());
  // The limit of 1399 is longer than any case here, so nothing is cut short.
  EXPECT_EQ(DecodeUtf8(std::string_view(exact.get(), text.size()), 1399), GetParam().expected);
}

// Each malformed sequence, and each four-byte character (beyond 16 bits), is dropped whole, and
// decoding resumes at the next byte that can start a character; a zero byte ends the text.
const DecodeCase kDecodeCases[] = {
    {"Ascii", "Hello", u"Hello"},
    {"TwoAndThreeBytes", "\xC3\xA9\xE6\x97\xA5\xE3\x80\x82", u"\u00E9\u65E5\u3002"},
    {"FourBytesSkippedWhole",
     "a\xF0\x9F\x98\x80"
     "b",
     u"ab"},
    {"StrayContinuationSkipped",
     "a\x80\xBF"
     "b",
     u"ab"},
    {"LeadWithoutContinuation",
     "\xE6"
     "ab",
     u"ab"},
    {"TruncatedAtTheEnd", "a\xE6\x97", u"a"},
    {"TruncatedFourByteAtTheEnd", "a\xF0\x9F\x98", u"a"},
    {"OverlongSkipped",
     "\xC0\xAF"
     "x",
     u"x"},
    {"SurrogateSkipped",
     "\xED\xA0\x80"
     "x",
     u"x"},
    {"InvalidLeadBytes",
     "\xF8\x88\x80\x80\x80\xFF"
     "x",
     u"x"},
    {"ZeroByteEnds", std::string("ab\0cd", 5), u"ab"},
};

INSTANTIATE_TEST_SUITE_P(Texts, DecodeUtf8Test, testing::ValuesIn(kDecodeCases),
                         CaseName<DecodeCase>);

TEST(DecodeUtf8Limit, StopsAtTheCharacterLimit) {
  // A limit of 2 stops after two characters although three are there, and 2000 x's are cut to
  // 1399.
  EXPECT_EQ(DecodeUtf8("\xC3\xA9\xC3\xA9\xC3\xA9", 2), u"\u00E9\u00E9");
  EXPECT_EQ(DecodeUtf8(std::string(2000, 'x'), 1399).size(), 1399u);
}

TEST(FirstUtf8Character, TakesOnlyAWellFormedFirstCharacter) {
  EXPECT_EQ(FirstUtf8Character("A"), u'A');
  EXPECT_EQ(FirstUtf8Character("\xE3\x80\x82rest"), u'\u3002');
  // 0 means there is no usable first character: for empty text, for a character beyond 16 bits,
  // and for a truncated sequence.
  EXPECT_EQ(FirstUtf8Character(""), 0);
  EXPECT_EQ(FirstUtf8Character("\xF0\x9F\x98\x80"), 0);
  EXPECT_EQ(FirstUtf8Character("\xE3\x80"), 0);
}

}  // namespace
}  // namespace quib
