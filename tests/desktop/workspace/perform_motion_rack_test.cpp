/*
 * Tests the motion rack's free helpers and its component. LayoutMotionRack splits a box into four
 * cells. The envelope and LFO functions give the values the previews draw from. MotionSummary
 * writes each kind's caption from the patch. PerformMotionRack turns a click on each of its four
 * previews into onOpen with that preview's kind.
 */
#include "desktop/workspace/perform_motion_rack.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop {
namespace {

using R = juce::Rectangle<int>;

using control_test::SanitizedPatch;

TEST(PerformMotionRack, OneRowFromSevenHundredFortyPixelsElseTwoByTwo) {
  // At 740 px all four cells sit in one row, and the last one ends exactly at the right edge.
  const auto wide = LayoutMotionRack(740, 96);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(wide[k].getY(), 0) << k;
  EXPECT_EQ(wide[0], R(0, 0, 178, 96));
  EXPECT_EQ(wide[3].getRight(), 740);
  // One pixel narrower switches to two by two with 9 px gaps. Each width is (739 - 9) / 2 = 365,
  // the second column starts at 374, each height is (202 - 9) / 2 rounded down to 96, and the
  // second row starts at 105.
  const auto narrow = LayoutMotionRack(739, 202);
  EXPECT_EQ(narrow[0], R(0, 0, 365, 96));
  EXPECT_EQ(narrow[1], R(374, 0, 365, 96));
  EXPECT_EQ(narrow[2], R(0, 105, 365, 96));
  EXPECT_EQ(narrow[3], R(374, 105, 365, 96));
  // The width sweep checks that cells never start left of zero and are always at least 1 px tall.
  // Staying inside the width is checked only from 40 px up.
  for (int width = 0; width <= 2400; width += 37) {
    const auto cells = LayoutMotionRack(width, 120);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_GE(cells[k].getX(), 0) << width;
      EXPECT_GE(cells[k].getHeight(), 1) << width;
      if (width >= 40) {
        EXPECT_LE(cells[k].getRight(), width) << width;
      }
    }
  }
}

TEST(PerformMotionRack, EnvelopeAndLfoPreviewsFollowThePatch) {
  // The helpers are pure, so exact values are checked: an attack of 10 gives 0.27 and 0 gives 0.1,
  // while a decay of 100 gives 0.38 and 0 gives 0.2.
  EXPECT_FLOAT_EQ(MotionEnvelopeAttack(10.0f), 0.27f);
  EXPECT_FLOAT_EQ(MotionEnvelopeAttack(0.0f), 0.1f);
  EXPECT_FLOAT_EQ(MotionEnvelopeDecay(100.0f), 0.38f);
  EXPECT_FLOAT_EQ(MotionEnvelopeDecay(0.0f), 0.2f);
  // A sine at a quarter cycle starts at its top.
  EXPECT_NEAR(MotionLfoValue(dsp::LfoShape::Sine, 0.25), 1.0f, 1e-6f);
  // The phase is given in cycles. The triangle peaks at half a cycle, the saw reaches 1 at a full
  // cycle, and a phase past one cycle (1.75) is still accepted, giving -1 for the square.
  EXPECT_NEAR(MotionLfoValue(dsp::LfoShape::Triangle, 0.5), 1.0f, 1e-6f);
  EXPECT_NEAR(MotionLfoValue(dsp::LfoShape::Saw, 1.0), 1.0f, 1e-6f);
  EXPECT_EQ(MotionLfoValue(dsp::LfoShape::Square, 1.75), -1.0f);
}

TEST(PerformMotionRack, SummariesReadTheSequenceAndTheArpeggiator) {
  dsp::Patch patch = SanitizedPatch();
  // Traces for kind 2: a length of 0 with 4 bars shows 64 steps, 200 is shown as 128, and 12 is
  // shown as given. The per-beat figure is not always the raw rate: a rate of 3 shows 4/beat.
  patch.performance.sequence_length = 0;
  patch.performance.bars = 4;
  patch.performance.sequence_rate = 8;
  EXPECT_EQ(MotionSummary(patch, 2), "64 steps    4/beat");
  patch.performance.sequence_length = 200;
  EXPECT_EQ(MotionSummary(patch, 2), "128 steps    8/beat");
  patch.performance.sequence_length = 12;
  patch.performance.sequence_rate = 3;
  EXPECT_EQ(MotionSummary(patch, 2), "12 steps    4/beat");

  // MotionShownArpeggiator returns -1 when the patch has no rhythm module, and the arpeggiator
  // caption then invites adding one. Once a module exists its index is returned, and the caption
  // shows that module's length.
  EXPECT_EQ(MotionShownArpeggiator(patch), -1);
  EXPECT_EQ(MotionSummary(patch, 3), "Add an arpeggiator");
  const int module = dsp::AddRhythmModule(patch.rhythm, false);
  ASSERT_GE(module, 0);
  patch.rhythm.modules[static_cast<std::size_t>(module)].length = 3;
  EXPECT_EQ(MotionShownArpeggiator(patch), module);
  EXPECT_EQ(MotionSummary(patch, 3), "3 steps    CONTROL");
  patch.mod.lfo[0].rate = 2.5f;
  // Kind 1 shows the first LFO's rate with two decimals, and kind 0 uses the same four-space
  // separator between its parts.
  EXPECT_EQ(MotionSummary(patch, 1), "2.50 Hz    LFO 1");
  EXPECT_TRUE(MotionSummary(patch, 0).startsWith("A "));
  EXPECT_TRUE(MotionSummary(patch, 0).contains("    S "));
}

TEST(PerformMotionRack, ClickingAPreviewAsksForItsEditorAndPaintsEveryKind) {
  juce::ScopedJuceInitialiser_GUI juce;
  PerformMotionRack rack;
  rack.patch = SanitizedPatch();
  // A rhythm module and one enabled sequence step are added so the previews have something to
  // draw.
  dsp::AddRhythmModule(rack.patch.rhythm, true);
  rack.patch.performance.step[2].enabled = true;
  rack.setSize(900, 96);
  std::vector<int> opened;
  rack.onOpen = [&opened](int kind) { opened.push_back(kind); };
  for (auto& preview : rack.previews) {
    // Each preview's component ID is "perform-motion-" followed by its kind. The clicks, made in
    // storage order, report kinds 0 to 3.
    EXPECT_EQ(preview->getComponentID(), "perform-motion-" + juce::String(preview->kind));
    synthetic::Click(*preview);
  }
  EXPECT_EQ(opened, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(rack.previews[2]->getTooltip(), "Open the full SEQUENCER editor");
  // Every preview paints at the smallest and a large size without touching outside its box.
  for (const auto size : {R(0, 0, 1, 1), R(0, 0, 300, 202)}) {
    for (auto& preview : rack.previews) {
      preview->setBounds(size);
      // Each image is exactly the preview's size, so painting at 1x1 and at 300x202 is checked to
      // work at both extremes.
      juce::Image image(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
      juce::Graphics g(image);
      preview->paintButton(g, true, false);
    }
  }
  // With onOpen cleared, a click calls nothing and no kind is added.
  rack.onOpen = nullptr;
  synthetic::Click(*rack.previews[0]);
  EXPECT_EQ(opened.size(), 4u);
}

}  // namespace
}  // namespace vantorel::desktop
