#include "desktop/layout/rack_items.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

constexpr std::string_view kOscillatorPrefix = "Oscillator ";
constexpr std::string_view kOscillator1 = "Oscillator 1";
constexpr std::string_view kOscillator2 = "Oscillator 2";

// The panel of the oscillator mix is wider: it draws five waveform faders.
constexpr RackItem kMixPanelItem{dsp::kNoControl, 330, 184, true};
constexpr RackItem kPanelItem{dsp::kNoControl, 280, 184, true};
constexpr RackItem kDefaultMacroItem{dsp::kNoControl, 160, 144, false};
constexpr RackItem kDefaultControlItem{dsp::kNoControl, 82, 90, false};

// Sizes come from the board's stored files; sums of them must not wrap around.
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Level, tune and fine lead an oscillator module, in that order, whatever the board's order.
int OscillatorRank(dsp::ControlId control) {
  switch (static_cast<int>(control)) {
    case 158:  // OSC 1 LEVEL
    case 161:  // OSC 2 LEVEL
      return 0;
    case 159:  // OSC 1 TUNE
    case 162:  // OSC 2 TUNE
      return 1;
    case 160:  // OSC 1 FINE
    case 163:  // OSC 2 FINE
      return 2;
    default:
      return 3;
  }
}

}  // namespace

bool RackVisualSpec::Contains(dsp::ControlId control) const {
  return std::find(controls.begin(), controls.end(), control) != controls.end();
}

std::vector<RackItem> RackModuleItems(const RackModuleSpec& module, int width) {
  std::vector<RackItem> items;
  items.reserve(module.controls.size() + 1);
  const bool has_panel = module.visual.kind != kNoVisualPanel;
  if (has_panel)
    items.push_back(module.visual.kind == kOscillatorMixPanel ? kMixPanelItem : kPanelItem);

  bool all_default = true;
  for (const RackControlSpec& control : module.controls) {
    if (has_panel && module.visual.Contains(control.control)) continue;
    RackItem item{control.control, control.width, control.height, false};
    if (IsDefaultControlSize(control.width, control.height)) {
      const RackItem& shape =
          dsp::IsMacroControl(control.control) ? kDefaultMacroItem : kDefaultControlItem;
      item.width = shape.width;
      item.height = shape.height;
    } else {
      all_default = false;
    }
    items.push_back(item);
  }

  // Untouched oscillators get four equal columns that grow with the module up to 100 pixels.
  if (all_default && items.size() == 4 &&
      (module.module == kOscillator1 || module.module == kOscillator2)) {
    const int column = width <= 389 ? 88 : std::min((width - 38) / 4, 100);
    for (RackItem& item : items) item.width = column;
  }

  // A panel spans the controls of its first line, within what the module can show.
  if (has_panel && items.size() >= 3) {
    std::int64_t span = std::int64_t{items[1].width} + items[2].width + 6;
    if (items.size() >= 4) span += std::int64_t{items[3].width} + 6;
    const int cap = std::max(width, 220) - 20;
    items[0].width = std::min(std::max(ClampToInt(span), 260), cap);
  }

  if (module.module.size() > 10 && std::string_view(module.module).starts_with(kOscillatorPrefix)) {
    std::stable_sort(items.begin(), items.end(), [](const RackItem& a, const RackItem& b) {
      return OscillatorRank(a.control) < OscillatorRank(b.control);
    });
  }
  return items;
}

}  // namespace vantorel::desktop
