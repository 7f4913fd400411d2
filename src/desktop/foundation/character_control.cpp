/*
 * Reads and writes the colour controls of the shared patch through a graph: the handle's x is tone
 * and its y is warmth, both as normalized control values, and drive shows only in the wave sketch
 * and its own value field. A press inside the graph (plus a margin) starts a drag, and each drag
 * step writes both controls through EditAt and then Submit. A context click opens the tone
 * control's menu instead. paint redraws the sketch from the patch on every call, so it reflects
 * whatever the patch holds at that moment.
 */
#include "desktop/foundation/character_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// How far outside the graph area a press still counts as inside it, in pixels.
constexpr float kPressMargin = 6.0f;
// Points in the sketch polyline, spread evenly from u = 0 to u = 1, both ends included.
constexpr int kSketchPoints = 113;
// Half the wave's swing as a share of the graph height: with the sketch at +-1, the line reaches
// 0.16 and 0.84 of the height.
constexpr float kSketchHeight = 0.34f;

float Normalized(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

}  // namespace

CharacterControl::CharacterControl() : GraphControl(kCharacterTitle) {
  AddValue(kTone, "TONE", std::make_unique<musical::ValueField>());
  AddValue(kWarmth, "WARMTH", std::make_unique<musical::ValueField>());
  AddValue(kDrive, "DRIVE", std::make_unique<musical::ValueField>());
  setTooltip(kCharacterTooltip);
  // busy stays true only while the fields are filled from the patch, and the guard restores it
  // when the constructor ends.
  const juce::ScopedValueSetter<bool> guard(busy, true);
  SetFieldsFromPatch();
}

CharacterControl::~CharacterControl() = default;

float CharacterControl::SketchAt(float u) const {
  const float t = Normalized(patch, kTone);
  const float w = Normalized(patch, kWarmth);
  // Drive maps 0..1 to a tanh steepness of 1..3: at k = 1 the wave stays nearly sinusoidal, and at
  // k = 3 it flattens towards a square.
  const float k = 1.0f + 2.0f * Normalized(patch, kDrive);
  // 4π·u gives two full cycles across the graph.
  const float theta = 4.0f * std::numbers::pi_v<float> * u;
  const float s =
      std::sin(theta) + 0.28f * t * std::sin(3.0f * theta) + 0.18f * w * std::sin(2.0f * theta);
  // Dividing by tanh(k) keeps the peaks where they are while the drive squares the wave off.
  return std::tanh(k * s) / std::tanh(k);
}

juce::Point<float> CharacterControl::HandlePoint() const {
  // Warmth is inverted so that full warmth sits at the top of the graph.
  return {graphArea.getX() + graphArea.getWidth() * Normalized(patch, kTone),
          graphArea.getY() + graphArea.getHeight() * (1.0f - Normalized(patch, kWarmth))};
}

void CharacterControl::EditAt(juce::Point<float> pixel) {
  const juce::Point<float> n = Relative(pixel);
  dsp::WriteControl(patch, kTone, dsp::ControlFromNormalized(kTone, n.x));
  // Warmth is clamped after the inversion, so a drag above or below the graph pins it at 1 or 0.
  dsp::WriteControl(patch, kWarmth,
                    dsp::ControlFromNormalized(kWarmth, std::clamp(1.0f - n.y, 0.0f, 1.0f)));
  Submit();
}

void CharacterControl::mouseDown(const juce::MouseEvent& event) {
  dragging = false;
  // The drag flag is cleared first, so a press that goes nowhere never leaves an old drag running.
  if (OutsideGraph(event.position, kPressMargin)) return;
  // The context menu is checked before the enabled state, so a disabled control still offers its
  // menu.
  if (IsContextClick(event.mods)) {
    AskControlMenu(kTone);
    return;
  }
  if (!isEnabled()) return;
  dragging = true;
  EditAt(event.position);
}

void CharacterControl::mouseDrag(const juce::MouseEvent& event) {
  // Only a press that started a drag edits, and drags with the context modifier held are ignored.
  if (dragging && !IsContextClick(event.mods)) EditAt(event.position);
}

void CharacterControl::mouseUp(const juce::MouseEvent&) {
  dragging = false;
  // Repaints so the crosshair and the pressed look of the handle go away.
  repaint();
}

void CharacterControl::paint(juce::Graphics& g) {
  Frame(g, "Warmth", "Sketch", "Dark", "Tone", "Bright");
  juce::Path path;
  for (int i = 0; i < kSketchPoints; ++i) {
    // i runs 0..112, giving u = 0, 1/112, ..., 1.
    const float u = static_cast<float>(i) / static_cast<float>(kSketchPoints - 1);
    const juce::Point<float> point(
        graphArea.getX() + graphArea.getWidth() * u,
        graphArea.getY() + graphArea.getHeight() * (0.5f - kSketchHeight * SketchAt(u)));
    if (i == 0)
      path.startNewSubPath(point);
    else
      path.lineTo(point);
  }
  visual::DrawDataRibbon(g, path, graphArea, CurveColour(), 5.0f);
  const juce::Point<float> handle = HandlePoint();
  if (dragging) Crosshair(g, handle);
  Handle(g, handle, dragging);
}

void CharacterControl::resized() {
  BuildLayout(0, false);
}

}  // namespace vantorel::desktop
