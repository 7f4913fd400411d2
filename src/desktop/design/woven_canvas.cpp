/*
 * Paints a sound as a volumetric surface with five draggable grips, a strand for each present
 * source, a rail of source rows and two scope toggles, and turns pointer gestures into patch edits
 * through woven::Drag and the owner's callbacks. WovenScene holds everything painting reads
 * (patch, selection, hover and drag state, cached size), and WovenCanvas adds the JUCE component,
 * the mouse handling and the pixel caches. A still frame is painted into a cached layer whose key
 * hashes that state. While sound plays, only a strip around the glows is repainted. During a drag
 * or a burst of outside changes, the material is painted as a low-resolution draft. Two optional
 * worker executors render the exact material and the drafts off the message thread, and a 15 ms
 * timer collects their results.
 */
#include "desktop/design/woven_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <system_error>
#include <utility>

#include "desktop/design/design_graph.h"
#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Left edge of the field in canvas pixels, to the right of the rail (9..161). Field(), Handle()
// and HitRibbon all measure positions along the surface from this x.
constexpr float kFieldLeft = 176.0f;
// Positions along the field (0..1), paired by index with kAnchorHandles: Attack 0.16, Cutoff 0.39,
// Sustain 0.52, Tail 0.73, Width 0.88. AnchorOf must map each handle back to the same index.
constexpr std::array<float, 5> kAnchorPositions = {0.16f, 0.39f, 0.52f, 0.73f, 0.88f};
constexpr std::array<woven::Handle, 5> kAnchorHandles = {
    woven::Handle::Attack, woven::Handle::Cutoff, woven::Handle::Sustain, woven::Handle::Tail,
    woven::Handle::Width};
// Order in which grips are hit-tested and painted. Where grip boxes overlap, HitHandle returns the
// first match in this order, so Attack wins over Sustain.
constexpr std::array<woven::Handle, 5> kGripOrder = {woven::Handle::Attack, woven::Handle::Sustain,
                                                     woven::Handle::Tail, woven::Handle::Width,
                                                     woven::Handle::Cutoff};
// Raw ids used as they stand. The Width grip edits kWidthControl whatever the source, and
// ExplanationText reads kUnisonControl to show a hint below 2.
constexpr dsp::ControlId kWidthControl = static_cast<dsp::ControlId>(139);
constexpr dsp::ControlId kUnisonControl = static_cast<dsp::ControlId>(137);
// While a drag reshapes the surface, its material is painted at a quarter of the resolution: a
// whole frame at the largest size stays interactive.
constexpr int kDraftDivisor = 4;

// Inverse of kAnchorHandles: the index of a handle's position in kAnchorPositions. A value outside
// the enum falls back to index 0.
std::size_t AnchorOf(woven::Handle handle) {
  switch (handle) {
    case woven::Handle::Attack:
      return 0;
    case woven::Handle::Cutoff:
      return 1;
    case woven::Handle::Sustain:
      return 2;
    case woven::Handle::Tail:
      return 3;
    case woven::Handle::Width:
      return 4;
  }
  return 0;
}

// Labels shown on the grips and in the explanation line; Sustain reads "Body" and Cutoff reads
// "Filter". A value outside the enum gives an empty label.
const char* GripName(woven::Handle handle) {
  switch (handle) {
    case woven::Handle::Attack:
      return "Attack";
    case woven::Handle::Sustain:
      return "Body";
    case woven::Handle::Tail:
      return "Tail";
    case woven::Handle::Width:
      return "Width";
    case woven::Handle::Cutoff:
      return "Filter";
  }
  return "";
}

// The control a grip stands for on one source. The source is clamped to the last index, so an
// out-of-range source reads the last source's controls instead of indexing past the tables.
// Attack, Sustain and Tail are offsets 0, 2 and 3 from the source's amp start: with kAmpStarts[s]
// = a, Tail is a + 3. ExplanationText takes the resonance as Cutoff's control + 1.
dsp::ControlId HandleControl(woven::Handle handle, std::size_t source) {
  const std::size_t s = std::min(source, dsp::kSourceCount - 1);
  switch (handle) {
    case woven::Handle::Width:
      return kWidthControl;
    case woven::Handle::Cutoff:
      return performance::kFilterStarts[s];
    case woven::Handle::Sustain:
      return static_cast<dsp::ControlId>(performance::kAmpStarts[s] + 2);
    case woven::Handle::Tail:
      return static_cast<dsp::ControlId>(performance::kAmpStarts[s] + 3);
    case woven::Handle::Attack:
      return performance::kAmpStarts[s];
  }
  return dsp::kNoControl;
}

// The level the surface draws for a control: the stored value passed through dsp::RelativeValue
// for this patch, then mapped to 0..1 by ControlToNormalized.
float Effective(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::RelativeValue(patch, id, dsp::ReadControl(patch, id)));
}

juce::Colour Ink(ui::SurfaceTheme theme) {
  return design::RoleColour(design::Role::Text, theme);
}
juce::Colour Muted(ui::SurfaceTheme theme) {
  return design::RoleColour(design::Role::Muted, theme);
}
juce::Colour Accent() {
  return juce::Colour(design::kAccentBlue);
}

// Source 4 borrows category colour 3; every other source uses the category of its own index.
juce::Colour SourceColour(std::size_t source, ui::SurfaceTheme theme) {
  return juce::Colour(ui::CategoryArgb(theme, source == 4 ? 3u : static_cast<unsigned>(source)));
}

visual_v2::TextFont WeaveFont(float height) {
  return {height, false};
}

// White whose alpha rises from 0.08 at both edges to 1 over the outer 14 %: the surface fades out
// at its sides outside the design view.
const juce::Image& WeaveEdgeAlpha() {
  // Built once, on the first call, as a function-local static. The 256×2 mask is stretched over
  // the field by ClipToFade. At x = 18: u ≈ 0.071, s ≈ 0.504, smoothstep ≈ 0.506, so alpha ≈
  // 0.546.
  static const juce::Image image = [] {
    juce::Image mask(juce::Image::ARGB, 256, 2, true);
    for (int x = 0; x < 256; ++x) {
      const float u = static_cast<float>(x) / 255.0f;
      const float s = std::clamp(std::min(u, 1.0f - u) / 0.14f, 0.0f, 1.0f);
      const float alpha = 0.08f + 0.92f * s * s * (3.0f - 2.0f * s);
      for (int y = 0; y < 2; ++y) mask.setPixelAt(x, y, juce::Colours::white.withAlpha(alpha));
    }
    return mask;
  }();
  return image;
}

// True when any present relative macro has a nonzero amount. PaintBelow uses it to choose the
// "moved" caption for the whole-sound toggle.
bool MacroMoved(const dsp::Patch& patch) {
  return std::any_of(patch.macro.begin(), patch.macro.end(),
                     [](const dsp::RelativeMacro& m) { return m.present && m.amount != 0.0f; });
}

// The engine's enabled flag, distinct from woven::Present. A source that is present but switched
// off is offered for adding rather than selecting or opening.
bool SwitchedOn(const dsp::Patch& patch, std::size_t source) {
  return patch.mix.engine[source].enabled;
}

// Outside the design view the surface fades out at its sides: clips to that fade.
void ClipToFade(juce::Graphics& g, juce::Rectangle<float> field, float height) {
  // The transform maps the mask's 256 columns onto the field's width and its 2 rows onto the given
  // height from y = 0. The fade therefore covers the canvas's full height but only the field's
  // width.
  g.reduceClipRegion(WeaveEdgeAlpha(),
                     juce::AffineTransform::scale(field.getWidth() / 256.0f, height / 2.0f)
                         .translated(field.getX(), 0.0f));
}

// Where a source's strand lies between the surface's upper face (0) and lower face (1). Each
// source index moves it down by 0.18, plus a wiggle of at most 0.032 that vanishes at positions 0
// and 1 through sin(π·position). For source 1 at 0.5: 0.30 + 0.032·sin(7.3) ≈ 0.30 + 0.027 =
// 0.327.
float Depth(std::size_t source, float position) {
  const auto s = static_cast<float>(source);
  return 0.12f + 0.18f * s +
         0.032f * std::sin(13.0f * position + 0.8f * s) * std::sin(kPi * position);
}

// The soft glow around the selected source's strand, in seven bands.
void PaintStrandGlow(juce::Graphics& g, std::span<const ui::Point> outline,
                     juce::Rectangle<float> field, std::size_t s, juce::Colour colour) {
  // The code pairs outline[i] on the upper face with outline[size-1-i] on the lower face. Only the
  // first half of the points is walked, so the strand runs once from left to right.
  const std::size_t half = outline.size() / 2;
  const auto strandAt = [&](std::size_t i, float offset) {
    const ui::Point upper = outline[i];
    const ui::Point lower = outline[outline.size() - 1 - i];
    const float depth = Depth(s, upper.x) + offset;
    return juce::Point<float>(
        field.getX() + upper.x * field.getWidth(),
        field.getY() + (upper.y + (lower.y - upper.y) * depth) * field.getHeight());
  };
  // Seven bands, widest first. Half-width w goes from 0.094 to 0.015 and alpha from 0.055 to
  // 0.295, so the narrower bands stack on the wider ones and the centre is densest.
  for (int l = 0; l <= 6; ++l) {
    const float q = static_cast<float>(l) / 6.0f;
    const float w = 0.094f - 0.079f * q;
    juce::Path glow;
    // A band's upper edge is offset by -w, walking forward.
    for (std::size_t i = 0; i < half; ++i) {
      if (i == 0)
        glow.startNewSubPath(strandAt(i, -w));
      else
        glow.lineTo(strandAt(i, -w));
    }
    // The band's lower edge is offset by +w, walking back. The `i-- > 0` form counts half-1 down
    // to 0 without unsigned wrap-around.
    for (std::size_t i = half; i-- > 0;) glow.lineTo(strandAt(i, w));
    glow.closeSubPath();
    g.setColour(colour.withAlpha(0.055f + 0.24f * q * q));
    g.fillPath(glow);
  }
}

}  // namespace

// Everything the draft of the material shows, held by value so that a worker can paint it.
struct WovenCanvas::DraftScene {
  // One material layer's outline and style, copied from MaterialLayers with its glow already
  // scaled by the motion's intensity.
  struct Body {
    std::vector<ui::Point> outline;
    float glow = 0.0f;
    float opacity = 1.0f;
    bool reduced = false;
  };
  std::vector<Body> bodies;
  std::vector<ui::Point> outline;
  juce::Rectangle<float> field;
  float height = 0.0f;
  bool fade = false;
  ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
  float focus = 0.0f;
  bool dragging = false;
  int strand = -1;  // the source whose strand glows, if any

  // A hash of everything Paint reads, plus the target bounds and scale. PaintDragFrame compares it
  // with draftSmallKey_ to decide whether a new worker draft is needed. Each byte is xored into
  // the key and the key is then multiplied by the prime, so floats count by their bit patterns.
  std::uint64_t Key(juce::Rectangle<int> bounds, float scale) const {
    std::uint64_t key = 1469598103934665603ull;
    const auto fold = [&key](const void* data, std::size_t size) {
      const auto* bytes = static_cast<const unsigned char*>(data);
      for (std::size_t i = 0; i < size; ++i) key = (key ^ bytes[i]) * 1099511628211ull;
    };
    // Outlines are hashed by the raw bytes of their points, so any moved point changes the key.
    for (const Body& body : bodies) {
      fold(body.outline.data(), body.outline.size() * sizeof(ui::Point));
      const std::array<float, 3> style = {body.glow, body.opacity, body.reduced ? 1.0f : 0.0f};
      fold(style.data(), sizeof style);
    }
    fold(outline.data(), outline.size() * sizeof(ui::Point));
    // Bounds width and height share one slot as width·4096 + height. For 800×300 that is 3,276,800
    // + 300 = 3,277,100, which is still exact in a float below 2^24.
    const std::array<float, 14> numbers = {
        field.getX(),
        field.getY(),
        field.getWidth(),
        field.getHeight(),
        height,
        fade ? 1.0f : 0.0f,
        static_cast<float>(theme),
        focus,
        dragging ? 1.0f : 0.0f,
        static_cast<float>(strand),
        static_cast<float>(bounds.getX()),
        static_cast<float>(bounds.getY()),
        static_cast<float>(bounds.getWidth()) * 4096.0f + static_cast<float>(bounds.getHeight()),
        scale};
    fold(numbers.data(), sizeof numbers);
    return key;
  }

  // The material's layers as a draft, then the selected strand's glow.
  void Paint(juce::Graphics& g, std::array<visual_v2::VolumeCache, 3>& caches) const {
    {
      juce::Graphics::ScopedSaveState state(g);
      if (fade) ClipToFade(g, field, height);
      // Bodies beyond the three caches are not painted; MaterialLayers produces at most three.
      for (std::size_t i = 0; i < bodies.size() && i < caches.size(); ++i)
        visual_v2::PaintVolumetricMaterial(
            g, bodies[i].outline, field, theme, ui::material::Kind::kPlain, bodies[i].glow, focus,
            caches[i], true, bodies[i].reduced, bodies[i].opacity, dragging, std::nullopt, true);
    }
    // The glow gets its own save state, so it starts from a fresh clip after the material's clip
    // is restored.
    if (strand < 0) return;
    juce::Graphics::ScopedSaveState state(g);
    if (fade) ClipToFade(g, field, height);
    PaintStrandGlow(g, outline, field, static_cast<std::size_t>(strand), Accent());
  }
};

namespace {}  // namespace

// ---- rail buttons ---------------------------------------------------------------------------

WovenCanvas::RailAction::RailAction() {
  // A click does not take keyboard focus, but the button can still be tabbed to. paintButton draws
  // its own focus ring in place of the default outline.
  setMouseClickGrabsKeyboardFocus(false);
  setWantsKeyboardFocus(true);
  setHasFocusOutline(false);
  setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

// The button paints only its hover/press wash and its focus ring. The name, glyph and arrow of its
// row are painted by PaintRail on the canvas underneath.
void WovenCanvas::RailAction::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(1.0f);
  if (isEnabled() && (highlighted || down)) {
    g.setColour(Ink(visual_v2::ThemeStorage()).withAlpha(down ? 0.12f : 0.055f));
    g.fillRoundedRectangle(area, 4.0f);
  }
  if (hasKeyboardFocus(false)) {
    g.setColour(Accent());
    g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.25f);
  }
}

// ---- the canvas -----------------------------------------------------------------------------

WovenCanvas::WovenCanvas() {
  // The canvas itself never takes keyboard focus; only its rail buttons can.
  setTooltip(kWovenTooltip);
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  // Each display source gets a select button and an open button, whose clicks route to
  // SelectClicked and OpenClicked. The lambdas capture `this`; the buttons are members, so they go
  // with the canvas.
  for (std::size_t s : performance::kDisplaySources) {
    RailAction& select = selectButtons[s];
    const juce::String text = performance::kEngineNames[s];
    select.setComponentID("weave-select-" + juce::String(static_cast<int>(s)));
    select.setButtonText(text);
    select.setTitle("Select " + text);
    select.setTooltip("Select " + text + " to play and shape its strand.");
    select.onClick = [this, s] { SelectClicked(s); };
    openButtons[s].onClick = [this, s] { OpenClicked(s); };
    addAndMakeVisible(select);
    addAndMakeVisible(openButtons[s]);
  }
  // Called with the canvas's own patch, so no change is detected and no settle timer starts. The
  // call fills shapes, labels the buttons and lays them out.
  SetPatch(patch, 0, false);
  // Started by UpdateArrivalPoll only while a material or draft job is pending. Each tick adopts a
  // finished exact picture (which repaints by itself) and repaints for a finished draft.
  arrivalPoll_.onTick = [this] {
    CollectExactPicture();
    if (CollectDraft()) repaint();
  };
  // The workers that render the exact material and the draft are started here, never while
  // painting. Without them (the system refused a thread) the pictures are painted at once.
  try {
    worker_ = std::make_unique<jobs::Executor>();
    draftWorker_ = std::make_unique<jobs::Executor>();
  } catch (const std::system_error&) {
    // Both are reset together, so a partial start leaves neither worker. The paint paths check for
    // null workers and paint synchronously instead.
    worker_.reset();
    draftWorker_.reset();
  }
}

WovenCanvas::~WovenCanvas() {
  // No render of this canvas's material outlives it: the workers are stopped and joined here.
  StopMaterialRender();
  // Drops the pending draft handle, and the poll is stopped before the executors go, so its tick,
  // which reads both job handles and paints, cannot fire during teardown.
  draftJob_ = {};
  arrivalPoll_.stopTimer();
  worker_.reset();
  draftWorker_.reset();
}

// Only the performance view can be compact: the design view keeps the full layout at any height
// below 260.
bool WovenScene::Compact() const {
  return !design && height_ < 260;
}

// Rows are placed by their index in kDisplaySources, a quarter of the usable height each, capped
// at 52 px. At height 400 (not compact): (400-62-44)·0.25 = 73.5 → 52, so row 2 starts at y 166
// and is 46 high. At height 200 (compact): 154·0.25 = 38.5, so row 0 is 32.5 high. A source
// missing from the list lands one row past the last.
juce::Rectangle<float> WovenScene::Source(std::size_t source) const {
  const bool compact = Compact();
  const float begin = compact ? 18.0f : 62.0f;
  const float reserve = compact ? 28.0f : 44.0f;
  const float slot =
      std::min(std::max(static_cast<float>(height_) - begin - reserve, 4.0f) * 0.25f, 52.0f);
  const auto found =
      std::find(performance::kDisplaySources.begin(), performance::kDisplaySources.end(), source);
  const auto row = static_cast<float>(found - performance::kDisplaySources.begin());
  return {9.0f, begin + row * slot, 152.0f, std::max(slot - 6.0f, 1.0f)};
}

// The field keeps a 39 px right margin (215 minus the left edge). Its bottom margin is 42 px in
// the full layout (51 + 93 - 51) and 30 px when compact. At width 1000 the field is 785 wide.
juce::Rectangle<float> WovenScene::Field() const {
  const bool compact = Compact();
  return {kFieldLeft, compact ? 34.0f : 51.0f, std::max(static_cast<float>(width_) - 215.0f, 1.0f),
          std::max(static_cast<float>(height_) - (compact ? 64.0f : 93.0f), 1.0f)};
}

// The two toggles sit side by side at the top right, each 120 wide and 28 high, 4 px apart: whole
// sound at w-140, this source at w-264. mouseDown's y test 5..33 matches this height.
juce::Rectangle<float> WovenScene::ScopeBounds(bool whole) const {
  const auto w = static_cast<float>(width_);
  return {whole ? w - 140.0f : w - 264.0f, 5.0f, 120.0f, 28.0f};
}

// Under the scope toggles; painted and clickable only while a handle is armed.
juce::Rectangle<float> WovenScene::MapButtonBounds() const {
  return {static_cast<float>(width_) - 262.0f, 33.0f, 242.0f, 23.0f};
}

float WovenScene::AnchorValue(woven::Handle handle) const {
  if (wholeSound) {
    float sum = 0.0f;
    int count = 0;
    for (std::size_t s : dsp::kActiveSourceIndices) {
      if (!woven::Present(patch, s)) continue;
      sum += Effective(patch, HandleControl(handle, s));
      ++count;
    }
    if (count > 0) return sum / static_cast<float>(count);
  }
  return Effective(patch, HandleControl(handle, selectedSource));
}

// With live false, the anchors only give levels, so grips and hit tests stay on the undragged
// surface. With live true, the hovered or active anchor is marked, and the active one carries the
// drag: the y total is negated, so dragging up (negative y) bends it positively.
std::array<ui::SoundAnchor, 5> WovenScene::Anchors(bool live) const {
  std::array<ui::SoundAnchor, 5> anchors{};
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    anchors[i].position = kAnchorPositions[i];
    anchors[i].level = AnchorValue(kAnchorHandles[i]);
    if (!live) continue;
    const int handle = static_cast<int>(kAnchorHandles[i]);
    if (handle == activeHandle || handle == hoverHandle) anchors[i].kind = 1;
    if (handle == activeHandle) {
      anchors[i].offset = dragTotal.x;
      anchors[i].bend = -dragTotal.y;
    }
  }
  return anchors;
}

// Grips sit on the surface built from Anchors(false), so during a drag they stay where the gesture
// started while the painted surface bends. The sample index is position·160: Tail at 0.73 takes
// sample 116.
juce::Point<float> WovenScene::Handle(woven::Handle handle) const {
  const std::array<ui::SoundAnchor, 5> anchors = Anchors(false);
  const std::vector<ui::Point> surface = ui::SoundSurface(anchors, 160);
  const float position = kAnchorPositions[AnchorOf(handle)];
  const auto index = static_cast<std::size_t>(
      std::clamp(static_cast<int>(position * 160.0f), 0, static_cast<int>(surface.size()) - 1));
  const juce::Rectangle<float> field = Field();
  return {kFieldLeft + position * field.getWidth(),
          field.getY() + surface[index].y * field.getHeight()};
}

// A hit is within 24 px of the grip's centre, or inside a 76-wide box that runs from 7 px above
// the centre to 39 px below it. Returns the handle's enum value, or -1.
int WovenScene::HitHandle(juce::Point<float> point) const {
  for (woven::Handle handle : kGripOrder) {
    const juce::Point<float> centre = Handle(handle);
    const juce::Rectangle<float> box(centre.x - 38.0f, centre.y - 7.0f, 76.0f, 46.0f);
    if (centre.getDistanceFrom(point) < 24.0f || box.contains(point))
      return static_cast<int>(handle);
  }
  return -1;
}

float WovenScene::StrandDepth(std::size_t source, float position) {
  return Depth(source, position);
}

// Misses outside the field, or when the selected source is source 3 or not present. Among present
// strands, the nearest within 7 px is chosen; with none that close, the hit falls back to the
// selected source. The handle comes from the anchor position nearest along u: at u = 0.45, Cutoff
// (0.06 away) beats Sustain (0.07 away).
woven::RibbonHit WovenScene::HitRibbon(juce::Point<float> point) const {
  woven::RibbonHit miss;
  const juce::Rectangle<float> field = Field();
  if (!field.contains(point) || selectedSource == 3 || !woven::Present(patch, selectedSource))
    return miss;
  const float u = (point.x - kFieldLeft) / field.getWidth();
  const float v = (point.y - field.getY()) / field.getHeight();
  const std::array<ui::SoundAnchor, 5> anchors = Anchors(false);
  const std::array<float, 2> faces = ui::SoundSurfaceFaces(anchors, u);
  const float band = faces[1] - faces[0];
  int strand = -1;
  float best = 7.0f;
  for (std::size_t s : dsp::kActiveSourceIndices) {
    if (!woven::Present(patch, s)) continue;
    const float distance = field.getHeight() * std::abs(v - (faces[0] + band * StrandDepth(s, u)));
    if (distance < best) {
      best = distance;
      strand = static_cast<int>(s);
    }
  }
  // The same height Field() gives, used to turn a 12 px vertical tolerance into field units: 300
  // px gives 0.04. Very short fields fall back to 12, which accepts any v.
  const float h0 = static_cast<float>(height_) - (Compact() ? 64.0f : 93.0f);
  const float tolerance = h0 > 1.0f ? 12.0f / h0 : 12.0f;
  if (v < faces[0] - tolerance || v > faces[1] + tolerance) return miss;
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < kAnchorPositions.size(); ++i)
    if (std::abs(u - kAnchorPositions[i]) < std::abs(u - kAnchorPositions[nearest])) nearest = i;
  woven::RibbonHit hit;
  hit.source = strand >= 0 ? strand : static_cast<int>(selectedSource);
  hit.handle = kAnchorHandles[nearest];
  hit.position = u;
  return hit;
}

// Maps a point of a source's filament (with no lift or spread) from unit coordinates into canvas
// pixels. The source is clamped to the last index of shapes.
juce::Point<float> WovenScene::Point(std::size_t source, float position, float across) const {
  const woven::FilamentSection section =
      woven::PrepareFilament(shapes[std::min(source, dsp::kSourceCount - 1)], position, 0, 0);
  const performance::Point p = woven::Filament(section, across);
  const juce::Rectangle<float> field = Field();
  return {field.getX() + p.x * field.getWidth(), field.getY() + p.y * field.getHeight()};
}

void WovenCanvas::SetPatch(const dsp::Patch& newPatch, std::size_t source, bool designFlag) {
  // Every change of a run from elsewhere would render the exact material anew, too slow to
  // follow a knob or automation: a change that comes within the pause after one already painted
  // paints a draft until the changes stop. A change on its own (a sound loaded) stays exact, as
  // do changes made together before a frame shows them. The canvas's own drags draft by
  // themselves, and a hidden canvas paints nothing meanwhile.
  if (!(newPatch == patch) && activeHandle < 0 && isVisible()) {
    // A second change that arrives while the settle timer still runs, with a frame already painted
    // since the first, turns on drafting. Each change restarts the timer, so drafting ends only
    // after kSettleMilliseconds with no further change (SettleChanges).
    if (isTimerRunning() && paintedSinceChange_) draftingChanges_ = true;
    paintedSinceChange_ = false;
    startTimer(kSettleMilliseconds);
  }
  patch = newPatch;
  selectedSource = source;
  design = designFlag;
  // All shapes are recomputed on every call, not only the selected source's.
  for (std::size_t s = 0; s < dsp::kSourceCount; ++s) shapes[s] = woven::GetShape(patch, s);
  RefreshButtons();
  // resized() refreshes the cached width_ and height_, the rail button bounds and arrows_.
  resized();
  repaint();
}

// The select button stays enabled even for an absent source, because SelectClicked turns that
// click into an add. The open button's ID, text and title follow presence: "weave-open-2" and
// "Open …" when present, "weave-add-2" and "Add …" when not.
void WovenCanvas::RefreshButtons() {
  for (std::size_t s : performance::kDisplaySources) {
    const bool present = woven::Present(patch, s);
    selectButtons[s].setEnabled(true);
    selectButtons[s].setToggleState(present && !wholeSound && s == selectedSource,
                                    juce::dontSendNotification);
    const juce::String text = performance::kEngineNames[s];
    RailAction& open = openButtons[s];
    open.setComponentID((present ? "weave-open-" : "weave-add-") +
                        juce::String(static_cast<int>(s)));
    open.setButtonText((present ? "Open " : "Add ") + text);
    open.setTitle(open.getButtonText() + (present ? " source editor" : " source"));
    open.setTooltip(open.getTitle());
  }
}

// Only the select toggles are recomputed here, with source 3 excluded; the open buttons keep their
// labels. No callback is fired: callers report the change themselves.
void WovenCanvas::SetWholeSound(bool whole) {
  wholeSound = whole;
  for (std::size_t s = 0; s < dsp::kSourceCount; ++s)
    selectButtons[s].setToggleState(
        s != 3 && woven::Present(patch, s) && !wholeSound && s == selectedSource,
        juce::dontSendNotification);
  repaint();
}

void WovenCanvas::SetReducedVisuals(bool reduced) {
  // The paint timing restarts, so TakePaintMilliseconds reports only frames painted in the new
  // mode.
  if (reduced == reducedVisuals) return;
  reducedVisuals = reduced;
  paintMsTotal = 0.0;
  paintCount = 0;
  if (isShowing()) repaint();
}

// Keeps every other sample: for n scope entries it reads indices 0, 2, …, 2n-2 and pads missing
// ones with 0. A hidden canvas returns at once and keeps its old peak. A peak above 0.0001 counts
// as sound playing, here and in paint, FrameKey and PaintBelow.
void WovenCanvas::SetScope(std::span<const float> left, std::span<const float> right) {
  if (!isShowing()) return;
  bool changed = false;
  float peak = 0.0f;
  for (std::size_t k = 0; k < scopeLeft.size(); ++k) {
    const std::size_t i = 2 * k;
    const float l = i < left.size() ? left[i] : 0.0f;
    const float r = i < right.size() ? right[i] : 0.0f;
    changed = changed || l != scopeLeft[k] || r != scopeRight[k];
    scopeLeft[k] = l;
    scopeRight[k] = r;
    peak = std::max({peak, std::abs(l), std::abs(r)});
  }
  const bool wasLive = scopePeak > 0.0001f;
  scopePeak = peak;
  if (!changed) return;
  // While sound keeps playing only the glows move; starting or stopping changes the status too.
  if (wasLive && peak > 0.0001f && activeHandle < 0)
    repaint(LiveArea());
  else
    repaint();
}

double WovenCanvas::TakePaintMilliseconds() {
  // The mean paint time over the frames counted since the last call, or 0 with none. The counters
  // restart either way.
  const double mean = paintCount == 0 ? 0.0 : paintMsTotal / paintCount;
  paintMsTotal = 0.0;
  paintCount = 0;
  return mean;
}

void WovenCanvas::visibilityChanged() {
  // Frames painted before a show or hide do not count toward the next mean.
  paintMsTotal = 0.0;
  paintCount = 0;
}

void WovenCanvas::resized() {
  // WovenScene reads these cached sizes rather than the component, so a copy of the scene handed
  // to a worker lays out the same way.
  width_ = getWidth();
  height_ = getHeight();
  for (std::size_t s : performance::kDisplaySources) {
    const juce::Rectangle<float> row = Source(s);
    // Select (9..127) and open (127..161) buttons together span the rail width that mouseDown
    // tests for rows.
    selectButtons[s].setBounds(
        juce::Rectangle<float>(9.0f, row.getY(), 118.0f, row.getHeight()).toNearestInt());
    openButtons[s].setBounds(
        juce::Rectangle<float>(127.0f, row.getY(), 34.0f, row.getHeight()).toNearestInt());
  }
  KeepChildrenInside(*this);
  // PaintRail draws each row's chevron or "+ Add" into arrows_, a copy of the open button's bounds
  // held in the scene.
  for (std::size_t s = 0; s < dsp::kSourceCount; ++s)
    arrows_[s] = openButtons[s].getBounds().toFloat();
}

// An absent or switched-off source asks to be added. Clicking the source that is already selected
// switches to the whole sound. Otherwise whole sound is left, and the owner is asked to select the
// source, since the selection only changes through a later SetPatch.
void WovenCanvas::SelectClicked(std::size_t source) {
  if (!woven::Present(patch, source) || !SwitchedOn(patch, source)) {
    if (onAddSource) onAddSource(source);
    return;
  }
  if (!wholeSound && source == selectedSource) {
    SetWholeSound(true);
    if (onWholeSoundChange) onWholeSoundChange(true);
    return;
  }
  SetWholeSound(false);
  if (onSelectSource) onSelectSource(source);
  if (onWholeSoundChange) onWholeSoundChange(false);
}

// Mirrors SelectClicked's presence test: a present, switched-on source opens its editor, and
// anything else asks to be added.
void WovenCanvas::OpenClicked(std::size_t source) {
  if (woven::Present(patch, source) && SwitchedOn(patch, source)) {
    if (onOpenSource) onOpenSource(source);
  } else if (onAddSource) {
    onAddSource(source);
  }
}

void WovenCanvas::UpdateHover(juce::Point<float> point) {
  // The ribbon is tested only when no grip is hit, so a grip wins where both overlap.
  const int grip = HitHandle(point);
  const woven::RibbonHit ribbon = grip < 0 ? HitRibbon(point) : woven::RibbonHit{};
  bool pointing = grip >= 0 || ribbon.source >= 0 || ScopeBounds(false).contains(point) ||
                  ScopeBounds(true).contains(point) ||
                  (armedHandle >= 0 && MapButtonBounds().contains(point));
  for (std::size_t s : performance::kDisplaySources)
    pointing = pointing || (woven::Present(patch, s) && Source(s).contains(point));
  setMouseCursor(pointing ? juce::MouseCursor::PointingHandCursor
                          : juce::MouseCursor::NormalCursor);
  // A repaint is needed only when something changed. The ribbon position is compared exactly, so
  // every move along a hovered ribbon repaints, which matters because FrameKey folds that position
  // in.
  const bool changed = grip != hoverHandle || ribbon.source != hoverRibbon.source ||
                       (ribbon.source >= 0 && (ribbon.handle != hoverRibbon.handle ||
                                               ribbon.position != hoverRibbon.position));
  hoverHandle = grip;
  hoverRibbon = ribbon;
  if (changed) repaint();
}

void WovenCanvas::mouseMove(const juce::MouseEvent& event) {
  // During a drag the hover state is frozen; mouseUp refreshes it.
  if (activeHandle < 0) UpdateHover(event.position);
}

void WovenCanvas::mouseExit(const juce::MouseEvent&) {
  hoverHandle = -1;
  hoverRibbon = {};
  if (activeHandle < 0) setMouseCursor(juce::MouseCursor::NormalCursor);
  repaint();
}

// Presses are tried in order: the armed map button, Shift-arming, the scope toggles, the rail
// rows, then grips and the ribbon. The first match returns. Each press starts with no active
// handle, no ribbon press and no movement.
void WovenCanvas::mouseDown(const juce::MouseEvent& event) {
  activeHandle = -1;
  ribbonPress = false;
  moved = false;
  const juce::Point<float> at = event.position;
  const bool context = IsContextClick(event.mods);
  if (armedHandle >= 0 && MapButtonBounds().contains(at) && !context) {
    const auto handle = static_cast<woven::Handle>(armedHandle);
    armedHandle = -1;
    if (onMapToMacro) onMapToMacro(handle);
    repaint();
    return;
  }
  // Shift without Ctrl or the right button arms the grip or ribbon handle under the pointer
  // instead of dragging it. Shift on empty space disarms.
  if (event.mods.isShiftDown() && !event.mods.isCtrlDown() && !event.mods.isRightButtonDown()) {
    armedHandle = HitHandle(at);
    if (armedHandle < 0) {
      const woven::RibbonHit ribbon = HitRibbon(at);
      armedHandle = ribbon.source >= 0 ? static_cast<int>(ribbon.handle) : -1;
    }
    repaint();
    return;
  }
  armedHandle = -1;
  // The vertical band of the scope toggles. A context click there only repaints.
  if (at.y >= 5.0f && at.y <= 33.0f) {
    for (bool whole : {false, true}) {
      if (!ScopeBounds(whole).contains(at)) continue;
      if (!context) {
        SetWholeSound(whole);
        if (onWholeSoundChange) onWholeSoundChange(whole);
      }
      repaint();
      return;
    }
  }
  for (std::size_t s : performance::kDisplaySources) {
    // Only present rows select here. The x range repeats the rail's width.
    if (woven::Present(patch, s) && at.x >= 9.0f && at.x <= 161.0f && Source(s).contains(at)) {
      if (onSelectSource) onSelectSource(s);
      return;
    }
  }
  const int grip = HitHandle(at);
  if (grip >= 0) {
    activeHandle = grip;
  } else {
    const woven::RibbonHit ribbon = HitRibbon(at);
    if (ribbon.source < 0) {
      repaint();
      return;
    }
    activeHandle = static_cast<int>(ribbon.handle);
    ribbonPress = true;
  }
  // The drag always edits the selected source, even when the press hit another source's strand;
  // that strand's source is used only by a click-select in mouseUp.
  dragSource = selectedSource;
  if (context) {
    // The menu's control is resolved for the selected source with the current whole-sound flag.
    // The handle is cleared again afterwards, so no drag follows.
    const dsp::ControlId control = woven::GestureControl(patch, selectedSource, wholeSound,
                                                         static_cast<woven::Handle>(activeHandle));
    if (onControlMenu)
      onControlMenu(control, this);
    else if (onControlMenuFallback)
      onControlMenuFallback(control, this);
    activeHandle = -1;
    ribbonPress = false;
    return;
  }
  // Drag reads from this snapshot and writes into a fresh copy, so each mouseDrag applies the
  // total since the press rather than adding up steps.
  dragStart = patch;
  pressPoint = lastPoint = at;
  dragTotal = {};
  wholeSoundAtPress = wholeSound;
  const juce::Rectangle<float> field = Field();
  // One unit of dx is half the field's width (at least 220 px), and one unit of dy is the field's
  // height (at least 160 px). For a 785×307 field, moving 100 px right gives dx ≈ 0.255.
  dragScale = {std::max(0.5f * field.getWidth(), 220.0f), std::max(field.getHeight(), 160.0f)};
  setMouseCursor(juce::MouseCursor::DraggingHandCursor);
  repaint();
}

void WovenCanvas::mouseDrag(const juce::MouseEvent& event) {
  if (activeHandle < 0 || IsContextClick(event.mods)) return;
  if (!moved) {
    // A 3 px dead zone: until the pointer leaves it, nothing is edited and no gesture opens, so
    // mouseUp can still treat the press as a click.
    if (event.position.getDistanceFrom(pressPoint) <= 3.0f) return;
    moved = true;
  }
  if (!gestureOpen) {
    gestureOpen = true;
    // The gesture begins once per drag, on its first real movement, and ends in mouseUp.
    if (onGesture) onGesture(true);
  }
  // Alt scales each step rather than the total, so pressing Alt mid-drag slows only the movement
  // that follows.
  const float factor = event.mods.isAltDown() ? 0.2f : 1.0f;
  const juce::Point<float> step = event.position - lastPoint;
  dragTotal += juce::Point<float>(step.x / dragScale.x, step.y / dragScale.y) * factor;
  lastPoint = event.position;
  // The target starts as the current patch; Drag then writes the handle's controls computed from
  // dragStart and the totals.
  dsp::Patch target = patch;
  woven::Drag(target, dragStart, dragSource, wholeSoundAtPress,
              static_cast<woven::Handle>(activeHandle), dragTotal.x, dragTotal.y);
  if (onPatchChange)
    onPatchChange(target);
  else
    SetPatch(target, selectedSource, design);
}

void WovenCanvas::mouseUp(const juce::MouseEvent& event) {
  const bool context = IsContextClick(event.mods);
  // A ribbon press that never moved is a click: it selects the strand under the release point.
  if (ribbonPress && !moved && !context) {
    const woven::RibbonHit hit = HitRibbon(event.position);
    if (hit.source >= 0 && onSelectSource) onSelectSource(static_cast<std::size_t>(hit.source));
  }
  const int handle = activeHandle;
  // The area shown for a grip click: Attack and Tail give 2, Cutoff gives 1, Sustain and Width
  // give 0, and 0 shows nothing.
  const int area = handle == static_cast<int>(woven::Handle::Attack) ||
                           handle == static_cast<int>(woven::Handle::Tail)
                       ? 2
                   : handle == static_cast<int>(woven::Handle::Cutoff) ? 1
                                                                       : 0;
  // Only a grip (not the ribbon), not moved, outside the whole sound, counts as a click.
  const bool gripClick = handle >= 0 && !ribbonPress && !moved && !wholeSound;
  if (gestureOpen) {
    gestureOpen = false;
    if (onGesture) onGesture(false);
  }
  activeHandle = -1;
  ribbonPress = false;
  // The still picture is exact again: what the draft kept between frames is let go.
  if (!draftingChanges_) ReleaseDraft();
  if (gripClick && area > 0) {
    if (onShowArea)
      onShowArea(area);
    else if (handle == static_cast<int>(woven::Handle::Cutoff) && onFilterClick)
      onFilterClick();
  }
  UpdateHover(event.position);
  repaint();
}

void WovenCanvas::mouseDoubleClick(const juce::MouseEvent& event) {
  // Double-clicks with Shift, Ctrl or the right button are ignored. A grip takes precedence over
  // the ribbon.
  if (event.mods.isShiftDown() || event.mods.isCtrlDown() || event.mods.isRightButtonDown()) return;
  int handle = HitHandle(event.position);
  const woven::RibbonHit ribbon = HitRibbon(event.position);
  if (handle < 0 && ribbon.source >= 0) handle = static_cast<int>(ribbon.handle);
  if (handle < 0) return;
  if (wholeSound) {
    const dsp::ControlId control =
        woven::GestureControl(patch, selectedSource, true, static_cast<woven::Handle>(handle));
    // In the whole sound, a double-click on a handle mapped to a relative macro puts that macro
    // back to 0, through onPatchChange only. The handle is cleared because the second press
    // already started a drag.
    if (dsp::IsMacroControl(control)) {
      dsp::Patch reset = patch;
      dsp::WriteControl(reset, control, 0.0f);
      activeHandle = -1;
      ribbonPress = false;
      if (onPatchChange) onPatchChange(reset);
      return;
    }
  }
  // Otherwise, a double-click on the ribbon opens the hit strand's source editor. A grip
  // double-click outside the whole sound does nothing here.
  if (ribbon.source >= 0) {
    activeHandle = -1;
    ribbonPress = false;
    if (onOpenSource) onOpenSource(static_cast<std::size_t>(ribbon.source));
  }
}

juce::String WovenScene::ExplanationText() const {
  // While a handle is armed, the line names the grip and counts the present active sources that a
  // macro built from it would span.
  if (armedHandle >= 0) {
    int present = 0;
    for (std::size_t s : dsp::kActiveSourceIndices) present += woven::Present(patch, s) ? 1 : 0;
    return juce::String(GripName(static_cast<woven::Handle>(armedHandle))) + " / " +
           juce::String(present) + " SOURCES SELECTED / BASE VALUES PRESERVED";
  }
  int handle = -1;
  std::size_t source = selectedSource;
  bool whole = wholeSound;
  // A drag reports the source and whole-sound flag from its press; otherwise a hovered grip (for
  // the selected source) is shown, then a hovered ribbon (for its own source).
  if (activeHandle >= 0) {
    handle = activeHandle;
    source = dragSource;
    whole = wholeSoundAtPress;
  } else if (hoverHandle >= 0) {
    handle = hoverHandle;
  } else if (hoverRibbon.source >= 0) {
    handle = static_cast<int>(hoverRibbon.handle);
    source = static_cast<std::size_t>(hoverRibbon.source);
  }
  if (handle < 0) return kWovenHint;
  const auto h = static_cast<woven::Handle>(handle);
  const dsp::ControlId control = woven::GestureControl(patch, source, whole, h);
  const bool macro = dsp::IsMacroControl(control);
  juce::String text;
  // The prefix names what the gesture edits: a relative macro, the global width, or a source (with
  // "ALL SOURCES / " in the whole sound). An example: "ALL SOURCES / <short name> / Tail" followed
  // by the value.
  if (macro)
    text = juce::String("RELATIVE MACRO / ") + GripName(h);
  else if (h == woven::Handle::Width)
    text = "GLOBAL WIDTH";
  else
    text = juce::String(whole ? "ALL SOURCES / " : "") +
           performance::kShortNames[std::min(source, dsp::kSourceCount - 1)] + " / " + GripName(h);
  text += "  " + ControlValueText(patch, control, dsp::ReadControl(patch, control));
  const bool vertical = h == woven::Handle::Sustain || h == woven::Handle::Width;
  if (!macro) {
    if (h == woven::Handle::Cutoff) {
      // The resonance is read as the control right after the cutoff, and its value is added to the
      // filter's line.
      const auto resonance = static_cast<dsp::ControlId>(control + 1);
      text += "   RES " + ControlValueText(patch, resonance, dsp::ReadControl(patch, resonance)) +
              "   /   LEFT-RIGHT: TONE / UP-DOWN: RES";
    } else {
      text += vertical ? "   /   LIFT OR LOWER" : "   /   PULL LEFT OR RIGHT";
    }
  } else {
    text += vertical ? "   /   LIFT OR LOWER / SOURCE SETTINGS PRESERVED"
                     : "   /   LEFT-RIGHT / SOURCE SETTINGS PRESERVED";
  }
  // Width's hint appears when the unison control reads below 2.
  if (h == woven::Handle::Width && dsp::ReadControl(patch, kUnisonControl) < 2.0f)
    text += "   /   USE 2+ UNISON VOICES";
  return text;
}

// ---- painting -------------------------------------------------------------------------------

void WovenScene::PaintClippedStrands(juce::Graphics& g, std::span<const ui::Point> outline,
                                     StrandParts parts) const {
  juce::Graphics::ScopedSaveState state(g);
  ClipToFadingEdges(g);
  PaintStrands(g, outline, parts);
}

void WovenScene::ClipToFadingEdges(juce::Graphics& g) const {
  // The design view paints the surface to its edges; only the performance view fades.
  if (design) return;
  ClipToFade(g, Field(), static_cast<float>(height_));
}

void WovenScene::PaintStrands(juce::Graphics& g, std::span<const ui::Point> outline,
                              StrandParts parts) const {
  // Painting is split by part, so the draft (whose scene already paints the glow) can draw only
  // lines. kAll draws both.
  const bool glows = parts != StrandParts::kLines;
  const bool lines = parts != StrandParts::kGlows;
  const juce::Rectangle<float> field = Field();
  const std::size_t half = outline.size() / 2;
  const auto map = [&](float x, float y) {
    return juce::Point<float>(field.getX() + x * field.getWidth(),
                              field.getY() + y * field.getHeight());
  };
  for (std::size_t s : dsp::kActiveSourceIndices) {
    if (!woven::Present(patch, s)) continue;
    // In the whole sound no strand counts as selected, so every strand is drawn thin and none
    // glows.
    const bool selected = !wholeSound && s == selectedSource;
    const juce::Colour colour = selected ? Accent() : SourceColour(s, theme_);
    const auto strandAt = [&](std::size_t i, float offset) {
      const ui::Point upper = outline[i];
      const ui::Point lower = outline[outline.size() - 1 - i];
      const float depth = StrandDepth(s, upper.x) + offset;
      return map(upper.x, upper.y + (lower.y - upper.y) * depth);
    };
    juce::Path strand;
    for (std::size_t i = 0; i < half; ++i) {
      if (i == 0)
        strand.startNewSubPath(strandAt(i, 0.0f));
      else
        strand.lineTo(strandAt(i, 0.0f));
    }
    // Unselected strands are 0.8 px lines at 22 % alpha, with no glow.
    if (!selected) {
      if (!lines) continue;
      g.setColour(colour.withAlpha(0.22f));
      g.strokePath(strand, juce::PathStrokeType(0.8f));
      continue;
    }
    if (glows) PaintStrandGlow(g, outline, field, s, colour);
    if (!lines) continue;
    // The selected strand is a 1.65 px stroke whose colour pales toward white at 22 % and 70 % of
    // the field's width and brightens at 48 % and 90 %.
    juce::ColourGradient gradient(colour, field.getX(), 0.0f, colour, field.getRight(), 0.0f,
                                  false);
    const juce::Colour pale = colour.interpolatedWith(juce::Colours::white, 0.74f);
    gradient.addColour(0.22, pale);
    gradient.addColour(0.48, colour.brighter(0.22f));
    gradient.addColour(0.7, pale);
    gradient.addColour(0.9, colour.brighter(0.18f));
    g.setGradientFill(gradient);
    g.strokePath(strand, juce::PathStrokeType(1.65f, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::butt));
  }
}

// Each row shows a highlight and a left bar when selected, then the glyph and the name, coloured
// only when the source is present and switched on. The name fits between the glyph (35 px in) and
// the arrow column (34 px wide).
void WovenScene::PaintRail(juce::Graphics& g) const {
  for (std::size_t s : performance::kDisplaySources) {
    const juce::Rectangle<float> row = Source(s);
    const bool present = woven::Present(patch, s);
    const bool selected = present && !wholeSound && s == selectedSource;
    const bool on = present && SwitchedOn(patch, s);
    const juce::Colour colour = SourceColour(s, theme_);
    if (selected) {
      g.setColour(colour.withAlpha(0.11f));
      g.fillRoundedRectangle(row, 4.0f);
      g.setColour(colour);
      g.fillRoundedRectangle(row.getX(), row.getCentreY() - 8.0f, 2.0f, 16.0f, 1.0f);
    }
    visual_v2::DrawSourceGlyph(g, {row.getX() + 9.0f, row.getCentreY() - 8.0f, 18.0f, 16.0f},
                               visual_v2::GlyphForEngine(static_cast<int>(s)),
                               on ? colour : Muted(theme_));
    textPen.Text(
        g, performance::kShortNames[s], {13.0f, selected}, on ? Ink(theme_) : Muted(theme_),
        juce::Rectangle<float>(row.getX() + 35.0f, row.getY(),
                               std::max(row.getWidth() - 35.0f - 34.0f, 0.0f), row.getHeight()),
        juce::Justification::centredLeft, true);
    const juce::Rectangle<float> arrow = arrows_[s];
    const juce::Colour arrowInk = selected ? colour : Muted(theme_);
    // A present source shows a chevron in its open button's area; an absent one shows "+ Add".
    if (present) {
      g.setColour(arrowInk);
      const juce::Point<float> c = arrow.getCentre();
      juce::Path chevron;
      chevron.startNewSubPath(c.x - 2.0f, c.y - 4.0f);
      chevron.lineTo(c.x + 2.0f, c.y);
      chevron.lineTo(c.x - 2.0f, c.y + 4.0f);
      g.strokePath(chevron, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    } else {
      textPen.Text(g, "+ Add", WeaveFont(11.0f), arrowInk, arrow, juce::Justification::centred,
                   true);
    }
  }
}

// The grip grows with attention: 15 while dragged, 14 while armed or hovered. At rest Sustain is
// 12.5 and the others 11.5.
float WovenScene::GripRadius(woven::Handle handle) const {
  const int h = static_cast<int>(handle);
  if (h == activeHandle) return 15.0f;
  if (h == armedHandle || h == hoverHandle) return 14.0f;
  return handle == woven::Handle::Sustain ? 12.5f : 11.5f;
}

juce::Rectangle<float> WovenScene::GripNameBounds(woven::Handle handle) const {
  const juce::Point<float> centre = Handle(handle);
  // Width's name sits a fixed 43 px above its centre; the others sit radius + 19 above, so a
  // hovered Tail's name sits 33 px above. PaintBelow tests this box against the region captions.
  const float top =
      centre.y - (handle == woven::Handle::Width ? 43.0f : GripRadius(handle) + 19.0f);
  return {centre.x - 42.0f, top, 84.0f, 14.0f};
}

void WovenScene::PaintGrips(juce::Graphics& g) const {
  const ui::SurfaceTheme theme = theme_;
  for (woven::Handle handle : kGripOrder) {
    const int h = static_cast<int>(handle);
    const bool active = h == activeHandle;
    const bool lit = h == armedHandle || active;
    const bool hovered = h == hoverHandle;
    const bool sustain = handle == woven::Handle::Sustain;
    // Emphasis is 1 while dragged, 0.72 while armed or hovered, and 0.52 at rest.
    const float emphasis = active ? 1.0f : lit || hovered ? 0.72f : 0.52f;
    visual_v2::PaintMaterialGrip(g, Handle(handle), GripRadius(handle), theme, emphasis, true,
                                 sustain ? 34.0f : 28.0f);
    textPen.Text(g, GripName(handle), WeaveFont(10.0f),
                 lit || hovered ? Ink(theme_) : Muted(theme_).withAlpha(0.88f),
                 GripNameBounds(handle), juce::Justification::centred, false);
  }
}

// The cache key of the still frame: the patch's bytes, the size, the scale and all interaction
// state that painting reads. Anything new that changes the still frame has to be folded in here,
// or a cached frame is drawn stale. Time is left out, because without sound MaterialMotion adds no
// sway.
std::uint64_t WovenCanvas::FrameKey(float scale) const {
  std::uint64_t key = 1469598103934665603ull;
  const auto fold = [&key](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) key = (key ^ bytes[i]) * 1099511628211ull;
  };
  fold(&patch, sizeof patch);
  const std::array<float, 7> numbers = {static_cast<float>(getWidth()),
                                        static_cast<float>(getHeight()),
                                        scale,
                                        dragTotal.x,
                                        dragTotal.y,
                                        hoverRibbon.position,
                                        static_cast<float>(hoverRibbon.source)};
  fold(numbers.data(), sizeof numbers);
  // The scope counts only as playing or silent, so level changes during playback do not invalidate
  // the still frame.
  const std::array<int, 13> states = {activeHandle,
                                      hoverHandle,
                                      armedHandle,
                                      static_cast<int>(hoverRibbon.handle),
                                      static_cast<int>(selectedSource),
                                      static_cast<int>(dragSource),
                                      design,
                                      wholeSound,
                                      wholeSoundAtPress,
                                      shiftHeld,
                                      reducedVisuals,
                                      static_cast<int>(visual_v2::ThemeStorage()),
                                      scopePeak > 0.0001f};
  fold(states.data(), sizeof states);
  return key;
}

// Each edge is rounded on its own, so neighbouring areas meet on the same device pixel. Area x 10,
// width 33 at scale 1.3: origin 13, right edge 55.9 rounds to 56, width 43.
WovenCanvas::LayerPixels WovenCanvas::PixelsOf(juce::Rectangle<int> area, float scale) {
  LayerPixels pixels;
  pixels.origin = {juce::roundToInt(static_cast<float>(area.getX()) * scale),
                   juce::roundToInt(static_cast<float>(area.getY()) * scale)};
  pixels.width = juce::roundToInt(static_cast<float>(area.getRight()) * scale) - pixels.origin.x;
  pixels.height = juce::roundToInt(static_cast<float>(area.getBottom()) * scale) - pixels.origin.y;
  return pixels;
}

juce::AffineTransform WovenCanvas::LayerPixels::Transform(float scale) const {
  // The canvas is scaled to device pixels, then shifted so the area's top-left lands at pixel (0,
  // 0) of the layer.
  return juce::AffineTransform::scale(scale).translated(static_cast<float>(-origin.x),
                                                        static_cast<float>(-origin.y));
}

void WovenCanvas::RenderLayer(CachedLayer& layer, std::uint64_t key, float scale,
                              juce::Rectangle<int> area,
                              const std::function<void(juce::Graphics&)>& painter) {
  // The layer's pixels are the frame's own, shifted by whole display pixels: a layer of part of
  // the canvas holds what the whole canvas would hold there.
  const LayerPixels pixels = PixelsOf(area, scale);
  const juce::Point<int> origin = pixels.origin;
  const int width = pixels.width;
  const int height = pixels.height;
  // An area that rounds to no pixels leaves the layer as it was.
  if (width <= 0 || height <= 0) return;
  // Nothing is painted when the key, origin and size all match the layer's cached image.
  if (layer.image.isValid() && layer.key == key && layer.origin == origin &&
      layer.image.getWidth() == width && layer.image.getHeight() == height)
    return;
  // The image is reused when its size fits: clearing it costs less than fresh pages.
  if (layer.image.isValid() && layer.image.getWidth() == width &&
      layer.image.getHeight() == height && layer.image.getReferenceCount() == 1)
    layer.image.clear(layer.image.getBounds());
  else
    layer.image = juce::Image(juce::Image::ARGB, width, height, true);
  {
    juce::Graphics target(layer.image);
    target.addTransform(pixels.Transform(scale));
    painter(target);
  }
  layer.key = key;
  layer.origin = origin;
  // Small tiles leave out more of the empty space between the surface, the rail and the texts;
  // neighbouring painted tiles of a row are drawn as one run.
  layer.tiles = visual_v2::FindPaintedTileRuns(layer.image);
}

void WovenCanvas::DrawLayer(juce::Graphics& g, const CachedLayer& layer, float scale) {
  // Most of a large canvas is empty space around the surface: only painted tiles are drawn.
  g.setOpacity(1.0f);
  for (const juce::Rectangle<int>& tile : layer.tiles) {
    // Each tile is drawn at its device position, then scaled by 1/scale back into canvas
    // coordinates.
    g.drawImageTransformed(
        layer.image.getClippedImage(tile),
        juce::AffineTransform::translation(static_cast<float>(tile.getX() + layer.origin.x),
                                           static_cast<float>(tile.getY() + layer.origin.y))
            .scaled(1.0f / scale));
  }
}

void WovenCanvas::paint(juce::Graphics& g) {
  const double started = juce::Time::getMillisecondCounterHiRes();
  theme_ = visual_v2::ThemeStorage();
  // The device scale is at least 1. It picks the layers' pixel size and is part of every cache
  // key.
  const float scale =
      std::max(static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f);
  // A drag or a run of patch changes from elsewhere reshapes the material on every frame; a
  // changed picture whose exact material a worker renders shows the draft until it arrives.
  const bool gesture = (activeHandle >= 0 && moved) || draftingChanges_;
  // AwaitExactMaterial is asked only when not already drafting. It returns true when a worker is
  // rendering the exact material that this frame needs.
  const bool drafted = gesture || AwaitExactMaterial(scale);
  const bool live = LiveFrames();
  const juce::Rectangle<int> bounds = getLocalBounds();
  if (drafted) {
    PaintDragFrame(g);
  } else if (live) {
    if (bounds.isEmpty()) return;
    // Sound moves only the material's glows, within a strip of the canvas: what lies under and
    // over the material there is kept between frames, and the rest of the frame is the one
    // without the glows, drawn back whole.
    const std::uint64_t key = FrameKey(scale);
    const std::array<ui::SoundAnchor, 5> anchors = Anchors(true);
    const std::vector<ui::Point> outline = ui::SoundSurfaceBody(anchors, 220);
    const double seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const juce::Rectangle<int> glowPixels =
        GlowArea(outline, seconds).getSmallestIntegerContainer();
    juce::Rectangle<int> strip = LiveArea();
    // The strip holds every place the glows sway to; should one reach past it, it grows.
    if (!strip.contains(glowPixels.getIntersection(bounds)))
      strip = strip.getUnion(glowPixels).getIntersection(bounds);
    // Under the material in the strip.
    RenderLayer(liveBelow_, key, scale, strip,
                [this](juce::Graphics& target) { PaintBelow(target); });
    // Over the material in the strip: strands, rail, grips and texts.
    RenderLayer(liveAbove_, key, scale, strip,
                [&](juce::Graphics& target) { PaintAbove(target, anchors, outline); });
    // The still frame is not shown while sound plays: its pixels take the frame without glows
    // (fresh pages for a canvas this large cost more than painting it).
    if (!liveStill_.image.isValid() && frame_.image.isValid() &&
        frame_.image.getReferenceCount() == 1) {
      // The idle frame's pixels are handed over rather than copied. RenderLayer then clears and
      // repaints them, because the key or size differs.
      liveStill_.image = std::move(frame_.image);
      frame_ = {};
    }
    // The whole canvas with the material unlit (glows off). Only the part outside the glows is
    // drawn from it.
    RenderLayer(liveStill_, key, scale, bounds,
                [this](juce::Graphics& target) { PaintFrame(target, stillCaches_, false); });
    {
      juce::Graphics::ScopedSaveState state(g);
      // Outside the glows, the cached unlit frame.
      g.excludeClipRegion(glowPixels);
      DrawLayer(g, liveStill_, scale);
    }
    {
      juce::Graphics::ScopedSaveState state(g);
      // Inside the glows: the cached layer under the material, the material lit for this moment,
      // then the cached layer over it.
      g.reduceClipRegion(glowPixels);
      DrawLayer(g, liveBelow_, scale);
      PaintLiveMaterial(g, outline, seconds);
      DrawLayer(g, liveAbove_, scale);
    }
  } else {
    if (bounds.isEmpty()) return;
    // And the other way when the sound stops.
    if (!frame_.image.isValid() && liveStill_.image.isValid() &&
        liveStill_.image.getReferenceCount() == 1) {
      frame_.image = std::move(liveStill_.image);
      liveStill_ = {};
    }
    // The idle frame repaints only when FrameKey changes, and each paint only draws its tiles.
    RenderLayer(frame_, FrameKey(scale), scale, bounds,
                [this](juce::Graphics& target) { PaintFrame(target, stillCaches_); });
    DrawLayer(g, frame_, scale);
  }
  // Marks a frame shown since the last change, which SetPatch uses to tell a run of changes from a
  // single one.
  paintedSinceChange_ = true;
  // A frame that waits for the worker is what the screen shows after a change and is counted;
  // the drafts of a gesture are not.
  if (!gesture) {
    paintMsTotal += juce::Time::getMillisecondCounterHiRes() - started;
    ++paintCount;
  }
}

void WovenScene::PaintFrame(juce::Graphics& g, MaterialCaches& caches, bool glows) const {
  // Draws under the material, then the material, then over it. The glows flag is false for the
  // unlit frame painted behind the live glows.
  PaintBelow(g);
  const std::array<ui::SoundAnchor, 5> anchors = Anchors(true);
  const std::vector<ui::Point> outline = ui::SoundSurfaceBody(anchors, 220);
  PaintMaterial(g, outline, juce::Time::getMillisecondCounterHiRes() / 1000.0, caches, glows);
  PaintAbove(g, anchors, outline);
}

void WovenScene::SetTextsForWorker(juce::Rectangle<int> devicePixels,
                                   const juce::AffineTransform& transform) {
  // The worker's pen takes its texts from PaintBelow and PaintAbove, run here on the calling
  // thread with the device pixel bounds and transform of the worker's frame.
  textPen = visual_v2::TextPen::ForWorker();
  // The material holds no text: the layers under and over it hold them all.
  const std::array<ui::SoundAnchor, 5> anchors = Anchors(true);
  const std::vector<ui::Point> outline = ui::SoundSurfaceBody(anchors, 220);
  textPen.Collect(devicePixels, transform, [&](juce::Graphics& g) {
    PaintBelow(g);
    PaintAbove(g, anchors, outline);
  });
}

// Copies the layers, motion and selection into a value the draft worker can paint on its own. The
// strand glows under the same rule HitRibbon uses: one source selected, not source 3, and present.
WovenCanvas::DraftScene WovenCanvas::MakeDraftScene(const std::vector<ui::Point>& outline,
                                                    double seconds) {
  const Motion motion = MaterialMotion(seconds);
  DraftScene scene;
  for (MaterialLayer& layer : MaterialLayers(outline))
    scene.bodies.push_back({std::move(layer.outline), motion.intensity * layer.glowShare,
                            layer.opacity, layer.reduced});
  scene.outline = outline;
  scene.field = Field();
  scene.height = static_cast<float>(getHeight());
  scene.fade = !design;
  scene.theme = visual_v2::ThemeStorage();
  scene.focus = motion.focus;
  scene.dragging = motion.dragging;
  if (!wholeSound && selectedSource != 3 && woven::Present(patch, selectedSource))
    scene.strand = static_cast<int>(selectedSource);
  return scene;
}

void WovenCanvas::PaintDragFrame(juce::Graphics& g) {
  // Under and over the material are painted directly at full resolution every frame; only the
  // material and the selected strand's glow are drafted.
  PaintBelow(g);
  const std::array<ui::SoundAnchor, 5> anchors = Anchors(true);
  const std::vector<ui::Point> outline = ui::SoundSurfaceBody(anchors, 220);
  const double seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
  DraftScene scene = MakeDraftScene(outline, seconds);
  const juce::Rectangle<int> bounds = getLocalBounds();
  if (RendersInBackground() && draftWorker_ != nullptr) {
    // On screen the draft's small picture of the newest state is painted by a worker while this
    // frame scales up the newest one ready: a frame then costs the scaling and what lies under
    // and over the material, and the draft follows at most a frame or two behind.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const std::uint64_t key = scene.Key(bounds, scale);
    // A draft that arrived since the last frame is adopted before deciding what to paint.
    CollectDraft();
    const juce::Point<int> size = visual_v2::DraftPicture::SmallSize(bounds, scale, kDraftDivisor);
    if (!draftSmall_.isValid() || draftSmall_.getWidth() != size.x ||
        draftSmall_.getHeight() != size.y) {
      // Nothing of this size to show yet: this frame paints its draft itself.
      draftSmall_ = visual_v2::DraftPicture::PaintSmall(
          bounds, scale, kDraftDivisor,
          [&](juce::Graphics& target) { scene.Paint(target, draftCaches_); });
      draftSmallKey_ = key;
    } else if (key != draftSmallKey_ && draftJob_.Empty()) {
      draftJob_ = draftWorker_->Submit<DraftSmall>(
          [scene = std::move(scene), bounds, scale, key](std::stop_token) {
            std::array<visual_v2::VolumeCache, 3> caches;
            return DraftSmall{visual_v2::DraftPicture::PaintSmall(
                                  bounds, scale, kDraftDivisor,
                                  [&](juce::Graphics& target) { scene.Paint(target, caches); }),
                              key};
          });
      UpdateArrivalPoll();
    }
    draft_.Draw(g, bounds, kDraftDivisor, draftSmall_);
  } else {
    // Without a background worker, the draft is painted small on this thread and scaled up at
    // once.
    draft_.Paint(g, bounds, kDraftDivisor,
                 [&](juce::Graphics& target) { scene.Paint(target, draftCaches_); });
  }
  // Only the strand lines are drawn over the draft, since the draft scene already holds the
  // selected strand's glow.
  PaintAbove(g, anchors, outline, true);
}

// Returns true only when a new small picture was adopted. A finished job without a value
// (cancelled or failed) still frees the slot.
bool WovenCanvas::CollectDraft() {
  std::optional<jobs::Outcome<DraftSmall>> outcome = draftJob_.Take();
  if (!outcome.has_value()) return false;
  draftJob_ = {};
  UpdateArrivalPoll();
  if (!outcome->value.has_value()) return false;
  draftSmall_ = std::move(outcome->value->small);
  draftSmallKey_ = outcome->value->key;
  return true;
}

// The 15 ms poll runs while either job is pending and stops when both slots are empty.
void WovenCanvas::UpdateArrivalPoll() {
  if (materialJob_.Empty() && draftJob_.Empty())
    arrivalPoll_.stopTimer();
  else if (!arrivalPoll_.isTimerRunning())
    arrivalPoll_.startTimer(15);
}

// Frees everything the draft kept between frames: its painter's buffers, any pending job, the last
// small picture and the draft caches. Key 0 forces the next draft to be painted anew.
void WovenCanvas::ReleaseDraft() {
  draft_.Release();
  draftJob_ = {};
  draftSmall_ = {};
  draftSmallKey_ = 0;
  UpdateArrivalPoll();
  for (visual_v2::VolumeCache& cache : draftCaches_) cache = {};
}

// Ends a run of outside changes. The draft is released unless a drag that has moved still needs
// it, and the repaint then goes the exact way.
void WovenCanvas::SettleChanges() {
  stopTimer();
  if (!draftingChanges_) return;
  draftingChanges_ = false;
  if (activeHandle < 0 || !moved) ReleaseDraft();
  repaint();
}

void WovenCanvas::timerCallback() {
  SettleChanges();
}

void WovenScene::PaintBelow(juce::Graphics& g) const {
  const auto w = static_cast<float>(width_);
  const auto h = static_cast<float>(height_);
  const bool compact = Compact();
  const juce::Rectangle<float> field = Field();

  g.setColour(design::RoleColour(design::Role::Outline, theme_).withAlpha(0.18f));
  // A one-pixel rule along the canvas's bottom edge.
  g.fillRect(1.0f, h - 1.0f, std::max(w - 2.0f, 0.0f), 1.0f);

  // The title changes while Shift is held, and between the design and performance views. It is
  // left out when compact.
  if (!compact) {
    textPen.Text(g,
                 shiftHeld ? kWovenTitleSelecting
                 : design  ? kWovenTitleDesign
                           : kWovenTitlePerform,
                 WeaveFont(11.0f), Muted(theme_),
                 juce::Rectangle<float>(20.0f, 9.0f, std::max(w - 300.0f, 1.0f), 20.0f),
                 juce::Justification::centredLeft, true);
  }

  for (bool whole : {false, true}) {
    const juce::Rectangle<float> box = ScopeBounds(whole);
    // The toggle that matches the current scope is filled with the well colour and underlined.
    const bool on = whole == wholeSound;
    g.setColour(design::RoleColour(on ? design::Role::Well : design::Role::Ground, theme_));
    g.fillRoundedRectangle(box, 6.0f);
    if (on) {
      g.setColour(Ink(theme_));
      g.drawLine(box.getX() + 12.0f, box.getBottom() - 2.0f, box.getRight() - 12.0f,
                 box.getBottom() - 2.0f, 1.5f);
    }
    textPen.Text(
        g,
        whole ? (MacroMoved(patch) ? kWovenWholeSoundMoved : kWovenWholeSound) : kWovenThisSource,
        WeaveFont(11.0f), on ? Ink(theme_) : Muted(theme_), box, juce::Justification::centred,
        true);
  }

  // Captions over the field's regions, shown only for the handle that is armed, dragged or hovered
  // (as a grip or along the ribbon). Width has no region.
  if (!compact) {
    constexpr std::array<std::pair<woven::Handle, std::array<float, 2>>, 4> kRegions = {{
        {woven::Handle::Attack, {0.0f, 0.3f}},
        {woven::Handle::Cutoff, {0.3f, 0.5f}},
        {woven::Handle::Sustain, {0.5f, 0.73f}},
        {woven::Handle::Tail, {0.73f, 1.0f}},
    }};
    for (const auto& [handle, span] : kRegions) {
      const int hi = static_cast<int>(handle);
      const bool shown = hi == armedHandle || hi == activeHandle || hi == hoverHandle ||
                         (hoverRibbon.source >= 0 && static_cast<int>(hoverRibbon.handle) == hi);
      if (!shown) continue;
      const float left = field.getX() + span[0] * field.getWidth();
      const float width = (span[1] - span[0]) * field.getWidth();
      // A grip raised to the caption's height already shows the same name there.
      if (juce::Rectangle<float>(left, 56.0f, width, 24.0f).intersects(GripNameBounds(handle)))
        continue;
      textPen.Text(g,
                   handle == woven::Handle::Sustain  ? "Body"
                   : handle == woven::Handle::Cutoff ? "Filter"
                                                     : GripName(handle),
                   WeaveFont(11.0f), Ink(theme_), juce::Rectangle<float>(left, 56.0f, width, 18.0f),
                   juce::Justification::centred, true);
      g.setColour(Ink(theme_).withAlpha(0.7f));
      g.drawLine(left + width / 2.0f - 10.0f, 78.0f, left + width / 2.0f + 10.0f, 78.0f, 1.5f);
    }
  }

  textPen.Text(g, scopePeak > 0.0001f ? kWovenLive : kWovenReady, WeaveFont(10.0f), Muted(theme_),
               juce::Rectangle<float>(20.0f, h - 24.0f, std::max(w - 40.0f, 0.0f), 16.0f),
               juce::Justification::centredRight, true);
}

WovenScene::Motion WovenScene::MaterialMotion(double seconds) const {
  // The glow's focus follows the dragged handle, else the hovered one; with neither it stays at 0.
  Motion motion;
  if (activeHandle >= 0)
    motion.focus = kAnchorPositions[AnchorOf(static_cast<woven::Handle>(activeHandle))];
  else if (hoverHandle >= 0)
    motion.focus = kAnchorPositions[AnchorOf(static_cast<woven::Handle>(hoverHandle))];
  // The square root lifts quiet levels: a peak of 0.25 gives a level of 0.5, so the idle intensity
  // is 0.5 + 0.15 plus the shimmer.
  const float level = std::sqrt(std::clamp(scopePeak, 0.0f, 1.0f));
  float sway = 0.0f;
  float shimmer = 0.0f;
  // Sway and shimmer move only while live frames are painted, so a silent frame does not change
  // with time.
  if (LiveFrames()) {
    const auto T = static_cast<float>(seconds);
    sway = level * 0.007f * std::sin(17.0f * T);
    shimmer = level * (0.012f * std::sin(21.0f * T) + 0.008f * std::sin(36.0f * T));
  }
  motion.focus += sway;
  // Intensity is 1 while dragging, 0.46 while hovering, and otherwise follows the sound.
  motion.intensity = activeHandle >= 0  ? 1.0f
                     : hoverHandle >= 0 ? 0.46f
                                        : 0.5f + 0.3f * level + shimmer;
  motion.dragging = activeHandle >= 0 && moved;
  return motion;
}

juce::Rectangle<float> WovenCanvas::GlowArea(const std::vector<ui::Point>& outline,
                                             double seconds) const {
  return GlowAreaAt(outline, MaterialMotion(seconds).focus);
}

juce::Rectangle<int> WovenCanvas::LiveArea() const {
  const std::vector<ui::Point> outline = ui::SoundSurfaceBody(Anchors(true), 220);
  // At time 0 the sway is 0: the focus the sound swings around, by at most 0.007 either way.
  // A glow's square moves monotonically with the focus, so the two extremes bound the sweep.
  const float focus = MaterialMotion(0.0).focus;
  // The largest sway MaterialMotion adds to the focus.
  constexpr float kSway = 0.007f;
  const juce::Rectangle<float> reach =
      GlowAreaAt(outline, focus - kSway).getUnion(GlowAreaAt(outline, focus + kSway));
  // The glows' height follows the surface under them: the strip takes the canvas's full height.
  return juce::Rectangle<float>(reach.getX(), 0.0f, reach.getWidth(),
                                static_cast<float>(getHeight()))
      .getSmallestIntegerContainer()
      .expanded(2, 0)
      .getIntersection(getLocalBounds());
}

// The box the glows reach for a given focus. The two depth layers count only when visuals are not
// reduced, matching MaterialLayers.
juce::Rectangle<float> WovenScene::GlowAreaAt(const std::vector<ui::Point>& outline,
                                              float focus) const {
  const juce::Rectangle<float> field = Field();
  const auto kind = ui::material::Kind::kPlain;
  juce::Rectangle<float> area = visual_v2::VolumetricGlowBounds(outline, field, kind, focus);
  if (!reducedVisuals) {
    for (const std::vector<ui::Point>& layer : {ui::SceneDepthLayer(outline, 0.87f, -0.15f, 0.8f),
                                                ui::SceneDepthLayer(outline, 0.62f, 0.087f, 2.5f)})
      area = area.getUnion(visual_v2::VolumetricGlowBounds(layer, field, kind, focus));
  }
  return area;
}

// With full visuals, three layers: a depth layer behind, the outline itself, and a depth layer in
// front. Reduced visuals keep only the outline, marked reduced. Each layer carries its own glow
// share, opacity and cache slot.
std::vector<WovenScene::MaterialLayer> WovenScene::MaterialLayers(
    const std::vector<ui::Point>& outline) const {
  std::vector<MaterialLayer> layers;
  layers.reserve(3);
  if (!reducedVisuals)
    layers.push_back({ui::SceneDepthLayer(outline, 0.87f, -0.15f, 0.8f), 0.12f, 0.28f, false, 0});
  layers.push_back({outline, 0.6f, 0.72f, reducedVisuals, 1});
  if (!reducedVisuals)
    layers.push_back({ui::SceneDepthLayer(outline, 0.62f, 0.087f, 2.5f), 0.18f, 0.38f, false, 2});
  return layers;
}

void WovenScene::PaintMaterial(juce::Graphics& g, const std::vector<ui::Point>& outline,
                               double seconds, MaterialCaches& caches, bool glows) const {
  const juce::Rectangle<float> field = Field();
  const Motion motion = MaterialMotion(seconds);
  // The unlit frame behind the live glows paints the material with no glow.
  const float glow = glows ? motion.intensity : 0.0f;
  juce::Graphics::ScopedSaveState state(g);
  ClipToFadingEdges(g);
  for (const MaterialLayer& layer : MaterialLayers(outline))
    visual_v2::PaintVolumetricMaterial(g, layer.outline, field, theme_, ui::material::Kind::kPlain,
                                       glow * layer.glowShare, motion.focus, caches[layer.slot],
                                       true, layer.reduced, layer.opacity, motion.dragging);
}

void WovenCanvas::PaintLiveMaterial(juce::Graphics& g, const std::vector<ui::Point>& outline,
                                    double seconds) {
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  const juce::Rectangle<float> field = Field();
  const Motion motion = MaterialMotion(seconds);
  const auto kind = ui::material::Kind::kPlain;
  juce::Graphics::ScopedSaveState state(g);
  ClipToFadingEdges(g);
  // Each layer is painted unlit from the still caches, then its glow is painted separately for
  // this moment with liveGlow_. This is what lets the strip repaint without rendering the material
  // again.
  for (const MaterialLayer& layer : MaterialLayers(outline)) {
    visual_v2::PaintVolumetricMaterial(g, layer.outline, field, theme, kind, 0.0f, motion.focus,
                                       stillCaches_[layer.slot], true, layer.reduced, layer.opacity,
                                       motion.dragging);
    visual_v2::PaintVolumetricGlow(g, layer.outline, field, kind,
                                   motion.intensity * layer.glowShare, motion.focus, true,
                                   layer.opacity, liveGlow_);
  }
}

namespace {

// Counts worker renders in flight; the guard in AwaitExactMaterial's job raises and lowers it.
std::atomic<int> materialRendersRunning{0};

}  // namespace

int WovenCanvas::MaterialRendersRunning() {
  return materialRendersRunning.load();
}

void WovenCanvas::SetExactRendering(ExactRendering rendering) {
  // Leaving background rendering cancels any render under way; paints then prepare the material on
  // this thread.
  exactRendering_ = rendering;
  if (!RendersInBackground()) StopMaterialRender();
  repaint();
}

bool WovenCanvas::RendersInBackground() const {
  // kBackgroundOnScreen renders in the background only while the canvas has a peer, that is, while
  // it sits in a window.
  return exactRendering_ == ExactRendering::kBackground ||
         (exactRendering_ == ExactRendering::kBackgroundOnScreen && getPeer() != nullptr);
}

// Clearing the handle cancels the job and forgets its key; the poll stops if nothing else is
// pending.
void WovenCanvas::StopMaterialRender() {
  materialJob_ = {};
  materialJobKey_ = 0;
  UpdateArrivalPoll();
}

bool WovenCanvas::AwaitExactMaterial(float scale) {
  const std::vector<ui::Point> outline = ui::SoundSurfaceBody(Anchors(true), 220);
  std::vector<MaterialLayer> layers = MaterialLayers(outline);
  const juce::Rectangle<float> field = Field();
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  const auto kind = ui::material::Kind::kPlain;
  // The material is ready when the still caches hold every layer for this geometry, theme and
  // scale.
  const bool ready = std::all_of(layers.begin(), layers.end(), [&](const MaterialLayer& layer) {
    return visual_v2::HoldsStillMaterial(layer.outline, field, theme, kind,
                                         stillCaches_[layer.slot], true, layer.reduced,
                                         layer.opacity, scale);
  });
  // Painting prepares the material itself when it is ready, when background rendering is off, or
  // when there is no worker.
  if (ready || !RendersInBackground() || worker_ == nullptr) {
    // A render still under way was asked for a picture this one replaced.
    if (!materialJob_.Empty()) StopMaterialRender();
    return false;
  }
  // What the worker is asked for, folded into one number: a newer picture replaces the request,
  // which cancels the render of the older one.
  std::uint64_t key = 1469598103934665603ull;
  const auto fold = [&key](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) key = (key ^ bytes[i]) * 1099511628211ull;
  };
  // The key covers only what the material's pixels depend on (layer outlines, opacity, reduction,
  // field, scale and theme), not the patch. A change that leaves the surface's shape alone does
  // not resubmit.
  for (const MaterialLayer& layer : layers) {
    fold(layer.outline.data(), layer.outline.size() * sizeof(ui::Point));
    const std::array<float, 2> style = {layer.opacity, layer.reduced ? 1.0f : 0.0f};
    fold(style.data(), sizeof style);
  }
  const std::array<float, 6> frame = {field.getX(),      field.getY(), field.getWidth(),
                                      field.getHeight(), scale,        static_cast<float>(theme)};
  fold(frame.data(), sizeof frame);
  // The same picture is already being rendered: keep showing the draft.
  if (!materialJob_.Empty() && key == materialJobKey_) return true;
  // With the material the worker paints the frame it stands in, from a copy of the scene as
  // this frame shows it: the frame while sound plays keeps all of it but the moving glows.
  const bool live = LiveFrames();
  const juce::Rectangle<int> bounds = getLocalBounds();
  materialJob_ = worker_->Submit<ExactPicture>(
      [scene = WorkerScene(scale), layers = std::move(layers), field, theme, scale, bounds, live,
       frameKey = FrameKey(scale)](std::stop_token stop) {
        // Counted for as long as the job runs, whichever way it returns.
        struct Running {
          Running() { ++materialRendersRunning; }
          ~Running() { --materialRendersRunning; }
        } running;
        ExactPicture picture;
        picture.live = live;
        picture.scale = scale;
        for (const MaterialLayer& layer : layers) {
          // A cancelled render stops between layers and returns what it has; CollectExactPicture
          // then finds no value or stale caches.
          if (stop.stop_requested()) return picture;
          visual_v2::PrepareStillMaterial(layer.outline, field, theme, ui::material::Kind::kPlain,
                                          picture.caches[layer.slot], true, layer.reduced,
                                          layer.opacity, scale);
        }
        if (stop.stop_requested() || bounds.isEmpty()) return picture;
        RenderLayer(picture.frame, frameKey, scale, bounds, [&](juce::Graphics& target) {
          // The worker's frame is lit unless it stands in for the frame painted while sound plays.
          scene.PaintFrame(target, picture.caches, !live);
        });
        return picture;
      });
  materialJobKey_ = key;
  UpdateArrivalPoll();
  return true;
}

WovenScene WovenCanvas::WorkerScene(float scale) const {
  // Copies the canvas's scene state by value, so the worker never reads the live canvas.
  WovenScene scene = *this;
  const LayerPixels pixels = PixelsOf(getLocalBounds(), scale);
  // The texts are collected for the worker's frame in device pixels of the whole canvas.
  scene.SetTextsForWorker({pixels.width, pixels.height}, pixels.Transform(scale));
  return scene;
}

bool WovenCanvas::CollectExactPicture() {
  std::optional<jobs::Outcome<ExactPicture>> outcome = materialJob_.Take();
  if (!outcome.has_value()) return false;
  // The slot is freed whether or not the job produced a picture.
  StopMaterialRender();
  if (!outcome->value.has_value()) return false;
  // The caches are placed as the layers stand now; a paint checks them against the picture it
  // needs and asks again should they no longer fit.
  ExactPicture& picture = *outcome->value;
  // The caches are adopted even if the pointer or patch moved meanwhile.
  stillCaches_ = std::move(picture.caches);
  // The frame is kept while it still shows what the canvas shows (nothing moved the pointer or
  // changed the patch meanwhile); the frame that follows then only draws it.
  CachedLayer& target = picture.live ? liveStill_ : frame_;
  // The frame is adopted only if its key still equals FrameKey at the scale it was rendered for.
  // Otherwise the next paint renders the frame itself from the new caches.
  if (picture.frame.image.isValid() && picture.frame.key == FrameKey(picture.scale))
    target = std::move(picture.frame);
  // While a drag or a run of changes keeps drafting, the draft stays in use.
  if (!draftingChanges_ && !(activeHandle >= 0 && moved)) ReleaseDraft();
  repaint();
  return true;
}

bool WovenCanvas::FramePainted(float scale) const {
  // True when the cached layer for the current mode already shows this exact state.
  const CachedLayer& layer = LiveFrames() ? liveStill_ : frame_;
  return layer.image.isValid() && layer.key == FrameKey(scale);
}

void WovenScene::PaintAbove(juce::Graphics& g, const std::array<ui::SoundAnchor, 5>& anchors,
                            const std::vector<ui::Point>& outline, bool draft) const {
  const auto w = static_cast<float>(width_);
  const bool compact = Compact();
  const ui::SurfaceTheme theme = theme_;
  const juce::Rectangle<float> field = Field();
  // In the draft the selected strand's glow is part of the draft picture, so only the lines are
  // drawn here.
  PaintClippedStrands(g, outline, draft ? StrandParts::kLines : StrandParts::kAll);

  if (!reducedVisuals) {
    // A fixed seed yields the same 92 specks on every frame, so the dust does not flicker between
    // repaints.
    juce::Random random(0x5eed1234);
    const juce::Colour dust = theme == ui::SurfaceTheme::Silver ? juce::Colour(86, 105, 117)
                                                                : juce::Colour(218, 233, 245);
    for (int i = 0; i < 92; ++i) {
      const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat(),
                  r4 = random.nextFloat();
      // Specks spread over x 0.08..0.92 around the surface's middle, offset by a lift of up to
      // ±0.2. Alpha shrinks with the lift: a lift of 0.2 keeps 70 % of it.
      const float x = 0.08f + 0.84f * r1;
      const std::array<float, 2> faces = ui::SoundSurfaceFaces(anchors, x);
      const float lift = 0.4f * (r2 - 0.5f);
      const float y = std::clamp(0.5f * (faces[0] + faces[1]) + lift, 0.06f, 0.94f);
      const float size = r3 + 0.55f;
      g.setColour(
          dust.withAlpha((0.065f + 0.13f * r4) * (1.0f - std::min(1.5f * std::abs(lift), 1.0f))));
      g.fillEllipse(field.getX() + x * field.getWidth() - size / 2.0f,
                    field.getY() + y * field.getHeight() - size / 2.0f, size, size);
    }
  }

  PaintRail(g);

  // A short field has the surface where the header would go: the rail names the source then.
  if (!wholeSound && woven::Present(patch, selectedSource) && field.getHeight() >= 200.0f) {
    const float R = field.getRight();
    const std::size_t s = std::min(selectedSource, dsp::kSourceCount - 1);
    visual_v2::DrawSourceGlyph(g, {R - 177.0f, field.getY() + 24.0f, 29.0f, 25.0f},
                               visual_v2::GlyphForEngine(static_cast<int>(s)), Ink(theme_));
    textPen.Text(g, performance::kShortNames[s], WeaveFont(17.0f), Ink(theme_),
                 juce::Rectangle<float>(R - 142.0f, field.getY() + 18.0f, 134.0f, 26.0f),
                 juce::Justification::centredLeft, true);
    textPen.FittedText(
        g, kWovenSourceHeader, WeaveFont(10.0f), Muted(theme_),
        juce::Rectangle<float>(R - 142.0f, field.getY() + 43.0f, 134.0f, 20.0f).toNearestInt(),
        juce::Justification::centredLeft, 1, 0.8f);
  }

  PaintGrips(g);

  const juce::String line = ExplanationText();
  // An armed handle shows its line in the ink colour, narrowed to leave room for the map button,
  // which is painted beside it.
  if (armedHandle >= 0) {
    const juce::Rectangle<float> box =
        compact ? juce::Rectangle<float>(176.0f, 7.0f, std::max(w - 456.0f, 1.0f), 20.0f)
                : juce::Rectangle<float>(20.0f, 34.0f, std::max(w - 290.0f, 1.0f), 20.0f);
    textPen.Text(g, line, WeaveFont(11.0f), Ink(theme_), box, juce::Justification::centredLeft,
                 true);
    g.setColour(Accent().withAlpha(0.22f));
    g.fillRoundedRectangle(MapButtonBounds(), 6.0f);
    textPen.Text(g, kWovenMapToMacro, WeaveFont(11.0f), Ink(theme_), MapButtonBounds(),
                 juce::Justification::centred, true);
  } else if (line != kWovenHint) {
    const juce::Rectangle<float> box =
        compact ? juce::Rectangle<float>(176.0f, 7.0f, std::max(w - 456.0f, 1.0f), 20.0f)
                : juce::Rectangle<float>(20.0f, 34.0f, std::max(w - 40.0f, 1.0f), 20.0f);
    textPen.Text(g, line, WeaveFont(10.0f), Ink(theme_), box, juce::Justification::centredLeft,
                 true);
  } else if (!compact) {
    textPen.Text(g, line, WeaveFont(10.0f), Muted(theme_),
                 juce::Rectangle<float>(20.0f, 34.0f, std::max(w - 40.0f, 1.0f), 20.0f),
                 juce::Justification::centredLeft, true);
  }
}

}  // namespace vantorel::desktop
