#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/layout/performance_layout.h"
#include "dsp/control_catalogue.h"

namespace vantorel::desktop {

// A module's visual panel: kind 0 means none. The board assigns the kinds; the arrangement
// relies on 1 envelope, 2 filter, 3 output character, 4 oscillator mix, 5 FM operator routing,
// 6 additive harmonics and 7 wavetable. The listed controls are edited by the panel itself.
struct RackVisualSpec {
  int kind = 0;
  std::vector<dsp::ControlId> controls;

  bool Contains(dsp::ControlId control) const;
};

inline constexpr int kNoVisualPanel = 0;
inline constexpr int kEnvelopePanel = 1;
inline constexpr int kFilterPanel = 2;
inline constexpr int kOutputCharacterPanel = 3;
inline constexpr int kOscillatorMixPanel = 4;
inline constexpr int kOperatorRoutingPanel = 5;
inline constexpr int kHarmonicsPanel = 6;
inline constexpr int kWavetablePanel = 7;

// A control pinned to a board section, with its size on the board (default 128 x 148).
struct RackControlSpec {
  dsp::ControlId control = dsp::kNoControl;
  int width = kDefaultControlSize.width;
  int height = kDefaultControlSize.height;
};

// One board section as the rack arrangement sees it. The section name "RACK / Module title" is
// split at its first " / ": titles are matched exactly by every arrangement rule.
struct RackModuleSpec {
  std::string rack;
  std::string module;
  RackVisualSpec visual;
  std::vector<RackControlSpec> controls;
  std::optional<PerformanceSize> sectionSize;
};

// One thing to place inside a module: the visual panel (control kNoControl, header set) or a
// control the panel does not already edit.
struct RackItem {
  dsp::ControlId control = dsp::kNoControl;
  int width = 0;
  int height = 0;
  bool header = false;

  friend bool operator==(const RackItem&, const RackItem&) = default;
};

inline bool IsDefaultControlSize(int width, int height) {
  return width == kDefaultControlSize.width && height == kDefaultControlSize.height;
}

// The items of a module laid out at the given width: the panel first (if any), then the
// controls in board order; oscillator modules put level, tune and fine before everything else.
std::vector<RackItem> RackModuleItems(const RackModuleSpec& module, int width);

}  // namespace vantorel::desktop
