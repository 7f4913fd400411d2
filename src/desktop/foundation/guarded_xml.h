#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The one way XML that comes from outside the process (layout files, user presets and their
// location lists, chord presets) is read. The framework's parser is lenient and has traps: it
// loops for ever on a processing instruction followed by text inside an element, steps past the
// end of a text that stops inside a UTF-8 sequence, recurses once per nesting level, expands
// entities of a document type without bound, and lets a later harmless error clear the flag of
// an earlier fatal one, so that a tree cut short comes back as if whole. Every such text is
// checked on its bytes first and refused before the parser sees it; whatever the parser still
// reports as an error refuses the text too. Callers turn a refusal into their own message.
namespace vantorel::desktop {

// Deeper than any document of the instrument is written (a layout file holds seven levels), far
// below what the framework's recursive parser survives.
inline constexpr int kMaxGuardedXmlDepth = 64;

// Strict UTF-8: no stray continuation or lead bytes, no sequence cut short, no overlong forms, no
// surrogates, nothing above U+10FFFF. Zero bytes are valid UTF-8 and pass.
bool IsStrictUtf8(std::string_view bytes);

// Whether the bytes form one well-formed element tree the framework's parser reads as written:
// strict UTF-8 without zero bytes (an optional UTF-8 byte order mark first); before the root
// only blanks, comments and processing instructions; no document type declaration; one root
// element; tags with a name right after '<' (so no stray '<'), attributes separated by blanks
// and quoted, end tags that close the element they end; character references and only the five
// predefined entities; comments and CDATA sections closed; no processing instruction after the
// root's start; nesting at most kMaxGuardedXmlDepth levels; after the root only blanks and
// comments.
bool IsGuardedXml(std::string_view bytes);

// The root element of the document, or nothing when IsGuardedXml refuses the bytes or the
// framework's parser reports any error while reading them.
std::unique_ptr<juce::XmlElement> ParseGuardedXml(std::string_view bytes);

// Spelled out for bytes held in a std::string, which would convert to either parameter above.
inline std::unique_ptr<juce::XmlElement> ParseGuardedXml(const std::string& bytes) {
  return ParseGuardedXml(std::string_view(bytes));
}

// The same for a text already held as a framework string: its UTF-8 bytes up to the first zero,
// which is where the framework's parser stops reading.
std::unique_ptr<juce::XmlElement> ParseGuardedXml(const juce::String& text);

// The bytes of a regular file of at most `limit` bytes; nothing when it is missing, not a regular
// file, unreadable or longer. Reads at most one byte past the limit whatever size the file
// reports, so a file that grows while it is read cannot make the reader take more.
std::optional<std::string> ReadBoundedFile(const juce::File& file, std::int64_t limit);

}  // namespace vantorel::desktop
