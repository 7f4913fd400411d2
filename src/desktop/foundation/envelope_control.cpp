/*
 * Draws and edits a four-stage envelope as a schematic: each stage point moves inside a fixed
 * horizontal band of the plot according to its control's normalised value, and dragging a handle
 * runs the same mapping backwards to write the controls. Points feeds Nearest, GateOffLabel and
 * paint, so hit-testing, the label and the drawing all use one set of positions. A press picks the
 * nearest handle into dragPoint, and each later drag calls EditAt, which writes the stages through
 * DragEnvelopeStages and submits. Refresh swaps the release caption and tooltip when that release
 * stage is switched off in the patch.
 */
#include "desktop/foundation/envelope_control.h"

#include <algorithm>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// Minimum height, stored as a component property in the constructor.
constexpr int kEnvelopeMinHeight = 175;
constexpr float kPressMargin = 8.0f;
constexpr float kGateOffLabelWidth = 56.0f;
constexpr float kGateOffLabelHeight = 12.0f;
// How far the sustain handle reaches around its point. It decides when the sustain handle collides
// with the "Gate off" label and how far the label is pushed sideways.
constexpr float kGateOffHandleReach = 9.0f;
// The bands of the schematic: attack 0.04..0.26, decay 0.30..0.52, the gate off at 0.68 and
// release 0.75..0.98.
constexpr float kAttackStart = 0.04f;
constexpr float kAttackSpan = 0.22f;
constexpr float kDecayStart = 0.30f;
constexpr float kDecaySpan = 0.22f;
constexpr float kGateOffX = 0.68f;
constexpr float kReleaseStart = 0.75f;
constexpr float kReleaseSpan = 0.23f;
constexpr float kAttackY = 0.05f;
// The release-stage flag of each entry of kReleaseControls.
constexpr std::array<std::size_t, 5> kReleaseStageFlags = {0, 1, 2, 3, 5};

// The control's current patch value mapped to 0..1; every schematic position is derived from this.
float Normalized(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

// Steps through control ids by integer offset, so each stage id must follow the previous one
// directly in the id enumeration.
dsp::ControlId Next(dsp::ControlId id, int step) {
  return static_cast<dsp::ControlId>(static_cast<int>(id) + step);
}

std::array<juce::Point<float>, 4> Schematic(const dsp::Patch& patch,
                                            const std::array<dsp::ControlId, 4>& ids) {
  // y is measured from the top, so full sustain (1.0) puts the decay end and the gate-off hold at
  // y 0. For example, sustain 0.75 gives y 0.25.
  const float sustainY = 1.0f - Normalized(patch, ids[2]);
  // For example, a normalised attack of 0.5 gives x = 0.04 + 0.22 * 0.5 = 0.15. The release point
  // always sits on the bottom edge (y 1.0).
  return {{{kAttackStart + kAttackSpan * Normalized(patch, ids[0]), kAttackY},
           {kDecayStart + kDecaySpan * Normalized(patch, ids[1]), sustainY},
           {kGateOffX, sustainY},
           {kReleaseStart + kReleaseSpan * Normalized(patch, ids[3]), 1.0f}}};
}

// The filter envelope's stages begin two ids after the source's filter start. The amp envelope
// begins at the amp start. Both use four consecutive ids.
std::array<dsp::ControlId, 4> StageIds(std::size_t source, bool filter) {
  const dsp::ControlId first =
      filter ? Next(performance::kFilterStarts[source], 2) : performance::kAmpStarts[source];
  return {first, Next(first, 1), Next(first, 2), Next(first, 3)};
}

}  // namespace

namespace performance {

std::array<juce::Point<float>, 4> EnvelopePoints(const dsp::Patch& patch, std::size_t source,
                                                 bool filter) {
  // The start tables have one entry per source; a larger index would read past them.
  const std::size_t clamped = std::min(source, kAmpStarts.size() - 1);
  return Schematic(patch, StageIds(clamped, filter));
}

void DragEnvelopeStages(dsp::Patch& patch, const std::array<dsp::ControlId, 4>& stages, int handle,
                        Point p) {
  // Clamping pins a drag beyond a band to that band's end. Ids equal to kNoControl are skipped, so
  // partial stage sets can still be dragged.
  const auto write = [&patch](dsp::ControlId id, float position) {
    if (id == dsp::kNoControl) return;
    dsp::WriteControl(patch, id, dsp::ControlFromNormalized(id, std::clamp(position, 0.0f, 1.0f)));
  };
  switch (handle) {
    case 0:
      // Inverse of the attack band: x 0.15 gives (0.15 - 0.04) / 0.22 = 0.5.
      write(stages[0], (p.x - kAttackStart) / kAttackSpan);
      break;
    case 1:
      write(stages[1], (p.x - kDecayStart) / kDecaySpan);
      // The decay handle sits at sustain height, so its vertical motion also writes the sustain
      // level.
      write(stages[2], 1.0f - p.y);
      break;
    case 2:
      // The sustain handle edits only its level; its x is the fixed gate-off position.
      write(stages[2], 1.0f - p.y);
      break;
    case 3:
      write(stages[3], (p.x - kReleaseStart) / kReleaseSpan);
      break;
    default:
      break;
  }
}

void DragEnvelope(dsp::Patch& patch, std::size_t source, bool filter, int handle, Point p) {
  // The retired source and anything past the wavetable have no envelope to write.
  if (source >= kAmpStarts.size() || kAmpStarts[source] == dsp::kNoControl) return;
  DragEnvelopeStages(patch, StageIds(source, filter), handle, p);
}

}  // namespace performance

EnvelopeControl::EnvelopeControl(std::array<dsp::ControlId, 4> stages)
    : GraphControl(kEnvelopeTitle), stageControls(stages) {
  // The fields are added in stage order, so values[3] is the release field that Refresh relabels.
  AddValue(stages[0], "ATTACK", std::make_unique<musical::ValueField>());
  AddValue(stages[1], "DECAY", std::make_unique<musical::ValueField>());
  AddValue(stages[2], "SUSTAIN", std::make_unique<musical::ValueField>());
  AddValue(stages[3], kReleaseCaption, std::make_unique<musical::ValueField>());
  setTooltip(kEnvelopeTooltip);
  getProperties().set(musical::kLayoutMinHeightProperty, kEnvelopeMinHeight);
  // busy stays true only while the fields load from the patch and is restored when the guard
  // leaves scope.
  const juce::ScopedValueSetter<bool> guard(busy, true);
  SetFieldsFromPatch();
}

EnvelopeControl::~EnvelopeControl() = default;

std::array<juce::Point<float>, 4> EnvelopeControl::Points() const {
  // The ids are checked against the amp and filter envelopes of sources 0, 1, 2 and 4. Source 3 is
  // not tried.
  for (const std::size_t source : {0u, 1u, 2u, 4u}) {
    for (const bool filter : {false, true}) {
      if (StageIds(source, filter) == stageControls)
        return performance::EnvelopePoints(patch, source, filter);
    }
  }
  // Stage sets that match no source's table are plotted straight from their own ids.
  return Schematic(patch, stageControls);
}

juce::Point<float> EnvelopeControl::ToPixels(juce::Point<float> fraction) const {
  return {graphArea.getX() + graphArea.getWidth() * fraction.x,
          graphArea.getY() + graphArea.getHeight() * fraction.y};
}

int EnvelopeControl::Nearest(juce::Point<float> pixel) const {
  const auto points = Points();
  int nearest = 0;
  float best = pixel.getDistanceFrom(ToPixels(points[0]));
  // The comparison is strict, so on equal distances the earlier handle wins.
  for (int i = 1; i < 4; ++i) {
    const float distance = pixel.getDistanceFrom(ToPixels(points[static_cast<std::size_t>(i)]));
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

EnvelopeControl::GateOffPlacement EnvelopeControl::GateOffLabel() const {
  const juce::Point<float> sustain = ToPixels(Points()[2]);
  const juce::Rectangle<float> row(sustain.x - kGateOffLabelWidth / 2.0f,
                                   static_cast<float>(headerCaptionArea.getY()), kGateOffLabelWidth,
                                   kGateOffLabelHeight);
  // The handle reaches this far around its point (the larger grip while dragged).
  if (sustain.y - kGateOffHandleReach > row.getBottom()) return {row, juce::Justification::centred};
  const juce::Rectangle<float> right =
      row.withX(sustain.x + kGateOffHandleReach).withWidth(kGateOffLabelWidth);
  // Otherwise the label goes to the right of the marker, allowing 4 px past the graph's right
  // edge. If it still does not fit, it goes to the left with right justification.
  if (right.getRight() <= graphArea.getRight() + 4.0f)
    return {right, juce::Justification::centredLeft};
  return {right.withX(sustain.x - kGateOffHandleReach - kGateOffLabelWidth),
          juce::Justification::centredRight};
}

void EnvelopeControl::EditAt(juce::Point<float> pixel) {
  const juce::Point<float> n = Relative(pixel);
  // Relative turns the pixel into the fractions DragEnvelopeStages expects. dragPoint chooses
  // which stage rule applies.
  performance::DragEnvelopeStages(patch, stageControls, dragPoint, {n.x, n.y});
  Submit();
}

void EnvelopeControl::mouseDown(const juce::MouseEvent& event) {
  // Cleared first so a press outside the graph, or a context click, never continues an earlier
  // drag.
  dragging = false;
  if (OutsideGraph(event.position, kPressMargin)) return;
  dragPoint = Nearest(event.position);
  // The menu is checked before isEnabled, so a disabled control still offers the menu for the
  // nearest handle's control.
  if (IsContextClick(event.mods)) {
    AskControlMenu(stageControls[static_cast<std::size_t>(dragPoint)]);
    return;
  }
  if (!isEnabled()) return;
  dragging = true;
  // The press itself already edits, so a click without movement moves the handle to the pointer.
  EditAt(event.position);
}

void EnvelopeControl::mouseDrag(const juce::MouseEvent& event) {
  if (dragging && !IsContextClick(event.mods)) EditAt(event.position);
}

void EnvelopeControl::mouseUp(const juce::MouseEvent&) {
  dragging = false;
  // Repaints so the grabbed handle is drawn unhighlighted again.
  repaint();
}

void EnvelopeControl::paint(juce::Graphics& g) {
  Frame(g, "Level", "", "0", "Stage preview", "");
  const auto fractions = Points();
  std::array<juce::Point<float>, 4> points;
  for (std::size_t i = 0; i < 4; ++i) points[i] = ToPixels(fractions[i]);

  juce::Path path;
  // The outline starts at the bottom-left corner and runs through A, D, S and R.
  path.startNewSubPath(graphArea.getBottomLeft());
  for (const auto& point : points) path.lineTo(point);
  // The ribbon area extends 1 px above and below the graph, and its sizes are kept non-negative
  // for tiny layouts.
  visual::DrawDataRibbon(
      g, path,
      {graphArea.getX(), graphArea.getY() - 1.0f, std::max(graphArea.getWidth(), 0.0f),
       std::max(graphArea.getHeight() + 2.0f, 0.0f)},
      CurveColour(), 7.0f);

  const juce::Colour muted = PaletteColour(ui::PaletteRole::MutedInk);
  g.setColour(muted.withAlpha(0.35f));
  // The gate-off marker is drawn at the sustain point's x.
  g.drawVerticalLine(static_cast<int>(points[2].x), graphArea.getY(), graphArea.getBottom());
  // The label is drawn only when the graph is at least 150 px wide.
  if (graphArea.getWidth() >= 150.0f) {
    g.setColour(muted);
    g.setFont(musical::Font(10.0f, false));
    const GateOffPlacement label = GateOffLabel();
    g.drawText(kGateOffLabel, label.area, label.justification, false);
  }

  for (int i = 0; i < 4; ++i)
    Handle(g, points[static_cast<std::size_t>(i)], dragging && dragPoint == i);
}

void EnvelopeControl::resized() {
  BuildLayout(0, true);
}

void EnvelopeControl::Refresh() {
  const auto& releases = performance::kReleaseControls;
  const auto found = std::find(releases.begin(), releases.end(), stageControls[3]);
  // Nothing changes unless the release id appears in kReleaseControls and the release field
  // exists.
  if (found == releases.end() || values.size() < 4) return;
  // kReleaseStageFlags is indexed by the position found in kReleaseControls, so it needs an entry
  // for each of them. For example, the fifth release control reads flag 5.
  const std::size_t flag = kReleaseStageFlags[static_cast<std::size_t>(found - releases.begin())];
  const bool on = dsp::ReleaseStagesFor(patch)[flag];
  musical::ValueField& release = *values[3];
  release.caption = on ? kReleaseCaption : kReleaseOffCaption;
  release.setTooltip(on ? kReleaseOnTooltip : kReleaseOffTooltip);
}

}  // namespace vantorel::desktop
