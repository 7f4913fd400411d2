#include "desktop/foundation/guarded_xml.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vantorel::desktop {
namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// Editors on some systems put a byte order mark before UTF-8 text; it is not part of the
// document.
std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

// Only the four blanks of XML: the framework's parser counts more characters as blank, and what
// it reads one way and the writer would write another way has no place in a document.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ASCII bytes the framework's parser takes into a name, and every byte of a non-ASCII
// character: the parser itself reports a non-ASCII character it does not count as a letter.
bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass over the bytes that follows the document's structure as the framework's parser will,
// refusing at the first thing it would read differently from what the text says, loop on, or
// recurse too deeply into.
class StructureCheck {
 public:
  explicit StructureCheck(std::string_view text) : text_(text) {}

  bool Passes() {
    // Before the root: the declaration, other processing instructions and comments. A document
    // type declaration is refused: its entities expand without bound or refer to themselves.
    for (;;) {
      SkipBlanks();
      if (Next("<?")) {
        if (!SkipPast(at_ + 2, "?>")) return false;
      } else if (Next("<!--")) {
        if (!SkipPast(at_ + 4, "-->")) return false;
      } else {
        break;
      }
    }
    if (!StartTag()) return false;
    while (!open_.empty()) {
      if (AtEnd()) return false;
      const char c = text_[at_];
      if (c == '&') {
        if (!Reference()) return false;
      } else if (c != '<') {
        ++at_;
      } else if (Next("</")) {
        if (!EndTag()) return false;
      } else if (Next("<!--")) {
        if (!SkipPast(at_ + 4, "-->")) return false;
      } else if (Next("<![CDATA[")) {
        if (!SkipPast(at_ + 9, "]]>")) return false;
      } else if (Next("<!") || Next("<?")) {
        // Inside an element the parser loops for ever on a processing instruction followed by
        // text; the writer never puts one there, nor a declaration.
        return false;
      } else if (!StartTag()) {
        return false;
      }
    }
    // After the root: blanks and comments only.
    for (;;) {
      SkipBlanks();
      if (AtEnd()) return true;
      if (!Next("<!--") || !SkipPast(at_ + 4, "-->")) return false;
    }
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }

  bool Next(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[at_])) ++at_;
  }

  bool SkipPast(std::size_t from, std::string_view end) {
    const std::size_t found = text_.find(end, from);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }

  std::string_view Name() {
    const std::size_t start = at_;
    while (!AtEnd() && IsNameByte(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  // A character reference to a character of a text, or one of the five predefined entities.
  // Any other entity could only come from a document type declaration.
  bool Reference() {
    for (const std::string_view named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
      if (Next(named)) {
        at_ += named.size();
        return true;
      }
    }
    if (!Next("&#")) return false;
    at_ += 2;
    const bool hexadecimal = Next("x");
    if (hexadecimal) ++at_;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; !AtEnd() && text_[at_] != ';'; ++at_, ++digits) {
      const int digit = DigitValue(text_[at_], hexadecimal);
      if (digit < 0) return false;
      value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
      if (value > 0x10ffff) return false;
    }
    if (AtEnd() || digits == 0) return false;
    ++at_;
    return value != 0 && (value < 0xd800 || value > 0xdfff);
  }

  // At '<': the name follows at once (the parser would skip blanks after a stray '<' and then
  // give up on the element it is in), then attributes, each after a blank and quoted.
  bool StartTag() {
    if (!Next("<")) return false;
    ++at_;
    const std::string_view name = Name();
    if (name.empty()) return false;
    for (;;) {
      const std::size_t before = at_;
      SkipBlanks();
      if (Next("/>")) {
        at_ += 2;
        return true;
      }
      if (Next(">")) {
        ++at_;
        open_.push_back(name);
        return open_.size() <= static_cast<std::size_t>(kMaxGuardedXmlDepth);
      }
      if (at_ == before || Name().empty()) return false;
      SkipBlanks();
      if (!Next("=")) return false;
      ++at_;
      SkipBlanks();
      if (AtEnd()) return false;
      const char quote = text_[at_];
      if (quote != '"' && quote != '\'') return false;
      ++at_;
      for (;;) {
        if (AtEnd()) return false;
        const char c = text_[at_];
        if (c == quote) break;
        if (c == '&') {
          if (!Reference()) return false;
        } else {
          ++at_;
        }
      }
      ++at_;
    }
  }

  // At "</": the parser closes whatever element is open, so the name must be that element's.
  bool EndTag() {
    at_ += 2;
    const std::string_view name = Name();
    if (name.empty() || open_.empty() || name != open_.back()) return false;
    SkipBlanks();
    if (!Next(">")) return false;
    ++at_;
    open_.pop_back();
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<std::string_view> open_;
};

bool PassesChecks(std::string_view body) {
  // The framework's decoder steps over as many bytes as a lead byte announces, past the end of
  // the text when it is the last one; the parser stops at a zero byte, leaving the rest unread.
  if (!IsStrictUtf8(body) || body.find('\0') != std::string_view::npos) return false;
  return StructureCheck(body).Passes();
}

}  // namespace

bool IsStrictUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
      extra = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      extra = 2;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      extra = 3;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (bytes.size() - at <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[at + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) return false;
    }
    at += extra + 1;
  }
  return true;
}

bool IsGuardedXml(std::string_view bytes) {
  return PassesChecks(WithoutByteOrderMark(bytes));
}

std::unique_ptr<juce::XmlElement> ParseGuardedXml(std::string_view bytes) {
  const std::string_view body = WithoutByteOrderMark(bytes);
  if (body.size() > static_cast<std::size_t>(INT_MAX) || !PassesChecks(body)) return nullptr;
  juce::XmlDocument document(juce::String::fromUTF8(body.data(), static_cast<int>(body.size())));
  std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
  // The parser keeps reading after some fatal errors, and a later error it counts as harmless
  // (an unknown entity) clears the flag that would have made it return nothing; the last error
  // it noted is still there.
  if (root == nullptr || document.getLastParseError().isNotEmpty()) return nullptr;
  return root;
}

std::unique_ptr<juce::XmlElement> ParseGuardedXml(const juce::String& text) {
  const char* bytes = text.toRawUTF8();
  return ParseGuardedXml(std::string_view(bytes, std::strlen(bytes)));
}

std::optional<std::string> ReadBoundedFile(const juce::File& file, std::int64_t limit) {
  std::error_code error;
  const std::filesystem::path path(file.getFullPathName().toStdString());
  if (file == juce::File() || limit < 0 || !std::filesystem::is_regular_file(path, error))
    return std::nullopt;
  juce::FileInputStream in(file);
  if (!in.openedOk()) return std::nullopt;
  juce::MemoryBlock bytes;
  if (in.readIntoMemoryBlock(bytes, limit + 1) > static_cast<std::size_t>(limit))
    return std::nullopt;
  return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

}  // namespace vantorel::desktop
