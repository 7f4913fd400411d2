/*
 * Implements the quoted-string and length-limit conventions of the line-oriented layout files.
 * LimitLayoutText cuts a text to the byte limit, stepping back over UTF-8 continuation bytes.
 * WriteLayoutQuoted escapes quotes, backslashes and control bytes into one quoted field.
 * ReadLayoutQuoted reverses that, with Unescape reading any hexadecimal digits straight from the
 * same stream. Writer and reader must keep the same escape set (literal quote and backslash, \n,
 * \r, \t, \xHH), or fields stop reading back byte for byte.
 */
#include "desktop/layout/layout_text.h"

#include <utility>

namespace vantorel::desktop {
namespace {

constexpr char kQuote = '"';
constexpr char kEscape = '\\';
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

bool IsControl(unsigned char byte) {
  return byte < 0x20u || byte == 0x7Fu;
}

int HexValue(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

// The byte an escape stands for; the character after the backslash has been taken already.
char Unescape(std::istream& in, char escaped) {
  switch (escaped) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'x': {
      const int high = HexValue(in.peek());
      // With no hexadecimal digit after \x, the escape reads as a plain 'x' and nothing more is
      // taken from the stream.
      if (high < 0) return escaped;
      in.get();
      const int low = HexValue(in.peek());
      if (low < 0) {
        // Only one digit followed, so it goes back on the stream and reads as ordinary text:
        // "\x4g" gives 'x', '4', 'g'.
        in.unget();
        return escaped;
      }
      in.get();
      // Two digits form one byte, high digit first: "\x1f" gives 1 * 16 + 15 = 31.
      return static_cast<char>(high * 16 + low);
    }
    default:
      return escaped;
  }
}

}  // namespace

std::string LimitLayoutText(std::string_view text) {
  if (text.size() <= kLayoutTextLimit) return std::string(text);
  // Here the text is longer than the limit, so text[cut] is a valid index. If a two-byte character
  // starts at byte 159, byte 160 is a continuation byte, the cut moves back to 159, and 159 bytes
  // are kept.
  std::size_t cut = kLayoutTextLimit;
  // A UTF-8 character is at most four bytes long, so at most three continuation bytes are
  // stepped over; bytes that are not UTF-8 at all are cut where they stand.
  for (int step = 0; step < 3 && cut > 0 && IsContinuationByte(text[cut]); ++step) --cut;
  // Still a continuation byte after three steps means the bytes are not UTF-8, so the cut stays at
  // the limit.
  if (IsContinuationByte(text[cut])) cut = kLayoutTextLimit;
  return std::string(text.substr(0, cut));
}

void WriteLayoutQuoted(std::ostream& out, std::string_view bytes) {
  std::string quoted;
  quoted.reserve(bytes.size() + 2);
  quoted += kQuote;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == kQuote || byte == kEscape) {
      quoted += kEscape;
      quoted += byte;
    } else if (byte == '\n') {
      quoted += "\\n";
    } else if (byte == '\r') {
      quoted += "\\r";
    } else if (byte == '\t') {
      quoted += "\\t";
    } else if (IsControl(code)) {
      quoted += "\\x";
      // The high four bits give the first digit and the low four bits the second, so byte 0x1B is
      // written as \x1b.
      quoted += kHexDigits[code >> 4];
      quoted += kHexDigits[code & 0x0Fu];
    } else {
      quoted += byte;
    }
  }
  quoted += kQuote;
  out << quoted;
}

std::istream& ReadLayoutQuoted(std::istream& in, std::string& bytes) {
  char first = 0;
  // The extraction skips white space first; on failure bytes is left as it was.
  if (!(in >> first)) return in;
  if (first != kQuote) {
    in.unget();
    // An unquoted field is read as one white-space-delimited word.
    return in >> bytes;
  }
  std::string read;
  for (;;) {
    const int character = in.get();
    if (character == std::char_traits<char>::eof()) return in;  // no closing quote: failed
    if (character == kQuote) break;
    if (character == kEscape) {
      const int escaped = in.get();
      if (escaped == std::char_traits<char>::eof()) return in;
      read += Unescape(in, static_cast<char>(escaped));
    } else {
      read += static_cast<char>(character);
    }
  }
  // bytes changes only once the closing quote is found, so a failed read leaves it untouched.
  bytes = std::move(read);
  return in;
}

}  // namespace vantorel::desktop
