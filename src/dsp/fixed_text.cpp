/*
 * Checks text one UTF-8 sequence at a time to find where valid text stops, and cuts a fixed-size
 * text field there by zeroing every byte from that point to the end of its buffer.
 */
#include "dsp/fixed_text.h"

#include <cstdint>
#include <cstring>

namespace vantorel::dsp {

std::size_t ValidUtf8Prefix(const char* text, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
      extra = 1;
      code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      extra = 2;
      code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      extra = 3;
      code = lead & 0x07u;
    } else {
      return i;  // a continuation byte, an overlong two-byte lead, or beyond U+10FFFF
    }
    // The sequence's last byte would sit at i + extra; for example, a three-byte lead at i = 8
    // with length 10 needs bytes 9 and 10, and 10 is past the end, so 8 is returned.
    if (i + extra >= length) return i;  // a sequence cut short by the end
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char next = bytes[i + k];
      if ((next & 0xc0u) != 0x80u) return i;
      code = (code << 6) | (next & 0x3fu);
    }
    const std::uint32_t smallest = extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u;
    // The smallest-value test rejects longer overlong forms, such as E0 80 80 decoding to 0, which
    // is below 0x800; the other tests reject surrogates and F4 sequences above U+10FFFF.
    if (code < smallest || code > 0x10ffffu || (code >= 0xd800u && code <= 0xdfffu)) return i;
    i += extra + 1;
  }
  return length;
}

void SanitizeFixedText(char* text, std::size_t size) {
  if (size == 0) return;
  // Forcing the terminator keeps strnlen within size - 1; the memset then clears the terminator
  // too.
  text[size - 1] = '\0';
  const std::size_t length = ::strnlen(text, size - 1);
  const std::size_t valid = ValidUtf8Prefix(text, length);
  if (valid < length) std::memset(text + valid, 0, size - valid);
}

}  // namespace vantorel::dsp
