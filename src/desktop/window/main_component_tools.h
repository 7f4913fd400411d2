#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

#include "desktop/foundation/visual_performance.h"
#include "desktop/host/audio_feedback.h"
#include "ui/surface_theme.h"

// The window's Tools menu and its settings pop-ups as data and text, so that a test reads the
// menu as a table and checks every line of the performance details without a window.
namespace vantorel::desktop::tools {

// ---- the Tools menu ------------------------------------------------------------------------

inline constexpr int kRandomize = 1;
inline constexpr int kLearnSound = 3;
inline constexpr int kAudioSettings = 4;
inline constexpr int kTypedRouting = 8;
inline constexpr int kChordSketchpad = 11;
inline constexpr int kMidiSettings = 15;
inline constexpr int kPerformanceDetails = 16;
inline constexpr int kReleaseStages = 17;
// Voice budget n is id kVoiceBudgetBase + n.
inline constexpr int kVoiceBudgetBase = 100;
// Visual mode m is id kVisualModeBase + m.
inline constexpr int kVisualModeBase = 200;
inline constexpr int kGraphiteTheme = 210;
inline constexpr int kObsidianTheme = 211;

inline constexpr const char* kLayoutSubmenu = "Layout";
inline constexpr const char* kChordSketchpadItem = "Chord sketchpad...";
inline constexpr const char* kRandomizeItem = "Randomize patch";
inline constexpr const char* kLearnSoundItem = "Learn a sound";
inline constexpr const char* kHostTempoSyncItem = "Host tempo sync";
inline constexpr const char* kAudioSettingsItem = "Audio settings";
inline constexpr const char* kMidiSettingsItem = "MIDI settings...";
inline constexpr const char* kTypedRoutingItem = "Typed routing...";
inline constexpr const char* kReleaseStagesItem = "Release stages...";
inline constexpr const char* kVoiceBudgetSubmenu = "Voice budget";
inline constexpr const char* kVisualDetailSubmenu = "Visual detail";
inline constexpr const char* kSurfaceSubmenu = "Surface";
inline constexpr const char* kPerformanceDetailsItem = "Performance details...";
inline constexpr const char* kVoicesSuffix = " voices";
inline constexpr const char* kDefaultSuffix = " (default)";
inline constexpr const char* kAutoItem = "Auto";
inline constexpr const char* kFullItem = "Full";
inline constexpr const char* kReducedItem = "Reduced";
inline constexpr const char* kGraphiteItem = "Graphite";
inline constexpr const char* kObsidianItem = "Obsidian";

// The voice budgets the menu offers, in its order; 8 is the instrument's default.
inline constexpr int kVoiceBudgets[] = {4, 6, 8, 12, 16};
inline constexpr int kDefaultVoiceBudget = 8;

inline constexpr const char* kVoiceBudgetStatus = "VOICE BUDGET / ";
inline constexpr const char* kVoiceBudgetStatusSuffix = " / QUIET RELEASE TAILS YIELD FIRST";
inline constexpr int kVoiceBudgetTicks = 75;

// One line of the Tools menu. A submenu holds its items; the Layout submenu is the window's own
// layout menu, whose items carry their own actions, so its entry holds none.
struct ToolsMenuEntry {
  enum class Kind { Item, Separator, Submenu };
  Kind kind = Kind::Item;
  int id = 0;  // items only
  juce::String text;
  bool ticked = false;
  std::vector<ToolsMenuEntry> children;
};

// What the menu's ticks and captions depend on, read when the menu opens.
struct ToolsMenuState {
  bool hosted = true;
  bool hostTempoSync = true;
  int voiceBudget = kDefaultVoiceBudget;
  int visualMode = kVisualAutomatic;
  ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
};

std::vector<ToolsMenuEntry> ToolsMenuEntries(const ToolsMenuState& state);

// The framework's menu for the entries; the Layout entry takes `layoutMenu`. Every menu and
// submenu uses `lookAndFeel`.
juce::PopupMenu BuildToolsMenu(const std::vector<ToolsMenuEntry>& entries,
                               const juce::PopupMenu& layoutMenu, juce::LookAndFeel* lookAndFeel);

// "VOICE BUDGET / 12 / QUIET RELEASE TAILS YIELD FIRST"
juce::String VoiceBudgetStatus(int voices);

// ---- the performance details ---------------------------------------------------------------

inline constexpr const char* kPerformanceDetailsTitle = "Performance details";
inline constexpr const char* kMidiLearnCancelledStatus = "MIDI LEARN CANCELLED";
inline constexpr int kMidiLearnCancelledTicks = 60;
inline constexpr const char* kHostTempoSyncLabel = "Host tempo sync";

// Everything the performance details text is made of; the window fills it from the system and
// the audio host.
struct PerformanceDetailsInput {
  juce::String operatingSystem;
  juce::String cpuModel;
  int logicalCores = 0;
  int memoryMegabytes = 0;
  double sampleRate = 48000.0;
  PerformanceStats stats;
  std::uint32_t voiceWord = 0;  // active voices in bits 0..4, the limit in bits 10..14
  int visualMode = kVisualAutomatic;
  bool reducedNow = false;
};

juce::String PerformanceDetailsText(const PerformanceDetailsInput& input);

}  // namespace vantorel::desktop::tools
