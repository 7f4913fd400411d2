/*
 * Tests the stereo effect chain and its output stages, its warmth, brightness and reverb parts
 * among them. Most tests start from a prepared engine, feed it either one sample at a time through
 * Step or whole runs through ProcessRun, and require the two paths to give bit-identical samples
 * and end states. Other tests rebuild the expected output from the engine's own smoother and
 * DC-blocker objects, or measure levels: echo times, reverb decay, filtering and the flushing of
 * tiny states. Every test builds fresh engines, so no state carries from one case to the next.
 */
#include "dsp/stereo_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/xorshift32.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kRate;

// Clears only the five stage switches and leaves every other field at its default, so a test can
// switch one stage back on and hear that stage alone.
EffectsParams AllOff() {
  EffectsParams p;
  p.saturation_enabled = false;
  p.tone_enabled = false;
  p.chorus_enabled = false;
  p.delay_enabled = false;
  p.reverb_enabled = false;
  return p;  // the output stages at their defaults are neutral
}

// Prepares at the shared test rate with 512 as the second argument, more than the longest run
// these tests pass (300); tests that need two identical engines call this twice.
std::unique_ptr<StereoEffects> Prepared() {
  auto fx = std::make_unique<StereoEffects>();
  fx->Prepare(kRate, 512);
  return fx;
}

// One pair through the engine's run entry: a run of one sample.
void Step(StereoEffects& fx, float& left, float& right, StereoFrame delay_send,
          StereoFrame reverb_send, const EffectsParams& p) {
  // ProcessRun takes its four send runs in the order delay left, delay right, reverb left, reverb
  // right, as the run test further down also passes them; each one here is a one-element run
  // pointing at a local copy.
  const float sends[4] = {delay_send.left, delay_send.right, reverb_send.left, reverb_send.right};
  const float* const runs[4] = {&sends[0], &sends[1], &sends[2], &sends[3]};
  // Run length 1, with the pair processed in place, so after the call left and right hold the
  // output.
  fx.ProcessRun(&left, &right, runs, 1, p);
}

// One output sample per input sample in each vector, in the order they were rendered.
struct Rendered {
  std::vector<float> left;
  std::vector<float> right;
};

// Dry input is a pair of unrelated noises; the sends carry an impulse at sample 0 unless `sends`
// is false.
Rendered Render(StereoEffects& fx, const EffectsParams& p, int count, bool dry = true,
                bool sends = true) {
  // The fixed seed gives every Render call the same dry noise, so two engines rendered with
  // different settings can be compared sample for sample.
  XorShift32 random{12345};
  Rendered out;
  for (int n = 0; n < count; ++n) {
    float l = dry ? 0.3f * random.Bipolar() : 0.0f;
    float r = dry ? 0.3f * random.Bipolar() : 0.0f;
    // With `sends` true, only sample 0 carries the impulse; every later send sample is zero.
    const float impulse = sends && n == 0 ? 1.0f : 0.0f;
    // The delay gets the impulse on both channels, the reverb on its left send only.
    Step(fx, l, r, {impulse, impulse}, {impulse, 0.0f}, p);
    out.left.push_back(l);
    out.right.push_back(r);
  }
  return out;
}

// With every stage off, nonzero sends must still change nothing, and each channel must match a
// standalone 5 Hz DC blocker exactly.
TEST(StereoEffects, WithEverythingOffOnlyTheDcBlockersAct) {
  auto fx = Prepared();
  DcBlocker left;
  DcBlocker right;
  left.Prepare(kRate, 5.0);
  right.Prepare(kRate, 5.0);
  XorShift32 random{777};
  const EffectsParams p = AllOff();
  for (int n = 0; n < 20000; ++n) {
    const float x = 0.5f * random.Bipolar() + 0.2f;  // with an offset for the blockers to remove
    const float y = 0.5f * random.Bipolar();
    float l = x;
    float r = y;
    Step(*fx, l, r, {0.5f, 0.5f}, {0.5f, 0.5f}, p);
    // Exact equality, so the chain may add no other arithmetic to the signal, not even a multiply
    // by one.
    ASSERT_EQ(l, left.Process(x)) << n;
    ASSERT_EQ(r, right.Process(y)) << n;
  }
}

// The width and trim steps of a run are their smoothers' sample steps, whether a smoother glides
// or holds: one a step from its target that rounds back onto itself holds a value that is not
// the target.
TEST(StereoEffects, WidthAndTrimGlideAndHoldAsTheirSampleSteps) {
  struct Case {
    const char* name;
    float width_start;
    float width_target;
    float trim_start;
    float trim_target;
  };
  // One float step above 1.3 (toward 2.0); the trim below is one step under 0.5. These starting
  // values exercise smoothers that sit next to their targets.
  const float held_width = std::nextafter(1.3f, 2.0f);
  const float held_trim = std::nextafter(0.5f, 0.0f);
  const Case cases[] = {
      {"both gliding", 1.0f, 1.3f, 1.0f, 0.5f},
      {"both held next to their targets", held_width, 1.3f, held_trim, 0.5f},
      {"held width, gliding trim", held_width, 1.3f, 0.9f, 0.5f},
      {"gliding width, trim held on its target", 0.2f, 1.3f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fx = Prepared();
    // Smoother values are set before the copies below, so the expected path starts from exactly
    // the engine's state.
    fx->stereo_width.value = c.width_start;
    fx->trim.value = c.trim_start;
    EffectSmoother width = fx->stereo_width;
    EffectSmoother trim = fx->trim;
    DcBlocker dc_left = fx->dc_left;
    DcBlocker dc_right = fx->dc_right;
    EffectsParams p = AllOff();
    p.stereoWidth = c.width_target;
    p.trim = c.trim_target;
    XorShift32 random{5};
    // Run lengths of 64, 37, 1 and 100 cover even, odd, single-sample and long runs; the smoothers
    // and blockers carry state across all of them.
    for (std::size_t run : {64, 37, 64, 1, 100}) {
      std::vector<float> left(run);
      std::vector<float> right(run);
      for (std::size_t j = 0; j < run; ++j) {
        left[j] = 0.5f * random.Bipolar() + 0.1f;
        right[j] = 0.5f * random.Bipolar();
      }
      std::vector<float> expected_left(run);
      std::vector<float> expected_right(run);
      for (std::size_t j = 0; j < run; ++j) {
        const float w = width.Step(c.width_target);
        const float g = trim.Step(c.trim_target);
        const float l = dc_left.Process(left[j]);
        const float r = dc_right.Process(right[j]);
        // Side signal scaled by width minus one: with l = 0.5, r = 0.1 and w = 1.3, side = 0.2 ×
        // 0.3 = 0.06, so left becomes g × 0.56 and right g × 0.04; at w = 1 the side is zero.
        const float side = (l - r) / 2.0f * (w - 1.0f);
        expected_left[j] = g * (l + side);
        expected_right[j] = g * (r - side);
      }
      const std::vector<float> zeros(run, 0.0f);
      // All four sends are silent, since only the width and trim path is under test.
      const float* const send_runs[4] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
      fx->ProcessRun(left.data(), right.data(), send_runs, run, p);
      for (std::size_t j = 0; j < run; ++j) {
        ASSERT_EQ(left[j], expected_left[j]) << run << " " << j;
        ASSERT_EQ(right[j], expected_right[j]) << run << " " << j;
      }
    }
    // After every run the engine's smoothers must sit exactly where the copies do, so a held value
    // next to its target must not be snapped onto the target.
    EXPECT_EQ(fx->stereo_width.value, width.value);
    EXPECT_EQ(fx->trim.value, trim.value);
  }
}

// No Prepare call: even full reverb mix and a trim of 0.1 must leave the pair bit-for-bit
// unchanged.
TEST(StereoEffects, UnpreparedPassesAudioUnchanged) {
  StereoEffects fx;
  EffectsParams p;
  p.reverb_mix = 1.0f;
  p.trim = 0.1f;
  float l = 0.25f;
  float r = -0.5f;
  Step(fx, l, r, {1.0f, 1.0f}, {1.0f, 1.0f}, p);
  EXPECT_EQ(l, 0.25f);
  EXPECT_EQ(r, -0.5f);
}

TEST(StereoEffects, EchoArrivesAfterTheDelayTimeAtTheMixLevel) {
  auto fx = Prepared();
  EffectsParams p = AllOff();
  p.delay_enabled = true;
  p.delay_mix = 0.5f;
  p.delay_time = 0.25f;
  p.delay_feedback = 0.5f;
  // Sends only, with no dry input; 36010 samples take in three echoes at 12000, 24000 and 36000.
  const Rendered out = Render(*fx, p, 36010, false);
  // The first echo at 12000 samples (0.25 s) at 0.5, the second at 24000 at 0.25; silence between.
  for (int n = 1; n < 36010; ++n) {
    // The echo samples are checked on their own below; everywhere else the output must be near
    // silence.
    if (n == 12000 || n == 24000 || n == 36000) continue;
    ASSERT_LT(std::fabs(out.left[n]), 0.002f) << n;
  }
  // The first echo is the send impulse at the mix level, 0.5. The second, on the right, is 0.5 ×
  // 0.5 feedback = 0.25. The third, on the left, is 0.125.
  EXPECT_NEAR(out.left[12000], 0.5f, 1e-6f);
  EXPECT_NEAR(out.right[24000], 0.25f, 0.002f);
  EXPECT_NEAR(out.left[36000], 0.125f, 0.002f);
}

// Each case pairs a value past a parameter's range with the limit it must be clamped to; the two
// renders must be bit-identical.
TEST(StereoEffects, OutOfRangeSettingsActAsTheirLimits) {
  struct Case {
    const char* name;
    void (*extreme)(EffectsParams&);
    void (*limit)(EffectsParams&);
  };
  const Case cases[] = {
      {"delay time 0", [](EffectsParams& p) { p.delay_time = 0.0f; },
       [](EffectsParams& p) { p.delay_time = 0.001f; }},
      {"delay time 10 s", [](EffectsParams& p) { p.delay_time = 10.0f; },
       [](EffectsParams& p) { p.delay_time = 4.0f; }},
      {"delay feedback 1", [](EffectsParams& p) { p.delay_feedback = 1.0f; },
       [](EffectsParams& p) { p.delay_feedback = 0.92f; }},
      {"delay mix 1", [](EffectsParams& p) { p.delay_mix = 1.0f; },
       [](EffectsParams& p) { p.delay_mix = 0.95f; }},
      {"chorus depth 50 ms", [](EffectsParams& p) { p.chorus_depth = 50.0f; },
       [](EffectsParams& p) { p.chorus_depth = 30.0f; }},
      {"chorus rate 100 Hz", [](EffectsParams& p) { p.chorus_rate = 100.0f; },
       [](EffectsParams& p) { p.chorus_rate = 20.0f; }},
      {"reverb decay 0.1 s", [](EffectsParams& p) { p.reverb_decay = 0.1f; },
       [](EffectsParams& p) { p.reverb_decay = 0.15f; }},
      {"reverb size 3", [](EffectsParams& p) { p.reverb_size = 3.0f; },
       [](EffectsParams& p) { p.reverb_size = 1.0f; }},
      {"tone 5", [](EffectsParams& p) { p.tone = 5.0f; }, [](EffectsParams& p) { p.tone = 1.0f; }},
      {"brightness 5 Hz", [](EffectsParams& p) { p.brightness = 5.0f; },
       [](EffectsParams& p) { p.brightness = 20.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nonzero chorus, delay and reverb mixes on top of the defaults, so the clamped parameter
    // affects what is heard.
    EffectsParams extreme;
    extreme.chorus_mix = 0.5f;
    extreme.delay_mix = 0.4f;
    extreme.delay_time = 0.01f;
    extreme.reverb_mix = 0.5f;
    // Copied before either lambda runs, so the two settings differ only in the field under test.
    EffectsParams limit = extreme;
    c.extreme(extreme);
    c.limit(limit);
    auto a = Prepared();
    auto b = Prepared();
    // Both renders get the same seeded dry input and send impulse, so any difference comes from
    // the parameter alone.
    const Rendered ra = Render(*a, extreme, 6000);
    const Rendered rb = Render(*b, limit, 6000);
    ASSERT_EQ(ra.left, rb.left);
    ASSERT_EQ(ra.right, rb.right);
  }
}

TEST(StereoEffects, ChorusSweepsAreMirroredAroundTheirCentre) {
  auto fx = Prepared();
  EffectsParams p = AllOff();
  p.chorus_enabled = true;
  p.chorus_mix = 1.0f;
  p.chorus_depth = 10.0f;
  p.chorus_rate = 1.0f;
  // Mono input: the left and right taps read the same line at 11 + 5 +- 5 sin ms.
  XorShift32 random{99};
  double difference = 0.0;
  double sum_of_sides = 0.0;
  for (int n = 0; n < 48000; ++n) {
    float l = 0.3f * random.Bipolar();
    // Identical left and right input, so any difference at the output comes from the two taps
    // reading the line at different delays.
    float r = l;
    Step(*fx, l, r, {}, {}, p);
    difference += std::fabs(l - r);
    sum_of_sides += std::fabs(l) + std::fabs(r);
    // At 1 Hz, 24000 samples are half a cycle at this rate.
    if (n == 24000) {
      // Half a cycle on from the start the sweep is back at its centre: both taps meet.
      EXPECT_NEAR(fx->chorus_phase, 0.5, 1e-4);
    }
  }
  // The taps must differ by at least 5% of the total magnitude, which shows that the sweeps really
  // are mirrored and not equal.
  EXPECT_GT(difference, 0.05 * sum_of_sides);
  EXPECT_LT(fx->ReadChorusDelay(0.0f), 1.0f);  // any read stays inside the line
}

// A mix of 0.25 must scale the reverb output by √0.25 = 0.5, sample for sample, against a mix of
// 1.
TEST(StereoEffects, ReverbMixIsAddedAtTheSquareRootOfItsValue) {
  EffectsParams quarter = AllOff();
  quarter.reverb_enabled = true;
  quarter.reverb_mix = 0.25f;
  EffectsParams full = quarter;
  full.reverb_mix = 1.0f;
  auto a = Prepared();
  auto b = Prepared();
  // Dry off, so the output is the reverb's response to the send impulse alone.
  const Rendered ra = Render(*a, quarter, 20000, false);
  const Rendered rb = Render(*b, full, 20000, false);
  double energy = 0.0;
  for (int n = 0; n < 20000; ++n) {
    ASSERT_NEAR(ra.left[n], 0.5f * rb.left[n], 1e-6f) << n;
    // The energy check makes sure the comparison is not between two silences.
    energy += rb.left[n] * rb.left[n];
  }
  EXPECT_GT(energy, 1e-3);
}

// Level in dB of the reverb tail in a 50 ms window starting at `seconds`.
double TailDb(const Rendered& r, double seconds) {
  const int start = static_cast<int>(seconds * kRate);
  double energy = 0.0;
  for (int n = start; n < start + 2400; ++n) {
    energy += r.left[n] * r.left[n] + r.right[n] * r.right[n];
  }
  return 10.0 * std::log10(energy / 2400.0 + 1e-30);
}

TEST(StereoEffects, ReverbTailFallsSixtyDbInItsDecayTime) {
  // Measured from 0.2 s on, where the network is well mixed; tolerance 8 dB for damping and the
  // spread of the line lengths.
  for (const float decay : {0.5f, 2.0f}) {
    SCOPED_TRACE(decay);
    EffectsParams p = AllOff();
    p.reverb_enabled = true;
    p.reverb_mix = 1.0f;
    p.reverb_decay = decay;
    p.reverb_damping = 0.0f;
    auto fx = Prepared();
    fx->reverb.decay.value = decay;  // skip the 70 ms glide from the starting value
    fx->reverb.damping.value = 0.0f;
    // Renders 0.3 s beyond the decay, so the second 50 ms window, starting at 0.2 + decay, ends
    // inside the buffer.
    const Rendered r = Render(*fx, p, static_cast<int>((0.3 + decay) * kRate), false);
    // Level difference between two windows one decay time apart.
    const double drop = TailDb(r, 0.2) - TailDb(r, 0.2 + decay);
    EXPECT_NEAR(drop, 60.0, 8.0);
  }
}

TEST(StereoEffects, ReverbReadsItsLongestLineWithinTheLine) {
  auto fx = Prepared();
  // At size 1 line 7 reads 1.5 x 0.0719 s = 0.10785 s back, inside its 0.147 s line.
  EXPECT_GT(fx->reverb.lines[7].size(), static_cast<std::size_t>(0.10785 * kRate) + 3);
  // The longest line is sized to the rounded-up sample count of 0.147 s plus 8 spare entries.
  EXPECT_EQ(fx->reverb.lines[7].size(), static_cast<std::size_t>(std::ceil(0.147 * kRate)) + 8);
}

TEST(StereoEffects, StereoWidthZeroIsMonoAndTwoDoublesTheSide) {
  for (const float width : {0.0f, 2.0f}) {
    SCOPED_TRACE(width);
    EffectsParams wide = AllOff();
    wide.stereoWidth = width;
    auto plain = Prepared();
    auto fx = Prepared();
    // A plain reference rendered from the same seeded input, with width left at its default.
    const Rendered a = Render(*plain, AllOff(), 20000);
    const Rendered b = Render(*fx, wide, 20000);
    // Only the second half is compared, once the width smoother has settled on its target.
    for (int n = 10000; n < 20000; ++n) {
      const float mid = (a.left[n] + a.right[n]) / 2.0f;
      const float side = (a.left[n] - a.right[n]) / 2.0f;
      // Mid must be unchanged and side scaled by the width: width 0 leaves no side (mono), and
      // width 2 doubles it.
      ASSERT_NEAR((b.left[n] + b.right[n]) / 2.0f, mid, 1e-5f) << n;
      ASSERT_NEAR((b.left[n] - b.right[n]) / 2.0f, side * width, 1e-5f) << n;
    }
  }
}

TEST(StereoEffects, BrightnessFadesInAndOutThenBypasses) {
  auto fx = Prepared();
  EffectsParams p = AllOff();
  p.brightness = 1000.0f;
  float l = 0.0f;
  float r = 0.0f;
  // Silent input: only the fade and cutoff states move.
  for (int n = 0; n < 384; ++n) Step(*fx, l, r, {}, {}, p);  // 8 ms
  // The wet fade acts as a one-pole with an 8 ms time constant, so after 8 ms it reaches 1 − 1/e ≈
  // 0.632.
  EXPECT_NEAR(fx->brightness_stage.wet, 1.0f - std::exp(-1.0f), 0.01f);
  // The cutoff glides in log frequency: after 15 ms (720 samples) 1/e of the 4.58 octaves from
  // 24 kHz down to 1 kHz remain.
  for (int n = 384; n < 720; ++n) Step(*fx, l, r, {}, {}, p);
  // log2(24) ≈ 4.58 octaves separate 24 kHz from 1 kHz; after one 15 ms time constant 1/e of them
  // remain.
  EXPECT_NEAR(fx->brightness_stage.log_cutoff - std::log2(1000.0f),
              std::log2(24.0f) * std::exp(-1.0f), 0.02f);

  // Asking for 24 kHz fades the stage out; after a second the wet amount must be exactly 0, not
  // merely small.
  p.brightness = 24000.0f;
  for (int n = 0; n < 48000; ++n) Step(*fx, l, r, {}, {}, p);
  EXPECT_EQ(fx->brightness_stage.wet, 0.0f);
  // Bypassed: the chain is back to the plain one.
  auto plain = Prepared();
  XorShift32 random{5};
  for (int n = 0; n < 2000; ++n) {
    const float x = 0.4f * random.Bipolar();
    float a = x;
    float b = x;
    float c = x;
    float d = x;
    Step(*fx, a, b, {}, {}, p);
    Step(*plain, c, d, {}, {}, AllOff());
    if (n > 1000) {
      ASSERT_NEAR(a, c, 1e-5f) << n;  // after the DC blockers' history evens out
    }
  }
}

TEST(StereoEffects, BrightnessLowPassDampsHighs) {
  auto fx = Prepared();
  EffectsParams p = AllOff();
  p.brightness = 500.0f;
  double in_energy = 0.0;
  double out_energy = 0.0;
  for (int n = 0; n < 48000; ++n) {
    // Alternating ±0.5 puts all the energy at the Nyquist frequency.
    const float x = (n % 2) ? 0.5f : -0.5f;  // at the Nyquist frequency
    float l = x;
    float r = x;
    Step(*fx, l, r, {}, {}, p);
    // The first half second is skipped while the cutoff glides down from its starting point and
    // the fade comes in.
    if (n < 24000) continue;
    in_energy += x * x;
    out_energy += l * l;
  }
  // At least 40 dB of attenuation at Nyquist with a 500 Hz cutoff.
  EXPECT_LT(10.0 * std::log10(out_energy / in_energy), -40.0);
}

TEST(OutputWarmth, BelowTheThresholdReturnsTheInputButKeepsFiltering) {
  StereoEffects fx;
  fx.Prepare(kRate, 64);
  OutputWarmth::Channel channel;
  // With amount 0 the input returns exactly, yet the channel's low and previous states still
  // update, so a later rise in amount starts from current filter history.
  EXPECT_EQ(fx.warmth.ProcessChannel(0.4f, 0.0f, channel), 0.4f);
  EXPECT_NE(channel.low[0], 0.0f);
  EXPECT_NE(channel.previous, 0.0);
}

TEST(OutputWarmth, SmallSignalsPassNearUnityAndLoudOnesAreSoftened) {
  StereoEffects fx;
  fx.Prepare(kRate, 64);
  OutputWarmth::Channel quiet;
  OutputWarmth::Channel loud;
  double quiet_in = 0.0;
  double quiet_out = 0.0;
  float loud_peak = 0.0f;
  for (int n = 0; n < 48000; ++n) {
    // A 300 Hz sine; the quiet channel gets it at 0.01 and the loud one at 2.0, both with amount
    // 1.
    const double s = std::sin(2.0 * 3.14159265358979 * 300.0 * n / kRate);
    const float q = fx.warmth.ProcessChannel(static_cast<float>(0.01 * s), 1.0f, quiet);
    const float l = fx.warmth.ProcessChannel(static_cast<float>(2.0 * s), 1.0f, loud);
    // The first 4800 samples (100 ms) are skipped while the filters settle.
    if (n < 4800) continue;
    quiet_in += 0.0001 * s * s;
    quiet_out += q * q;
    loud_peak = std::max(loud_peak, std::fabs(l));
  }
  // Quiet RMS must stay within 6% of the input RMS.
  EXPECT_NEAR(std::sqrt(quiet_out / quiet_in), 1.0, 0.06);
  EXPECT_LT(loud_peak, 1.0f);  // 2/3 / slope ~ 0.39 + offsets; far below the 2.0 input
}

TEST(OutputWarmth, NonFiniteInputGivesZeroAndClearsTheChannel) {
  StereoEffects fx;
  fx.Prepare(kRate, 64);
  OutputWarmth::Channel channel;
  // A first normal sample leaves nonzero state, so the clearing below is observable.
  fx.warmth.ProcessChannel(0.5f, 1.0f, channel);
  EXPECT_EQ(fx.warmth.ProcessChannel(std::nanf(""), 1.0f, channel), 0.0f);
  EXPECT_EQ(channel.low[0], 0.0f);
  EXPECT_EQ(channel.previous, 0.0);
}

// The run gives exactly the samples of per-sample steps: a gliding amount that crosses the
// threshold, loud stretches beyond the shaper's knee, held values (too short a step for the
// quotient) and a NaN that resets one channel, in runs of several lengths.
TEST(OutputWarmth, RunMatchesChannelSteps) {
  struct Case {
    const char* name;
    float target;
    float level;
    std::size_t run;
    std::size_t sounding;  // samples before silence, in which the filters decay to their flush
    bool held = false;     // the amount starts a step below the target
  };
  const Case cases[] = {
      {"rising amount, quiet", 1.0f, 0.2f, 64, 3000},
      {"loud, odd runs", 0.7f, 3.0f, 37, 3000},
      {"amount below the threshold", 0.0000001f, 1.0f, 64, 3000},
      {"single samples", 0.5f, 1.5f, 1, 3000},
      {"long runs", 0.4f, 0.9f, 300, 3000},
      {"decaying into silence", 0.6f, 0.8f, 64, 400},
      // Next to its target, a step rounds back onto the amount: it holds a value not the target.
      {"amount held next to its target", 0.6f, 0.8f, 64, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StereoEffects fx;
    fx.Prepare(kRate, 512);
    // Both copies start from the prepared coefficients and zeroed channels, so only the processing
    // path differs.
    OutputWarmth run = fx.warmth;
    OutputWarmth steps = fx.warmth;
    run.amount_target = c.target;
    steps.amount_target = c.target;
    // Sets the amount one float step below the target, where the glide step may round back onto
    // the same value.
    if (c.held) run.amount = steps.amount = std::nextafter(c.target, 0.0f);
    XorShift32 random{7};
    constexpr std::size_t kTotal = 3000;
    std::vector<float> left(kTotal);
    std::vector<float> right(kTotal);
    for (std::size_t n = 0; n < kTotal; ++n) {
      // Every 500 samples a held stretch of 40.
      const bool held = n % 500 >= 460 && n > 0;
      // A held stretch repeats the previous sample, giving constant input across those samples.
      left[n] = held ? left[n - 1] : c.level * random.Bipolar();
      right[n] = held ? right[n - 1] : c.level * random.Bipolar();
      // After `sounding` both channels are silent, so the filters can decay to their flush.
      if (n >= c.sounding) left[n] = right[n] = 0.0f;
    }
    // Only full-length cases inject the non-finite samples, a NaN on the left and an infinity on
    // the right, so each resets one channel.
    if (c.sounding == kTotal) {
      left[1234] = std::numeric_limits<float>::quiet_NaN();
      right[2001] = std::numeric_limits<float>::infinity();
    }
    std::vector<float> expected_left = left;
    std::vector<float> expected_right = right;
    for (std::size_t n = 0; n < kTotal; ++n) {
      // One-pole glide per sample: with coefficient c, an amount of 0 and a target of 1 become 1 −
      // c after one step. Both channels then use the same glided amount.
      steps.amount =
          steps.amount_target + steps.amount_coefficient * (steps.amount - steps.amount_target);
      expected_left[n] = steps.ProcessChannel(expected_left[n], steps.amount, steps.left);
      expected_right[n] = steps.ProcessChannel(expected_right[n], steps.amount, steps.right);
    }
    // Chunks of c.run samples; the last may be shorter, for example 3000 = 81 × 37 + 3.
    for (std::size_t done = 0; done < kTotal; done += c.run) {
      const std::size_t length = std::min(c.run, kTotal - done);
      run.ProcessRun(left.data() + done, right.data() + done, length);
    }
    std::size_t differing = 0;
    for (std::size_t n = 0; n < kTotal; ++n) {
      if (left[n] != expected_left[n] || right[n] != expected_right[n]) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    // The filter histories and the glided amount must also end identical, not just the output
    // samples.
    EXPECT_EQ(run.left.previous, steps.left.previous);
    EXPECT_EQ(run.right.low[1], steps.right.low[1]);
    EXPECT_EQ(run.left.low[0], steps.left.low[0]);
    EXPECT_EQ(run.amount, steps.amount);
  }
}

// The run gives exactly the samples of per-sample steps, across cutoff updates and a fade-out.
TEST(OutputBrightness, RunMatchesSampleSteps) {
  for (const std::size_t run_length : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
    SCOPED_TRACE(run_length);
    StereoEffects fx;
    fx.Prepare(kRate, 512);
    // Two copies of the prepared stage, one driven by runs and one by single samples.
    OutputBrightness run = fx.brightness_stage;
    OutputBrightness steps = fx.brightness_stage;
    XorShift32 random{21};
    constexpr std::size_t kTotal = 4000;
    std::vector<float> left(kTotal);
    std::vector<float> right(kTotal);
    for (std::size_t n = 0; n < kTotal; ++n) {
      // Silence from 1500 on lets the filters ring down into their flush.
      const bool silent = n >= 1500 && n < 3000;
      left[n] = silent ? 0.0f : 0.5f * random.Bipolar();
      right[n] = silent ? 0.0f : 0.5f * random.Bipolar();
    }
    std::vector<float> expected_left = left;
    std::vector<float> expected_right = right;
    // 900 Hz for the first 1500 samples, then 5000 Hz, then the off frequency, which fades the
    // stage out.
    const auto cutoff_at = [](std::size_t n) {
      return n < 1500 ? 900.0f : (n < 3000 ? 5000.0f : OutputBrightness::kOffHz);
    };
    for (std::size_t done = 0; done < kTotal; done += run_length) {
      const std::size_t length = std::min(run_length, kTotal - done);
      // One setting per run, as the effect chain gives it.
      const float cutoff = cutoff_at(done);
      for (std::size_t n = done; n < done + length; ++n) {
        // The same cutoff and fourth argument (0.1) for every sample of the run, matching what the
        // run call receives.
        steps.Process(expected_left[n], expected_right[n], cutoff, 0.1f);
      }
      run.ProcessRun(left.data() + done, right.data() + done, length, cutoff, 0.1f);
    }
    std::size_t differing = 0;
    for (std::size_t n = 0; n < kTotal; ++n) {
      if (left[n] != expected_left[n] || right[n] != expected_right[n]) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    // The fade amount and the counter must end equal too, so the runs keep the stage's internal
    // schedule.
    EXPECT_EQ(run.wet, steps.wet);
    EXPECT_EQ(run.counter, steps.counter);
    // A nonzero sample in the filtered stretch shows the stage actually passed signal.
    EXPECT_NE(left[1000], 0.0f);
  }
}

// A tail that decays into the range the damping flushes to zero still gives exactly the samples
// of per-sample steps, and ends in silence.
TEST(FdnReverb, RunMatchesSampleStepsWhileTheTailFlushes) {
  EffectsParams p;
  // Small size, short decay and some damping make the tail fall below the flush level well within
  // 2 s.
  p.reverb_size = 0.1f;
  p.reverb_decay = 0.15f;
  p.reverb_damping = 0.2f;
  FdnReverb run;
  FdnReverb steps;
  run.Prepare(kRate);
  steps.Prepare(kRate);
  constexpr std::size_t kTotal = 96000;  // 2 s: far more than the 400 dB down to 1e-20
  std::vector<float> input(kTotal, 0.0f);
  // A two-sample input, fed identically to both channels.
  input[0] = 1.0f;
  input[1] = -0.5f;
  std::vector<float> run_left(kTotal);
  std::vector<float> run_right(kTotal);
  std::size_t differing = 0;
  // 96000 / 64 = 1500 whole runs, so no partial run occurs.
  for (std::size_t done = 0; done < kTotal; done += 64) {
    run.ProcessRun(input.data() + done, input.data() + done, run_left.data() + done,
                   run_right.data() + done, 64, p);
  }
  for (std::size_t n = 0; n < kTotal; ++n) {
    // The single-sample path returns the wet pair directly; it is compared with the run output
    // sample by sample.
    const StereoFrame wet = steps.Process(input[n], input[n], p);
    if (wet.left != run_left[n] || wet.right != run_right[n]) ++differing;
  }
  EXPECT_EQ(differing, 0u);
  float loudest = 0.0f;
  for (const float x : run_left) loudest = std::max(loudest, std::fabs(x));
  // The tail must have been audible, so the zero states at the end come from flushing.
  EXPECT_GT(loudest, 0.001f);
  for (std::size_t i = 0; i < FdnReverb::kLines; ++i) {
    EXPECT_EQ(run.damping_states[i], steps.damping_states[i]);
    // The damping states must end at exactly zero in both paths.
    EXPECT_EQ(run.damping_states[i], 0.0f);
  }
}

// As sound dies away the recursive states go to exactly 0 once they fall below the flush level,
// never lingering at tiny (subnormal-bound) values, whatever the run length.
TEST(StereoEffects, StatesFlushToZeroInsteadOfTinyValues) {
  for (const std::size_t run_length : {std::size_t{1}, std::size_t{64}}) {
    SCOPED_TRACE(run_length);
    EffectsParams p = AllOff();
    // The tone stage plus nonzero post tone and warmth, so those recursive states all get excited.
    p.tone_enabled = true;
    p.tone = 0.4f;
    p.postTone = 0.3f;
    p.warmth = 0.5f;
    auto fx = Prepared();
    XorShift32 random{5};
    constexpr std::size_t kTotal = 120000;  // the 5 Hz DC blockers take the longest
    // A state counts as tiny only if it is nonzero yet below 1e-20; exact zero is the expected
    // resting value.
    const auto tiny = [](float state) { return state != 0.0f && std::fabs(state) < 1e-20f; };
    std::size_t tiny_states = 0;
    float loudest_state = 0.0f;
    // 64 zeros shared by all four sends, enough for the longest run length used.
    const float nothing[64] = {};
    const float* const sends[4] = {nothing, nothing, nothing, nothing};
    for (std::size_t done = 0; done < kTotal; done += run_length) {
      float left[64];
      float right[64];
      for (std::size_t j = 0; j < run_length; ++j) {
        // Noise for the first 2000 samples only, then silence for the rest of the 120000.
        const bool sounding = done + j < 2000;
        left[j] = sounding ? 0.5f * random.Bipolar() : 0.0f;
        right[j] = sounding ? 0.5f * random.Bipolar() : 0.0f;
      }
      fx->ProcessRun(left, right, sends, run_length, p);
      // The states are checked after every run, so a state lingering at a tiny value even briefly
      // is counted.
      for (const float state :
           {fx->tone_left, fx->tone_right, fx->post_tone_left, fx->post_tone_right,
            fx->warmth.left.low[0], fx->warmth.left.low[1], fx->warmth.right.low[1],
            fx->dc_left.last_output, fx->dc_right.last_output}) {
        if (tiny(state)) ++tiny_states;
        loudest_state = std::max(loudest_state, std::fabs(state));
      }
    }
    EXPECT_EQ(tiny_states, 0u);
    // The states must have reached a real level, so the zeros at the end come from decay and
    // flushing, not from an idle stage.
    EXPECT_GT(loudest_state, 0.01f);
    EXPECT_EQ(fx->tone_left, 0.0f);
    EXPECT_EQ(fx->post_tone_right, 0.0f);
    EXPECT_EQ(fx->dc_left.last_output, 0.0f);
  }
}

TEST(StereoEffects, ExtremeSettingsNeverProduceNonFiniteOutput) {
  EffectsParams p;
  p.saturation = 1.0f;
  p.tone = 1.0f;
  p.chorus_mix = 1.0f;
  p.chorus_rate = 20.0f;
  p.chorus_depth = 30.0f;
  p.delay_mix = 1.0f;
  p.delay_time = 0.001f;
  p.delay_feedback = 1.0f;
  p.reverb_mix = 1.0f;
  p.reverb_size = 1.0f;
  p.reverb_decay = 30.0f;
  p.reverb_damping = 0.0f;
  p.reverb_width = 1.0f;
  p.warmth = 1.0f;
  p.trim = 1.0f;
  // Every parameter is pushed to or past an extreme, with resonance close to 1 and delay feedback
  // past its clamp.
  p.resonance = 0.995f;
  p.postTone = 1.0f;
  p.stereoWidth = 2.0f;
  p.brightness = 20.0f;
  auto fx = Prepared();
  XorShift32 random{3};
  float peak = 0.0f;
  for (int n = 0; n < 96000; ++n) {
    // Loud noise, with a NaN and an infinity in the middle of it.
    float l = 10.0f * random.Bipolar();
    float r = 10.0f * random.Bipolar();
    if (n == 40000) l = std::numeric_limits<float>::quiet_NaN();
    if (n == 40001) r = std::numeric_limits<float>::infinity();
    // The sends carry the same loud signal, NaN and infinity included, so non-finite values reach
    // the delay and reverb too.
    const StereoFrame send{l, r};
    Step(*fx, l, r, send, send, p);
    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << n;
    peak = std::max({peak, std::fabs(l), std::fabs(r)});
  }
  // Besides being finite, the output must stay below 1e4 in magnitude.
  EXPECT_LT(peak, 1e4f);

  // A second pass with every listed parameter NaN, on the same engine that just received the NaN
  // and infinity.
  EffectsParams broken;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float* v :
       {&broken.saturation, &broken.tone, &broken.chorus_rate, &broken.chorus_depth,
        &broken.delay_time, &broken.delay_feedback, &broken.reverb_size, &broken.reverb_decay,
        &broken.reverb_damping, &broken.reverb_width, &broken.warmth, &broken.trim,
        &broken.resonance, &broken.postTone, &broken.stereoWidth, &broken.brightness}) {
    *v = nan;
  }
  // Nonzero mixes keep the chorus, delay and reverb audible, so the NaN settings are exercised.
  broken.chorus_mix = 0.5f;
  broken.delay_mix = 0.5f;
  broken.reverb_mix = 0.5f;
  for (int n = 0; n < 20000; ++n) {
    float l = 0.5f * random.Bipolar();
    float r = 0.5f * random.Bipolar();
    Step(*fx, l, r, {l, r}, {l, r}, broken);
    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << n;
  }
}

TEST(StereoEffects, ResetSilencesTheTailsAndRestoresTheOutputStages) {
  EffectsParams p;
  p.delay_mix = 0.5f;
  p.reverb_mix = 0.5f;
  p.trim = 0.2f;
  auto fx = Prepared();
  // 4000 samples with delay and reverb send impulses, to fill the lines and tails.
  Render(*fx, p, 4000);
  fx->Reset();
  // Reset must put the trim smoother straight back to 1, with no glide from 0.2.
  EXPECT_EQ(fx->trim.value, 1.0f);
  float l = 0.0f;
  float r = 0.0f;
  float loudest = 0.0f;
  for (int n = 0; n < 20000; ++n) {
    l = 0.0f;
    r = 0.0f;
    // Silent input and sends with a trim of 0.2 as the target; any nonzero output would be a
    // leftover tail or state.
    Step(*fx, l, r, {}, {}, p);
    loudest = std::max({loudest, std::fabs(l), std::fabs(r)});
  }
  // Exactly zero over all 20000 samples, not merely quiet.
  EXPECT_EQ(loudest, 0.0f);
}

// Echoes shorter than a run take the sample-by-sample path; one-sample runs read them along the
// line. Both give the same samples, with the line wrapping around on a low rate too.
TEST(StereoEffects, ShortEchoesMatchAcrossRunLengths) {
  struct Case {
    const char* name;
    double rate;
    float seconds;
  };
  // At 48000 Hz, 0.001 s is 48 samples, under a 64-sample run, and 0.01 s is 480. At 400 Hz, 0.1 s
  // is 40 samples on a short line.
  const Case cases[] = {
      {"echo shorter than a run", kRate, 0.001f},
      {"echo longer than a run", kRate, 0.01f},
      {"low rate, wrapping line", 400.0, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectsParams p = AllOff();
    p.delay_enabled = true;
    p.delay_mix = 0.5f;
    p.delay_time = c.seconds;
    p.delay_feedback = 0.8f;
    auto one = std::make_unique<StereoEffects>();
    auto run = std::make_unique<StereoEffects>();
    one->Prepare(c.rate, 512);
    run->Prepare(c.rate, 512);
    XorShift32 random{11};
    constexpr std::size_t kTotal = 6400;  // whole runs of 64
    std::vector<float> left(kTotal);
    std::vector<float> right(kTotal);
    std::vector<float> send(kTotal);
    for (std::size_t n = 0; n < kTotal; ++n) {
      left[n] = 0.2f * random.Bipolar();
      right[n] = 0.2f * random.Bipolar();
      // Send bursts of 50 samples every 700, so the echoes repeat and overlap through the
      // feedback.
      send[n] = n % 700 < 50 ? 0.5f * random.Bipolar() : 0.0f;
    }
    std::vector<float> one_left = left;
    std::vector<float> one_right = right;
    for (std::size_t n = 0; n < kTotal; ++n) {
      // The reference path: the delay send on both channels, with no reverb send.
      Step(*one, one_left[n], one_right[n], {send[n], send[n]}, {}, p);
    }
    const std::vector<float> silent(kTotal, 0.0f);
    for (std::size_t done = 0; done < kTotal; done += 64) {
      const float* const sends[4] = {send.data() + done, send.data() + done, silent.data() + done,
                                     silent.data() + done};
      run->ProcessRun(left.data() + done, right.data() + done, sends, 64, p);
    }
    std::size_t differing = 0;
    for (std::size_t n = 0; n < kTotal; ++n) {
      if (left[n] != one_left[n] || right[n] != one_right[n]) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    // The write position must also end equal, so both paths advance the line by the same count.
    EXPECT_EQ(run->delay_position, one->delay_position);
  }
}

// A run gives exactly the samples of one-sample runs, whatever the run lengths, with settings
// that hold still and with settings that glide (the reverb's smoothers move).
TEST(StereoEffects, RunsMatchSampleBySampleProcessing) {
  struct Case {
    const char* name;
    double rate;
    std::size_t run;
    bool change_midway;
  };
  const Case cases[] = {
      {"settled, engine segments", kRate, 64, false}, {"settled, odd runs", kRate, 37, false},
      {"gliding settings", kRate, 64, true},          {"long runs", kRate, 300, true},
      {"low rate, short lines", 400.0, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto one = std::make_unique<StereoEffects>();
    auto run = std::make_unique<StereoEffects>();
    one->Prepare(c.rate, 512);
    run->Prepare(c.rate, 512);
    // Starts from the defaults and turns most of the chain up, so every stage contributes.
    EffectsParams p;
    p.tone = 0.3f;
    p.saturation = 0.4f;
    p.chorus_mix = 0.4f;
    p.delay_mix = 0.3f;
    p.delay_time = 0.05f;
    p.delay_feedback = 0.6f;
    p.reverb_mix = 0.3f;
    p.warmth = 0.5f;
    p.postTone = 0.2f;
    p.brightness = 8000.0f;
    p.stereoWidth = 1.3f;
    XorShift32 random{99};
    constexpr std::size_t kTotal = 12000;
    std::vector<float> left(kTotal);
    std::vector<float> right(kTotal);
    std::vector<float> sends[4];
    for (auto& s : sends) s.resize(kTotal);
    for (std::size_t n = 0; n < kTotal; ++n) {
      left[n] = 0.3f * random.Bipolar();
      right[n] = 0.3f * random.Bipolar();
      for (auto& s : sends) s[n] = 0.2f * random.Bipolar();
    }
    std::vector<float> one_left = left;
    std::vector<float> one_right = right;
    for (std::size_t done = 0; done < kTotal;) {
      const std::size_t length = std::min(c.run, kTotal - done);
      // The change applies from the first run starting at or after sample 4000, so both paths see
      // it at the same sample.
      if (c.change_midway && done >= kTotal / 3) {
        p.reverb_size = 0.2f;
        p.reverb_decay = 1.1f;
        p.reverb_damping = 0.9f;
        p.reverb_width = 0.3f;
        // The brightness stage fades out, then passes the samples by.
        p.brightness = OutputBrightness::kOffHz;
      }
      // The one-sample path uses the same p throughout each chunk, matching the single setting the
      // run gets.
      for (std::size_t j = done; j < done + length; ++j) {
        Step(*one, one_left[j], one_right[j], {sends[0][j], sends[1][j]},
             {sends[2][j], sends[3][j]}, p);
      }
      const float* const run_sends[4] = {sends[0].data() + done, sends[1].data() + done,
                                         sends[2].data() + done, sends[3].data() + done};
      run->ProcessRun(left.data() + done, right.data() + done, run_sends, length, p);
      done += length;
    }
    std::size_t differing = 0;
    float loudest = 0.0f;
    for (std::size_t n = 0; n < kTotal; ++n) {
      if (left[n] != one_left[n] || right[n] != one_right[n]) ++differing;
      loudest = std::max(loudest, std::fabs(one_left[n]));
    }
    EXPECT_EQ(differing, 0u);
    // The output must be audible, so the match is not between two silences.
    EXPECT_GT(loudest, 0.01f);
  }
}

}  // namespace
}  // namespace vantorel::dsp
