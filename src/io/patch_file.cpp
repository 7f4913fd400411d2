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

// Writes every key that has a getter, reading the patch the table is bound to.
void AppendKeys(std::string& text, std::string_view prefix, const std::vector<Binding>& table) {
  for (const Binding& binding : table) {
    if (!binding.get) continue;
    text += prefix;
    AppendLine(text, binding.name, binding.get());
  }
}

// Key text to binding. Texts this writer made list their keys in table order, so the key after
// the last one found is tried first and the index is built only for a text that strays from the
// order. Keys are unique; were one repeated, its first binding would serve.
class KeyLookup {
 public:
  explicit KeyLookup(std::vector<Binding> table) : table_(std::move(table)) {}

  Binding* Find(std::string_view key) {
    if (next_ < table_.size() && table_[next_].name == key) return &table_[next_++];
    if (index_.empty()) {
      index_.reserve(table_.size());
      for (std::size_t i = 0; i < table_.size(); ++i) index_.try_emplace(table_[i].name, i);
    }
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    next_ = found->second + 1;
    return &table_[found->second];
  }

 private:
  std::vector<Binding> table_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::size_t next_ = 0;
};

// The A/B pair's keys: built only when a text first names one, as most texts have no pair. The
// keys are the table's behind "morph.a." and "morph.b.".
struct MorphKeys {
  KeyLookup a;
  KeyLookup b;

  explicit MorphKeys(PatchSnapshots& pair) : a(Bindings(pair.a)), b(Bindings(pair.b)) {}

  Binding* Find(std::string_view key) {
    if (key.starts_with(kMorphAPrefix)) return a.Find(key.substr(kMorphAPrefix.size()));
    if (key.starts_with(kMorphBPrefix)) return b.Find(key.substr(kMorphBPrefix.size()));
    return nullptr;
  }
};

void Apply(Binding* binding, std::string_view value) {
  if (binding != nullptr && binding->set) binding->set(value);
}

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
  // The table derives release stages and bypass marks in the patch it is bound to: a private
  // copy, so the document is never touched. One table serves all three patches in turn.
  auto bound = std::make_unique<dsp::Patch>(document.patch);
  const std::vector<Binding> table = Bindings(*bound);
  AppendKeys(text, {}, table);
  if (const PatchSnapshots* pair = document.snapshots.get()) {
    const float position = std::isfinite(pair->position) ? pair->position : kDefaultMorphPosition;
    AppendLine(text, kMorphPositionKey, FormatFloat(position));
    *bound = pair->a;
    DeriveTextFields(*bound);
    AppendKeys(text, kMorphAPrefix, table);
    *bound = pair->b;
    DeriveTextFields(*bound);
    AppendKeys(text, kMorphBPrefix, table);
  }
  if (text.size() > kPatchMaxBytes) Fail(kPatchLimitMessage);
  return text;
}

PatchDocument PatchFile::Parse(std::string_view text) {
  if (text.size() > kPatchMaxBytes) Fail(kPatchLimitMessage);

  PatchDocument document;
  KeyLookup keys(Bindings(document.patch));
  std::unique_ptr<MorphKeys> morph_keys;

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
        morph_keys = std::make_unique<MorphKeys>(*document.snapshots);
      }
      if (key == kMorphPositionKey) {
        document.snapshots->position = std::clamp(ParseFloat(value), 0.0f, 1.0f);
      } else {
        Apply(morph_keys->Find(key), value);
      }
    } else {
      Apply(keys.Find(key), value);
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
  const AtomicWriteStatus status = ReplaceFileAtomically(path, [&text](std::FILE* file) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  });
  if (status == AtomicWriteStatus::CannotOpen) Fail(kPatchCannotWriteMessage);
  if (status == AtomicWriteStatus::CannotComplete) Fail(kPatchFailedWritingMessage);
}

}  // namespace vantorel::io
