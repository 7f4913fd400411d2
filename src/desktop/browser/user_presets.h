#pragma once

#include <juce_core/juce_core.h>

// The user's remembered files, one list per kind ("Layouts" for layout files), kept in
// "locations.xml" inside the kind's folder under the preferences folder's "Presets" folder. The
// window lists them newest first in its menus. Stateless; message thread only.
namespace vantorel::desktop {

namespace user_presets_text {
inline constexpr const char* kLayoutsKind = "Layouts";
inline constexpr const char* kLocationsTag = "PresetLocations";
inline constexpr const char* kFileTag = "File";
inline constexpr const char* kPathAttribute = "path";
inline constexpr const char* kCouldNotUpdateList = "Could not update preset list";
}  // namespace user_presets_text

namespace UserPresets {

// A longer list file is not read: the list never legitimately grows near it.
inline constexpr juce::int64 kMaxLocationsBytes = 1024 * 1024;
inline constexpr int kMaxRemembered = 128;

// The kind's folder inside the preferences folder; creates nothing.
juce::File Folder(const juce::String& kind);

// The remembered files of the kind, newest first: only absolute paths of files that exist, each
// once (paths compared ignoring case). A missing, unreadable or oversized list gives none.
juce::Array<juce::File> Locations(const juce::String& kind);

// Moves the file to the front of the kind's list, keeping at most kMaxRemembered entries, and
// writes the list whole; the file goes in even if it does not exist yet. Throws
// std::runtime_error "Could not update preset list" when the list cannot be written, leaving the
// previous list as it was.
void Remember(const juce::String& kind, const juce::File& file);

}  // namespace UserPresets

}  // namespace vantorel::desktop
