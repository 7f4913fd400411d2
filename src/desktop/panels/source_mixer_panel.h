#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/foundation/elastic_control.h"
#include "desktop/foundation/level_meter.h"
#include "desktop/panels/panel_housing.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"

// The mixing desk of the sound: a channel strip per source that has an engine and a master strip.
// Message thread only; it edits its own copy of the patch and hands edits to its owner.
namespace vantorel::desktop {

inline constexpr const char* kSourceMixerPanelId = "source-mixer-panel";
inline constexpr const char* kInlineMixerPrefix = "perform-inline-";

// The strip slots in the order the panel lays them out: sources 0, 1, 2, 4, then the master (5).
inline constexpr std::array<std::size_t, 5> kMixerStripSlots = {0, 1, 2, 4, 5};
inline constexpr std::size_t kMixerMasterSlot = 5;

// How long a meter keeps its highest level before dropping to the current one.
inline constexpr double kPeakHoldSeconds = 1.1;

// A meter's linear peak as dBFS: -60 for silence, not-a-number or anything at or below 1e-7,
// else 20 log10 clamped to -60..+6.
float MixerPeakDecibels(float linear);

// The level in tenths of a decibel, held to -60..+6 dB; not-a-number is -60 dB.
int MixerPeakTenths(float decibels);
// "Peak -12.5 dBFS" or "CLIP 0.3 dBFS", from a table built once.
const juce::String& MixerPeakText(float decibels, bool clip);

// A meter's held level: it rises at once and holds for 1.1 s, then drops to the current level.
struct PeakHold {
  float held = -60.0f;
  double hold_until = 0.0;

  // Takes the new level at `now` seconds and returns the held level.
  float Update(float level, double now);
};

// The level fader runs linearly in decibels from -60 dB to the control's maximum; its bottom is
// silence. `maximum` is the control's largest gain.
double DbFaderGain(double proportion, double maximum);
double DbFaderProportion(double gain, double maximum);
// "-inf dB", "0.0 dB", "+6.0 dB".
juce::String DbFaderText(double gain);
// A typed level: "-6" is -6 dB, "mute", "off" or anything with "inf" is silence; capped at the
// maximum.
double DbFaderParse(const juce::String& text, double maximum);

// Whether the source plays in the patch: the architecture's own source, or in the hybrid
// architecture a source with a layer weight above 0.00001. Source 3 and past 4 never play.
bool MixerSourceInPatch(const dsp::Patch& patch, std::size_t source);
// In the patch, or its audio taken by a typed engine route; never source 3.
bool MixerSourceActive(const dsp::Patch& patch, std::size_t source);

// Where the five strips sit (in kMixerStripSlots order) in a panel of the given size: one row of
// five from 740 px wide, two columns of three rows below.
std::array<juce::Rectangle<int>, 5> LayoutSourceMixer(int width, int height);

// The panel's preferred height at a width.
int SourceMixerPreferredHeight(int width, bool anyDetailsOpen, bool inlineMixer);

// The child rectangles of one vertical channel strip of the given size.
struct MixerStripLayout {
  juce::Rectangle<int> title, details, status;
  juce::Rectangle<int> drive_caption, drive, tone_caption, tone, actions;
  juce::Rectangle<int> gain_caption, level, meter, signal;
  juce::Rectangle<int> mute, solo, fx_details;
  juce::Rectangle<int> cutoff_caption, filter, cutoff;
  juce::Rectangle<int> sends_caption, reverb_toggle, reverb, delay_toggle, delay;
  int meter_column = 0;
  int fader_height = 0;
};
MixerStripLayout LayoutMixerStrip(int width, int height, bool master, bool detailsOpen);

class SourceMixerPanel : public juce::Component {
 public:
  // A strip's slider and the control it edits.
  struct Control {
    visual_v2::ElasticControl slider{ui::ElasticRole::kGeneric};
    dsp::ControlId id = dsp::kNoControl;
  };
  class Strip;

  SourceMixerPanel(juce::String prefix, bool inlineMixer);
  ~SourceMixerPanel() override;

  std::function<void(dsp::ControlId, float)> onControlChange;
  std::function<void(bool)> onGesture;
  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  std::function<void(std::size_t)> onOpenSource;
  std::function<void()> onOpenEffects;
  std::function<void()> onLayoutChange;

  void SetPatch(const dsp::Patch& patch);
  void ObservePatch(const dsp::Patch& patch);
  void Submit(const dsp::Patch& patch);
  void RefreshPresentation();
  void ToggleSolo(std::size_t source);
  void SetSignalPeaks(const dsp::SignalPeaks& peaks);
  // The same with the clock given, in seconds.
  void SetSignalPeaks(const dsp::SignalPeaks& peaks, double now);
  int PreferredHeight(int width) const;
  juce::Component* ControlView(dsp::ControlId id) const;

  const dsp::Patch& PatchCopy() const { return patch_; }
  const juce::String& Prefix() const { return prefix_; }
  bool SoloEngaged() const { return solo_engaged_; }
  std::size_t SoloSource() const { return solo_source_; }
  // The strip of a slot (0, 1, 2, 4 or 5); null for slot 3 and past 5.
  Strip* StripFor(std::size_t slot) const;

  // Draws every showing strip's card (its translucent fill and border) at the strip's place in
  // the panel, exactly as the strips draw them. An owner that keeps a cached opaque housing
  // under the panel composites the cards there once per size and theme and sets
  // SetCardsInBackdrop(true) for the frame, so a frame copies the cards instead of blending
  // them again; it clears the flag once the frame is painted.
  void PaintStripCards(juce::Graphics& g);
  void SetCardsInBackdrop(bool inBackdrop) { cards_in_backdrop_ = inBackdrop; }
  bool CardsInBackdrop() const { return cards_in_backdrop_; }

  void resized() override;

  // Prepares one strip slider (see the strip); public so the strip can call it.
  void Init(juce::Component& parent, Control& control, dsp::ControlId id, bool decibels,
            juce::Colour colour, const juce::String& suffix);
  static void Tooltip(juce::Slider& slider, const juce::String& text);
  static void Label(juce::Label& label, const juce::String& text);
  // A strip's whole-patch edit: the owner's onChange, or applied locally.
  void Apply(const dsp::Patch& patch);

 private:
  void CheckSolo(const dsp::Patch& incoming);
  void SliderEdit(dsp::ControlId id, double value);

  juce::String prefix_;
  bool inline_ = false;
  dsp::Patch patch_;
  std::array<std::unique_ptr<Strip>, 6> strips_;
  bool refreshing_ = false;
  bool cards_in_backdrop_ = false;
  bool solo_engaged_ = false;
  std::size_t solo_source_ = 0;
  std::array<bool, 5> saved_enabled_{};
  std::array<PeakHold, 5> holds_{};
};

// One channel strip: a source strip (0, 1, 2, 4) or the master strip (5).
// The random panel a mixer strip slot (0, 1, 2, 4 or the master 5) randomises and locks.
dsp::RandomPanel MixerStripRandomPanel(std::size_t slot);

class SourceMixerPanel::Strip : public juce::Component {
 public:
  Strip(SourceMixerPanel& panel, std::size_t source);
  ~Strip() override;

  void Refresh();
  void SetPeaks(float a, float b, float held, bool clip);
  juce::Component* ControlView(dsp::ControlId id) const;

  void paint(juce::Graphics& g) override;
  void resized() override;
  // The card's translucent fill and border, cached per size and theme, at the origin.
  void PaintCard(juce::Graphics& g);

  // DICE/LOCK for this strip's random panel; shown on the master and with DETAILS open.
  PanelActions actions{kPanelActionsRules};
  SourceMixerPanel& panel;
  const std::size_t source;
  const bool master;
  bool active = false;
  bool details_open = false;
  juce::TextButton title, filter, mute, solo, details;
  juce::Label status, sends_caption, cutoff_caption, gain_caption, signal_caption;
  visual_v2::LevelMeter meter;
  juce::TextButton reverb_toggle, delay_toggle;
  Control level, cutoff, drive, tone;
  juce::Label drive_caption, tone_caption;
  Control reverb, delay;

 private:
  PanelHousing card_;  // the card's gradient and border
  // The peak text shown last, so a tick that changes nothing redraws nothing.
  int shownTenths_ = -1;
  bool shownClip_ = false;
  std::array<float, 3> shownLevels_{};
};

}  // namespace vantorel::desktop
