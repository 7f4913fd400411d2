#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

// The small text conventions shared by the element layout's line-oriented files: quoted strings
// and the length limit of the texts a musician types (labels) or that name an element
// (descriptions of deleted elements).
namespace vantorel::desktop {

// Longest label text or description that is stored, in bytes.
inline constexpr std::size_t kLayoutTextLimit = 160;

// The text cut to at most kLayoutTextLimit bytes without splitting a UTF-8 character: a cut that
// would fall inside one moves back to that character's first byte. ASCII text is simply cut at
// the limit. Used for every text that is stored, whether typed, taken from a component or read
// from a file, so that one limit holds everywhere and a text never turns invalid by being cut.
std::string LimitLayoutText(std::string_view text);

// Writes the bytes as a quoted string: a double quote, the bytes with a backslash before every
// double quote and backslash, and a closing double quote. Control characters are escaped too
// (\n, \r, \t, or \x followed by two hexadecimal digits), so a quoted string never spans lines
// of the line-oriented files it sits in and reads back byte for byte.
void WriteLayoutQuoted(std::ostream& out, std::string_view bytes);

// Reads one field written by WriteLayoutQuoted, after skipping white space. A field that does not
// begin with a double quote is read up to the next white space. Inside quotes a backslash takes
// the next character literally, except for the control escapes above; files written before those
// escapes existed hold none of them and read as they always did. Fails the stream when nothing
// can be read or the closing quote is missing.
std::istream& ReadLayoutQuoted(std::istream& in, std::string& bytes);

}  // namespace vantorel::desktop
