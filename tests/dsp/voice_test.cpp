/*
 * Tests the per-voice synthesis path. Each voice is prepared and then started from a default patch
 * whose release stages have been resolved. It is then stepped one output frame at a time through
 * ProcessArchitecture, or in runs through RenderRun. The checks cover pitch and velocity clamping
 * at Start, the crossfade on restart, unison spread, additive partial weights, release timing and
 * tail counting, the pan and saturation laws, and modulation routes that write into the voice's
 * working copy of the patch. Several tests render two voices or two paths side by side and require
 * bit-identical samples.
 */
#include "dsp/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/engine_render.h"
#include "dsp/expression.h"
#include "dsp/patch_sanitize.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using testing::DefaultPatch;

using test::kRate;

// A voice on the heap (it carries a whole patch), prepared at 2x like the plug-in's voices.
std::unique_ptr<Voice> PreparedVoice() {
  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 2);
  return voice;
}

// Every voice in these tests is started from a patch that has been through ResolveReleaseStages;
// DefaultPatch alone is never passed to Start here.
Patch ResolvedPatch(Architecture architecture) {
  Patch p = DefaultPatch(architecture);
  ResolveReleaseStages(p);
  return p;
}

// Holds the controller, rhythm and engine-route inputs that every rendered sample reads. A test
// can set a controller once, as the MIDI controller test does, and every later step sees it.
struct Renderer {
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};

  template <Architecture A>
  StereoFrame Step(Voice& voice, const Patch& p) {
    // One call yields one stereo output frame. The architecture is a template argument, so each
    // test picks the subtractive, hybrid or FM path at compile time.
    return voice.ProcessArchitecture<A>(p, controllers, rhythm, engine_values);
  }
};

TEST(Voice, StartClampsTheFrequencyIntoThePlayableRange) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  // Drift is zeroed so that, after clamping, note_hz is exactly the requested pitch with no
  // detune.
  p.osc.drift_cents = 0.0f;
  auto voice = PreparedVoice();
  voice->Start(60, 2.0f, 0.5f, p, 1, 1, 1, {});
  // 2 Hz is raised to the 5 Hz floor.
  EXPECT_EQ(voice->note_hz, 5.0f);
  voice->Start(60, 80000.0f, 0.5f, p, 2, 1, 2, {});
  // 80000 Hz is cut to 0.45 × 96000 = 43200 Hz.
  EXPECT_EQ(voice->note_hz, static_cast<float>(0.45 * 96000.0));
  voice->Start(60, 261.6256f, 2.0f, p, 3, 1, 3, {});
  EXPECT_EQ(voice->note_hz, 261.6256f);
  // A pitch inside the range passes unchanged, while the requested velocity of 2 is clamped to 1.
  EXPECT_EQ(voice->velocity, 1.0f);
}

TEST(Voice, StealingCrossfadesFromTheLastOutput) {
  const Patch p = ResolvedPatch(Architecture::Subtractive);
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(48, 220.0f, 1.0f, p, 1, 1, 1, {});
  StereoFrame last;
  // 2000 samples of the first note give the voice a non-zero output to fade from.
  for (int i = 0; i < 2000; ++i) last = r.Step<Architecture::Subtractive>(*voice, p);
  ASSERT_NE(last.left, 0.0f);
  voice->Start(72, 880.0f, 1.0f, p, 2, 1, 2, {});
  const StereoFrame first = r.Step<Architecture::Subtractive>(*voice, p);
  // Restarting a sounding voice begins its crossfade at exactly the last frame it produced, so the
  // first sample after Start shows no jump.
  EXPECT_EQ(first.left, last.left);
  EXPECT_EQ(first.right, last.right);
  // After the 4 ms crossfade nothing of the old note remains in the transition.
  for (std::uint32_t i = 1; i < voice->transition_length; ++i) {
    r.Step<Architecture::Subtractive>(*voice, p);
  }
  EXPECT_EQ(voice->transition_remaining, 0u);
  // 192 samples is 4 ms at 48 kHz. The loop above ran transition_length − 1 steps after the first,
  // so the counter must reach 0 exactly on the last of them.
  EXPECT_EQ(voice->transition_length, 192u);
}

TEST(Voice, HybridFollowsWeightsThatChangeDuringANote) {
  Patch p = ResolvedPatch(Architecture::Hybrid);
  // Only the first weight is set, so the hybrid sound starts from the subtractive source alone.
  p.hybrid = {1.0f, 0.0f, 0.0f, 0.0f};
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(48, 220.0f, 1.0f, p, 1, 1, 1, {});
  StereoFrame frame;
  // 400 samples let the output reach a sounding, non-zero level.
  for (int i = 0; i < 400; ++i) frame = r.Step<Architecture::Hybrid>(*voice, p);
  ASSERT_NE(frame.left, 0.0f);
  // All weights 0 (as modulation would write them): silence once the decimators have emptied.
  voice->working.hybrid = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 64; ++i) frame = r.Step<Architecture::Hybrid>(*voice, p);
  // 64 steps run before the check so the decimators' delay has drained. The silence must be exact,
  // not just small.
  EXPECT_EQ(frame.left, 0.0f);
  EXPECT_EQ(frame.right, 0.0f);
  // Back to the subtractive source alone, then add FM at equal weight.
  voice->working.hybrid = {1.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 64; ++i) frame = r.Step<Architecture::Hybrid>(*voice, p);
  EXPECT_NE(frame.left, 0.0f);
  voice->working.hybrid = {1.0f, 1.0f, 0.0f, 0.0f};
  r.Step<Architecture::Hybrid>(*voice, p);
  // Operator 0's phase moving shows the FM source is now computed, after its weight rose from zero
  // in the middle of the note.
  EXPECT_NE(voice->operator_phase[0], 0.0);  // the FM source runs now
}

TEST(Voice, UnisonSpreadsItsOscillatorsWithTheShapedLaw) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  p.unison.width = 1.0f;
  auto voice = PreparedVoice();
  struct Case {
    std::uint32_t voices;
    std::array<float, 4> spread;
  };
  // Zero voices behaves like one voice with no spread, and three voices sit at −1, 0 and 1. Four
  // voices put the inner pair at ±0.2735 rather than the ±1/3 of even spacing. Slots past the
  // count stay at 0.
  const Case cases[] = {
      {0, {0.0f, 0.0f, 0.0f, 0.0f}},
      {3, {-1.0f, 0.0f, 1.0f, 0.0f}},
      {4, {-1.0f, -0.2735f, 0.2735f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voices);
    p.unison.voices = c.voices;
    voice->Start(60, 261.0f, 1.0f, p, 1, c.voices + 1, 1, {});
    // A count of 0 is raised to 1.
    EXPECT_EQ(voice->unison_count, std::max(c.voices, 1u));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(voice->unison_spread[i], c.spread[i], 1e-4);
  }
}

TEST(Voice, OddEvenBalanceWeighsThePartials) {
  Patch p = ResolvedPatch(Architecture::Additive);
  p.add.odd_even = 1.0f;
  p.add.slope = 0.0f;  // acts as 0.05
  auto voice = PreparedVoice();
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  for (std::size_t n = 0; n < 4; ++n) {
    const double slope = std::pow(static_cast<double>(n + 1), 0.05);
    // Multiplying by (n+1)^0.05 removes the slope and leaves only the odd/even weight. With
    // odd_even at 1, harmonics 1 and 3 (n = 0, 2) get 1.75, and harmonics 2 and 4 get 0.25. For n
    // = 1 the stored amplitude is 0.25 / 2^0.05, about 0.2415.
    EXPECT_NEAR(voice->partial_amplitude[n] * slope, n % 2 == 0 ? 1.75 : 0.25, 1e-5);
  }
}

TEST(Voice, AdditiveSinesStayOnTheirPhasesThroughAHeldNote) {
  // The bank turns its sines by recurrence while the pitch holds and evaluates them directly
  // while it moves; both must follow sin(2 pi phase) of the partials' own phases.
  Patch p = ResolvedPatch(Architecture::Additive);
  p.add.partials = 24;
  auto voice = PreparedVoice();
  voice->Start(45, 110.0f, 1.0f, p, 1, 1, 1, {});
  double worst = 0.0;
  for (int n = 0; n < 40000; ++n) {
    if (n == 20000) voice->hz = 117.0f;  // a new pitch mid-note
    double expected = 0.0;
    // The fundamental the bank plays is hz scaled by vibrato_ratio[2], read before the call.
    const double f0 = static_cast<double>(voice->hz * voice->vibrato_ratio[2]);
    // Partials at or above 0.475 × 96000 Hz are left out of the reference, so the bank must drop
    // them too for the sums to agree.
    for (std::size_t k = 0; k < 24 && voice->partial_ratio[k] * f0 < 0.475 * 96000.0; ++k) {
      expected +=
          voice->partial_amplitude[k] * std::sin(6.283185307179586 * voice->partial_phase[k]);
    }
    // The reference is built from the phases before Additive runs. Each call must therefore output
    // the phases it holds and only then advance them.
    const float got = voice->Additive(voice->working, 0.0f);
    // The bank's output is compared against the raw sum divided by norm.
    worst = std::max(worst, std::fabs(got - expected / voice->norm));
  }
  EXPECT_GT(voice->norm, 0.0);
  EXPECT_LT(worst, 1e-6);
}

// Renders one voice in runs of varying length and another a base sample at a time, through a
// release at 1500 samples that also sets the reverb sends of both to `reverb_send_later`, and
// checks after every run that the samples, the sends, the peak and the tail agree.
template <Architecture A>
void ExpectRunsMatchSingleSamples(Patch p, float reverb_send, float reverb_send_later) {
  // A 10 ms main release and 4 ms engine amplitude releases let both voices finish well inside the
  // 4000 rendered samples.
  p.env.release = 0.01f;
  for (auto& engine : p.mix.engine) {
    engine.reverb_send = reverb_send;
    engine.amp_env.release = 0.004f;
  }
  auto single = PreparedVoice();
  auto runs = PreparedVoice();
  single->Start(60, 261.0f, 0.8f, p, 1, 1, 1, {});
  runs->Start(60, 261.0f, 0.8f, p, 1, 1, 1, {});
  Renderer r;
  std::size_t rendered = 0;
  // Holds the tail as it stood after the previous run. A value of kTailSamples means the countdown
  // has not begun.
  std::uint32_t tail = Voice::kTailSamples;
  for (std::size_t run = 0; rendered < 4000; ++run) {
    // The release comes at the first run boundary at or after sample 1500. Both voices get it at
    // the same sample, so the sample-by-sample voice cannot lag.
    if (rendered >= 1500 && !runs->released) {
      for (Voice* voice : {single.get(), runs.get()}) {
        // The send change goes into each voice's working patch, the copy that modulation writes,
        // while p stays as it was.
        for (auto& engine : voice->working.mix.engine) engine.reverb_send = reverb_send_later;
        voice->Release();
      }
    }
    // Run lengths cycle 1, 14, 27, 40, 13, … (1 + 13·run mod 40), never more than the 64-sample
    // buffers.
    const std::size_t frames = 1 + (run * 13) % 40;
    float left[64] = {};
    float right[64] = {};
    float sends[4][64] = {};
    runs->RenderRun<A>(p, r.controllers, r.rhythm, r.engine_values, frames,
                       {left, right, {sends[0], sends[1], sends[2], sends[3]}});
    for (std::size_t n = 0; n < frames; ++n) {
      float one[6] = {};
      // The six floats hold left, right and the four sends for a single frame.
      single->RenderRun<A>(p, r.controllers, r.rhythm, r.engine_values, 1,
                           {&one[0], &one[1], {&one[2], &one[3], &one[4], &one[5]}});
      ASSERT_EQ(left[n], one[0]) << rendered + n;
      ASSERT_EQ(right[n], one[1]) << rendered + n;
      for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(sends[k][n], one[2 + k]) << rendered + n;
    }
    rendered += frames;
    ASSERT_EQ(runs->peak_level, single->peak_level) << rendered;
    ASSERT_EQ(runs->tail, single->tail) << rendered;
    // Held, the tail stays full; once the envelopes have ended it counts down one a sample.
    if (!runs->released) {
      ASSERT_EQ(runs->tail, Voice::kTailSamples) << rendered;
    }
    // Once the countdown has started, each run of `frames` samples lowers the tail by that many,
    // stopping at 0. For example, a tail of 30 is 0 after a 40-sample run.
    if (tail < Voice::kTailSamples) {
      ASSERT_EQ(runs->tail, tail > frames ? tail - frames : 0) << rendered;
    }
    tail = runs->tail;
    ASSERT_EQ(runs->Active(), single->Active()) << rendered;
  }
  // By sample 4000 the released voice must have ended.
  EXPECT_FALSE(runs->Active());
}

// A voice rendered in runs of any length matches one rendered a base sample at a time through
// its release and its end, with the reverb sends equal to the delay sends, different, or
// turning equal or different part way.
TEST(Voice, RunsOfAnyLengthKeepThePeakAndTailOfSingleSamples) {
  struct Case {
    const char* name;
    float reverb_send;  // the delay send stays at 1
    float reverb_send_later;
  };
  const Case cases[] = {
      {"equal sends", 1.0f, 1.0f},
      {"different sends", 0.5f, 0.5f},
      {"sends turning equal", 0.5f, 1.0f},
      {"sends turning different", 1.0f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRunsMatchSingleSamples<Architecture::Subtractive>(
        ResolvedPatch(Architecture::Subtractive), c.reverb_send, c.reverb_send_later);
    ExpectRunsMatchSingleSamples<Architecture::Hybrid>(ResolvedPatch(Architecture::Hybrid),
                                                       c.reverb_send, c.reverb_send_later);
  }
}

TEST(Voice, ReleaseWithoutAMainStageHoldsTheLevelUntilTheSourceEnds) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  // With these flags the voice has no main release stage, so source 0's own envelope decides how
  // long the voice lasts after Release.
  p.release_enabled = {false, true, false, false, false, false};
  // The 2400 samples expected below are this envelope's 0.05 s release at 48 kHz.
  p.mix.engine[0].amp_env = {0.0001f, 0.0001f, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f};
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  // 4800 samples let the envelope settle at a steady level before the release.
  for (int i = 0; i < 4800; ++i) r.Step<Architecture::Subtractive>(*voice, p);
  const float level = voice->envelope.level;
  voice->Release();
  // Release stores the envelope level of that moment in held_level for source 0, and the voice
  // holds it there.
  EXPECT_EQ(voice->held_level[0], level);
  voice->Release();  // a second release changes nothing
  EXPECT_EQ(voice->held_level[0], level);
  int samples = 0;
  // The 48000-sample cap ends the loop even if the voice never goes inactive.
  while (voice->Active() && samples < 48000) {
    r.Step<Architecture::Subtractive>(*voice, p);
    ++samples;
  }
  // Source 0's 50 ms release plus the 47-sample tail, not the main envelope's release.
  EXPECT_NEAR(samples, 2400 + 47, 3);
}

TEST(Voice, SourceWithoutAnyReleaseStageFadesInFourMilliseconds) {
  Patch p = ResolvedPatch(Architecture::Fm);
  // With every release flag off, the source falls back to the 4 ms fade (192 samples) followed by
  // the 47-sample tail.
  p.release_enabled = {false, false, false, false, false, false};
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  for (int i = 0; i < 2000; ++i) r.Step<Architecture::Fm>(*voice, p);
  voice->Release();
  int samples = 0;
  while (voice->Active() && samples < 48000) {
    r.Step<Architecture::Fm>(*voice, p);
    ++samples;
  }
  EXPECT_NEAR(samples, 192 + 47, 3);
}

TEST(Voice, RetireStopsTheVoiceAndStartsItsFade) {
  const Patch p = ResolvedPatch(Architecture::Subtractive);
  auto voice = PreparedVoice();
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 7, {});
  // Retire ends the voice at once: it stops being active, drops its id and is marked released. A
  // full crossfade is armed so the output still fades rather than cutting off.
  voice->Retire();
  EXPECT_FALSE(voice->Active());
  EXPECT_EQ(voice->voice_id, 0u);
  EXPECT_TRUE(voice->released);
  EXPECT_EQ(voice->transition_remaining, voice->transition_length);
}

TEST(Voice, PanAndSaturationLaws) {
  PanGains gains;
  // At position 0 both gains are sqrt(0.5), about 0.7071; at position 1 the right gain is 1 and
  // the left is 0. At both positions the squared gains add to 1.
  gains.Set(0.0f);
  EXPECT_FLOAT_EQ(gains.left, 0.70710677f);
  EXPECT_FLOAT_EQ(gains.right, 0.70710677f);
  gains.Set(1.0f);
  EXPECT_NEAR(gains.left, 0.0f, 1e-7);
  EXPECT_FLOAT_EQ(gains.right, 1.0f);

  Saturation drive;
  float left = 1.0f;
  float right = -0.25f;
  // A full-scale left sample and a quiet right sample go through the same drive of 0.5.
  drive.Process(left, right, 0.5f);
  EXPECT_FLOAT_EQ(left, 1.0f) << "full scale stays at full scale";
  EXPECT_GT(-right, 0.25f) << "the curve lifts quieter samples";
  float untouched = 0.3f;
  float other = 0.3f;
  // A drive this small must leave the sample bit for bit as it was.
  drive.Process(untouched, other, 0.000005f);
  EXPECT_EQ(untouched, 0.3f);
}

TEST(Voice, SaturationRunGivesTheSamplesOfTheSampleBySampleDrive) {
  // Each step runs a stretch either as a run or sample by sample on one stage; a second stage
  // takes every stretch sample by sample. A drive set by the sample-by-sample path must reach
  // the run that follows at the same drive.
  struct Step {
    float amount;
    bool by_sample;
  };
  struct Case {
    std::size_t length;
    std::vector<Step> steps;
  };
  // The 19-sample case jumps to a drive of 1.5 and back again, and the 3-sample case passes
  // through a drive of 0 between two equal drives.
  const std::vector<Case> cases = {
      {16, {{0.3f, false}, {0.3f, false}}},
      {16, {{0.3f, false}, {0.8f, true}, {0.8f, false}}},
      {16, {{0.8f, true}, {0.8f, false}, {0.3f, false}}},
      {19, {{0.2f, false}, {1.5f, false}, {0.2f, true}, {0.2f, false}}},
      {3, {{0.6f, false}, {0.0f, false}, {0.6f, false}}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    Saturation run;
    Saturation reference;
    float base = 0.0f;
    for (std::size_t s = 0; s < cases[c].steps.size(); ++s) {
      const Step step = cases[c].steps[s];
      const std::size_t n = cases[c].length;
      std::vector<float> left(n), right(n), expected_left(n), expected_right(n);
      for (std::size_t i = 0; i < n; ++i) {
        // The input phase carries on across steps, so every step feeds fresh samples; the left
        // channel peaks at 1.5, above full scale.
        base += 0.37f;
        left[i] = expected_left[i] = 1.5f * std::sin(base);
        right[i] = expected_right[i] = -0.9f * std::cos(1.7f * base);
      }
      if (step.by_sample) {
        for (std::size_t i = 0; i < n; ++i) run.Process(left[i], right[i], step.amount);
      } else {
        run.ProcessRun(left.data(), right.data(), n, step.amount);
      }
      for (std::size_t i = 0; i < n; ++i) {
        // The reference stage takes every sample one at a time at the same drives. Any state
        // ProcessRun keeps must therefore equal what Process leaves behind.
        reference.Process(expected_left[i], expected_right[i], step.amount);
        ASSERT_EQ(left[i], expected_left[i]) << "case " << c << " step " << s << " sample " << i;
        ASSERT_EQ(right[i], expected_right[i]) << "case " << c << " step " << s << " sample " << i;
      }
    }
  }
}

TEST(Voice, HybridWithOnlySubtractiveWeightEqualsTheSubtractivePath) {
  Patch p = ResolvedPatch(Architecture::Hybrid);
  p.hybrid = {1.0f, 0.0f, 0.0f, 0.0f};
  auto plain = PreparedVoice();
  auto hybrid = PreparedVoice();
  Renderer r;
  plain->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  hybrid->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  // The same patch through the subtractive and hybrid paths must give identical samples, not
  // merely close ones, for all 1000 samples.
  for (int i = 0; i < 1000; ++i) {
    const StereoFrame a = r.Step<Architecture::Subtractive>(*plain, p);
    const StereoFrame b = r.Step<Architecture::Hybrid>(*hybrid, p);
    ASSERT_EQ(a.left, b.left);
    ASSERT_EQ(a.right, b.right);
  }
}

// ---- modulation ------------------------------------------------------------------------------

struct RouteCase {
  const char* name;
  ModSourceKind source;
  ModMode mode;
  float depth;
  float bias;
  float velocity;
  float expected_position;  // normalised position of the destination after the update
};

TEST(Voice, RoutesPlaceTheDestinationInItsNormalisedRange) {
  // These tests read control 10 back through working.filter.resonance, and all positions are
  // compared in ControlToNormalized units.
  const ControlId resonance = static_cast<ControlId>(10);
  Patch base = ResolvedPatch(Architecture::Subtractive);
  const float stored = ControlToNormalized(resonance, base.filter.resonance);
  // Add with depth 0 moves the stored position by the bias alone. Absolute places the control at
  // bias + depth × velocity = 0.25 + 0.5 × 1 = 0.75, whatever the stored value. Add with depth 2
  // overshoots and is clamped to 1.
  const RouteCase cases[] = {
      {"add: bias only", ModSourceKind::Velocity, ModMode::Add, 0.0f, 0.1f, 1.0f, stored + 0.1f},
      {"absolute velocity", ModSourceKind::Velocity, ModMode::Absolute, 0.5f, 0.25f, 1.0f, 0.75f},
      {"add clamps at the top", ModSourceKind::Velocity, ModMode::Add, 2.0f, 0.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = base;
    auto& route = p.mod.route[5];
    route.enabled = true;
    route.source = c.source;
    route.destination = resonance;
    route.mode = c.mode;
    route.depth = c.depth;
    route.bias = c.bias;
    auto voice = PreparedVoice();
    Renderer r;
    voice->Start(60, 261.0f, c.velocity, p, 1, 1, 1, {});
    // A single step already leaves the modulated value in the voice's working patch.
    r.Step<Architecture::Subtractive>(*voice, p);
    EXPECT_NEAR(ControlToNormalized(resonance, voice->working.filter.resonance),
                c.expected_position, 1e-5);
    EXPECT_EQ(p.filter.resonance, base.filter.resonance) << "the resolved patch stays untouched";
  }
}

TEST(Voice, AbsoluteLfoRouteSweepsTheWholeRange) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  // At 20 Hz the LFO passes both of its extremes within the 4800 steps below.
  p.mod.lfo[0].rate = 20.0f;
  auto& route = p.mod.route[0];
  route.enabled = true;
  route.source = ModSourceKind::Lfo1;
  route.destination = static_cast<ControlId>(10);
  // Absolute mode at full depth maps the LFO's swing onto the whole normalised range, so the
  // position must come within 0.01 of both ends.
  route.mode = ModMode::Absolute;
  route.depth = 1.0f;
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  float lowest = 1.0f;
  float highest = 0.0f;
  for (int i = 0; i < 4800; ++i) {
    r.Step<Architecture::Subtractive>(*voice, p);
    const float n =
        ControlToNormalized(static_cast<ControlId>(10), voice->working.filter.resonance);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
  }
  EXPECT_LT(lowest, 0.01f);
  EXPECT_GT(highest, 0.99f);
}

// An expression reads what another route sent at the previous update, and only an expression
// needs those values collected: a voice with one must still see them.
TEST(Voice, ExpressionRouteReadsWhatAnotherRouteSent) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  auto& sender = p.mod.route[0];
  sender.enabled = true;
  sender.source = ModSourceKind::Velocity;
  sender.destination = static_cast<ControlId>(10);
  sender.mode = ModMode::Add;
  sender.depth = 0.4f;
  auto& reader = p.mod.route[1];
  reader.enabled = true;
  reader.source = ModSourceKind::Expression;
  reader.destination = kControlCutoff;
  reader.mode = ModMode::Add;
  reader.depth = 0.5f;
  // Assigning through the ExpressionProgram base replaces only the base part of the route's
  // expression object.
  static_cast<ExpressionProgram&>(reader.expression) = CompileExpression("sent(1)");
  ASSERT_TRUE(reader.expression.valid);
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  // 64 steps leave time for route 0's output to be sent and then read back one update later.
  for (int i = 0; i < 64; ++i) r.Step<Architecture::Subtractive>(*voice, p);
  ASSERT_GT(voice->route_output[0], 0.1f);
  // sent(1) yields route 0's output, which the reader scales by its depth of 0.5.
  EXPECT_NEAR(voice->route_output[1], 0.5f * voice->route_output[0], 1e-6f);
}

TEST(Voice, TypedRouteOverridesAModulationRouteOnTheSameControl) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  auto& route = p.mod.route[0];
  route.enabled = true;
  route.source = ModSourceKind::Velocity;
  route.destination = static_cast<ControlId>(10);
  route.mode = ModMode::Absolute;
  // On its own, this Absolute route at full depth with velocity 1 would put the control at the top
  // of its range.
  route.depth = 1.0f;
  auto& typed = p.route.engine[0];
  typed.enabled = true;
  typed.source = EngineSignalSource::Velocity;
  typed.target = EngineRouteTarget::Control;
  typed.control = static_cast<ControlId>(10);
  typed.amount = 0.0f;
  typed.bias = 0.05f;
  // An amount of 0 with no slew means the typed route contributes only its bias.
  typed.slew = 0.0f;
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  r.Step<Architecture::Subtractive>(*voice, p);
  const float stored = ControlToNormalized(static_cast<ControlId>(10), p.filter.resonance);
  // The control lands at the stored position plus the typed route's 0.05 bias, so the typed route
  // decides the value, not the modulation route.
  EXPECT_NEAR(ControlToNormalized(static_cast<ControlId>(10), voice->working.filter.resonance),
              stored + 0.05f, 1e-5);
}

TEST(Voice, RouteToAnEngineWideControlLeavesTheVoiceAlone) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  auto& route = p.mod.route[0];
  route.enabled = true;
  route.destination = kControlGain;
  auto voice = PreparedVoice();
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  // A route aimed at the engine-wide gain is not counted as voice modulation at Start, so the
  // voice carries no active routes.
  EXPECT_FALSE(voice->has_modulation);
  EXPECT_EQ(voice->active_route_count, 0u);
}

TEST(Voice, ModulatingTheUnisonCountChangesTheOscillatorsAtOnce) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  auto& route = p.mod.route[0];
  route.enabled = true;
  route.source = ModSourceKind::Velocity;
  route.destination = kControlUnisonVoices;
  route.mode = ModMode::Absolute;
  route.depth = 1.0f;
  auto voice = PreparedVoice();
  Renderer r;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  // Start uses the patch's count. The route applies at the first step, where velocity 1 at full
  // Absolute depth sets the top count of 8, and the oscillators follow within that same step.
  EXPECT_EQ(voice->unison_count, 1u);
  r.Step<Architecture::Subtractive>(*voice, p);
  EXPECT_EQ(voice->unison_count, 8u);
}

TEST(Voice, MidiControllerRouteReadsTheLastControllerForLargeNumbers) {
  Patch p = ResolvedPatch(Architecture::Subtractive);
  auto& route = p.mod.route[0];
  route.enabled = true;
  route.source = ModSourceKind::MidiCc;
  // A controller number past the last index reads controller 127, which is set to 0.5 below, so
  // Absolute depth 1 lands at position 0.5.
  route.cc = 200;
  route.destination = static_cast<ControlId>(10);
  route.mode = ModMode::Absolute;
  route.depth = 1.0f;
  auto voice = PreparedVoice();
  Renderer r;
  r.controllers[127] = 0.5f;
  voice->Start(60, 261.0f, 1.0f, p, 1, 1, 1, {});
  r.Step<Architecture::Subtractive>(*voice, p);
  EXPECT_NEAR(ControlToNormalized(static_cast<ControlId>(10), voice->working.filter.resonance),
              0.5f, 1e-5);
}

}  // namespace
}  // namespace vantorel::dsp
