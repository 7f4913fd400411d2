#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Every per-user preference file of the instrument lives in one folder; this is the one place
// that says where it is. Owners append their own file name and keep their own format.
namespace vantorel::desktop {

inline constexpr const char* kPreferencesFolderName = "Vantorel";

// The folder's entries, by owner.
// Surface themes.
inline constexpr const char* kSurfaceThemeFileName = "surface-theme.txt";
// Audio host, device-driven MIDI mode.
inline constexpr const char* kMidiSettingsFileName = "midi-settings.xml";
// Main window.
inline constexpr const char* kLayoutFileName = "layout-v1.txt";
// The sizes file; the older one is read when the newer cannot be.
inline constexpr const char* kLayoutSizesFileName = "layout-sizes-v2.txt";
inline constexpr const char* kLayoutSizesV1FileName = "layout-sizes-v1.txt";
inline constexpr const char* kLayoutPresentationFileName = "layout-presentation-v1.txt";
inline constexpr const char* kLayoutFileFileName = "layout-file-v1.txt";
inline constexpr const char* kVisualDetailFileName = "visual-detail-v1.txt";
inline constexpr const char* kWorkspaceModeFileName = "workspace-mode-v1.txt";
// Layout system: the element layout, its items file beside it, and two backups.
inline constexpr const char* kElementLayoutFileName = "element-layout-v1.txt";
inline constexpr const char* kElementLayoutItemsSuffix = "-items.txt";
inline constexpr const char* kElementLayoutBeforeFmCompactFileName =
    "element-layout-before-fm-compact.txt";
inline constexpr const char* kElementLayoutBeforeFmArrangeDoneFileName =
    "element-layout-before-fm-arrange-done.txt";
// Control board: the newest controls file, then the older ones read when it does not exist.
inline constexpr const char* kPerformanceControlsFileName = "performance-controls-v3.txt";
inline constexpr const char* kPerformanceControlsV2FileName = "performance-controls-v2.txt";
inline constexpr const char* kPerformanceControlsV1FileName = "performance-controls-v1.txt";
inline constexpr const char* kPerformanceBoxesFileName = "performance-boxes-v1.txt";
// Perform workspace.
inline constexpr const char* kWovenWorkspaceFileName = "woven-workspace-v1.txt";
// Source workbench.
inline constexpr const char* kSourceWorkbenchFileName = "source-workbench-v1.txt";
// Presets and browser: the presets folder holds one sub-folder per preset kind, each with its
// remembered locations.
inline constexpr const char* kBrowserFolderFileName = "browser-folder.txt";
inline constexpr const char* kPresetsFolderName = "Presets";
inline constexpr const char* kPresetLocationsFileName = "locations.xml";

// The child kPreferencesFolderName of the user's application data folder. Built afresh on every
// call, from any thread; it neither creates the folder nor checks that it exists, so a fresh
// account simply has no files yet.
juce::File PreferencesDirectory();

// The folder a test set with ScopedPreferencesDirectoryOverride, or an empty file when none is
// set. Background jobs take it as their base folder so that a test's scan stays in its folder.
juce::File PreferencesDirectoryOverride();

// The file an owner reads and writes: the one it was handed, or its named file in the
// preferences folder when it was handed an empty file. An owner given an explicit file never
// touches the preferences folder.
juce::File PreferenceFileOr(const juce::File& given, const char* fileName);

// The items file that sits beside an element layout file: its name without the extension,
// followed by kElementLayoutItemsSuffix.
juce::File ElementLayoutItemsFile(const juce::File& layoutFile);

// The whole text of a preference file, or nothing when it is missing or unreadable (the owner
// then uses its defaults). Never creates the folder.
std::optional<juce::String> ReadPreferenceText(const juce::File& file);

// Creates the file's folder, then replaces the whole file at once, so a reader never sees a half
// written one. False when the folder or the file could not be written; the owner decides what
// to tell the user.
bool WritePreferenceText(const juce::File& file, const juce::String& text);

// For tests only: while one lives, PreferencesDirectory() answers `folder` instead of the real
// one, so no test reads or writes the user's preferences. Nested scopes restore the previous
// answer when they end. Nothing in the instrument creates one. A scope object rather than an
// environment variable: it cannot leak into the shipped instrument or from one test into the
// next, and it stays safe while other threads ask for the folder.
class ScopedPreferencesDirectoryOverride {
 public:
  explicit ScopedPreferencesDirectoryOverride(const juce::File& folder);
  ~ScopedPreferencesDirectoryOverride();
  ScopedPreferencesDirectoryOverride(const ScopedPreferencesDirectoryOverride&) = delete;
  ScopedPreferencesDirectoryOverride& operator=(const ScopedPreferencesDirectoryOverride&) = delete;

 private:
  juce::File previous_;
};

}  // namespace vantorel::desktop
