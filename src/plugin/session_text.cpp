#include "plugin/session_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "io/patch_document.h"
#include "io/patch_file.h"

namespace vantorel::plugin {

namespace {

constexpr const char* kEndpointAName = "A";
constexpr const char* kEndpointBName = "B";

std::size_t DecimalDigits(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

void Append(std::ostringstream& out, const std::string& block) {
  const auto current = static_cast<std::size_t>(out.tellp());
  const std::size_t total = current + 1 + DecimalDigits(block.size()) + block.size();
  if (total > kMaxSessionTextBytes) throw std::runtime_error(kStateTooLargeMessage);
  out << block.size() << '\n';
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

std::string ReadBlob(std::istringstream& in) {
  std::uint64_t length = 0;
  if (!(in >> length) || length > kMaxSessionTextBytes || in.peek() != '\n')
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
  out.exceptions(std::ios::failbit | std::ios::badbit);
  out.imbue(std::locale::classic());
  out << kSessionHeader << '\n';
  out << (session.hostSync ? 1 : 0) << ' ' << (session.latch ? 1 : 0) << ' ';
  out.precision(9);
  out << session.morph << ' ' << session.view << ' ' << session.width << ' ' << session.height
      << ' ' << session.octave << ' ' << (session.keyboardShown ? 1 : 0) << '\n';
  Append(out, PatchText(session.patch, session.name, session.tags));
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
  long long hostSync = 0;
  long long latch = 0;
  long long keyboard = 0;
  float morph = 0.0f;
  std::int32_t view = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t octave = 0;
  // The float extraction reports an out-of-range magnitude as a failure; tell it apart from a
  // field that is no number at all, which is a settings error.
  if (!(in >> hostSync >> latch)) throw std::runtime_error(kInvalidSettingsMessage);
  {
    std::string field;
    if (!(in >> field)) throw std::runtime_error(kInvalidSettingsMessage);
    std::istringstream number(field);
    number.imbue(std::locale::classic());
    double wide = 0.0;
    if (!(number >> wide) || number.peek() != std::char_traits<char>::eof())
      throw std::runtime_error(kInvalidSettingsMessage);
    morph = static_cast<float>(wide);
  }
  if (!(in >> view >> width >> height >> octave >> keyboard) || in.peek() != '\n')
    throw std::runtime_error(kInvalidSettingsMessage);
  in.get();
  if (!std::isfinite(morph)) throw std::runtime_error(kInvalidMorphMessage);

  {
    const io::PatchDocument current = io::PatchFile::Parse(ReadBlob(in));
    session.patch = current.patch;
    session.name = current.name;
    session.tags = current.tags;
  }
  session.a = io::PatchFile::Parse(ReadBlob(in)).patch;
  session.b = io::PatchFile::Parse(ReadBlob(in)).patch;
  if (in.peek() != std::char_traits<char>::eof()) throw std::runtime_error(kTrailingStateMessage);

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
