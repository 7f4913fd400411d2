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

// The readers every number handed to the instrument goes through. The numbers of its files,
// presets and recipes are read whole: a text either denotes exactly one value in the range asked
// for, or it is refused; these readers never guess, truncate, wrap or clamp. Texts typed into a
// field or sent by a host are read by their leading number instead (ReadLeadingNumber below), on
// the same grammar. The rules of the whole readers:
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

// A decimal number kept as a float, rounded once, straight from the text to the nearest float:
// refused when its value is beyond a float's range or rounds to zero as a float, as the decimal
// reader refuses those of a double.
std::optional<float> ReadFloatNumber(std::string_view text);

// The length of the number at the very start of a text (no blanks skipped), by the grammar
// above; 0 when the text does not start with one (infinity is no number of the grammar).
std::size_t LeadingNumberLength(std::string_view text);

// The number a typed or host text stands for: after leading blanks, the longest number at the
// start of the text by the grammar above, and whatever follows it is ignored ("12.5 ms" is 12.5,
// "1/7" is 1, "12 34" is 12, "1,5" is 1, "1.5.3" is 1.5). Infinity ("inf" or "infinity" in any
// case, after an optional sign; what follows is ignored as after a number) gives the largest
// finite double of its sign. Any other text that does not start with a number ("abc", "nan", "")
// gives 0: a NaN would pass the clamp of the field that asked. It never fails: a number beyond a
// double's range gives the largest finite double of its sign, one too small for a double gives
// zero, and the field that asked clamps the value to its own range.
double ReadLeadingNumber(std::string_view text);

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
