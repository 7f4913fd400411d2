#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>

#include "desktop/foundation/visual_editor.h"
#include "dsp/patch.h"

// The perform workspace's visual editor of the selected sound source. For the filter area it adds
// a row that chooses the filter scope (the layer's own filter or the filter bus) and the filter
// type, and switches the layer filter on and off. It paints nothing itself. Message thread only.
namespace vantorel::desktop {

namespace visual_section_text {
inline constexpr const char* kLayerFilter = "LAYER FILTER";
inline constexpr const char* kFilterBus = "FILTER BUS";
inline constexpr const char* kScopeTooltip =
    "Filter Bus shapes Subtractive and sources routed into that bus.";
inline constexpr const char* kOn = "ON";
inline constexpr const char* kOff = "OFF";
}  // namespace visual_section_text

inline constexpr int kVisualLayerScopeId = 1;
inline constexpr int kVisualBusScopeId = 2;

// Where the section's children sit. Empty rectangles for the hidden ones.
struct VisualSectionLayout {
  bool filterRow = false;
  bool filterSwitch = false;
  juce::Rectangle<int> scope, type, toggle, editor;
};
VisualSectionLayout LayoutVisualSection(int width, int height, int area, bool layerScope);

// The type selector's item for the filter of a scope: the filter type + 1.
int VisualSectionTypeItem(const dsp::Patch& patch, std::size_t source, bool bus);

class VisualSection : public juce::Component {
 public:
  VisualSection();

  std::function<void()> onSelectionChange;
  std::function<void(const dsp::Patch&)> onEdit;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  int area = 0;
  juce::ComboBox scopeSelector;
  juce::ComboBox typeSelector;
  juce::TextButton filterSwitch;
  VisualEditor editor;
  dsp::Patch patch;
  std::size_t source = 0;

  void SetArea(int next);
  void SetPatch(const dsp::Patch& next, std::size_t nextSource);
  // Whether the scope selector shows the filter bus.
  bool BusScope() const;
  // Back to the layer's own filter, as when another source is focused; reports nothing.
  void ShowLayerScope();

  void resized() override;
};

}  // namespace vantorel::desktop
