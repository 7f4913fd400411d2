#include "core/number_text.h"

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

}  // namespace

std::size_t LeadingNumberLength(std::string_view text) {
  return SplitLeading(text).length;
}

std::optional<double> ReadDecimalWithUnit(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  const std::size_t length = LeadingNumberLength(text);
  if (length == 0) return std::nullopt;
  const std::string_view unit = text.substr(length);
  for (const char c : unit)
    if (IsDigit(c) || c == '.') return std::nullopt;
  return ReadDecimalNumber(text.substr(0, length));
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
  text = Trimmed(text);
  const std::optional<NumberParts> parts = SplitWhole(text);
  if (!parts) return std::nullopt;
  // The grammar was checked above; from_chars takes the same text without a plus sign.
  const char* first = text.data();
  const char* const last = text.data() + text.size();
  if (*first == '+') ++first;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> ReadFloatNumber(std::string_view text) {
  const std::optional<double> value = ReadDecimalNumber(text);
  // From 2^128 - 2^103 on (half a step past the largest float) a value rounds to infinity.
  static const double kFloatLimit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  if (!value || std::abs(*value) >= kFloatLimit) return std::nullopt;
  const auto narrow = static_cast<float>(*value);
  if (narrow == 0.0f && *value != 0.0) return std::nullopt;
  return narrow;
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
