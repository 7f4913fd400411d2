#include "dsp/decimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantorel::dsp {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(OversamplingDecimator, DcPassesAtUnityGainAtEveryFactor) {
  for (const std::uint32_t factor : {2u, 3u, 4u}) {
    SCOPED_TRACE(factor);
    OversamplingDecimator d;
    d.Prepare(factor);
    for (int n = 0; n < 200; ++n) d.Push(0.75f);
    EXPECT_NEAR(d.Output(), 0.75f, 1e-6f);
  }
}

TEST(OversamplingDecimator, FactorsAreBroughtIntoRange) {
  struct Case {
    std::uint32_t requested;
    std::uint32_t factor;
    std::uint64_t taps;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 31}, {3, 3, 47}, {4, 4, 47}, {9, 4, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    OversamplingDecimator d;
    d.Prepare(c.requested);
    EXPECT_EQ(d.factor, c.factor);
    EXPECT_EQ(d.taps, c.taps);
  }
}

TEST(OversamplingDecimator, FactorOneIsAPlainPassThrough) {
  OversamplingDecimator d;
  d.Prepare(0);
  for (const float x : {0.3f, -0.8f, 1.0f}) {
    d.Push(x);
    EXPECT_EQ(d.Output(), x);
  }
}

// Gain for a sine at `cycles` per oversampled sample, read once per `factor` pushes.
double Gain(std::uint32_t factor, double cycles) {
  OversamplingDecimator d;
  d.Prepare(factor);
  double peak = 0.0;
  for (int n = 0; n < 8000; ++n) {
    d.Push(static_cast<float>(std::sin(2.0 * kPi * cycles * n)));
    if (n > 400 && n % factor == 0) peak = std::max(peak, std::fabs(double{d.Output()}));
  }
  return peak;
}

TEST(OversamplingDecimator, KeepsTheAudibleBandAndRejectsWhatWouldAlias) {
  // At 2x from 96 kHz: 10 kHz passes within 0.1 dB; 40 kHz, which would fold to 8 kHz, is
  // at least 60 dB down. At 4x from 192 kHz: 10 kHz passes, 80 kHz is 60 dB down.
  EXPECT_NEAR(Gain(2, 10000.0 / 96000.0), 1.0, 0.012);
  EXPECT_LT(20.0 * std::log10(Gain(2, 40000.0 / 96000.0)), -60.0);
  EXPECT_NEAR(Gain(4, 10000.0 / 192000.0), 1.0, 0.012);
  EXPECT_LT(20.0 * std::log10(Gain(4, 80000.0 / 192000.0)), -60.0);
}

TEST(OversamplingDecimator, ResetClearsTheHistory) {
  OversamplingDecimator d;
  d.Prepare(2);
  for (int n = 0; n < 50; ++n) d.Push(1.0f);
  d.Reset();
  EXPECT_EQ(d.Output(), 0.0f);
  d.Push(0.0f);
  EXPECT_EQ(d.Output(), 0.0f);
}

TEST(DecimatorBank, EachChannelMatchesADecimatorOfItsOwnExactly) {
  for (const std::uint32_t factor : {1u, 2u, 4u}) {
    SCOPED_TRACE(factor);
    DecimatorBank<3> bank;
    bank.Prepare(factor);
    OversamplingDecimator single[3];
    for (OversamplingDecimator& d : single) d.Prepare(factor);
    for (int n = 0; n < 300; ++n) {
      const float frame[3] = {static_cast<float>(std::sin(0.37 * n)),
                              static_cast<float>(std::cos(1.9 * n)), n % 7 == 0 ? 1.0f : -0.25f};
      bank.Push(frame);
      for (int c = 0; c < 3; ++c) single[c].Push(frame[c]);
      float out[3];
      bank.Output(out);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(out[c], single[c].Output()) << n << " " << c;
    }
  }
}

TEST(DecimatorBank, BanksPushedInStepGiveTheirOwnOutputsInOnePass) {
  for (const std::uint32_t factor : {1u, 2u, 4u}) {
    SCOPED_TRACE(factor);
    DecimatorBank<2> a;
    DecimatorBank<4> b;
    a.Prepare(factor);
    b.Prepare(factor);
    for (int n = 0; n < 200; ++n) {
      const float x = static_cast<float>(std::sin(0.21 * n));
      const float y = n % 5 == 0 ? 0.5f : -0.125f;
      const float frame_a[2] = {x, y};
      const float frame_b[4] = {y, x, -x, 0.25f * x};
      a.Push(frame_a);
      b.Push(frame_b);
      float own_a[2];
      float own_b[4];
      a.Output(own_a);
      b.Output(own_b);
      float all_a[2];
      float all_b[4];
      OutputInStep<4>(a, b, all_a, all_b);
      float lead_a[2];
      float lead_b[4] = {9.0f, 9.0f, 9.0f, 9.0f};
      OutputInStep<2>(a, b, lead_a, lead_b);
      for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(all_a[c], own_a[c]) << n;
        ASSERT_EQ(lead_a[c], own_a[c]) << n;
        ASSERT_EQ(lead_b[c], own_b[c]) << n;
      }
      for (int c = 0; c < 4; ++c) ASSERT_EQ(all_b[c], own_b[c]) << n;
    }
  }
}

// The lane sum pairs the taps that share a coefficient and adds in float: it stays within float
// rounding of the exact double sum for every factor and every count of channels it is asked for.
TEST(DecimatorBank, LaneOutputsStayWithinFloatRoundingOfTheExactSum) {
  for (const std::uint32_t factor : {1u, 2u, 3u, 4u}) {
    for (const std::size_t used :
         {std::size_t{1}, std::size_t{4}, std::size_t{6}, std::size_t{8}}) {
      SCOPED_TRACE(::testing::Message() << "factor " << factor << ", " << used << " channels");
      DecimatorBank<8> bank;
      bank.Prepare(factor);
      double worst = 0.0;
      for (int n = 0; n < 400; ++n) {
        float frame[8];
        for (int c = 0; c < 8; ++c) {
          frame[c] =
              static_cast<float>(std::sin(0.05 * (c + 1) * n + c)) * (c % 2 == 0 ? 1.0f : 0.3f);
        }
        bank.Push(frame);
        float exact[8];
        bank.Output(exact);
        float lanes[8];
        bank.OutputInLanes(lanes, used);
        for (std::size_t c = 0; c < used; ++c) {
          worst = std::max(worst, static_cast<double>(std::fabs(lanes[c] - exact[c])));
        }
      }
      EXPECT_LT(worst, 1e-6);
    }
  }
}

// Pushed in runs of every length and read in lane groups of every size, across many refills
// of its rows, the frame decimator gives the same numbers as the bank's lane sum, channel by
// channel, for every factor.
TEST(FrameDecimator, GivesTheBankLaneOutputsForAnyRunAndGroup) {
  using Frames = FrameDecimator<6>;
  constexpr std::size_t kLanes = Frames::kLanes;
  for (const std::uint32_t factor : {0u, 1u, 2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(factor);
    DecimatorBank<8> bank;
    bank.Prepare(factor);
    Frames frames;
    frames.Prepare(factor);
    ASSERT_EQ(frames.factor, bank.factor);
    ASSERT_EQ(frames.taps, bank.taps);
    std::vector<std::array<float, 6>> expected;
    std::size_t checked = 0;
    std::uint32_t sub = 0;
    int n = 0;
    for (int run = 0; run < 300; ++run) {
      const auto length = static_cast<std::size_t>(1 + (run * 7) % 16);
      frames.Reserve(length);
      float run_inputs[6][16] = {};
      for (std::size_t r = 0; r < length; ++r, ++n) {
        float row[8] = {};
        for (int c = 0; c < 6; ++c) {
          row[c] = static_cast<float>(std::sin(0.07 * (c + 1) * n + c)) * (c < 2 ? 1.0f : 0.4f);
          run_inputs[c][r] = row[c];
        }
        if (n % 53 == 0) row[3] = run_inputs[3][r] = 0.0f;
        bank.Push(row);
        if (++sub == bank.factor) {
          sub = 0;
          float out[8];
          bank.OutputInLanes(out, 8);
          expected.push_back({out[0], out[1], out[2], out[3], out[4], out[5]});
        }
      }
      // Half the runs one sub-sample at a time, half whole.
      if (run % 2 == 0) {
        frames.PushRun(run_inputs, length);
      } else {
        for (std::size_t r = 0; r < length; ++r) {
          const float one[6][1] = {{run_inputs[0][r]}, {run_inputs[1][r]}, {run_inputs[2][r]},
                                   {run_inputs[3][r]}, {run_inputs[4][r]}, {run_inputs[5][r]}};
          frames.PushRun(one, 1);
        }
      }
      ASSERT_EQ(frames.Phase(), sub);
      // Read a group now and then, sometimes all that is pending, sometimes a part of it.
      while (frames.Pending() >= kLanes || (run % 3 == 0 && frames.Pending() > 0)) {
        const std::size_t count = std::min(frames.Pending(), kLanes);
        const std::size_t used = run % 4 < 2 ? 6 : 4;
        Frames::Lanes lanes[6];
        frames.Output(lanes, used);
        frames.Advance(count);
        for (std::size_t j = 0; j < count; ++j, ++checked) {
          for (std::size_t c = 0; c < used; ++c) {
            ASSERT_EQ(float{lanes[c][j]}, expected[checked][c])
                << "frame " << checked << " channel " << c;
          }
        }
      }
    }
    EXPECT_GT(checked, 400u);
  }
}

TEST(FrameDecimator, ResetClearsTheHistory) {
  FrameDecimator<6> frames;
  frames.Prepare(2);
  float ones[6][16];
  for (auto& channel : ones) {
    for (float& v : channel) v = 1.0f;
  }
  frames.Reserve(16);
  frames.PushRun(ones, 16);
  EXPECT_EQ(frames.Pending(), 8u);
  frames.Reset();
  EXPECT_EQ(frames.Pending(), 0u);
  EXPECT_EQ(frames.Phase(), 0u);
  const float zeros[6][2] = {};
  frames.Reserve(2);
  frames.PushRun(zeros, 2);
  ASSERT_EQ(frames.Pending(), 1u);
  FrameDecimator<6>::Lanes lanes[6];
  frames.Output(lanes, 6);
  for (const auto& channel : lanes) EXPECT_EQ(float{channel[0]}, 0.0f);
}

}  // namespace
}  // namespace vantorel::dsp
