/*
 * Tests for the source mixer panel, its free helpers and its effect on real audio. The panel holds
 * a copy of a patch given by SetPatch or ObservePatch. Clicks and slider edits either report
 * through onControlChange or onChange, or, with no callbacks, write that copy. Solo state lives
 * beside the patch and ends when an incoming patch or a mute click contradicts it. The free
 * functions covered are fader conversion, meter decibels and text, peak hold, grid and strip
 * layout, and preferred heights, each checked with worked numbers. The last two tests run a hosted
 * processor, publishing each edit and feeding it back to the panel, and VantorelAudio, whose peaks
 * drive the meters.
 */
#include "desktop/panels/source_mixer_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/host/vantorel_audio.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using Strip = SourceMixerPanel::Strip;

// A hybrid patch in which every engine plays; `enabled` gives the enabled flags of 0, 1, 2, 4.
dsp::Patch HybridPatch(std::array<bool, 4> enabled = {true, true, true, true}) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  // k runs over the four entries of kActiveSourceIndices. Each gets layer weight 0.5, and
  // enabled[k] gives its enabled flag, so enabled[3] belongs to engine 4.
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t source = dsp::kActiveSourceIndices[k];
    dsp::WriteControl(patch, performance::kLayerWeights[source], 0.5f);
    patch.mix.engine[source].enabled = enabled[k];
  }
  return patch;
}

// Returns the flags in the same order as HybridPatch's argument, skipping engine 3.
std::array<bool, 4> Enabled(const dsp::Patch& patch) {
  return {patch.mix.engine[0].enabled, patch.mix.engine[1].enabled, patch.mix.engine[2].enabled,
          patch.mix.engine[4].enabled};
}

class MixerTest : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(MixerTest, SoloAuditionsOneSourceAndReleasingRestoresTheFirstConfiguration) {
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  panel.SetPatch(HybridPatch({true, true, true, false}));
  struct Step {
    std::size_t solo;
    std::array<bool, 4> enabled;
    bool engaged;
  };
  // Step by step: soloing 1 from {on, on, on, off} leaves only 1 enabled, and soloing 2 moves the
  // solo there. Soloing 2 again releases it and restores the flags from before the first solo, not
  // from before the second. Slots 3 and 7 change nothing.
  const Step steps[] = {
      {1, {false, true, false, false}, true}, {2, {false, false, true, false}, true},
      {2, {true, true, true, false}, false},  // the state before the first solo
      {3, {true, true, true, false}, false},  // no engine: nothing happens
      {7, {true, true, true, false}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.solo);
    // Slots with a strip are clicked. The others, such as 3 and 7, go straight to ToggleSolo.
    if (Strip* strip = panel.StripFor(step.solo))
      synthetic::Click(strip->solo);
    else
      panel.ToggleSolo(step.solo);
    EXPECT_EQ(Enabled(panel.PatchCopy()), step.enabled);
    EXPECT_EQ(panel.SoloEngaged(), step.engaged);
  }
}

TEST_F(MixerTest, SoloIgnoresASourceNeitherPlayedNorRouted) {
  SourceMixerPanel panel("", false);
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Fm;
  panel.SetPatch(patch);
  int edits = 0;
  panel.onChange = [&edits](const dsp::Patch&) { ++edits; };
  // Source 0 is neither played nor routed in this patch, so no edit is reported and no solo
  // starts. Source 1 is accepted with exactly one edit.
  panel.ToggleSolo(0);
  EXPECT_EQ(edits, 0);
  EXPECT_FALSE(panel.SoloEngaged());
  panel.ToggleSolo(1);
  EXPECT_EQ(edits, 1);
}

TEST_F(MixerTest, AnIncomingPatchThatBreaksTheSoloEndsItWithoutRestoring) {
  SourceMixerPanel panel("", false);
  panel.SetPatch(HybridPatch({true, true, false, true}));
  panel.ToggleSolo(0);
  ASSERT_TRUE(panel.SoloEngaged());
  // The soloed flags themselves keep it.
  panel.ObservePatch(panel.PatchCopy());
  EXPECT_TRUE(panel.SoloEngaged());
  const dsp::Patch broken = HybridPatch({true, true, false, false});
  // The new flags differ from the soloed ones, so the solo ends. The incoming flags are kept, not
  // the ones saved before the solo.
  panel.SetPatch(broken);
  EXPECT_FALSE(panel.SoloEngaged());
  EXPECT_EQ(Enabled(panel.PatchCopy()), Enabled(broken));
  // A mute click ends a solo the same way.
  panel.ToggleSolo(1);
  ASSERT_TRUE(panel.SoloEngaged());
  // From {off, on, off, off} the mute click turns engine 4 on. The solo ends, and again nothing is
  // restored.
  synthetic::Click(panel.StripFor(4)->mute);
  EXPECT_FALSE(panel.SoloEngaged());
  EXPECT_EQ(Enabled(panel.PatchCopy()), (std::array<bool, 4>{false, true, false, true}));
}

TEST(MixerFader, MapsProportionsDecibelsAndTypedTexts) {
  struct Case {
    double proportion;
    double gain;
  };
  // Maximum 2 (about +6.02 dB): the fader runs linearly in dB from -60 dB.
  const double top = 20.0 * std::log10(2.0);
  // Proportion p maps to p * (top + 60) - 60 dB, and proportions at or below 0 are silent. For
  // example, p = 60 / 66.02 gives 0 dB (gain 1), and even p = 1e-9 gives about -60 dB, not
  // silence.
  const Case cases[] = {
      {0.0, 0.0},
      {-0.5, 0.0},
      {1.0, 2.0},
      {60.0 / (top + 60.0), 1.0},
      {54.0 / (top + 60.0), std::pow(10.0, -6.0 / 20.0)},
      {1e-9, std::pow(10.0, (1e-9 * (top + 60.0) - 60.0) / 20.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proportion);
    EXPECT_NEAR(DbFaderGain(c.proportion, 2.0), c.gain, 1e-9);
    // Negative proportions have no inverse, since gain 0 maps back to 0.
    if (c.proportion >= 0.0) {
      EXPECT_NEAR(DbFaderProportion(c.gain, 2.0), c.proportion, 1e-6);
    }
  }
  // Gains above the maximum map to the top of the fader, and negative gains to the bottom.
  EXPECT_DOUBLE_EQ(DbFaderProportion(4.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(DbFaderProportion(-1.0, 2.0), 0.0);

  struct Text {
    double gain;
    const char* text;
  };
  // One decimal with an explicit plus sign, and gain 0 shown as -inf.
  const Text texts[] = {{0.0, "-inf dB"}, {1.0, "0.0 dB"}, {2.0, "+6.0 dB"}, {0.5, "-6.0 dB"}};
  for (const Text& t : texts) EXPECT_EQ(DbFaderText(t.gain), t.text);

  struct Typed {
    const char* text;
    double gain;
  };
  // Typed levels are read by their leading number, in decibels, capped at the maximum.
  const Typed typed[] = {{"-6", 0.50119},        {"mute", 0.0},          {" OFF ", 0.0},
                         {"-inf", 0.0},          {"+12", 2.0},           {"0 dB", 1.0},
                         {"loud", 1.0},          {"-6.0.1 dB", 0.50119}, {"-6 12", 0.50119},
                         {"1e99999999999", 2.0}, {"-1e99999999999", 0.0}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    EXPECT_NEAR(DbFaderParse(t.text, 2.0), t.gain, 1e-4);
  }
}

TEST_F(MixerTest, StripSlidersShowAndParseTheirTexts) {
  SourceMixerPanel panel("", false);
  panel.SetPatch(HybridPatch());
  Strip& source = *panel.StripFor(0);
  Strip& master = *panel.StripFor(kMixerMasterSlot);
  // The level slider uses the same dB parsing and text as the free fader functions. The master
  // shows its level the same way.
  EXPECT_NEAR(source.level.slider.getValueFromText("-6"), 0.501, 1e-3);
  EXPECT_EQ(source.level.slider.getValueFromText("mute"), 0.0);
  EXPECT_EQ(source.level.slider.getValueFromText("+12"), 2.0);
  EXPECT_EQ(source.level.slider.getTextFromValue(2.0), "+6.0 dB");
  EXPECT_EQ(master.level.slider.getTextFromValue(1.0), "0.0 dB");
  // Send sliders show and read percentages. In "40,5 %" the comma ends the number, so it reads 40
  // %, which is 0.4.
  EXPECT_EQ(source.reverb.slider.getTextFromValue(0.25), "25%");
  EXPECT_NEAR(source.delay.slider.getValueFromText("40"), 0.4, 1e-9);
  EXPECT_NEAR(source.delay.slider.getValueFromText("40,5 %"), 0.4, 1e-9);
  EXPECT_EQ(source.reverb.slider.getValueFromText("none"), 0.0);
}

TEST(MixerMeter, PeaksBecomeDecibelsAndHoldForAWhile) {
  struct Case {
    float linear;
    float db;
  };
  // Decibels are clamped to [-60, +6]: 4.0 would be +12 dB but reads 6. NaN, infinity and values
  // below the floor all read as -60.
  const Case cases[] = {{0.0f, -60.0f},
                        {std::numeric_limits<float>::quiet_NaN(), -60.0f},
                        {std::numeric_limits<float>::infinity(), -60.0f},
                        {1e-7f, -60.0f},
                        {4.0f, 6.0f},
                        {1.0f, 0.0f},
                        {0.1f, -20.0f}};
  for (const Case& c : cases) EXPECT_NEAR(MixerPeakDecibels(c.linear), c.db, 1e-4);

  struct Text {
    float db;
    bool clip;
    const char* text;
  };
  // One decimal after clamping to [-60, 6], with CLIP when the flag is set. -0.01 prints as 0.0,
  // without a minus sign.
  const Text texts[] = {{-12.54f, false, "Peak -12.5 dBFS"},
                        {0.26f, true, "CLIP 0.3 dBFS"},
                        {-80.0f, false, "Peak -60.0 dBFS"},
                        {9.0f, true, "CLIP 6.0 dBFS"},
                        {-0.01f, false, "Peak 0.0 dBFS"}};
  for (const Text& t : texts) EXPECT_EQ(MixerPeakText(t.db, t.clip), t.text);

  // The second argument is a time in seconds. A peak set at 10.0 still holds at 11.09 and is
  // replaced by the current level at 11.1, so it holds for about 1.1 s. A higher level replaces it
  // at once.
  PeakHold hold;
  EXPECT_EQ(hold.Update(-12.0f, 10.0), -12.0f);
  EXPECT_EQ(hold.Update(-30.0f, 10.5), -12.0f);  // held
  EXPECT_EQ(hold.Update(-30.0f, 11.09), -12.0f);
  EXPECT_EQ(hold.Update(-30.0f, 11.1), -30.0f);  // dropped at once, no fall
  EXPECT_EQ(hold.Update(-20.0f, 11.2), -20.0f);  // rises at once
}

TEST_F(MixerTest, MetersShowLevelsHoldsAndTheMastersClip) {
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  panel.SetPatch(HybridPatch());
  dsp::SignalPeaks peaks;
  peaks.sources[1] = 0.5f;
  peaks.left = 0.1f;
  peaks.right = 1.0f;
  peaks.clipped = true;
  // Strip 1 reads its source peak: 0.5 is -6.02 dB. The master meter's left reads peaks.left (0.1,
  // which is -20 dB). Its caption shows 0.0 dB, the louder right channel, with CLIP because
  // peaks.clipped is set.
  panel.SetSignalPeaks(peaks, 100.0);
  Strip& fm = *panel.StripFor(1);
  Strip& master = *panel.StripFor(kMixerMasterSlot);
  EXPECT_NEAR(fm.meter.left, -6.02f, 0.01f);
  EXPECT_EQ(fm.signal_caption.getText(), "Peak -6.0 dBFS");
  EXPECT_EQ(master.signal_caption.getText(), "CLIP 0.0 dBFS");
  EXPECT_TRUE(master.meter.clipped);
  EXPECT_NEAR(master.meter.left, -20.0f, 1e-3f);
  peaks = {};
  // Half a second later the levels read silence, but the holds keep -6.02 and 0. The master
  // caption follows the current level and the cleared clip flag, not the hold.
  panel.SetSignalPeaks(peaks, 100.5);
  EXPECT_EQ(fm.meter.left, -60.0f);
  EXPECT_NEAR(fm.meter.peak, -6.02f, 0.01f);
  EXPECT_NEAR(master.meter.peak, 0.0f, 1e-3f);
  EXPECT_EQ(master.signal_caption.getText(), "Peak -60.0 dBFS");
  // 1.2 s after the peaks were set, both holds have expired.
  panel.SetSignalPeaks(peaks, 101.2);
  EXPECT_EQ(fm.meter.peak, -60.0f);
  EXPECT_EQ(master.meter.peak, -60.0f);
}

TEST(MixerGrid, OneRowFromSevenHundredFortyPixelsElseTwoColumns) {
  // Below 740 px the grid has two columns and three rows with 9 px gaps. a = (739 - 9) / 2 = 365,
  // b = (1578 - 18) / 3 = 520, and the fifth box sits alone in the third row.
  const auto narrow = LayoutSourceMixer(739, 1578);
  const int a = (739 - 9) / 2;
  const int b = (1578 - 18) / 3;
  EXPECT_EQ(narrow[0], juce::Rectangle<int>(0, 0, a, b));
  EXPECT_EQ(narrow[1], juce::Rectangle<int>(a + 9, 0, a, b));
  EXPECT_EQ(narrow[2], juce::Rectangle<int>(0, b + 9, a, b));
  EXPECT_EQ(narrow[3], juce::Rectangle<int>(a + 9, b + 9, a, b));
  EXPECT_EQ(narrow[4], juce::Rectangle<int>(0, 2 * (b + 9), a, b));

  const auto wide = LayoutSourceMixer(740, 520);
  // At 740 px all five boxes share one row: 4 gaps of 9 leave 704, so each box is 140 px.
  const int w = (740 - 36) / 5;
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(wide[std::size_t(k)], juce::Rectangle<int>(k * (w + 9), 0, w, 520));

  // Even a zero-sized panel yields boxes at least 1 px across and down.
  for (int width = 0; width <= 2400; width += 37)
    for (const auto& box : LayoutSourceMixer(width, width / 2)) {
      EXPECT_GE(box.getWidth(), 1);
      EXPECT_GE(box.getHeight(), 1);
    }
}

TEST(MixerGrid, PreferredHeights) {
  struct Case {
    int width;
    bool details;
    bool inlineMixer;
    int height;
  };
  // At 1000 px, DETAILS add 104 px and the inline mixer takes 416 instead of 520. Narrow widths
  // stack three rows: 700 gives 3 * 520 + 18 = 1578, and 739 inline gives 3 * 416 + 18 = 1266.
  const Case cases[] = {{1000, false, false, 520}, {1000, true, false, 624},
                        {1000, false, true, 416},  {1000, true, true, 520},
                        {700, false, false, 1578}, {740, false, true, 416},
                        {739, false, true, 1266}};
  for (const Case& c : cases)
    EXPECT_EQ(SourceMixerPreferredHeight(c.width, c.details, c.inlineMixer), c.height);
}

TEST_F(MixerTest, OpeningDetailsGrowsThePreferredHeightAndShowsDriveAndTone) {
  // The prefix is put in front of every component ID, as the checks below show.
  SourceMixerPanel panel("perform-inline-", true);
  panel.setSize(1000, 520);
  int layouts = 0;
  panel.onLayoutChange = [&layouts] { ++layouts; };
  EXPECT_EQ(panel.PreferredHeight(1000), 416);
  Strip& strip = *panel.StripFor(2);
  panel.SetPatch(HybridPatch());
  // Opening DETAILS raises onLayoutChange once and grows the inline height from 416 to 520.
  synthetic::Click(strip.details);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(strip.details.getButtonText(), "LESS");
  EXPECT_EQ(panel.PreferredHeight(1000), 520);
  EXPECT_TRUE(strip.drive.slider.isVisible());
  EXPECT_GT(strip.tone.slider.getHeight(), 0);
  EXPECT_EQ(strip.drive.slider.getComponentID(), "perform-inline-mixer-drive-2");
  EXPECT_EQ(panel.getComponentID(), "perform-inline-source-mixer-panel");
  // ControlView returns the slider shown for a control, or nullptr for kNoControl.
  EXPECT_EQ(panel.ControlView(dsp::ControlId{79}), &strip.drive.slider);
  EXPECT_EQ(panel.ControlView(dsp::ControlId{194}),
            &panel.StripFor(kMixerMasterSlot)->level.slider);
  EXPECT_EQ(panel.ControlView(dsp::kNoControl), nullptr);
  synthetic::Click(strip.details);
  EXPECT_EQ(panel.PreferredHeight(1000), 416);
  EXPECT_FALSE(strip.drive.slider.isVisible());
}

TEST_F(MixerTest, EachStripsLockProtectsItsOwnRandomPanel) {
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  panel.SetPatch(HybridPatch());
  std::vector<dsp::Patch> edits;
  panel.onChange = [&edits](const dsp::Patch& p) { edits.push_back(p); };
  // Each source strip and the master maps to its own RandomPanel. Clicking a strip's lock sends
  // one edit in which only that strip's panel is locked.
  const struct {
    std::size_t slot;
    dsp::RandomPanel random;
  } cases[] = {{0, dsp::RandomPanel::SubtractiveStrip},
               {1, dsp::RandomPanel::FmStrip},
               {2, dsp::RandomPanel::AdditiveStrip},
               {4, dsp::RandomPanel::WavetableStrip},
               {kMixerMasterSlot, dsp::RandomPanel::MasterStrip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(MixerStripRandomPanel(c.slot), c.random);
    Strip& strip = *panel.StripFor(c.slot);
    EXPECT_EQ(strip.actions.getComponentID(),
              "mixer-strip-" + juce::String(static_cast<int>(c.slot)) + "-actions");
    const bool master = c.slot == kMixerMasterSlot;
    // A source strip shows its strip only with DETAILS open; the master always.
    EXPECT_EQ(strip.actions.isVisible(), master);
    // A source strip's actions appear only with DETAILS open, so DETAILS are opened here and
    // closed again after the click.
    if (!master) synthetic::Click(strip.details);
    ASSERT_TRUE(strip.actions.isVisible());
    EXPECT_GT(strip.actions.getHeight(), 0);
    edits.clear();
    // LockButton is reached through a const reference, so the cast is needed to click it.
    synthetic::Click(const_cast<juce::TextButton&>(strip.actions.LockButton()));
    ASSERT_EQ(edits.size(), 1u);
    for (const auto& other : cases)
      EXPECT_EQ(edits[0].lock.panel[static_cast<std::size_t>(other.random)], other.slot == c.slot);
    if (!master) synthetic::Click(strip.details);
  }
  // Slot 3 has no engine strip and so no random panel.
  EXPECT_EQ(MixerStripRandomPanel(3), dsp::RandomPanel::None);
}

TEST(MixerStripLayout, MeterColumnAndFaderHeight) {
  struct Column {
    int content;
    int column;
  };
  // The first argument is the content width plus 16 px of insets. In these cases 134 and 135 give
  // a third rounded down, 300 is capped at 63, and 30 keeps all 30 px.
  const Column columns[] = {{134, 44}, {135, 45}, {300, 63}, {30, 30}};
  for (const Column& c : columns) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(LayoutMixerStrip(c.content + 16, 500, false, false).meter_column, c.column);
  }
  // The remaining height u is the strip height less 14 (insets), 30 (header), 17 (status), 5.
  struct Fader {
    int u;
    int height;
  };
  // In these cases 400 and 1000 give 0.46 of u, 200 is raised to 112, 100 keeps all of u, and 0
  // gives 0.
  const Fader faders[] = {{400, 184}, {200, 112}, {100, 100}, {1000, 460}, {0, 0}};
  for (const Fader& f : faders) {
    SCOPED_TRACE(f.u);
    // 14 + 30 + 17 + 5 = 66 px sit above and below the fader.
    EXPECT_EQ(LayoutMixerStrip(200, f.u + 66, false, false).fader_height, f.height);
  }
  // Every child stays inside its strip at any size.
  for (int width = 0; width <= 500; width += 23)
    for (int height = 0; height <= 900; height += 41)
      for (const bool master : {false, true}) {
        // The sweep includes zero widths and heights, both master and source strips, with the last
        // flag set. Empty rectangles are skipped because their position does not matter.
        const MixerStripLayout box = LayoutMixerStrip(width, height, master, true);
        const juce::Rectangle<int> strip(0, 0, width, height);
        for (const auto& r : {box.title, box.status, box.level, box.meter, box.cutoff, box.mute,
                              box.reverb, box.delay, box.sends_caption, box.drive, box.fx_details})
          if (!r.isEmpty()) {
            EXPECT_TRUE(strip.contains(r)) << width << "x" << height;
          }
      }
}

// The value under a horizontal slider ("24 kHz" under the cutoff) keeps clear of the track, its
// ticks and the thumb, in every strip of both mixers at the sizes they are shown at, with
// DETAILS open or closed.
TEST_F(MixerTest, ASlidersValueTextKeepsClearOfItsTrack) {
  // A fresh panel for every combination. DETAILS are opened on strip 1 only, before sizing to the
  // preferred height, so layout sees the grown height.
  for (const bool inlineMixer : {false, true})
    for (const int width : {600, 739, 740, 1100, 1400, 2400})
      for (const bool details : {false, true}) {
        SourceMixerPanel panel(inlineMixer ? "perform-inline-" : "", inlineMixer);
        panel.SetPatch(HybridPatch());
        if (details) panel.StripFor(1)->details.onClick();
        panel.setSize(width, panel.PreferredHeight(width));
        for (const std::size_t slot : {0u, 1u, 2u, 4u, 5u}) {
          Strip& strip = *panel.StripFor(slot);
          for (SourceMixerPanel::Control* control : {&strip.cutoff, &strip.reverb, &strip.delay}) {
            visual_v2::ElasticControl& slider = control->slider;
            SCOPED_TRACE(testing::Message()
                         << slider.getComponentID() << " in a panel " << width << " wide"
                         << (inlineMixer ? ", inline" : "") << (details ? ", details open" : ""));
            // The first child of the slider is its value box.
            const juce::Component* box = slider.getChildComponent(0);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->isVisible());
            const juce::Rectangle<float> shape = slider.ShapeBounds();
            ASSERT_GE(shape.getHeight(), 9.0f) << "the slider draws no track at all";
            // The track with its ticks (4 above and below) and the thumb (13 high).
            const juce::Rectangle<float> track(shape.getX() + 9.0f, shape.getCentreY() - 6.5f,
                                               shape.getWidth() - 18.0f, 13.0f);
            EXPECT_FALSE(track.intersects(box->getBounds().toFloat()))
                << "track " << track.toString() << ", value " << box->getBounds().toString();
          }
        }
      }
}

TEST_F(MixerTest, StripsTellWhatPlaysAndDisableWhatCannot) {
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Subtractive;
  patch.mix.engine[0].filter_enabled = false;
  patch.fx.reverb_enabled = false;
  // Only the subtractive source plays, its filter is off and the shared reverb is off.
  panel.SetPatch(patch);

  Strip& sub = *panel.StripFor(0);
  Strip& fm = *panel.StripFor(1);
  EXPECT_EQ(fm.status.getText(), "NOT IN PATCH");
  // An unplayed, unrouted strip disables every control and dims its sliders to 0.35 alpha.
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &fm.title, &fm.mute, &fm.filter, &fm.solo, &fm.details, &fm.level.slider,
           &fm.cutoff.slider, &fm.reverb.slider, &fm.delay.slider, &fm.reverb_toggle})
    EXPECT_FALSE(c->isEnabled()) << c->getComponentID();
  EXPECT_NEAR(fm.level.slider.getAlpha(), 0.35f, 0.01f);
  EXPECT_NEAR(fm.cutoff.slider.getAlpha(), 0.35f, 0.01f);

  EXPECT_EQ(sub.status.getText(), "ACTIVE SOURCE");
  // With the filter disabled the button reads BYPASS and the cutoff is locked, with a tooltip
  // naming the filter.
  EXPECT_EQ(sub.filter.getButtonText(), "BYPASS");
  EXPECT_FALSE(sub.cutoff.slider.isEnabled());
  EXPECT_TRUE(sub.cutoff.slider.getTooltip().contains("FILTER"));
  // The reverb bypass note is added to every active source's reverb tooltip. The delay, still
  // enabled, gets none.
  for (const std::size_t source : dsp::kActiveSourceIndices)
    EXPECT_TRUE(panel.StripFor(source)->reverb.slider.getTooltip().endsWith(
        " The shared return is currently bypassed."));
  EXPECT_FALSE(sub.delay.slider.getTooltip().contains("bypassed"));

  synthetic::Click(sub.mute);
  EXPECT_EQ(sub.status.getText(), "MUTED");
  EXPECT_TRUE(sub.mute.getToggleState());
  // A muted strip can still be soloed.
  EXPECT_TRUE(sub.solo.isEnabled());

  // A typed route makes an unplayed source's strip live.
  dsp::Patch routed = panel.PatchCopy();
  routed.route.engine[0].enabled = true;
  routed.route.engine[0].source = dsp::EngineSignalSource::FmAudio;
  // Routing FM audio makes strip 1 live even though the architecture does not play it.
  panel.SetPatch(routed);
  EXPECT_EQ(fm.status.getText(), "ROUTED SOURCE");
  EXPECT_TRUE(fm.level.slider.isEnabled());
}

TEST_F(MixerTest, RefreshingRaisesNothingAndSliderEditsReachTheOwner) {
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  std::vector<std::pair<dsp::ControlId, float>> changes;
  int patches = 0;
  panel.onControlChange = [&changes](dsp::ControlId id, float v) { changes.push_back({id, v}); };
  panel.onChange = [&patches](const dsp::Patch&) { ++patches; };
  dsp::Patch patch = HybridPatch();
  dsp::WriteControl(patch, dsp::ControlId{74}, 0.25f);
  dsp::WriteControl(patch, dsp::ControlId{149}, 0.7f);
  panel.SetPatch(patch);
  // Neither SetPatch, ObservePatch nor RefreshPresentation raises onControlChange or onChange.
  panel.ObservePatch(HybridPatch());
  panel.RefreshPresentation();
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(patches, 0);

  Strip& fm = *panel.StripFor(1);
  // With a control callback the edit is only reported. The panel's copy then reads 1.0, neither
  // the 0.25 given to SetPatch nor the slider's 0.5.
  fm.level.slider.setValue(0.5, juce::sendNotificationSync);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, dsp::ControlId{74});
  EXPECT_FLOAT_EQ(changes[0].second, 0.5f);
  EXPECT_FLOAT_EQ(dsp::ReadControl(panel.PatchCopy(), dsp::ControlId{74}), 1.0f);  // untouched

  // Without a control callback the panel writes its own copy.
  panel.onControlChange = nullptr;
  panel.onChange = nullptr;
  // Without callbacks the panel writes the slider and toggle changes into its own copy.
  fm.level.slider.setValue(0.25, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(dsp::ReadControl(panel.PatchCopy(), dsp::ControlId{74}), 0.25f);
  synthetic::Click(panel.StripFor(kMixerMasterSlot)->delay_toggle);
  EXPECT_FALSE(panel.PatchCopy().fx.delay_enabled);
  synthetic::Click(fm.reverb_toggle);
  EXPECT_FALSE(panel.PatchCopy().mix.engine[1].reverb_send_enabled);
  synthetic::Click(fm.filter);
  EXPECT_FALSE(panel.PatchCopy().mix.engine[1].filter_enabled);

  // 99 is not a valid slot, so any report shows up as a change.
  std::size_t opened = 99;
  bool effects = false;
  panel.onOpenSource = [&opened](std::size_t s) { opened = s; };
  panel.onOpenEffects = [&effects] { effects = true; };
  // After these two clicks, source 1 has been opened and the effects callback has run.
  synthetic::Click(fm.title);
  synthetic::Click(panel.StripFor(kMixerMasterSlot)->mute);
  EXPECT_EQ(opened, 1u);
  EXPECT_TRUE(effects);
}

// ---- with the real audio -------------------------------------------------------------------

float HeldLevel(test::HostedProcessor& host) {
  // Tracks the largest RMS of channel 0 over the buffers the held note produces.
  float level = 0.0f;
  host.HoldNote(57, 24, 12, 200, [&level](const juce::AudioBuffer<float>& buffer) {
    level = std::max(level, buffer.getRMSLevel(0, 0, buffer.getNumSamples()));
  });
  return level;
}

// Returns whether the host accepted the patch.
bool Publish(test::HostedProcessor& host, const dsp::Patch& patch) {
  return host.Publish(patch);
}

TEST(MixerSound, MutingAndFadingASourceThroughTheStripsChangesWhatPlays) {
  test::HostedProcessor host;
  dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
  patch.architecture = dsp::Architecture::Subtractive;
  dsp::SanitizePatch(patch);
  ASSERT_TRUE(Publish(host, patch));
  const float before = HeldLevel(host);
  ASSERT_GT(before, 1e-3f);

  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  // Each edit is published and fed back with SetPatch, so the panel's copy stays equal to what
  // plays.
  panel.onChange = [&](const dsp::Patch& edited) {
    EXPECT_TRUE(Publish(host, edited));
    panel.SetPatch(edited);
  };
  panel.SetPatch(patch);
  const std::size_t source = 0;
  Strip* strip = panel.StripFor(source);
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->mute.isEnabled());

  // What remains of a muted source is the shared effects' tail of the note before.
  synthetic::Click(strip->mute);
  EXPECT_LT(HeldLevel(host), before * 0.1f);
  synthetic::Click(strip->mute);
  EXPECT_GT(HeldLevel(host), before * 0.5f);

  // Dragging the level fader to its bottom silences the source.
  juce::Slider& fader = strip->level.slider;
  // Every event shares one mouse source and one timestamp, and start is the down position, so each
  // drag moves from the fader's centre.
  auto mouse = juce::Desktop::getInstance().getMainMouseSource();
  const auto start = fader.getLocalBounds().getCentre().toFloat();
  const auto now = juce::Time::getCurrentTime();
  const auto event = [&](juce::Point<float> at, juce::ModifierKeys mods, bool dragged) {
    return juce::MouseEvent(mouse, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                            0.0f, 0.0f, &fader, &fader, now, start, now, 1, dragged);
  };
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  fader.mouseDown(event(start, left, false));
  // Drags run up to 3200 px below the centre, far past the fader's bottom, so its value must clamp
  // to the minimum.
  for (int step = 1; step <= 8; ++step)
    fader.mouseDrag(event(start.translated(0.0f, 400.0f * float(step)), left, true));
  fader.mouseUp(event(start.translated(0.0f, 3200.0f), {}, true));
  // The bottom of the fader writes a level of exactly 0 for source 0.
  EXPECT_EQ(dsp::ReadControl(panel.PatchCopy(), performance::kLevels[source]), 0.0f);
  EXPECT_LT(HeldLevel(host), before * 0.1f);
}

TEST(MixerSound, MetersFollowTheAudioHostsPeaksWhileANotePlays) {
  juce::ScopedJuceInitialiser_GUI gui;
  juce::MidiKeyboardState keyboard;
  VantorelAudio audio(keyboard, true);
  audio.PrepareHosted(48000.0, 512);
  dsp::Patch patch;
  dsp::SanitizePatch(patch);
  audio.SetHostedPatch(patch);
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  panel.SetPatch(patch);

  std::vector<float> left(512), right(512);
  float* channels[] = {left.data(), right.data()};
  // Peaks are requested before each block. MIDI goes only to the first block, and whatever peaks
  // were fetched are passed to the panel once per tick.
  const auto tick = [&](const juce::MidiBuffer& midi, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      audio.peaksRequest.store(1, std::memory_order_release);
      audio.ProcessHosted(channels, 2, 512, b == 0 ? midi : juce::MidiBuffer{}, {});
    }
    if (audio.signalPeaks.Fetch()) panel.SetSignalPeaks(audio.signalPeaks.Front());
  };
  tick({}, 4);
  // The architecture's value is used as the strip slot of the source that plays.
  const auto source = static_cast<std::size_t>(patch.architecture);
  Strip& strip = *panel.StripFor(source);
  EXPECT_EQ(strip.meter.left, -60.0f);

  juce::MidiBuffer on;
  on.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
  tick(on, 20);
  EXPECT_GT(strip.meter.left, -40.0f);
  EXPECT_GT(panel.StripFor(kMixerMasterSlot)->meter.left, -40.0f);
  EXPECT_TRUE(strip.signal_caption.getText().startsWith("Peak "));
  // A strip other than the playing one, strip 2 when the playing one is 1, must stay at the -60 dB
  // floor.
  EXPECT_EQ(panel.StripFor(source == 1 ? 2 : 1)->meter.left, -60.0f);
}

}  // namespace
}  // namespace vantorel::desktop
