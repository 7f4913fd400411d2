/*
 * Turns a session into one text and back. The text is a header line and a settings line of host
 * sync, latch, morph, view, width, height, octave and keyboard-shown. Three blocks follow, each
 * written as its byte length, a newline and then that many bytes: the current patch with its name
 * and tags, then endpoint A, then endpoint B. Parsing throws on anything malformed, truncated or
 * trailing, and clamps the settings only once every block has parsed.
 */
#include "plugin/session_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "core/number_text.h"
#include "io/patch_document.h"
#include "io/patch_file.h"

namespace vantorel::plugin {

namespace {

constexpr const char* kEndpointAName = "A";
constexpr const char* kEndpointBName = "B";

// Counts the digits of the length prefix that Append writes: 0 gives 1 and 4096 gives 4.
std::size_t DecimalDigits(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Checks the size the stream would reach before writing. At 100 bytes, a 2500-byte block needs 100
// + 1 + 4 + 2500 = 2605 bytes, and any total over kMaxSessionTextBytes throws.
void Append(std::ostringstream& out, const std::string& block) {
  const auto current = static_cast<std::size_t>(out.tellp());
  const std::size_t total = current + 1 + DecimalDigits(block.size()) + block.size();
  if (total > kMaxSessionTextBytes) throw std::runtime_error(kStateTooLargeMessage);
  out << block.size() << '\n';
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// The length must be followed directly by a newline. The remaining bytes are measured before
// allocating, so a length larger than what is left throws instead of allocating a block that could
// never be filled.
std::string ReadBlob(std::istringstream& in) {
  std::uint64_t length = 0;
  if (!core::ReadNumberField(in, length) || length > kMaxSessionTextBytes || in.peek() != '\n')
    throw std::runtime_error(kInvalidLengthMessage);
  in.get();
  const auto here = in.tellg();
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  in.seekg(here);
  if (static_cast<std::uint64_t>(end - here) < length)
    throw std::runtime_error(kTruncatedStateMessage);
  std::string block(static_cast<std::size_t>(length), '\0');
  in.read(block.data(), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(in.gcount()) != length)
    throw std::runtime_error(kTruncatedStateMessage);
  return block;
}

// Reads the morph field the way the instrument's own platform library extracts a float: the
// longest run of characters that can belong to a number, which must convert whole and in range.
// An infinity or not-a-number spelled out converts, so the caller can tell it apart from a field
// that is no number at all; a sign starts the next field unless it follows an exponent mark.
bool ReadMorph(std::istream& in, float& morph) {
  in >> std::ws;
  std::string run;
  for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
    const char ch = static_cast<char>(c);
    if (ch == '+' || ch == '-') {
      if (!run.empty() && run.back() != 'e' && run.back() != 'E') break;
    } else if (ch == '\0' || std::strchr("0123456789.abcdefABCDEFxXpPiInN", ch) == nullptr) {
      break;
    }
    run.push_back(ch);
    in.get();
  }
  // The sign is set aside only to recognize the words; "-INF" becomes negative infinity, which
  // ParseSession then refuses through its finiteness check.
  std::string word = run.substr(!run.empty() && (run[0] == '+' || run[0] == '-') ? 1 : 0);
  for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (word == "inf" || word == "nan") {
    const float special = word == "inf" ? std::numeric_limits<float>::infinity()
                                        : std::numeric_limits<float>::quiet_NaN();
    morph = run[0] == '-' ? -special : special;
    return true;
  }
  std::istringstream number(run);
  number.imbue(std::locale::classic());
  // The whole run must convert under the classic locale; "1e-3" keeps its sign because the sign
  // follows the exponent mark.
  return static_cast<bool>(number >> morph) && number.peek() == std::char_traits<char>::eof();
}

std::string PatchText(const dsp::Patch& patch, const std::string& name,
                      const std::vector<std::string>& tags) {
  io::PatchDocument document;
  document.patch = patch;
  document.name = name;
  document.tags = tags;
  return io::PatchFile::Serialize(document);
}

}  // namespace

std::string SerializeSession(const Session& session) {
  std::ostringstream out;
  // Stream exceptions make a failed write throw, and the classic locale keeps '.' as the decimal
  // mark. Nine significant digits let every float read back to the same value.
  out.exceptions(std::ios::failbit | std::ios::badbit);
  out.imbue(std::locale::classic());
  out << kSessionHeader << '\n';
  out << (session.hostSync ? 1 : 0) << ' ' << (session.latch ? 1 : 0) << ' ';
  out.precision(9);
  out << session.morph << ' ' << session.view << ' ' << session.width << ' ' << session.height
      << ' ' << session.octave << ' ' << (session.keyboardShown ? 1 : 0) << '\n';
  Append(out, PatchText(session.patch, session.name, session.tags));
  // The endpoints are written under fixed names with no tags, and parsing keeps only their
  // patches.
  Append(out, PatchText(session.a, kEndpointAName, {}));
  Append(out, PatchText(session.b, kEndpointBName, {}));
  return out.str();
}

Session ParseSession(std::string_view text) {
  if (text.size() > kMaxSessionTextBytes) throw std::runtime_error(kStateTooLargeMessage);
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());

  std::string header;
  if (!std::getline(in, header) || header != kSessionHeader)
    throw std::runtime_error(kUnsupportedStateMessage);

  Session session;
  int hostSync = 0;
  int latch = 0;
  int keyboard = 0;
  float morph = 0.0f;
  std::int32_t view = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t octave = 0;
  // Each integer is one whole field read by the instrument's whole-number reader: a value beyond
  // its range or with anything joined to it is refused, never cut to its leading digits.
  if (!core::ReadNumberField(core::ReadNumberField(in, hostSync), latch) || !ReadMorph(in, morph) ||
      !core::ReadNumberField(
          core::ReadNumberField(
              core::ReadNumberField(core::ReadNumberField(core::ReadNumberField(in, view), width),
                                    height),
              octave),
          keyboard) ||
      in.peek() != '\n')
    throw std::runtime_error(kInvalidSettingsMessage);
  in.get();
  // ReadMorph accepts infinity and not-a-number so that they fail here with their own message.
  if (!std::isfinite(morph)) throw std::runtime_error(kInvalidMorphMessage);

  {
    const io::PatchDocument current = io::PatchFile::Parse(ReadBlob(in));
    session.patch = current.patch;
    session.name = current.name;
    session.tags = current.tags;
  }
  session.a = io::PatchFile::Parse(ReadBlob(in)).patch;
  session.b = io::PatchFile::Parse(ReadBlob(in)).patch;
  // Bytes after the third block are refused.
  if (in.peek() != std::char_traits<char>::eof()) throw std::runtime_error(kTrailingStateMessage);

  // Any nonzero flag reads as true. A width of 5000 becomes 2400, a view of -3 becomes 0 and a
  // morph of 1.5 becomes 1.
  session.hostSync = hostSync != 0;
  session.latch = latch != 0;
  session.keyboardShown = keyboard != 0;
  session.morph = std::clamp(morph, 0.0f, 1.0f);
  session.view = std::clamp(view, 0, 6);
  session.width = std::clamp(width, 960, 2400);
  session.height = std::clamp(height, 640, 1600);
  session.octave = std::clamp(octave, 1, 7);
  return session;
}

}  // namespace vantorel::plugin
