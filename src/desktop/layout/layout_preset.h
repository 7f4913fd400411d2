#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// Layout files (".vantorel-layout"): a whole arrangement of the editor as XML, the root
// VantorelLayout holding one Layout element as the main window captures it. Every reader and
// writer checks the Layout element completely, so a file either applies whole or is refused with
// one of the fixed messages below (the window shows it in the status line). All functions throw
// std::runtime_error on failure and change nothing then.
namespace vantorel::desktop {

inline constexpr const char* kLayoutFileExtension = ".vantorel-layout";
inline constexpr std::int64_t kMaxLayoutFileBytes = 4 * 1024 * 1024;
// The name attribute holds the file's name cut to this many characters.
inline constexpr int kMaxLayoutNameCharacters = 160;

namespace layout_preset_message {
inline constexpr const char* kMissingOrTooLarge = "Layout file is missing or too large";
inline constexpr const char* kTooLarge = "Layout file is too large";
inline constexpr const char* kNotALayout = "This is not a Vantorel layout file";
inline constexpr const char* kUnsupportedVersion = "Unsupported layout version";
inline constexpr const char* kContentsMissing = "Layout contents are missing";
inline constexpr const char* kInvalidContents = "Invalid layout contents";
inline constexpr const char* kInvalidDimensions = "Invalid layout dimensions";
inline constexpr const char* kInvalidView = "Invalid layout view";
inline constexpr const char* kInvalidOrder = "Invalid control order";
inline constexpr const char* kDuplicateOrder = "Duplicate control order";
inline constexpr const char* kSectionsMissing = "Layout sections are missing";
inline constexpr const char* kWorkspaceSectionsMissing = "Workspace sections are missing";
inline constexpr const char* kTooManyBoxes = "Too many layout boxes";
inline constexpr const char* kInvalidBoxIdentity = "Invalid box identity";
inline constexpr const char* kBoxControlsMissing = "Box controls are missing";
inline constexpr const char* kTooManySourceEntries = "Too many source layout entries";
inline constexpr const char* kInvalidSourceEntry = "Invalid source layout entry";
inline constexpr const char* kInvalidElementLayout = "Invalid element layout";
inline constexpr const char* kInvalidItems = "Invalid labels and groups";
inline constexpr const char* kInvalidAdjustment = "Invalid element adjustment";
inline constexpr const char* kTooManyControls = "Too many layout controls";
inline constexpr const char* kInvalidRack = "Invalid rack disclosure";
inline constexpr const char* kInvalidRackState = "Invalid rack disclosure state";
inline constexpr const char* kInvalidControlEntry = "Invalid control entry";
inline constexpr const char* kInvalidControl = "Invalid or duplicate control";
inline constexpr const char* kCouldNotWrite = "Could not write layout file";
inline constexpr const char* kCouldNotReplace = "Could not replace layout file";
}  // namespace layout_preset_message

namespace LayoutPreset {

// The inspector slot order of a Layout element's `order` text: its integers read one after
// another, at most twelve, up to the first that does not read. The check and the window's
// restore both read it here.
std::vector<int> ReadSlotOrder(const juce::String& text);

// Reads and checks a layout file; the result's tag is VantorelLayout and its one child the
// Layout element.
std::unique_ptr<juce::XmlElement> Read(const juce::File& file);

// Checks the text of a layout file, as Read does after loading it.
std::unique_ptr<juce::XmlElement> Parse(const juce::String& text);

// Checks a Layout element: its structure, every number against its range and every limit.
// Throws on the first check that fails.
void Validate(const juce::XmlElement& layout);

// A new file document holding a checked copy of the Layout element, named (cut to 160
// characters). Controls shown only to mark a recent change are stored as ordinary ones. Whatever
// would not read back the same is left out: characters XML cannot hold, blank-only text; a
// text's line ends become line feeds. A file written from it reads back as this document.
std::unique_ptr<juce::XmlElement> Document(const juce::XmlElement& layout,
                                           const juce::String& name);

// Checks the Layout element and writes it as a file named after the target. The target is
// replaced whole or not at all: a failure leaves any existing file as it was.
void Write(const juce::File& target, const juce::XmlElement& layout);

}  // namespace LayoutPreset

}  // namespace vantorel::desktop
