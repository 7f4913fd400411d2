#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <ios>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The two readers every number handed to the instrument goes through: the numbers of its files,
// presets and recipes, the texts typed into its fields and the texts a host sends. A text either
// denotes exactly one value in the range asked for, or it is refused; no reader here guesses,
// truncates, wraps or clamps. The rules, the same for both readers:
//
// - Blanks (space, tab, line feed, carriage return, form feed, vertical tab) before and after
//   the number are ignored; any other character around it refuses the text.
// - The number is an optional sign ('+' or '-', one only), then digits with an optional decimal
//   point ("5", "5.", ".5", "5.25"; at least one digit), then an optional exponent: 'e' or 'E',
//   an optional sign and at least one digit. The point is always '.', whatever the locale.
// - Nothing else is a number: no "inf", "nan", hexadecimal, digit grouping or second sign.
//
// The whole reader takes any such text whose value is a whole number in the range asked for (a
// long long, or the type of ReadWholeNumberAs), worked out exactly on the digits: "160", "+160",
// "1.6e2", "160.0" and "16000e-2" are all 160, because the instrument's older files hold whole
// numbers written as decimals ("1.6e2"), and one text must not read as 160 in one place and 1 in
// another. "160.5", "1e19" and "1.0000000000000001" are refused: their values are not whole or not
// in range. The decimal reader takes any such text whose value a finite double holds, rounded to
// the nearest double; a value too large for a double ("1e400") or so small that it rounds to zero
// ("1e-400") is refused.
namespace vantorel::core {

std::optional<long long> ReadWholeNumber(std::string_view text);
std::optional<double> ReadDecimalNumber(std::string_view text);

namespace detail {
// The value of a whole-number text as plain decimal digits, with a '-' first when it is below
// zero ("1.6e2" gives "160", "-0" gives "0"); nothing when the text is refused or its value has
// more digits than any integer type holds.
std::optional<std::string> WholeNumberDigits(std::string_view text);
}  // namespace detail

// A whole number, by the rules above, that fits in T: a negative text into an unsigned T, or a
// value beyond T's range, is refused rather than wrapped or clamped.
template <std::integral T>
std::optional<T> ReadWholeNumberAs(std::string_view text) {
  const std::optional<std::string> digits = detail::WholeNumberDigits(text);
  if (!digits) return std::nullopt;
  T value{};
  const char* const last = digits->data() + digits->size();
  const auto [end, error] = std::from_chars(digits->data(), last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

// A decimal number kept as a float: refused when its value is beyond a float's range or rounds
// to zero as a float, as the decimal reader refuses those of a double.
std::optional<float> ReadFloatNumber(std::string_view text);

// The length of the number at the very start of a text (no blanks skipped), by the grammar
// above; 0 when the text does not start with one. For a typed text whose number is followed by
// a unit ("440 Hz", "-6dB"): the number is the text up to there and goes to one of the readers.
std::size_t LeadingNumberLength(std::string_view text);

// A typed number with an optional unit after it ("440 Hz", " -6dB ", "25%"): blanks first, a
// number as above read by the decimal reader, then anything that holds no digit and no point,
// which the caller reads as the unit. Refused when there is no number ("nan", "fast"), when the
// decimal reader refuses it ("1e400") or when more digits follow it ("1.5.3", "12 34"): such a
// text names no single value.
std::optional<double> ReadDecimalWithUnit(std::string_view text);

// For the line-oriented text files: reads the next white-space separated field as one number of
// the target's type by the readers above. A field that is not exactly that ("1abc", "nan",
// "1e400", "-1" into an unsigned) fails the stream and leaves the target as it was, where a
// stream's own extraction would read a prefix, wrap a negative or stop at a blank.
template <std::integral T>
std::istream& ReadNumberField(std::istream& in, T& value) {
  std::string field;
  if (!(in >> field)) return in;
  if (const std::optional<T> read = ReadWholeNumberAs<T>(field))
    value = *read;
  else
    in.setstate(std::ios::failbit);
  return in;
}
std::istream& ReadNumberField(std::istream& in, float& value);

}  // namespace vantorel::core
