#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace vantorel::core {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The parts of a number as the grammar splits it.
struct NumberParts {
  bool negative = false;
  std::string_view whole;     // digits before the point
  std::string_view fraction;  // digits after it
  bool exponentNegative = false;
  std::string_view exponent;  // digits of the exponent, empty when there is none
  std::size_t length = 0;     // characters taken, the sign included
};

std::size_t DigitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - at;
}

// The longest number at the start of the text; length 0 when there is none.
NumberParts SplitLeading(std::string_view text) {
  NumberParts parts;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    parts.negative = text[at] == '-';
    ++at;
  }
  const std::size_t whole = DigitsAt(text, at);
  parts.whole = text.substr(at, whole);
  at += whole;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = DigitsAt(text, at + 1);
    if (whole + fraction > 0) {
      parts.fraction = text.substr(at + 1, fraction);
      at += 1 + fraction;
    }
  }
  if (parts.whole.empty() && parts.fraction.empty()) return NumberParts{};
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t digitsAt = at + 1;
    const bool sign = digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-');
    if (sign) ++digitsAt;
    const std::size_t digits = DigitsAt(text, digitsAt);
    if (digits > 0) {
      parts.exponentNegative = sign && text[at + 1] == '-';
      parts.exponent = text.substr(digitsAt, digits);
      at = digitsAt + digits;
    }
  }
  parts.length = at;
  return parts;
}

// The parts of a text that holds one number and nothing else but blanks around it.
std::optional<NumberParts> SplitWhole(std::string_view text) {
  text = Trimmed(text);
  NumberParts parts = SplitLeading(text);
  if (parts.length == 0 || parts.length != text.size()) return std::nullopt;
  return parts;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// A whole text by the grammar, rounded once to the nearest value of T; nothing when it is not
// one number or its value is beyond T's range or rounds to zero in T.
template <typename T>
std::optional<T> ReadFloating(std::string_view text) {
  text = Trimmed(text);
  if (!SplitWhole(text)) return std::nullopt;
  // The grammar was checked above; from_chars takes the same text without a plus sign.
  const char* first = text.data();
  const char* const last = text.data() + text.size();
  if (*first == '+') ++first;
  T value{};
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

char LowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text starts with "inf" in any case, after an optional sign. "infinity" starts with
// it too, and whatever follows the word is ignored as it is after a number, so "infinity",
// "infinite" and "info" all name infinity, as a C library's reader takes them.
bool StartsWithInfinity(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  constexpr std::string_view kWord = "inf";
  if (text.size() < kWord.size()) return false;
  for (std::size_t i = 0; i < kWord.size(); ++i)
    if (LowerCase(text[i]) != kWord[i]) return false;
  return true;
}

}  // namespace

std::size_t LeadingNumberLength(std::string_view text) {
  return SplitLeading(text).length;
}

double ReadLeadingNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  const NumberParts parts = SplitLeading(text);
  if (parts.length == 0) {
    // Infinity, typed or sent, stands for the far end of a range: the largest finite double of
    // its sign, which the field's clamp turns into that end. Not-a-number stays 0, because a NaN
    // would pass through a clamp.
    if (!StartsWithInfinity(text)) return 0.0;
    return text.front() == '-' ? -std::numeric_limits<double>::max()
                               : std::numeric_limits<double>::max();
  }
  std::string_view number = text.substr(0, parts.length);
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  if (error == std::errc() && std::isfinite(value)) return value;
  // Out of a double's range, one way or the other: the place of its first significant digit (0
  // for the units, above for the tens and more, below for the tenths and less) tells which.
  long long place = 0;
  if (const std::string_view whole = WithoutLeadingZeros(parts.whole); !whole.empty()) {
    place = static_cast<long long>(whole.size()) - 1;
  } else {
    const std::size_t zeros = parts.fraction.find_first_not_of('0');
    if (zeros == std::string_view::npos) return parts.negative ? -0.0 : 0.0;
    place = -static_cast<long long>(zeros) - 1;
  }
  // Saturated, so that no number of exponent digits can overflow it.
  long long exponent = 0;
  for (const char c : WithoutLeadingZeros(parts.exponent)) {
    exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
  }
  if (parts.exponentNegative) exponent = -exponent;
  if (place + exponent > 0)
    return parts.negative ? -std::numeric_limits<double>::max()
                          : std::numeric_limits<double>::max();
  return parts.negative ? -0.0 : 0.0;
}

namespace detail {

std::optional<std::string> WholeNumberDigits(std::string_view text) {
  const std::optional<NumberParts> parts = SplitWhole(text);
  if (!parts) return std::nullopt;
  // The value is digits x 10^scale, worked out on the digits so that no rounding can make a
  // fraction or an out-of-range text look whole.
  std::string digits(parts->whole);
  digits.append(parts->fraction);
  std::string_view significant = WithoutLeadingZeros(digits);
  if (significant.empty()) return std::string("0");
  std::size_t trailingZeros = 0;
  while (significant.back() == '0') {
    significant.remove_suffix(1);
    ++trailingZeros;
  }
  const std::string_view exponent = WithoutLeadingZeros(parts->exponent);
  // More than nine exponent digits: far beyond every integer type either way, or far below one.
  if (exponent.size() > 9) return std::nullopt;
  long long exponentValue = 0;
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), exponentValue);
  if (parts->exponentNegative) exponentValue = -exponentValue;
  const long long scale = exponentValue + static_cast<long long>(trailingZeros) -
                          static_cast<long long>(parts->fraction.size());
  if (scale < 0) return std::nullopt;
  // The widest integer type, unsigned 64-bit, holds at most 20 digits.
  constexpr long long kMostDigits = std::numeric_limits<unsigned long long>::digits10 + 1;
  if (scale > kMostDigits || static_cast<long long>(significant.size()) + scale > kMostDigits)
    return std::nullopt;
  std::string exact = parts->negative ? "-" : "";
  exact.append(significant);
  exact.append(static_cast<std::size_t>(scale), '0');
  return exact;
}

}  // namespace detail

std::optional<long long> ReadWholeNumber(std::string_view text) {
  return ReadWholeNumberAs<long long>(text);
}

std::optional<double> ReadDecimalNumber(std::string_view text) {
  return ReadFloating<double>(text);
}

std::optional<float> ReadFloatNumber(std::string_view text) {
  // Read straight into a float: going through a double would round twice, and a text half way
  // between two floats after the first rounding could land on the wrong one.
  return ReadFloating<float>(text);
}

std::istream& ReadNumberField(std::istream& in, float& value) {
  std::string field;
  if (!(in >> field)) return in;
  if (const std::optional<float> read = ReadFloatNumber(field))
    value = *read;
  else
    in.setstate(std::ios::failbit);
  return in;
}

}  // namespace vantorel::core
