#include "dsp/filters.h"
#include "dsp/voice_math.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace vantorel::dsp {
namespace {

using test::kPi;
using test::kRate;

// Steady-state gain of a filter for a sine at `hz`: settle for a second, then project one more
// second onto the input's sine and cosine.
double Gain(const std::function<float(float)>& filter, double hz, double amplitude = 0.5) {
  const int settle = static_cast<int>(kRate);
  const int count = static_cast<int>(kRate);
  double re = 0.0;
  double im = 0.0;
  for (int n = 0; n < settle + count; ++n) {
    const double angle = 2.0 * kPi * hz * n / kRate;
    const float y = filter(static_cast<float>(amplitude * std::sin(angle)));
    if (n < settle) continue;
    re += y * std::sin(angle);
    im += y * std::cos(angle);
  }
  return 2.0 * std::hypot(re, im) / count / amplitude;
}

float Q(float resonance) {
  return 0.5f + 19.5f * resonance * resonance;
}

TEST(TptStateVariableFilter, EachResponseHasItsGainAtTheCutoff) {
  // An analogue-matched (prewarped) state-variable filter has, at its cutoff, gain Q on the
  // low-, band- and high-pass outputs and none on the notch. Tolerance 1 % (notch: 0.01).
  for (const float cutoff : {100.0f, 1000.0f, 10000.0f}) {
    for (const float resonance : {0.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << cutoff << " Hz, resonance " << resonance);
      for (const int mode : {0, 1, 2, 3}) {
        TptStateVariableFilter svf;
        svf.Prepare(kRate);
        svf.Set(cutoff, resonance);
        const double gain =
            Gain([&](float x) { return svf.Process(x, static_cast<FilterMode>(mode)); }, cutoff);
        if (mode == 3) {
          EXPECT_LT(gain, 0.01) << "notch";
        } else {
          EXPECT_NEAR(gain / Q(resonance), 1.0, 0.01) << "mode " << mode;
        }
      }
    }
  }
}

TEST(TptStateVariableFilter, LowPassPassesLowsAndFallsAt12DbPerOctave) {
  TptStateVariableFilter svf;
  svf.Prepare(kRate);
  svf.Set(500.0f, 0.0f);
  const auto low = [&](float x) { return svf.Process(x, FilterMode::LowPass); };
  EXPECT_NEAR(Gain(low, 20.0), 1.0, 0.01);
  const double g4k = Gain(low, 4000.0);
  const double g8k = Gain(low, 8000.0);
  EXPECT_NEAR(20.0 * std::log10(g4k / g8k), 12.0, 1.5);
}

TEST(TptStateVariableFilter, CutoffIsHeldBetween8HzAnd0Point475OfTheRate) {
  const auto coefficients_for = [](float cutoff) {
    TptStateVariableFilter svf;
    svf.Prepare(kRate);
    svf.Set(cutoff, 0.3f);
    return svf.g;
  };
  EXPECT_EQ(coefficients_for(2.0f), coefficients_for(8.0f));
  EXPECT_EQ(coefficients_for(30000.0f), coefficients_for(22800.0f));
  EXPECT_NE(coefficients_for(22000.0f), coefficients_for(22800.0f));
  EXPECT_EQ(coefficients_for(std::nanf("")), coefficients_for(8.0f));
}

TEST(NonlinearLadder, QuietSignalHasTheFourPoleGainAtTheCutoff) {
  // Four matched one-pole stages give 1/sqrt(2)^4 = 0.25 at the cutoff, relative to the gain at
  // low frequencies; tolerance 3 %. The biased stage shapers leak a little, which costs some bass
  // at low cutoffs (about 5 % at 200 Hz) but never more than 10 % from 200 Hz up.
  for (const float cutoff : {200.0f, 2000.0f}) {
    SCOPED_TRACE(cutoff);
    NonlinearLadder ladder;
    ladder.Prepare(kRate);
    ladder.Set(cutoff, 0.0f, 0.0f);
    const auto run = [&](float x) { return ladder.Process(x); };
    const double low = Gain(run, 5.0, 0.01);
    EXPECT_NEAR(low, 1.0, 0.1);
    EXPECT_NEAR(Gain(run, cutoff, 0.01) / low / 0.25, 1.0, 0.03);
  }
}

TEST(NonlinearLadder, FallsMuchFasterThanTheStateVariableFilter) {
  NonlinearLadder ladder;
  ladder.Prepare(kRate);
  ladder.Set(500.0f, 0.0f, 0.0f);
  TptStateVariableFilter svf;
  svf.Prepare(kRate);
  svf.Set(500.0f, 0.0f);
  const double ladder_gain = Gain([&](float x) { return ladder.Process(x); }, 4000.0, 0.01);
  const double svf_gain =
      Gain([&](float x) { return svf.Process(x, FilterMode::LowPass); }, 4000.0, 0.01);
  // Three octaves above the cutoff: about -72 dB against about -36 dB.
  EXPECT_LT(20.0 * std::log10(ladder_gain), -60.0);
  EXPECT_GT(20.0 * std::log10(svf_gain), -40.0);
}

TEST(NonlinearLadder, CutoffStopsAt0Point44OfTheRateAndGAt1Point65) {
  NonlinearLadder a;
  a.Prepare(kRate);
  a.Set(30000.0f, 0.2f, 0.1f);
  NonlinearLadder b;
  b.Prepare(kRate);
  b.Set(0.44f * 48000.0f, 0.2f, 0.1f);
  EXPECT_EQ(a.g, b.g);
  NonlinearLadder slow;
  slow.Prepare(10.0);  // 8 Hz is past half this rate
  slow.Set(1000.0f, 0.2f, 0.1f);
  EXPECT_GE(slow.g, 0.0f);
  EXPECT_LE(slow.g, 1.65f);
}

TEST(Filters, MaximumResonanceAndHugeInputsStayFinite) {
  SelectableFilter filters[5];
  for (int t = 0; t < 5; ++t) {
    filters[t].Prepare(kRate);
    const auto type = static_cast<FilterType>(t);
    filters[t].Reset(FilterModelFor(type), FilterModeFor(type));
    filters[t].Set(3000.0f, 1.0f, 1.0f, FilterModelFor(type), FilterModeFor(type), nullptr);
  }
  float peak[5] = {};
  for (int n = 0; n < 96000; ++n) {
    // An impulse, then a burst of full-scale square and a loud stretch.
    float x = n == 0 ? 1.0f : 0.0f;
    if (n > 20000 && n < 30000) x = (n / 8) % 2 ? 1.0f : -1.0f;
    if (n > 50000 && n < 51000) x = 1e6f;
    for (int t = 0; t < 5; ++t) {
      const float y = filters[t].Process(x);
      ASSERT_TRUE(std::isfinite(y)) << "type " << t << " sample " << n;
      peak[t] = std::max(peak[t], std::fabs(y));
    }
  }
  EXPECT_LT(peak[4], 100.0f);  // the ladder saturates instead of growing without bound
}

TEST(Filters, ANonFiniteSampleDoesNotStickInTheState) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE(t);
    SelectableFilter filter;
    filter.Prepare(kRate);
    const auto type = static_cast<FilterType>(t);
    filter.Reset(FilterModelFor(type), FilterModeFor(type));
    filter.Set(1000.0f, 0.5f, 0.2f, FilterModelFor(type), FilterModeFor(type), nullptr);
    filter.Process(0.5f);
    filter.Process(nan);
    filter.Process(std::numeric_limits<float>::infinity());
    for (int n = 0; n < 4; ++n) filter.Process(0.1f);
    EXPECT_TRUE(std::isfinite(filter.Process(0.1f)));
  }
  DcBlocker blocker;
  blocker.Prepare(kRate, 5.0);
  blocker.Process(std::numeric_limits<float>::infinity());
  blocker.Process(0.0f);
  EXPECT_TRUE(std::isfinite(blocker.Process(0.0f)));
}

TEST(Filters, SilenceDecaysToExactZeroNotSubnormals) {
  // Without the flush both would stall on subnormal values, where a multiply by a pole just
  // below 1 no longer changes the number.
  SelectableFilter svf;
  svf.Prepare(kRate);
  svf.Reset(FilterModel::StateVariable, FilterMode::LowPass);
  svf.Set(100.0f, 0.9f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr);
  DcBlocker blocker;
  blocker.Prepare(kRate, 5.0);
  svf.Process(1.0f);
  blocker.Process(1.0f);
  for (int n = 0; n < 20 * 48000; ++n) {
    svf.Process(0.0f);
    blocker.Process(0.0f);
  }
  EXPECT_EQ(svf.svf.ic1eq, 0.0f);
  EXPECT_EQ(svf.svf.ic2eq, 0.0f);
  EXPECT_EQ(blocker.last_output, 0.0f);
}

TEST(NonlinearLadder, RestsAtExactZeroOnSilenceAndDecaysAfterANote) {
  // The shaper's offset must cancel exactly in every stage: a ladder at rest gives exact 0 at any
  // drive. After a loud note the states fall to the shaper's resolution around its offset (the
  // last few settle into a residue near 1e-7, far below hearing).
  for (const float drive : {0.0f, 0.3f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "drive " << drive);
    NonlinearLadder ladder;
    ladder.Prepare(kRate);
    ladder.Set(2000.0f, 0.9f, drive);
    for (int n = 0; n < 64; ++n) ASSERT_EQ(ladder.Process(0.0f), 0.0f) << n;
    EXPECT_EQ(ladder.s1, 0.0f);
    EXPECT_EQ(ladder.s4, 0.0f);
    for (int n = 0; n < 480; ++n) ladder.Process(n % 100 < 50 ? 0.8f : -0.8f);
    ASSERT_GT(std::fabs(ladder.s4), 0.01f);
    for (int n = 0; n < 48000; ++n) ladder.Process(0.0f);
    for (const float state : {ladder.s1, ladder.s2, ladder.s3, ladder.s4}) {
      EXPECT_LT(std::fabs(state), 1e-6f);
    }
  }
}

// The shapers of the states skip the tanh's clamp: whatever the input (huge, alternating, NaN,
// infinite) and the settings, a state plus the bias must stay inside the clamp's limit.
TEST(NonlinearLadder, StatesStayInsideTheShapersLimit) {
  const float inputs[] = {1.0e30f,
                          -1.0e30f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          40.0f,
                          -40.0f,
                          3.0f};
  float largest = 0.0f;
  for (const float cutoff : {8.0f, 500.0f, 12000.0f, 40000.0f}) {
    for (const float resonance : {0.0f, 0.6f, 0.985f}) {
      for (const float drive : {0.0f, 1.0f}) {
        NonlinearLadder l;
        l.Prepare(kRate);
        l.Set(cutoff, resonance, drive);
        for (int n = 0; n < 4000; ++n) {
          // Bursts of each extreme between stretches of a loud square wave.
          const float x = n % 200 < 20 ? inputs[(n / 200) % std::size(inputs)]
                                       : ((n / 7) % 2 == 0 ? 30.0f : -30.0f);
          l.Process(x);
          for (const float state : {l.s1, l.s2, l.s3, l.s4}) {
            ASSERT_TRUE(std::isfinite(state));
            largest = std::max(largest, std::fabs(state) + l.bias);
          }
        }
      }
    }
  }
  EXPECT_LT(largest, kRationalTanhLimit);
  EXPECT_GT(largest, 1.0f);  // the extremes did drive the states far
}

TEST(FilterType, ConvertsToAndFromModelAndMode) {
  EXPECT_EQ(FilterTypeFor(FilterModel::Ladder, FilterMode::HighPass), FilterType::Ladder);
  EXPECT_EQ(FilterTypeFor(FilterModel::StateVariable, FilterMode::Notch), FilterType::Notch);
  EXPECT_EQ(FilterTypeFor(static_cast<FilterModel>(7), FilterMode::BandPass), FilterType::BandPass);
  EXPECT_EQ(FilterTypeFor(FilterModel::StateVariable, static_cast<FilterMode>(4)),
            FilterType::LowPass);
  EXPECT_EQ(FilterModelFor(FilterType::Ladder), FilterModel::Ladder);
  EXPECT_EQ(FilterModeFor(FilterType::Ladder), FilterMode::LowPass);
  EXPECT_EQ(FilterModelFor(FilterType::HighPass), FilterModel::StateVariable);
  EXPECT_EQ(FilterModeFor(FilterType::HighPass), FilterMode::HighPass);
}

TEST(SelectableFilter, SwitchingToTheLadderCrossfadesOver5Ms) {
  SelectableFilter filter;
  filter.Prepare(kRate);
  filter.Reset(FilterModel::StateVariable, FilterMode::LowPass);
  filter.Set(1000.0f, 0.3f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr);
  for (int n = 0; n < 1000; ++n) filter.Process(0.3f);

  filter.Set(1000.0f, 0.3f, 0.0f, FilterModel::Ladder, FilterMode::LowPass, nullptr);
  int samples = 0;
  while (filter.weights[4] < 1.0f && samples < 1000) {
    EXPECT_NEAR(filter.weights[0] + filter.weights[4], 1.0f, 1e-4f);
    filter.Process(0.3f);
    ++samples;
  }
  EXPECT_EQ(samples, 240);
  EXPECT_EQ(filter.weights[0], 0.0f);

  // A new cutoff alone moves the coefficients without a fade.
  filter.Set(2000.0f, 0.3f, 0.0f, FilterModel::Ladder, FilterMode::HighPass, nullptr);
  EXPECT_EQ(filter.fade_remaining, 0u);
  EXPECT_EQ(filter.weights[4], 1.0f);
}

TEST(SelectableFilter, CrossfadeHasNoJump) {
  // The switch from low-pass to high-pass of a held DC level: abrupt, the output would jump by
  // the whole level; faded, no step exceeds a small share of it.
  SelectableFilter filter;
  filter.Prepare(kRate);
  filter.Reset(FilterModel::StateVariable, FilterMode::LowPass);
  filter.Set(500.0f, 0.0f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr);
  float last = 0.0f;
  for (int n = 0; n < 4800; ++n) last = filter.Process(1.0f);
  ASSERT_NEAR(last, 1.0f, 1e-3f);
  filter.Set(500.0f, 0.0f, 0.0f, FilterModel::StateVariable, FilterMode::HighPass, nullptr);
  float largest_step = 0.0f;
  for (int n = 0; n < 480; ++n) {
    const float y = filter.Process(1.0f);
    largest_step = std::max(largest_step, std::fabs(y - last));
    last = y;
  }
  EXPECT_NEAR(last, 0.0f, 1e-3f);
  EXPECT_LT(largest_step, 0.01f);
}

TEST(SelectableFilter, StereoPartnerSharesCoefficientsAndSoundsTheSame) {
  for (const auto model : {FilterModel::StateVariable, FilterModel::Ladder}) {
    SCOPED_TRACE(static_cast<int>(model));
    SelectableFilter first;
    SelectableFilter second;
    SelectableFilter alone;
    for (SelectableFilter* f : {&first, &second, &alone}) {
      f->Prepare(kRate);
      f->Reset(model, FilterMode::BandPass);
    }
    for (int n = 0; n < 2000; ++n) {
      const float cutoff = 300.0f + static_cast<float>(n);
      first.Set(cutoff, 0.6f, 0.4f, model, FilterMode::BandPass, nullptr);
      second.Set(cutoff, 0.6f, 0.4f, model, FilterMode::BandPass, &first);
      alone.Set(cutoff, 0.6f, 0.4f, model, FilterMode::BandPass, nullptr);
      const float x = std::sin(0.05f * static_cast<float>(n));
      first.Process(x);
      ASSERT_EQ(second.Process(x), alone.Process(x)) << n;
    }
  }
}

TEST(TptStateVariableFilter, LowPassStepMatchesTheFullStep) {
  TptStateVariableFilter full;
  TptStateVariableFilter low;
  for (TptStateVariableFilter* f : {&full, &low}) {
    f->Prepare(kRate);
    f->Set(2500.0f, 0.7f);
  }
  for (int n = 0; n < 3000; ++n) {
    const float x = n < 2000 ? std::sin(0.11f * static_cast<float>(n)) : 0.0f;
    ASSERT_EQ(low.ProcessLow(x), full.ProcessResponses(x).low) << n;
    ASSERT_EQ(low.ic1eq, full.ic1eq) << n;
    ASSERT_EQ(low.ic2eq, full.ic2eq) << n;
  }
}

TEST(SelectableFilter, SetReportsWhetherAnythingChanged) {
  SelectableFilter f;
  f.Prepare(kRate);
  f.Reset(FilterModel::StateVariable, FilterMode::LowPass);
  EXPECT_TRUE(f.Set(1000.0f, 0.2f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr));
  EXPECT_FALSE(
      f.Set(1000.0f, 0.2f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr));
  EXPECT_TRUE(f.Set(1200.0f, 0.2f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr));
  EXPECT_TRUE(f.Set(1200.0f, 0.3f, 0.0f, FilterModel::StateVariable, FilterMode::LowPass, nullptr));
  EXPECT_TRUE(f.Set(1200.0f, 0.3f, 0.0f, FilterModel::Ladder, FilterMode::LowPass, nullptr));
  EXPECT_FALSE(f.Set(1200.0f, 0.3f, 0.0f, FilterModel::Ladder, FilterMode::LowPass, nullptr));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(f.Set(nan, 0.3f, 0.0f, FilterModel::Ladder, FilterMode::LowPass, nullptr));
  EXPECT_TRUE(f.Set(nan, 0.3f, 0.0f, FilterModel::Ladder, FilterMode::LowPass, nullptr));
}

TEST(DcBlocker, RemovesAConstantOffset) {
  DcBlocker blocker;
  blocker.Prepare(kRate, 5.0);
  float y = 0.0f;
  for (int n = 0; n < 48000; ++n) y = blocker.Process(0.5f);
  EXPECT_LT(std::fabs(y), 1e-6f);
  EXPECT_NEAR(blocker.pole, std::exp(-2.0 * kPi * 5.0 / kRate), 1e-7);
}

using Response = ::vantorel::dsp::FilterType;

// A test signal with a burst of huge and non-finite samples, so the runs must also flush states
// exactly as a step does.
float RunInput(int channel, int n) {
  if (n == 40 && channel == 1) return std::numeric_limits<float>::infinity();
  if (n == 41 && channel == 2) return std::numeric_limits<float>::quiet_NaN();
  // The ladder's shaper clamps any huge input, so only a NaN reaches its flush.
  if (n == 43 && channel == 0) return std::numeric_limits<float>::quiet_NaN();
  if (n == 42) return 1.0e30f;
  if (n >= 300) return 0.0f;  // decays towards the flush
  return 0.6f * std::sin(0.07f * static_cast<float>(n * (channel + 1))) +
         0.3f * std::sin(1.9f * static_cast<float>(n));
}

// The run forms give exactly the samples and states of one Process call per sample, whatever the
// response, settled or fading, alone, as a pair or side by side in lanes.
TEST(SelectableFilter, RunsGiveExactlyTheSamplesOfProcess) {
  constexpr int kChannels = 6;  // more than one vector of lanes
  struct Case {
    const char* name;
    Response types[kChannels];  // per channel; a type change after Reset starts a fade
    bool fade;
  };
  using enum ::vantorel::dsp::FilterType;
  const Case cases[] = {
      {"low-pass", {LowPass, LowPass, LowPass, LowPass, LowPass, LowPass}, false},
      {"mixed responses", {BandPass, HighPass, Notch, LowPass, Notch, BandPass}, false},
      {"ladder among them", {LowPass, Ladder, BandPass, LowPass, HighPass, Ladder}, false},
      {"ladder pairs", {Ladder, Ladder, Ladder, LowPass, Ladder, Notch}, false},
      {"ladders only", {Ladder, Ladder, Ladder, Ladder, Ladder, Ladder}, false},
      {"fading", {HighPass, Ladder, Notch, LowPass, BandPass, LowPass}, true},
  };
  constexpr int kLength = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t count = 1; count <= kChannels; ++count) {
      SCOPED_TRACE(count);
      // Four sets of filters: one Process per sample, ProcessRun, ProcessPairRun (channels 0
      // and 1) and ProcessSideBySide over the first `count` channels.
      SelectableFilter filters[4][kChannels];
      for (auto& set : filters) {
        for (int ch = 0; ch < kChannels; ++ch) {
          SelectableFilter& f = set[ch];
          f.Prepare(kRate);
          const Response start = c.fade ? Response::LowPass : c.types[ch];
          f.Reset(FilterModelFor(start), FilterModeFor(start));
          f.Set(900.0f + 700.0f * static_cast<float>(ch), 0.2f, 0.5f, FilterModelFor(c.types[ch]),
                FilterModeFor(c.types[ch]), nullptr);
        }
      }
      float samples[4][kChannels][kLength];
      for (auto& set : samples) {
        for (int ch = 0; ch < kChannels; ++ch) {
          for (int n = 0; n < kLength; ++n) set[ch][n] = RunInput(ch, n);
        }
      }
      // Runs of uneven lengths, so a fade ends inside a run.
      for (int begin = 0; begin < kLength;) {
        const int length = std::min(kLength - begin, 13 + begin % 7);
        for (int ch = 0; ch < kChannels; ++ch) {
          for (int n = begin; n < begin + length; ++n) {
            samples[0][ch][n] = filters[0][ch].Process(samples[0][ch][n]);
          }
          filters[1][ch].ProcessRun(&samples[1][ch][begin], static_cast<std::size_t>(length));
        }
        SelectableFilter::ProcessPairRun(filters[2][0], filters[2][1], &samples[2][0][begin],
                                         &samples[2][1][begin], static_cast<std::size_t>(length));
        SelectableFilter* lanes[kChannels];
        float* channels[kChannels];
        for (int ch = 0; ch < kChannels; ++ch) {
          lanes[ch] = &filters[3][ch];
          channels[ch] = &samples[3][ch][begin];
        }
        SelectableFilter::ProcessSideBySide(lanes, channels, count,
                                            static_cast<std::size_t>(length));
        begin += length;
      }
      // The silence at the end reached the flush: the reference states became exactly 0.
      ASSERT_EQ(filters[0][3].svf.ic1eq, 0.0f);
      for (int form = 1; form < 4; ++form) {
        SCOPED_TRACE(form);
        const int checked = form == 1 ? kChannels : (form == 2 ? 2 : static_cast<int>(count));
        for (int ch = 0; ch < checked; ++ch) {
          for (int n = 0; n < kLength; ++n) {
            const float want = samples[0][ch][n];
            const float got = samples[form][ch][n];
            ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
                << "channel " << ch << " sample " << n << ": " << got << " vs " << want;
          }
          const SelectableFilter& a = filters[0][ch];
          const SelectableFilter& b = filters[form][ch];
          EXPECT_EQ(b.svf.ic1eq, a.svf.ic1eq);
          EXPECT_EQ(b.svf.ic2eq, a.svf.ic2eq);
          EXPECT_EQ(b.ladder.s4, a.ladder.s4);
          EXPECT_EQ(b.fade_remaining, a.fade_remaining);
        }
      }
    }
  }
}

// The filters' tan against the exact tangent, over the angles of cutoffs from 8 Hz to 0.475 of
// the rate and beyond the range the polynomials cover.
TEST(TanOfFilterAngle, IsTheTangentRoundedToFloat) {
  struct Case {
    float from;
    float to;
    int steps;
  };
  const Case cases[] = {
      {0.0f, 0.001f, 1000},   // the lowest cutoffs: 8 Hz at 48 kHz is an angle of 0.00052
      {0.001f, 1.0f, 20000},  // the musical range
      {1.0f, 1.4923f, 5000},  // up to 0.475 of the rate, where tan grows fastest
      {1.4923f, 1.5f, 100},   // the end of the range the polynomials cover
  };
  int off_by_one = 0;
  int total = 0;
  for (const Case& c : cases) {
    for (int i = 0; i <= c.steps; ++i) {
      const float angle = c.from + (c.to - c.from) * static_cast<float>(i) / c.steps;
      const double exact = std::tan(static_cast<double>(angle));
      const float got = TanOfFilterAngle(angle);
      const float rounded = static_cast<float>(exact);
      ++total;
      if (got == rounded) continue;
      // Only a value within a hair of a rounding boundary may round the other way.
      ASSERT_EQ(got, std::nextafter(rounded, got)) << angle;
      const double boundary = (static_cast<double>(got) + static_cast<double>(rounded)) / 2.0;
      ASSERT_LT(std::fabs(exact - boundary), 1e-10 * exact) << angle;
      ++off_by_one;
    }
  }
  EXPECT_LT(off_by_one, total / 1000) << off_by_one << " of " << total;
  // Outside the covered range, std::tan answers.
  for (const float angle : {1.5001f, 1.55f, 3.0f, -0.1f}) {
    EXPECT_EQ(TanOfFilterAngle(angle), std::tan(angle)) << angle;
  }
  EXPECT_TRUE(std::isnan(TanOfFilterAngle(std::numeric_limits<float>::quiet_NaN())));
}

// A filter run in runs (`b`, its samples `got`) against the same filter stepped sample by sample
// (`a`, `want`): the same samples (a NaN matching a NaN), settings and states.
void ExpectSameRun(const float* got, const float* want, int length, const SelectableFilter& b,
                   const SelectableFilter& a) {
  for (int n = 0; n < length; ++n) {
    ASSERT_TRUE(got[n] == want[n] || (std::isnan(got[n]) && std::isnan(want[n])))
        << "sample " << n << ": " << got[n] << " vs " << want[n];
  }
  EXPECT_EQ(b.cutoff, a.cutoff);
  EXPECT_EQ(b.resonance, a.resonance);
  EXPECT_EQ(b.drive, a.drive);
  EXPECT_EQ(b.active, a.active);
  EXPECT_EQ(b.svf.g, a.svf.g);
  EXPECT_EQ(b.svf.k, a.svf.k);
  EXPECT_EQ(b.svf.a1, a.svf.a1);
  EXPECT_EQ(b.svf.a2, a.svf.a2);
  EXPECT_EQ(b.svf.a3, a.svf.a3);
  EXPECT_EQ(b.svf.ic1eq, a.svf.ic1eq);
  EXPECT_EQ(b.svf.ic2eq, a.svf.ic2eq);
  EXPECT_EQ(b.ladder.g, a.ladder.g);
  EXPECT_EQ(b.ladder.s4, a.ladder.s4);
}

// Setting a filter (or a stereo pair) to a new cutoff (and resonance and drive) every sample over
// a run gives exactly the samples and settings of Set and Process per sample: settled, fading,
// changing type, ladder.
TEST(SelectableFilter, SetAndProcessRunGivesExactlyTheSteps) {
  using enum ::vantorel::dsp::FilterType;
  struct Case {
    const char* name;
    Response start;   // the type the filters are reset to
    Response run;     // the type the runs set
    float res;        // resonance of the runs
    bool nan_cutoff;  // one cutoff is NaN
    bool moving;      // resonance and drive move too, given per sample
  };
  const Case cases[] = {
      {"settled low-pass", LowPass, LowPass, 0.3f, false, false},
      {"settled band-pass", BandPass, BandPass, 0.8f, false, false},
      {"settled notch, no resonance", Notch, Notch, -0.5f, false, false},
      {"fading into high-pass", LowPass, HighPass, 0.5f, false, false},
      {"fading into the ladder", LowPass, Ladder, 0.5f, false, false},
      {"ladder", Ladder, Ladder, 0.7f, false, false},
      {"a NaN cutoff", LowPass, LowPass, 0.4f, true, false},
      {"settled low-pass, resonance moving", LowPass, LowPass, 0.3f, false, true},
      {"settled notch, resonance moving", Notch, Notch, 0.3f, false, true},
      {"settled high-pass, resonance moving", HighPass, HighPass, 0.6f, false, true},
      {"ladder, resonance moving", Ladder, Ladder, 0.5f, false, true},
  };
  constexpr int kLength = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool pair : {false, true}) {
      SCOPED_TRACE(pair);
      SelectableFilter steps[2];
      SelectableFilter runs[2];
      for (SelectableFilter* f : {&steps[0], &steps[1], &runs[0], &runs[1]}) {
        f->Prepare(kRate);
        f->Reset(FilterModelFor(c.start), FilterModeFor(c.start));
        // Settled at the start type with some cutoff, so the runs begin from a ready filter.
        f->Set(3000.0f, c.res, 0.0f, FilterModelFor(c.start), FilterModeFor(c.start), nullptr);
      }
      float want[2][kLength];
      float got[2][kLength];
      float cutoff[kLength];
      float res[kLength];
      float drv[kLength];
      for (int n = 0; n < kLength; ++n) {
        // Moving: a glide, held stretches (as a filter set every 4th sample holds them), a dip
        // below 0 and past the top.
        const float moved = n % 4 != 0 ? res[n - 1]
                            : n < 1200 ? c.res + 0.6f * std::sin(0.01f * static_cast<float>(n))
                                       : (n % 8 == 0 ? -0.2f : 1.3f);
        res[n] = c.moving ? moved : c.res;
        drv[n] = c.moving ? 0.1f * static_cast<float>(n / 400) : 0.0f;
        // Gliding down, holding, then jumping, and past both limits.
        cutoff[n] = n < 700   ? 20000.0f * std::exp2(-0.01f * static_cast<float>(n))
                    : n < 900 ? 300.0f
                              : (n % 3 == 0 ? 5.0f : 40000.0f - 13.0f * static_cast<float>(n));
        if (c.nan_cutoff && n == 1500) cutoff[n] = std::numeric_limits<float>::quiet_NaN();
        for (int ch = 0; ch < 2; ++ch) want[ch][n] = got[ch][n] = RunInput(ch, n);
      }
      const FilterModel model = FilterModelFor(c.run);
      const FilterMode mode = FilterModeFor(c.run);
      for (int n = 0; n < kLength; ++n) {
        if (steps[0].Set(cutoff[n], res[n], drv[n], model, mode, nullptr) && pair) {
          steps[1].Set(cutoff[n], res[n], drv[n], model, mode, &steps[0]);
        }
        want[0][n] = steps[0].Process(want[0][n]);
        if (pair) want[1][n] = steps[1].Process(want[1][n]);
      }
      for (int begin = 0; begin < kLength;) {
        const int length = std::min(kLength - begin, 5 + begin % 17);
        float* const y = pair ? got[1] + begin : nullptr;
        const auto run_length = static_cast<std::size_t>(length);
        if (c.moving) {
          SelectableFilter::SetAndProcessRun(runs[0], pair ? &runs[1] : nullptr, cutoff + begin,
                                             res + begin, drv + begin, model, mode, got[0] + begin,
                                             y, run_length);
        } else {
          SelectableFilter::SetAndProcessRun(runs[0], pair ? &runs[1] : nullptr, cutoff + begin,
                                             c.res, 0.0f, model, mode, got[0] + begin, y,
                                             run_length);
        }
        begin += length;
      }
      for (int ch = 0; ch < (pair ? 2 : 1); ++ch) {
        SCOPED_TRACE(::testing::Message() << "channel " << ch);
        ExpectSameRun(got[ch], want[ch], kLength, runs[ch], steps[ch]);
      }
    }
  }
}

// Fed channels: a channel sharing another's samples filters that one's output of the same
// sample, exactly as running the filters one after the other; empty slots stay out of it.
TEST(SelectableFilter, SideBySideFeedsAChannelTheOutputOfAnother) {
  using enum ::vantorel::dsp::FilterType;
  constexpr std::size_t kVector = FloatLanes::size();
  constexpr std::size_t kSlots = 2 * kVector;
  struct Case {
    const char* name;
    std::size_t feeder;  // slot whose output feeds the last slot
    Response feeder_type;
    Response fed_type;  // a fed ladder makes the run fall back to one filter after the other
    int run;            // samples per call; more than 16 spans blocks of the lanes
  };
  const Case cases[] = {
      {"feeder in the first vector", 0, LowPass, HighPass, 16},
      {"feeder in the same lane of the first vector", kVector - 1, LowPass, HighPass, 16},
      {"feeder in the same lane, runs over several blocks", kVector - 1, LowPass, HighPass, 37},
      {"feeder in the same vector (one by one)", kVector, BandPass, HighPass, 16},
      {"a ladder feeding (the ladders first)", 1, Ladder, HighPass, 16},
      {"a ladder fed by a ladder (one by one)", 1, Ladder, Ladder, 16},
      {"a ladder fed (one by one)", 0, LowPass, Ladder, 16},
  };
  constexpr int kLength = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectableFilter steps[kSlots];
    SelectableFilter runs[kSlots];
    std::vector<std::vector<float>> want(kSlots, std::vector<float>(kLength));
    std::vector<std::vector<float>> got = want;
    for (std::size_t i = 0; i < kSlots; ++i) {
      const Response type = i == c.feeder     ? c.feeder_type
                            : i == kSlots - 1 ? c.fed_type
                                              : (i % 2 == 0 ? LowPass : HighPass);
      for (SelectableFilter* f : {&steps[i], &runs[i]}) {
        f->Prepare(kRate);
        f->Reset(FilterModelFor(type), FilterModeFor(type));
        f->Set(500.0f + 900.0f * static_cast<float>(i), 0.4f, 0.2f, FilterModelFor(type),
               FilterModeFor(type), nullptr);
      }
      for (int n = 0; n < kLength; ++n) {
        want[i][n] = got[i][n] = RunInput(static_cast<int>(i % 3), n);
      }
    }
    const std::size_t fed = kSlots - 1;
    const std::size_t empty = kVector + 1;  // an empty slot in the second vector
    // The fed channel shares its feeder's samples: one filter after the other in place.
    SelectableFilter* filters[kSlots];
    float* channels[kSlots];
    int feed[kSlots];
    for (std::size_t i = 0; i < kSlots; ++i) {
      filters[i] = i == empty ? nullptr : &runs[i];
      channels[i] = i == fed ? got[c.feeder].data() : got[i].data();
      feed[i] = i == fed ? static_cast<int>(c.feeder) : -1;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (i == empty) continue;
      float* samples = i == fed ? want[c.feeder].data() : want[i].data();
      for (int n = 0; n < kLength; ++n) samples[n] = steps[i].Process(samples[n]);
    }
    for (int begin = 0; begin < kLength; begin += c.run) {
      float* offset[kSlots];
      for (std::size_t i = 0; i < kSlots; ++i) offset[i] = channels[i] + begin;
      SelectableFilter::ProcessSideBySide(
          filters, offset, kSlots, static_cast<std::size_t>(std::min(c.run, kLength - begin)),
          feed);
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (i == empty || i == fed) continue;
      for (int n = 0; n < kLength; ++n) {
        ASSERT_TRUE(got[i][n] == want[i][n] || (std::isnan(got[i][n]) && std::isnan(want[i][n])))
            << "slot " << i << " sample " << n;
      }
      EXPECT_EQ(runs[i].svf.ic1eq, steps[i].svf.ic1eq) << i;
    }
    EXPECT_EQ(runs[fed].svf.ic2eq, steps[fed].svf.ic2eq);
    EXPECT_EQ(runs[fed].ladder.s4, steps[fed].ladder.s4);
    for (int n = 0; n < kLength; ++n) {
      const float g = got[c.feeder][n];
      const float w = want[c.feeder][n];
      ASSERT_TRUE(g == w || (std::isnan(g) && std::isnan(w))) << "fed sample " << n;
    }
    EXPECT_EQ(runs[empty].svf.ic1eq, 0.0f);  // untouched: Reset and Set only
  }
}

// Setting a filter (or a stereo pair) only at some samples of each run, as an owner updating every
// few samples does, gives exactly the samples and settings of Set at those samples and Process per
// sample: settled, with updates that change nothing, fading, changing type, ladder, NaN.
TEST(SelectableFilter, SetAtAndProcessRunGivesExactlyTheSteps) {
  using enum ::vantorel::dsp::FilterType;
  struct Case {
    const char* name;
    Response start;   // the type the filters are reset to
    Response run;     // the type the updates set
    bool nan_cutoff;  // one update's cutoff is NaN
  };
  const Case cases[] = {
      {"settled low-pass", LowPass, LowPass, false},
      {"settled band-pass", BandPass, BandPass, false},
      {"settled notch", Notch, Notch, false},
      {"fading into high-pass", LowPass, HighPass, false},
      {"fading into the ladder", LowPass, Ladder, false},
      {"ladder", Ladder, Ladder, false},
      {"a NaN cutoff", LowPass, LowPass, true},
  };
  constexpr int kLength = 2000;
  constexpr int kRun = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool pair : {false, true}) {
      SCOPED_TRACE(pair);
      SelectableFilter steps[2];
      SelectableFilter runs[2];
      for (SelectableFilter* f : {&steps[0], &steps[1], &runs[0], &runs[1]}) {
        f->Prepare(kRate);
        f->Reset(FilterModelFor(c.start), FilterModeFor(c.start));
        f->Set(3000.0f, 0.3f, 0.0f, FilterModelFor(c.start), FilterModeFor(c.start), nullptr);
      }
      float want[2][kLength];
      float got[2][kLength];
      float cutoff[kLength];
      float res[kLength];
      float drv[kLength];
      bool updates[kLength];
      for (int n = 0; n < kLength; ++n) {
        // Every 4th sample, then every 2nd, then at uneven steps; gliding, holding (updates that
        // change nothing), a resonance below 0 and past the top, the drive alone moving.
        updates[n] =
            n < 800 ? (n + 1) % 4 == 0 : (n < 1400 ? n % 2 == 0 : n % 7 == 0 || n % 5 == 0);
        cutoff[n] = n < 600   ? 20000.0f * std::exp2(-0.01f * static_cast<float>(n))
                    : n < 900 ? 300.0f
                              : (n % 3 == 0 ? 5.0f : 40000.0f - 13.0f * static_cast<float>(n));
        res[n] = n < 1000 ? 0.3f + 0.6f * std::sin(0.01f * static_cast<float>(n / 4))
                          : (n % 8 == 0 ? -0.2f : 1.3f);
        drv[n] = 0.1f * static_cast<float>(n / 250);
        if (n >= 600 && n < 900) res[n] = 0.5f;
        if (c.nan_cutoff && n == 1512) cutoff[n] = std::numeric_limits<float>::quiet_NaN();
        for (int ch = 0; ch < 2; ++ch) want[ch][n] = got[ch][n] = RunInput(ch, n);
      }
      const FilterModel model = FilterModelFor(c.run);
      const FilterMode mode = FilterModeFor(c.run);
      for (int n = 0; n < kLength; ++n) {
        if (updates[n] && steps[0].Set(cutoff[n], res[n], drv[n], model, mode, nullptr) && pair) {
          steps[1].Set(cutoff[n], res[n], drv[n], model, mode, &steps[0]);
        }
        want[0][n] = steps[0].Process(want[0][n]);
        if (pair) want[1][n] = steps[1].Process(want[1][n]);
      }
      for (int begin = 0; begin < kLength; begin += kRun) {
        std::size_t at[kRun];
        float cutoffs[kRun];
        float resonances[kRun];
        float drives[kRun];
        std::size_t count = 0;
        for (int r = 0; r < kRun; ++r) {
          if (!updates[begin + r]) continue;
          at[count] = static_cast<std::size_t>(r);
          cutoffs[count] = cutoff[begin + r];
          resonances[count] = res[begin + r];
          drives[count++] = drv[begin + r];
        }
        SelectableFilter::SetAtAndProcessRun(runs[0], pair ? &runs[1] : nullptr, at, cutoffs,
                                             resonances, drives, count, model, mode, got[0] + begin,
                                             pair ? got[1] + begin : nullptr, kRun);
      }
      for (int ch = 0; ch < (pair ? 2 : 1); ++ch) {
        SCOPED_TRACE(::testing::Message() << "channel " << ch);
        ExpectSameRun(got[ch], want[ch], kLength, runs[ch], steps[ch]);
      }
    }
  }
}

// Several pairs run at once give each pair exactly the samples, settings and states of its own
// SetAtAndProcessRun, though the ladders share lanes (more pairs than one group of them), the
// runs differ in length (an empty one too) and in their updates, a second filter may be absent,
// and some pairs are no settled ladders.
TEST(SelectableFilter, ProcessPairRunsGivesEachPairItsOwnRun) {
  using enum ::vantorel::dsp::FilterType;
  struct Case {
    const char* name;
    Response start;  // the type the filters are reset to
    Response run;    // the type the updates set
    bool pair;
  };
  const Case cases[] = {
      {"ladder pair", Ladder, Ladder, true},
      {"ladder alone", Ladder, Ladder, false},
      {"low-pass pair", LowPass, LowPass, true},
      {"ladder pair 2", Ladder, Ladder, true},
      {"fading into the ladder", LowPass, Ladder, true},
      {"ladder pair 3", Ladder, Ladder, true},
      {"ladder pair 4", Ladder, Ladder, true},
      {"ladder alone 2", Ladder, Ladder, false},
      {"ladder pair 5", Ladder, Ladder, true},
      {"ladder pair 6", Ladder, Ladder, true},
  };
  constexpr std::size_t kPairs = std::size(cases);
  constexpr int kRounds = 60;
  constexpr int kMost = 16;
  SelectableFilter alone[kPairs][2];
  SelectableFilter together[kPairs][2];
  for (std::size_t i = 0; i < kPairs; ++i) {
    for (SelectableFilter* f : {&alone[i][0], &alone[i][1], &together[i][0], &together[i][1]}) {
      const Response t = cases[i].start;
      f->Prepare(kRate);
      f->Reset(FilterModelFor(t), FilterModeFor(t));
      f->Set(2000.0f + 300.0f * static_cast<float>(i), 0.4f, 0.2f, FilterModelFor(t),
             FilterModeFor(t), nullptr);
    }
  }
  int position[kPairs] = {};
  for (int round = 0; round < kRounds; ++round) {
    float want[kPairs][2][kMost];
    float got[kPairs][2][kMost];
    std::size_t at[kPairs][kMost];
    float cutoff[kPairs][kMost];
    float res[kPairs][kMost];
    float drv[kPairs][kMost];
    SelectableFilter::PairRun runs[kPairs];
    for (std::size_t i = 0; i < kPairs; ++i) {
      const Case& c = cases[i];
      // Lengths from 0 to 16 that differ between the pairs and the rounds.
      const auto length = static_cast<std::size_t>((round * 7 + static_cast<int>(i) * 5) % 17);
      std::size_t count = 0;
      for (std::size_t r = 0; r < length; ++r) {
        const int n = position[i] + static_cast<int>(r);
        for (int ch = 0; ch < 2; ++ch) {
          want[i][ch][r] = got[i][ch][r] = RunInput(ch + static_cast<int>(i % 2), n);
        }
        // Updates every 4th sample at each pair's own phase, some changing nothing.
        if ((n + static_cast<int>(i)) % 4 != 0) continue;
        at[i][count] = r;
        cutoff[i][count] = 200.0f + 9000.0f * (0.5f + 0.5f * std::sin(0.003f * n + i));
        res[i][count] = n % 64 < 32 ? 0.8f : 0.3f;
        drv[i][count++] = n % 96 < 48 ? 0.0f : 0.6f;
      }
      runs[i] = {&together[i][0],
                 c.pair ? &together[i][1] : nullptr,
                 at[i],
                 cutoff[i],
                 res[i],
                 drv[i],
                 count,
                 FilterModelFor(c.run),
                 FilterModeFor(c.run),
                 got[i][0],
                 c.pair ? got[i][1] : nullptr,
                 length};
      SelectableFilter::SetAtAndProcessRun(alone[i][0], c.pair ? &alone[i][1] : nullptr, at[i],
                                           cutoff[i], res[i], drv[i], count, FilterModelFor(c.run),
                                           FilterModeFor(c.run), want[i][0],
                                           c.pair ? want[i][1] : nullptr, length);
      position[i] += static_cast<int>(length);
    }
    SelectableFilter::ProcessPairRuns(runs, kPairs);
    for (std::size_t i = 0; i < kPairs; ++i) {
      SCOPED_TRACE(::testing::Message() << cases[i].name << ", round " << round);
      for (int ch = 0; ch < (cases[i].pair ? 2 : 1); ++ch) {
        SCOPED_TRACE(::testing::Message() << "channel " << ch);
        ExpectSameRun(got[i][ch], want[i][ch], static_cast<int>(runs[i].length), together[i][ch],
                      alone[i][ch]);
        EXPECT_EQ(together[i][ch].ladder.s1, alone[i][ch].ladder.s1);
        EXPECT_EQ(together[i][ch].ladder.s2, alone[i][ch].ladder.s2);
        EXPECT_EQ(together[i][ch].ladder.s3, alone[i][ch].ladder.s3);
        EXPECT_EQ(together[i][ch].ladder.feedback, alone[i][ch].ladder.feedback);
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A state that leaves the range the flush keeps and comes back within the same run: the lanes
// flush it at the very step the one-by-one filter does, not only when the run ends out of range.
TEST(SelectableFilter, SideBySideFlushesAStateThatLeavesTheRangeInsideARun) {
  using enum ::vantorel::dsp::FilterType;
  constexpr std::size_t kChannels = SelectableFilter::kSideBySide;
  constexpr int kLength = 16;
  struct Case {
    const char* name;
    std::size_t channel;  // the channel whose state passes out of range
    float cutoff;
    float resonance;
    float start_state;  // both states before the run
    int spike_at;       // the one sample of `spike`; the others are `rest`
    float spike;
    float rest;
    int rest_from;  // `rest` from this sample on, 0 before it
  };
  const Case cases[] = {
      // The low state crosses zero, within 1e-20 of it, while the input is silent; the input
      // then lifts both states back above 1e-20.
      {"tiny, first vector", 1, 3000.0f, 0.2f, 1e-19f, -1, 0.0f, 1e-18f, 8},
      {"tiny, second vector", kChannels - 1, 3000.0f, 0.2f, 1e-19f, -1, 0.0f, 1e-18f, 8},
      // A spike takes a state above 3e38, still finite; it decays back below by the end.
      {"huge, first vector", 2, 16000.0f, 0.6f, 1.0f, 3, 1.9e38f, 0.0f, kLength},
      {"huge, second vector", kChannels - 2, 16000.0f, 0.6f, 1.0f, 3, 1.9e38f, 0.0f, kLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectableFilter steps[kChannels];
    SelectableFilter lanes[kChannels];
    float want[kChannels][kLength];
    float got[kChannels][kLength];
    for (std::size_t i = 0; i < kChannels; ++i) {
      const bool edge = i == c.channel;
      for (SelectableFilter* f : {&steps[i], &lanes[i]}) {
        f->Prepare(kRate);
        f->Reset(FilterModelFor(LowPass), FilterModeFor(LowPass));
        f->Set(edge ? c.cutoff : 700.0f + 300.0f * static_cast<float>(i), edge ? c.resonance : 0.3f,
               0.0f, FilterModelFor(LowPass), FilterModeFor(LowPass), nullptr);
        f->svf.ic1eq = edge ? c.start_state : 0.25f;
        f->svf.ic2eq = edge ? c.start_state : -0.5f;
      }
      for (int n = 0; n < kLength; ++n) {
        float x = RunInput(static_cast<int>(i), n);
        if (edge) x = n == c.spike_at ? c.spike : (n >= c.rest_from ? c.rest : 0.0f);
        want[i][n] = got[i][n] = x;
      }
    }
    // The same steps without the flush, so the case cannot pass unless the flush happens
    // inside the run and changes what follows, while the last states are back in range.
    TptStateVariableFilter unflushed = steps[c.channel].svf;
    float s1 = unflushed.ic1eq;
    float s2 = unflushed.ic2eq;
    bool differs = false;
    for (std::size_t i = 0; i < kChannels; ++i) {
      for (int n = 0; n < kLength; ++n) want[i][n] = steps[i].Process(want[i][n]);
    }
    for (int n = 0; n < kLength; ++n) {
      const float e = got[c.channel][n] - s2;
      const float band = unflushed.a1 * s1 + unflushed.a2 * e;
      const float low = s2 + unflushed.a2 * s1 + unflushed.a3 * e;
      s1 = 2.0f * band - s1;
      s2 = 2.0f * low - s2;
      differs = differs || low != want[c.channel][n];
    }
    ASSERT_TRUE(differs);
    ASSERT_EQ(FlushState(s1), s1);
    ASSERT_EQ(FlushState(s2), s2);
    SelectableFilter* filters[kChannels];
    float* channels[kChannels];
    for (std::size_t i = 0; i < kChannels; ++i) {
      filters[i] = &lanes[i];
      channels[i] = got[i];
    }
    SelectableFilter::ProcessSideBySide(filters, channels, kChannels, kLength);
    for (std::size_t i = 0; i < kChannels; ++i) {
      for (int n = 0; n < kLength; ++n) {
        ASSERT_EQ(got[i][n], want[i][n]) << "channel " << i << " sample " << n;
      }
      EXPECT_EQ(lanes[i].svf.ic1eq, steps[i].svf.ic1eq) << i;
      EXPECT_EQ(lanes[i].svf.ic2eq, steps[i].svf.ic2eq) << i;
    }
  }
}

TEST(SelectableFilter, SideBySideLaddersAtRestBesideOnesThatNeedTheFlush) {
  // Ladders at rest (all states exactly 0, silent input) step without the flush; beside them a
  // ladder that takes a NaN inside the run must still be flushed as Process flushes it. Three
  // ladders leave idle lanes in one vector, six fill part of a second.
  constexpr int kLength = 16;
  for (const std::size_t count : {std::size_t{3}, std::size_t{6}}) {
    SCOPED_TRACE(testing::Message() << count << " ladders");
    SelectableFilter steps[6];
    SelectableFilter lanes[6];
    float want[6][kLength];
    float got[6][kLength];
    for (std::size_t i = 0; i < count; ++i) {
      const bool resting = i % 3 == 0;
      const bool hit = i % 3 == 1;
      for (SelectableFilter* f : {&steps[i], &lanes[i]}) {
        f->Prepare(kRate);
        f->Reset(FilterModel::Ladder, FilterMode::LowPass);
        f->Set(900.0f + 700.0f * static_cast<float>(i), 0.6f, 0.2f, FilterModel::Ladder,
               FilterMode::LowPass, nullptr);
      }
      for (int n = 0; n < kLength; ++n) {
        float x = resting ? 0.0f : RunInput(static_cast<int>(i), n + 1);
        if (hit && n == 6) x = std::numeric_limits<float>::quiet_NaN();
        want[i][n] = got[i][n] = x;
      }
      for (int n = 0; n < kLength; ++n) want[i][n] = steps[i].Process(want[i][n]);
      if (hit) {
        // The case holds only if the flush happened: Process left finite states after the NaN.
        ASSERT_TRUE(std::isfinite(steps[i].ladder.s1) && std::isfinite(steps[i].ladder.s4));
      }
    }
    SelectableFilter* filters[6];
    float* channels[6];
    for (std::size_t i = 0; i < count; ++i) {
      filters[i] = &lanes[i];
      channels[i] = got[i];
    }
    SelectableFilter::ProcessSideBySide(filters, channels, count, kLength);
    for (std::size_t i = 0; i < count; ++i) {
      for (int n = 0; n < kLength; ++n) {
        ASSERT_TRUE(got[i][n] == want[i][n] || (std::isnan(got[i][n]) && std::isnan(want[i][n])))
            << "channel " << i << " sample " << n << ": " << got[i][n] << " vs " << want[i][n];
      }
      EXPECT_EQ(lanes[i].ladder.s1, steps[i].ladder.s1) << i;
      EXPECT_EQ(lanes[i].ladder.s2, steps[i].ladder.s2) << i;
      EXPECT_EQ(lanes[i].ladder.s3, steps[i].ladder.s3) << i;
      EXPECT_EQ(lanes[i].ladder.s4, steps[i].ladder.s4) << i;
    }
  }
}

}  // namespace
}  // namespace vantorel::dsp
