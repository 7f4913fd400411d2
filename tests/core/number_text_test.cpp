/*
 * Checks the text-to-number readers against tables of texts and expected results, each row checked
 * on its own with the text quoted in any failure message. The whole, decimal, narrow-type and
 * float readers must take the complete text, with only surrounding whitespace allowed, and give
 * nullopt for anything else, including values their target cannot hold. The leading-number reader
 * instead reads the longest number at the start of a text and returns a plain double. The length
 * function reports how many characters that number spans.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using vantorel::core::LeadingNumberLength;
using vantorel::core::ReadDecimalNumber;
using vantorel::core::ReadFloatNumber;
using vantorel::core::ReadWholeNumber;
using vantorel::core::ReadWholeNumberAs;

// The extremes of long long are expected for the longest accepted texts, and one more in either
// direction is refused.
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

// One row gives the text and what ReadWholeNumber must return, with nullopt meaning the text is
// refused.
struct WholeCase {
  std::string_view text;
  std::optional<long long> expected;
};

// A text is accepted only when its value is exactly whole and fits a long long. "16000e-2" scales
// to 160, while "1.0000000000000001" is refused even though a double would round it to 1.
// "9007199254740993" is 2^53 + 1, which no double holds, so it must come back exact. An exponent
// too large for any integer is harmless on zero.
TEST(NumberText, WholeReaderTakesExactlyTheTextsThatDenoteOneWholeNumber) {
  const WholeCase cases[] = {
      {"0", 0},
      {"160", 160},
      {"+160", 160},
      {"-160", -160},
      {"  42\t\n", 42},
      {"1.6e2", 160},
      {"1.9e2", 190},
      {"1.6E+2", 160},
      {"16000e-2", 160},
      {"160.0", 160},
      {"160.", 160},
      {"0.0", 0},
      {"-0", 0},
      {"0e99999999999", 0},
      {"000000000000000000000000000007", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9.223372036854775807e18", kMax},
      {"9007199254740993", 9007199254740993LL},
      // Refused: not whole, out of range, or not a number at all.
      {"160.5", std::nullopt},
      {"1.0000000000000001", std::nullopt},
      {"1e-1", std::nullopt},
      {"1e-99999999999", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1e19", std::nullopt},
      {"1e99999999999", std::nullopt},
      {"-18446744073709551615", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"++5", std::nullopt},
      {"5 5", std::nullopt},
      {"5x", std::nullopt},
      {"x5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"0x10", std::nullopt},
      {"1,000", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {std::string_view("5\0", 2), std::nullopt},
      {"\xc2\xa0"
       "5",
       std::nullopt},
  };
  for (const WholeCase& c : cases)
    EXPECT_EQ(ReadWholeNumber(c.text), c.expected) << '"' << c.text << '"';
}

struct DecimalCase {
  std::string_view text;
  std::optional<double> expected;
};

// A text passes only when it names a finite value a double can show. 1e400 is refused rather than
// becoming infinity, and 1e-400 rather than becoming zero, while "0e99999999999" still gives 0.
// Spelled-out nan and infinity, hexadecimal floats, a second point or sign, a fractional exponent,
// units and a decimal comma are all refused.
TEST(NumberText, DecimalReaderTakesFiniteNumbersAndRefusesTheRest) {
  const DecimalCase cases[] = {
      {"0", 0.0},
      {"0.25", 0.25},
      {"+0.25", 0.25},
      {"-0.25", -0.25},
      {".5", 0.5},
      {"5.", 5.0},
      {" 1.5e3 ", 1500.0},
      {"2.5E-1", 0.25},
      {"1e308", 1e308},
      {"0e99999999999", 0.0},
      {"0.100000001", 0.100000001},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1e-400", std::nullopt},
      {"1e99999999999", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"0x1p3", std::nullopt},
      {"", std::nullopt},
      {"+-1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1e5.5", std::nullopt},
      {"12 Hz", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const DecimalCase& c : cases)
    EXPECT_EQ(ReadDecimalNumber(c.text), c.expected) << '"' << c.text << '"';
}

// -0.0 compares equal to 0.0, so EXPECT_EQ could not tell the signs apart; std::signbit checks the
// sign the reader kept.
TEST(NumberText, NegativeZeroKeepsItsSign) {
  const std::optional<double> value = ReadDecimalNumber("-0");
  ASSERT_TRUE(value);
  EXPECT_TRUE(std::signbit(*value));
}

// Each type's exact upper limit is accepted and the next value refused. A negative text for an
// unsigned type is refused whatever its size, except "-0", which is zero.
// "1.8446744073709551615e19" must scale exactly to the largest uint64 value.
TEST(NumberText, RangesOfNarrowTypesRefuseRatherThanWrapOrClamp) {
  EXPECT_EQ(ReadWholeNumberAs<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(ReadWholeNumberAs<std::uint32_t>("4294967296"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<std::uint32_t>("-1"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<std::uint32_t>("-4294967295"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<std::uint64_t>("-18446744073709551615"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(ReadWholeNumberAs<std::uint64_t>("1.8446744073709551615e19"), 18446744073709551615u);
  EXPECT_EQ(ReadWholeNumberAs<std::uint64_t>("18446744073709551616"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<std::uint64_t>("-0"), 0u);
  EXPECT_EQ(ReadWholeNumberAs<std::uint8_t>("255"), 255);
  EXPECT_EQ(ReadWholeNumberAs<std::uint8_t>("256"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<int>("2147483647"), 2147483647);
  EXPECT_EQ(ReadWholeNumberAs<int>("-2147483648"), std::numeric_limits<int>::min());
  EXPECT_EQ(ReadWholeNumberAs<int>("2147483648"), std::nullopt);
  EXPECT_EQ(ReadWholeNumberAs<int>("+5"), 5);
}

// The expected values are floats, so the decimal text must be rounded straight to the nearest
// float. Values past the largest float are refused, and so is 1e-50, far below the smallest
// subnormal. Trailing whitespace is allowed but other trailing text is not.
TEST(NumberText, FloatReaderRoundsOnceToTheNearestFloat) {
  const std::pair<std::string_view, std::optional<float>> cases[] = {
      {"0.100000001", 0.1f},
      {"0", 0.0f},
      {"3.40282347e+38", std::numeric_limits<float>::max()},
      // Just past the half-way point between 1 and the next float: through a double it rounded
      // to the half-way double, and from there to even, 1.
      {"1.00000005960464477550", std::nextafter(1.0f, 2.0f)},
      // Below half a step past the largest float, so the largest float.
      {"3.4028235677973366e38", std::numeric_limits<float>::max()},
      {"-3.4028235677973366e38", -std::numeric_limits<float>::max()},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {"3.5e38", std::nullopt},
      {"3.4028235677973367e38", std::nullopt},
      {"1e300", std::nullopt},
      {"1e-50", std::nullopt},
      {"nan", std::nullopt},
      {"1.5 ", 1.5f},
      {"1.5x", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ReadFloatNumber(text), expected) << '"' << text << '"';
}

TEST(NumberText, FloatsWrittenWithNineDigitsReadBackTheSame) {
  // Nine significant digits tell every float apart; the files write them so.
  std::vector<float> values = {0.1f,
                               0.01f,
                               1.0f / 3.0f,
                               36.0f / 3601.0f,
                               16777217.0f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               -2.5e-20f};
  // A linear congruential generator with a fixed seed gives the same 2000 extra bit patterns on
  // every run.
  std::uint32_t state = 12345u;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1664525u + 1013904223u;
    float value = 0.0f;
    // Under this mask the exponent field can never be all ones, so each pattern is a finite float,
    // with zero and subnormals included.
    const std::uint32_t bits = state & 0x7f7fffffu;  // finite, either sign
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  for (const float value : values) {
    char text[32];
    // Varargs pass a float as a double anyway, and nine significant digits with sign and exponent
    // fit easily in 32 bytes.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    // Exact equality is required: reading back must give the very float that was written, not a
    // neighbour.
    EXPECT_EQ(ReadFloatNumber(text), value) << text;
  }
}

// The reader skips leading whitespace, reads the longest number at the start and ignores the rest,
// so a comma or a second point ends it. No number and any nan give 0. An infinity word, matched on
// its first three letters in any case and with the sign directly before it, gives the largest
// finite double with that sign. An overflowing exponent gives the same, and underflow gives 0.
TEST(NumberText, LeadingNumberReadsTheFirstNumberAndIgnoresTheRest) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  const std::pair<std::string_view, double> cases[] = {
      {"12.5 ms", 12.5},
      {"  -6dB", -6.0},
      {"1/7", 1.0},
      {"12 34", 12.0},
      {"1,5", 1.0},
      {"1.5.3", 1.5},
      {"440,5 Hz", 440.0},
      {"+.5 s", 0.5},
      {"1.6e2", 160.0},
      {"5eV", 5.0},
      {"30% concave", 30.0},
      {"abc", 0.0},
      {"", 0.0},
      {"-", 0.0},
      {"nan", 0.0},
      {"-nan", 0.0},
      {"NaN dB", 0.0},
      {"inf", kLargest},
      {"-inf", -kLargest},
      {"+INF", kLargest},
      {"Infinity", kLargest},
      {"  -infinity dB", -kLargest},
      {"\t-InFiNiTy5", -kLargest},
      {"infinite", kLargest},
      {"info", kLargest},
      {"in", 0.0},
      {"i", 0.0},
      {"+-inf", 0.0},
      {"- inf", 0.0},
      {"1inf", 1.0},
      {"0x10", 0.0},
      {"concave 30", 0.0},
      {"1e99999999999", kLargest},
      {"-1e99999999999", -kLargest},
      {"1e400 Hz", kLargest},
      {"123456789e99999999999999999999", kLargest},
      {"0.000e99999999999", 0.0},
      {"1e-400", 0.0},
      {"-0.001e-99999999999", 0.0},
      {"1e308", 1e308},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(vantorel::core::ReadLeadingNumber(text), expected) << '"' << text << '"';
}

// The count covers the number only and skips nothing before it, so " 5" gives 0. An exponent
// counts only when digits follow the e and its sign ("5eV" and "5e+x" give 1). A sign or point
// alone gives 0, and an exponent too large to evaluate still counts all 13 characters.
TEST(NumberText, LeadingNumberEndsWhereTheGrammarEnds) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"440 Hz", 3}, {"-6dB", 2}, {"1.5e3ms", 5}, {"5eV", 1}, {"5e+x", 1}, {"+.5 s", 3},
      {"Hz", 0},     {"", 0},     {"-", 0},       {". 5", 0}, {" 5", 0},   {"1e99999999999 %", 13},
  };
  for (const auto& [text, length] : cases)
    EXPECT_EQ(LeadingNumberLength(text), length) << '"' << text << '"';
}

}  // namespace
