#pragma once

#include <cstddef>

namespace vantorel::dsp {

// Makes a fixed-size, zero-terminated text field of the patch (a macro name, a chord pad label)
// hold valid UTF-8: the last byte becomes a terminator, and the text ends before its first byte
// that does not start a complete, shortest-form UTF-8 sequence of a Unicode scalar value. Every
// byte from that point on becomes zero. Valid text is left as it is.
//
// The fields come from patch files and host state, and every editor reads them as UTF-8: a
// stray lead byte would make a reader count past the field's end.
void SanitizeFixedText(char* text, std::size_t size);

// The length of the longest prefix of `text` (up to `length` bytes) that is valid UTF-8 and
// ends on a character boundary.
std::size_t ValidUtf8Prefix(const char* text, std::size_t length);

}  // namespace vantorel::dsp
