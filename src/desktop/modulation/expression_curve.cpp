/*
 * Turns a compiled expression into a curve and draws it. ExpressionPreview keeps copies of the
 * control, route, program and context passed to Refresh. It evaluates the program at evenly spaced
 * times across the preview duration and maps each result through the route's mode onto the
 * control's range. SampleValue and LivePosition reuse those stored copies for the cursor readouts,
 * so they only give meaningful results after a Refresh. ExpressionCurve is a passive component:
 * the owner copies the preview's Curve into its public fields, it paints them on a normalised
 * plot, and it reports mouse scrubs as a 0..1 fraction through onScrub.
 */
#include "desktop/modulation/expression_curve.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kTitleLive = "DRAFT CURVE / LIVE cursor on applied shape";
constexpr const char* kTitleValid = "DRAFT CURVE / base line + preview result";
constexpr const char* kTitleInvalid = "DRAFT CURVE / enter a valid expression";
constexpr const char* kScrubHint = "Drag to scrub preview";
// Index of the final sample, so sample i sits at i/128 of the duration and the last one lands
// exactly on the end; with 129 samples, i = 64 is the midpoint.
constexpr float kLastSample = static_cast<float>(kPreviewSampleCount - 1);

// Only the route sends are compared here; Refresh checks input and tempo itself, so other context
// fields can change without forcing a resample.
bool SameSends(const dsp::ExpressionContext& a, const dsp::ExpressionContext& b) {
  return std::equal(std::begin(a.sent), std::end(a.sent), std::begin(b.sent));
}

}  // namespace

// ---- preview
// -------------------------------------------------------------------------------------

ExpressionPreview::ExpressionPreview() {
  // Defaults used by SampleValue before any Refresh: a 0..1 range, 120 bpm and no control.
  context_.minimum = 0.0f;
  context_.maximum = 1.0f;
  context_.tempo = 120.0f;
  context_.control = dsp::kNoControl;
}

// True means results are already in control units, because the route replaces the target or the
// program builds a shape; false means they are normalised positions that Map converts.
bool ExpressionPreview::Transform() const {
  return route_.mode == dsp::ModMode::Transform || program_.returns_shape;
}

float ExpressionPreview::TargetValue(const dsp::ExpressionContext& context) const {
  float e = dsp::EvaluateExpression(program_, context);
  const float depth = route_.depth;
  const float bias = route_.bias;
  const float x = context.input;
  // The route's curve shapes only ADD and ABSOLUTE results; transforms and shapes pass through
  // unchanged.
  if (!Transform()) e = dsp::ApplyModCurve(e, route_.curve);
  if (program_.returns_shape) {
    if (program_.has_oscillator) return bias + dsp::ScaleShapeDepth(control_, x, e, depth);
    // A shape without an oscillator blends from x toward its value by depth: with x = 0.4, e = 0.1
    // and depth 0.5, the target is bias + 0.25.
    return bias + x + depth * (e - x);
  }
  if (route_.mode == dsp::ModMode::Transform) return bias + depth * e;
  // ABSOLUTE reads e in -1..1 as a position, so e = 0 with depth 1 lands at 0.5.
  if (route_.mode == dsp::ModMode::Absolute) return bias + depth * (0.5f * e + 0.5f);
  // ADD offsets the normalised position of x rather than replacing it.
  return bias + dsp::ControlToNormalized(control_, x) + depth * e;
}

ExpressionPreview::Sample ExpressionPreview::Map(float target) const {
  Sample sample;
  if (Transform()) {
    // Transforms clamp to the control range and flag the sample as limited only when clamping
    // moved it.
    sample.value = std::clamp(target, range_minimum_, range_maximum_);
    sample.limited = sample.value != target;
  } else {
    // Normalised targets are clamped to 0..1 before conversion, so a target of 1.3 maps to the
    // control maximum and is flagged as limited.
    sample.value = dsp::ControlFromNormalized(control_, std::clamp(target, 0.0f, 1.0f));
    sample.limited = target < 0.0f || target > 1.0f;
  }
  return sample;
}

float ExpressionPreview::BoundedValue(float value) const {
  if (!Transform()) return dsp::ControlFromNormalized(control_, std::clamp(value, 0.0f, 1.0f));
  return std::clamp(value, range_minimum_, range_maximum_);
}

void ExpressionPreview::Refresh(dsp::ControlId control, const dsp::ModRoute& route,
                                const dsp::ExpressionProgram& program,
                                const dsp::ExpressionContext& context, float tempo) {
  control_ = control;
  route_ = route;
  program_ = program;
  range_minimum_ = context.minimum;
  // A maximum below the minimum collapses the range to the minimum, so std::clamp never receives
  // inverted bounds.
  range_maximum_ = std::max(context.maximum, context.minimum);
  // Route and program are always stored, but the samples are rebuilt only when the preview was
  // invalidated or x, tempo or the sends moved; a caller that changes the program calls Invalidate
  // first.
  if (!invalid_ && context.input == last_x_ && tempo == tempo_ && SameSends(context, context_))
    return;
  invalid_ = false;
  last_x_ = context.input;
  context_ = context;
  tempo_ = tempo;
  curve_.duration = dsp::ExpressionPreviewSeconds(program_, tempo);
  curve_.base = dsp::ControlToNormalized(control_, context.input);
  // Starting the minimum at the range top and the maximum at the bottom lets the first sample set
  // both.
  curve_.minimum = range_maximum_;
  curve_.maximum = range_minimum_;
  dsp::ExpressionContext at = context;
  for (int i = 0; i < kPreviewSampleCount; ++i) {
    // With a 2 s preview, sample 64 falls at 1.0 s, which at 120 bpm is 2 beats.
    at.seconds = static_cast<double>(i) * curve_.duration / kLastSample;
    at.beats = at.seconds * tempo / 60.0;
    const Sample sample = Map(TargetValue(at));
    curve_.minimum = std::min(curve_.minimum, sample.value);
    curve_.maximum = std::max(curve_.maximum, sample.value);
    curve_.samples[static_cast<std::size_t>(i)] = dsp::ControlToNormalized(control_, sample.value);
  }
}

ExpressionPreview::Sample ExpressionPreview::SampleValue(float position) const {
  dsp::ExpressionContext at = context_;
  // position is a 0..1 fraction of the sampled duration; the resulting time is handed back for the
  // readout.
  at.seconds = static_cast<double>(position) * curve_.duration;
  at.beats = at.seconds * tempo_ / 60.0;
  Sample sample = Map(TargetValue(at));
  sample.seconds = at.seconds;
  return sample;
}

float ExpressionPreview::LivePosition(const dsp::ExpressionContext& context, bool live) const {
  // Returns -1 for no cursor when live is off or the duration is zero or NaN, since NaN also fails
  // the > test.
  if (!live || !(curve_.duration > 0.0f)) return -1.0f;
  // Beat-timed programs follow the beat clock, converted at the preview tempo, so the cursor stays
  // aligned with a curve sampled at that tempo.
  const bool beatTimed = program_.seconds == 0.0f && program_.beats > 0.0f;
  double elapsed = beatTimed ? context.beats * 60.0 / tempo_ : context.seconds;
  // Looping programs wrap the elapsed time into one cycle; other programs can return more than 1,
  // which paint pins to the right edge.
  if (program_.has_loop) elapsed = std::fmod(elapsed, static_cast<double>(curve_.duration));
  return static_cast<float>(elapsed / curve_.duration);
}

// ---- curve
// ---------------------------------------------------------------------------------------

ExpressionCurve::ExpressionCurve() {
  setComponentID("expression-curve");
}

void ExpressionCurve::paint(juce::Graphics& g) {
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  const juce::Colour edge = PaletteColour(PaletteRole::Line);
  const auto width = static_cast<float>(getWidth());
  const auto height = static_cast<float>(getHeight());
  g.setColour(PaletteColour(PaletteRole::Window));
  g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(1.0f), 8.0f);
  g.setColour(edge.withAlpha(0.7f));
  g.drawRoundedRectangle(1.5f, 1.5f, std::max(width - 3.0f, 0.0f), std::max(height - 3.0f, 0.0f),
                         8.0f, 1.0f);

  // The plot is inset 15 px on each side, 27 px at the top for the title and 27 px at the bottom
  // for the time labels; the sizes are clamped to zero on tiny components.
  const float left = 15.0f;
  const float plotW = std::max(width - 30.0f, 0.0f);
  const float top = 27.0f;
  const float plotH = std::max(height - 54.0f, 0.0f);
  const float bottom = top + plotH;
  g.setColour(edge.withAlpha(0.35f));
  // Five vertical lines split the duration into quarters.
  for (int k = 0; k <= 4; ++k) {
    const float x = left + plotW * static_cast<float>(k) / 4.0f;
    g.drawLine(x, top, x, bottom, 1.0f);
  }

  if (valid) {
    juce::Path curve;
    for (int i = 0; i < kPreviewSampleCount; ++i) {
      const float x = left + plotW * static_cast<float>(i) / kLastSample;
      // Samples are normalised, so 0 sits on the bottom edge and 1 on the top.
      const float y = bottom - samples[static_cast<std::size_t>(i)] * plotH;
      if (i == 0)
        curve.startNewSubPath(x, y);
      else
        curve.lineTo(x, y);
    }
    const float baseY = bottom - base * plotH;
    if (!reducedVisuals) {
      // The fill closes against the base line, shading the area between the knob's position and
      // the curve.
      juce::Path area;
      area.startNewSubPath(left, baseY);
      for (int i = 0; i < kPreviewSampleCount; ++i)
        area.lineTo(left + plotW * static_cast<float>(i) / kLastSample,
                    bottom - samples[static_cast<std::size_t>(i)] * plotH);
      area.lineTo(left + plotW, baseY);
      area.closeSubPath();
      g.setColour(PaletteColour(PaletteRole::Accent).withAlpha(0.12f));
      g.fillPath(area);
    }
    g.setColour(muted.withAlpha(0.65f));
    g.drawHorizontalLine(juce::roundToInt(baseY), left, left + plotW);
    visual::DrawDataRibbon(g, curve, {left, top, plotW, plotH}, ink, reducedVisuals ? 4.0f : 8.0f);
    if (previewPosition >= 0.0f) {
      // A cursor past the end is pinned to the right edge.
      const float x = left + std::min(previewPosition, 1.0f) * plotW;
      g.setColour(visual::Colour(2).withAlpha(0.95f));
      g.drawLine(x, top, x, bottom, 2.0f);
    }
    if (live && livePosition >= 0.0f) {
      const float x = left + std::min(livePosition, 1.0f) * plotW;
      g.setColour(PaletteColour(PaletteRole::Accent));
      g.drawLine(x, top, x, bottom, 2.0f);
    }
  }

  g.setColour(ink);
  g.setFont(typography::Font(11.0f, true));
  g.drawText(valid ? (live ? kTitleLive : kTitleValid) : kTitleInvalid,
             juce::Rectangle<float>(14.0f, 4.0f, std::max(width - 28.0f, 0.0f), 18.0f),
             juce::Justification::centredLeft, true);
  g.setColour(muted);
  g.setFont(typography::Font(11.0f, false));
  g.drawText("0", juce::Rectangle<float>(14.0f, height - 20.0f, 40.0f, 16.0f),
             juce::Justification::centredLeft, true);
  g.drawText(juce::String(duration, 2) + " s",
             juce::Rectangle<float>(width - 96.0f, height - 20.0f, 82.0f, 16.0f),
             juce::Justification::centredRight, true);
  g.drawText(kScrubHint,
             juce::Rectangle<float>(width / 2.0f - 70.0f, height - 20.0f, 140.0f, 16.0f),
             juce::Justification::centred, true);
}

void ExpressionCurve::Scrub(const juce::MouseEvent& event, bool pressed) {
  // The usable span is the width minus 14 px on each side; with no listener, or a span of 1 px or
  // less, the mouse is ignored.
  const float usable = static_cast<float>(getWidth()) - 28.0f;
  if (!(usable > 1.0f) || !onScrub) return;
  // With a width of 228 the span is 200, so a press at x = 114 gives 0.5; presses outside the span
  // clamp to 0 or 1.
  const float position = std::clamp((event.position.x - 14.0f) / usable, 0.0f, 1.0f);
  previewPosition = position;
  onScrub(position, pressed);
  repaint();
}

void ExpressionCurve::mouseDown(const juce::MouseEvent& event) {
  Scrub(event, true);
}
void ExpressionCurve::mouseDrag(const juce::MouseEvent& event) {
  Scrub(event, true);
}
void ExpressionCurve::mouseUp(const juce::MouseEvent& event) {
  // Release reports pressed = false so the listener can tell that the scrub has ended.
  Scrub(event, false);
}

}  // namespace vantorel::desktop
