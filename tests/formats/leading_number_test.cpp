/*
 * Table-driven checks that ParseLeadingInt and ParseLeadingFloat read the number at the start of a
 * text, ignore whatever follows it, and give 0 where no number starts.
 */
#include "formats/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quib {
namespace {

struct IntCase {
  const char* text;
  int expected;
};

class ParseLeadingIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ParseLeadingIntTest, ReadsTheLeadingInteger) {
  EXPECT_EQ(ParseLeadingInt(GetParam().text), GetParam().expected) << GetParam().text;
}

// Leading whitespace is skipped and one sign is taken; a second sign or a space after the sign
// gives 0. 0x10 reads only its 0, and out-of-range values clamp, so 2147483648 gives INT_MAX and
// -2147483649 gives INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLeadingIntTest,
    testing::Values(IntCase{"42", 42}, IntCase{"12abc", 12}, IntCase{"abc", 0}, IntCase{"", 0},
                    IntCase{"-7", -7}, IntCase{"+7", 7}, IntCase{"-", 0}, IntCase{"+", 0},
                    IntCase{"+-7", 0}, IntCase{"--7", 0}, IntCase{"- 7", 0},
                    IntCase{" \t42", 42}, IntCase{"3.9", 3}, IntCase{"-3.9", -3},
                    IntCase{"0x10", 0}, IntCase{"007", 7}, IntCase{"1,5", 1},
                    IntCase{"2147483647", std::numeric_limits<int>::max()},
                    IntCase{"-2147483648", std::numeric_limits<int>::min()},
                    IntCase{"2147483648", std::numeric_limits<int>::max()},
                    IntCase{"+99999999999999999999", std::numeric_limits<int>::max()},
                    IntCase{"-2147483649", std::numeric_limits<int>::min()},
                    IntCase{"-99999999999999999999x", std::numeric_limits<int>::min()}));

struct FloatCase {
  const char* text;
  float expected;
};

class ParseLeadingFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(ParseLeadingFloatTest, ReadsTheLeadingNumber) {
  EXPECT_FLOAT_EQ(ParseLeadingFloat(GetParam().text), GetParam().expected) << GetParam().text;
}

// Unlike the integer cases, 1e50, -1e50 and 1e-50 all give 0 rather than a clamped value, while
// 3.4e38 still fits. An exponent with no digits, as in 1e, is dropped.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLeadingFloatTest,
    testing::Values(FloatCase{"1.5", 1.5f}, FloatCase{"-2.25e2", -225.0f},
                    FloatCase{"+.5", 0.5f}, FloatCase{"5.", 5.0f}, FloatCase{"12abc", 12.0f},
                    FloatCase{"0.25px", 0.25f}, FloatCase{"abc", 0.0f}, FloatCase{"", 0.0f},
                    FloatCase{"1,5", 1.0f}, FloatCase{" 3", 3.0f}, FloatCase{"+-1", 0.0f},
                    FloatCase{"-+1", 0.0f}, FloatCase{"--1", 0.0f}, FloatCase{".", 0.0f},
                    FloatCase{"e5", 0.0f}, FloatCase{"1e", 1.0f}, FloatCase{"0x10", 0.0f},
                    FloatCase{"1e50", 0.0f}, FloatCase{"-1e50", 0.0f}, FloatCase{"1e-50", 0.0f},
                    FloatCase{"3.4e38", 3.4e38f}));

// Infinity is checked with exact equality, apart from the float table.
TEST(ParseLeadingFloatTest, AcceptsInfinity) {
  EXPECT_EQ(ParseLeadingFloat("-inf"), -std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace quib
