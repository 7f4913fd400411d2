/*
 * Builds the subtractive panel: free functions turn a patch into combo-box items, a section layout
 * and cable toggles, and ClassicView with its Cables child edits engine 0's oscillators, filter,
 * envelopes and modulation routes. Every edit path writes into patch_ and then goes through
 * Submit, which sanitises the patch, reports it through onChange and hands it to SetPatch.
 * SetPatch pushes the patch into every child with refreshing_ set, so change handlers ignore those
 * writes. resized stores a ClassicLayout from LayoutClassicView and places children inside its
 * sections, and paint draws the housings and oscillator sketches from that same layout. Cables
 * reads PatchCopy to draw enabled routes and edits EditablePatch through PatchClassicCable when an
 * armed source jack meets a destination jack.
 */
#include "desktop/panels/classic_view.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kTitleText = "SUBTRACTIVE";
constexpr const char* kInitText = "INIT CLASSIC";
constexpr const char* kInitTip =
    "Start a two-oscillator subtractive patch with a 24 dB ladder filter. Keep your note sequence "
    "and arps.";
constexpr const char* kBayClosed = "PATCH BAY +";
constexpr const char* kBayOpen = "PATCH BAY -";
constexpr const char* kBayTip = "Open the modulation cable patch bay and LFO controls.";
constexpr const char* kLockSuffix = " / LOCK";
constexpr const char* kStripIdPrefix = "classic-panel-";
// Index of the strip that exists only with the patch bay; strips before it get fixed control
// lists, this one gets the modulation random panel.
constexpr std::size_t kPatchBayStrip = 4;
constexpr int kStripWidth = 90;
constexpr int kStripHeight = 24;
// Indexed like controls: 0-3 are OSC 1, 4-7 OSC 2, 8-11 VCF, and 12-13 are the LFO sliders that
// resized shows only while the patch bay is open.
constexpr std::array<const char*, kClassicControlCount> kLabels = {
    "LEVEL", "TUNE",   "FINE",      "PULSE", "LEVEL",      "TUNE",       "FINE",
    "PULSE", "CUTOFF", "RESONANCE", "DRIVE", "ENV AMOUNT", "LFO 1 / Hz", "LFO 1 / DEPTH"};
// Indexed by layout section: 0-2 are the top columns, 3 the envelope row and 4 the patch bay;
// kSectionColours gives each its colour index.
constexpr std::array<const char*, 5> kSectionCaptions = {"OSC 1", "OSC 2", "VCF",
                                                         "ENVELOPES / AMP + FILTER", "PATCH BAY"};
constexpr std::array<unsigned, 5> kSectionColours = {0, 1, 4, 2, 3};

// Order sets the source jacks from left to right; Cables stores positions in this array, not the
// route's enum value.
constexpr std::array<dsp::ModSourceKind, 5> kSources = {
    dsp::ModSourceKind::Lfo1, dsp::ModSourceKind::Lfo2, dsp::ModSourceKind::Envelope,
    dsp::ModSourceKind::Velocity, dsp::ModSourceKind::Pressure};
constexpr std::array<const char*, 5> kSourceNames = {"LFO 1", "LFO 2", "MASTER ENV", "VELOCITY",
                                                     "PRESSURE"};
// Each id pairs by index with kDestinationNames, and the order sets the destination jacks from
// left to right.
constexpr std::array<dsp::ControlId, 6> kDestinations = {dsp::ControlId{159}, dsp::ControlId{162},
                                                         dsp::ControlId{164}, dsp::ControlId{89},
                                                         dsp::ControlId{90},  dsp::ControlId{73}};
constexpr std::array<const char*, 6> kDestinationNames = {"OSC 1 TUNE", "OSC 2 TUNE", "PULSE 2",
                                                          "CUTOFF",     "RES",        "LEVEL"};
// Pixel radius around a jack centre that counts as a hit; kCableReach is the stroke width used to
// hit-test a drawn cable.
constexpr float kJackReach = 18.0f;
constexpr float kCableReach = 14.0f;
// Depth given to a route that PatchClassicCable creates, not to one it toggles.
constexpr float kNewCableAmount = 0.25f;

// The four OSC 1 wave level controls; that oscillator's wave is their mix rather than a single
// selector.
constexpr dsp::ControlId kSine{2}, kSaw{3}, kSquare{4}, kTriangle{5};

// Maps a control index to its colour index: 0-3 give 0, 4-7 give 1, 8-11 give 4 and 12 onward give
// 3, matching kSectionColours for the section each control sits in.
unsigned SectionOf(std::size_t control) {
  return control < 4 ? 0u : control < 8 ? 1u : control < 12 ? 4u : 3u;
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

int ClassicOsc1Item(const dsp::Patch& patch) {
  // Reads all four levels so a pure wave can be told apart from a blend.
  const float sine = dsp::ReadControl(patch, kSine);
  const float saw = dsp::ReadControl(patch, kSaw);
  const float square = dsp::ReadControl(patch, kSquare);
  const float triangle = dsp::ReadControl(patch, kTriangle);
  // An item from 1 to 4 needs that wave at exactly 1 and the other three summing to 0; anything
  // else, such as saw 0.5 with square 0.5, falls through to item 5, the blend entry.
  if (saw == 1.0f && square + triangle + sine == 0.0f) return 1;
  if (square == 1.0f && saw + triangle + sine == 0.0f) return 2;
  if (triangle == 1.0f && saw + square + sine == 0.0f) return 3;
  if (sine == 1.0f && saw + square + triangle == 0.0f) return 4;
  return 5;
}

int ClassicOsc2Item(const dsp::Patch& patch) {
  // Items 1 to 4 are the four osc2 waves in enum order, offset by one because combo ids start at
  // 1.
  const auto wave = static_cast<int>(patch.classic.osc2_wave);
  // A byte past the four waves (an unsanitised file) shows the first item rather than none.
  return wave >= 0 && wave <= 3 ? wave + 1 : 1;
}

int ClassicFilterItem(const dsp::Patch& patch) {
  const dsp::EngineMix& mix = patch.mix.engine[0];
  // Ladder wins over the stored mode, so a ladder filter always shows item 5 whatever filter_mode
  // holds.
  if (mix.filter_model == dsp::FilterModel::Ladder) return 5;
  const auto mode = static_cast<int>(mix.filter_mode);
  // State-variable modes 0-3 become items 1-4; any other mode value shows item 1.
  return mode < 4 ? mode + 1 : 1;
}

bool ClassicSourcePresent(const dsp::Patch& patch) {
  // Present when the architecture is Subtractive, or Hybrid with the first layer weight above a
  // tiny threshold; otherwise the answer comes from performance::Routed for index 0.
  if (patch.architecture == dsp::Architecture::Subtractive) return true;
  if (patch.architecture == dsp::Architecture::Hybrid &&
      dsp::ReadControl(patch, performance::kLayerWeights[0]) > 0.00001f)
    return true;
  return performance::Routed(patch, 0);
}

dsp::Patch InitClassicPatch(const dsp::Patch& current) {
  // Starts from a default Patch, so only performance and rhythm survive from the current one.
  dsp::Patch patch;
  patch.performance = current.performance;
  patch.rhythm = current.rhythm;
  const std::pair<int, float> writes[] = {{2, 0.0f},   {3, 1.0f},     {4, 0.0f},     {158, 0.6f},
                                          {161, 0.4f}, {163, 7.0f},   {9, 24000.0f}, {12, 0.0f},
                                          {13, 0.0f},  {89, 1800.0f}, {90, 0.22f},   {95, 0.4f}};
  // Each pair is a raw control id and the value written to it.
  for (const auto& [id, value] : writes)
    dsp::WriteControl(patch, dsp::ControlId{static_cast<std::uint16_t>(id)}, value);
  // Engine 0 gets the ladder model, so ClassicFilterItem reads this patch back as item 5.
  patch.mix.engine[0].filter_model = dsp::FilterModel::Ladder;
  patch.mix.engine[0].amp_env = {0.005f, 0.24f, 0.65f, 0.3f, -0.35f, -0.55f, -0.55f};
  patch.mix.engine[0].filter_env = {0.004f, 0.28f, 0.1f, 0.24f, -0.35f, -0.55f, -0.55f};
  // Six release flags with only the first two on, set together with release_stages_resolved.
  patch.release_enabled = {true, true, false, false, false, false};
  patch.release_stages_resolved = true;
  return patch;
}

float ClassicWaveValue(int item, float phase, float pulseWidth) {
  // Phase 0..1 spans two cycles: f is the fraction of 2·phase. For phase 0.3, cycles is 0.6 and f
  // is 0.6, so saw gives 0.2, triangle gives 0.6 and pulse with width 0.5 gives -1.
  const float cycles = 2.0f * phase;
  const float f = cycles - std::floor(cycles);
  switch (item) {
    case 4:
      // Also two cycles, since 4π·phase is 2π per half of the phase range.
      return std::sin(4.0f * juce::MathConstants<float>::pi * phase);
    case 3:
      return 1.0f - 4.0f * std::abs(f - 0.5f);
    case 2:
      return f < pulseWidth ? 1.0f : -1.0f;
    default:
      // Items 1 and 5, and any unknown item, draw a saw.
      return 2.0f * f - 1.0f;
  }
}

// Every size is clamped against what remains, so no rectangle gets a negative width or height at
// small sizes.
ClassicLayout LayoutClassicView(int width, int height, bool patchBayOpen) {
  ClassicLayout out;
  const int W = std::max(0, width);
  const int H = std::max(0, height);
  // The header row is up to 36 high: init sits on the right, up to 116 wide, then a 6 px gap, the
  // toggle up to 126 wide, another 6 px, and the title takes the rest. At width 1000, init is at x
  // 884, the toggle at x 752 and the title is 746 wide.
  const int h0 = std::min(H, 36);
  const int i = std::min(W, 116);
  out.init = {W - i, 0, i, h0};
  const int r = W - i - std::min(W - i, 6);
  const int t = std::min(r, 126);
  out.toggle = {r - t, 0, t, h0};
  const int r2 = (r - t) - std::min(r - t, 6);
  out.title = {0, 0, r2, h0};

  // A 12 px gap goes under the header and up to 20 px of status goes at the bottom; c is the
  // height left between them after another 6 px gap.
  const int g = std::min(H - h0, 12);
  const int s = std::min(H - h0 - g, 20);
  out.status = {0, H - s, W, s};
  const int y1 = h0 + g;
  int c = H - h0 - g - s;
  c -= std::min(c, 6);
  // Below 393 the top row is 220; from there it is 56% of c capped at 300, and c=393 gives 220 so
  // the two rules meet. For height 600, c is 526 and T is 294.
  int T = c < 393 ? 220 : std::min(c * 56 / 100, 300);
  T = std::min(T, c);
  out.top_row = T;
  int x = 0;
  int R = W;
  // Each column takes an equal share of the width still left, so the last one absorbs rounding. At
  // W=1000 the columns are 325, 325 and 326 wide at x 0, 337 and 674.
  for (int k = 0; k < 3; ++k) {
    const int n = 3 - k;
    const int w = std::max(0, std::min(R, (R - 12 * (n - 1)) / n));
    out.sections[static_cast<std::size_t>(k)] = {x, y1, w, T};
    R -= w;
    const int gap = std::min(R, 12);
    R -= gap;
    x += w + gap;
  }
  // The lower row starts up to 12 below the top row and takes the rest of c.
  const int y2 = y1 + T + std::min(c - T, 12);
  const int h2 = c - T - std::min(c - T, 12);
  if (!patchBayOpen) {
    // Closed, the envelope section spans the full width and sections[4] is not assigned here.
    out.sections[3] = {0, y2, W, h2};
  } else {
    // Open, the envelopes take half of the width minus the 12 px gap and the bay takes the rest;
    // at W=1000 both are 494 wide, with the bay at x 506.
    const int e = std::min(W, (W - 12) / 2);
    const int gap = std::min(W - e, 12);
    out.sections[3] = {0, y2, e, h2};
    out.sections[4] = {e + gap, y2, W - e - gap, h2};
  }
  return out;
}

int PatchClassicCable(dsp::Patch& patch, dsp::ModSourceKind kind, dsp::ControlId target) {
  // A cable that already exists is toggled rather than duplicated, and its slot is returned.
  for (std::size_t slot = 0; slot < dsp::kModRouteCount; ++slot) {
    dsp::ModRoute& route = patch.mod.route[slot];
    if (route.Assigned() && route.source == kind && route.destination == target) {
      // The modulation matrix's bypass: the marker keeps whether the route was on.
      route.bypassed = route.enabled;
      route.enabled = !route.enabled;
      return static_cast<int>(slot);
    }
  }
  // Otherwise the first slot that is neither assigned nor random-locked gets a new enabled route;
  // -1 means every slot is taken or locked.
  for (std::size_t slot = 0; slot < dsp::kModRouteCount; ++slot) {
    dsp::ModRoute& route = patch.mod.route[slot];
    if (route.random_locked || route.Assigned()) continue;
    // Resetting first means no field from whatever was in the slot carries into the new route.
    route = dsp::ModRoute{};
    route.enabled = true;
    route.source = kind;
    route.destination = target;
    route.depth = kNewCableAmount;
    return static_cast<int>(slot);
  }
  return -1;
}

// ---- patch bay --------------------------------------------------------------------------------

ClassicView::Cables::Cables(ClassicView* view) : owner(view) {}

juce::Point<float> ClassicView::Cables::Source(int index) const {
  // Five source jacks spaced evenly across the width at y 25; at width 500, index 0 sits at x 50
  // and index 4 at x 450.
  return {(static_cast<float>(index) + 0.5f) * static_cast<float>(getWidth()) / 5.0f, 25.0f};
}

juce::Point<float> ClassicView::Cables::Destination(int index) const {
  // Six destination jacks spaced evenly across the width, 26 px above the bottom.
  return {(static_cast<float>(index) + 0.5f) * static_cast<float>(getWidth()) / 6.0f,
          static_cast<float>(getHeight()) - 26.0f};
}

juce::Path ClassicView::Cables::Cable(int source, int destination) const {
  const auto s = Source(source);
  const auto d = Destination(destination);
  juce::Path path;
  path.startNewSubPath(s);
  // The first control point is straight below the source and the second straight above the
  // destination, so a cable leaves and enters its jacks vertically.
  path.cubicTo({s.x, 69.0f}, {d.x, d.y - 44.0f}, d);
  return path;
}

// Returns index pairs into kSources and kDestinations for enabled routes whose source and
// destination both appear in those tables; any other route stays in the patch but is not drawn.
std::vector<std::pair<int, int>> ClassicView::Cables::Shown() const {
  std::vector<std::pair<int, int>> shown;
  for (const dsp::ModRoute& route : owner->PatchCopy().mod.route) {
    if (!route.enabled) continue;
    const auto source = std::find(kSources.begin(), kSources.end(), route.source);
    const auto target = std::find(kDestinations.begin(), kDestinations.end(), route.destination);
    if (source == kSources.end() || target == kDestinations.end()) continue;
    shown.push_back({static_cast<int>(source - kSources.begin()),
                     static_cast<int>(target - kDestinations.begin())});
  }
  return shown;
}

void ClassicView::Cables::paint(juce::Graphics& g) {
  g.setFont(typography::Font(9.0f, false));
  const juce::Colour accent(ui::kAccentArgb);
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  for (const auto& [s, d] : Shown()) {
    const juce::Path path = Cable(s, d);
    // Each cable is drawn twice, a wide faint halo and then a thin line on top.
    g.setColour(accent.withAlpha(0.14f));
    g.strokePath(path, juce::PathStrokeType(6.0f));
    g.setColour(accent.withAlpha(0.8f));
    g.strokePath(path, juce::PathStrokeType(1.6f));
  }
  for (int i = 0; i < 5; ++i) {
    const auto s = Source(i);
    // The armed source jack is drawn in the accent colour so the pending cable's start is visible.
    g.setColour(i == armed ? accent : ink);
    g.drawEllipse(s.x - 5.0f, 20.0f, 10.0f, 10.0f, 1.5f);
    g.drawText(kSourceNames[static_cast<std::size_t>(i)], static_cast<int>(s.x - 40.0f), 0, 80, 18,
               juce::Justification::centred, true);
  }
  g.setColour(ink);
  for (int j = 0; j < 6; ++j) {
    const auto d = Destination(j);
    g.drawEllipse(d.x - 5.0f, d.y - 5.0f, 10.0f, 10.0f, 1.5f);
    g.drawText(kDestinationNames[static_cast<std::size_t>(j)], static_cast<int>(d.x - 35.0f),
               getHeight() - 18, 70, 18, juce::Justification::centred, true);
  }
}

// Hits are checked in order: source jacks, then destination jacks, then drawn cables; a click on
// none of them disarms.
void ClassicView::Cables::mouseDown(const juce::MouseEvent& event) {
  const juce::Point<float> p = event.position;
  for (int i = 0; i < 5; ++i)
    if (Source(i).getDistanceFrom(p) < kJackReach) {
      // Clicking the armed jack again disarms it; clicking another jack moves the arm there.
      armed = armed == i ? -1 : i;
      repaint();
      return;
    }
  for (int j = 0; j < 6; ++j) {
    if (Destination(j).getDistanceFrom(p) >= kJackReach) continue;
    const dsp::ControlId target = kDestinations[static_cast<std::size_t>(j)];
    // With nothing armed, or on a context click, a destination jack opens that control's menu
    // instead of patching.
    if (IsContextClick(event.mods) || armed < 0) {
      if (owner->onControlMenu) owner->onControlMenu(target, this);
      return;
    }
    // The result is not checked, so a full route table still reaches Submit with the routes
    // unchanged; armed is cleared before Submit repaints.
    PatchClassicCable(owner->EditablePatch(), kSources[static_cast<std::size_t>(armed)], target);
    armed = -1;
    owner->Submit();
    return;
  }
  for (const auto& [s, d] : Shown()) {
    juce::Path wide;
    // The cable is widened to a 14 px outline so a thin curve can still be clicked; a hit opens
    // its destination's menu.
    juce::PathStrokeType(kCableReach, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(wide, Cable(s, d));
    if (wide.contains(p)) {
      if (owner->onControlMenu)
        owner->onControlMenu(kDestinations[static_cast<std::size_t>(d)], this);
      return;
    }
  }
  armed = -1;
  repaint();
}

// ---- view -------------------------------------------------------------------------------------

ClassicView::ClassicView() : cables(this) {
  setComponentID(kClassicViewId);
  // Applied to every child below so neither clicks nor focus traversal give them keyboard focus.
  const auto noFocus = [](juce::Component& c) {
    c.setWantsKeyboardFocus(false);
    c.setMouseClickGrabsKeyboardFocus(false);
  };

  addAndMakeVisible(patchBayToggle);
  patchBayToggle.setComponentID("classic-patch-bay-toggle");
  patchBayToggle.setButtonText(kBayClosed);
  patchBayToggle.setTooltip(kBayTip);
  noFocus(patchBayToggle);
  // resized runs directly because the flag changes sections 3 and 4 and which children are
  // visible.
  patchBayToggle.onClick = [this] {
    patchBayOpen_ = !patchBayOpen_;
    patchBayToggle.setButtonText(patchBayOpen_ ? kBayOpen : kBayClosed);
    resized();
    repaint();
  };

  for (std::size_t k = 0; k < strips.size(); ++k) {
    addAndMakeVisible(strips[k]);
    strips[k].Identify(kStripIdPrefix + juce::String(static_cast<int>(k)));
    // A strip reports a whole edited patch, which replaces patch_ through Adopt.
    strips[k].onChange = [this](const dsp::Patch& next) { Adopt(next); };
  }

  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &cables, &filterType, &init, &title, &status, &filterEditor, &envelopeEditor}) {
    addAndMakeVisible(*c);
    noFocus(*c);
  }
  title.setText(kTitleText, juce::dontSendNotification);
  title.setFont(typography::Font(13.0f, false));
  title.setBorderSize({});
  status.setFont(typography::Font(10.0f, false));
  status.setBorderSize({});
  init.setButtonText(kInitText);
  init.setTooltip(kInitTip);
  init.onClick = [this] { Init(); };

  for (std::size_t i = 0; i < kClassicControlCount; ++i) {
    Control& control = controls[i];
    control.id = kClassicIds[i];
    auto& slider = control.slider;
    addAndMakeVisible(slider);
    addAndMakeVisible(control.caption);
    noFocus(slider);
    LinkLayoutControl(slider, {&control.caption});
    control.caption.setText(kLabels[i], juce::dontSendNotification);
    control.caption.setFont(typography::Font(10.0f, false));
    control.caption.setJustificationType(juce::Justification::centred);
    slider.role = visual_v2::RoleFor(control.id);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 70, 22);
    // Without a descriptor the slider keeps its default range and double-click value.
    if (const dsp::ControlDescriptor* d = dsp::DescriptorFor(control.id)) {
      const dsp::ControlId id = control.id;
      const bool whole = d->scale == dsp::ControlScale::Integer;
      // Proportion and value go through the control's own normalisation, so slider travel follows
      // the control's scale; the snap step clamps to the range and rounds integer controls.
      juce::NormalisableRange<double> range(
          d->minimum, d->maximum,
          [id](double, double, double p) {
            return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(p)));
          },
          [id](double, double, double v) {
            return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(v)));
          },
          [whole](double low, double high, double v) {
            const double clamped = std::clamp(v, low, high);
            return whole ? std::round(clamped) : clamped;
          });
      slider.setNormalisableRange(range);
      slider.setDoubleClickReturnValue(true, d->default_value);
    }
    slider.setMouseDragSensitivity(300);
    slider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(ui::kAccentArgb));
    ConfigureTempoText(slider, patch_, control.id);
    slider.onValueChange = [this, &control] {
      // Writes that SetPatch makes are ignored here so they don't go back out as edits.
      if (refreshing_) return;
      dsp::WriteControl(patch_, control.id, static_cast<float>(control.slider.getValue()));
      Submit();
    };
    slider.onContextClick = [this, &control] {
      if (onControlMenu) onControlMenu(control.id, &control.slider);
    };
    // Slider and caption share the colour of the section the control sits in.
    const juce::Colour colour = visual::Colour(SectionOf(i));
    visual::Tint(slider, colour);
    control.caption.setColour(juce::Label::textColourId, colour.brighter(0.3f));
  }

  addAndMakeVisible(osc1Wave);
  addAndMakeVisible(osc2Wave);
  noFocus(osc1Wave);
  noFocus(osc2Wave);
  // Ids start at 1 to match the item numbers from ClassicOsc1Item and ClassicOsc2Item; item 5 only
  // shows an existing blend.
  osc1Wave.addItemList({"SAW", "PULSE", "TRIANGLE", "SINE", "BLEND / EXISTING"}, 1);
  osc2Wave.addItemList({"SAW", "PULSE", "TRIANGLE", "SINE"}, 1);
  filterType.addItemList(
      {"LOW PASS / 12 dB", "BAND PASS", "HIGH PASS / 12 dB", "NOTCH", "LADDER / 24 dB"}, 1);
  osc1Wave.onChange = [this] {
    const int item = osc1Wave.getSelectedId();
    // A blend has no single wave to write.
    if (refreshing_ || item < 1 || item > 4) return;
    const std::array<dsp::ControlId, 4> waves = {kSaw, kSquare, kTriangle, kSine};
    // Item k writes 1 to the k-th wave in SAW, PULSE, TRIANGLE, SINE order and 0 to the other
    // three, which ClassicOsc1Item reads back as item k.
    for (int k = 0; k < 4; ++k)
      dsp::WriteControl(patch_, waves[static_cast<std::size_t>(k)], k + 1 == item ? 1.0f : 0.0f);
    Submit();
  };
  osc2Wave.onChange = [this] {
    const int item = osc2Wave.getSelectedId();
    if (refreshing_ || item < 1) return;
    patch_.classic.osc2_wave = static_cast<dsp::ClassicWave>(item - 1);
    Submit();
  };
  filterType.onChange = [this] {
    const int item = filterType.getSelectedId();
    if (refreshing_ || item < 1) return;
    dsp::EngineMix& mix = patch_.mix.engine[0];
    // Item 5 selects the ladder model with the mode reset to LowPass; items 1-4 select the
    // state-variable model with mode item-1. Either choice also turns the filter on.
    mix.filter_model = item == 5 ? dsp::FilterModel::Ladder : dsp::FilterModel::StateVariable;
    mix.filter_mode = item <= 4 ? static_cast<dsp::FilterMode>(item - 1) : dsp::FilterMode::LowPass;
    mix.filter_enabled = true;
    Submit();
  };

  filterEditor.area = static_cast<int>(VisualArea::Filter);
  envelopeEditor.area = static_cast<int>(VisualArea::Shape);
  for (VisualEditor* editor : {&filterEditor, &envelopeEditor}) {
    // Editor edits replace the whole patch, just as the strips' edits do.
    editor->onEdit = [this](const dsp::Patch& edited) { Adopt(edited); };
    editor->onControlMenu = [this](dsp::ControlId id, juce::Component* anchor) {
      if (onControlMenu) onControlMenu(id, anchor);
    };
  }
  visual::Tint(osc1Wave, visual::Colour(0));
  visual::Tint(osc2Wave, visual::Colour(1));
  visual::Tint(filterType, visual::Colour(4));
  filterEditor.accent = visual::Colour(4);
  envelopeEditor.accent = visual::Colour(2);
  // Fills every child from the default patch_ so the view starts consistent.
  SetPatch(patch_);
}

ClassicView::~ClassicView() = default;

// Strips 0-3 each get a fixed list of control ids; any other index, the patch bay strip among
// them, gets an empty list.
std::vector<dsp::ControlId> ClassicStripControls(std::size_t strip) {
  const auto ids = [](std::initializer_list<std::uint16_t> raw) {
    std::vector<dsp::ControlId> out;
    for (const std::uint16_t id : raw) out.push_back(dsp::ControlId{id});
    return out;
  };
  switch (strip) {
    case 0:
      return ids({2, 3, 4, 5, 6, 158, 159, 160, 7, 8});
    case 1:
      return ids({161, 162, 163, 164});
    case 2:
      return ids({89, 90, 77, 95});
    case 3:
      return ids({85, 86, 87, 88, 91, 92, 93, 94});
    default:
      return {};
  }
}

void ClassicView::Adopt(const dsp::Patch& patch) {
  patch_ = patch;
  Submit();
}

void ClassicView::Submit() {
  // Sanitising before the copy means the listener and this view's children receive the same patch.
  dsp::SanitizePatch(patch_);
  // The local copy keeps what SetPatch applies equal to what onChange was given, even if the
  // callback changes patch_.
  const dsp::Patch edited = patch_;
  if (onChange) onChange(edited);
  SetPatch(edited);
}

void ClassicView::Init() {
  patch_ = InitClassicPatch(patch_);
  Submit();
}

void ClassicView::SetPatch(const dsp::Patch& patch) {
  patch_ = patch;
  // Set for the whole refresh so the change handlers of combos and sliders return without writing.
  refreshing_ = true;
  filterEditor.SetPatch(patch_, 0);
  envelopeEditor.SetPatch(patch_, 0);
  for (std::size_t k = 0; k < kPatchBayStrip; ++k)
    strips[k].SetControls(patch_, ClassicStripControls(k));
  strips[kPatchBayStrip].SetPatch(patch_, dsp::RandomPanel::Modulation);
  for (std::size_t i = 0; i < kClassicControlCount; ++i) {
    Control& control = controls[i];
    control.slider.setValue(dsp::ReadControl(patch_, control.id), juce::dontSendNotification);
    control.slider.updateText();
    const juce::String caption(kLabels[i]);
    // A random-locked control shows its label with the lock suffix.
    control.caption.setText(
        dsp::IsRandomLocked(patch_, control.id) ? caption + kLockSuffix : caption,
        juce::dontSendNotification);
  }
  osc1Wave.setSelectedId(ClassicOsc1Item(patch_), juce::dontSendNotification);
  osc2Wave.setSelectedId(ClassicOsc2Item(patch_), juce::dontSendNotification);
  filterType.setSelectedId(ClassicFilterItem(patch_), juce::dontSendNotification);
  status.setText(ClassicSourcePresent(patch_) ? kClassicPresentStatus : kClassicAbsentStatus,
                 juce::dontSendNotification);
  refreshing_ = false;
  repaint();
  cables.repaint();
}

void ClassicView::ObservePatch(const dsp::Patch& patch) {
  // Updates only patch_ and the two editors; sliders, combos, strips, captions and status keep
  // their current state.
  patch_ = patch;
  filterEditor.SetPatch(patch_, 0);
  envelopeEditor.SetPatch(patch_, 0);
}

void ClassicView::resized() {
  layout_ = LayoutClassicView(getWidth(), getHeight(), patchBayOpen_);
  // The housing's cached drawing depends on the section rectangles, so it is invalidated whenever
  // they change.
  housing_.Invalidate();
  init.setBounds(layout_.init);
  patchBayToggle.setBounds(layout_.toggle);
  title.setBounds(layout_.title);
  status.setBounds(layout_.status);

  std::array<juce::ComboBox*, 3> combos = {&osc1Wave, &osc2Wave, &filterType};
  for (std::size_t k = 0; k < 3; ++k) {
    const juce::Rectangle<int> column = layout_.sections[k];
    // Inside a 12 px inset, each column has a header up to 32 high holding the strip on the right
    // and the combo box.
    const int x = column.getX() + 12;
    const int y = column.getY() + 12;
    const int D = std::max(column.getWidth() - 24, 0);
    const int B = std::max(column.getHeight() - 24, 0);
    const int hh = std::min(B, 32);
    const int E = std::min(D, kStripWidth);
    // Right-aligned in the header; a column too small for the whole strip squeezes it rather
    // than letting it spill over the neighbouring column.
    const int stripHeight = std::min(hh, kStripHeight);
    strips[k].setBounds(x + D - E, y + (hh - stripHeight) / 2, E, stripHeight);
    const int R = (D - E) - std::min(D - E, 5);
    const int K = std::min(R, 48);
    // The combo starts 48 px in, past the caption that paint draws at the column's left.
    combos[k]->setBounds(x + K, y, std::max(0, R - K), hh);
    const int B2 = B - hh;
    // The sliders keep what a track and its value box need; the wave drawings and the filter
    // editor above them take the rest, so the filter's response graph has room to read.
    const int M = std::min(B2, std::max({B2 / 3, 45, B2 - 20 - 56}));
    if (k == 2) filterEditor.setBounds(x, y + hh, D, M);
    const int L = std::max(0, std::min(B2 - M, 20));
    const int sliderTop = y + hh + M + L;
    const int sliderHeight = std::max(0, B2 - M - L);
    // Four columns of D/4 each; left keeps their total within D, so any remainder of D/4 stays
    // unused.
    const int P = D / 4;
    // Wide columns get value boxes up to 70 px, narrower ones a fixed 36 px.
    const int boxWidth = column.getWidth() - 24 > 171 ? std::min(P, 76) - 6 : 36;
    int left = D;
    for (std::size_t c = 0; c < 4; ++c) {
      Control& control = controls[4 * k + c];
      const int w = std::min(P, left);
      const int cx = x + static_cast<int>(c) * P;
      left -= w;
      control.caption.setBounds(cx, y + hh + M, w, L);
      control.slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, std::max(0, boxWidth), 22);
      control.slider.setBounds(cx, sliderTop, w, sliderHeight);
    }
  }

  // The envelope and patch bay strips sit top right, 10 px from the section's right edge.
  const auto placeCornerStrip = [this](std::size_t k, juce::Rectangle<int> section) {
    // The strip is inset 10 px on both sides, right-aligned, 2 px below the section top and up to
    // 24 high.
    const int a = std::max(section.getWidth() - 20, 0);
    strips[k].setBounds(section.getX() + 10 + a - std::min(a, kStripWidth), section.getY() + 2,
                        std::min(a, kStripWidth),
                        std::min(std::max(section.getHeight() - 4, 0), kStripHeight));
  };
  placeCornerStrip(3, layout_.sections[3]);
  const juce::Rectangle<int> envelopes = layout_.sections[3];
  const int ew = std::max(envelopes.getWidth() - 24, 0);
  const int eh = std::max(envelopes.getHeight() - 24, 0);
  // The envelope editor sits under a band up to 20 px high that keeps the caption clear.
  const int n = std::min(eh, 20);
  envelopeEditor.setBounds(envelopes.getX() + 12, envelopes.getY() + 12 + n, ew, eh - n);

  const juce::Rectangle<int> bay = layout_.sections[4];
  // The cables, the bay strip and LFO controls 12-13 are hidden when the bay is closed, and their
  // bounds are only set while it is open.
  cables.setVisible(patchBayOpen_);
  strips[kPatchBayStrip].setVisible(patchBayOpen_);
  if (patchBayOpen_) placeCornerStrip(kPatchBayStrip, bay);
  for (std::size_t i = 12; i < 14; ++i) {
    controls[i].slider.setVisible(patchBayOpen_);
    controls[i].caption.setVisible(patchBayOpen_);
  }
  if (patchBayOpen_) {
    const int K2 = std::max(bay.getWidth() - 24, 0);
    const int L1 = std::max(bay.getHeight() - 24, 0);
    const int N = std::min(L1, 20);
    const int q = bay.getY() + 12 + N;
    const int L2 = L1 - N;
    // A right column up to 112 wide stacks the two LFO sliders in halves, each under an 18 px
    // caption; the cables take the width to its left minus a 12 px gap.
    const int O = std::min(K2, 112);
    const int ox = bay.getX() + 12 + K2 - O;
    const int S = L2 / 2;
    const int c1 = std::min(S, 18);
    controls[12].caption.setBounds(ox, q, O, c1);
    controls[12].slider.setBounds(ox, q + c1, O, S - c1);
    const int c2 = std::min(L2 - S, 18);
    controls[13].caption.setBounds(ox, q + S, O, c2);
    controls[13].slider.setBounds(ox, q + S + c2, O, L2 - S - c2);
    cables.setBounds(bay.getX() + 12, q, (K2 - O) - std::min(K2 - O, 12), L2);
  }
}

void ClassicView::paint(juce::Graphics& g) {
  // Section panels and captions go inside the housing callback, which receives the theme.
  housing_.Draw(g, getWidth(), getHeight(), [this](juce::Graphics& hg, ui::SurfaceTheme theme) {
    for (std::size_t k = 0; k < 5; ++k) {
      const juce::Rectangle<int> section = layout_.sections[k];
      // Sections with no area are skipped.
      if (section.getWidth() <= 0 || section.getHeight() <= 0) continue;
      const juce::Colour colour = visual::Colour(kSectionColours[k]);
      visual::Panel(hg, section.toFloat(), colour, theme);
      hg.setColour(colour);
      hg.setFont(typography::Font(11.0f, false));
      const int x = section.getX() + 12;
      const int w = std::max(section.getWidth() - 24, 0);
      // The top columns put their caption in the 28 px header; sections 3 and 4 use a 22 px band 3
      // px from the top, level with the corner strips.
      if (k < 3)
        hg.drawText(kSectionCaptions[k], x, section.getY() + 12, w,
                    std::min(std::max(section.getHeight() - 24, 0), 28),
                    juce::Justification::centredLeft, true);
      else
        hg.drawText(kSectionCaptions[k], x, section.getY() + 3, w,
                    std::min(std::max(section.getHeight() - 6, 0), 22),
                    juce::Justification::centredLeft, true);
    }
  });

  // Waveform sketches of the two oscillators.
  const std::array<std::pair<const juce::ComboBox*, dsp::ControlId>, 2> oscillators = {
      std::pair{&osc1Wave, dsp::ControlId{7}}, std::pair{&osc2Wave, dsp::ControlId{164}}};
  for (std::size_t k = 0; k < 2; ++k) {
    const juce::Rectangle<float> column = layout_.sections[k].toFloat();
    if (column.isEmpty()) continue;
    const float pw = std::max(column.getWidth() - 36.0f, 0.0f);
    const float x0 = column.getX() + 18.0f;
    const float band =
        std::max((std::max(column.getHeight() - 36.0f - 32.0f, 0.0f) - 32.0f) / 3.0f, 35.0f);
    const float yc = column.getY() + 18.0f + 32.0f + band / 2.0f;
    const int item = oscillators[k].first->getSelectedId();
    // This control's value is passed to ClassicWaveValue as the pulse width.
    const float width = dsp::ReadControl(patch_, oscillators[k].second);
    // The first point equals ClassicWaveValue at phase 0: 0 for sine, +1 for a pulse with positive
    // width and -1 otherwise.
    const float start = item == 4 ? 0.0f : item == 2 ? (width > 0.0f ? 1.0f : -1.0f) : -1.0f;
    juce::Path path;
    path.startNewSubPath(x0, yc - 0.4f * band * start);
    // 120 segments cover the two cycles, scaled to 0.4 of the band around its centre.
    for (int i = 1; i <= 120; ++i) {
      const float p = static_cast<float>(i) / 120.0f;
      path.lineTo(x0 + p * pw, yc - 0.4f * band * ClassicWaveValue(item, p, width));
    }
    g.setColour(visual::Colour(static_cast<unsigned>(k)).withAlpha(0.85f));
    g.strokePath(path, juce::PathStrokeType(1.5f));
  }
}

}  // namespace vantorel::desktop
