/*
 * Draws and edits the five wave weights of a patch as one graph control. The constructor adds a
 * value field for each control in kControls and fills the fields from the patch. resized splits
 * the graph area into a sketch strip and five lane rows; in rack presentation the sketch gets the
 * whole area and the empty rows catch no press. paint draws the blended wave, then each lane's
 * shape scaled by its normalized weight, with a handle at that weight. Pressing inside a lane
 * starts a drag, and each pointer position becomes a written value followed by Submit.
 */
#include "desktop/foundation/wave_blend_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

constexpr int kWaveBlendMinWidth = 280;
constexpr int kWaveBlendMinHeight = 220;
// Read raw by the square shape as the phase where it drops from +1 to -1.
constexpr dsp::ControlId kPulse = dsp::ControlId{7};
// The name column left of each lane, and the lane's inset from the right edge.
constexpr float kNameColumn = 58.0f;
constexpr float kNameWidth = 54.0f;
constexpr float kLaneRightInset = 6.0f;
// A press this far beside a lane still grabs it.
constexpr float kLaneGrace = 5.0f;
// A fixed pattern rather than random numbers, so the sketch never flickers between paints.
constexpr std::array<float, 16> kNoiseSteps = {0.15f,  -0.72f, 0.48f,  0.91f, -0.23f, 0.35f,
                                               -0.96f, 0.62f,  -0.41f, 0.78f, -0.12f, -0.57f,
                                               0.27f,  -0.84f, 0.53f,  -0.31f};
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Maps the stored value through the control's own range to 0..1, the unit that handles, shading
// and weighted curves are drawn in.
float Normalized(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

// Splits the phase into sixteen equal slices, so x = 0.5 gives floor(8.0), which is index 8; the
// clamp keeps x = 1.0 or a negative x inside the table.
float NoiseStep(float x) {
  const int index = std::clamp(static_cast<int>(std::floor(16.0f * x)), 0, 15);
  return kNoiseSteps[static_cast<std::size_t>(index)];
}

}  // namespace

WaveBlendControl::WaveBlendControl() : GraphControl(kWaveBlendTitle) {
  for (std::size_t i = 0; i < kControls.size(); ++i)
    AddValue(kControls[i], kNames[i], std::make_unique<musical::ValueField>());
  getProperties().set(musical::kLayoutMinWidthProperty, kWaveBlendMinWidth);
  getProperties().set(musical::kLayoutMinHeightProperty, kWaveBlendMinHeight);
  setTooltip(kWaveBlendTooltip);
  const juce::ScopedValueSetter<bool> guard(busy, true);
  SetFieldsFromPatch();
}

WaveBlendControl::~WaveBlendControl() = default;

float WaveBlendControl::GetShape(int wave, float x) const {
  // Wraps x into [0, 1), so x = 1.25 behaves as 0.25: the sine gives 1, the saw -0.5 and the
  // triangle 0. The triangle reaches 1 only at x = 0.5.
  x -= std::floor(x);
  switch (wave) {
    case 0:
      return std::sin(kTwoPi * x);
    case 1:
      return 2.0f * x - 1.0f;
    case 2:
      // The clamp keeps both levels present even when the stored pulse value sits at either end of
      // its range.
      return x < std::clamp(dsp::ReadControl(patch, kPulse), 0.02f, 0.98f) ? 1.0f : -1.0f;
    case 3:
      return 1.0f - 4.0f * std::abs(x - 0.5f);
    default:
      return NoiseStep(x);
  }
}

// Uses the raw stored weights, not the normalized ones, and tanh bounds the sum to -1..1. With
// sine and saw both at 1 and p = 0.25, the result is tanh(1 - 0.5) ≈ 0.46.
float WaveBlendControl::BlendAt(float p) const {
  float sum = 0.0f;
  for (std::size_t i = 0; i < kControls.size(); ++i)
    sum += dsp::ReadControl(patch, kControls[i]) * GetShape(static_cast<int>(i), p);
  return std::tanh(sum);
}

std::array<juce::Point<float>, 5> WaveBlendControl::LaneHandlePoints() const {
  std::array<juce::Point<float>, 5> points;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    points[i] = {lanes[i].getX() + lanes[i].getWidth() * Normalized(patch, kControls[i]),
                 lanes[i].getCentreY()};
  }
  return points;
}

void WaveBlendControl::EditAt(juce::Point<float> pixel) {
  // Nothing is written unless mouseDown picked a lane.
  if (dragLane < 0 || dragLane >= static_cast<int>(lanes.size())) return;
  const auto lane = static_cast<std::size_t>(dragLane);
  // In a lane 200 px wide starting at x = 100, a press at x = 150 becomes 0.25; the 1 px floor
  // keeps a collapsed lane from dividing by zero.
  const float n = std::clamp(
      (pixel.x - lanes[lane].getX()) / std::max(lanes[lane].getWidth(), 1.0f), 0.0f, 1.0f);
  WriteValue(kControls[lane], dsp::ControlFromNormalized(kControls[lane], n));
  Submit();
}

void WaveBlendControl::mouseDown(const juce::MouseEvent& event) {
  // Every press clears the drag state, so a press that hits no row leaves nothing to drag.
  dragging = false;
  dragLane = -1;
  for (std::size_t i = 0; i < laneRows.size(); ++i) {
    if (laneRows[i].contains(event.position)) {
      dragLane = static_cast<int>(i);
      break;
    }
  }
  if (dragLane < 0) return;
  const auto lane = static_cast<std::size_t>(dragLane);
  // Checked before isEnabled, so a disabled control still offers its context menu.
  if (IsContextClick(event.mods)) {
    AskControlMenu(kControls[lane]);
    return;
  }
  if (!isEnabled()) return;
  // The name column selects the lane without moving its weight.
  if (!lanes[lane]
           .withX(lanes[lane].getX() - kLaneGrace)
           .withWidth(lanes[lane].getWidth() + 2.0f * kLaneGrace)
           .contains(event.position))
    return;
  // Set before the first edit so that mouseDrag keeps writing the chosen lane even after the
  // pointer leaves it.
  dragging = true;
  EditAt(event.position);
}

void WaveBlendControl::mouseDrag(const juce::MouseEvent& event) {
  if (dragging && !IsContextClick(event.mods)) EditAt(event.position);
}

void WaveBlendControl::mouseUp(const juce::MouseEvent&) {
  // The repaint drops the handle's dragged look, which paint shows only while `dragging` holds.
  dragging = false;
  repaint();
}

void WaveBlendControl::paint(juce::Graphics& g) {
  Frame(g, "", "", "0", "WAVE WEIGHT", "1");
  const juce::Colour ink = PaletteColour(ui::PaletteRole::Ink);
  const juce::Colour muted = PaletteColour(ui::PaletteRole::MutedInk);
  const juce::Colour curve = CurveColour();

  g.setColour(PaletteColour(ui::PaletteRole::Surface).withAlpha(0.6f));
  g.fillRoundedRectangle(sketchArea, 4.0f);
  g.setColour(muted);
  g.setFont(musical::Font(9.0f, true));
  g.drawFittedText(rackPresentation ? "BLEND" : "BLEND\nSKETCH",
                   juce::Rectangle<float>(sketchArea.getX(), sketchArea.getY(), kNameWidth,
                                          sketchArea.getHeight())
                       .toNearestInt(),
                   juce::Justification::centred, 2);

  // The curve starts after the name column and keeps a 3 px margin at top and bottom and 6 px on
  // the right.
  const float x0 = sketchArea.getX() + kNameColumn;
  const float sw = std::max(std::max(sketchArea.getWidth() - kNameColumn, 0.0f) - 6.0f, 0.0f);
  const float sh = std::max(sketchArea.getHeight() - 6.0f, 0.0f);
  const float y0 = sketchArea.getY() + 3.0f;
  const float yc = y0 + sh / 2.0f;
  juce::Path sketch;
  // 145 points cover two cycles: phase is the fractional part of 2u, so u = 0.75 samples phase
  // 0.5. The 0.43 factor keeps the bounded curve within 43% of the height on either side of the
  // centre.
  for (int i = 0; i <= 144; ++i) {
    const float u = static_cast<float>(i) / 144.0f;
    const float phase = 2.0f * u - std::floor(2.0f * u);
    const juce::Point<float> point(x0 + sw * u, yc - 0.43f * sh * BlendAt(phase));
    if (i == 0)
      sketch.startNewSubPath(point);
    else
      sketch.lineTo(point);
  }
  visual::DrawDataRibbon(g, sketch, {x0, y0, sw, sh}, curve, 4.0f);

  if (rackPresentation) return;
  const auto handles = LaneHandlePoints();
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    const juce::Rectangle<float> row = laneRows[i];
    const juce::Rectangle<float> lane = lanes[i];
    const float e = Normalized(patch, kControls[i]);

    g.setColour(PaletteColour(ui::PaletteRole::Line).withAlpha(0.35f));
    g.drawHorizontalLine(static_cast<int>(row.getBottom()), row.getX(), row.getRight());

    g.setColour(e > 0.0f ? ink : muted);
    g.setFont(musical::Font(9.5f, true));
    g.drawFittedText(
        kNames[i],
        juce::Rectangle<float>(row.getX(), row.getY(), kNameWidth, row.getHeight()).toNearestInt(),
        juce::Justification::centredLeft, 1);

    g.setColour(curve.withAlpha(0.065f));
    g.fillRect(lane.getX(), lane.getY() + 1.0f, std::max(lane.getWidth() * e, 0.0f),
               std::max(lane.getHeight() - 2.0f, 0.0f));

    const float yc2 = lane.getCentreY();
    const float a = 0.3f * lane.getHeight();
    juce::Path outline;
    juce::Path weighted;
    // Each lane shows two cycles of its own shape: a faint outline at full size and a brighter
    // curve scaled by the normalized weight, so a weight of 0 flattens it onto the centre line.
    for (int j = 0; j <= 96; ++j) {
      const float u = static_cast<float>(j) / 96.0f;
      const float v = GetShape(static_cast<int>(i), 2.0f * u);
      const float x = lane.getX() + lane.getWidth() * u;
      if (j == 0) {
        outline.startNewSubPath(x, yc2 - a * v);
        weighted.startNewSubPath(x, yc2 - a * v * e);
      } else {
        outline.lineTo(x, yc2 - a * v);
        weighted.lineTo(x, yc2 - a * v * e);
      }
    }
    g.setColour(muted.withAlpha(0.25f));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
    g.setColour(curve.withAlpha(e > 0.0f ? 0.85f : 0.3f));
    g.strokePath(weighted, juce::PathStrokeType(1.4f));

    Handle(g, handles[i], dragging && dragLane == static_cast<int>(i));
  }
}

void WaveBlendControl::resized() {
  BuildLayout(0, false);
  if (rackPresentation) {
    sketchArea = graphArea;
    laneRows.fill({});
    lanes.fill({});
    return;
  }
  const float h = graphArea.getHeight();
  // The sketch gets 26% of the graph height, clamped to 28..42 px and never more than the whole.
  // For h = 200 that is 42, leaving 158 for a 5 px gap and five lanes of 30.6 px.
  const float s = std::min(std::clamp(0.26f * h, 28.0f, 42.0f), h);
  sketchArea = graphArea.withHeight(s);
  const float rest = h - s;
  const float gap = std::min(rest, 5.0f);
  const float laneHeight = std::max(rest - gap, 0.0f) / 5.0f;
  const float top = graphArea.getY() + s + gap;
  for (std::size_t i = 0; i < laneRows.size(); ++i) {
    const float y = top + static_cast<float>(i) * laneHeight;
    laneRows[i] = {graphArea.getX(), y, graphArea.getWidth(), std::max(laneHeight, 0.0f)};
    lanes[i] = {
        graphArea.getX() + kNameColumn, y,
        std::max(std::max(graphArea.getWidth() - kNameColumn, 0.0f) - kLaneRightInset, 0.0f),
        std::max(laneHeight, 0.0f)};
  }
}

}  // namespace vantorel::desktop
