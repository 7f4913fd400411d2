#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>

// User presets: small named pieces of editor data (chord texts, progressions, expressions) kept
// one XML file per preset in the kind's folder under the preferences folder's "Presets" folder,
// and beside them the user's remembered files of a kind ("Sounds", "Layouts") in
// "locations.xml", which the window lists newest first in its menus. Stateless; message thread
// only.
namespace vantorel::desktop {

namespace user_presets_text {
inline constexpr const char* kChordsKind = "Chords";
inline constexpr const char* kProgressionsKind = "Progressions";
inline constexpr const char* kExpressionsKind = "Expressions";
inline constexpr const char* kSoundsKind = "Sounds";
inline constexpr const char* kLayoutsKind = "Layouts";
inline constexpr const char* kPresetExtension = ".vantorel-preset";
inline constexpr const char* kPresetPattern = "*.vantorel-preset";
inline constexpr const char* kPresetTag = "VantorelPreset";
inline constexpr const char* kVersionAttribute = "version";
inline constexpr const char* kKindAttribute = "kind";
inline constexpr const char* kNameMessage = "Enter a preset name; preset data must be under 1 MB";
inline constexpr const char* kCouldNotCreateFolder = "Could not create preset folder";
inline constexpr const char* kCouldNotSave = "Could not save preset";
inline constexpr const char* kMissingOrTooLarge = "Preset is missing or too large";
inline constexpr const char* kWrongSection =
    "This preset belongs to a different section or has an unsupported format";
inline constexpr const char* kInvalidData = "Invalid preset data";
inline constexpr const char* kPromptMessage = "Save a separate preset for reuse in any sound.";
inline constexpr const char* kNameEditor = "name";
inline constexpr const char* kNameLabel = "Name";
inline constexpr const char* kSaveButton = "Save";
inline constexpr const char* kCancelButton = "Cancel";
inline constexpr const char* kSaveFailedTitle = "Preset could not be saved";
inline constexpr const char* kLocationsTag = "PresetLocations";
inline constexpr const char* kFileTag = "File";
inline constexpr const char* kPathAttribute = "path";
inline constexpr const char* kCouldNotUpdateList = "Could not update preset list";
}  // namespace user_presets_text

namespace UserPresets {

// A longer list file is not read: the list never legitimately grows near it.
inline constexpr juce::int64 kMaxLocationsBytes = 1024 * 1024;
inline constexpr int kMaxRemembered = 128;
// A preset's data text in UTF-8, and its decoded data, may take at most this many bytes.
inline constexpr std::size_t kMaxDataBytes = 1024 * 1024;
// A larger preset file is not read (the Base64 text of the largest data is 4/3 of it).
inline constexpr juce::int64 kMaxPresetFileBytes = 2 * 1024 * 1024;
inline constexpr int kMaxNameCharacters = 80;
inline constexpr int kPresetVersion = 1;

// The kind's folder inside the preferences folder; creates nothing.
juce::File Folder(const juce::String& kind);

// The file name a typed preset name becomes, without extension: trimmed, with the characters a
// file name may not hold (path separators and control characters included) removed, cut to
// kMaxNameCharacters. Empty when nothing usable is left.
juce::String CleanPresetName(const juce::String& name);

// The preset files directly in the kind's folder, sorted by full path ignoring case; none when
// the folder is missing.
juce::Array<juce::File> List(const juce::String& kind);

// The data text stored in a preset file of the kind. Throws std::runtime_error with
// "Preset is missing or too large", "This preset belongs to a different section or has an
// unsupported format" or "Invalid preset data".
juce::String Read(const juce::File& file, const juce::String& kind);

// Saves a new preset of the kind and returns its file; an existing preset is never overwritten
// (the name gets " (2)", " (3)", ...). Throws std::runtime_error with "Enter a preset name;
// preset data must be under 1 MB", "Could not create preset folder" or "Could not save preset".
juce::File Write(const juce::String& kind, const juce::String& name, const juce::String& data);

// Shows the modal name prompt titled `title` and returns at once; when the user confirms with
// "Save" while `parent` still exists (a prompt given no parent never calls back: there is no
// owner left to take the name), calls `onName` with the entered text. An exception from
// `onName` is shown as "Preset could not be saved" with its message. Returns the prompt (owned
// by itself, deleted when dismissed) so a caller or a test can reach it while it is open.
juce::AlertWindow* AskName(juce::Component* parent, const juce::String& title,
                           const juce::String& defaultName,
                           std::function<void(const juce::String&)> onName);

// The remembered files of the kind, newest first: only absolute paths of files that exist, each
// once (paths compared ignoring case). A missing, unreadable or oversized list gives none.
juce::Array<juce::File> Locations(const juce::String& kind);

// Moves the file to the front of the kind's list, keeping at most kMaxRemembered entries, and
// writes the list whole; the file goes in even if it does not exist yet, but not when its path
// holds a character XML cannot hold (the list would no longer read). Throws
// std::runtime_error "Could not update preset list" when the list cannot be written, leaving the
// previous list as it was.
void Remember(const juce::String& kind, const juce::File& file);

}  // namespace UserPresets

}  // namespace vantorel::desktop
