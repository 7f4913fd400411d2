#include "desktop/foundation/guarded_xml.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core/number_text.h"

namespace vantorel::desktop {
namespace {

// Builds the element tree from expat's events, and stops expat at the first thing the
// instrument's documents never hold.
class TreeBuilder {
 public:
  TreeBuilder() : parser_(XML_ParserCreate("UTF-8")) {
    if (parser_ == nullptr) return;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &TreeBuilder::OnStart, &TreeBuilder::OnEnd);
    XML_SetCharacterDataHandler(parser_, &TreeBuilder::OnText);
    XML_SetProcessingInstructionHandler(parser_, &TreeBuilder::OnInstruction);
    // A document type is refused as it starts, before any declaration in it is read: its
    // entities could expand without bound or stand for markup.
    XML_SetStartDoctypeDeclHandler(parser_, &TreeBuilder::OnDocumentType);
    XML_SetEntityDeclHandler(parser_, &TreeBuilder::OnEntity);
  }
  ~TreeBuilder() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  GuardedXmlReading Parse(std::string_view bytes) {
    // Told to read UTF-8, expat still takes a text for UTF-16 when its first bytes look like it;
    // every such text holds zero bytes, which XML in UTF-8 never holds.
    if (parser_ == nullptr || bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        bytes.find('\0') != std::string_view::npos)
      return {};
    const XML_Status status =
        XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    if (status != XML_STATUS_OK || refused_ || depth_ != 0) return {};
    if (full_) return {std::move(shell_), true};
    if (root_ == nullptr || !open_.empty()) return {};
    return {std::move(root_), false};
  }

 private:
  // An element being read, with the children read so far: the framework appends a child by
  // walking the list of those before it, so they are linked in one pass at the element's end.
  struct Open {
    std::unique_ptr<juce::XmlElement> element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;
  };

  static TreeBuilder& Of(void* data) { return *static_cast<TreeBuilder*>(data); }

  // Whether the name is one the document has used before or still fits under the bound.
  bool Counted(const XML_Char* name) {
    if (names_.contains(name)) return true;
    if (names_.size() >= static_cast<std::size_t>(kMaxGuardedXmlNames)) return false;
    names_.emplace(name, std::nullopt);
    return true;
  }

  // The framework's identifier of a counted name, made once per document: making one looks the
  // name up in the framework's pool under a process-wide lock, which for every attribute of a
  // file of half a million attributes took longer than the rest of reading it.
  const juce::Identifier& IdentifierOf(const XML_Char* name) {
    std::optional<juce::Identifier>& identifier = names_.find(name)->second;
    if (!identifier) identifier.emplace(juce::String::fromUTF8(name));
    return *identifier;
  }

  void Refuse() {
    refused_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // Whether one more element or text element may be built. At the bound the tree built so far
  // is let go, all but the root's own element and attributes, and the rest of the document is
  // only checked, so an oversized document costs no more than the bound to build.
  bool RoomForNode() {
    if (full_) return false;
    if (nodes_ < kMaxGuardedXmlNodes) {
      ++nodes_;
      return true;
    }
    full_ = true;
    shell_ = std::move(open_.front().element);
    open_.clear();
    return false;
  }

  // Character data up to a tag becomes one text element of the open element, unless it is
  // blank only (line breaks and indentation between elements).
  void FlushText() {
    if (text_.empty()) return;
    const juce::String text = juce::String::fromUTF8(text_.data(), static_cast<int>(text_.size()));
    text_.clear();
    if (!open_.empty() && text.containsNonWhitespaceChars() && RoomForNode())
      open_.back().children.emplace_back(juce::XmlElement::createTextElement(text));
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    TreeBuilder& self = Of(data);
    if (self.refused_) return;
    self.FlushText();
    if (self.depth_ >= kMaxGuardedXmlDepth) {
      self.Refuse();
      return;
    }
    // Every name of the element is counted before any reaches the framework's pool of names.
    if (!self.Counted(name)) {
      self.Refuse();
      return;
    }
    int count = 0;
    for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
      if (++count > kMaxGuardedXmlAttributes || !self.Counted(at[0])) {
        self.Refuse();
        return;
      }
    }
    ++self.depth_;
    if (!self.RoomForNode()) return;
    auto element = std::make_unique<juce::XmlElement>(self.IdentifierOf(name));
    for (const XML_Char** at = attributes; *at != nullptr; at += 2)
      element->setAttribute(self.IdentifierOf(at[0]), juce::String::fromUTF8(at[1]));
    self.open_.push_back({std::move(element), {}});
  }

  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    TreeBuilder& self = Of(data);
    if (self.refused_) return;
    self.FlushText();
    if (--self.depth_ == 0) self.ended_ = true;
    if (self.full_ || self.open_.empty()) return;
    Open done = std::move(self.open_.back());
    self.open_.pop_back();
    for (auto child = done.children.rbegin(); child != done.children.rend(); ++child)
      done.element->prependChildElement(child->release());
    if (self.open_.empty())
      self.root_ = std::move(done.element);
    else
      self.open_.back().children.push_back(std::move(done.element));
  }

  static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    TreeBuilder& self = Of(data);
    if (!self.refused_ && !self.full_) self.text_.append(text, static_cast<std::size_t>(length));
  }

  // Before the root an instruction is passed over (an editor may put one there); inside or after
  // it the instrument never writes one.
  static void XMLCALL OnInstruction(void* data, const XML_Char*, const XML_Char*) {
    TreeBuilder& self = Of(data);
    if (self.depth_ > 0 || self.ended_) self.Refuse();
  }

  static void XMLCALL OnDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                     int) {
    Of(data).Refuse();
  }

  static void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    Of(data).Refuse();
  }

  XML_Parser parser_;
  std::vector<Open> open_;
  std::unique_ptr<juce::XmlElement> root_;
  std::string text_;
  // Every name met so far, with its identifier once one was made.
  std::unordered_map<std::string, std::optional<juce::Identifier>> names_;
  bool refused_ = false;
  // Elements open now, whether built or not, and whether the root has ended.
  int depth_ = 0;
  bool ended_ = false;
  // Elements and text elements built so far; once past the bound, only the root's own element.
  int nodes_ = 0;
  bool full_ = false;
  std::unique_ptr<juce::XmlElement> shell_;
};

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
  return ParseGuardedXml(bytes) != nullptr;
}

GuardedXmlReading ReadGuardedXml(std::string_view bytes) {
  return TreeBuilder().Parse(bytes);
}

std::unique_ptr<juce::XmlElement> ParseGuardedXml(std::string_view bytes) {
  GuardedXmlReading reading = ReadGuardedXml(bytes);
  if (reading.tooManyNodes) return nullptr;
  return std::move(reading.root);
}

std::unique_ptr<juce::XmlElement> ParseGuardedXml(const juce::String& text) {
  const char* bytes = text.toRawUTF8();
  return ParseGuardedXml(std::string_view(bytes, std::strlen(bytes)));
}

bool IsXmlCharacter(juce::juce_wchar character) {
  const auto c = static_cast<std::uint32_t>(character);
  return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) ||
         (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

bool HoldsOnlyXmlCharacters(const juce::String& text) {
  for (const juce::juce_wchar c : text)
    if (!IsXmlCharacter(c)) return false;
  return true;
}

juce::String WithXmlCharactersOnly(const juce::String& text) {
  if (HoldsOnlyXmlCharacters(text)) return text;
  juce::String kept;
  for (const juce::juce_wchar c : text)
    if (IsXmlCharacter(c)) kept += c;
  return kept;
}

std::optional<int> ReadWholeAttribute(const juce::XmlElement& element, const juce::Identifier& name,
                                      int fallback) {
  if (!element.hasAttribute(name.toString())) return fallback;
  return ReadIntText(element.getStringAttribute(name.toString()));
}

std::optional<double> ReadDoubleAttribute(const juce::XmlElement& element,
                                          const juce::Identifier& name, double fallback) {
  if (!element.hasAttribute(name.toString())) return fallback;
  return core::ReadDecimalNumber(element.getStringAttribute(name.toString()).toStdString());
}

std::optional<int> ReadIntText(const juce::String& text) {
  return core::ReadWholeNumberAs<int>(text.toStdString());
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
