#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The one way XML that comes from outside the process (layout files, user presets and their
// location lists, chord presets) is read. The bytes go to expat, a conforming parser that is
// fuzzed on its own, never to the framework's parser: that one is lenient and has traps (it loops
// for ever on some malformed texts, steps past the end of a text cut inside a UTF-8 sequence,
// recurses once per nesting level, expands entities without bound and can return a tree cut
// short as if whole). On top of well-formedness, a document must keep to what the instrument
// writes, so that every document read is one the framework's writer gives back unchanged.
// Callers turn a refusal into their own message.
namespace vantorel::desktop {

// Deeper than any document of the instrument is written (a layout file holds seven levels).
inline constexpr int kMaxGuardedXmlDepth = 64;

// Far above the dozen attributes the widest element of the instrument's files holds. The
// framework looks for an existing attribute of the same name before it adds one, so an element
// of a hundred thousand attributes would take minutes to build.
inline constexpr int kMaxGuardedXmlAttributes = 256;

// Far above the few dozen element and attribute names the instrument's files use. The framework
// keeps every name it meets for the life of the process, in one sorted array that shifts on each
// new name, so a document of a few hundred thousand distinct names would freeze the window for
// seconds and slow every later reading. Names are counted before the framework sees them, so a
// refused document leaves at most this many new names behind.
inline constexpr int kMaxGuardedXmlNames = 1024;

// Twice the elements and texts of the largest document the instrument reads (a layout file at
// every bound of its check holds about 31,400 elements and one text). Each becomes an object of
// the framework's, so a document of a million short runs of text between empty elements would
// take seconds to build and as long again to free; they are counted before they are built.
inline constexpr int kMaxGuardedXmlNodes = 65536;

// Strict UTF-8: no stray continuation or lead bytes, no sequence cut short, no overlong forms, no
// surrogates, nothing above U+10FFFF. Zero bytes are valid UTF-8 and pass.
bool IsStrictUtf8(std::string_view bytes);

// Whether ParseGuardedXml reads the bytes as a document.
bool IsGuardedXml(std::string_view bytes);

// The root element of the document, or nothing unless the bytes are one well-formed XML 1.0
// document in UTF-8 without zero bytes (an optional byte order mark first; any encoding it
// declares is ignored) that also keeps to these rules: no document type declaration (so no entity
// but the five predefined ones); no processing instruction from the root's start on; nesting at
// most kMaxGuardedXmlDepth levels, at most kMaxGuardedXmlAttributes attributes per element and
// at most kMaxGuardedXmlNames distinct element and attribute names in the whole document (a name
// used for an element and an attribute counts once) and at most kMaxGuardedXmlNodes elements and
// text elements together.
//
// The tree is the one the framework's own parser builds from such a text: attributes in their
// order; the character data between two tags (references resolved, line ends as "\n", comments
// left out) as one text element when it holds anything but blanks, kept with its blanks, and
// dropped when it is blank only. A CDATA section's content joins the character data around it:
// the framework's writer gives text back as one escaped run, so a tree with a separate element
// per section would not read back the same.
std::unique_ptr<juce::XmlElement> ParseGuardedXml(std::string_view bytes);

// What ParseGuardedXml makes of a document, told apart for callers whose refusal of an oversized
// document depends on what kind of document it is.
struct GuardedXmlReading {
  // The root element as ParseGuardedXml returns it, or nothing; or, when `tooManyNodes` is set,
  // the root element with its attributes alone.
  std::unique_ptr<juce::XmlElement> root;
  // The document keeps to every rule but holds more than kMaxGuardedXmlNodes elements and text
  // elements: reading went on to its end without building anything more.
  bool tooManyNodes = false;
};
GuardedXmlReading ReadGuardedXml(std::string_view bytes);

// Spelled out for bytes held in a std::string, which would convert to either parameter above.
inline std::unique_ptr<juce::XmlElement> ParseGuardedXml(const std::string& bytes) {
  return ParseGuardedXml(std::string_view(bytes));
}

// The same for a text already held as a framework string: its UTF-8 bytes up to the first zero,
// where the framework's string ends.
std::unique_ptr<juce::XmlElement> ParseGuardedXml(const juce::String& text);

// Whether XML 1.0 can hold the character at all: tab, line feed, carriage return and everything
// from the space on, except surrogates, U+FFFE and U+FFFF. The framework's writer puts any other
// character out as a reference that no conforming parser reads.
bool IsXmlCharacter(juce::juce_wchar character);

// Whether every character of the text is one XML can hold.
bool HoldsOnlyXmlCharacters(const juce::String& text);

// The text without the characters XML cannot hold.
juce::String WithXmlCharactersOnly(const juce::String& text);

// Numbers in the attributes of outside documents, read by the instrument's one whole-number
// reader and its one decimal reader (core/number_text.h): an attribute either holds exactly one
// number in the range asked for or it is refused, never read as its leading digits, as 0 or as
// the nearest end of a range. A missing attribute gives `fallback`; one that is there and
// refused gives nothing. A whole number may be written as a decimal that is whole ("1.6e2" is
// 160 for the check and for the apply alike); "160.5", "+5x" or a value beyond int are refused.
std::optional<int> ReadWholeAttribute(const juce::XmlElement& element, const juce::Identifier& name,
                                      int fallback);
// A finite double; "nan", "1e400" and any text that is not one number are refused.
std::optional<double> ReadDoubleAttribute(const juce::XmlElement& element,
                                          const juce::Identifier& name, double fallback);

// The one whole number of a text, as ReadWholeAttribute reads an attribute's, for the one-number
// text files beside the documents (blanks and a line end around the number are allowed).
std::optional<int> ReadIntText(const juce::String& text);

// The bytes of a regular file of at most `limit` bytes; nothing when it is missing, not a regular
// file, unreadable or longer. Reads at most one byte past the limit whatever size the file
// reports, so a file that grows while it is read cannot make the reader take more.
std::optional<std::string> ReadBoundedFile(const juce::File& file, std::int64_t limit);

}  // namespace vantorel::desktop
