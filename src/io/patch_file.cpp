#include "io/patch_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/atomic_file.h"
#include "io/patch_keys.h"
#include "io/patch_migration.h"
#include "io/patch_tags.h"

namespace vantorel::io {
namespace {

constexpr std::string_view kVersionKey = "VANTOREL_PATCH";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kTagsKey = "tags";
constexpr std::string_view kMorphPrefix = "morph.";
constexpr std::string_view kMorphPositionKey = "morph.position";
constexpr std::string_view kMorphAPrefix = "morph.a.";
constexpr std::string_view kMorphBPrefix = "morph.b.";
// The position a pair starts at, and what a position that is not a number is written as.
constexpr float kDefaultMorphPosition = 0.0f;

// Rough size of one written key line, to reserve the text once.
constexpr std::size_t kBytesPerKeyLine = 32;

[[noreturn]] void Fail(const char* message) {
  throw std::runtime_error(message);
}

void AppendLine(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  text += '=';
  text += value;
  text += '\n';
}

// Writes every key that has a getter, reading `patch`.
void AppendKeys(std::string& text, std::string_view prefix, const dsp::Patch& patch) {
  for (const Binding& binding : PatchKeyTable()) {
    if (!binding.get) continue;
    text += prefix;
    AppendLine(text, binding.name, binding.get(patch));
  }
}

// Every key's place in the table, for texts that stray from the table's order. Keys are unique;
// were one repeated, its first binding would serve.
const std::unordered_map<std::string_view, std::size_t>& KeyIndex() {
  static const std::unordered_map<std::string_view, std::size_t> kIndex = [] {
    const std::vector<Binding>& table = PatchKeyTable();
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) index.try_emplace(table[i].name, i);
    return index;
  }();
  return kIndex;
}

// Key text to binding. Texts this writer made list their keys in table order, so the key after
// the last one found is tried first and the index serves only a text that strays from the order.
class KeyLookup {
 public:
  const Binding* Find(std::string_view key) {
    const std::vector<Binding>& table = PatchKeyTable();
    if (next_ < table.size() && table[next_].name == key) return &table[next_++];
    const auto& index = KeyIndex();
    const auto found = index.find(key);
    if (found == index.end()) return nullptr;
    next_ = found->second + 1;
    return &table[found->second];
  }

 private:
  std::size_t next_ = 0;
};

void Apply(const Binding* binding, dsp::Patch& patch, std::string_view value) {
  if (binding != nullptr && binding->set) binding->set(patch, value);
}

// The A/B pair's keys are the table's behind "morph.a." and "morph.b.".
struct MorphKeys {
  KeyLookup a;
  KeyLookup b;

  void Apply(std::string_view key, PatchSnapshots& pair, std::string_view value) {
    if (key.starts_with(kMorphAPrefix)) {
      io::Apply(a.Find(key.substr(kMorphAPrefix.size())), pair.a, value);
    } else if (key.starts_with(kMorphBPrefix)) {
      io::Apply(b.Find(key.substr(kMorphBPrefix.size())), pair.b, value);
    }
  }
};

}  // namespace

std::string Escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\n':
        escaped += "\\n";
        break;
      case '=':
        escaped += "\\=";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string Unescape(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    plain += next == 'n' ? '\n' : next;
  }
  return plain;
}

template <typename Unsigned>
Unsigned ParseInteger(std::string_view text) {
  static_assert(std::is_unsigned_v<Unsigned>);
  // from_chars into an unsigned type takes digits only: no sign, no blanks, no overflow.
  Unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) Fail(kPatchInvalidIntegerMessage);
  return value;
}

template std::uint8_t ParseInteger<std::uint8_t>(std::string_view);
template std::uint16_t ParseInteger<std::uint16_t>(std::string_view);
template std::uint32_t ParseInteger<std::uint32_t>(std::string_view);

float ParseFloat(std::string_view text) {
  const char* end = text.data() + text.size();
#if defined(__cpp_lib_to_chars)
  // Plain numbers, which is all a written text holds, take the quick conversion; it rounds as
  // the stream does. Anything it does not take whole (a sign, blanks, out of range) is left to
  // the stream, which decides.
  float quick = 0.0f;
  const auto [stop, error] = std::from_chars(text.data(), end, quick);
  if (error == std::errc{} && stop == end && std::isfinite(quick)) return quick;
#endif
  std::istringstream stream{std::string(text)};
  stream.imbue(std::locale::classic());
  float value = 0.0f;
  stream >> value;
  // Out of the float range fails the extraction; anything after the number (a CR, a blank) or a
  // value that is not finite is refused too.
  if (stream.fail() || stream.peek() != std::char_traits<char>::eof() || !std::isfinite(value)) {
    Fail(kPatchInvalidNumberMessage);
  }
  return value;
}

std::string FormatFloat(float value) {
#if defined(__cpp_lib_to_chars)
  // The general format of 9 significant digits, exactly as a classic-locale stream with
  // precision 9 prints it, without the cost of a stream per value.
  char digits[32];
  const auto [end, error] = std::to_chars(
      digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::general, 9);
  if (error == std::errc{}) return std::string(digits, end);
#endif
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream.precision(9);
  stream << static_cast<double>(value);
  return stream.str();
}

std::string PatchFile::Serialize(const PatchDocument& document) {
  if (document.name.size() > kPatchMaxBytes) Fail(kPatchLimitMessage);
  const std::string name = Escape(document.name);
  if (name.size() > kPatchMaxBytes) Fail(kPatchLimitMessage);

  const std::size_t patches = document.snapshots ? 3 : 1;
  std::string text;
  text.reserve(name.size() + patches * kWrittenPatchKeyCount * kBytesPerKeyLine);
  AppendLine(text, kVersionKey, std::to_string(kPatchVersion));
  AppendLine(text, kNameKey, name);
  // The stored list decides: a list whose tags all normalise away still writes an empty line.
  if (!document.tags.empty()) AppendLine(text, kTagsKey, Escape(JoinTags(document.tags)));
  // Release stages and bypass marks are written derived, from a private copy, so the document
  // is never touched. One copy serves all three patches in turn.
  auto derived = std::make_unique<dsp::Patch>(document.patch);
  DeriveTextFields(*derived);
  AppendKeys(text, {}, *derived);
  if (const PatchSnapshots* pair = document.snapshots.get()) {
    const float position = std::isfinite(pair->position) ? pair->position : kDefaultMorphPosition;
    AppendLine(text, kMorphPositionKey, FormatFloat(position));
    *derived = pair->a;
    DeriveTextFields(*derived);
    AppendKeys(text, kMorphAPrefix, *derived);
    *derived = pair->b;
    DeriveTextFields(*derived);
    AppendKeys(text, kMorphBPrefix, *derived);
  }
  if (text.size() > kPatchMaxBytes) Fail(kPatchLimitMessage);
  return text;
}

PatchDocument PatchFile::Parse(std::string_view text) {
  if (text.size() > kPatchMaxBytes) Fail(kPatchLimitMessage);

  PatchDocument document;
  DeriveTextFields(document.patch);
  KeyLookup keys;
  MorphKeys morph_keys;

  bool has_version = false;
  std::uint32_t version = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);

    if (key == kNameKey) {
      document.name = Unescape(value);
    } else if (key == kTagsKey) {
      document.tags = ParseTags(Unescape(value));
    } else if (key == kVersionKey) {
      version = ParseInteger<std::uint32_t>(value);
      has_version = true;
    } else if (key.starts_with(kMorphPrefix)) {
      if (!document.snapshots) {
        document.snapshots = std::make_shared<PatchSnapshots>();
        DeriveTextFields(document.snapshots->a);
        DeriveTextFields(document.snapshots->b);
      }
      if (key == kMorphPositionKey) {
        document.snapshots->position = std::clamp(ParseFloat(value), 0.0f, 1.0f);
      } else {
        morph_keys.Apply(key, *document.snapshots, value);
      }
    } else {
      Apply(keys.Find(key), document.patch, value);
    }
  }
  if (!has_version) Fail(kPatchNotAPatchMessage);

  MigratePatch(version, document.patch);
  if (document.snapshots) {
    MigratePatch(version, document.snapshots->a);
    MigratePatch(version, document.snapshots->b);
  }
  return document;
}

PatchDocument PatchFile::Read(const std::filesystem::path& path) {
  // A folder opens as a stream on some systems; it is no patch to read.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) Fail(kPatchCannotOpenMessage);
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) Fail(kPatchCannotOpenMessage);
  const std::streamoff size = file.tellg();
  if (size < 0) Fail(kPatchCannotOpenMessage);
  if (static_cast<std::uint64_t>(size) > kPatchMaxBytes) Fail(kPatchLimitMessage);

  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.seekg(0);
  file.read(bytes.data(), size);
  if (!file || file.gcount() != size) Fail(kPatchCannotReadMessage);
  // A byte after the size we measured means the file grew while we read it.
  if (file.peek() != std::char_traits<char>::eof()) Fail(kPatchChangedMessage);
  return Parse(bytes);
}

void PatchFile::Write(const std::filesystem::path& path, const PatchDocument& document) {
  // Serialising first: a document that cannot be written leaves the file untouched.
  const std::string text = Serialize(document);
  const AtomicWriteStatus status = ReplaceFileWithBytes(path, text);
  if (status == AtomicWriteStatus::CannotOpen) Fail(kPatchCannotWriteMessage);
  if (status == AtomicWriteStatus::CannotComplete) Fail(kPatchFailedWritingMessage);
}

}  // namespace vantorel::io
