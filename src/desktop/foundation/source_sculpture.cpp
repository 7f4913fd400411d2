/*
 * Draws one sound source as a shaded body carrying six grab handles and edits that source's
 * controls by dragging. Unless compact, readout boxes sit below the body in one row or two.
 * SetPatch keeps a private copy of the patch and the shown source. Handles maps the handles to
 * that source's control ids. MaterialState reads their normalized values plus the drag offsets,
 * and Outline turns that into the points that the body path, handle points, hit testing and
 * painting all share. A press chooses a handle through Hit; dragging writes the control into the
 * copy and reports it through onControlEdit, between onGesture(true) and onGesture(false). All
 * geometry is recomputed from the component size on each call.
 */
#include "desktop/foundation/source_sculpture.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop::visual_v2 {
namespace {

// SetPatch clamps the source index to 0..kSourceCount - 1, and every per-source table is read at
// that index.
constexpr std::size_t kSourceCount = 5;
// The sample count passed to SourceMaterial; HandlePointOn picks an outline point by position
// times this count.
constexpr int kResolution = 220;
// Below this width the readout boxes wrap into two rows of three.
constexpr int kNarrowWidth = 740;
// Largest pixel distance at which a press still grabs a handle point.
constexpr float kHandleReach = 26.0f;
// Handle 3 does not use this caption; Handles takes it from kCharacterCaptions for the shown
// source.
constexpr const char* kCaptions[kSculptureHandleCount] = {"GAIN",  "FILTER", "RESONANCE",
                                                          "SHAPE", "MOTION", "TONE"};
// The character control's caption per source.
constexpr const char* kCharacterCaptions[kSourceCount] = {"SHAPE", "INTERACT", "SPECTRUM",
                                                          "DENSITY", "POSITION"};
// Handle controls per source; the retired source only has its density behind handle 3.
constexpr std::uint16_t kHandleControls[kSourceCount][kSculptureHandleCount] = {
    {73, 89, 90, 7, 187, 81},       {74, 100, 101, 39, 189, 82},    {75, 111, 112, 59, 191, 83},
    {226, 226, 226, 203, 226, 226}, {205, 212, 213, 203, 222, 207},
};
// Header title per source, drawn at the top left in paint.
constexpr const char* kTitles[kSourceCount] = {"SUBTRACTIVE", "FM", "ADDITIVE", "", "WAVETABLE"};
constexpr const char* kSubtitles[kSourceCount] = {
    "Warm, continuous analogue folds", "Interlocking carrier and modulator",
    "A crown of harmonic partials", "A dispersed cloud of sound", "Continuous wavetable motion"};
// The material family each source's layers are painted with.
constexpr ui::material::Kind kMaterialKinds[kSourceCount] = {
    ui::material::Kind::kSubtractive, ui::material::Kind::kFm, ui::material::Kind::kAdditive,
    ui::material::Kind::kSubtractive, ui::material::Kind::kSubtractive};
// Returned by ControlRole for each handle index.
constexpr ui::ElasticRole kHandleRoles[kSculptureHandleCount] = {
    ui::ElasticRole::kLevel,   ui::ElasticRole::kCutoff, ui::ElasticRole::kResonance,
    ui::ElasticRole::kGeneric, ui::ElasticRole::kWidth,  ui::ElasticRole::kTone};
const juce::Colour kAccent(ui::kAccentArgb);

juce::Colour Role(ui::SurfaceTheme theme, ui::PaletteRole role) {
  return juce::Colour(ui::PaletteArgb(theme, role));
}

// The clamp keeps any index in the table: -1 reads handle 0's position and 9 reads handle 5's.
float Position(int handle) {
  return ui::kSourceHandlePositions[static_cast<std::size_t>(std::clamp(handle, 0, 5))];
}

}  // namespace

SourceSculpture::SourceSculpture() {
  setMouseCursor(juce::MouseCursor::DraggingHandCursor);
  setComponentID(kSourceSculptureId);
  setTooltip(kSourceSculptureTooltip);
}

SourceSculpture::~SourceSculpture() = default;

// The patch is copied, so drags edit this copy. A source index past the end is clamped; 7 becomes
// 4.
void SourceSculpture::SetPatch(const dsp::Patch& next, std::size_t shownSource) {
  patch = next;
  source = std::min(shownSource, kSourceCount - 1);
  repaint();
}

void SourceSculpture::SetSignalLevel(float linearPeak) {
  // The square root lifts quiet peaks: 0.25 becomes 0.5 and 0.01 becomes 0.1. Negative input
  // becomes 0, the result is capped at 1, and non-finite input becomes 0.
  const float next =
      std::isfinite(linearPeak) ? std::min(std::sqrt(std::max(linearPeak, 0.0f)), 1.0f) : 0.0f;
  // Small movements are not worth a repaint of the shaded body; silence always is.
  if (std::abs(next - level) >= 0.018f || (next == 0.0f && level > 0.0f)) {
    // The level is stored even while hidden, so the next paint is current; only a showing
    // component repaints.
    level = next;
    if (isShowing()) repaint();
  }
}

void SourceSculpture::SetCompact(bool strip) {
  // A repeated call with the same form returns without repainting.
  if (compact == strip) return;
  compact = strip;
  repaint();
}

ui::SurfaceTheme SourceSculpture::ShownTheme() const {
  return ThemeStorage();
}

std::array<SculptureHandle, kSculptureHandleCount> SourceSculpture::Handles() const {
  std::array<SculptureHandle, kSculptureHandleCount> handles;
  for (std::size_t k = 0; k < kSculptureHandleCount; ++k) {
    handles[k].id = static_cast<dsp::ControlId>(kHandleControls[source][k]);
    // Handle 3 is the character control, so its caption changes with the source.
    handles[k].caption = k == 3 ? kCharacterCaptions[source] : kCaptions[k];
    handles[k].position = ui::kSourceHandlePositions[k];
  }
  return handles;
}

float SourceSculpture::NormalizedValue(dsp::ControlId id) const {
  // Reads from the private copy, which already holds the values of a drag in progress.
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

ui::SourceMaterialState SourceSculpture::MaterialState() const {
  const auto handles = Handles();
  ui::SourceMaterialState state;
  state.gain = NormalizedValue(handles[0].id);
  state.filter = NormalizedValue(handles[1].id);
  state.resonance = NormalizedValue(handles[2].id);
  state.character = NormalizedValue(handles[3].id);
  state.motion = NormalizedValue(handles[4].id);
  state.tone = NormalizedValue(handles[5].id);
  state.activeHandle = active;
  const juce::Rectangle<float> field = Field();
  const float width = static_cast<float>(getWidth());
  // The pull is how far the current drag has moved from its press, scaled and clamped to -1..1. At
  // 400 px wide the divisor is 364, so a 72.8 px drag right gives a full pull of 1. With a 200 px
  // field, 25 px up gives pullY 0.5. The width guard keeps the divisor positive.
  if (width > 36.0f)
    state.pullX = std::clamp((dragPoint.x - pressPoint.x) / (width - 36.0f) * 5.0f, -1.0f, 1.0f);
  if (field.getHeight() > 0.0f)
    state.pullY = std::clamp((pressPoint.y - dragPoint.y) / field.getHeight() * 4.0f, -1.0f, 1.0f);
  return state;
}

bool SourceSculpture::Narrow() const {
  return getWidth() < kNarrowWidth;
}

float SourceSculpture::HeaderHeight() const {
  // Height minus a 10 px margin, held to 0..50: a height of 300 gives 50, a height of 40 gives 30.
  return static_cast<float>(std::min(std::max(getHeight() - 10, 0), 50));
}

juce::Rectangle<float> SourceSculpture::Field() const {
  // Space kept below the body for readout boxes: none when compact, 103 px for two narrow rows, 68
  // px for one wide row. At 800 by 300, not compact: t is 50, rest is 240, and the field is (18,
  // 55, 764, 172). When rest is smaller than the strip, the field height is 0.
  const int strip = compact ? 0 : Narrow() ? 103 : 68;
  const int t = static_cast<int>(HeaderHeight());
  const int rest = std::max(getHeight() - 10, 0) - t;
  const int f = rest - std::min(rest, strip);
  return juce::Rectangle<int>(18, 5 + t, std::max(getWidth() - 36, 0), f).toFloat();
}

juce::Rectangle<int> SourceSculpture::ControlBounds(int handle) const {
  const bool narrow = Narrow();
  const int columns = narrow ? 3 : 6;
  const int i = std::clamp(handle, 0, 5);
  const int column = i % columns;
  const int row = i / columns;
  // Box width shares the width left after 12 px margins and 8 px gaps. At 800 px wide, (800 - 24 -
  // 40) / 6 gives 122, and box 2 starts at x 272. At 600 px there are three columns 186 wide, and
  // the second row sits 48 px lower.
  const int width = (getWidth() - 24 - 8 * (columns - 1)) / columns;
  const juce::Rectangle<float> field = Field();
  // The strip form has no readout boxes: an empty box below the body takes no clicks.
  if (compact) return {12, static_cast<int>(field.getBottom()), 0, 0};
  const int top = static_cast<int>(field.getBottom()) + 2 + row * (narrow ? 48 : 0);
  return {12 + column * (width + 8), top, width, narrow ? 46 : 62};
}

ui::ElasticRole SourceSculpture::ControlRole(int handle) {
  return kHandleRoles[static_cast<std::size_t>(std::clamp(handle, 0, 5))];
}

std::vector<ui::Point> SourceSculpture::Outline() const {
  // The wavetable source wears the subtractive family's material.
  const int family = source == 4 ? 0 : static_cast<int>(source);
  return ui::SourceMaterial(static_cast<ui::SourceKind>(family), MaterialState(), kResolution);
}

juce::Path SourceSculpture::BodyPath() const {
  const std::vector<ui::Point> outline = Outline();
  const juce::Rectangle<float> field = Field();
  juce::Path path;
  // Outline points are fractions of the field, so they scale with it.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const juce::Point<float> point(field.getX() + outline[i].x * field.getWidth(),
                                   field.getY() + outline[i].y * field.getHeight());
    if (i == 0)
      path.startNewSubPath(point);
    else
      path.lineTo(point);
  }
  path.closeSubPath();
  return path;
}

juce::Point<float> SourceSculpture::HandlePointOn(int handle,
                                                  const std::vector<ui::Point>& outline) const {
  const juce::Rectangle<float> field = Field();
  const float position = Position(handle);
  const float x = field.getX() + position * field.getWidth();
  // With no outline points the handle sits at the field's vertical centre.
  if (outline.empty()) return {x, field.getCentreY()};
  // The y comes from the outline sample at floor(position × kResolution), clamped to the last
  // point; position 0.5 gives sample 110.
  const int index =
      std::clamp(static_cast<int>(std::floor(position * static_cast<float>(kResolution))), 0,
                 std::min(kResolution, static_cast<int>(outline.size()) - 1));
  return {x, field.getY() + outline[static_cast<std::size_t>(index)].y * field.getHeight()};
}

juce::Point<float> SourceSculpture::HandlePoint(int handle) const {
  return HandlePointOn(handle, Outline());
}

juce::Rectangle<float> SourceSculpture::HandleLabelBounds(int handle) const {
  return HandleLabelBounds(handle, HandlePoint(handle).y);
}

juce::Rectangle<float> SourceSculpture::HandleLabelBounds(int handle, float handleY) const {
  const int k = std::clamp(handle, 0, 5);
  const float position = Position(k);
  // The label may extend to the midpoint toward each neighbour, with 0 and 1 as the outer bounds
  // for the end handles. Its half-width is the nearer of the two distances minus 2 px. For a
  // handle at 0.4 between 0.2 and 0.5 in a 400 px field, half is 0.05 × 400 - 2 = 18, so the label
  // is 36 px wide.
  const float left = k == 0 ? 0.0f : (Position(k - 1) + position) / 2.0f;
  const float right = k == 5 ? 1.0f : (position + Position(k + 1)) / 2.0f;
  const juce::Rectangle<float> field = Field();
  const float half =
      std::max(std::min(right - position, position - left) * field.getWidth() - 2.0f, 0.0f);
  const float x = field.getX() + position * field.getWidth();
  // The label is 16 px tall and starts 27 px above the handle point.
  return {x - half, handleY - 27.0f, 2.0f * half, 16.0f};
}

int SourceSculpture::Hit(juce::Point<float> point) const {
  // Readout boxes are tested first, so a press inside a box always selects that box's handle.
  for (int i = 0; i < static_cast<int>(kSculptureHandleCount); ++i)
    if (ControlBounds(i).toFloat().contains(point)) return i;

  const std::vector<ui::Point> outline = Outline();
  int nearest = -1;
  float best = kHandleReach;
  // Otherwise the nearest handle point strictly within kHandleReach wins.
  for (int k = 0; k < static_cast<int>(kSculptureHandleCount); ++k) {
    const float distance = point.getDistanceFrom(HandlePointOn(k, outline));
    if (distance < best) {
      best = distance;
      nearest = k;
    }
  }
  if (nearest >= 0) return nearest;

  // A press inside the body but away from every handle goes to the handle whose x is closest; a
  // press outside the body gets -1.
  if (!BodyPath().contains(point)) return -1;
  const juce::Rectangle<float> field = Field();
  int closest = 0;
  float gap = std::abs(point.x - (field.getX() + Position(0) * field.getWidth()));
  for (int k = 1; k < static_cast<int>(kSculptureHandleCount); ++k) {
    const float d = std::abs(point.x - (field.getX() + Position(k) * field.getWidth()));
    if (d < gap) {
      gap = d;
      closest = k;
    }
  }
  return closest;
}

juce::String SourceSculpture::ValueText(dsp::ControlId id) const {
  return Readout(id, dsp::ReadControl(patch, id));
}

void SourceSculpture::EditAt(juce::Point<float> point) {
  if (active < 0) return;
  const dsp::ControlId id = Handles()[static_cast<std::size_t>(active)].id;
  // A drag that began in a box is measured against that box; any other drag is measured against
  // the whole body field.
  const juce::Rectangle<float> area = fromBox ? ControlBounds(active).toFloat() : Field();
  // The small box moves a little faster sideways and a little slower upwards than the body.
  const float across = fromBox ? 1.1f : 1.15f;
  const float up = fromBox ? 0.32f : 0.42f;
  // The new value is the start value plus the sideways and upward movement, each taken as a
  // fraction of the area and scaled, then clamped to 0..1. Dragging 100 px right across a 400 px
  // body from 0.5 gives 0.5 + 0.25 × 1.15 = 0.7875. The max(…, 1) guards a collapsed area.
  const float n =
      std::clamp(startValue + (point.x - pressPoint.x) / std::max(area.getWidth(), 1.0f) * across +
                     (pressPoint.y - point.y) / std::max(area.getHeight(), 1.0f) * up,
                 0.0f, 1.0f);
  const float value = dsp::ControlFromNormalized(id, n);
  // Writing into the private copy lets the outline and readouts follow the drag before the owner
  // publishes the patch.
  dsp::WriteControl(patch, id, value);
  if (onControlEdit) onControlEdit(id, value, true);
}

void SourceSculpture::mouseMove(const juce::MouseEvent& event) {
  const int h = Hit(event.position);
  // Repaints only when the hovered handle changes.
  if (h == hover) return;
  hover = h;
  setMouseCursor(h < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::DraggingHandCursor);
  repaint();
}

void SourceSculpture::mouseExit(const juce::MouseEvent&) {
  // During a drag the hover highlight stays, even when the pointer leaves the component.
  if (active >= 0) return;
  hover = -1;
  repaint();
}

void SourceSculpture::mouseDown(const juce::MouseEvent& event) {
  active = Hit(event.position);
  if (active < 0) return;
  const dsp::ControlId id = Handles()[static_cast<std::size_t>(active)].id;
  // A context click only reports the control and cancels the press; no gesture starts and nothing
  // is edited.
  if (IsContextClick(event.mods)) {
    if (onContextClick) onContextClick(id, this);
    active = -1;
    return;
  }
  fromBox = ControlBounds(active).toFloat().contains(event.position);
  // Both points start at the press, so the body's pull begins at zero.
  pressPoint = event.position;
  dragPoint = event.position;
  // The value at the press is the base EditAt adds movement to.
  startValue = NormalizedValue(id);
  if (onGesture) onGesture(true);
  if (onControlEdit) onControlEdit(id, dsp::ReadControl(patch, id), true);
  repaint();
}

void SourceSculpture::mouseDrag(const juce::MouseEvent& event) {
  if (active < 0) return;
  dragPoint = event.position;
  EditAt(event.position);
  repaint();
}

void SourceSculpture::mouseUp(const juce::MouseEvent& event) {
  if (active < 0) return;
  dragPoint = event.position;
  // The release position is applied first, then the final value is reported with false and the
  // gesture is closed.
  EditAt(event.position);
  const dsp::ControlId id = Handles()[static_cast<std::size_t>(active)].id;
  if (onControlEdit) onControlEdit(id, dsp::ReadControl(patch, id), false);
  active = -1;
  fromBox = false;
  if (onGesture) onGesture(false);
  // The pointer may have been released over a different handle, or none.
  hover = Hit(event.position);
  repaint();
}

void SourceSculpture::paint(juce::Graphics& g) {
  const ui::SurfaceTheme theme = ShownTheme();
  const juce::Colour ink = Role(theme, ui::PaletteRole::Ink);
  // The body of the wavetable source uses colour 3, while its readout bars use the source's own
  // index.
  const juce::Colour sourceColour =
      visual::Colour(source == 4 ? 3u : static_cast<unsigned>(source));
  const juce::Colour barColour = visual::Colour(static_cast<unsigned>(source));
  const float width = static_cast<float>(getWidth());
  const float height = static_cast<float>(getHeight());

  const float titleWidth = std::min(std::max(width - 32.0f, 0.0f), 116.0f);
  const float stripHeight = std::min(std::max(height - 8.0f, 0.0f), 23.0f);
  g.setColour(ink);
  g.setFont(MakeUiFont(14.0f, true));
  g.drawText(kTitles[source], juce::Rectangle<float>(16.0f, 4.0f, titleWidth, stripHeight),
             juce::Justification::centredLeft, true);
  g.setColour(Role(theme, ui::PaletteRole::MutedInk));
  g.setFont(MakeUiFont(11.0f, false));
  g.drawText(kSubtitles[source],
             juce::Rectangle<float>(16.0f + titleWidth, 4.0f,
                                    std::max(width - 32.0f, 0.0f) - titleWidth, stripHeight),
             juce::Justification::centredLeft, true);

  // At rest the glow follows the signal level up to 0.6; a held handle gives full glow at its
  // position, and a hovered one gives 0.34.
  float glow = 0.6f * level;
  float glowX = 0.55f;
  if (active >= 0) {
    glow = 1.0f;
    glowX = Position(active);
  } else if (hover >= 0) {
    glow = 0.34f;
    glowX = Position(hover);
  }

  const std::vector<ui::Point> outline = Outline();
  const juce::Rectangle<float> field = Field();
  const ui::material::Kind kind = kMaterialKinds[source];
  const float phase = static_cast<float>(source);
  // The back and middle layers are scaled, shifted copies of the outline; the phase depends on the
  // source, so each source's layers differ.
  const std::vector<ui::Point> back =
      ui::SceneDepthLayer(outline, 0.7f, -0.15f, 1.3f + 0.7f * phase);
  const std::vector<ui::Point> middle =
      ui::SceneDepthLayer(outline, 0.86f, 0.12f, 3.7f + 0.5f * phase);
  // While a drag reshapes the body every frame its images would be made and thrown away each
  // time, so it is drawn directly; at rest the three bodies come from their cached images.
  const bool reshaping = active >= 0;
  PaintVolumetricMaterial(g, back, field, theme, kind, glow * 0.16f, glowX, backCache, true, false,
                          0.28f, reshaping, sourceColour);
  PaintVolumetricMaterial(g, middle, field, theme, kind, glow * 0.3f, glowX, middleCache, true,
                          false, 0.4f, reshaping, sourceColour);
  PaintVolumetricMaterial(g, outline, field, theme, kind, glow, glowX, bodyCache, true, false, 1.0f,
                          reshaping, sourceColour);

  const auto handles = Handles();
  for (int k = 0; k < static_cast<int>(kSculptureHandleCount); ++k) {
    const bool lit = k == active || k == hover;
    const juce::Point<float> point = HandlePointOn(k, outline);
    PaintMaterialGrip(g, point, lit ? 9.0f : 7.0f, theme, lit ? 1.0f : 0.32f, true, 0.0f,
                      sourceColour);
    g.setColour(lit ? sourceColour : ink.withAlpha(0.88f));
    g.setFont(MakeUiFont(11.0f, true));
    const SculptureHandle& handle = handles[static_cast<std::size_t>(k)];
    // In the compact form a lit handle's label shows its value, because there are no readout boxes
    // to show it.
    g.drawFittedText(compact && lit ? ValueText(handle.id) : juce::String(handle.caption),
                     HandleLabelBounds(k, point.y).toNearestInt(), juce::Justification::centred, 1,
                     0.75f);
  }
  // The compact form ends here, with no readout boxes.
  if (compact) return;

  for (int i = 0; i < static_cast<int>(kSculptureHandleCount); ++i) {
    const bool lit = i == active || i == hover;
    const SculptureHandle& handle = handles[static_cast<std::size_t>(i)];
    const juce::Rectangle<float> box = ControlBounds(i).toFloat();
    float v = NormalizedValue(handle.id);
    // A non-finite normalized value draws the marker at mid-track.
    if (!std::isfinite(v)) v = 0.5f;

    g.setColour(ink.withAlpha(lit ? 0.9f : 0.68f));
    g.setFont(MakeUiFont(11.0f, true));
    g.drawText(handle.caption, box.withHeight(std::min(box.getHeight(), 20.0f)),
               juce::Justification::centred, true);

    // The track runs from 17 px inside the box's left edge to 17 px inside its right edge. In a
    // box 122 px wide at x 12 it spans 29..117, and a value of 0.5 puts the marker at 73.
    const float y = box.getY() + 0.49f * box.getHeight();
    const float xs = box.getX() + 17.0f;
    const float xe = box.getX() + 10.0f + std::max(box.getWidth() - 20.0f, 0.0f) - 7.0f;
    const float xv = xs + v * (xe - xs);
    g.setColour(Role(theme, ui::PaletteRole::Line).withAlpha(0.62f));
    g.drawLine(xs, y, xe, y, 2.0f);
    // A wide, faint stroke under the filled part gives it a glow; the 2 px stroke above it is the
    // fill itself.
    g.setColour(kAccent.withAlpha(lit ? 0.2f : 0.075f));
    g.drawLine(xs, y, xv, y, 7.0f);
    g.setColour((lit ? kAccent : barColour).withAlpha(0.85f));
    g.drawLine(xs, y, xv, y, 2.0f);
    g.setColour(kAccent.withAlpha(lit ? 0.38f : 0.2f));
    g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre({xv, y}));
    g.setColour(ink.withAlpha(0.92f));
    g.fillRoundedRectangle(juce::Rectangle<float>(4.8f, 12.0f).withCentre({xv, y}), 2.0f);

    g.setColour(lit ? kAccent : ink.withAlpha(0.85f));
    g.setFont(MakeUiFont(12.0f, false));
    // The value text fills the bottom 17 px of the box, or the whole box when it is shorter.
    const float valueHeight = std::min(box.getHeight(), 17.0f);
    g.drawText(ValueText(handle.id), box.withTrimmedTop(box.getHeight() - valueHeight),
               juce::Justification::centred, true);
  }
}

}  // namespace vantorel::desktop::visual_v2
