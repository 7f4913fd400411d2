#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "dsp/control_catalogue.h"

// The numeric field of the graph controls: a slider bound to one control that shows its value as
// a thin bar under its text or, in rack presentation, as a small rack knob. Message thread only.
namespace vantorel::desktop::musical {

// Component properties the fields and graph controls set for the look and feel and the layout
// system.
inline constexpr const char* kLayoutControlContainerProperty = "layoutControlContainer";
inline constexpr const char* kLayoutMinWidthProperty = "layoutMinWidth";
inline constexpr const char* kLayoutMinHeightProperty = "layoutMinHeight";
inline constexpr const char* kLayoutManagedGeometryProperty = "layoutManagedGeometry";
inline constexpr const char* kRackKnobProperty = "vantorelRackKnob";
inline constexpr const char* kGraphKnobProperty = "vantorelGraphKnob";
inline constexpr const char* kValueFieldIdPrefix = "musical-value-";

// The value with that many decimals, trailing zeros and a trailing point cut: 12.30 with 2
// gives "12.3", 5.0 gives "5".
juce::String CompactNumber(double value, int decimals);

// Tells the layout system that the component and everything inside it place themselves.
void OwnGeometry(juce::Component& component);

class ValueField : public juce::Slider {
 public:
  ValueField();

  // Switches between the thin bar (off) and the rack knob (on).
  void SetRackKnob(bool on);

  void mouseEnter(const juce::MouseEvent& event) override;
  void mouseExit(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  // A wheel never changes a field: it scrolls the enclosing view.
  void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
  void paint(juce::Graphics& g) override;
  void paintOverChildren(juce::Graphics& g) override;
  void resized() override;

  dsp::ControlId controlId = dsp::kNoControl;
  juce::String caption;
  std::function<void()> onContextMenu;
  bool rackKnob = false;
};

}  // namespace vantorel::desktop::musical
