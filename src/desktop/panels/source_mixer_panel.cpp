/*
 * Holds the pure rules of the source mixer, and the panel that applies them. The rules cover meter
 * decibels, peak hold, the dB fader mapping, source presence and the strip and panel layout.
 * SourceMixerPanel keeps a copy of the patch and one Strip per mixer slot, stored by slot index.
 * Each Strip loads its controls from that copy in Refresh and sends edits back through the panel.
 * Slider edits go to onControlChange when it is set; otherwise they become whole-patch edits,
 * which go to onChange or, without it, are written locally and refreshed. Solo remembers the
 * enabled flags it overrides, and SetSignalPeaks drives the meters and peak texts.
 */
#include "desktop/panels/source_mixer_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kStatusMaster = "ALL SOURCES + SENDS";
constexpr const char* kStatusAbsent = "NOT IN PATCH";
constexpr const char* kStatusMuted = "MUTED";
constexpr const char* kStatusRouted = "ROUTED SOURCE";
constexpr const char* kStatusActive = "ACTIVE SOURCE";
constexpr const char* kDetailsText = "DETAILS";
constexpr const char* kLessText = "LESS";
constexpr const char* kFxDetailsText = "FX DETAILS";
constexpr const char* kFilterOnText = "ON";
constexpr const char* kFilterBypassText = "BYPASS";
constexpr const char* kFxReturnsText = "FX RETURNS";
constexpr const char* kSourceTitleTip = "Open this source's detailed settings";
constexpr const char* kMasterTitleTip =
    "Master level, shared effect returns and final output cutoff";
constexpr const char* kSourceMixerPanelDetailsTip =
    "Show this source's drive, tone and randomization controls.";
constexpr const char* kFilterTip =
    "Enable or bypass this source's existing filter. Its shape and envelope stay unchanged.";
constexpr const char* kMuteTip = "Mute this source without removing it or changing its level";
constexpr const char* kFxDetailsTip = "Open the shared reverb, delay, chorus and output settings";
constexpr const char* kSoloTip =
    "Audition only this source; restore the previous mute configuration when Solo is released.";
constexpr const char* kSourceLevelTip =
    "Source level in dB. Reverb and delay sends follow this fader. 0 dB is unity; the bottom is "
    "silence. Drag or type a dB value; double-click returns to 0 dB.";
constexpr const char* kMasterLevelTip =
    "Final master level in dB, including delay and reverb tails. Drag or type a dB value; "
    "double-click restores the default master level.";
constexpr const char* kMasterCutoffTip =
    "Whole-sound low-pass cutoff after the shared effects, in Hz.";
constexpr const char* kAbsentCutoffTip = "This source is not in the current patch.";
constexpr const char* kBypassedCutoffTip =
    "This source filter is bypassed. Enable FILTER to adjust its cutoff.";
constexpr const char* kCutoffTip =
    "This source's filter cutoff in Hz. Its current filter shape and envelope still apply.";
constexpr const char* kReturnBypassedTip = " The shared return is currently bypassed.";
constexpr const char* kElasticRoleProperty = "elasticRole";
constexpr const char* kNeutralSelectionProperty = "neutralSelection";
constexpr const char* kLayoutBackgroundOwnerProperty = "layoutBackgroundOwner";

// Peaks at or below this linear level read as the meter floor.
constexpr float kSilentPeak = 0.0000001f;
// The meter range is −60 to +6 dB. MixerPeakText's table is sized to exactly these bounds in
// tenths of a dB.
constexpr float kFloorDb = -60.0f;
constexpr float kCeilingDb = 6.0f;
constexpr int kGap = 9;
// From this width up, the five strips sit in one row; narrower panels use a two-column grid.
constexpr int kWideWidth = 740;
constexpr int kStripHeight = 416;
constexpr int kDetailsHeight = 104;
constexpr int kFullEditorExtra = 104;
constexpr float kDisabledAlpha = 0.35f;

constexpr dsp::ControlId kMasterLevel{194};
constexpr dsp::ControlId kOutputCutoff{185};
constexpr dsp::ControlId kReverbReturn{149};
constexpr dsp::ControlId kDelayReturn{146};

// A rectangle whose negative sides become 0.
juce::Rectangle<int> Box(int x, int y, int w, int h) {
  // Negative sizes appear when a layout runs out of room. Clamping them to 0 turns a starved part
  // into an empty box instead of an inverted one.
  return {x, y, std::max(0, w), std::max(0, h)};
}

// Sources 0 to 2 keep their own index, source 4 borrows accent 3, and the master slot takes accent
// 4.
unsigned AccentIndex(std::size_t source) {
  return source == 4 ? 3u : source == kMixerMasterSlot ? 4u : static_cast<unsigned>(source);
}

// Disabled controls are both blocked and dimmed. Buffering to an image happens only while
// disabled, so live faders keep painting directly.
void SetAlpha(juce::Component& component, bool enabled) {
  component.setEnabled(enabled);
  component.setAlpha(enabled ? 1.0f : kDisabledAlpha);
  // A dimmed fader rarely changes, yet its transparency layer was allocated, painted and
  // blended on every frame. Kept as a picture of itself (redrawn whenever it or its value box
  // repaints) it costs one blend at the same opacity.
  component.setBufferedToImage(!enabled);
}

// Marks the toggle for neutral selection styling and sets its on colours. Refresh calls this on
// every pass.
void StyleToggle(juce::TextButton& button) {
  button.getProperties().set(kNeutralSelectionProperty, true);
  button.setColour(juce::TextButton::buttonOnColourId,
                   PaletteColour(PaletteRole::Surface).brighter(0.14f));
  button.setColour(juce::TextButton::textColourOnId, PaletteColour(PaletteRole::Ink));
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

float MixerPeakDecibels(float linear) {
  // Zero, negative, NaN and infinite inputs all give the floor. For example, 0.5 gives
  // 20·log10(0.5) ≈ −6.02 dB, and 2.5 gives about +7.96, which is clamped to +6.
  if (!std::isfinite(linear) || !(linear > kSilentPeak)) return kFloorDb;
  return std::clamp(20.0f * std::log10(linear), kFloorDb, kCeilingDb);
}

// A level at or above the held one latches and restarts a kPeakHoldSeconds window. Lower levels
// are ignored until the window ends, and then the hold jumps straight to the current level with no
// decay.
float PeakHold::Update(float level, double now) {
  if (level >= held) {
    held = level;
    hold_until = now + kPeakHoldSeconds;
  } else if (now >= hold_until) {
    held = level;
  }
  return held;
}

int MixerPeakTenths(float decibels) {
  // Non-finite values read as the floor, so the result always lies between −600 and 60 tenths.
  const float level =
      std::isfinite(decibels) ? std::clamp(decibels, kFloorDb, kCeilingDb) : kFloorDb;
  return static_cast<int>(std::lround(level * 10.0f));
}

const juce::String& MixerPeakText(float decibels, bool clip) {
  constexpr int kLow = -600;
  constexpr int kHigh = 60;
  // Built once on first use: 661 "Peak" texts, then 661 "CLIP" texts, one per tenth of a dB. Later
  // calls only index into the table and allocate nothing.
  static const std::vector<juce::String> texts = [] {
    std::vector<juce::String> all;
    all.reserve(2 * (kHigh - kLow + 1));
    for (const char* lead : {"Peak ", "CLIP "})
      for (int t = kLow; t <= kHigh; ++t)
        all.push_back(juce::String(lead) + juce::String(t / 10.0, 1) + " dBFS");
    return all;
  }();
  // −6.02 dB gives −60 tenths, which is index 540, the text "Peak -6.0 dBFS". A clip adds 661 to
  // move into the CLIP half. MixerPeakTenths keeps the index within the table.
  const int index = MixerPeakTenths(decibels) - kLow + (clip ? kHigh - kLow + 1 : 0);
  return texts[static_cast<std::size_t>(index)];
}

// Fader position is linear in dB, from −60 at the bottom to 20·log10(maximum) at the top. With a
// maximum of 2 the top is about +6.02 dB. A position of 0.5 then gives about −27 dB, a gain of
// about 0.045. Position 0 gives true silence rather than −60 dB.
double DbFaderGain(double proportion, double maximum) {
  if (!(proportion > 0.0)) return 0.0;
  const double top = 20.0 * std::log10(maximum);
  return std::pow(10.0, (proportion * (top + 60.0) - 60.0) / 20.0);
}

// This is the inverse of DbFaderGain, clamped to 0..1. With a maximum of 2, unity gain sits at 60
// / 66.02 ≈ 0.909, and gains below −60 dB pin to the bottom.
double DbFaderProportion(double gain, double maximum) {
  if (!(gain > 0.0)) return 0.0;
  const double top = 20.0 * std::log10(maximum);
  return std::clamp((20.0 * std::log10(gain) + 60.0) / (top + 60.0), 0.0, 1.0);
}

juce::String DbFaderText(double gain) {
  if (!(gain > 0.0)) return "-inf dB";
  const double db = 20.0 * std::log10(gain);
  // The "+" appears only above 0.05 dB, so unity reads "0.0 dB" rather than "+0.0 dB". A gain of 2
  // reads "+6.0 dB".
  return (db > 0.05 ? "+" : "") + juce::String(db, 1) + " dB";
}

double DbFaderParse(const juce::String& text, double maximum) {
  const juce::String typed = text.trim().toLowerCase();
  // "inf", "mute" and "off" mean silence. Any other text has its leading number read as dB, so
  // "-6" becomes about 0.501, and any result is capped at the slider's maximum.
  if (typed.contains("inf") || typed == "mute" || typed == "off") return 0.0;
  return std::min(std::pow(10.0, LeadingNumber(typed) / 20.0), maximum);
}

// Outside Hybrid, only the source whose index equals the architecture value is present. In Hybrid,
// source 3 never is, and the others count when their layer weight exceeds 0.00001.
bool MixerSourceInPatch(const dsp::Patch& patch, std::size_t source) {
  if (source >= 5) return false;
  const auto architecture = static_cast<std::size_t>(patch.architecture);
  if (patch.architecture != dsp::Architecture::Hybrid) return architecture == source;
  if (source == 3) return false;
  return dsp::ReadControl(patch, performance::kLayerWeights[source]) > 0.00001f;
}

// Active also covers a source that is absent from the patch but routed. Slot 3 and anything above
// 4 are never active.
bool MixerSourceActive(const dsp::Patch& patch, std::size_t source) {
  if (source == 3 || source >= 5) return false;
  return MixerSourceInPatch(patch, source) || performance::Routed(patch, source);
}

// Returns boxes by position. resized gives box k to the k-th entry of kMixerStripSlots. The side
// lambda keeps every size at least 1 px.
std::array<juce::Rectangle<int>, 5> LayoutSourceMixer(int width, int height) {
  std::array<juce::Rectangle<int>, 5> boxes;
  const auto side = [](int value) { return value < 2 ? 1 : value; };
  // Wide case: five equal columns with 9 px gaps. At width 800 each column is (800 − 36) / 5 = 152
  // px, starting at x = 0, 161, 322, 483 and 644.
  if (width >= kWideWidth) {
    const int a = side(std::max(1, (width - 4 * kGap) / 5));
    const int b = side(std::max(1, height));
    for (int k = 0; k < 5; ++k) boxes[static_cast<std::size_t>(k)] = {k * (a + kGap), 0, a, b};
    return boxes;
  }
  // Narrow case: two columns by three rows, filled row by row. The fifth box sits alone at the
  // bottom left.
  const int a = side(std::max(1, (width - kGap) / 2));
  const int b = side(std::max(1, (height - 2 * kGap) / 3));
  boxes[0] = {0, 0, a, b};
  boxes[1] = {a + kGap, 0, a, b};
  boxes[2] = {0, b + kGap, a, b};
  boxes[3] = {a + kGap, b + kGap, a, b};
  boxes[4] = {0, 2 * (b + kGap), a, b};
  return boxes;
}

int SourceMixerPreferredHeight(int width, bool anyDetailsOpen, bool inlineMixer) {
  int strip = kStripHeight;
  if (anyDetailsOpen) strip += kDetailsHeight;
  if (!inlineMixer) strip += kFullEditorExtra;
  // A narrow panel stacks three strip rows with two gaps. With details open and inline mixing,
  // each strip is 520 px tall, so the panel is 3·520 + 18 = 1578 px.
  return width >= kWideWidth ? strip : 3 * strip + 2 * kGap;
}

// Carves the strip from the top down. Each take is clamped to the height left in u, so a short
// strip gives zero-height parts at the bottom rather than overlapping ones.
MixerStripLayout LayoutMixerStrip(int width, int height, bool master, bool detailsOpen) {
  MixerStripLayout out;
  const int x = 8;
  int y = 7;
  const int w = std::max(0, width - 16);
  int h = std::max(0, height - 14);
  const int w6 = std::max(0, w - 6);

  // The master reserves up to 27 px at the very bottom for the FX details button before anything
  // else is placed.
  if (master) {
    const int e = std::min(h, 27);
    h -= e;
    out.fx_details = Box(x + 3, y + h + 1, w6, e - 2);
  }
  const int hh = std::min(h, 30);
  if (!master) {
    // The details button takes up to 68 px at the right of the title row. The title starts 24 px
    // in, which leaves room for the accent bar and glyph drawn in paint.
    const int d = std::min(w, 68);
    out.details = Box(x + w - d + 1, y + 1, d - 2, hh - 2);
    out.title = Box(x + 24, y, w - d - 24, hh);
  } else {
    out.title = Box(x + 8, y, w - 8, hh);
  }
  const int sr = std::max(0, std::min(h - hh, 17));
  out.status = Box(x, y + hh, w, sr);
  int t = y + hh + sr;
  int u = std::max(0, h - hh - sr);
  const auto take = [&](int wanted) {
    const int size = std::min(u, wanted);
    const int top = t;
    t += size;
    u -= size;
    return std::pair{top, size};
  };

  // The drive and tone rows and the action row together take 103 px when there is room.
  if (!master && detailsOpen) {
    auto [a, ah] = take(15);
    out.drive_caption = Box(x, a, w, ah);
    auto [b, bh] = take(25);
    out.drive = Box(x + 2, b, w - 4, bh);
    auto [c, chh] = take(15);
    out.tone_caption = Box(x, c, w, chh);
    auto [d, dh] = take(25);
    out.tone = Box(x + 2, d, w - 4, dh);
    auto [e, eh] = take(23);
    out.actions = Box(x, e, w, eh);
  }
  take(5);

  // The fader gets 46% of the height left, but never less than 112 px, then is capped by max(u,
  // 370) − 210 and by u. For example, u = 400 gives 184, u = 200 gives 112, and u = 100 gives 100.
  const int q = static_cast<int>(0.46 * u);
  int v = q < 112 ? 112 : std::min(q, std::max(u, 370) - 210);
  v = std::min(v, u);
  // The meter column is 44 px wide for strips narrower than 135 px. Otherwise it is a third of the
  // width, capped at 63 px.
  int column = w < 135 ? 44 : std::min(w / 3, 63);
  column = std::min(column, w);
  const int s = std::min(v, 19);
  // The peak text sits at the foot of the meter column. The meter fills the space above it, inset
  // 6 px at each side and 5 px at top and bottom.
  out.signal = Box(x + w - column, t + v - s, column, s);
  out.meter = Box(x + w - column + 6, t + 5, column - 12, v - s - 10);
  const int g = std::min(v, 16);
  out.gain_caption = Box(x, t, w - column, g);
  out.level = Box(x + 3, t + g, w - column - 6, v - g);
  out.meter_column = column;
  out.fader_height = v;
  take(v);

  take(5);
  auto [row, r] = take(26);
  // On the master the button row holds the panel actions; on a source it is split into mute and
  // solo halves.
  if (master) {
    out.actions = Box(x + 5, row, w - 10, r);
  } else {
    const int half = w / 2;
    out.mute = Box(x + 3, row, half - 6, r);
    out.solo = Box(x + half + 3, row, w - half - 6, r);
  }

  take(8);
  const int rest = u;
  // The cutoff block is 56 px when less than 224 px remain; otherwise it is a quarter of the rest,
  // capped at 78 px.
  int cv = rest < 224 ? 56 : std::min(rest / 4, 78);
  cv = std::min(cv, rest);
  const int ch = std::min(cv, 18);
  auto [top, cut] = take(cv);
  if (!master) {
    const int fw = std::min(w, 55);
    out.filter = Box(x + w - fw, top, fw, ch);
    out.cutoff_caption = Box(x, top, w - fw, ch);
  } else {
    out.cutoff_caption = Box(x, top, w, ch);
  }
  out.cutoff = Box(x + 3, top + ch, w6, cut - ch);

  take(4);
  auto [captionTop, caption] = take(16);
  out.sends_caption = Box(x, captionTop, w, caption);
  // The send sliders use up to 96 px of what remains without taking it, with reverb in the left
  // half and delay in the right.
  const int sh = std::min(u, 96);
  const int sy = t;
  const int tb = std::min(sh, 19);
  const int half = w / 2;
  out.reverb_toggle = Box(x + 4, sy, half - 8, tb);
  out.reverb = Box(x + 1, sy + tb, half - 2, sh - tb);
  out.delay_toggle = Box(x + half + 4, sy, half - 8, tb);
  out.delay = Box(x + half + 1, sy + tb, half - 2, sh - tb);
  return out;
}

// ---- panel ------------------------------------------------------------------------------------

SourceMixerPanel::SourceMixerPanel(juce::String prefix, bool inlineMixer)
    : prefix_(std::move(prefix)), inline_(inlineMixer) {
  // Every component ID the panel and its strips set starts with prefix_.
  setComponentID(prefix_ + kSourceMixerPanelId);
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  // strips_ is indexed by slot number, so slots without a strip stay null. Every loop over the
  // array checks for that.
  for (const std::size_t slot : kMixerStripSlots) {
    strips_[slot] = std::make_unique<Strip>(*this, slot);
    addAndMakeVisible(*strips_[slot]);
  }
  CheckSolo(patch_);
  // Loads the controls from the initial patch copy before the panel is first shown.
  RefreshPresentation();
}

SourceMixerPanel::~SourceMixerPanel() = default;

SourceMixerPanel::Strip* SourceMixerPanel::StripFor(std::size_t slot) const {
  return slot < strips_.size() ? strips_[slot].get() : nullptr;
}

void SourceMixerPanel::SetPatch(const dsp::Patch& patch) {
  CheckSolo(patch);
  patch_ = patch;
  RefreshPresentation();
}

// Stores the patch and updates the solo state without touching the controls, which keep their
// current values until the next refresh.
void SourceMixerPanel::ObservePatch(const dsp::Patch& patch) {
  CheckSolo(patch);
  patch_ = patch;
}

// When onChange is set, the patch goes out and the panel's own copy stays as it was until SetPatch
// or ObservePatch delivers it.
void SourceMixerPanel::Submit(const dsp::Patch& patch) {
  if (onChange) {
    onChange(patch);
    return;
  }
  CheckSolo(patch);
  patch_ = patch;
  RefreshPresentation();
}

void SourceMixerPanel::Apply(const dsp::Patch& patch) {
  Submit(patch);
}

void SourceMixerPanel::RefreshPresentation() {
  // While this is true SliderEdit ignores value changes, so loading the patch into the sliders is
  // never sent back as an edit.
  refreshing_ = true;
  for (const std::size_t slot : kMixerStripSlots)
    if (strips_[slot]) strips_[slot]->Refresh();
  refreshing_ = false;
  resized();
}

// Solo stays engaged only while the incoming patch still enables the solo source alone. Any other
// enabled pattern, such as a source unmuted elsewhere, drops the solo without restoring the saved
// flags.
void SourceMixerPanel::CheckSolo(const dsp::Patch& incoming) {
  if (!solo_engaged_) return;
  for (const std::size_t source : dsp::kActiveSourceIndices)
    if (incoming.mix.engine[source].enabled != (source == solo_source_)) {
      solo_engaged_ = false;
      return;
    }
}

void SourceMixerPanel::ToggleSolo(std::size_t source) {
  if (source > 4 || source == 3 || !MixerSourceActive(patch_, source)) return;
  dsp::Patch next = patch_;
  // Pressing solo again on the same source restores the saved flags. Switching to another source
  // while solo is engaged does not save again, so the original flags survive. For example, with 0
  // and 1 on and 2 muted, solo 1 then solo 4 then solo 4 again gives 0 and 1 on and 2 muted.
  if (solo_engaged_ && solo_source_ == source) {
    for (const std::size_t s : dsp::kActiveSourceIndices)
      next.mix.engine[s].enabled = saved_enabled_[s];
    solo_engaged_ = false;
  } else {
    if (!solo_engaged_)
      for (const std::size_t s : dsp::kActiveSourceIndices)
        saved_enabled_[s] = next.mix.engine[s].enabled;
    solo_engaged_ = true;
    solo_source_ = source;
    for (const std::size_t s : dsp::kActiveSourceIndices) next.mix.engine[s].enabled = s == source;
  }
  // The solo state is already updated here. When the owner later hands back this patch, CheckSolo
  // finds it matches and keeps the solo.
  if (onChange) {
    onChange(next);
    return;
  }
  patch_ = next;
  RefreshPresentation();
}

void SourceMixerPanel::SetSignalPeaks(const dsp::SignalPeaks& peaks) {
  SetSignalPeaks(peaks, juce::Time::getMillisecondCounterHiRes() * 0.001);
}

// The four source meters are mono, so each gets the same level twice and uses holds_ 0 to 3 by
// position. The master meter shows both channels and holds the louder one in holds_[4].
void SourceMixerPanel::SetSignalPeaks(const dsp::SignalPeaks& peaks, double now) {
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t source = dsp::kActiveSourceIndices[k];
    const float level = MixerPeakDecibels(peaks.sources[source]);
    const float held = holds_[k].Update(level, now);
    if (strips_[source]) strips_[source]->SetPeaks(level, level, held, false);
  }
  const float left = MixerPeakDecibels(peaks.left);
  const float right = MixerPeakDecibels(peaks.right);
  const float louder = std::max(left, right);
  const float held = holds_[4].Update(louder, now);
  if (strips_[kMixerMasterSlot])
    strips_[kMixerMasterSlot]->SetPeaks(left, right, std::max(held, louder), peaks.clipped);
}

int SourceMixerPanel::PreferredHeight(int width) const {
  bool open = false;
  // The panel height grows if any strip has its details open.
  for (const auto& strip : strips_) open = open || (strip && strip->details_open);
  return SourceMixerPreferredHeight(width, open, inline_);
}

// Returns the slider bound to the control id in the first strip that has it, or null when none
// does.
juce::Component* SourceMixerPanel::ControlView(dsp::ControlId id) const {
  for (const std::size_t slot : kMixerStripSlots)
    if (strips_[slot])
      if (juce::Component* view = strips_[slot]->ControlView(id)) return view;
  return nullptr;
}

// Paints every visible strip's card at the strip's position on the owner's surface. This pairs
// with CardsInBackdrop, which makes Strip::paint skip its own card.
void SourceMixerPanel::PaintStripCards(juce::Graphics& g) {
  for (const std::size_t slot : kMixerStripSlots) {
    Strip* strip = strips_[slot].get();
    if (strip == nullptr || !strip->isVisible()) continue;
    const juce::Graphics::ScopedSaveState saved(g);
    g.setOrigin(strip->getPosition());
    strip->PaintCard(g);
  }
}

void SourceMixerPanel::resized() {
  const auto boxes = LayoutSourceMixer(getWidth(), getHeight());
  for (std::size_t k = 0; k < kMixerStripSlots.size(); ++k)
    if (strips_[kMixerStripSlots[k]]) strips_[kMixerStripSlots[k]]->setBounds(boxes[k]);
  KeepChildrenInside(*this);
}

// A single control goes to onControlChange when that is set. Otherwise the value is written into a
// copy of the patch and submitted as a whole.
void SourceMixerPanel::SliderEdit(dsp::ControlId id, double value) {
  if (refreshing_) return;
  if (onControlChange) {
    onControlChange(id, static_cast<float>(value));
    return;
  }
  dsp::Patch next = patch_;
  dsp::WriteControl(next, id, static_cast<float>(value));
  Submit(next);
}

void SourceMixerPanel::Tooltip(juce::Slider& slider, const juce::String& text) {
  slider.setTooltip(text);
  // The text is also stored under the base tooltip property, next to the live tooltip.
  slider.getProperties().set(layout_property::kBaseTooltip, text);
}

void SourceMixerPanel::Label(juce::Label& label, const juce::String& text) {
  label.setText(text, juce::dontSendNotification);
  label.setFont(juce::Font(10.0f, juce::Font::bold));
  label.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
  label.setJustificationType(juce::Justification::centred);
  label.setInterceptsMouseClicks(false, false);
}

void SourceMixerPanel::Init(juce::Component& parent, Control& control, dsp::ControlId id,
                            bool decibels, juce::Colour colour, const juce::String& suffix) {
  auto& slider = control.slider;
  control.id = id;
  parent.addAndMakeVisible(slider);
  slider.setWantsKeyboardFocus(true);
  slider.setMouseClickGrabsKeyboardFocus(false);
  slider.setComponentID(prefix_ + suffix);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  // Controls with no descriptor stay added and named, but get no range, readouts or handlers.
  if (descriptor == nullptr) return;

  slider.role = visual_v2::RoleFor(id);
  slider.getProperties().set(kElasticRoleProperty, static_cast<int>(slider.role));
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 72, 20);
  slider.setMouseDragSensitivity(300);
  slider.setScrollWheelEnabled(false);
  visual::Tint(slider, colour);
  ConfigureTempoText(slider, patch_, id);
  slider.setScrollWheelEnabled(false);

  const double minimum = descriptor->minimum;
  const double maximum = descriptor->maximum;
  // Gain faders run from 0 to the descriptor maximum along the dB curve, so equal drags cover
  // equal dB. The descriptor minimum is not used for them.
  if (decibels) {
    slider.setNormalisableRange(juce::NormalisableRange<double>(
        0.0, maximum, [](double, double end, double p) { return DbFaderGain(p, end); },
        [](double, double end, double g) { return DbFaderProportion(g, end); }));
    slider.textFromValueFunction = [](double value) { return DbFaderText(value); };
    slider.valueFromTextFunction = [maximum](const juce::String& text) {
      return DbFaderParse(text, maximum);
    };
  } else {
    // Other controls take their curve from the control catalogue's normalisation for this id.
    slider.setNormalisableRange(juce::NormalisableRange<double>(
        minimum, maximum,
        [id](double, double, double p) {
          return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(p)));
        },
        [id](double, double, double v) {
          return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(v)));
        }));
    slider.textFromValueFunction = [id](double value) { return visual_v2::Readout(id, value); };
    slider.valueFromTextFunction = [id](const juce::String& text) {
      return visual_v2::ParseReadout(id, text);
    };
  }
  slider.setDoubleClickReturnValue(true, descriptor->default_value);
  // The handler reads control.id each time it fires, so it reports whichever control the strip
  // bound here.
  slider.onValueChange = [this, &control] { SliderEdit(control.id, control.slider.getValue()); };
  slider.onGesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  slider.onContextClick = [this, &control] {
    if (onControlMenu) onControlMenu(control.id, &control.slider);
  };
}

// ---- strip ------------------------------------------------------------------------------------

dsp::RandomPanel MixerStripRandomPanel(std::size_t slot) {
  // Slot 3 and any unknown slot have no random panel.
  switch (slot) {
    case 0:
      return dsp::RandomPanel::SubtractiveStrip;
    case 1:
      return dsp::RandomPanel::FmStrip;
    case 2:
      return dsp::RandomPanel::AdditiveStrip;
    case 4:
      return dsp::RandomPanel::WavetableStrip;
    case kMixerMasterSlot:
      return dsp::RandomPanel::MasterStrip;
    default:
      return dsp::RandomPanel::None;
  }
}

SourceMixerPanel::Strip::Strip(SourceMixerPanel& owner, std::size_t index)
    : panel(owner), source(index), master(index == kMixerMasterSlot) {
  const juce::String n(static_cast<int>(source));
  const juce::String& prefix = panel.Prefix();
  // Added hidden; Strip::resized shows the actions only on the master or while details are open.
  addChildComponent(actions);
  actions.Identify(prefix + "mixer-strip-" + n);
  // A random edit from the actions goes through the same whole-patch path as every other strip
  // edit.
  actions.onChange = [this](const dsp::Patch& next) { panel.Submit(next); };
  getProperties().set(kLayoutBackgroundOwnerProperty, true);
  setComponentID(prefix +
                 (master ? juce::String("mixer-master-strip") : "mixer-source-strip-" + n));

  // Only the details button takes keyboard focus.
  for (juce::TextButton* button : {&title, &filter, &mute, &solo, &details}) {
    addAndMakeVisible(*button);
    button->setWantsKeyboardFocus(button == &details);
    button->setMouseClickGrabsKeyboardFocus(button == &details);
  }
  static constexpr std::array<const char*, 6> kTitles = {"SUB", "FM", "ADD", "", "WAVE", "MASTER"};
  title.setButtonText(kTitles[source]);
  title.setComponentID(prefix +
                       (master ? juce::String("mixer-master-title") : "mixer-source-" + n));
  title.setTooltip(master ? kMasterTitleTip : kSourceTitleTip);
  // The master title ignores clicks; on sources it opens the source through onOpenSource.
  title.setInterceptsMouseClicks(!master, false);
  details.setComponentID(prefix + "mixer-details-" + n);
  details.setButtonText(kDetailsText);
  details.setTooltip(kSourceMixerPanelDetailsTip);
  filter.setComponentID(prefix + "mixer-filter-enable-" + n);
  filter.setTooltip(kFilterTip);
  // On the master strip the mute button becomes the FX details button, which opens the effects
  // through onOpenEffects.
  mute.setComponentID(prefix + (master ? juce::String("mixer-fx-details") : "mixer-mute-" + n));
  mute.setButtonText(master ? kFxDetailsText : "M");
  mute.setTooltip(master ? kFxDetailsTip : kMuteTip);
  solo.setComponentID(prefix + "mixer-solo-" + n);
  solo.setButtonText("S");
  solo.setTooltip(kSoloTip);

  for (juce::Label* label :
       {&status, &sends_caption, &cutoff_caption, &gain_caption, &signal_caption})
    addAndMakeVisible(*label);
  Label(status, "");
  Label(sends_caption, master ? "RETURNS" : "SENDS");
  Label(cutoff_caption, master ? "OUTPUT CUTOFF" : "CUTOFF");
  Label(gain_caption, master ? "MASTER GAIN" : "GAIN");
  Label(signal_caption, "SIGNAL");
  // The peak text is wider than a narrow meter column: squeeze it rather than cut the unit off.
  signal_caption.setMinimumHorizontalScale(0.5f);

  addAndMakeVisible(meter);
  meter.stereo = master;
  meter.setInterceptsMouseClicks(false, false);
  meter.setComponentID(
      prefix + (master ? juce::String("mixer-master-output-meter") : "mixer-source-signal-" + n));

  for (juce::TextButton* button : {&reverb_toggle, &delay_toggle}) {
    addAndMakeVisible(*button);
    button->setWantsKeyboardFocus(false);
    button->setMouseClickGrabsKeyboardFocus(false);
  }
  reverb_toggle.setButtonText("REV");
  delay_toggle.setButtonText("DLY");
  for (auto [button, word] :
       {std::pair{&reverb_toggle, "reverb"}, std::pair{&delay_toggle, "delay"}}) {
    const juce::String e(word);
    if (master) {
      button->setComponentID(prefix + "mixer-" + e + "-return-enable");
      button->setTooltip("Enable or bypass the shared " + e + " return");
    } else {
      button->setComponentID(prefix + "mixer-" + e + "-send-enable-" + n);
      button->setTooltip("Enable or bypass this source's send to the shared " + e);
    }
  }
  for (juce::TextButton* tinted : {&title, &filter, &mute, &reverb_toggle, &delay_toggle})
    visual::Tint(*tinted, juce::Colours::transparentBlack);

  addChildComponent(drive_caption);
  addChildComponent(tone_caption);
  Label(drive_caption, "SOURCE DRIVE");
  Label(tone_caption, "SOURCE TONE");

  const juce::Colour accent = visual::Colour(AccentIndex(source));
  // The master strip binds level, cutoff and the two returns, and never binds drive or tone.
  // ControlView and Refresh skip those two on the master.
  if (master) {
    panel.Init(*this, level, kMasterLevel, true, accent, "mixer-master-level");
    panel.Init(*this, cutoff, kOutputCutoff, false, visual::Colour(2), "mixer-output-cutoff");
    panel.Init(*this, reverb, kReverbReturn, false, visual::Colour(5), "mixer-reverb-return");
    panel.Init(*this, delay, kDelayReturn, false, visual::Colour(1), "mixer-delay-return");
    details.setVisible(false);
    filter.setVisible(false);
    solo.setVisible(false);
  } else {
    panel.Init(*this, level, performance::kLevels[source], true, accent, "mixer-level-" + n);
    panel.Init(*this, cutoff, performance::kFilterStarts[source], false, visual::Colour(2),
               "mixer-cutoff-" + n);
    panel.Init(*this, drive, performance::kDrives[source], false, accent, "mixer-drive-" + n);
    panel.Init(*this, tone, performance::kTones[source], false, accent, "mixer-tone-" + n);
    panel.Init(*this, reverb, performance::kReverbSends[source], false, visual::Colour(5),
               "mixer-reverb-send-" + n);
    panel.Init(*this, delay, performance::kDelaySends[source], false, visual::Colour(1),
               "mixer-delay-send-" + n);
  }
  Tooltip(level.slider, master ? kMasterLevelTip : kSourceLevelTip);
  // These readouts replace the ones Init set. 0.5 reads "50%", and typing "35" gives 0.35.
  for (Control* send : {&reverb, &delay}) {
    send->slider.textFromValueFunction = [](double value) {
      return juce::String(juce::roundToInt(value * 100.0)) + "%";
    };
    send->slider.valueFromTextFunction = [](const juce::String& text) {
      return LeadingNumber(text) / 100.0;
    };
  }

  // Handlers: every whole-patch edit goes through the panel.
  title.onClick = [this] {
    if (!master && panel.onOpenSource) panel.onOpenSource(source);
  };
  // Only this strip's layout changes. onLayoutChange lets the owner ask PreferredHeight again,
  // since open details add 104 px to every strip.
  details.onClick = [this] {
    details_open = !details_open;
    details.setButtonText(details_open ? kLessText : kDetailsText);
    if (panel.onLayoutChange) panel.onLayoutChange();
    resized();
    repaint();
  };
  filter.onClick = [this] {
    if (master) return;
    dsp::Patch next = panel.PatchCopy();
    next.mix.engine[source].filter_enabled = !next.mix.engine[source].filter_enabled;
    panel.Apply(next);
  };
  mute.onClick = [this] {
    if (master) {
      if (panel.onOpenEffects) panel.onOpenEffects();
      return;
    }
    dsp::Patch next = panel.PatchCopy();
    next.mix.engine[source].enabled = !next.mix.engine[source].enabled;
    panel.Apply(next);
  };
  solo.onClick = [this] {
    if (!master) panel.ToggleSolo(source);
  };
  // The master strip flips the shared reverb return, while a source strip flips only its own send.
  // The delay toggle below follows the same rule.
  reverb_toggle.onClick = [this] {
    dsp::Patch next = panel.PatchCopy();
    bool& flag = master ? next.fx.reverb_enabled : next.mix.engine[source].reverb_send_enabled;
    flag = !flag;
    panel.Apply(next);
  };
  delay_toggle.onClick = [this] {
    dsp::Patch next = panel.PatchCopy();
    bool& flag = master ? next.fx.delay_enabled : next.mix.engine[source].delay_send_enabled;
    flag = !flag;
    panel.Apply(next);
  };
}

SourceMixerPanel::Strip::~Strip() = default;

void SourceMixerPanel::Strip::Refresh() {
  const dsp::Patch& patch = panel.PatchCopy();
  // Passes the strip's random panel, which is None for slots with no random panel.
  actions.SetPatch(patch, MixerStripRandomPanel(source));
  const auto setValue = [&patch](Control& control) {
    if (control.id == dsp::kNoControl) return;
    control.slider.setValue(dsp::ReadControl(patch, control.id), juce::dontSendNotification);
    control.slider.updateText();
  };
  const auto sendTip = [this](const char* word, bool returnOn) {
    const juce::String e(word);
    if (master) return "Shared " + e + " return amount.";
    juce::String text = "Post-fader send from this source to the shared " + e + ".";
    if (!returnOn) text += kReturnBypassedTip;
    return text;
  };

  bool enabled = true;
  if (master) {
    active = true;
    status.setText(kStatusMaster, juce::dontSendNotification);
  } else {
    const bool inPatch = MixerSourceInPatch(patch, source);
    active = MixerSourceActive(patch, source);
    enabled = patch.mix.engine[source].enabled;
    // Checked in order: absent, then muted, then routed, then active. An enabled source that is
    // only routed reads ROUTED SOURCE.
    status.setText(!active    ? kStatusAbsent
                   : !enabled ? kStatusMuted
                   : !inPatch ? kStatusRouted
                              : kStatusActive,
                   juce::dontSendNotification);
  }
  status.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));

  title.setEnabled(active);
  mute.setEnabled(active);
  // The mute toggle is lit while the source is disabled; it is never lit on the master.
  mute.setToggleState(!master && !enabled, juce::dontSendNotification);
  solo.setToggleState(!master && panel.SoloEngaged() && panel.SoloSource() == source,
                      juce::dontSendNotification);
  solo.setEnabled(!master && active);

  // The master has no filter switch, so its cutoff always counts as on.
  const bool filterOn = master || patch.mix.engine[source].filter_enabled;
  filter.setEnabled(active);
  filter.setToggleState(filterOn, juce::dontSendNotification);
  filter.setButtonText(filterOn ? kFilterOnText : kFilterBypassText);

  SetAlpha(level.slider, active);
  // The cutoff is dimmed when its source is absent or its filter is bypassed.
  SetAlpha(cutoff.slider, active && filterOn);
  Tooltip(cutoff.slider, master      ? kMasterCutoffTip
                         : !active   ? kAbsentCutoffTip
                         : !filterOn ? kBypassedCutoffTip
                                     : kCutoffTip);
  setValue(level);
  setValue(cutoff);

  details.setEnabled(active);
  if (!master) {
    setValue(drive);
    setValue(tone);
    drive.slider.setEnabled(active);
    tone.slider.setEnabled(active);
  }

  const bool reverbOn =
      master ? patch.fx.reverb_enabled : patch.mix.engine[source].reverb_send_enabled;
  reverb_toggle.setEnabled(active);
  reverb_toggle.setToggleState(reverbOn, juce::dontSendNotification);
  SetAlpha(reverb.slider, reverbOn && active);
  setValue(reverb);
  // The source tip mentions a bypassed return even while the send itself is on, because the send
  // is then inaudible.
  Tooltip(reverb.slider, sendTip("reverb", patch.fx.reverb_enabled));

  const bool delayOn =
      master ? patch.fx.delay_enabled : patch.mix.engine[source].delay_send_enabled;
  delay_toggle.setEnabled(active);
  delay_toggle.setToggleState(delayOn, juce::dontSendNotification);
  SetAlpha(delay.slider, delayOn && active);
  setValue(delay);
  Tooltip(delay.slider, sendTip("delay", patch.fx.delay_enabled));

  for (juce::TextButton* button : {&filter, &mute, &solo, &reverb_toggle, &delay_toggle})
    StyleToggle(*button);
  repaint();
}

void SourceMixerPanel::Strip::SetPeaks(float a, float b, float held, bool clip) {
  // The meter timer runs thirty times a second: a tick that changes nothing redraws nothing,
  // and the peak texts come from a table, so a tick allocates nothing.
  const std::array<float, 3> levels = {a, b, held};
  // A meter tick that changes no level and no clip flag repaints nothing.
  if (levels != shownLevels_ || clip != meter.clipped) {
    shownLevels_ = levels;
    meter.SetLevels(a, b, held);
    meter.clipped = clip;
    meter.repaint();
  }
  const int tenths = MixerPeakTenths(std::max(a, b));
  // The text changes only with the displayed tenth or the clip flag. −12.04 dB and −12.01 dB both
  // round to −120 and leave the label untouched.
  if (tenths == shownTenths_ && clip == shownClip_) return;
  shownTenths_ = tenths;
  shownClip_ = clip;
  signal_caption.setText(MixerPeakText(std::max(a, b), clip), juce::dontSendNotification);
  signal_caption.setColour(juce::Label::textColourId,
                           clip ? juce::Colour(ui::kAccentArgb) : PaletteColour(PaletteRole::Ink));
}

juce::Component* SourceMixerPanel::Strip::ControlView(dsp::ControlId id) const {
  std::array<const Control*, 6> order = {&drive, &tone, &level, &cutoff, &reverb, &delay};
  for (const Control* control : order) {
    if (master && (control == &drive || control == &tone)) continue;
    // Controls that were never bound keep kNoControl and never match.
    if (control->id == id && id != dsp::kNoControl)
      return const_cast<visual_v2::ElasticControl*>(&control->slider);
  }
  return nullptr;
}

void SourceMixerPanel::Strip::resized() {
  // Visibility is set first, then every part gets its box from LayoutMixerStrip. The details rows
  // show only on a source strip with details open.
  const bool withDetails = !master && details_open;
  cutoff.slider.setVisible(true);
  cutoff_caption.setVisible(true);
  reverb.slider.setVisible(true);
  delay.slider.setVisible(true);
  reverb_toggle.setVisible(true);
  delay_toggle.setVisible(true);
  filter.setVisible(!master);
  details.setVisible(!master);
  solo.setVisible(!master);
  drive_caption.setVisible(withDetails);
  tone_caption.setVisible(withDetails);
  drive.slider.setVisible(withDetails);
  tone.slider.setVisible(withDetails);
  actions.setVisible(master || withDetails);

  const MixerStripLayout box = LayoutMixerStrip(getWidth(), getHeight(), master, details_open);
  actions.setBounds(box.actions);
  title.setBounds(box.title);
  details.setBounds(box.details);
  status.setBounds(box.status);
  drive_caption.setBounds(box.drive_caption);
  drive.slider.setBounds(box.drive);
  tone_caption.setBounds(box.tone_caption);
  tone.slider.setBounds(box.tone);
  gain_caption.setBounds(box.gain_caption);
  signal_caption.setBounds(box.signal);
  meter.setBounds(box.meter);
  // The level fader is vertical with its value below it, which matches the tall box the layout
  // gives it.
  level.slider.setSliderStyle(juce::Slider::LinearVertical);
  level.slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 78, 23);
  level.slider.setBounds(box.level);
  if (master) {
    mute.setBounds(box.fx_details);
    solo.setBounds({});
    sends_caption.setText(kFxReturnsText, juce::dontSendNotification);
  } else {
    mute.setBounds(box.mute);
    solo.setBounds(box.solo);
  }
  // The master gets an empty filter box, which keeps the hidden button at zero size.
  filter.setBounds(master ? juce::Rectangle<int>() : box.filter);
  cutoff_caption.setBounds(box.cutoff_caption);
  cutoff.slider.setSliderStyle(juce::Slider::LinearHorizontal);
  cutoff.slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 82, 21);
  cutoff.slider.setBounds(box.cutoff);
  sends_caption.setBounds(box.sends_caption);
  reverb_toggle.setBounds(box.reverb_toggle);
  delay_toggle.setBounds(box.delay_toggle);
  for (Control* send : {&reverb, &delay})
    send->slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 48, 18);
  reverb.slider.setBounds(box.reverb);
  delay.slider.setBounds(box.delay);
}

void SourceMixerPanel::Strip::PaintCard(juce::Graphics& g) {
  const auto bounds = getLocalBounds().toFloat();
  const juce::Rectangle<float> card(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    std::max(bounds.getWidth() - 1.0f, 0.0f),
                                    std::max(bounds.getHeight() - 1.0f, 0.0f));
  // The master card gets a stronger fill and outline than the source cards.
  card_.Draw(g, getWidth(), getHeight(), [this, card](juce::Graphics& cg, ui::SurfaceTheme theme) {
    const juce::Colour surface = PaletteColour(theme, PaletteRole::Surface);
    const juce::Colour panelFill = PaletteColour(theme, PaletteRole::Field);
    cg.setGradientFill(juce::ColourGradient(surface.withAlpha(master ? 0.55f : 0.25f), card.getX(),
                                            card.getY(), panelFill.withAlpha(0.1f), card.getX(),
                                            card.getBottom(), false));
    cg.fillRoundedRectangle(card, 8.0f);
    cg.setColour(PaletteColour(theme, PaletteRole::Line).withAlpha(master ? 0.5f : 0.32f));
    cg.drawRoundedRectangle(card, 8.0f, 1.0f);
  });
}

void SourceMixerPanel::Strip::paint(juce::Graphics& g) {
  // Over an owner's cached housing the card is already there, composited once.
  if (!panel.CardsInBackdrop()) PaintCard(g);
  const auto bounds = getLocalBounds().toFloat();
  const juce::Rectangle<float> card(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    std::max(bounds.getWidth() - 1.0f, 0.0f),
                                    std::max(bounds.getHeight() - 1.0f, 0.0f));
  const juce::Colour accent = visual::Colour(AccentIndex(source));
  // An accent bar at the card's top left, faint while the strip is inactive. Source strips add
  // their engine glyph beside it.
  g.setColour(accent.withAlpha(active ? 0.9f : 0.3f));
  g.fillRoundedRectangle({card.getX() + 7.0f, card.getY() + 10.0f, 3.0f, 21.0f}, 1.5f);
  if (!master)
    visual_v2::DrawSourceGlyph(g, {card.getX() + 14.0f, card.getY() + 11.0f, 21.0f, 18.0f},
                               visual_v2::GlyphForEngine(static_cast<int>(source)),
                               accent.withAlpha(active ? 0.95f : 0.32f));
}

}  // namespace vantorel::desktop
