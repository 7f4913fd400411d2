/*
 * Reads and writes the workspace preferences as one line of space-separated numbers: version,
 * source and section, then panel width, panel height, rail, drawer and wave. Each group is read
 * only from the version that added it. The reader keeps defaults for any group that fails, clamps
 * every value into its range and maps older versions' sizes. It also records whether the line
 * matches the default layout. Saving always writes the newest version and skips the write when the
 * file already holds the same text.
 */
#include "desktop/workspace/workspace_preferences.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>

#include "core/number_text.h"
#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

// Sizes of the older versions, whose wave strip and rail were taller.
constexpr std::int32_t kLegacyWave = 360;
constexpr std::int32_t kLegacyRail = 184;
// Version 1..3 wrote 480 as their automatic panel width.
constexpr std::int32_t kLegacyAutomaticWidth = 480;

std::int32_t ClampPanelWidth(long long width) {
  // 0 means automatic and passes through; any other width clamps to 340..1400, so 100 or -5
  // becomes 340.
  if (width == 0) return 0;
  return static_cast<std::int32_t>(
      std::clamp<long long>(width, kWorkspacePanelWidthMin, kWorkspacePanelSizeMax));
}

std::int32_t Clamp(long long value, int low, int high) {
  return static_cast<std::int32_t>(std::clamp<long long>(value, low, high));
}

}  // namespace

WorkspacePreferences ReadWorkspacePreferences(std::istream& in) {
  WorkspacePreferences result;
  long long version = 0;
  long long source = 0;
  long long section = 0;
  // Each read returns the stream, so the three chain; any failure leaves the stream failed for the
  // check below.
  core::ReadNumberField(core::ReadNumberField(core::ReadNumberField(in, version), source), section);
  // An unreadable line or an unknown version gives the defaults with loaded still false.
  if (!in || version < 1 || version > kWorkspacePreferencesVersion) return result;

  source = std::clamp<long long>(source, 0, 4);
  // Clamped to 0..4, then source 3 becomes 0: a stored 7 reads as 4, a stored 3 as 0.
  result.source = source == 3 ? 0 : static_cast<std::uint64_t>(source);
  result.section = static_cast<std::int32_t>(std::clamp<long long>(section, INT32_MIN, INT32_MAX));
  result.loaded = true;
  // Older versions had a taller wave strip and rail. The wave keeps 360 because those versions
  // carry no wave field, while the rail is overwritten if the size group reads.
  if (version < 4) {
    result.wave = kLegacyWave;
    result.rail = kLegacyRail;
  }
  if (version >= 2) {
    long long width = 0;
    long long height = 0;
    long long rail = 0;
    // All three fields must read, or the whole group keeps its defaults.
    if (core::ReadNumberField(core::ReadNumberField(core::ReadNumberField(in, width), height),
                              rail)) {
      result.panelWidth =
          (version < 4 && width == kLegacyAutomaticWidth) ? 0 : ClampPanelWidth(width);
      // A version 2 line's height field is read but dropped as 0.
      result.panelHeight = version == 2 ? 0 : Clamp(height, 0, kWorkspacePanelSizeMax);
      result.rail = Clamp(rail, kWorkspaceRailMin, kWorkspaceRailMax);
    }
  }
  if (version >= 3) {
    long long drawer = 0;
    if (core::ReadNumberField(in, drawer))
      result.drawer = Clamp(drawer, kWorkspaceDrawerMin, kWorkspaceDrawerMax);
  }
  if (version >= 4) {
    long long wave = 0;
    if (core::ReadNumberField(in, wave))
      result.wave = Clamp(wave, kWorkspaceWaveMin, kWorkspaceWaveMax);
  }
  // A version 1 line is always default: sizes 0, rail 184 from the legacy setting and drawer 320.
  // A version 3 line is default with automatic sizes, rail 184 and drawer 320.
  const bool untouchedSizes = result.panelWidth == 0 && result.panelHeight == 0;
  if (version == 4) {
    result.isDefault = untouchedSizes && result.rail == 128 && result.drawer == 320 &&
                       (result.wave == 284 || result.wave == 248);
  } else {
    result.isDefault = untouchedSizes && result.rail == kLegacyRail && result.drawer == 320;
  }
  return result;
}

void WriteWorkspacePreferences(std::ostream& out, const WorkspacePreferences& p) {
  // The field order matches the reader's, so a written line reads back under version 4.
  out << kWorkspacePreferencesVersion << ' ' << p.source << ' ' << p.section << ' ' << p.panelWidth
      << ' ' << p.panelHeight << ' ' << p.rail << ' ' << p.drawer << ' ' << p.wave << '\n';
}

WorkspaceSizes ClampWorkspaceSizes(WorkspaceSizes sizes) {
  // The same clamps the reader applies, including 0 as automatic width.
  sizes.panelWidth = ClampPanelWidth(sizes.panelWidth);
  sizes.panelHeight = Clamp(sizes.panelHeight, 0, kWorkspacePanelSizeMax);
  sizes.wave = Clamp(sizes.wave, kWorkspaceWaveMin, kWorkspaceWaveMax);
  sizes.rail = Clamp(sizes.rail, kWorkspaceRailMin, kWorkspaceRailMax);
  sizes.drawer = Clamp(sizes.drawer, kWorkspaceDrawerMin, kWorkspaceDrawerMax);
  return sizes;
}

WorkspacePreferences LoadWorkspacePreferences(const juce::File& file) {
  const auto text = ReadPreferenceText(file);
  // No text gives the default record, with loaded false.
  if (!text) return {};
  std::istringstream in(text->toStdString());
  return ReadWorkspacePreferences(in);
}

std::string WorkspacePreferencesText(const WorkspacePreferences& preferences) {
  std::ostringstream out;
  WriteWorkspacePreferences(out, preferences);
  return out.str();
}

bool SaveWorkspacePreferences(const juce::File& file, const WorkspacePreferences& preferences) {
  const std::string text = WorkspacePreferencesText(preferences);
  // Saves come with every navigation step; the one-line file is cheaper to read than to replace.
  const auto current = ReadPreferenceText(file);
  // Text already matching counts as success without writing.
  if (current && current->toStdString() == text) return true;
  return WritePreferenceText(file, juce::String(text));
}

}  // namespace vantorel::desktop
