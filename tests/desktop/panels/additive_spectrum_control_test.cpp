/*
 * Checks the additive spectrum helpers, the AdditiveSpectrumControl view and how it changes the
 * rendered sound. AdditiveSpectrumRange, AdditivePartials, AdditiveLevel and ReferenceWave are
 * tested as pure functions of AdditiveParams. The view tests cover where the preview sits, that a
 * wave is rebuilt only when a relevant control changes, and that presenting a patch reports no
 * edit. The last test publishes patches to a hosted processor and compares a brightness measure of
 * held notes before and after lowering the partial count with the control's slider.
 */
#include "desktop/panels/additive_spectrum_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// Builds AdditiveParams from the five spectrum fields, leaving all others at their defaults.
dsp::AdditiveParams Params(std::uint32_t partials, float slope, float oddEven, float stretch,
                           float shimmer) {
  dsp::AdditiveParams p;
  p.partials = partials;
  p.slope = slope;
  p.odd_even = oddEven;
  p.stretch = stretch;
  p.shimmer = shimmer;
  return p;
}

// The range never drops below 48, even with 3 or 0 partials; stretch 1 widens it by 1 + 0.0008 *
// 47 * 47, so 48 * 2.7672 = 132.83, which rounds up to 133.
TEST(AdditiveSpectrumRules, PartialsRangesAndLevels) {
  struct Range {
    dsp::AdditiveParams params;
    double range;
  };
  const Range ranges[] = {{Params(48, 1.0f, 0.0f, 0.0f, 0.0f), 48.0},
                          {Params(48, 1.0f, 0.0f, 1.0f, 0.0f), 48.0 * (1.0 + 0.0008 * 47 * 47)},
                          {Params(3, 1.0f, 0.0f, 0.0f, 0.0f), 48.0},
                          {Params(0, 1.0f, 0.0f, 0.0f, 0.0f), 48.0}};
  for (const Range& r : ranges) EXPECT_NEAR(AdditiveSpectrumRange(r.params), r.range, 1e-9);
  EXPECT_EQ(std::ceil(AdditiveSpectrumRange(Params(48, 1.0f, 0.0f, 1.0f, 0.0f))), 133.0);
  // Zero partials still give one partial and 99 are limited to 48.
  EXPECT_EQ(AdditivePartials(Params(0, 1.0f, 0.0f, 0.0f, 0.0f)).size(), 1u);
  EXPECT_EQ(AdditivePartials(Params(99, 1.0f, 0.0f, 0.0f, 0.0f)).size(), 48u);

  // ODD / EVEN 1 scales odd partials by 1.75 and even ones by 0.25; -1 the reverse.
  const auto up = AdditivePartials(Params(4, 1.0f, 1.0f, 0.0f, 0.0f));
  // With odd/even 1 and slope 1, partial 1 is 1.75 / 1 and partial 2 is 0.25 / 2.
  EXPECT_NEAR(up[0].amplitude, 1.75, 1e-12);
  EXPECT_NEAR(up[1].amplitude, 0.25 / 2.0, 1e-12);
  // With -1 the factors swap: partial 3 is 0.25 / 3 and partial 4 is 1.75 / 4.
  const auto down = AdditivePartials(Params(4, 1.0f, -1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(down[2].amplitude, 0.25 / 3.0, 1e-12);
  EXPECT_NEAR(down[3].amplitude, 1.75 / 4.0, 1e-12);
  // A slope below 0.05 counts as 0.05.
  EXPECT_NEAR(AdditivePartials(Params(2, 0.0f, 0.0f, 0.0f, 0.0f))[1].amplitude,
              1.0 / std::pow(2.0, 0.05), 1e-12);

  // An amplitude of 1.75 maps to level 1, zero to 0, and 36 dB below 1.75 to 0.5.
  EXPECT_DOUBLE_EQ(AdditiveLevel(1.75), 1.0);
  EXPECT_DOUBLE_EQ(AdditiveLevel(0.0), 0.0);
  EXPECT_NEAR(AdditiveLevel(1.75 * std::pow(10.0, -36.0 / 20.0)), 0.5, 1e-9);
}

// One partial gives a sine over a 4096-step cycle, scaled by 1 / sqrt(0.65).
TEST(AdditiveSpectrumRules, OnePartialMakesAPureSine) {
  const auto wave = ReferenceWave(Params(1, 1.0f, 0.0f, 0.0f, 0.0f));
  const double scale = 1.0 / std::sqrt(0.65);
  for (const std::size_t j :
       {std::size_t{0}, std::size_t{512}, std::size_t{1024}, std::size_t{3072}, std::size_t{4096}})
    EXPECT_NEAR(wave[j], scale * std::sin(6.283185307179586 * double(j) / 4096.0), 1e-5) << j;
  // Shimmer gives each partial a fixed offset.
  const auto shimmered = ReferenceWave(Params(6, 1.0f, 0.0f, 0.0f, 1.0f));
  // Sample 300 compares the same spectrum with and without shimmer.
  const auto plain = ReferenceWave(Params(6, 1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_NE(shimmered[300], plain[300]);
}

TEST(AdditiveSpectrumView, PreviewPlacementAndTheWaveCache) {
  juce::ScopedJuceInitialiser_GUI gui;
  AdditiveSpectrumControl control;
  control.setSize(520, 360);
  EXPECT_TRUE(control.preview.isVisible());
  // At 520 by 360 the preview is square and the graph area starts at or below its bottom.
  EXPECT_EQ(control.preview.getWidth(), control.preview.getHeight());
  EXPECT_GE(control.graphArea.getY(), float(control.preview.getBottom()));
  // At 200 by 120 the preview is hidden.
  control.setSize(200, 120);
  EXPECT_FALSE(control.preview.isVisible());

  std::vector<dsp::Patch> edits;
  control.onChange = [&edits](const dsp::Patch& p) { edits.push_back(p); };
  dsp::Patch patch;
  control.SetPatch(patch);
  // The build count is read after the first SetPatch, so later steps count only rebuilds.
  const int builds = control.WaveBuilds();
  dsp::WriteControl(patch, dsp::ControlId{9}, 300.0f);
  control.SetPatch(patch);
  // Changing control 9 leaves the wave alone.
  EXPECT_EQ(control.WaveBuilds(), builds);
  dsp::WriteControl(patch, dsp::ControlId{59}, 2.0f);
  control.ObservePatch(patch);
  // Changing control 59 through ObservePatch rebuilds the wave once, and neither call reports an
  // edit.
  EXPECT_EQ(control.WaveBuilds(), builds + 1);
  EXPECT_TRUE(edits.empty());
  // Control 58's slider shows 17.6 rounded to a whole number.
  EXPECT_EQ(control.ControlView(dsp::ControlId{58})->getTextFromValue(17.6), "18");
}

TEST(AdditiveSpectrumSound, FewerPartialsThroughTheFieldDarkenTheSound) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  const auto publish = [&host](const dsp::Patch& patch) { return host.Publish(patch); };
  // Sums absolute sample-to-sample steps over absolute level on channel 0 while a note is held,
  // giving a brightness measure that does not depend on loudness; silence gives 0.
  const auto edge = [&host] {
    double sum = 0.0, level = 0.0;
    host.HoldNote(48, 20, 8, 300, [&sum, &level](const juce::AudioBuffer<float>& buffer) {
      const float* s = buffer.getReadPointer(0);
      for (int i = 1; i < buffer.getNumSamples(); ++i) {
        sum += std::abs(s[i] - s[i - 1]);
        level += std::abs(s[i]);
      }
    });
    return level > 0.0 ? sum / level : 0.0;
  };
  dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
  patch.architecture = dsp::Architecture::Additive;
  patch.add.partials = 40;
  patch.add.slope = 0.6f;
  // The patch is sanitised before publishing, so the hosted processor receives valid additive
  // settings.
  dsp::SanitizePatch(patch);
  ASSERT_TRUE(publish(patch));
  const double bright = edge();
  ASSERT_GT(bright, 0.0);

  AdditiveSpectrumControl control;
  control.setSize(520, 360);
  // Each edit from the control is published and fed back into the control, as in the editor.
  control.onChange = [&](const dsp::Patch& edited) {
    EXPECT_TRUE(publish(edited));
    control.SetPatch(edited);
  };
  control.SetPatch(patch);
  juce::Slider& partials = *control.ControlView(dsp::ControlId{58});
  // The slider's text conversion gives the value for one partial; a synchronous notification
  // publishes the edit before it is checked.
  partials.setValue(partials.getValueFromText("1"), juce::sendNotificationSync);
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.patch.add.partials, 1u);
  // One partial must bring the brightness measure below 70% of the 40-partial value.
  EXPECT_LT(edge(), bright * 0.7);
}

}  // namespace
}  // namespace vantorel::desktop
