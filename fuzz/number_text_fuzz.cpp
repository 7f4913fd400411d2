// Reads arbitrary bytes with the instrument's number readers. Whatever the whole readers accept
// must be exactly one value: a whole number reads back from its own decimal digits, the decimal
// reader agrees with it, an accepted decimal is finite and survives a round trip through text, and
// the narrower readers accept exactly the values in their ranges. The leading-number reader gives
// a finite value for every text, the same as the decimal reader's where that one accepts the text;
// a text that starts with no number reads as 0, or as the largest finite double of its sign when
// it starts with "inf" in any case. Nothing may crash or overflow.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/number_text.h"

namespace {

using namespace vantorel::core;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// -1 or +1 when the text starts with "inf" in any case after at most one sign, else 0: the
// infinity a typed text may name, spelled out here apart from the reader under test.
int InfinitySign(std::string_view text) {
  int sign = 1;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  if (text.size() < 3) return 0;
  const auto is = [](char c, char lower) { return c == lower || c == lower - 'a' + 'A'; };
  return is(text[0], 'i') && is(text[1], 'n') && is(text[2], 'f') ? sign : 0;
}

void CheckText(std::string_view text) {
  const std::optional<long long> whole = ReadWholeNumber(text);
  const std::optional<double> decimal = ReadDecimalNumber(text);
  if (whole) {
    Check(ReadWholeNumber(std::to_string(*whole)) == whole);
    // Every text the whole reader takes is a decimal too, and both round the same exact value.
    Check(decimal.has_value());
    Check(*decimal == static_cast<double>(*whole));
    const std::optional<std::uint32_t> narrow = ReadWholeNumberAs<std::uint32_t>(text);
    Check(narrow.has_value() == (*whole >= 0 && *whole <= 0xffffffffLL));
    if (narrow) Check(static_cast<long long>(*narrow) == *whole);
    const std::optional<int> wholeInt = ReadWholeNumberAs<int>(text);
    Check(wholeInt.has_value() ==
          (*whole >= std::numeric_limits<int>::min() && *whole <= std::numeric_limits<int>::max()));
  } else {
    Check(!ReadWholeNumberAs<int>(text));
    Check(!ReadWholeNumberAs<std::int64_t>(text));
  }
  if (const std::optional<std::uint64_t> wide = ReadWholeNumberAs<std::uint64_t>(text)) {
    Check(decimal.has_value());
    if (whole) Check(static_cast<std::uint64_t>(*whole) == *wide);
  }
  if (decimal) {
    Check(std::isfinite(*decimal));
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *decimal);
    Check(error == std::errc());
    const std::optional<double> again = ReadDecimalNumber(std::string_view(buffer, end - buffer));
    Check(again == decimal);
    // The number without its blanks is the whole text by the grammar.
    std::string_view trimmed = text;
    while (!trimmed.empty() && IsBlank(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
    Check(LeadingNumberLength(trimmed) == trimmed.size());
    Check(ReadLeadingNumber(text) == *decimal);
  }
  if (const std::optional<float> narrow = ReadFloatNumber(text)) {
    Check(decimal.has_value());
    Check(std::isfinite(*narrow));
    // The float is the one nearest the text, so no float lies nearer the double value.
    const double exact = *decimal;
    const float up = std::nextafter(*narrow, std::numeric_limits<float>::infinity());
    const float down = std::nextafter(*narrow, -std::numeric_limits<float>::infinity());
    const double distance = std::abs(exact - static_cast<double>(*narrow));
    if (std::isfinite(up)) Check(distance <= std::abs(exact - static_cast<double>(up)));
    if (std::isfinite(down)) Check(distance <= std::abs(exact - static_cast<double>(down)));
  }
  const std::size_t leading = LeadingNumberLength(text);
  Check(leading <= text.size());
  // A typed text always gives a finite value; what follows its leading number does not change it.
  const double typed = ReadLeadingNumber(text);
  Check(std::isfinite(typed));
  std::string_view start = text;
  while (!start.empty() && IsBlank(start.front())) start.remove_prefix(1);
  const std::size_t number = LeadingNumberLength(start);
  if (number == 0) {
    // Not a number by the grammar: infinity lands on the far end of a double, anything else
    // ("nan" included) on 0, so that a clamp always sees a finite value.
    Check(typed == InfinitySign(start) * std::numeric_limits<double>::max());
  } else {
    const double alone = ReadLeadingNumber(start.substr(0, number));
    Check(alone == typed || (std::isnan(alone) && std::isnan(typed)));
    if (const std::optional<double> whole = ReadDecimalNumber(start.substr(0, number)))
      Check(*whole == typed);
  }

  // Stream fields read the same way, and a refused field fails the stream untouched.
  std::istringstream in{std::string(text)};
  int field = 7;
  if (ReadNumberField(in, field)) {
    std::istringstream again{std::string(text)};
    std::string first;
    again >> first;
    Check(ReadWholeNumberAs<int>(first) == field);
  } else {
    Check(field == 7);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckText(text);
  return 0;
}
