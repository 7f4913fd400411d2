/*
 * Implements a component that draws one sound source of a patch copy as a picture and turns
 * presses and drags on that picture into control writes. Free functions hold the geometry and edit
 * rules so they can be used without a component: VisualEditorPlot places the plot, ApplyVisualEdit
 * maps a position inside it to control values, and the row, filter and envelope helpers name the
 * controls behind each area. VisualEditor keeps the patch, area, source and press state. mouseDown
 * picks the envelope and handle first, then either opens a control menu, toggles a row, or starts
 * a drag that EditAt repeats. Each edit repaints the component and reports the whole patch through
 * onEdit, while paint redraws from the patch alone.
 */
#include "desktop/foundation/visual_editor.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "dsp/control_access.h"
#include "dsp/expression.h"
#include "dsp/patch_sanitize.h"
#include "dsp/wavetables.h"

namespace vantorel::desktop {
namespace {

// Highest source index. Every lookup into per-source tables clamps to it, so a larger index reads
// source 4 rather than running past the tables.
constexpr std::size_t kLastSource = 4;
// The sketch path uses this many segments, so it has 257 points from t = 0 to t = 1 inclusive.
constexpr int kSketchSteps = 256;
// Segment count for the filter and LFO curves, which are smoother and need fewer points than the
// waveform sketch.
constexpr int kCurveSteps = 160;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Below this height the read-outs shrink to one line and the captions above the plot go.
constexpr int kCaptionHeight = 160;

// Short wrapper so every read-out uses the shared UI font at a given height and weight.
juce::Font Font(float height, bool bold) {
  return MakeUiFont(height, bold);
}

// Reads the control's stored value and maps it onto the 0..1 range that plot positions use.
float Normalized(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

// Ignores kNoControl so callers can pass a missing row or filter control directly. The clamp keeps
// drags outside the plot on the control's range ends.
void WriteNormalized(dsp::Patch& patch, dsp::ControlId id, float position) {
  if (id == dsp::kNoControl) return;
  dsp::WriteControl(patch, id, dsp::ControlFromNormalized(id, std::clamp(position, 0.0f, 1.0f)));
}

// Formats the control's current value with the shared value-text rules.
juce::String ValueText(const dsp::Patch& patch, dsp::ControlId id) {
  return ControlValueText(patch, id, dsp::ReadControl(patch, id));
}

// Returns an empty string for ids with no catalogue descriptor, so read-outs simply drop the name.
juce::String CatalogueName(dsp::ControlId id) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  if (descriptor == nullptr) return {};
  return juce::String::fromUTF8(descriptor->name.data(), static_cast<int>(descriptor->name.size()));
}

// Maps a coordinate to a 0..1 fraction of a span, clamped at both ends. The length floor of 1
// avoids dividing by zero when the editor is collapsed to a zero-sized plot.
float Unit(float value, float start, float length) {
  return std::clamp((value - start) / std::max(length, 1.0f), 0.0f, 1.0f);
}

// Draws a baseline along the plot bottom with small ticks at the left edge, centre and right edge.
void Grid(juce::Graphics& g, juce::Rectangle<float> plot) {
  g.setColour(PaletteColour(PaletteRole::Line).withAlpha(0.7f));
  const float bottom = plot.getBottom();
  g.fillRect(plot.getX(), bottom, plot.getWidth(), 1.0f);
  for (const float x : {plot.getX(), plot.getCentreX(), plot.getRight()})
    g.fillRect(x, bottom - 3.0f, 1.0f, 5.0f);
}

// Read-outs in narrow editors squeeze a little before they lose characters.
constexpr float kTightestSqueeze = 0.6f;

// Single-line or multi-line fitted text that may squeeze horizontally to kTightestSqueeze before
// it truncates.
void DrawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
              juce::Justification justification, int lines) {
  g.drawFittedText(text, area.toNearestInt(), justification, lines, kTightestSqueeze);
}

}  // namespace

// ---- geometry and edits ------------------------------------------------------------------------

juce::Rectangle<float> VisualEditorPlot(int area, int width, int height, bool filterEnvelope) {
  // Example: width 300 leaves 300 - 28 - 12 = 260. Each subtraction is floored at zero so tiny
  // editors give empty plots rather than negative ones.
  const int plotWidth = std::max(std::max(width - 28, 0) - 12, 0);
  const int inner = std::max(height - 16, 0);
  // Space reserved under the plot for read-outs: one line in short editors, two otherwise.
  const int below = height < kCaptionHeight ? 26 : 52;
  int top = 0;
  int plotHeight = 0;
  // SHAPE splits the height into two halves when both envelopes fit. Example: height 250 gives
  // inner 234 and half 117, so the amp plot starts at 34 and the filter plot at 8 + 234 - 117 + 26
  // = 151. Both are 117 - 22 - 25 - 8 = 62 high.
  if (area == static_cast<int>(VisualArea::Shape) && height >= kVisualTwoEnvelopeHeight) {
    const int half = inner / 2;
    top = (filterEnvelope ? 8 + inner - half : 8) + 26;
    plotHeight = std::max(std::max(std::max(half - 22, 0) - 25, 0) - 8, 0);
  } else {
    // Title band above the plot: SHAPE always keeps its envelope title, short editors in other
    // areas drop the caption, and tall ones reserve 18 pixels for it.
    const int band = area == static_cast<int>(VisualArea::Shape) ? 22
                     : height < kCaptionHeight                   ? 0
                                                                 : 18;
    top = 8 + band + 3;
    // Example: a FILTER editor 200 high gets inner 184, band 18 and below 52, so the plot starts
    // at 29 and is 184 - 18 - 52 - 6 = 108 high.
    plotHeight = std::max(std::max(std::max(inner - band, 0) - below, 0) - 6, 0);
  }
  return {20.0f, static_cast<float>(top), static_cast<float>(plotWidth),
          static_cast<float>(plotHeight)};
}

// SPACE lists the effect rows and MIX lists the display sources. Every other area has no rows,
// which the press and draw code use to skip row handling.
int VisualRowCount(int area) {
  if (area == static_cast<int>(VisualArea::Space)) return static_cast<int>(kFxIds.size());
  if (area == static_cast<int>(VisualArea::Mix))
    return static_cast<int>(performance::kDisplaySources.size());
  return 0;
}

// Splits the plot height evenly among the rows. Example: plot top 29, height 100, 5 rows, y = 75
// gives 0.46 × 5 = 2.3, which selects row 2. Positions above or below the plot clamp to the first
// or last row.
int VisualRowAt(juce::Rectangle<float> plot, int rows, float y) {
  if (rows <= 0) return 0;
  const float v = Unit(y, plot.getY(), plot.getHeight());
  return std::clamp(static_cast<int>(std::floor(v * static_cast<float>(rows))), 0, rows - 1);
}

// Out-of-range rows yield kNoControl, which WriteNormalized and the drawing code treat as nothing
// to write or a zero rail. In MIX a row writes the level of its display source.
dsp::ControlId VisualRowControl(int area, int row) {
  if (row < 0 || row >= VisualRowCount(area)) return dsp::kNoControl;
  const auto r = static_cast<std::size_t>(row);
  if (area == static_cast<int>(VisualArea::Space)) return kFxIds[r];
  return performance::kLevels[performance::kDisplaySources[r]];
}

namespace {

// The row's flag in a patch or a const patch.
template <typename PatchRecord>
auto RowFlag(PatchRecord& patch, int area, int row) -> decltype(&patch.fx.tone_enabled) {
  // The return type is bool* for a patch and const bool* for a const patch, so one body serves
  // both VisualRowOn and ToggleVisualRow. It yields null for rows outside the area.
  if (row < 0 || row >= VisualRowCount(area)) return nullptr;
  if (area == static_cast<int>(VisualArea::Mix))
    return &patch.mix.engine[performance::kDisplaySources[static_cast<std::size_t>(row)]].enabled;
  // Order matches kFxIds and kFxNames, so a row's switch, amount and caption all refer to the same
  // effect.
  const std::array<decltype(&patch.fx.tone_enabled), 5> flags = {
      &patch.fx.saturation_enabled, &patch.fx.tone_enabled, &patch.fx.chorus_enabled,
      &patch.fx.delay_enabled, &patch.fx.reverb_enabled};
  return flags[static_cast<std::size_t>(row)];
}

}  // namespace

// A row with no flag reads as off.
bool VisualRowOn(const dsp::Patch& patch, int area, int row) {
  const bool* flag = RowFlag(patch, area, row);
  return flag != nullptr && *flag;
}

// Does nothing for rows without a flag.
void ToggleVisualRow(dsp::Patch& patch, int area, int row) {
  if (bool* flag = RowFlag(patch, area, row)) *flag = !*flag;
}

// Returns an empty caption for rows outside the area.
const char* VisualRowName(int area, int row) {
  if (row < 0 || row >= VisualRowCount(area)) return "";
  const auto r = static_cast<std::size_t>(row);
  if (area == static_cast<int>(VisualArea::Space)) return kFxNames[r];
  return performance::kEngineNames[performance::kDisplaySources[r]];
}

// The bus filter has one fixed cutoff. A layer filter's cutoff is the first id of that source's
// filter block, and its resonance is always the next id.
dsp::ControlId VisualFilterCutoff(bool busFilter, std::size_t source) {
  if (busFilter) return kVisualBusCutoff;
  return performance::kFilterStarts[std::min(source, kLastSource)];
}

// The bus filter takes its model and mode from the patch's filter section. A layer filter takes
// them from that source's mix entry.
dsp::FilterType VisualFilterType(const dsp::Patch& patch, bool busFilter, std::size_t source) {
  if (busFilter) return dsp::FilterTypeFor(patch.filter.model, patch.filter.mode);
  const dsp::EngineMix& mix = patch.mix.engine[std::min(source, kLastSource)];
  return dsp::FilterTypeFor(mix.filter_model, mix.filter_mode);
}

// Scales the envelope's fractional points onto the plot, with x measured from the left edge and y
// from the top.
std::array<juce::Point<float>, 4> VisualEnvelopePixels(const dsp::Patch& patch, std::size_t source,
                                                       bool filter, juce::Rectangle<float> plot) {
  auto points = performance::EnvelopePoints(patch, source, filter);
  for (auto& p : points)
    p = {plot.getX() + p.x * plot.getWidth(), plot.getY() + p.y * plot.getHeight()};
  return points;
}

// The strict comparison keeps the lower index when two points are equally far, for example when
// stages collapse onto the same pixel.
int NearestVisualHandle(const std::array<juce::Point<float>, 4>& points, juce::Point<float> at) {
  int nearest = 0;
  float best = at.getDistanceFrom(points[0]);
  for (int i = 1; i < 4; ++i) {
    const float distance = at.getDistanceFrom(points[static_cast<std::size_t>(i)]);
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

dsp::ControlId VisualMenuControl(int area, std::size_t source, bool busFilter, bool filterEnvelope,
                                 int handle, int row) {
  // A pop-up click maps each area to the single control its drag mainly moves, so the menu acts on
  // what the pointer would edit.
  const std::size_t s = std::min(source, kLastSource);
  switch (static_cast<VisualArea>(area)) {
    case VisualArea::Motion:
      return kVisualLfoRate;
    case VisualArea::Shape: {
      const dsp::ControlId first =
          filterEnvelope ? performance::kFilterStarts[s] : performance::kAmpStarts[s];
      // Handles 0..3 are the four envelope stages. The filter envelope's stages begin two ids past
      // the filter block start, after cutoff and resonance, matching DrawEnvelope's read-outs.
      if (first == dsp::kNoControl || handle < 0 || handle > 3) return dsp::kNoControl;
      return static_cast<dsp::ControlId>(first + (filterEnvelope ? 2 : 0) + handle);
    }
    case VisualArea::Filter:
      return VisualFilterCutoff(busFilter, s);
    case VisualArea::Space:
    case VisualArea::Mix:
      return VisualRowControl(area, row);
    case VisualArea::Source:
      return performance::SourceDragControlsFor(s).horizontal;
  }
  return dsp::kNoControl;
}

void ApplyVisualEdit(dsp::Patch& patch, const VisualEditTarget& target, juce::Rectangle<float> plot,
                     juce::Point<float> position) {
  // Fractions of the plot from its left and top edges. Vertical edits use 1 - v so a higher
  // pointer gives a larger value.
  const float u = Unit(position.x, plot.getX(), plot.getWidth());
  const float v = Unit(position.y, plot.getY(), plot.getHeight());
  const std::size_t s = std::min(target.source, kLastSource);
  switch (static_cast<VisualArea>(target.area)) {
    case VisualArea::Source:
      performance::DragSource(patch, s, {u, v});
      break;
    case VisualArea::Filter: {
      const dsp::ControlId cutoff = VisualFilterCutoff(target.busFilter, s);
      if (cutoff == dsp::kNoControl) break;
      // Shaping a switched-off layer filter means the musician wants to hear it.
      if (!target.busFilter) patch.mix.engine[s].filter_enabled = true;
      // Horizontal position sets the cutoff and vertical position sets the resonance, which is the
      // same mapping DrawFilter uses to place its grip.
      WriteNormalized(patch, cutoff, u);
      WriteNormalized(patch, static_cast<dsp::ControlId>(cutoff + 1), 1.0f - v);
      break;
    }
    case VisualArea::Shape:
      performance::DragEnvelope(patch, s, target.filterEnvelope, target.handle, {u, v});
      break;
    case VisualArea::Motion:
      WriteNormalized(patch, kVisualLfoRate, u);
      WriteNormalized(patch, kVisualLfoDepth, 1.0f - v);
      break;
    case VisualArea::Space:
    case VisualArea::Mix: {
      // The row comes from the pointer's height, so a drag that wanders vertically moves to the
      // neighbouring row's rail.
      const int row = VisualRowAt(plot, VisualRowCount(target.area), position.y);
      // Same span DrawRows gives the rail on wide plots. Example: plot x 20, width 260, press at x
      // 226 gives (226 - 20 - 106) / (260 - 112) ≈ 0.68.
      const float rail = std::clamp((position.x - plot.getX() - kVisualRailStart) /
                                        std::max(plot.getWidth() - kVisualRailShrink, 1.0f),
                                    0.0f, 1.0f);
      WriteNormalized(patch, VisualRowControl(target.area, row), rail);
      break;
    }
  }
}

float VisualSourceValue(const dsp::Patch& patch, std::size_t source, float t) {
  // theta covers four sine cycles across the plot, and f is the 0..1 phase within the current
  // cycle, used for the ramp and the pulse.
  const float theta = 4.0f * kTwoPi * t;
  const float scaled = 4.0f * t;
  const float f = scaled - std::floor(scaled);
  const auto read = [&patch](int id) { return dsp::ReadControl(patch, dsp::ControlId(id)); };
  switch (source) {
    case 0:
      // Sum of a sine, a ramp and a pulse, each scaled by a control. The pulse is high while the
      // phase is below another control's value, so that value sets its duty.
      return read(2) * std::sin(theta) + read(3) * (2.0f * f - 1.0f) +
             read(4) * (f < read(7) ? 1.0f : -1.0f);
    case 1:
      // Phase modulation: the sine's phase is offset by a second sine at a ratio of theta, scaled
      // by a depth control.
      return std::sin(theta + std::sin(theta * read(25)) * read(46));
    case 2: {
      // Additive series of up to 24 harmonics, where harmonic k has amplitude 1/k^slope. Zero
      // partials gives a flat line, and the 0.45 factor scales the sum down.
      const int partials = std::clamp(static_cast<int>(read(58)), 0, 24);
      const float slope = read(59);
      float sum = 0.0f;
      for (int k = 1; k <= partials; ++k)
        sum += std::sin(static_cast<float>(k) * theta) / std::pow(static_cast<float>(k), slope);
      return 0.45f * sum;
    }
    case 4: {
      // The table index is clamped to the last known table so any stored value picks a valid
      // table.
      const int table = std::clamp(static_cast<int>(read(202)), 0,
                                   static_cast<int>(dsp::WavetableTable::Digital));
      return dsp::SampleWavetablePreview(static_cast<dsp::WavetableTable>(table), read(203), t);
    }
    // Sources without a sketch formula draw a flat centre line.
    default:
      return 0.0f;
  }
}

float VisualSketchHeight(float value) {
  // A value that is not a number draws on the centre line rather than off the plot.
  if (!std::isfinite(value)) return 0.5f;
  // Values outside ±1 pin to the same heights as ±1 (0.5 ∓ 0.38), so clipping shows at the plot
  // edges. Example: 1 → 0.12, 0 → 0.5, -1 → 0.88.
  if (value < -1.0f) return 0.88f;
  if (value > 1.0f) return 0.12f;
  return 0.5f - 0.38f * value;
}

// ---- the component -----------------------------------------------------------------------------

VisualEditor::VisualEditor() {
  // Presses on the editor do not take keyboard focus from other components.
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
}

void VisualEditor::SetPatch(const dsp::Patch& next, std::size_t nextSource) {
  patch = next;
  // The source is clamped here so every later lookup in this component stays within the source
  // tables.
  source = std::min(nextSource, kLastSource);
  repaint();
}

juce::Rectangle<float> VisualEditor::Plot(bool filter) const {
  return VisualEditorPlot(area, getWidth(), getHeight(), filter);
}

juce::Colour VisualEditor::Accent() const {
  // A transparent accent means no override, so the source's theme colour is used.
  return accent.isTransparent() ? visual::Colour(static_cast<unsigned>(source)) : accent;
}

void VisualEditor::EditAt(juce::Point<float> position) {
  // Uses the plot of the envelope chosen at press time, so a drag keeps editing the same envelope
  // and handle even if it crosses into the other half.
  ApplyVisualEdit(patch, {area, source, busFilter, filterEnvelope, handle}, Plot(filterEnvelope),
                  position);
  repaint();
  if (onEdit) onEdit(patch);
}

void VisualEditor::mouseDown(const juce::MouseEvent& event) {
  // Cleared first so a menu click, a press outside the plot or a dot toggle never leaves a stale
  // drag highlighted.
  dragging = false;
  const juce::Point<float> at = event.position;
  if (area == static_cast<int>(VisualArea::Shape)) {
    // The lower half of a tall editor selects the filter envelope. This must be decided before the
    // plot is computed, because the plot depends on it, and the handle is the stage nearest the
    // press.
    filterEnvelope =
        getHeight() >= kVisualTwoEnvelopeHeight && at.y > static_cast<float>(getHeight()) / 2.0f;
    handle = NearestVisualHandle(
        VisualEnvelopePixels(patch, source, filterEnvelope, Plot(filterEnvelope)), at);
  } else {
    filterEnvelope = false;
  }
  const juce::Rectangle<float> plot = Plot(filterEnvelope);
  const int rows = VisualRowCount(area);
  // A pop-up click opens a control's menu even outside the plot, using the row under the pointer
  // in row areas.
  if (IsContextClick(event.mods)) {
    const dsp::ControlId id = VisualMenuControl(area, source, busFilter, filterEnvelope, handle,
                                                VisualRowAt(plot, rows, at.y));
    if (onControlMenu && id != dsp::kNoControl) onControlMenu(id, this);
    return;
  }
  if (!plot.contains(at)) return;
  // A press in the dot strip at the left of a row list toggles that row's switch and starts no
  // drag.
  if (rows > 0 && at.x < plot.getX() + kVisualDotWidth) {
    ToggleVisualRow(patch, area, VisualRowAt(plot, rows, at.y));
    if (onEdit) onEdit(patch);
    repaint();
    return;
  }
  dragging = true;
  EditAt(at);
}

void VisualEditor::mouseDrag(const juce::MouseEvent& event) {
  // Drags that carry the pop-up modifier are ignored so they cannot write values.
  if (dragging && !IsContextClick(event.mods)) EditAt(event.position);
}

void VisualEditor::mouseUp(const juce::MouseEvent&) {
  dragging = false;
  // Repaints so grips drop their pressed look.
  repaint();
}

// ---- painting ----------------------------------------------------------------------------------

void VisualEditor::paint(juce::Graphics& g) {
  switch (static_cast<VisualArea>(area)) {
    case VisualArea::Source:
      DrawSource(g);
      break;
    case VisualArea::Filter:
      DrawFilter(g);
      break;
    case VisualArea::Shape:
      DrawEnvelope(g, false);
      // The filter envelope is drawn only at the same height threshold that VisualEditorPlot and
      // mouseDown use to stack it.
      if (getHeight() >= kVisualTwoEnvelopeHeight) DrawEnvelope(g, true);
      break;
    case VisualArea::Space:
    case VisualArea::Mix:
      DrawRows(g);
      break;
    case VisualArea::Motion:
      DrawLfo(g);
      break;
  }
}

void VisualEditor::DrawSource(juce::Graphics& g) {
  const juce::Rectangle<float> plot = Plot(false);
  Grid(g, plot);
  juce::Path curve;
  for (int i = 0; i <= kSketchSteps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kSketchSteps);
    const juce::Point<float> p{
        plot.getX() + t * plot.getWidth(),
        plot.getY() + VisualSketchHeight(VisualSourceValue(patch, source, t)) * plot.getHeight()};
    if (i == 0)
      curve.startNewSubPath(p);
    else
      curve.lineTo(p);
  }
  visual::DrawDataRibbon(g, curve, plot, Accent(), 5.0f);

  // Tall editors show the caption above the plot and allow a two-line read-out under it, while
  // short ones keep one line.
  const bool tall = getHeight() >= kCaptionHeight;
  if (tall) {
    g.setColour(PaletteColour(PaletteRole::MutedInk));
    g.setFont(Font(11.0f, false));
    DrawText(g, visual_editor_text::kSourceCaption,
             {plot.getX(), plot.getY() - 22.0f, plot.getWidth(), 20.0f},
             juce::Justification::centredLeft, 1);
  }
  const performance::SourceDragControls controls = performance::SourceDragControlsFor(source);
  // The read-out names both drag controls and their values, horizontal first.
  const juce::String readout = CatalogueName(controls.horizontal) + " " +
                               ValueText(patch, controls.horizontal) +
                               visual_editor_text::kSourceJoin + CatalogueName(controls.vertical) +
                               " " + ValueText(patch, controls.vertical);
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(Font(11.0f, false));
  DrawText(g, readout,
           {plot.getX(), plot.getBottom() + 5.0f, plot.getWidth(), tall ? 36.0f : 20.0f},
           juce::Justification::centred, tall ? 2 : 1);
}

void VisualEditor::DrawFilter(juce::Graphics& g) {
  const juce::Rectangle<float> plot = Plot(false);
  Grid(g, plot);
  const dsp::ControlId cutoffId = VisualFilterCutoff(busFilter, source);
  // Draws only the grid when no cutoff control exists.
  if (cutoffId == dsp::kNoControl) return;
  const auto resonanceId = static_cast<dsp::ControlId>(cutoffId + 1);
  const float cutoff = Normalized(patch, cutoffId);
  const float resonance = Normalized(patch, resonanceId);
  const dsp::FilterType type = VisualFilterType(patch, busFilter, source);

  juce::Path curve;
  for (int j = 0; j <= kCurveSteps; ++j) {
    const float x = static_cast<float>(j) / static_cast<float>(kCurveSteps);
    const juce::Point<float> p{
        plot.getX() + x * plot.getWidth(),
        plot.getY() + performance::FilterCurveY(type, cutoff, resonance, x) * plot.getHeight()};
    if (j == 0)
      curve.startNewSubPath(p);
    else
      curve.lineTo(p);
  }
  const juce::Colour colour = Accent();
  visual::DrawDataRibbon(g, curve, plot, colour, 7.0f);
  // The grip sits at the cutoff fraction across and the resonance height, the inverse of the drag
  // mapping, so it follows the pointer.
  visual::DrawFoldedGrip(
      g,
      {plot.getX() + cutoff * plot.getWidth(), plot.getY() + (1.0f - resonance) * plot.getHeight()},
      15.0f, colour, dragging, false);

  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(Font(12.0f, false));
  DrawText(g,
           ValueText(patch, cutoffId) + visual_editor_text::kResonanceJoin +
               ValueText(patch, resonanceId),
           {plot.getX(), plot.getBottom() + 10.0f, plot.getWidth(), 25.0f},
           juce::Justification::centred, 1);
  if (getHeight() >= kCaptionHeight) {
    g.setColour(PaletteColour(PaletteRole::MutedInk));
    g.setFont(Font(11.0f, false));
    DrawText(g,
             juce::String(visual_editor_text::kFilterNames[static_cast<std::size_t>(type)]) +
                 visual_editor_text::kGuideSuffix,
             {plot.getX(), plot.getY() - 22.0f, plot.getWidth(), 20.0f},
             juce::Justification::centredLeft, 1);
  }
}

void VisualEditor::DrawEnvelope(juce::Graphics& g, bool filter) {
  const juce::Rectangle<float> plot = Plot(filter);
  Grid(g, plot);
  const auto points = VisualEnvelopePixels(patch, source, filter, plot);
  juce::Path path;
  // The path starts at the bottom-left corner so the ribbon rises from zero into the first
  // envelope point.
  path.startNewSubPath(plot.getBottomLeft());
  for (const auto& p : points) path.lineTo(p);
  const juce::Colour colour = Accent();
  visual::DrawDataRibbon(
      g, path, plot.withY(plot.getY() - 1.0f).withHeight(plot.getHeight() + 2.0f), colour, 7.0f);
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  g.setColour(muted.withAlpha(0.3f));
  // Faint vertical guide at the third point's x position.
  g.fillRect(points[2].x, plot.getY(), 1.0f, plot.getHeight());
  for (int i = 0; i < 4; ++i)
    visual::DrawFoldedGrip(g, points[static_cast<std::size_t>(i)], 13.0f, colour,
                           dragging && filterEnvelope == filter && handle == i, false);

  g.setColour(muted);
  g.setFont(Font(11.0f, true));
  DrawText(
      g, filter ? visual_editor_text::kFilterEnvelopeTitle : visual_editor_text::kAmpEnvelopeTitle,
      {plot.getX(), plot.getY() - 23.0f, plot.getWidth(), 20.0f}, juce::Justification::centredLeft,
      1);

  const std::size_t s = std::min(source, kLastSource);
  const dsp::ControlId first = filter ? performance::kFilterStarts[s] : performance::kAmpStarts[s];
  if (first == dsp::kNoControl) return;
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(Font(11.0f, false));
  // Splits the width into four whole-pixel columns, one read-out per stage in A, D, S, R order.
  const float column = std::floor(plot.getWidth() / 4.0f);
  for (int i = 0; i < 4; ++i) {
    const auto id = static_cast<dsp::ControlId>(first + (filter ? 2 : 0) + i);
    DrawText(g,
             visual_editor_text::kStagePrefixes[static_cast<std::size_t>(i)] + ValueText(patch, id),
             // Neighbouring values keep a gap between them however narrow the columns get.
             juce::Rectangle<float>{plot.getX() + column * static_cast<float>(i),
                                    plot.getBottom() + 5.0f, column, 20.0f}
                 .reduced(2.0f, 0.0f),
             juce::Justification::centred, 1);
  }
}

void VisualEditor::DrawLfo(juce::Graphics& g) {
  const juce::Rectangle<float> plot = Plot(false);
  Grid(g, plot);
  const dsp::LfoParams& lfo = patch.mod.lfo[0];
  const float rate = dsp::ReadControl(patch, kVisualLfoRate);
  const float depth = dsp::ReadControl(patch, kVisualLfoDepth);
  // The number of cycles shown grows with the raw rate value. Example: rate 5 gives 1 + 0.2 × 5 =
  // 2 cycles across the plot.
  const float cycles = 1.0f + 0.2f * rate;
  juce::Path curve;
  for (int j = 0; j <= kCurveSteps; ++j) {
    const float x = static_cast<float>(j) / static_cast<float>(kCurveSteps);
    const float e = dsp::EvaluateLfo(lfo.shape, lfo.phase + x * cycles);
    // Depth scales the swing around the centre up to 40% of the plot height in each direction. A
    // non-finite result falls back to the centre line.
    float height = 0.5f - 0.4f * depth * e;
    if (!std::isfinite(height)) height = 0.5f;
    const juce::Point<float> p{plot.getX() + x * plot.getWidth(),
                               plot.getY() + height * plot.getHeight()};
    if (j == 0)
      curve.startNewSubPath(p);
    else
      curve.lineTo(p);
  }
  visual::DrawDataRibbon(g, curve, plot, Accent(), 5.0f);
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(Font(12.0f, false));
  DrawText(g,
           visual_editor_text::kLfoPrefix + ValueText(patch, kVisualLfoRate) +
               visual_editor_text::kLfoJoin + ValueText(patch, kVisualLfoDepth),
           {plot.getX(), plot.getBottom() + 10.0f, plot.getWidth(), 25.0f},
           juce::Justification::centred, 1);
}

void VisualEditor::DrawRows(juce::Graphics& g) {
  const juce::Rectangle<float> plot = Plot(false);
  Grid(g, plot);
  const int rows = VisualRowCount(area);
  // paint calls this only in SPACE and MIX, so rows is 5 or 4 here. Each row loses 8 pixels of
  // padding to form the bar height.
  const float rowHeight = plot.getHeight() / static_cast<float>(rows);
  const float bar = std::max(rowHeight - 8.0f, 0.0f);
  const float inner = std::max(plot.getWidth() - 12.0f, 0.0f);
  // Layout runs from left to right: a 6-pixel margin, up to 18 pixels for the dot, a caption up to
  // 82 wide, then the rail. On wide plots the rail starts 106 pixels in and is 112 narrower than
  // the plot, matching ApplyVisualEdit.
  const float captionX = plot.getX() + 6.0f + std::min(inner, 18.0f);
  const float captionWidth = std::min(inner - std::min(inner, 18.0f), 82.0f);
  const float railX = captionX + captionWidth;
  const float railWidth = std::max(plot.getX() + 6.0f + inner - railX, 0.0f);
  const juce::Colour colour = Accent();
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  const juce::Colour line = PaletteColour(PaletteRole::Line);
  // Grip size follows the row height but stays between 7 and 13 pixels.
  const float grip = std::clamp(rowHeight - 3.0f, 7.0f, 13.0f);
  for (int i = 0; i < rows; ++i) {
    const float top = plot.getY() + static_cast<float>(i) * rowHeight + 4.0f;
    const bool on = VisualRowOn(patch, area, i);
    g.setColour(on ? PaletteColour(PaletteRole::Accent) : muted);
    g.fillEllipse(plot.getX() + 6.0f, top + bar / 2.0f - 4.0f, 8.0f, 8.0f);
    g.setColour(ink);
    g.setFont(Font(10.0f, true));
    DrawText(g, VisualRowName(area, i), {captionX, top, captionWidth, bar},
             juce::Justification::centredLeft, 1);
    const juce::Rectangle<float> rail{railX, top + 0.32f * bar, railWidth,
                                      std::max(bar - 0.64f * bar, 0.0f)};
    g.setColour(line);
    g.fillRoundedRectangle(rail, 3.0f);
    const dsp::ControlId id = VisualRowControl(area, i);
    const float value = id == dsp::kNoControl ? 0.0f : Normalized(patch, id);
    // Rows that are switched off keep their rail and grip visible but faded.
    g.setColour(colour.withAlpha(on ? 0.8f : 0.25f));
    g.fillRoundedRectangle(rail.withWidth(rail.getWidth() * value), 3.0f);
    visual::DrawFoldedGrip(g, {rail.getX() + rail.getWidth() * value, rail.getCentreY()}, grip,
                           colour.withAlpha(on ? 1.0f : 0.4f), dragging, false);
  }
  g.setColour(muted);
  g.setFont(Font(11.0f, false));
  DrawText(g, visual_editor_text::kRowsCaption,
           {plot.getX(), plot.getBottom() + 10.0f, plot.getWidth(), 25.0f},
           juce::Justification::centred, 1);
}

}  // namespace vantorel::desktop
