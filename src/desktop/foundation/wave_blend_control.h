#pragma once

#include <array>

#include "desktop/foundation/graph_control.h"

namespace vantorel::desktop {

inline constexpr const char* kWaveBlendTitle = "WAVEFORM MIX";
inline constexpr const char* kWaveBlendTooltip =
    "Drag a waveform lane left/right to set only that wave's weight. All five weights remain "
    "independent; the values below are editable. The blend preview is a qualitative sketch, not "
    "the live audio waveform. Right-click a lane for its control options.";

// The graph control of the subtractive oscillator's five independent wave weights: a sketch of
// the blended wave and one lane per wave in which its weight is dragged sideways. In rack
// presentation only the sketch is drawn and the rack knobs edit the weights.
class WaveBlendControl : public musical::GraphControl {
 public:
  static constexpr std::array<dsp::ControlId, 5> kControls = {dsp::ControlId{2}, dsp::ControlId{3},
                                                              dsp::ControlId{4}, dsp::ControlId{5},
                                                              dsp::ControlId{6}};
  static constexpr std::array<const char*, 5> kNames = {"SINE", "SAW", "SQUARE", "TRIANGLE",
                                                        "NOISE"};

  WaveBlendControl();
  ~WaveBlendControl() override;

  // One wave at phase x (its fractional part), -1..1; the square follows PULSE.
  float GetShape(int wave, float x) const;
  // The blended, softly limited wave at phase p the sketch draws.
  float BlendAt(float p) const;
  std::array<juce::Point<float>, 5> LaneHandlePoints() const;
  void EditAt(juce::Point<float> pixel);

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  std::array<juce::Rectangle<float>, 5> laneRows{};
  std::array<juce::Rectangle<float>, 5> lanes{};
  juce::Rectangle<float> sketchArea;
  int dragLane = -1;
  bool dragging = false;
};

}  // namespace vantorel::desktop
