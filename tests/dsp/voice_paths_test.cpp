#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/engine_render.h"
#include "dsp/every_route_patch.h"
#include "dsp/patch_sanitize.h"
#include "dsp/voice.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kRate;
constexpr int kPathSamples = 9600;

// A patch of one architecture whose filter is linear (no drive), with typed route 0 as given
// and typed route 1 a route that changes nothing, so the routed path runs even when route 0 is
// off.
Patch RoutedPatch(Architecture architecture, EngineSignalSource source, EngineRouteTarget target,
                  float amount, bool with_route) {
  Patch p = testing::DefaultPatch(architecture);
  p.filter.drive = 0.0f;
  EngineRoute& neutral = p.route.engine[1];
  neutral.enabled = true;
  neutral.source = EngineSignalSource::Velocity;
  neutral.target = EngineRouteTarget::Control;
  neutral.control = static_cast<ControlId>(10);
  neutral.amount = 0.0f;
  neutral.bias = 0.0f;
  EngineRoute& route = p.route.engine[0];
  route.enabled = with_route;
  route.source = source;
  route.target = target;
  route.amount = amount;
  ResolveReleaseStages(p);
  return p;
}

double RenderedRms(const Patch& p) {
  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 2);
  voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  std::vector<float> left;
  for (int i = 0; i < kPathSamples; ++i) {
    StereoFrame frame{};
    switch (p.architecture) {
      case Architecture::Subtractive:
        frame = voice->ProcessArchitecture<Architecture::Subtractive>(p, controllers, rhythm,
                                                                      engine_values);
        break;
      case Architecture::Fm:
        frame = voice->ProcessArchitecture<Architecture::Fm>(p, controllers, rhythm, engine_values);
        break;
      case Architecture::Additive:
        frame = voice->ProcessArchitecture<Architecture::Additive>(p, controllers, rhythm,
                                                                   engine_values);
        break;
      default:
        frame =
            voice->ProcessArchitecture<Architecture::Hybrid>(p, controllers, rhythm, engine_values);
        break;
    }
    left.push_back(frame.left);
  }
  return testing::Rms(left, static_cast<std::size_t>(kPathSamples / 4));
}

TEST(RoutedSignalPath, FilterBusAndMasterAudioRoutesSetTheLevelOfTheirSource) {
  struct Case {
    const char* name;
    Architecture architecture;
    EngineSignalSource source;
    EngineRouteTarget target;
    float amount;
    double level;  // against the same sound without the route
  };
  const Case cases[] = {
      // The subtractive source reaches the main filter only through its route, at its amount.
      {"subtractive into the bus at half", Architecture::Subtractive,
       EngineSignalSource::SubtractiveAudio, EngineRouteTarget::FilterBus, 0.5f, 0.5},
      {"subtractive into the bus at full", Architecture::Subtractive,
       EngineSignalSource::SubtractiveAudio, EngineRouteTarget::FilterBus, 1.0f, 1.0},
      // A source sent straight to the output is heard twice: direct and routed.
      {"FM to the output", Architecture::Fm, EngineSignalSource::FmAudio,
       EngineRouteTarget::MasterAudio, 1.0f, 2.0},
      {"FM to the output inverted", Architecture::Fm, EngineSignalSource::FmAudio,
       EngineRouteTarget::MasterAudio, -1.0f, 0.0},
      {"additive to the output at half", Architecture::Additive, EngineSignalSource::AdditiveAudio,
       EngineRouteTarget::MasterAudio, 0.5f, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double without =
        RenderedRms(RoutedPatch(c.architecture, c.source, c.target, c.amount, false));
    const double with =
        RenderedRms(RoutedPatch(c.architecture, c.source, c.target, c.amount, true));
    ASSERT_GT(without, 1e-3);
    EXPECT_NEAR(with / without, c.level, 0.02);
  }
}

TEST(RoutedSignalPath, AnAudioSourceInTheBusLeavesTheDirectSum) {
  // With a closed filter the bus is nearly silent: an FM source routed into it is heard only
  // through it, while the same source without the route is heard direct at full level.
  Patch routed = RoutedPatch(Architecture::Fm, EngineSignalSource::FmAudio,
                             EngineRouteTarget::FilterBus, 1.0f, true);
  routed.filter.cutoff = 20.0f;
  routed.filter.env = 0.0f;
  routed.filter.keytrack = 0.0f;
  Patch direct = routed;
  direct.route.engine[0].enabled = false;
  EXPECT_LT(RenderedRms(routed), 0.1 * RenderedRms(direct));
}

// An FM patch with every operator silent and unmodulated but `carrier`, which alone is heard at
// ratio 0 (it stands still at phase 0, so its output is a function of its input alone), and
// `modulator`, which feeds it through the matrix at `index`. With `hear_modulator`, the
// modulator is heard alone instead and nothing is modulated.
Patch OperatorPair(int carrier, int modulator, float index, bool hear_modulator) {
  Patch p = testing::DefaultPatch(Architecture::Fm);
  p.fm.matrix.fill(0.0f);
  for (int n = 0; n < 4; ++n) {
    FmOperator& op = p.fm.op[std::size_t(n)];
    op.level = n == carrier || n == modulator ? 1.0f : 0.0f;
    op.feedback = 0.0f;
    op.ratio = n == carrier ? 0.0f : 1.0f;
    op.env = {0.0f, 0.1f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f};
    p.fm.output[std::size_t(n)] = hear_modulator ? n == modulator : n == carrier;
  }
  if (!hear_modulator) p.fm.matrix[std::size_t(4 * carrier + modulator)] = index;
  ResolveReleaseStages(p);
  return p;
}

// One sub-sample per sample, so an operator's output of the previous sub-sample is the previous
// sample's.
std::vector<float> RenderedAtOneX(const Patch& p) {
  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 1);
  voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  std::vector<float> left;
  for (int i = 0; i < 2400; ++i)
    left.push_back(
        voice->ProcessArchitecture<Architecture::Fm>(p, controllers, rhythm, engine_values).left);
  return left;
}

// How far `a` is from `b` delayed by `lag` samples.
double Mismatch(const std::vector<float>& a, const std::vector<float>& b, std::size_t lag) {
  double sum = 0.0;
  for (std::size_t i = 200; i < a.size(); ++i) sum += std::abs(double(a[i]) - b[i - lag]);
  return sum;
}

// Operators run from the fourth down to the first: a higher operator feeds a lower one within the
// same sub-sample, a lower one feeds a higher one a sub-sample later.
TEST(FmOperatorOrder, HigherOperatorsModulateAtOnceLowerOnesOneSubSampleLater) {
  struct Case {
    int carrier;
    int modulator;
    std::size_t delay;
  };
  const Case cases[] = {{0, 1, 0}, {2, 3, 0}, {0, 3, 0}, {1, 0, 1}, {3, 2, 1}, {3, 0, 1}};
  constexpr float kIndex = 0.001f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "operator " << c.modulator + 1 << " into " << c.carrier + 1);
    // A carrier at phase 0 with a small input i sounds sin(i), close to i: the modulator's output
    // scaled by the index, after the same linear stages.
    const std::vector<float> modulated =
        RenderedAtOneX(OperatorPair(c.carrier, c.modulator, kIndex, false));
    std::vector<float> expected =
        RenderedAtOneX(OperatorPair(c.carrier, c.modulator, kIndex, true));
    for (float& x : expected) x *= kIndex;
    ASSERT_GT(testing::Rms(modulated), 1e-5);
    const std::size_t other = 1 - c.delay;
    EXPECT_LT(Mismatch(modulated, expected, c.delay), 0.05 * Mismatch(modulated, expected, other));
  }
}

// A patch whose envelopes stand at full level from the first sample, with no vibrato, drift,
// filter, tone or drive in the source's insert: at 1x the voice's output is its source times one
// constant gain.
Patch PlainSourcePatch(Architecture architecture) {
  Patch p = testing::DefaultPatch(architecture);
  const EnvelopeParams full = {0.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f};
  p.osc.drift_cents = 0.0f;
  p.env = full;
  for (EngineMix& m : p.mix.engine) {
    m.amp_env = full;
    m.filter_enabled = false;
    m.tone = 0.0f;
    m.drive = 0.0f;
    m.vibrato_depth = 0.0f;
  }
  for (FmOperator& op : p.fm.op) op.env = full;
  ResolveReleaseStages(p);
  return p;
}

// A hybrid patch whose mono sources have linear filters of different responses, one with a
// moving envelope, and tone and drive on some.
Patch MonoSourcesPatch() {
  Patch p = testing::DefaultPatch(Architecture::Hybrid);
  p.hybrid.wavetable = 0.5f;
  EngineMix& fm = p.mix.engine[1];
  fm.filter_cutoff = 1500.0f;
  fm.filter_resonance = 0.7f;
  fm.filter_amount = 0.5f;
  fm.filter_env.decay = 0.3f;
  fm.filter_env.sustain = 0.3f;
  EngineMix& additive = p.mix.engine[2];
  additive.filter_mode = FilterMode::BandPass;
  additive.filter_cutoff = 2500.0f;
  additive.tone = 0.6f;
  EngineMix& wavetable = p.mix.engine[4];
  wavetable.filter_mode = FilterMode::HighPass;
  wavetable.filter_cutoff = 800.0f;
  wavetable.tone = -0.4f;
  wavetable.drive = 0.3f;
  ResolveReleaseStages(p);
  return p;
}

// Renders `frames` samples at 1x through RenderRun, in runs of at most `run` frames, so the
// chunked stages see chunks of many lengths.
template <Architecture A>
std::vector<float> RenderedInRuns(Voice& voice, const Patch& p, std::size_t frames,
                                  std::size_t run) {
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  std::vector<float> left(frames, 0.0f);
  std::vector<float> right(frames, 0.0f);
  std::vector<float> send(4 * frames, 0.0f);
  for (std::size_t done = 0; done < frames;) {
    const std::size_t length = voice.RunLength(std::min(run, frames - done));
    const VoiceOutput out{left.data() + done,
                          right.data() + done,
                          {send.data() + done, send.data() + frames + done,
                           send.data() + 2 * frames + done, send.data() + 3 * frames + done}};
    voice.RenderRun<A>(p, controllers, rhythm, engine_values, length, out);
    done += length;
  }
  return left;
}

// The largest distance of `rendered` from `reference` times the gain that fits best, relative
// to the reference's peak at that gain; the gain must be well above 0 (the source sounds).
double WorstMismatchAtBestGain(const std::vector<float>& rendered,
                               const std::vector<double>& reference) {
  double cross = 0.0;
  double power = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    cross += rendered[i] * reference[i];
    power += reference[i] * reference[i];
  }
  const double gain = cross / power;
  EXPECT_GT(gain, 0.1);
  double worst = 0.0;
  double peak = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    worst = std::max(worst, std::abs(rendered[i] - gain * reference[i]));
    peak = std::max(peak, std::abs(gain * reference[i]));
  }
  return worst / peak;
}

// The exact sum of a started additive voice's partials below the top of the band, over `count`
// frames from frame `first` of the note on; `running` (if given) counts the partials summed.
std::vector<double> ExactPartialSum(const Voice& voice, std::uint32_t partials, std::size_t first,
                                    std::size_t count, std::size_t* running = nullptr) {
  const double f0 = voice.note_hz;
  std::vector<double> sum(count, 0.0);
  std::size_t k = 0;
  for (; k < partials && voice.partial_ratio[k] * f0 < 0.475 * kRate; ++k) {
    const double increment = voice.partial_ratio[k] * f0 / kRate;
    for (std::size_t i = 0; i < count; ++i) {
      const double phase = static_cast<double>(first + i) * increment;
      sum[i] += voice.partial_amplitude[k] *
                std::sin(2.0 * std::numbers::pi * (phase - std::floor(phase)));
    }
  }
  if (running != nullptr) *running = k;
  return sum;
}

// The four operators computed plainly in double, sample by sample: operators 4 to 1, a higher
// operator heard by a lower one in the same sample (unless its output is exactly 0), a lower
// one a sample late. From sample `switch_at` on, the operators play `then` instead of `first`.
std::vector<double> ReferenceFm(const FmParams& first, const FmParams& then, std::size_t switch_at,
                                double f0, double rate, std::size_t frames) {
  std::vector<double> out(frames);
  double phase[4] = {};
  double previous[4] = {};
  for (std::size_t i = 0; i < frames; ++i) {
    const FmParams& fm = i < switch_at ? first : then;
    double y[4] = {};
    for (std::size_t k = 4; k-- > 0;) {
      double input = previous[k] * fm.op[k].feedback;
      for (std::size_t m = 0; m < 4; ++m) {
        const double cell = fm.matrix[4 * k + m];
        if (m == k || cell == 0.0) continue;
        input += cell * (m > k && y[m] != 0.0 ? y[m] : previous[m]);
      }
      y[k] = std::sin(2.0 * std::numbers::pi * phase[k] + input) * fm.op[k].level;
      phase[k] += f0 * fm.op[k].ratio / rate;
      phase[k] -= std::floor(phase[k]);
    }
    out[i] = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
      previous[k] = y[k];
      if (fm.output[k]) out[i] += y[k];
    }
  }
  return out;
}

std::vector<double> ReferenceFm(const FmParams& fm, double f0, double rate, std::size_t frames) {
  return ReferenceFm(fm, fm, frames, f0, rate, frames);
}

TEST(ChunkedSources, FmOperatorsFollowTheirExactSinesInEveryTopology) {
  struct Case {
    const char* name;
    void (*shape)(FmParams&);
  };
  const Case cases[] = {
      {"the default chain with a silent fourth operator", [](FmParams&) {}},
      {"a silent third operator inside the chain", [](FmParams& fm) { fm.op[2].level = 0.0f; }},
      {"feedback on the carrier", [](FmParams& fm) { fm.op[0].feedback = 0.6f; }},
      {"feedback on a modulator", [](FmParams& fm) { fm.op[2].feedback = 0.9f; }},
      {"feedback on a modulator and its carrier",
       [](FmParams& fm) {
         fm.op[0].feedback = 0.5f;
         fm.op[1].feedback = 0.4f;
       }},
      {"feedback on a chain of three, the fourth silent with feedback too",
       [](FmParams& fm) {
         fm.op[0].feedback = 0.3f;
         fm.op[1].feedback = 0.6f;
         fm.op[2].feedback = 0.2f;
         fm.op[3].feedback = 0.8f;
       }},
      {"feedback above and below an operator without",
       [](FmParams& fm) {
         fm.op[0].feedback = 0.4f;
         fm.op[2].feedback = 0.7f;
         fm.op[3].level = 0.5f;
         fm.op[3].feedback = 0.5f;
         fm.matrix[4 * 2 + 3] = 1.0f;
       }},
      {"a lower operator feeding a higher one", [](FmParams& fm) { fm.matrix[4 * 2 + 0] = 0.7f; }},
      {"every operator heard, the fourth one sounding",
       [](FmParams& fm) {
         fm.output = {true, true, true, true};
         fm.op[3].level = 0.5f;
         fm.op[3].ratio = 0.5f;
         fm.matrix[4 * 0 + 3] = 1.2f;
       }},
      {"a carrier at ratio 0 with a strong modulator",
       [](FmParams& fm) {
         fm.op[0].ratio = 0.0f;
         fm.matrix[1] = 6.0f;
       }},
  };
  constexpr std::size_t kFrames = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = PlainSourcePatch(Architecture::Fm);
    c.shape(p.fm);
    for (const std::size_t run : {std::size_t{5}, std::size_t{64}}) {
      SCOPED_TRACE(run);
      auto voice = std::make_unique<Voice>();
      voice->Prepare(kRate, 1);
      voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
      const double f0 = voice->note_hz;
      const std::vector<float> rendered = RenderedInRuns<Architecture::Fm>(*voice, p, kFrames, run);
      EXPECT_LT(WorstMismatchAtBestGain(rendered, ReferenceFm(p.fm, f0, kRate, kFrames)), 2e-5);
    }
  }
}

// The operators' inputs are read from the matrix once and kept: an edit of the matrix in the
// middle of a note must reach the very next chunk, whichever way the routing changes.
TEST(ChunkedSources, FmOperatorsFollowAMatrixEditMidNote) {
  struct Case {
    const char* name;
    void (*edit)(FmParams&);
  };
  const Case cases[] = {
      {"the modulator cut off", [](FmParams& fm) { fm.matrix[1] = 0.0f; }},
      {"a deeper modulation", [](FmParams& fm) { fm.matrix[1] = 4.0f; }},
      {"a lower operator starts feeding a higher one",
       [](FmParams& fm) { fm.matrix[4 * 2 + 0] = 0.7f; }},
      {"the fourth operator joins the chain",
       [](FmParams& fm) {
         fm.op[3].level = 0.5f;
         fm.matrix[4 * 2 + 3] = 2.0f;
       }},
  };
  constexpr std::size_t kFrames = 6000;
  constexpr std::size_t kSwitch = 2500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Patch before = PlainSourcePatch(Architecture::Fm);
    Patch after = before;
    c.edit(after.fm);
    // Both ways: into the edited routing and back out of it.
    for (const bool back : {false, true}) {
      SCOPED_TRACE(back);
      const Patch& first = back ? after : before;
      const Patch& then = back ? before : after;
      auto voice = std::make_unique<Voice>();
      voice->Prepare(kRate, 1);
      voice->Start(57, 220.0f, 0.9f, first, 1, 1, 1, {});
      const double f0 = voice->note_hz;
      std::vector<float> rendered = RenderedInRuns<Architecture::Fm>(*voice, first, kSwitch, 64);
      voice->RefreshStatic(then, 2);
      const std::vector<float> rest =
          RenderedInRuns<Architecture::Fm>(*voice, then, kFrames - kSwitch, 64);
      rendered.insert(rendered.end(), rest.begin(), rest.end());
      const std::vector<double> reference =
          ReferenceFm(first.fm, then.fm, kSwitch, f0, kRate, kFrames);
      EXPECT_LT(WorstMismatchAtBestGain(rendered, reference), 2e-5);
      // The edit is heard: the rendering differs from one that kept the first routing.
      EXPECT_GT(WorstMismatchAtBestGain(rendered, ReferenceFm(first.fm, f0, kRate, kFrames)), 1e-3);
    }
  }
}

// The operator phases of a chunk step exactly as one sub-sample at a time does, wrapping in a
// chunk wherever a phase reaches a whole cycle: once, several times, on the first or last
// sub-sample, or not at all. Between runs the ratios and the pitch change now and then, and the
// next chunk steps at the new ones.
TEST(ChunkedSources, FmPhasesStepAsOneSubSampleAtATime) {
  struct Case {
    const char* name;
    std::array<float, 4> ratios;
    float feedback;
  };
  const Case cases[] = {
      {"slow phases that seldom wrap", {0.0625f, 0.5f, 1.0f, 0.25f}, 0.0f},
      {"the default ratios", {1.0f, 2.0f, 3.0f, 1.0f}, 0.0f},
      {"fast phases that wrap several times a chunk", {32.0f, 7.02f, 19.5f, 11.0f}, 0.0f},
      {"fast phases with feedback", {13.0f, 0.5f, 27.25f, 3.5f}, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = PlainSourcePatch(Architecture::Fm);
    p.fm.op[2].feedback = c.feedback;
    for (const std::size_t run : {std::size_t{3}, std::size_t{16}, std::size_t{64}}) {
      SCOPED_TRACE(run);
      for (std::size_t k = 0; k < 4; ++k) p.fm.op[k].ratio = c.ratios[k];
      auto voice = std::make_unique<Voice>();
      voice->Prepare(kRate, 2);
      voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
      const float first_hz = voice->note_hz;
      std::array<double, 4> expected = voice->operator_phase;
      for (std::size_t i = 0, done = 0; done < 3000; ++i, done += run) {
        // One ratio one run in three a fifth up, the pitch an octave up one run in five.
        for (std::size_t k = 0; k < 4; ++k) {
          p.fm.op[k].ratio = c.ratios[k] * (i % 3 == 1 && k == i % 4 ? 1.5f : 1.0f);
        }
        voice->RefreshStatic(p, i + 2);
        voice->note_hz = first_hz * (i % 5 == 3 ? 2.0f : 1.0f);
        // No vibrato, bend or drift: each phase has one step throughout the run.
        const float hz = voice->note_hz * voice->vibrato_ratio[1];
        RenderedInRuns<Architecture::Fm>(*voice, p, run, run);
        for (std::size_t r = 0; r < 2 * run; ++r) {  // two sub-samples a frame at 2x
          for (std::size_t k = 0; k < 4; ++k) {
            expected[k] = WrapPhase(expected[k] + static_cast<double>(hz * p.fm.op[k].ratio) /
                                                      voice->oversampled_rate);
          }
        }
        for (std::size_t k = 0; k < 4; ++k) {
          ASSERT_EQ(voice->operator_phase[k], expected[k])
              << "operator " << k + 1 << " at " << done;
        }
      }
    }
  }
}

TEST(ChunkedSources, AdditivePartialsFollowTheirExactSines) {
  struct Case {
    std::uint32_t partials;
    float stretch;
    float hz;
  };
  // Long notes cross many restarts of the recurrence; the last case drops the partials that
  // reach the top of the band.
  const Case cases[] = {{24, 0.02f, 110.0f}, {1, 0.0f, 440.0f}, {48, 0.5f, 900.0f}};
  constexpr std::size_t kFrames = 9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partials);
    Patch p = PlainSourcePatch(Architecture::Additive);
    p.add.partials = c.partials;
    p.add.stretch = c.stretch;
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, c.hz, 0.9f, p, 1, 1, 1, {});
    std::size_t running = 0;
    const std::vector<double> reference = ExactPartialSum(*voice, c.partials, 0, kFrames, &running);
    ASSERT_GT(running, 0u);
    if (c.partials == 48) {
      EXPECT_LT(running, 48u);
    }
    const std::vector<float> rendered =
        RenderedInRuns<Architecture::Additive>(*voice, p, kFrames, 37);
    EXPECT_LT(WorstMismatchAtBestGain(rendered, reference), 2e-5);
  }
}

// A long held note restarts the recurrence thousands of times from pairs turned run by run while
// the phases owe their steps: the last second must still follow the exact sines of the partials'
// phases, and so must the note after a silent stretch, which starts again from the phases.
TEST(ChunkedSources, AdditivePartialsStayOnTheirSinesThroughALongNote) {
  struct Case {
    std::uint32_t partials;
    float hz;
    std::size_t run;
  };
  const Case cases[] = {{24, 110.0f, 64}, {9, 1500.0f, 37}};
  constexpr std::size_t kFrames = 480000;  // ten seconds, over 3700 restarts
  constexpr std::size_t kChecked = 48000;
  constexpr std::size_t kSilent = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partials);
    Patch p = PlainSourcePatch(Architecture::Additive);
    p.add.partials = c.partials;
    p.add.stretch = 0.03f;
    Patch off = p;
    off.mix.engine[2].enabled = false;
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, c.hz, 0.9f, p, 1, 1, 1, {});
    // The exact sum of the partials over kChecked frames from frame `first` on.
    const auto reference = [&](std::size_t first) {
      return ExactPartialSum(*voice, c.partials, first, kChecked);
    };
    const std::vector<float> rendered =
        RenderedInRuns<Architecture::Additive>(*voice, p, kFrames, c.run);
    const std::vector<float> last(rendered.end() - kChecked, rendered.end());
    EXPECT_LT(WorstMismatchAtBestGain(last, reference(kFrames - kChecked)), 2e-5);
    voice->RefreshStatic(off, 2);
    RenderedInRuns<Architecture::Additive>(*voice, off, kSilent, c.run);
    voice->RefreshStatic(p, 3);
    const std::vector<float> again =
        RenderedInRuns<Architecture::Additive>(*voice, p, kChecked, c.run);
    EXPECT_LT(WorstMismatchAtBestGain(again, reference(kFrames + kSilent)), 2e-5);
  }
}

// A switched-off additive source keeps its partials turning: switched on again mid-note, it
// plays the partials at the phases they would have had all along, whatever the run lengths.
TEST(ChunkedSources, AdditivePartialsTurnOnWhileTheSourceIsOff) {
  struct Case {
    std::uint32_t partials;
    std::size_t run;
  };
  const Case cases[] = {{24, 37}, {7, 1}, {48, 256}};
  constexpr std::size_t kSilent = 3000;
  constexpr std::size_t kHeard = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partials);
    SCOPED_TRACE(c.run);
    Patch p = PlainSourcePatch(Architecture::Additive);
    p.add.partials = c.partials;
    p.add.stretch = 0.02f;
    Patch off = p;
    off.mix.engine[2].enabled = false;
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, 220.0f, 0.9f, off, 1, 1, 1, {});
    const std::vector<double> reference = ExactPartialSum(*voice, c.partials, kSilent, kHeard);
    const std::vector<float> silent =
        RenderedInRuns<Architecture::Additive>(*voice, off, kSilent, c.run);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float x) { return x == 0.0f; }));
    voice->RefreshStatic(p, 2);  // the source switched on
    const std::vector<float> heard =
        RenderedInRuns<Architecture::Additive>(*voice, p, kHeard, c.run);
    EXPECT_LT(WorstMismatchAtBestGain(heard, reference), 2e-5);
  }
}

// A mid-note update of the additive controls (as a modulation update makes it): partials whose
// amplitudes change keep their pitch and phase and take the new amplitudes, and a new stretch
// moves every partial to its new ratio from the update on, whatever the run lengths.
TEST(ChunkedSources, AdditivePartialsFollowAnUpdateOfTheirControlsMidNote) {
  struct Case {
    const char* name;
    float stretch;   // after the update (before: 0.02)
    float odd_even;  // after the update (before: 0)
    bool shimmer;
    std::size_t run;
  };
  const Case cases[] = {
      {"amplitudes only", 0.02f, 0.6f, true, 37},
      {"amplitudes only, one-frame runs", 0.02f, -0.4f, false, 1},
      {"a new stretch", 0.3f, 0.0f, false, 37},
      {"a new stretch and amplitudes", 0.45f, 0.5f, true, 64},
  };
  constexpr std::uint32_t kPartialCount = 24;
  constexpr std::size_t kBefore = 3000;
  constexpr std::size_t kAfter = 9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = PlainSourcePatch(Architecture::Additive);
    p.add.partials = kPartialCount;
    p.add.stretch = 0.02f;
    p.add.shimmer = 0.7f;
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, 110.0f, 0.9f, p, 1, 1, 1, {});
    const auto ratios_before = voice->partial_ratio;
    RenderedInRuns<Architecture::Additive>(*voice, p, kBefore, c.run);
    Patch updated = p;
    updated.add.stretch = c.stretch;
    updated.add.odd_even = c.odd_even;
    voice->UpdateAdditive(updated, c.shimmer);
    const std::vector<float> rendered =
        RenderedInRuns<Architecture::Additive>(*voice, updated, kAfter, c.run);
    // Each partial turned at its old ratio up to the update and at its new one after it.
    const double f0 = voice->note_hz;
    std::vector<double> reference(kAfter, 0.0);
    for (std::size_t k = 0; k < kPartialCount; ++k) {
      ASSERT_LT(voice->partial_ratio[k] * f0, 0.475 * kRate);
      const double start = ratios_before[k] * f0 / kRate * static_cast<double>(kBefore);
      const double increment = voice->partial_ratio[k] * f0 / kRate;
      for (std::size_t i = 0; i < kAfter; ++i) {
        const double phase = start + static_cast<double>(i) * increment;
        reference[i] += voice->partial_amplitude[k] *
                        std::sin(2.0 * std::numbers::pi * (phase - std::floor(phase)));
      }
    }
    EXPECT_LT(WorstMismatchAtBestGain(rendered, reference), 2e-5);
  }
}

// Typed routes rendered a chunk at a time: every kind of route (audio into the filter bus and the
// master, control routes through a follower and a sample-and-hold) with the hybrid and the
// subtractive mixes gives the samples of the sub-sample-at-a-time form, within the additive
// partials' rounding.
TEST(ChunkedSources, TypedRoutesRenderAChunkAsTheSubSamplesDo) {
  struct Case {
    const char* name;
    Architecture architecture;
    std::size_t run;
  };
  const Case cases[] = {
      {"hybrid", Architecture::Hybrid, 37},
      {"hybrid, one-frame runs", Architecture::Hybrid, 1},
      {"subtractive", Architecture::Subtractive, 64},
  };
  constexpr std::size_t kFrames = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = PlainSourcePatch(c.architecture);
    p.hybrid.wavetable = 0.4f;
    testing::AddEveryKindOfRoute(p);
    p.route.engine[3] = EngineRoute{true,
                                    EngineSignalSource::WavetableAudio,
                                    EngineRouteTarget::Control,
                                    kControlCutoff,
                                    EngineRouteAdapter::EnvelopeFollower,
                                    0.6f,
                                    0.0f,
                                    0.012f,
                                    0};
    SanitizePatch(p);
    ResolveReleaseStages(p);
    // By chunk in runs of `run` frames, or a sub-sample at a time.
    const auto render = [&](bool by_chunk) {
      auto voice = std::make_unique<Voice>();
      voice->Prepare(kRate, 1);
      voice->routes_by_chunk = by_chunk;
      voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
      return c.architecture == Architecture::Hybrid
                 ? RenderedInRuns<Architecture::Hybrid>(*voice, p, kFrames, c.run)
                 : RenderedInRuns<Architecture::Subtractive>(*voice, p, kFrames, c.run);
    };
    const std::vector<float> rendered[2] = {render(true), render(false)};
    float peak = 0.0f;
    float worst = 0.0f;
    for (std::size_t i = 0; i < kFrames; ++i) {
      peak = std::max(peak, std::fabs(rendered[1][i]));
      worst = std::max(worst, std::fabs(rendered[0][i] - rendered[1][i]));
    }
    ASSERT_GT(peak, 0.01f);
    EXPECT_LT(worst / peak, 1e-5f);
  }
}

// The routed sources' envelope followers decay with their sources and, once the note has died
// away, stand at exactly 0: never left below the flush's bound on the way, however the chunk's
// steps skip the flush while the sources sound. And they followed the sound before.
TEST(ChunkedSources, RoutedFollowersDecayToExactZeroAfterTheNote) {
  Patch p = PlainSourcePatch(Architecture::Hybrid);
  p.hybrid.wavetable = 0.4f;
  testing::AddEveryKindOfRoute(p);
  // A second control route from the subtractive audio moves its follower twice a sub-sample.
  p.route.engine[3] = EngineRoute{true,
                                  EngineSignalSource::SubtractiveAudio,
                                  EngineRouteTarget::Control,
                                  kControlCutoff,
                                  EngineRouteAdapter::EnvelopeFollower,
                                  0.2f,
                                  0.0f,
                                  0.012f,
                                  0};
  p.env.release = 0.05f;
  SanitizePatch(p);
  ResolveReleaseStages(p);
  for (const std::size_t run : {std::size_t{37}, std::size_t{1}}) {
    SCOPED_TRACE(run);
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
    RenderedInRuns<Architecture::Hybrid>(*voice, p, 4000, run);
    EXPECT_GT(voice->source_follower[0], 0.001f);  // the subtractive source sounds
    voice->Release();
    // Between runs, a follower is 0 or above the flush's bound, never in between.
    std::size_t lingering = 0;
    for (std::size_t done = 0; done < 96000; done += run) {
      RenderedInRuns<Architecture::Hybrid>(*voice, p, run, run);
      for (const float follower : voice->source_follower) {
        if (follower != 0.0f && std::fabs(follower) < 1e-20f) ++lingering;
      }
    }
    EXPECT_EQ(lingering, 0u);
    for (std::size_t slot = 0; slot < kSourceCount; ++slot) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(voice->source_follower[slot]), 0u);
    }
  }
}

// A vibrato whose target drops to 0 comes to rest at a ratio of exactly 1 and stays there; a
// target that rises again wakes it, however long it rested.
TEST(Vibrato, RestsAtItsTargetOfZeroAndWakesWhenTheTargetRises) {
  Patch moving = PlainSourcePatch(Architecture::Fm);
  moving.mix.engine[1].vibrato_depth = 40.0f;
  moving.mix.engine[1].vibrato_rate = 6.0f;
  Patch still = moving;
  still.mix.engine[1].vibrato_depth = 0.0f;
  auto voice = std::make_unique<Voice>();
  voice->Prepare(kRate, 1);
  voice->Start(57, 220.0f, 0.9f, moving, 1, 1, 1, {});
  // Tracks the ratio over `frames` in runs of 16: whether it left 1, and where it ended.
  const auto play = [&](const Patch& p, std::size_t frames) {
    bool moved = false;
    for (std::size_t done = 0; done < frames; done += 16) {
      RenderedInRuns<Architecture::Fm>(*voice, p, 16, 16);
      moved = moved || voice->vibrato_ratio[1] != 1.0f;
    }
    return moved;
  };
  EXPECT_TRUE(play(moving, 9600));
  std::uint64_t generation = 2;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    voice->RefreshStatic(still, generation++);
    play(still, 48000);
    EXPECT_EQ(voice->vibrato_depth[1], 0.0f);
    EXPECT_EQ(voice->vibrato_ratio[1], 1.0f);
    EXPECT_FALSE(play(still, 9600));
    voice->RefreshStatic(moving, generation++);
    EXPECT_TRUE(play(moving, 9600));
  }
}

// The main envelope runs a whole chunk at once while no step of it ends its segment; where one
// does, the stage entry must see the settings the chunk's modulation update wrote. Runs of every
// length give the same samples while a route moves the sustain and decays end inside chunks.
TEST(MainEnvelope, ChunksGiveTheSamplesOfSingleStepsWhileTheModulationMovesItsSettings) {
  for (const float decay : {0.0101f, 0.0137f, 0.0173f}) {
    SCOPED_TRACE(decay);
    Patch p = PlainSourcePatch(Architecture::Fm);
    p.env = {0.0013f, decay, 0.5f, 0.02f, -0.35f, -0.55f, -0.55f};
    p.mod.lfo[0].rate = 7.0f;
    p.mod.lfo[0].depth = 1.0f;
    ModRoute& route = p.mod.route[0];
    route.enabled = true;
    route.source = ModSourceKind::Lfo1;
    route.destination = static_cast<ControlId>(16);  // the main envelope's sustain
    route.depth = 0.4f;
    ResolveReleaseStages(p);
    std::vector<float> single;
    for (const std::size_t run : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(run);
      auto voice = std::make_unique<Voice>();
      voice->Prepare(kRate, 2);
      voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
      const std::vector<float> rendered = RenderedInRuns<Architecture::Fm>(*voice, p, 2400, run);
      if (run == 1) {
        single = rendered;
      } else {
        ASSERT_EQ(rendered, single);
      }
    }
  }
}

// An operator's envelope may take the approximate curve only while the operator feeds nothing:
// no matrix cell reads it, it has no feedback, and no typed control route turns the FM sound into
// control changes (routes that only add it to the filter bus or the master leave it audio).
TEST(CurveApproximation, OnlyAnOperatorThatFeedsNothingHasAnApproximateEnvelope) {
  struct Case {
    const char* name;
    void (*edit)(Patch&);
    std::array<bool, 4> approximate;
  };
  const Case cases[] = {
      {"the second operator modulates the first", [](Patch&) {}, {true, false, true, true}},
      {"feedback on the first operator",
       [](Patch& p) { p.fm.op[0].feedback = 0.5f; },
       {false, false, true, true}},
      {"the first operator feeds the third",
       [](Patch& p) { p.fm.matrix[4 * 2 + 0] = 0.7f; },
       {false, false, true, true}},
      {"a chain of four",
       [](Patch& p) {
         p.fm.matrix[4 * 1 + 2] = 1.0f;
         p.fm.matrix[4 * 2 + 3] = 1.0f;
       },
       {true, false, false, false}},
      {"a cell on the diagonal is no input",
       [](Patch& p) { p.fm.matrix[4 * 3 + 3] = 1.0f; },
       {true, false, true, true}},
      {"a typed route",
       [](Patch& p) {
         EngineRoute& typed = p.route.engine[0];
         typed.enabled = true;
         typed.source = EngineSignalSource::FmAudio;
         typed.target = EngineRouteTarget::Control;
         typed.control = static_cast<ControlId>(10);
         typed.amount = 0.0f;
       },
       {false, false, false, false}},
      {"the FM audio routed into the filter bus and the master",
       [](Patch& p) {
         for (std::size_t i : {0, 1}) {
           EngineRoute& typed = p.route.engine[i];
           typed.enabled = true;
           typed.source = EngineSignalSource::FmAudio;
           typed.target = i == 0 ? EngineRouteTarget::FilterBus : EngineRouteTarget::MasterAudio;
           typed.amount = 0.3f;
         }
       },
       {true, false, true, true}},
      {"a typed control route from another source",
       [](Patch& p) {
         EngineRoute& typed = p.route.engine[0];
         typed.enabled = true;
         typed.source = EngineSignalSource::SubtractiveAudio;
         typed.target = EngineRouteTarget::Control;
         typed.control = static_cast<ControlId>(10);
         typed.amount = 0.0f;
       },
       {true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = testing::DefaultPatch(Architecture::Fm);
    p.fm.matrix = {};
    p.fm.matrix[4 * 0 + 1] = 1.5f;
    for (FmOperator& op : p.fm.op) {
      op.feedback = 0.0f;
      op.env = {0.0f, 2.0f, 0.2f, 0.5f, 0.0f, -0.55f, -0.55f};  // decaying through the test
    }
    c.edit(p);
    ResolveReleaseStages(p);
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
    for (std::size_t j = 0; j < 4; ++j)
      voice->operator_envelope[j].approximate_curve = !c.approximate[j];
    RenderedInRuns<Architecture::Fm>(*voice, p, 64, 16);
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_FALSE(voice->operator_envelope[j].Steady()) << j;
      EXPECT_EQ(voice->operator_envelope[j].approximate_curve, c.approximate[j]) << j;
    }
  }
}

// Route 3 from `source` to the cutoff.
void RouteFrom(Patch& p, ModSourceKind source) {
  p.mod.route[3].enabled = true;
  p.mod.route[3].source = source;
  p.mod.route[3].destination = kControlCutoff;
}

// The main envelope may take the approximate curve only while nothing but the output gain and
// the main filter reads it: a route with an envelope or expression source, or the routed path,
// keeps it exact.
TEST(CurveApproximation, TheMainEnvelopeIsApproximateOnlyWhileNoRouteReadsIt) {
  struct Case {
    const char* name;
    void (*edit)(Patch&);
    bool approximate;
  };
  const Case cases[] = {
      {"no route", [](Patch&) {}, true},
      {"an lfo route", [](Patch& p) { RouteFrom(p, ModSourceKind::Lfo1); }, true},
      {"an envelope route", [](Patch& p) { RouteFrom(p, ModSourceKind::Envelope); }, false},
      {"an expression route", [](Patch& p) { RouteFrom(p, ModSourceKind::Expression); }, false},
      {"a disabled envelope route",
       [](Patch& p) {
         RouteFrom(p, ModSourceKind::Envelope);
         p.mod.route[3].enabled = false;
       },
       true},
      {"a typed route",
       [](Patch& p) {
         EngineRoute& typed = p.route.engine[0];
         typed.enabled = true;
         typed.source = EngineSignalSource::Velocity;
         typed.target = EngineRouteTarget::Control;
         typed.control = static_cast<ControlId>(10);
         typed.amount = 0.0f;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = testing::DefaultPatch(Architecture::Fm);
    c.edit(p);
    ResolveReleaseStages(p);
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 1);
    voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
    voice->envelope.approximate_curve = !c.approximate;
    MidiControls controllers{};
    RhythmControls rhythm;
    RouteValues engine_values{};
    voice->ProcessArchitecture<Architecture::Fm>(p, controllers, rhythm, engine_values);
    EXPECT_EQ(voice->envelope.approximate_curve, c.approximate);
  }
}

// The mono sources run their linear filters and tone once and are panned after; the result must
// match the stereo pair the former way (a copy of the voice held to the pair) to float rounding,
// before and after the pan moves and after a filter turns into the ladder.
TEST(SourceInsert, AMonoSourceFilteredOnceMatchesItsStereoPair) {
  struct Case {
    const char* name;
    int pan_move_at;     // frame of the pan change; -1 for none
    int ladder_from;     // frame from which the FM source's filter is the ladder; -1 for never
    bool disable_first;  // the FM source is off for the first frames
  };
  const Case cases[] = {
      {"steady pan", -1, -1, false},
      {"pan moves", 3000, -1, false},
      {"filter turns into the ladder", -1, 4000, false},
      {"source enabled later", 3000, -1, true},
  };
  constexpr int kFrames = 9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = MonoSourcesPatch();
    if (c.disable_first) p.mix.engine[1].enabled = false;
    auto mono = std::make_unique<Voice>();
    auto pair = std::make_unique<Voice>();
    for (Voice* v : {mono.get(), pair.get()}) {
      v->Prepare(kRate, 2);
      VoiceExpression expression;
      expression.pan = 0.4f;
      v->Start(57, 220.0f, 0.9f, p, 1, 1, 1, expression);
    }
    pair->insert_mono.fill(0);  // always the stereo pair
    MidiControls controllers{};
    RhythmControls rhythm;
    RouteValues engine_values{};
    std::vector<float> out[2][2];
    for (auto& voice_out : out) {
      for (auto& channel : voice_out) channel.assign(kFrames, 0.0f);
    }
    bool ran_as_one_channel = false;
    for (int frame = 0; frame < kFrames;) {
      if (frame == c.pan_move_at) {
        VoiceExpression expression;
        expression.pan = -0.7f;
        for (Voice* v : {mono.get(), pair.get()}) v->SetExpression(expression);
      }
      if (frame == c.ladder_from || (c.disable_first && frame == 2000)) {
        if (frame == c.ladder_from) p.mix.engine[1].filter_model = FilterModel::Ladder;
        p.mix.engine[1].enabled = true;
        for (Voice* v : {mono.get(), pair.get()}) v->RefreshStatic(p, 2 + frame);
      }
      const int next_event =
          frame < 2000 ? 2000 : (frame < 3000 ? 3000 : (frame < 4000 ? 4000 : kFrames));
      const std::size_t frames =
          std::min<std::size_t>(64, static_cast<std::size_t>(next_event - frame));
      Voice* voices[2] = {mono.get(), pair.get()};
      for (int v = 0; v < 2; ++v) {
        float send[4][64] = {};
        const VoiceOutput target{
            &out[v][0][frame], &out[v][1][frame], {send[0], send[1], send[2], send[3]}};
        voices[v]->RenderRun<Architecture::Hybrid>(p, controllers, rhythm, engine_values, frames,
                                                   target);
      }
      ran_as_one_channel = ran_as_one_channel || mono->insert_mono[1] == 2;
      frame += static_cast<int>(frames);
    }
    EXPECT_TRUE(ran_as_one_channel);
    EXPECT_EQ(mono->insert_mono[1], c.pan_move_at >= 0 || c.ladder_from >= 0 ? 0 : 2);
    float peak = 0.0f;
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch) {
      for (int n = 0; n < kFrames; ++n) {
        peak = std::max(peak, std::fabs(out[1][ch][n]));
        largest = std::max(largest, std::fabs(out[0][ch][n] - out[1][ch][n]));
      }
    }
    ASSERT_GT(peak, 0.01f);
    EXPECT_LT(largest, 1e-5f * peak);  // below -100 dB of the peak
  }
}

// The main filter holds a chunk only while every sub-sample of it carries the first one's timbre
// and (unless the level is held) envelope level: a change or a NaN at any sub-sample of the chunk
// tells it, one past the chunk's length does not.
TEST(MainFilter, HoldsOnlyWhileEverySubSampleOfTheChunkRepeatsTheFirst) {
  const Patch p = testing::DefaultPatch(Architecture::Subtractive);
  auto settled = std::make_unique<Voice>();
  settled->Prepare(kRate, 2);
  settled->Start(57, 220.0f, 0.9f, p, 1, 1, 1, VoiceExpression{});
  ChunkControls same;
  std::fill_n(same.envelope, kChunk, 0.5f);
  std::fill_n(same.timbre, kChunk, 0.25f);
  same.length = kChunk;
  // Run the main filter on unchanging chunks until its smoothers and settings hold.
  float left[kChunk] = {};
  float right[kChunk] = {};
  for (int chunk = 0; chunk < 100000 && !settled->MainFilterHolds(p, same); ++chunk) {
    settled->FilterStereoFront(p, same, left, right);
  }
  ASSERT_TRUE(settled->MainFilterHolds(p, same));
  struct Case {
    const char* name;
    float* (*field)(ChunkControls&);
    float value;
    bool held;  // the level is held, so the envelope does not count
  };
  const Case cases[] = {
      {"timbre moves", [](ChunkControls& c) { return c.timbre; }, 0.3f, false},
      {"timbre NaN", [](ChunkControls& c) { return c.timbre; }, std::nanf(""), false},
      {"envelope moves", [](ChunkControls& c) { return c.envelope; }, 0.45f, false},
      {"envelope NaN", [](ChunkControls& c) { return c.envelope; }, std::nanf(""), false},
      {"envelope moves under a held level", [](ChunkControls& c) { return c.envelope; }, 0.45f,
       true},
      {"timbre moves under a held level", [](ChunkControls& c) { return c.timbre; }, 0.3f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool envelope = c.field(same) == same.envelope;
    for (std::size_t length = 1; length <= kChunk; ++length) {
      for (std::size_t at = 0; at < kChunk; ++at) {
        if (at == 0 && length == 1) continue;  // the one sub-sample sets the targets itself
        SCOPED_TRACE(::testing::Message() << "length " << length << ", change at " << at);
        ChunkControls changed = same;
        changed.length = length;
        c.field(changed)[at] = c.value;
        ChunkControls steady = same;
        steady.length = length;
        auto voice = std::make_unique<Voice>(*settled);
        auto reference = std::make_unique<Voice>(*settled);
        voice->held_level[0] = reference->held_level[0] = c.held ? 0.5f : -1.0f;
        const bool holds = voice->MainFilterHolds(p, changed);
        // A change inside the chunk (the first sub-sample against the others too) stops the
        // hold; one past it, or an envelope under a held level, leaves it as an unchanged chunk
        // has it.
        if (at < length && !(envelope && c.held)) {
          EXPECT_FALSE(holds);
        } else {
          EXPECT_TRUE(reference->MainFilterHolds(p, steady));
          EXPECT_TRUE(holds);
        }
      }
    }
  }
}

// Held notes run every source's output stage and the hybrid mix in one pass. A twin voice whose
// one silent send is switched off instead of set to 0 (which changes no sample) takes the general
// path: both must give the same samples, sends and source peaks, in runs of many lengths.
TEST(SourceInsert, HeldSourcesMixedInOnePassMatchTheGeneralPath) {
  struct Case {
    const char* name;
    float delay;
    float reverb;
    bool silent_delay;   // the silent send of the twin is the delay send (else the reverb send)
    std::size_t source;  // the source whose send is silent
    std::size_t run;     // frames per RenderRun call
    float wavetable;     // the wavetable source's hybrid weight (0: three sources)
    float level;         // every source's level
  };
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"equal sends, mono source", 0.6f, 0.6f, true, 1, 64, 0.5f, 1.0f},
      {"equal sends, stereo source, short runs", 0.6f, 0.6f, false, 0, 5, 0.5f, 1.0f},
      {"equal sends, three sources", 0.6f, 0.6f, true, 2, 64, 0.0f, 1.0f},
      {"different sends", 0.8f, 0.3f, true, 2, 7, 0.5f, 1.0f},
      {"different sends, reverb silent", 0.8f, 0.3f, false, 4, 64, 0.5f, 1.0f},
      // Amounts out of their ranges are clamped alike (a NaN send counts as 0).
      {"amounts over their ranges", 1.5f, kNan, true, 2, 64, 0.5f, 2.5f},
      {"a negative send", -0.5f, 0.7f, false, 4, 7, 0.5f, 1.0f},
  };
  constexpr int kFrames = 20000;  // past the FM filter envelope's decay
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = MonoSourcesPatch();
    p.mix.engine[4].drive = 0.0f;
    p.hybrid.wavetable = c.wavetable;
    for (EngineMix& m : p.mix.engine) {
      m.delay_send = c.delay;
      m.reverb_send = c.reverb;
      m.level = c.level;
    }
    Patch twin = p;
    if (c.silent_delay) {
      p.mix.engine[c.source].delay_send = 0.0f;
      twin.mix.engine[c.source].delay_send_enabled = false;
      // Equal sends stay equal only with the reverb silent too.
      if (c.delay == c.reverb) {
        p.mix.engine[c.source].reverb_send = 0.0f;
        twin.mix.engine[c.source].reverb_send_enabled = false;
      }
    } else {
      p.mix.engine[c.source].reverb_send = 0.0f;
      twin.mix.engine[c.source].reverb_send_enabled = false;
      if (c.delay == c.reverb) {
        p.mix.engine[c.source].delay_send = 0.0f;
        twin.mix.engine[c.source].delay_send_enabled = false;
      }
    }
    const Patch* patches[2] = {&p, &twin};
    std::unique_ptr<Voice> voices[2] = {std::make_unique<Voice>(), std::make_unique<Voice>()};
    for (int v = 0; v < 2; ++v) {
      voices[v]->Prepare(kRate, 2);
      VoiceExpression expression;
      expression.pan = 0.3f;
      voices[v]->Start(57, 220.0f, 0.9f, *patches[v], 1, 1, 1, expression);
    }
    MidiControls controllers{};
    RhythmControls rhythm;
    RouteValues engine_values{};
    std::vector<float> out[2][6];
    for (auto& voice_out : out) {
      for (auto& channel : voice_out) channel.assign(kFrames, 0.0f);
    }
    for (int frame = 0; frame < kFrames;) {
      const std::size_t frames =
          std::min<std::size_t>(c.run, static_cast<std::size_t>(kFrames - frame));
      for (int v = 0; v < 2; ++v) {
        const VoiceOutput target{
            &out[v][0][frame],
            &out[v][1][frame],
            {&out[v][2][frame], &out[v][3][frame], &out[v][4][frame], &out[v][5][frame]}};
        voices[v]->RenderRun<Architecture::Hybrid>(*patches[v], controllers, rhythm, engine_values,
                                                   frames, target);
      }
      ASSERT_EQ(voices[0]->source_level, voices[1]->source_level) << "at frame " << frame;
      ASSERT_EQ(voices[0]->tail, voices[1]->tail) << "at frame " << frame;
      frame += static_cast<int>(frames);
    }
    float peak = 0.0f;
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      for (int n = 0; n < kFrames; ++n) {
        peak = std::max(peak, std::fabs(out[0][k][n]));
        ASSERT_EQ(out[0][k][n], out[1][k][n]) << "at frame " << n;
      }
    }
    ASSERT_GT(peak, 0.01f);
    EXPECT_GT(voices[0]->source_level[c.source], 0.0f);
  }
}

// The second oscillator keeps stepping while it is not heard, so it comes in where it would have
// been: in chunks (which skip its reads at a held pitch) as sample by sample, while the pitch
// bends and while it holds. The pairs' sums start from a cleared bus whether the pan holds
// (the first pair writes them) or glides.
TEST(ChunkedSources, TheSecondOscillatorStepsAsSampleBySampleHeardOrNot) {
  struct Case {
    const char* name;
    float bend;  // semitones the pitch glides towards from the note's start
    ClassicWave wave;
    float level;
    float pan;  // where the pan glides to from the centre
    std::uint32_t voices;
  };
  const Case cases[] = {
      {"unheard saw, held pitch", 0.0f, ClassicWave::Saw, 0.0f, 0.0f, 1},
      {"unheard saw, bending", 7.0f, ClassicWave::Saw, 0.0f, 0.0f, 1},
      {"unheard pulse, bending down", -5.0f, ClassicWave::Pulse, 0.0f, 0.0f, 1},
      {"heard sine, bending", 7.0f, ClassicWave::Sine, 0.4f, 0.0f, 1},
      {"three pairs, panning", 0.0f, ClassicWave::Saw, 0.0f, 0.8f, 3},
      {"one pair, bending and panning", 7.0f, ClassicWave::Saw, 0.0f, -0.6f, 1},
  };
  constexpr std::size_t kFrames = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = PlainSourcePatch(Architecture::Subtractive);
    p.classic.osc2_wave = c.wave;
    p.classic.osc2Level = c.level;
    p.classic.osc2Tune = 7.0f;
    p.unison.voices = c.voices;
    std::unique_ptr<Voice> voices[2] = {std::make_unique<Voice>(), std::make_unique<Voice>()};
    for (auto& voice : voices) {
      voice->Prepare(kRate, 1);
      voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, {});
      VoiceExpression bent;
      bent.bend = c.bend;
      bent.pan = c.pan;
      voice->SetExpression(bent);
    }
    MidiControls controllers{};
    RhythmControls rhythm;
    RouteValues engine_values{};
    const std::vector<float> chunked =
        RenderedInRuns<Architecture::Subtractive>(*voices[0], p, kFrames, 64);
    std::vector<float> single(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
      single[i] = voices[1]
                      ->ProcessArchitecture<Architecture::Subtractive>(p, controllers, rhythm,
                                                                       engine_values)
                      .left;
    }
    EXPECT_EQ(voices[0]->osc2[0].phase, voices[1]->osc2[0].phase);
    EXPECT_EQ(voices[0]->osc2[0].increment, voices[1]->osc2[0].increment);
    EXPECT_NE(voices[0]->osc2[0].phase, 0.0);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < kFrames; ++i) {
      if (!(chunked[i] == single[i]) && mismatches++ < 5) {
        ADD_FAILURE() << "frame " << i << ": " << chunked[i] << " != " << single[i];
      }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(*std::max_element(chunked.begin(), chunked.end()), 0.05f);
  }
}

// A held note's settled source filter keeps the octaves of its steady envelope cached; a setting
// changed under it (cutoff, resonance, mode) still reaches the filter on the next run.
TEST(SourceInsert, HeldFilterTakesAChangedSetting) {
  struct Case {
    const char* name;
    std::size_t source;
    float cutoff;  // the factor on the cutoff (exact: a power of two)
    void (*change)(EngineMix&);
  };
  const Case cases[] = {
      {"cutoff, stereo source", 0, 0.5f, [](EngineMix& m) { m.filter_cutoff *= 0.5f; }},
      {"cutoff, mono source", 1, 2.0f, [](EngineMix& m) { m.filter_cutoff *= 2.0f; }},
      {"resonance, mono source", 2, 1.0f, [](EngineMix& m) { m.filter_resonance = 0.3f; }},
      {"mode, mono source", 4, 1.0f, [](EngineMix& m) { m.filter_mode = FilterMode::LowPass; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch p = MonoSourcesPatch();
    auto voice = std::make_unique<Voice>();
    voice->Prepare(kRate, 2);
    voice->Start(57, 220.0f, 0.9f, p, 1, 1, 1, VoiceExpression{});
    RenderedInRuns<Architecture::Hybrid>(*voice, p, 20000, 64);  // past the filter decays
    ASSERT_TRUE(voice->filter_envelope[c.source].Steady());
    const SelectableFilter& filter = voice->source_filter_left[c.source];
    const float cutoff = filter.cutoff * c.cutoff;
    const EngineMix& m = p.mix.engine[c.source];
    const auto settled = [&] {
      return !filter.Changes(cutoff, m.filter_resonance, 0.0f, m.filter_model, m.filter_mode);
    };
    c.change(p.mix.engine[c.source]);
    ASSERT_FALSE(settled());
    voice->RefreshStatic(p, 2);  // the edit reaches the voice as a new patch generation
    RenderedInRuns<Architecture::Hybrid>(*voice, p, 64, 64);
    EXPECT_TRUE(settled());
  }
}

// A run leaves the voice's last frame and sends (which a stolen voice crossfades from) exactly
// where as many single frames leave them, whatever the run's length against the lane groups.
TEST(VoiceRun, LeavesTheLastFrameAndSendsOfItsFinalSample) {
  Patch p = testing::DefaultPatch(Architecture::Hybrid);
  p.hybrid = {1.0f, 1.0f, 0.0f, 0.0f};
  p.mix.engine[0].reverb_send = 0.5f;  // the reverb pair differs from the delay pair
  auto by_run = std::make_unique<Voice>();
  auto by_frame = std::make_unique<Voice>();
  for (Voice* v : {by_run.get(), by_frame.get()}) {
    v->Prepare(kRate, 2);
    v->Start(57, 220.0f, 0.9f, p, 1, 1, 1, VoiceExpression{});
  }
  MidiControls controllers{};
  RhythmControls rhythm;
  RouteValues engine_values{};
  float left[64] = {};
  float right[64] = {};
  float send[4][64] = {};
  const VoiceOutput out{left, right, {send[0], send[1], send[2], send[3]}};
  bool sounded = false;
  for (const std::size_t frames : {1u, 4u, 3u, 8u, 13u, 16u, 5u, 32u, 47u, 2u, 12u, 7u}) {
    SCOPED_TRACE(frames);
    ASSERT_EQ(by_run->RunLength(frames), frames);
    by_run->RenderRun<Architecture::Hybrid>(p, controllers, rhythm, engine_values, frames, out);
    for (std::size_t i = 0; i < frames; ++i) {
      by_frame->ProcessArchitecture<Architecture::Hybrid>(p, controllers, rhythm, engine_values);
    }
    EXPECT_EQ(by_run->last_frame.left, by_frame->last_frame.left);
    EXPECT_EQ(by_run->last_frame.right, by_frame->last_frame.right);
    for (std::size_t k = 0; k < Voice::kSends; ++k) {
      EXPECT_EQ(by_run->sends[k], by_frame->sends[k]);
    }
    sounded = sounded || (by_run->last_frame.left != 0.0f && by_run->sends[3] != 0.0f &&
                          by_run->sends[2] != by_run->sends[0]);
  }
  EXPECT_TRUE(sounded);
}

}  // namespace
}  // namespace vantorel::dsp
