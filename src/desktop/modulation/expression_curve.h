#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "dsp/control_catalogue.h"
#include "dsp/expression.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

inline constexpr int kPreviewSampleCount = 129;

// Samples a compiled expression over its preview length and maps each result onto its control
// exactly as the route's mode would, so the editor can draw what the draft does before it is
// applied. Plain logic on the message thread; it evaluates copies, never engine state.
class ExpressionPreview {
 public:
  struct Curve {
    std::array<float, kPreviewSampleCount> samples{};  // normalised 0..1
    float duration = 2.0f;                             // seconds
    float base = 0.0f;                                 // normalised position of x
    float minimum = 0.0f;                              // control units
    float maximum = 0.0f;
  };
  struct Sample {
    float value = 0.0f;
    double seconds = 0.0;
    bool limited = false;
  };

  ExpressionPreview();

  void Invalidate() { invalid_ = true; }
  // Resamples when the preview was invalidated or its x, tempo or route sends changed.
  void Refresh(dsp::ControlId control, const dsp::ModRoute& route,
               const dsp::ExpressionProgram& program, const dsp::ExpressionContext& context,
               float tempo);
  const Curve& GetCurve() const { return curve_; }
  // The target before it meets the control's range: control units for a transform or a shape,
  // a normalised position for ADD and ABSOLUTE.
  float TargetValue(const dsp::ExpressionContext& context) const;
  Sample SampleValue(float position) const;
  // The live cursor as a fraction of the duration (not clamped), or -1.
  float LivePosition(const dsp::ExpressionContext& context, bool live) const;
  bool Transform() const;
  float BoundedValue(float value) const;

 private:
  Sample Map(float target) const;

  Curve curve_;
  dsp::ControlId control_ = dsp::kNoControl;
  dsp::ModRoute route_{};
  dsp::ExpressionProgram program_{};
  dsp::ExpressionContext context_{};
  float last_x_ = 0.0f;
  float tempo_ = 120.0f;
  float range_minimum_ = 0.0f;
  float range_maximum_ = 1.0f;
  bool invalid_ = true;
};

// Draws a draft's curve on its control's knob scale with a preview cursor and a live cursor, and
// lets the mouse scrub the preview position. The owner writes the data fields after each refresh.
class ExpressionCurve : public juce::Component {
 public:
  ExpressionCurve();

  std::array<float, kPreviewSampleCount> samples{};
  float base = 0.0f;
  float livePosition = -1.0f;
  float previewPosition = -1.0f;
  float duration = 2.0f;
  bool valid = false;
  bool live = false;
  bool reducedVisuals = false;
  std::function<void(float, bool)> onScrub;

  void paint(juce::Graphics& g) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void Scrub(const juce::MouseEvent& event, bool pressed);
};

}  // namespace vantorel::desktop
