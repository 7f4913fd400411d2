#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iosfwd>
#include <string>

// The Perform workspace's remembered source, visual-section area and five panel sizes: one text
// line in the preferences folder, read leniently (an old or damaged line falls back to defaults)
// and always written in the newest version.
namespace vantorel::desktop {

inline constexpr const char* kWorkspacePreferencesFileName = "woven-workspace-v1.txt";
inline constexpr int kWorkspacePreferencesVersion = 4;

// Ranges the size handles and the file reader keep the sizes in.
inline constexpr int kWorkspacePanelWidthMin = 340;
inline constexpr int kWorkspacePanelSizeMax = 1400;
inline constexpr int kWorkspaceWaveMin = 160;
inline constexpr int kWorkspaceWaveMax = 360;
inline constexpr int kWorkspaceRailMin = 128;
inline constexpr int kWorkspaceRailMax = 360;
inline constexpr int kWorkspaceDrawerMin = 180;
inline constexpr int kWorkspaceDrawerMax = 1000;

struct WorkspaceSizes {
  std::int32_t panelWidth = 0;
  std::int32_t panelHeight = 0;
  std::int32_t wave = 224;
  std::int32_t rail = 128;
  std::int32_t drawer = 320;

  bool operator==(const WorkspaceSizes&) const = default;
};

struct WorkspacePreferences {
  std::int32_t panelWidth = 0;
  std::int32_t panelHeight = 0;
  std::int32_t wave = 224;
  std::int32_t rail = 128;
  std::int32_t drawer = 320;
  std::uint64_t source = 0;
  std::int32_t section = 0;
  bool loaded = false;
  bool isDefault = false;

  WorkspaceSizes Sizes() const { return {panelWidth, panelHeight, wave, rail, drawer}; }
};

WorkspacePreferences ReadWorkspacePreferences(std::istream& in);
void WriteWorkspacePreferences(std::ostream& out, const WorkspacePreferences& preferences);

// The sizes a layout file may carry, brought into the ranges the handles and the file reader
// keep: a panel width of 0 (automatic) or 340..1400, a panel height 0..1400, the wave strip
// 160..360, the rail 128..360 and the drawer 180..1000. A layout file is outside input, and a
// huge drawer would otherwise ask the window for a gigantic workspace.
WorkspaceSizes ClampWorkspaceSizes(WorkspaceSizes sizes);

// The file in the preferences folder, read whole; a missing or unreadable file gives defaults.
WorkspacePreferences LoadWorkspacePreferences(const juce::File& file);

// The line the writer produces for a record.
std::string WorkspacePreferencesText(const WorkspacePreferences& preferences);

// Replaces the file at once with the record's line, only when the file does not already hold
// exactly that line. False only when a write was needed and failed.
bool SaveWorkspacePreferences(const juce::File& file, const WorkspacePreferences& preferences);

}  // namespace vantorel::desktop
