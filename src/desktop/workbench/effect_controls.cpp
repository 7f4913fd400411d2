/*
 * Builds the rack of value fields for a chorus, delay or reverb and draws a graph of the effect's
 * settings above them, with draggable handles that edit the same controls. Every edit writes into
 * patch and calls Submit. For the delay, patch.tempo.control[kDelayTime] holds a tempo-division
 * index, with 0 meaning free time, and Refresh mirrors it into the Free and Sync buttons and the
 * division and style boxes under a busy guard. A handle drag runs mouseDown, which freezes the
 * time axis and the start value, then mouseDrag, which turns pixel offsets into a delta for
 * EditHandle, then mouseUp, which ends the gesture.
 */
#include "desktop/workbench/effect_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/value_field.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {
namespace {

constexpr dsp::ControlId kChorusMix{143};
constexpr dsp::ControlId kChorusRate{144};
constexpr dsp::ControlId kChorusDepth{145};
constexpr dsp::ControlId kDelayReturn{146};
constexpr dsp::ControlId kDelayTime{147};
constexpr dsp::ControlId kDelayFeedback{148};
constexpr dsp::ControlId kReverbReturn{149};
constexpr dsp::ControlId kReverbSize{150};
constexpr dsp::ControlId kReverbDecay{151};
constexpr dsp::ControlId kReverbDamping{152};
constexpr dsp::ControlId kReverbWidth{153};

// Caps applied on top of each descriptor's range when values are drawn; the footers and captions
// name them when a stored value exceeds them.
constexpr float kFeedbackLimit = 0.92f;
constexpr float kReturnLimit = 0.95f;
constexpr float kDecayLow = 0.15f;
constexpr float kDecayHigh = 20.0f;
// Handle tags are this tall, and HandleBounds returns none when the plot is shorter than this.
constexpr int kHandleHeight = 25;
constexpr float kSizeSpan = 1.8965735f;
constexpr float kFeedbackPixels = 140.0f;
// Reflection times drawn in the reverb's first-arrivals strip; the last one, 0.0719, also places
// the Size handle.
constexpr std::array<float, 8> kReflectionSeconds = {0.0297f, 0.0343f, 0.0391f, 0.0437f,
                                                     0.0503f, 0.0569f, 0.0631f, 0.0719f};
// Combo item i + 1 names division group i; SelectedDivision and Refresh translate between these
// items and tempo-division indices.
constexpr const char* kDivisionNames[EffectControls::kDivisionItems] = {
    "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "8/1"};

// Clamps to the control's descriptor range; a control without a descriptor passes through
// unchanged.
float Range(dsp::ControlId id, float value) {
  const dsp::ControlDescriptor* d = dsp::DescriptorFor(id);
  return d == nullptr ? value : std::clamp(value, d->minimum, d->maximum);
}

juce::Colour Ink() {
  return PaletteColour(ui::PaletteRole::Ink);
}
juce::Colour PanelColour() {
  return PaletteColour(ui::PaletteRole::Field);
}
juce::Colour Outline() {
  return PaletteColour(ui::PaletteRole::Line);
}
juce::Colour CaptionColour() {
  return PaletteColour(ui::PaletteRole::MutedInk);
}

// Maps a DivisionStyle result to the style box's item id: 1 is Straight, 2 is Dotted, and anything
// else is Triplet.
int StyleItemFor(int styleIndex) {
  return styleIndex == 1 ? 1 : styleIndex == 2 ? 2 : 3;
}

}  // namespace

// Division indices come in groups of three per division, ordered triplet, straight, dotted: index
// 1 gives 0, index 2 gives 1, index 3 gives 2, and index 4 starts the next group at 0. Zero and
// below read as straight (1).
int DivisionStyle(int divisionIndex) {
  return divisionIndex <= 0 ? 1 : (divisionIndex - 1) % 3;
}

juce::String DelayTimeText(double seconds) {
  const double ms = seconds * 1000.0;
  // The framework's zero-decimal form prints every digit it has, so whole milliseconds are
  // rounded here: a dragged 0.4237 s reads 424 ms.
  if (seconds >= 0.1) return juce::String(static_cast<long long>(std::llround(ms))) + " ms";
  // Below 100 ms one decimal is kept, so 0.0425 s reads 42.5 ms.
  return juce::String(ms, 1) + " ms";
}

EffectControls::EffectControls(Kind effectKind) : GraphControl(juce::String()), kind(effectKind) {
  switch (kind) {
    case Kind::Chorus:
      AddRackParameter(kChorusRate, "Rate");
      AddRackParameter(kChorusDepth, "Depth");
      AddRackParameter(kChorusMix, "Mix");
      setComponentID("fx-chorus-controls");
      break;
    case Kind::Delay: {
      musical::ValueField& time = AddRackParameter(kDelayTime, "Time");
      AddRackParameter(kDelayFeedback, "Feedback");
      AddRackParameter(kDelayReturn, "Return");
      setComponentID("fx-delay-controls");
      for (juce::Component* c :
           std::initializer_list<juce::Component*>{&freeButton, &syncButton, &division, &style})
        addAndMakeVisible(c);
      freeButton.setComponentID("fx-delay-free");
      syncButton.setComponentID("fx-delay-sync");
      division.setComponentID("fx-delay-division");
      style.setComponentID("fx-delay-style");
      // Division items get ids 1 to kDivisionItems; the style items Straight, Dotted and Triplet
      // get 1, 2 and 3.
      for (int i = 0; i < kDivisionItems; ++i) division.addItem(kDivisionNames[i], i + 1);
      style.addItemList({"Straight", "Dotted", "Triplet"}, 1);
      freeButton.onClick = [this] {
        // Going free only clears the division index; DelaySeconds then reads the time control's
        // stored value again instead of the division's length.
        if (patch.tempo.control[kDelayTime] == 0) return;
        patch.tempo.control[kDelayTime] = 0;
        Submit();
      };
      syncButton.onClick = [this] {
        if (patch.tempo.control[kDelayTime] != 0) return;
        // Syncing picks the division nearest the current free time at the effective tempo; nothing
        // changes if there is none or if it does not fit.
        const std::uint8_t nearest = dsp::NearestTempoDivision(
            kDelayTime, dsp::ReadControl(patch, kDelayTime), static_cast<float>(EffectiveTempo()));
        if (nearest == 0 || !Fits(nearest)) return;
        patch.tempo.control[kDelayTime] = nearest;
        Submit();
      };
      division.onChange = [this] { DivisionChosen(); };
      style.onChange = [this] { DivisionChosen(); };
      const dsp::Patch* shown = &patch;
      // The label reads the patch each time it is formatted, so a synced delay shows its division
      // label and a free one shows milliseconds.
      time.textFromValueFunction = [shown](double value) {
        const std::uint8_t d = shown->tempo.control[kDelayTime];
        if (d != 0) return juce::String(std::string(dsp::TempoLabel(d)));
        return DelayTimeText(value);
      };
      time.valueFromTextFunction = [](const juce::String& text) {
        // Typed text is read as milliseconds, so 250 becomes 0.25 s.
        return LeadingNumber(text) / 1000.0;
      };
      setTooltip(kDelayTooltip);
      break;
    }
    case Kind::Reverb:
      AddRackParameter(kReverbSize, "Size");
      AddRackParameter(kReverbDecay, "Decay");
      AddRackParameter(kReverbDamping, "Damping");
      AddRackParameter(kReverbWidth, "Width");
      AddRackParameter(kReverbReturn, "Return");
      setComponentID("fx-reverb-controls");
      setTooltip(kReverbTooltip);
      break;
  }
  SetRackPresentation(true);
  SetAccent(juce::Colour(ui::kAccentArgb));
  // Refresh runs last so the delay's buttons and boxes match the patch before the first paint.
  Refresh();
}

EffectControls::~EffectControls() = default;

void EffectControls::SetHostTempo(double bpm) {
  // An unchanged tempo is skipped; a new one re-runs Refresh, because which divisions fit depends
  // on the tempo.
  if (bpm == hostTempo) return;
  hostTempo = bpm;
  Refresh();
  repaint();
}

double EffectControls::EffectiveTempo() const {
  // A host tempo of zero or less falls back to the patch's own bpm.
  return hostTempo > 0.0 ? hostTempo : static_cast<double>(patch.performance.bpm);
}

bool EffectControls::Fits(int divisionIndex) const {
  // Index 0 (free) and anything past kLastTempoDivision never fit; within that range,
  // dsp::TempoDivisionFits decides at the effective tempo.
  return divisionIndex >= 1 && divisionIndex <= dsp::kLastTempoDivision &&
         dsp::TempoDivisionFits(kDelayTime, static_cast<std::uint8_t>(divisionIndex),
                                static_cast<float>(EffectiveTempo()));
}

bool EffectControls::DelaySynced() const {
  return patch.tempo.control[kDelayTime] != 0;
}

float EffectControls::DelaySeconds() const {
  const std::uint8_t d = patch.tempo.control[kDelayTime];
  // A synced delay takes the division's length at the effective tempo and a free one takes the
  // stored value; either is clamped to the control's range.
  const float value =
      d != 0 ? dsp::TempoControlValue(kDelayTime, d, static_cast<float>(EffectiveTempo()))
             : dsp::ReadControl(patch, kDelayTime);
  return Range(kDelayTime, value);
}

float EffectControls::EffectiveValue(dsp::ControlId id) const {
  // This is the value as it is drawn and as the handles place it: the descriptor range applies
  // first, then the delay's return and feedback caps and the reverb's decay window.
  float value = Range(id, dsp::ReadControl(patch, id));
  if (id == kDelayReturn) value = std::min(value, kReturnLimit);
  if (id == kDelayFeedback) value = std::min(value, kFeedbackLimit);
  if (id == kReverbDecay) value = std::clamp(value, kDecayLow, kDecayHigh);
  return value;
}

float EffectControls::TimeDomain() const {
  // During a drag the axis keeps the span it had at the press, so the scale under the pointer does
  // not shift while the value changes.
  if (dragging) return frozenDomain;
  if (kind == Kind::Delay) {
    // The span is one 4/4 bar, 240 / bpm seconds, stretched to 4.3 delay times if that is longer:
    // at 120 bpm a 0.6 s delay gives max(2, 2.58) = 2.58 s.
    const float bar = 240.0f / std::max(static_cast<float>(EffectiveTempo()), 1.0f);
    return std::max(bar, 4.3f * DelaySeconds());
  }
  const float decay = dsp::ReadControl(patch, kReverbDecay);
  // The span is decay × 1.3 rounded up to whole seconds, with a floor of 4: a 5 s decay spans 7 s,
  // a 2 s decay spans 4 s, and a decay below 0.15 s also falls to the 4 s floor.
  const float span = decay < kDecayLow ? 1.0f : std::ceil(std::min(decay, kDecayHigh) * 1.3f);
  return std::max(span, 4.0f);
}

juce::Rectangle<float> EffectControls::Plot() const {
  const juce::Rectangle<float> g = graphArea;
  const bool delay = kind == Kind::Delay;
  // The reverb's plot starts lower, leaving room for the first-arrivals strip drawn from the top
  // of the graph area.
  const float top = g.getY() + (delay ? 38.0f : 81.0f);
  const float width = std::max(0.0f, g.getWidth() - (delay ? 36.0f : 48.0f));
  const float height = std::max(0.0f, (g.getBottom() - top) - (delay ? 22.0f : 31.0f));
  // An empty rectangle means there is no room for a plot; the drawing code and the handles skip it
  // then.
  if (width <= 0.0f || height <= 0.0f) return {};
  return {g.getX() + (delay ? 18.0f : 24.0f), top, width, height};
}

dsp::ControlId EffectControls::HandleControl(Handle handle) {
  switch (handle) {
    case Handle::Feedback:
      return kDelayFeedback;
    case Handle::Size:
      return kReverbSize;
    case Handle::Decay:
      return kReverbDecay;
    default:
      return kDelayTime;
  }
}

juce::Rectangle<float> EffectControls::HandleBounds(Handle handle) const {
  const juce::Rectangle<float> plot = Plot();
  if (plot.getWidth() <= 0.0f || plot.getHeight() < static_cast<float>(kHandleHeight)) return {};
  // The floor keeps the divisions below finite when the domain is zero.
  const float domain = std::max(TimeDomain(), 1e-6f);
  float width = 62.0f;
  float p = 0.0f;
  float top = graphArea.getY() + 5.0f;
  switch (handle) {
    case Handle::Time:
      p = plot.getWidth() * DelaySeconds() / domain;
      break;
    case Handle::Feedback: {
      width = 84.0f;
      // The Feedback tag sits 28 px right of the second echo, at twice the delay time, and 12 px
      // above that echo's bar, whose height is return × feedback of the plot. The clamp keeps the
      // tag between the plot's top and one tag height above its bottom.
      p = 2.0f * plot.getWidth() * DelaySeconds() / domain + 28.0f;
      const float bar =
          plot.getHeight() * EffectiveValue(kDelayReturn) * EffectiveValue(kDelayFeedback);
      top = std::clamp(plot.getBottom() - bar - 12.0f, plot.getY(),
                       std::max(plot.getY(), plot.getBottom() - kHandleHeight));
      break;
    }
    case Handle::Size:
      // The Size tag centres on the last reflection as PaintReverb places it: 0.0719 s scaled by
      // the size factor G across the 120 ms strip.
      p = plot.getWidth() * 0.0719f * (EffectiveValue(kReverbSize) * 0.88f + 0.62f) / 0.12f;
      break;
    case Handle::Decay:
      p = plot.getWidth() * EffectiveValue(kReverbDecay) / domain;
      // The Decay tag sits at the decay time on the axis and is pinned near the graph's bottom
      // edge.
      top = graphArea.getBottom() - 29.0f;
      break;
    case Handle::None:
      return {};
  }
  float left = plot.getX() + p - width / 2.0f;
  // Each tag is kept 3 px inside the graph area's left and right edges, even when its value lies
  // off the plot.
  left = std::max(graphArea.getX() + 3.0f, std::min(left, graphArea.getRight() - width - 3.0f));
  return {left, top, width, static_cast<float>(kHandleHeight)};
}

juce::Rectangle<float> EffectControls::HandleBounds(dsp::ControlId id) const {
  if (kind == Kind::Delay && id == kDelayTime) return HandleBounds(Handle::Time);
  if (kind == Kind::Delay && id == kDelayFeedback) return HandleBounds(Handle::Feedback);
  if (kind == Kind::Reverb && id == kReverbSize) return HandleBounds(Handle::Size);
  if (kind == Kind::Reverb && id == kReverbDecay) return HandleBounds(Handle::Decay);
  // Controls that have no handle in this kind get an empty rectangle.
  return {};
}

void EffectControls::SetDivision(std::uint8_t divisionIndex) {
  if (!Fits(divisionIndex)) return;
  patch.tempo.control[kDelayTime] = divisionIndex;
  Submit();
}

int EffectControls::SelectedDivision() const {
  const int styleId = std::clamp(style.getSelectedId(), 0, 3);
  // No style chosen reads as straight, the style a delay falls back to.
  const int offset = styleId == 1 ? 1 : styleId == 2 ? 2 : styleId == 3 ? 0 : 1;
  // Example: division item 4 (1/16) with Dotted gives 3 × 4 + 2 − 2 = 12, with Triplet 10, and
  // with Straight 11.
  return 3 * division.getSelectedId() + offset - 2;
}

void EffectControls::DivisionChosen() {
  // Ignored while Refresh is setting the boxes, so showing the patch's state never writes it back.
  if (busy) return;
  const int chosen = SelectedDivision();
  // A combination that does not fit at the current tempo is dropped, and the patch keeps its old
  // division.
  if (!Fits(chosen)) return;
  patch.tempo.control[kDelayTime] = static_cast<std::uint8_t>(chosen);
  Submit();
}

void EffectControls::Refresh() {
  if (kind != Kind::Delay) return;
  // busy stays true until Refresh returns, and DivisionChosen checks it.
  const juce::ScopedValueSetter<bool> guard(busy, true);
  const bool synced = DelaySynced();
  int e = patch.tempo.control[kDelayTime];
  // While the delay is free, the boxes preview the division that Sync would pick.
  if (e == 0)
    e = dsp::NearestTempoDivision(kDelayTime, dsp::ReadControl(patch, kDelayTime),
                                  static_cast<float>(EffectiveTempo()));
  freeButton.setToggleState(!synced, juce::dontSendNotification);
  syncButton.setToggleState(synced, juce::dontSendNotification);
  if (e == 0) {
    division.setSelectedId(1, juce::dontSendNotification);
    // With no nearest division, the first division is selected with no style item, which
    // SelectedDivision reads as straight.
    style.setSelectedId(0, juce::dontSendNotification);
  } else {
    division.setSelectedId((e - 1) / 3 + 1, juce::dontSendNotification);
    style.setSelectedId(StyleItemFor(DivisionStyle(e)), juce::dontSendNotification);
  }
  // The boxes are live only while synced, and the time field only while free.
  division.setEnabled(synced);
  style.setEnabled(synced);
  if (musical::ValueField* field = ControlView(kDelayTime)) field->setEnabled(!synced);
  const int current = DivisionStyle(e);
  // A division item is enabled when that division fits in the current style, and a style item when
  // that style fits in the current division; item 3 (Triplet) takes the group's first index.
  for (int k = 1; k <= kDivisionItems; ++k)
    division.setItemEnabled(k, Fits(3 * (k - 1) + current + 1));
  const int group = e == 0 ? 0 : (e - 1) / 3;
  style.setItemEnabled(1, Fits(3 * group + 2));
  style.setItemEnabled(2, Fits(3 * group + 3));
  style.setItemEnabled(3, Fits(3 * group + 1));
}

void EffectControls::resized() {
  const int W = getWidth();
  const int H = getHeight();
  const int CW = std::max(0, W - 16);
  const int contentTop = 4;
  const int contentHeight = std::max(0, H - 8);
  // Layout runs bottom-up: a footer of up to 19 px, then a value row of up to 86 px whose top 17
  // px hold the field captions that paint draws.
  const int footerHeight = std::min(contentHeight, 19);
  footer = {8, contentTop + contentHeight - footerHeight, CW, footerHeight};
  int rest = contentHeight - footerHeight;
  const int row = std::min(rest, 86);
  const int rowTop = contentTop + rest - row;
  rest -= row;
  const int labels = std::min(row, 17);
  const int n = static_cast<int>(values.size());
  for (int i = 0; i < n; ++i) {
    // Fields split the content width evenly: with three fields and 300 px, field 1 spans 100 to
    // 200 and, after its 2 px margins, sits at x 110 and is 96 px wide.
    const int a = i * CW / std::max(n, 1);
    const int b = (i + 1) * CW / std::max(n, 1);
    values[static_cast<std::size_t>(i)]->setBounds(
        8 + a + 2, rowTop + labels, std::max(0, b - a - 4), std::max(0, row - labels));
  }
  int y = contentTop;
  if (kind == Kind::Delay) {
    const int top = std::min(rest, 26);
    const int freeWidth = std::min(CW, 48);
    // Free and Sync take 48 px each when there is room; the division box gets two fifths of what
    // remains, at least 60 px unless less remains, and the style box gets the rest.
    const int syncWidth = std::max(0, std::min(CW - 48, 48));
    freeButton.setBounds(9, y, std::max(0, freeWidth - 2), top);
    syncButton.setBounds(8 + freeWidth + 1, y, std::max(0, syncWidth - 2), top);
    int x = 8 + freeWidth + syncWidth;
    int across = std::max(0, CW - freeWidth - syncWidth);
    const int gap = std::min(across, 5) + 2;
    x += gap;
    across = std::max(0, across - gap);
    const int divisionWidth = std::min(across, std::max(across * 2 / 5, 60));
    division.setBounds(x, y, std::max(0, divisionWidth - 4), top);
    style.setBounds(x + divisionWidth, y, std::max(0, across - divisionWidth - 4), top);
    y += top;
    rest -= top;
    const int caption = std::min(std::max(rest, 0), 24);
    captionRow = {8, y, CW, caption};
  } else if (kind == Kind::Reverb) {
    captionRow = {8, y, CW, std::min(std::max(rest, 0), 24)};
  } else {
    captionRow = {8, y, CW, 0};
  }
  const int graphTop = captionRow.getBottom() + 3;
  // The graph fills the space between the caption row and the value row, with 3 px gaps; when
  // there is too little height it collapses to zero.
  graphArea = juce::Rectangle<int>(8, graphTop, CW, std::max(0, rowTop - graphTop - 3)).toFloat();
}

std::vector<EffectControls::TimeMark> EffectControls::ReverbTimeMarks() const {
  std::vector<TimeMark> marks;
  const juce::Rectangle<float> plot = Plot();
  if (kind != Kind::Reverb || plot.isEmpty()) return marks;
  const float domain = TimeDomain();
  const juce::Rectangle<float> decayTag = HandleBounds(Handle::Decay);
  // Four axis labels mark each quarter of the domain, skipping any that would overlap the Decay
  // tag: a 4 s domain gives 1.0s, 2.0s, 3.0s and 4.0s.
  for (int k = 1; k <= 4; ++k) {
    const juce::Rectangle<float> area(
        plot.getX() + plot.getWidth() * static_cast<float>(k) / 4.0f - 17.0f, plot.getBottom(),
        34.0f, 16.0f);
    if (area.intersects(decayTag)) continue;
    marks.push_back({area, juce::String(domain * static_cast<float>(k) / 4.0f, 1) + "s"});
  }
  return marks;
}

void EffectControls::Caption(juce::Graphics& g, const juce::String& text,
                             juce::Rectangle<float> area, juce::Justification justification) const {
  g.setColour(CaptionColour());
  g.setFont(MakeUiFont(10.0f, false));
  g.drawText(text, area, justification, false);
}

void EffectControls::PaintHandle(juce::Graphics& g, Handle handle, const juce::String& text) const {
  const juce::Rectangle<float> r = HandleBounds(handle);
  if (r.isEmpty()) return;
  g.setColour(PanelColour());
  g.fillRoundedRectangle(r, 4.0f);
  // The handle being dragged is outlined in the curve colour.
  g.setColour(active == handle ? CurveColour() : Outline());
  g.drawRoundedRectangle(r, 4.0f, 1.0f);
  g.setColour(Ink());
  g.setFont(MakeUiFont(11.0f, false));
  g.drawText(text, r, juce::Justification::centred, false);
}

juce::String EffectControls::DelayLeftCaption() const {
  const std::uint8_t d = patch.tempo.control[kDelayTime];
  juce::String text = juce::String(DelaySeconds() * 1000.0f, 1) + " ms";
  if (d != 0) {
    const float raw = dsp::TempoControlValue(kDelayTime, d, static_cast<float>(EffectiveTempo()));
    // LIMIT flags a synced division whose time fell outside the control's range and was clamped.
    if (Range(kDelayTime, raw) != raw) text << " / LIMIT";
  }
  return text;
}

juce::String EffectControls::DelayFooterText() const {
  const float feedback = dsp::ReadControl(patch, kDelayFeedback);
  const float ret = dsp::ReadControl(patch, kDelayReturn);
  // The footer checks the stored values, not the capped ones, so it can name each cap that is in
  // force.
  if (feedback <= kFeedbackLimit && ret <= kReturnLimit)
    return juce::String::fromUTF8(kDelayFooter);
  juce::String text = juce::String::fromUTF8(kDelayLimitFooter);
  if (feedback > kFeedbackLimit) text << " Feedback 92%";
  if (ret > kReturnLimit) text << " Return 95%";
  return text;
}

juce::String EffectControls::ReverbFooterText() const {
  return juce::String::fromUTF8(kReverbFooterPrefix) +
         juce::String(juce::roundToInt(EffectiveValue(kReverbWidth) * 100.0f)) +
         juce::String::fromUTF8(kReverbFooterSuffix);
}

juce::String EffectControls::ReverbRightCaption() const {
  const float decay = dsp::ReadControl(patch, kReverbDecay);
  // A decay outside the window shows the clamped value that is drawn, so 30 s reads 20.00 s LIMIT.
  if (decay >= kDecayLow && decay <= kDecayHigh) return "Nominal";
  return juce::String(std::clamp(decay, kDecayLow, kDecayHigh), 2) + " s LIMIT";
}

void EffectControls::paint(juce::Graphics& g) {
  g.setFont(MakeUiFont(11.0f, false));
  g.setColour(Ink());
  for (const auto& field : values) {
    const juce::Rectangle<int> f = field->getBounds();
    g.drawText(field->caption, juce::Rectangle<int>(f.getX(), f.getY() - 17, f.getWidth(), 16),
               juce::Justification::centred, true);
  }
  g.setColour(PanelColour().darker(0.28f));
  g.fillRoundedRectangle(graphArea, 4.0f);
  g.setColour(Outline().withAlpha(0.65f));
  g.drawRoundedRectangle(graphArea, 4.0f, 1.0f);
  // The graph's frame is drawn even when it has no area, but its content is not.
  if (graphArea.getWidth() <= 0.0f || graphArea.getHeight() <= 0.0f) return;
  switch (kind) {
    case Kind::Reverb:
      PaintReverb(g);
      break;
    case Kind::Delay:
      PaintDelay(g);
      break;
    case Kind::Chorus:
      PaintChorus(g);
      break;
  }
}

void EffectControls::PaintDelay(juce::Graphics& g) {
  const juce::Rectangle<float> caption = captionRow.toFloat();
  Caption(g, DelayLeftCaption(), caption, juce::Justification::centredLeft);
  const bool synced = DelaySynced();
  const double tempo = EffectiveTempo();
  Caption(g, synced ? juce::String(tempo, 1) + " BPM" : juce::String("FREE TIME"), caption,
          juce::Justification::centredRight);
  const juce::Rectangle<float> plot = Plot();
  if (!plot.isEmpty()) {
    const float domain = TimeDomain();
    const float beat = 60.0f / std::max(static_cast<float>(tempo), 1.0f);
    const float step =
        synced ? beat * std::max(std::ceil(domain / beat / 4.0f), 0.5f) : domain / 4.0f;
    for (float t = 0.0f; step > 0.0f && t <= domain + 0.001f; t += step) {
      const float x = plot.getX() + plot.getWidth() * t / domain;
      g.setColour(Outline().withAlpha(0.45f));
      g.drawVerticalLine(juce::roundToInt(x), plot.getY(), plot.getBottom());
      const juce::String label =
          synced ? juce::String(t / beat, 1) + "b" : juce::String(t, 1) + "s";
      Caption(g, label, {x - 17.0f, plot.getBottom() + 2.0f, 34.0f, 17.0f},
              juce::Justification::centred);
    }
    g.setColour(CaptionColour());
    g.drawLine(plot.getX(), plot.getY(), plot.getX(), plot.getBottom(), 2.0f);
    const float delay = DelaySeconds();
    const float ret = EffectiveValue(kDelayReturn);
    const float feedback = EffectiveValue(kDelayFeedback);
    // Echo i lands at i delay times with level return × feedback^(i−1); at most 64 echoes are
    // drawn, only those inside the domain, and a zero delay draws none.
    for (int i = 1; i <= 64 && delay > 0.0f && static_cast<float>(i) * delay <= domain; ++i) {
      const float amplitude = ret * std::pow(feedback, static_cast<float>(i - 1));
      // Opacity runs from 0.25 at silence to 0.95 at full level, following the square root of the
      // level.
      g.setColour(CurveColour().withAlpha(std::sqrt(amplitude) * 0.7f + 0.25f));
      const float x = plot.getX() + plot.getWidth() * static_cast<float>(i) * delay / domain;
      // Even a silent echo keeps a 1 px bar.
      const float height = std::max(plot.getHeight() * amplitude, 1.0f);
      g.fillRoundedRectangle(x - 2.0f, plot.getBottom() - height, 4.0f, height, 1.0f);
      g.fillEllipse(x - 3.0f, plot.getBottom() - height - 3.0f, 6.0f, 6.0f);
    }
  }
  PaintHandle(g, Handle::Time, juce::CharPointer_UTF8("Time  \xe2\x86\x94"));
  PaintHandle(g, Handle::Feedback, juce::CharPointer_UTF8("Feedback  \xe2\x86\x95"));
  Caption(g, DelayFooterText(), footer.toFloat(), juce::Justification::centredLeft);
}

void EffectControls::PaintReverb(juce::Graphics& g) {
  const juce::Rectangle<float> row = captionRow.toFloat();
  const juce::Colour damped = CurveColour().interpolatedWith(CaptionColour(), 0.65f);
  g.setColour(CurveColour());
  g.fillRect(row.getX(), row.getCentreY() - 1.0f, 12.0f, 2.0f);
  Caption(g, "Tail", row.withTrimmedLeft(17.0f), juce::Justification::centredLeft);
  g.setColour(damped);
  g.fillRect(row.getX() + 52.0f, row.getCentreY() - 1.0f, 12.0f, 2.0f);
  Caption(g, "Damped high end", row.withTrimmedLeft(69.0f), juce::Justification::centredLeft);
  Caption(g, ReverbRightCaption(), row, juce::Justification::centredRight);
  const juce::Rectangle<float> plot = Plot();
  if (plot.isEmpty()) return;
  const float top = graphArea.getY();
  Caption(g, "First arrivals", {plot.getX(), top + 5.0f, 88.0f, 20.0f},
          juce::Justification::centredLeft);
  // G stretches the reflection pattern with size: size 0 gives 0.62 and size 1 gives 1.5.
  const float G = EffectiveValue(kReverbSize) * 0.88f + 0.62f;
  const float ret = EffectiveValue(kReverbReturn);
  g.setColour(CurveColour().withAlpha(std::sqrt(ret) * 0.55f + 0.35f));
  for (std::size_t i = 0; i < kReflectionSeconds.size(); ++i) {
    // The strip maps 0 to 120 ms across the plot width, matching the 0 and 120 ms labels below it.
    const float x = plot.getX() + G * plot.getWidth() * kReflectionSeconds[i] / 0.12f;
    // Heights cycle through 12, 21 and 30 px.
    const float rise = 12.0f + 9.0f * static_cast<float>(i % 3);
    g.drawLine(x, top + 51.0f, x, top + 51.0f - rise, 2.0f);
  }
  Caption(g, "0", {plot.getX(), top + 53.0f, 20.0f, 16.0f}, juce::Justification::centredLeft);
  Caption(g, "120 ms", {plot.getRight() - 46.0f, top + 53.0f, 46.0f, 16.0f},
          juce::Justification::centredRight);
  const char* levels[3] = {"0", "-30", "-60"};
  for (int k = 0; k < 3; ++k) {
    // Grid lines at the plot's top, middle and bottom stand for 0, −30 and −60 dB.
    const float y = plot.getY() + plot.getHeight() * static_cast<float>(k) / 2.0f;
    g.setColour(Outline().withAlpha(0.5f));
    g.drawHorizontalLine(juce::roundToInt(y), plot.getX(), plot.getRight());
    Caption(g, levels[k], {graphArea.getX() + 2.0f, y - 7.0f, 21.0f, 14.0f},
            juce::Justification::centredLeft);
  }
  const float domain = TimeDomain();
  for (const TimeMark& mark : ReverbTimeMarks())
    Caption(g, mark.text, mark.area, juce::Justification::centred);
  // Return is treated as a power ratio: 0.25 gives 20 log10(0.5) ≈ −6 dB, so both curves start 6
  // dB down. The 0.001 floor keeps the log finite at zero return.
  const float levelOffset = 20.0f * std::log10(std::max(std::sqrt(ret), 0.001f));
  const auto curve = [&](float t60) {
    juce::Path path;
    for (int i = 0; i <= 96; ++i) {
      const float t = domain * static_cast<float>(i) / 96.0f;
      const float y =
          std::clamp(plot.getY() + plot.getHeight() * (60.0f * t / t60 - levelOffset) / 60.0f,
                     plot.getY(), plot.getBottom());
      const juce::Point<float> p(plot.getX() + plot.getWidth() * static_cast<float>(i) / 96.0f, y);
      if (i == 0)
        path.startNewSubPath(p);
      else
        path.lineTo(p);
    }
    return path;
  };
  const float t60 = EffectiveValue(kReverbDecay);
  g.setColour(CurveColour());
  g.strokePath(curve(t60), juce::PathStrokeType(2.0f));
  const float loop = G * 0.049625f;
  // gain is the per-pass level that reaches 0.001 after t60 seconds of passes that each last loop
  // seconds.
  const float gain = std::exp(loop * std::log(0.001f) / t60);
  const float damping = EffectiveValue(kReverbDamping);
  // Damping 0 gives p = 0.08 and damping 1 gives 0.98; m shrinks as p grows, from about 0.97 at p
  // 0.08 to about 0.026 at p 0.98.
  const float p = 0.9f * damping * damping + 0.08f;
  const float m = (1.0f - p) / std::sqrt(1.0f - 2.0f * p * 0.70710677f + p * p);
  // highDecay is how long passes at gain × m take to fall by the same factor 0.001, so the damped
  // curve falls faster whenever m is below 1.
  const float highDecay = loop * std::log(0.001f) / std::log(std::max(gain * m, 1e-6f));
  g.setColour(damped);
  // The 1 ms floor keeps the curve's division finite.
  g.strokePath(curve(std::max(highDecay, 1e-3f)), juce::PathStrokeType(1.3f));
  PaintHandle(g, Handle::Size, juce::CharPointer_UTF8("Size  \xe2\x86\x94"));
  PaintHandle(g, Handle::Decay, juce::CharPointer_UTF8("Decay  \xe2\x86\x94"));
  Caption(g, ReverbFooterText(), footer.toFloat(), juce::Justification::centredLeft);
}

void EffectControls::PaintChorus(juce::Graphics& g) {
  const float a = graphArea.getWidth() - 20.0f;
  const float b = graphArea.getHeight() - 12.0f;
  if (a > 0.0f && b > 0.0f) {
    const float r = EffectiveValue(kChorusRate) * 2.0f;
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    // The trace draws r cycles across the width, capped at 8, and a half cycle when r is below
    // 0.5; a rate of 1.5 gives 3 cycles.
    const float span = r < 0.5f ? std::numbers::pi_v<float> : std::min(r, 8.0f) * twoPi;
    // A depth of 30 swings the trace 42% of the drawing height each way.
    const float v = b * 0.42f * EffectiveValue(kChorusDepth) / 30.0f;
    const float y0 = graphArea.getY() + 6.0f + b / 2.0f;
    for (int pass = 0; pass < 2; ++pass) {
      juce::Path path;
      for (int i = 0; i <= 96; ++i) {
        const float u = static_cast<float>(i) / 96.0f;
        // The second pass is half a cycle out of phase and drawn fainter.
        const float phase = span * u + (pass == 0 ? 0.0f : std::numbers::pi_v<float>);
        const juce::Point<float> p(graphArea.getX() + 10.0f + a * u, y0 + v * std::sin(phase));
        if (i == 0)
          path.startNewSubPath(p);
        else
          path.lineTo(p);
      }
      g.setColour(CurveColour().withAlpha(pass == 0 ? 0.9f : 0.45f));
      g.strokePath(path, juce::PathStrokeType(1.5f));
    }
  }
  Caption(g, juce::String::fromUTF8(kChorusFooter), footer.toFloat(),
          juce::Justification::centredLeft);
}

void EffectControls::mouseDown(const juce::MouseEvent& event) {
  Handle order[2] = {Handle::None, Handle::None};
  if (kind == Kind::Delay) {
    order[0] = Handle::Time;
    order[1] = Handle::Feedback;
  } else if (kind == Kind::Reverb) {
    order[0] = Handle::Size;
    order[1] = Handle::Decay;
  }
  Handle hit = Handle::None;
  // Handles are tried in order, so where Time and Feedback or Size and Decay overlap, the first
  // one wins; a press off every handle does nothing.
  for (const Handle h : order)
    if (h != Handle::None && HandleBounds(h).contains(event.position)) {
      hit = h;
      break;
    }
  if (hit == Handle::None) return;
  if (IsContextClick(event.mods)) {
    // The menu opens where the musician clicked, on the plot, not at the field in the row below.
    if (onControlMenu) onControlMenu(HandleControl(hit), this);
    return;
  }
  pressPoint = event.position;
  // Each start value is read with the limits that apply to its handle: Decay within 0.15 to 20 s,
  // Feedback at most 0.92, and Time as the synced or free delay time.
  frozenDomain = TimeDomain();
  switch (hit) {
    case Handle::Size:
      startValue = Range(kReverbSize, dsp::ReadControl(patch, kReverbSize));
      break;
    case Handle::Decay:
      startValue = std::clamp(dsp::ReadControl(patch, kReverbDecay), kDecayLow, kDecayHigh);
      break;
    case Handle::Time:
      startValue = DelaySeconds();
      break;
    case Handle::Feedback:
      startValue = std::min(dsp::ReadControl(patch, kDelayFeedback), kFeedbackLimit);
      break;
    case Handle::None:
      break;
  }
  active = hit;
  dragging = true;
  if (onGesture) onGesture(true);
  repaint();
}

void EffectControls::mouseDrag(const juce::MouseEvent& event) {
  if (!dragging) return;
  float delta = 0.0f;
  if (active == Handle::Feedback) {
    // Feedback moves vertically, and 140 px upward adds 1.0, so 70 px up adds 0.5. Offsets are
    // measured from the press point and added to the start value.
    delta = (event.position.y - pressPoint.y) / -kFeedbackPixels;
  } else {
    const float width = Plot().getWidth();
    const float f = (event.position.x - pressPoint.x) / (width > 0.0f ? width : 1.0f);
    // For horizontal moves, a full plot width adds kSizeSpan to size, or the frozen domain in
    // seconds to a time.
    delta = active == Handle::Size ? f * kSizeSpan : f * frozenDomain;
  }
  EditHandle(delta);
}

void EffectControls::EditHandle(float delta) {
  const dsp::ControlId id = HandleControl(active);
  const float v = Range(id, startValue + delta);
  if (active == Handle::Time && DelaySynced()) {
    const float bpm = static_cast<float>(EffectiveTempo());
    const int current = patch.tempo.control[kDelayTime];
    const int styleIndex = DivisionStyle(current);
    int best = current;
    // A synced drag snaps to the fitting division in the current style that is nearest the dragged
    // time, and moves only when a candidate is strictly nearer than the current division.
    float bestDistance = std::abs(
        Range(id, dsp::TempoControlValue(id, static_cast<std::uint8_t>(current), bpm)) - v);
    for (int k = 0; k <= 10; ++k) {
      const int candidate = 3 * k + styleIndex + 1;
      if (!Fits(candidate)) continue;
      const float distance =
          std::abs(dsp::TempoControlValue(id, static_cast<std::uint8_t>(candidate), bpm) - v);
      if (distance < bestDistance) {
        best = candidate;
        bestDistance = distance;
      }
    }
    if (best != current && Fits(best)) {
      patch.tempo.control[kDelayTime] = static_cast<std::uint8_t>(best);
      Submit();
    }
    return;
  }
  // Free values are clamped to the descriptor range only, and an unchanged value is not submitted
  // again.
  if (dsp::ReadControl(patch, id) == v) return;
  dsp::WriteControl(patch, id, v);
  Submit();
}

void EffectControls::mouseUp(const juce::MouseEvent&) {
  if (!dragging) return;
  dragging = false;
  // Clearing active removes the highlighted outline on the next repaint.
  active = Handle::None;
  if (onGesture) onGesture(false);
  repaint();
}

}  // namespace vantorel::desktop
