/*
 * Checks the strip of six sliders with captions, plus a group of lock and dice buttons, that edits
 * the whole sound. LayoutWholeSoundStrip is tested as plain geometry. The view tests show the
 * strip's two modes: with onChange set, each edit goes out as a new patch and the strip's own copy
 * stays as it was until the owner calls SetPatch; with onChange null, the strip applies the edit
 * to its own copy. The sound test closes the loop through a hosted processor.
 */
#include "desktop/panels/whole_sound_strip.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

TEST(WholeSoundLayoutRules, ColumnsCaptionsAndSliders) {
  // At 594 wide the six columns are 90 wide, start at 12 and step by 96, so the last ends at 582
  // and leaves 12 on the right; each slider is inset 10 on both sides of its column.
  const WholeSoundLayout box = LayoutWholeSoundStrip(594, 124);
  const int xs[] = {12, 108, 204, 300, 396, 492};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(box.captions[i].getX(), xs[i]);
    EXPECT_EQ(box.captions[i].getWidth(), 90);
    EXPECT_EQ(box.sliders[i].getX(), xs[i] + 10);
    EXPECT_EQ(box.sliders[i].getWidth(), 70);
  }
  // Vertically, at a height of 124 the sliders start 4 + 27 + 20 + 3 = 54 down and are 116 − 27 −
  // 20 − 6 = 63 tall.
  EXPECT_EQ(box.sliders[0].getY(), 4 + 27 + 20 + 3);
  EXPECT_EQ(box.sliders[0].getHeight(), 116 - 27 - 20 - 6);
  // Narrow strips shrink the columns rather than overflow; the numbers fit a column width of
  // (width − 54) / 6 rounded down: 65 gives 1, 179 gives 20 and so a slider of 0 after the
  // 20-pixel inset, and 180 gives 21 and a slider of 1.
  EXPECT_EQ(LayoutWholeSoundStrip(65, 124).captions[3].getWidth(), 1);
  EXPECT_EQ(LayoutWholeSoundStrip(179, 124).sliders[0].getWidth(), 0);
  EXPECT_EQ(LayoutWholeSoundStrip(180, 124).sliders[0].getWidth(), 1);
}

TEST(WholeSoundStripView, EditsGoToTheOwnerOrTheOwnCopy) {
  juce::ScopedJuceInitialiser_GUI gui;
  WholeSoundStrip strip;
  strip.setSize(900, 124);
  std::vector<dsp::Patch> edits;
  strip.onChange = [&edits](const dsp::Patch& p) { edits.push_back(p); };
  dsp::Patch patch;
  dsp::WriteControl(patch, dsp::ControlId{197}, 1.5f);
  // SetPatch shows the patch without reporting it back; slider 5 shows the value of control 197.
  strip.SetPatch(patch);
  EXPECT_TRUE(edits.empty());
  EXPECT_DOUBLE_EQ(strip.sliders[5].getValue(), 1.5);
  // ControlView maps a control id to its slider, and an id the strip does not show to null.
  EXPECT_EQ(strip.ControlView(dsp::ControlId{176}), &strip.sliders[4]);
  EXPECT_EQ(strip.ControlView(dsp::ControlId{9}), nullptr);
  EXPECT_EQ(strip.sliders[1].getComponentID(), "whole-sculpted-control-1");

  // With an owner set, the edit leaves as a new patch, and the strip's own copy keeps 0 until the
  // owner calls SetPatch.
  strip.sliders[3].setValue(0.5, juce::sendNotificationSync);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_FLOAT_EQ(dsp::ReadControl(edits[0], dsp::ControlId{196}), 0.5f);
  EXPECT_FLOAT_EQ(dsp::ReadControl(strip.PatchCopy(), dsp::ControlId{196}), 0.0f);

  // With no owner, the strip writes the edit into its own copy.
  strip.onChange = nullptr;
  strip.sliders[3].setValue(-0.25, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(dsp::ReadControl(strip.PatchCopy(), dsp::ControlId{196}), -0.25f);
}

TEST(WholeSoundStripView, ItsLockProtectsTheWholeSoundPanel) {
  juce::ScopedJuceInitialiser_GUI gui;
  WholeSoundStrip strip;
  strip.setSize(900, 124);
  // Index of this panel's entry in the patch's per-panel lock flags.
  const auto index = static_cast<std::size_t>(dsp::RandomPanel::WholeSound);
  EXPECT_EQ(strip.actions.getComponentID(), "whole-sound-actions");
  EXPECT_EQ(strip.actions.getBounds(), LayoutWholeSoundStrip(900, 124).actions);
  EXPECT_EQ(strip.actions.LockButton().getComponentID(), "whole-sound-lock");
  EXPECT_FALSE(strip.PatchCopy().lock.panel[index]);
  // Without an owner the strip keeps the locked patch itself and shows it as locked.
  synthetic::Click(const_cast<juce::TextButton&>(strip.actions.LockButton()));
  EXPECT_TRUE(strip.PatchCopy().lock.panel[index]);
  EXPECT_EQ(strip.actions.LockButton().getButtonText(), panel_actions_text::kLocked);
  // A locked panel's dice button is disabled.
  EXPECT_FALSE(strip.actions.DiceButton().isEnabled());
  // With an owner the edit goes out, and a second click unlocks.
  std::vector<dsp::Patch> edits;
  strip.onChange = [&edits](const dsp::Patch& p) { edits.push_back(p); };
  // The strip's own copy is still locked from the first click, so this click sends out the
  // unlocked patch.
  synthetic::Click(const_cast<juce::TextButton&>(strip.actions.LockButton()));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_FALSE(edits[0].lock.panel[index]);
}

TEST(WholeSoundStripSound, DraggingTheGainDownSilencesTheSound) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  const auto publish = [&host](const dsp::Patch& patch) { return host.Publish(patch); };
  // Takes the peak over the block played with 57 and the 20 after it, following one Block(-1)
  // call.
  const auto peak = [&host] {
    host.Block(-1);
    float p = host.Block(57);
    for (int b = 0; b < 20; ++b) p = std::max(p, host.Block());
    return p;
  };
  const float before = peak();
  ASSERT_GT(before, 1e-3f);
  WholeSoundStrip strip;
  strip.setSize(900, 124);
  strip.onChange = [&](const dsp::Patch& edited) {
    EXPECT_TRUE(publish(edited));
    strip.SetPatch(edited);
  };
  strip.SetPatch(host.processor->GetHostedSnapshot().session.patch);
  juce::Slider& gain = strip.sliders[0];
  // A drag of 300 pixels to the left in 8 steps pushes the gain slider to its bottom; each step
  // goes through onChange to the host and back into the strip, which ends at 0 on control 194.
  test::DragSliderBy(gain, {-300.0f, 0.0f}, 8);
  EXPECT_EQ(dsp::ReadControl(strip.PatchCopy(), dsp::ControlId{194}), 0.0f);
  // 400 blocks let the audio side pick up the change before measuring again; the new peak must be
  // under 1% of the first.
  for (int b = 0; b < 400; ++b) host.Block();
  EXPECT_LT(peak(), before * 0.01f);
}

}  // namespace
}  // namespace vantorel::desktop
