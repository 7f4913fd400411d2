/*
 * Tests for the sound field panel, in three layers. The free functions come first: one maps a
 * point in a field of a given size to a pull (validity, sector force, amount), and one reads a
 * stereo scope into energy and width. A fixture then drives the component with synthetic mouse
 * events and records each (force, delta) pair passed to onForce. The last test feeds those deltas
 * into a sanitized patch, as an owner would. Every point is placed with Towards, relative to the
 * centre of the 496 x 504 field, so a distance divided by 184 gives the expected amount.
 */
#include "desktop/panels/sound_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop/synthetic_events.h"
#include "dsp/patch_sanitize.h"
#include "dsp/perceptual_forces.h"

namespace vantorel::desktop {
namespace {

using Force = dsp::PerceptualForce;

// A field of 496 x 504: usable 400 x 400 around the centre (248, 252); full pull at 184 px.
constexpr int kWidth = 496;
constexpr int kHeight = 504;
// Half of each side. The 400 px usable square leaves margins of 96 px across and 104 px down, and
// full pull is 0.46 * 400 = 184 px.
const juce::Point<float> kCentre(248.0f, 252.0f);

// Screen y grows downward, so positive angles turn clockwise. For example, 90 degrees at 60 px
// lands at (248, 312), straight below the centre.
juce::Point<float> Towards(float degrees, float distance) {
  const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
  return kCentre + juce::Point<float>(std::cos(a), std::sin(a)) * distance;
}

TEST(SoundFieldSectors, DirectionsPickTheirQualities) {
  struct Case {
    float degrees;  // clockwise on screen from the right
    Force force;
  };
  // The 20 and 25 degree cases fall on either side of the Bright/Wild boundary, and -30 checks
  // that Dry lies counter-clockwise of Bright.
  const Case cases[] = {{0.0f, Force::Bright}, {20.0f, Force::Bright}, {25.0f, Force::Wild},
                        {90.0f, Force::Wide},  {180.0f, Force::Dark},  {270.0f, Force::Focused},
                        {-30.0f, Force::Dry},  {225.0f, Force::Clean}, {135.0f, Force::Deep}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const SoundFieldPull pull = SoundFieldPullAt(kWidth, kHeight, Towards(c.degrees, 60.0f));
    ASSERT_TRUE(pull.valid);
    EXPECT_EQ(pull.force, c.force);
  }
  // Within 13 px of the centre there is no pull. At 14 px the pull is valid with amount 14 / 184,
  // about 0.076, so the amount is not rescaled from the dead zone's edge.
  EXPECT_FALSE(SoundFieldPullAt(kWidth, kHeight, Towards(0.0f, 13.0f)).valid);
  const SoundFieldPull edge = SoundFieldPullAt(kWidth, kHeight, Towards(0.0f, 14.0f));
  ASSERT_TRUE(edge.valid);
  EXPECT_NEAR(edge.amount, 14.0f / (0.46f * 400.0f), 1e-5f);
  // A point far past 184 px clamps to exactly 1.
  EXPECT_EQ(SoundFieldPullAt(kWidth, kHeight, Towards(0.0f, 500.0f)).amount, 1.0f);
  // These sizes are exactly the margins, leaving no usable square, so any point in them is
  // invalid.
  EXPECT_FALSE(SoundFieldPullAt(96, 400, {60.0f, 200.0f}).valid);
  EXPECT_FALSE(SoundFieldPullAt(400, 104, {300.0f, 60.0f}).valid);
}

TEST(SoundFieldSignals, SilenceAndWidth) {
  std::array<float, kSoundFieldScope> left{}, right{};
  // All-zero channels must give exactly zero energy and width, with no division by a zero level.
  SoundFieldSignal silent = AnalyseSoundFieldScope(left, right);
  EXPECT_EQ(silent.energy, 0.0f);
  EXPECT_EQ(silent.width, 0.0f);
  for (std::size_t i = 0; i < kSoundFieldScope; ++i) {
    left[i] = 0.1f * std::sin(0.1f * float(i));
    // Opposite channels have no mid component, which reads as width 1. Identical channels read as
    // width 0.
    right[i] = -left[i];  // all side
  }
  EXPECT_NEAR(AnalyseSoundFieldScope(left, right).width, 1.0f, 1e-5f);
  right = left;  // all mid
  const SoundFieldSignal mono = AnalyseSoundFieldScope(left, right);
  EXPECT_NEAR(mono.width, 0.0f, 1e-5f);
  EXPECT_GT(mono.energy, 0.2f);
}

class SoundFieldTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the GUI initialiser runs first and field is built
  // from audio before this body calls PrepareHosted on it.
  SoundFieldTest() : audio(keyboard, true) {
    audio.PrepareHosted(48000.0, 512);
    field.setSize(kWidth, kHeight);
    // Each call appends one pair, so pulls.size() counts the events the field raised.
    field.onForce = [this](Force f, float d) { pulls.push_back({f, d}); };
  }
  void Press(juce::Point<float> p) { field.mouseDown(synthetic::MouseAt(field, p)); }
  void Drag(juce::Point<float> p) { field.mouseDrag(synthetic::MouseAt(field, p)); }

  juce::ScopedJuceInitialiser_GUI gui;
  juce::MidiKeyboardState keyboard;
  VantorelAudio audio;
  SoundField field{audio};
  std::vector<std::pair<Force, float>> pulls;
};

TEST_F(SoundFieldTest, DragsReportWhatThePullGained) {
  // 46 / 184 = 0.25. The press starts from nothing, so its delta is the whole amount.
  Press(Towards(0.0f, 46.0f));
  ASSERT_EQ(pulls.size(), 1u);
  EXPECT_NEAR(pulls[0].second, 0.25f, 1e-5f);  // the first event reports the full amount
  // The four steps give 14/184, then nothing for 0.1/184 (about 0.00054, too small to report),
  // then 31.9/184 measured from 60.1, then 46/184. The last two are 92 - 60.1 = 31.9 and 138 - 92
  // = 46.
  for (const float d : {60.0f, 60.1f, 92.0f, 138.0f}) Drag(Towards(0.0f, d));
  float sum = 0.0f;
  for (const auto& [force, delta] : pulls) {
    EXPECT_EQ(force, Force::Bright);
    sum += delta;
  }
  // The 0.1 px step is below the smallest reported change and is not carried over.
  EXPECT_EQ(pulls.size(), 4u);
  // The dropped step still moved the baseline, so the reported sum is 137.9 / 184 rather than
  // 0.75.
  EXPECT_NEAR(sum, 0.75f - 0.1f / 184.0f, 1e-5f);
  Drag(Towards(0.0f, 92.0f));
  // Moving back from 138 to 92 px reports -46 / 184.
  EXPECT_NEAR(pulls.back().second, -0.25f, 1e-4f);
  // Into the neighbouring sector: the amount starts again.
  Drag(Towards(45.0f, 92.0f));
  EXPECT_EQ(pulls.back().first, Force::Wild);
  EXPECT_NEAR(pulls.back().second, 0.5f, 1e-4f);
  // Release zeroes the amount but keeps the last force.
  field.mouseUp(synthetic::MouseAt(field, Towards(45.0f, 92.0f)));
  EXPECT_EQ(field.CurrentAmount(), 0.0f);
  EXPECT_EQ(field.CurrentForce(), Force::Wild);

  // With no callback installed, a press still updates the field's own force and amount.
  field.onForce = nullptr;
  Press(Towards(270.0f, 92.0f));
  EXPECT_EQ(field.CurrentForce(), Force::Focused);
  EXPECT_NEAR(field.CurrentAmount(), 0.5f, 1e-4f);
}

TEST_F(SoundFieldTest, PaintingInSilenceLetsTheEnergyFall) {
  juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
  juce::Graphics g(image);
  // Painting reads the scope. With a silent audio object, five paints leave energy at exactly
  // zero.
  for (int i = 0; i < 5; ++i) field.paintEntireComponent(g, true);
  EXPECT_EQ(field.Energy(), 0.0f);
}

TEST_F(SoundFieldTest, APullChangesTheSoundThroughTheOwner) {
  dsp::Patch patch;
  dsp::SanitizePatch(patch);
  const dsp::Patch before = patch;
  // Each reported delta is applied to the local patch, so the patch accumulates the whole gesture.
  field.onForce = [&patch](Force f, float d) { dsp::ApplyPerceptualForce(patch, f, d); };
  // 180 degrees is the Dark sector. The drag from 60 to 180 px ends at 180 / 184 of full pull.
  Press(Towards(180.0f, 60.0f));
  Drag(Towards(180.0f, 180.0f));
  EXPECT_NE(patch, before);
  EXPECT_LT(patch.filter.cutoff, before.filter.cutoff);  // DARK closes the filter
}

}  // namespace
}  // namespace vantorel::desktop
