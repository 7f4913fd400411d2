#pragma once

#include "desktop/foundation/graph_control.h"

namespace vantorel::desktop {

inline constexpr const char* kCharacterTitle = "COLOUR";
inline constexpr const char* kCharacterTooltip =
    "Drag left/right for darker/brighter tone and up/down for warmth. The DRIVE field controls "
    "existing saturation. The waveform is a visual guide to colour, not a measured response.";

// The graph control of the sound's colour: one handle dragged sideways for the tone and up and
// down for the warmth over a sketch of a wave whose harmonics and clipping follow tone, warmth
// and drive; the drive has a value field only.
class CharacterControl : public musical::GraphControl {
 public:
  static constexpr dsp::ControlId kTone = dsp::ControlId{142};
  static constexpr dsp::ControlId kWarmth = dsp::ControlId{176};
  static constexpr dsp::ControlId kDrive = dsp::ControlId{141};

  CharacterControl();
  ~CharacterControl() override;

  // The sketch's height at u (0..1 across two cycles), -1..1 with the peaks at +-1.
  float SketchAt(float u) const;
  juce::Point<float> HandlePoint() const;
  void EditAt(juce::Point<float> pixel);

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  bool dragging = false;
};

}  // namespace vantorel::desktop
