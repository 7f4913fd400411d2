#pragma once

#include "desktop/foundation/graph_control.h"
#include "dsp/filters.h"

namespace vantorel::desktop {

inline constexpr const char* kFilterTitle = "FILTER";
inline constexpr const char* kFilterTypeBoxId = "musical-filter-type";
inline constexpr const char* kFilterTypeTooltip =
    "Choose this filter's existing model and response.";
inline constexpr const char* kFilterTooltip =
    "Drag left/right for cutoff and up/down for resonance. Exact values are below; the labelled "
    "guide is a schematic response for the selected filter, not a measured analyser.";
inline constexpr const char* kOutputFilterTooltip =
    "Drag left/right for the final low-pass cutoff across all sources and effect returns. Fully "
    "open is transparent. This output filter has no resonance control. The response guide is "
    "schematic.";
// The type box's items, in item-id order (item id = filter type + 1).
inline constexpr const char* kFilterTypeNames[] = {"LP 12", "BAND PASS", "HP 12", "NOTCH",
                                                   "LADDER 24"};

// The graph control of one filter: a schematic response of the selected type with one handle,
// dragged sideways for the cutoff and up and down for the resonance, and a type box in the title
// row for the filters whose type the patch stores.
class FilterControl : public musical::GraphControl {
 public:
  FilterControl(dsp::ControlId cutoff, dsp::ControlId resonance);
  ~FilterControl() override;

  dsp::FilterType GetFilterType() const;
  // The source whose mix record holds this filter: 0, 1, 2, 4, 3 for the retired source's, and
  // -1 for every other cutoff, the bus filter included.
  int SourceIndex() const;
  // The handle's pixel position.
  juce::Point<float> HandlePoint() const;
  void EditAt(juce::Point<float> pixel);

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;
  void Refresh() override;

  dsp::ControlId cutoffControl;
  dsp::ControlId resonanceControl;
  juce::ComboBox typeBox;
  bool dragging = false;

 private:
  bool Typed() const;
  bool FullyOpen() const;
  bool Bypassed() const;
  // The curve's height at x as a fraction of the graph area, from its top.
  float CurveY(float x) const;
  void TypeChosen();
};

}  // namespace vantorel::desktop
