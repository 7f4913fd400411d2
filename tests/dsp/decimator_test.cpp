#include "dsp/decimator.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vantorel::dsp {
namespace {

using test::kPi;

using Frames = FrameDecimator<6>;
constexpr std::size_t kLanes = Frames::kLanes;

// The filter over a channel's plain list of sub-samples, for the output at sub-sample `t` (the
// last of its base sample); inputs before the first count as silence.
struct Reference {
  std::uint64_t taps = 1;
  float coefficients[kDecimatorMaxTaps] = {};

  explicit Reference(std::uint32_t factor) { taps = DesignDecimatorFilter(factor, coefficients); }

  static float At(const std::vector<float>& x, std::size_t t, std::uint64_t k) {
    return k > t ? 0.0f : x[t - k];
  }

  // Coefficient 0 meets the newest input; summed exactly in tap order.
  double Exact(const std::vector<float>& x, std::size_t t) const {
    double sum = 0.0;
    for (std::uint64_t k = 0; k < taps; ++k) sum += double{coefficients[k]} * At(x, t, k);
    return sum;
  }

  // The lane sum's own float operations, one lane at a time: pair k (taps k and taps - 1 - k)
  // adds into running sum k % 4, the middle tap into sum 3, then (0 + 1) + (2 + 3). The end pair
  // (pair 0, window residue) is left out.
  float InLaneOrder(const std::vector<float>& x, std::size_t t) const {
    if (taps == 1) return At(x, t, 0);
    const std::uint64_t pairs = taps / 2;
    float sum[4] = {};
    for (std::uint64_t k = 1; k < pairs; ++k) {
      sum[k % 4] += coefficients[k] * (At(x, t, k) + At(x, t, taps - 1 - k));
    }
    sum[3] += coefficients[pairs] * At(x, t, pairs);
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
  }
};

// Pushes `inputs` (one list of sub-samples per channel) in runs of `run` and returns every base
// sample's output, channel by channel.
std::vector<std::array<float, 6>> Decimate(Frames& frames,
                                           const std::array<std::vector<float>, 6>& inputs,
                                           std::size_t run) {
  std::vector<std::array<float, 6>> outputs;
  for (std::size_t start = 0; start < inputs[0].size(); start += run) {
    const std::size_t length = std::min(run, inputs[0].size() - start);
    float chunk[6][16] = {};
    for (std::size_t c = 0; c < 6; ++c) {
      for (std::size_t r = 0; r < length; ++r) chunk[c][r] = inputs[c][start + r];
    }
    frames.Reserve(length);
    frames.PushRun(chunk, length);
    while (frames.Pending() > 0) {
      const std::size_t count = std::min(frames.Pending(), kLanes);
      Frames::Lanes lanes[6];
      frames.Output(lanes, 6);
      frames.Advance(count);
      for (std::size_t j = 0; j < count; ++j) {
        outputs.push_back(
            {lanes[0][j], lanes[1][j], lanes[2][j], lanes[3][j], lanes[4][j], lanes[5][j]});
      }
    }
  }
  return outputs;
}

TEST(FrameDecimator, FactorsAreBroughtIntoRange) {
  struct Case {
    std::uint32_t requested;
    std::uint32_t factor;
    std::uint64_t taps;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 31}, {3, 3, 47}, {4, 4, 47}, {9, 4, 47}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Frames frames;
    frames.Prepare(c.requested);
    EXPECT_EQ(frames.factor, c.factor);
    EXPECT_EQ(frames.taps, c.taps);
  }
}

TEST(FrameDecimator, DcPassesAtUnityGainAtEveryFactor) {
  for (const std::uint32_t factor : {2u, 3u, 4u}) {
    SCOPED_TRACE(factor);
    Frames frames;
    frames.Prepare(factor);
    std::array<std::vector<float>, 6> inputs;
    for (auto& channel : inputs) channel.assign(200, 0.75f);
    inputs[1].assign(200, -0.5f);
    const auto outputs = Decimate(frames, inputs, 16);
    ASSERT_EQ(outputs.size(), 200u / factor);
    EXPECT_NEAR(outputs.back()[0], 0.75f, 1e-6f);
    EXPECT_NEAR(outputs.back()[1], -0.5f, 1e-6f);
  }
}

TEST(FrameDecimator, FactorOneIsAPlainPassThrough) {
  Frames frames;
  frames.Prepare(0);
  std::array<std::vector<float>, 6> inputs;
  for (std::size_t c = 0; c < 6; ++c) {
    inputs[c] = {0.3f, -0.8f, 1.0f, 0.125f * static_cast<float>(c), -1e-3f};
  }
  const auto outputs = Decimate(frames, inputs, 3);
  ASSERT_EQ(outputs.size(), 5u);
  for (std::size_t n = 0; n < 5; ++n) {
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(outputs[n][c], inputs[c][n]) << n << " " << c;
  }
}

// Gain for a sine at `cycles` per oversampled sample.
double Gain(std::uint32_t factor, double cycles) {
  Frames frames;
  frames.Prepare(factor);
  std::array<std::vector<float>, 6> inputs;
  for (auto& channel : inputs) channel.assign(8000, 0.0f);
  for (int n = 0; n < 8000; ++n)
    inputs[0][n] = static_cast<float>(std::sin(2.0 * kPi * cycles * n));
  const auto outputs = Decimate(frames, inputs, 16);
  double peak = 0.0;
  for (std::size_t m = 400 / factor; m < outputs.size(); ++m) {
    peak = std::max(peak, std::fabs(double{outputs[m][0]}));
  }
  return peak;
}

TEST(FrameDecimator, KeepsTheAudibleBandAndRejectsWhatWouldAlias) {
  // At 2x from 96 kHz: 10 kHz passes within 0.1 dB; 40 kHz, which would fold to 8 kHz, is
  // at least 60 dB down. At 4x from 192 kHz: 10 kHz passes, 80 kHz is 60 dB down.
  EXPECT_NEAR(Gain(2, 10000.0 / 96000.0), 1.0, 0.012);
  EXPECT_LT(20.0 * std::log10(Gain(2, 40000.0 / 96000.0)), -60.0);
  EXPECT_NEAR(Gain(4, 10000.0 / 192000.0), 1.0, 0.012);
  EXPECT_LT(20.0 * std::log10(Gain(4, 80000.0 / 192000.0)), -60.0);
}

// Pushed in runs of every length and read in lane groups of every size, across many refills
// of its rows, each channel comes out as the lane-order sum over that channel's own inputs, to
// the last bit, for every factor: a tap read from the wrong place or a sum added in another
// order shows.
TEST(FrameDecimator, GivesEachChannelItsOwnLaneOrderSumForAnyRunAndGroup) {
  for (const std::uint32_t factor : {0u, 1u, 2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(factor);
    Frames frames;
    frames.Prepare(factor);
    const Reference reference(frames.factor);
    ASSERT_EQ(frames.taps, reference.taps);
    std::array<std::vector<float>, 6> inputs;
    std::size_t checked = 0;
    std::uint32_t sub = 0;
    int n = 0;
    for (int run = 0; run < 300; ++run) {
      const auto length = static_cast<std::size_t>(1 + (run * 7) % 16);
      frames.Reserve(length);
      float run_inputs[6][16] = {};
      for (std::size_t r = 0; r < length; ++r, ++n) {
        for (std::size_t c = 0; c < 6; ++c) {
          run_inputs[c][r] =
              static_cast<float>(std::sin(0.07 * (c + 1) * n + c)) * (c < 2 ? 1.0f : 0.4f);
        }
        if (n % 53 == 0) run_inputs[3][r] = 0.0f;
        for (std::size_t c = 0; c < 6; ++c) inputs[c].push_back(run_inputs[c][r]);
        if (++sub == frames.factor) sub = 0;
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
      // Read a group now and then, sometimes all that is pending, sometimes a part of it; every
      // fifth run reads nothing, so more than a lane group waits through the next refill.
      while (run % 5 != 4 &&
             (frames.Pending() >= kLanes || (run % 3 == 0 && frames.Pending() > 0))) {
        const std::size_t count = std::min(frames.Pending(), kLanes);
        const std::size_t used = run % 4 < 2 ? 6 : 4;
        Frames::Lanes lanes[6];
        frames.Output(lanes, used);
        frames.Advance(count);
        for (std::size_t j = 0; j < count; ++j, ++checked) {
          const std::size_t t = (checked + 1) * frames.factor - 1;
          for (std::size_t c = 0; c < used; ++c) {
            ASSERT_EQ(float{lanes[c][j]}, reference.InLaneOrder(inputs[c], t))
                << "frame " << checked << " channel " << c;
          }
        }
      }
    }
    EXPECT_GT(checked, 400u);
  }
}

// Stretches that leave the last pair out of the pushes (its inputs then equal to the pair before
// it) and catch it up afterwards: from then on the pair comes out as if every input had been
// pushed, to the last bit, for every factor, run length and refill.
TEST(FrameDecimator, LeftOutChannelsCatchUpWithTheChannelsTheyCopied) {
  for (const std::uint32_t factor : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(factor);
    Frames frames;
    frames.Prepare(factor);
    const Reference reference(frames.factor);
    std::array<std::vector<float>, 6> inputs;
    std::size_t checked = 0;
    int n = 0;
    for (int run = 0; run < 400; ++run) {
      const auto length = static_cast<std::size_t>(1 + (run * 5) % 16);
      // Runs 10 to 19 of every 30 leave the pair out, and now and then one or two runs: a short
      // stretch, refills inside it included, still lies in the windows read after it.
      const bool left_out = (run % 30 >= 10 && run % 30 < 20) || run % 7 == 3 || run % 11 < 2;
      if (!left_out) frames.CatchUp(2);
      frames.Reserve(length);
      float run_inputs[6][16] = {};
      for (std::size_t r = 0; r < length; ++r, ++n) {
        for (std::size_t c = 0; c < 6; ++c) {
          run_inputs[c][r] = static_cast<float>(std::sin(0.09 * (c + 1) * n + c));
        }
        if (left_out) {
          run_inputs[4][r] = run_inputs[2][r];
          run_inputs[5][r] = run_inputs[3][r];
        }
        for (std::size_t c = 0; c < 6; ++c) inputs[c].push_back(run_inputs[c][r]);
      }
      if (left_out) {
        // What the left-out pair would have pushed must not matter.
        for (std::size_t r = 0; r < 16; ++r) run_inputs[4][r] = run_inputs[5][r] = 1e6f;
        frames.PushRun(run_inputs, length, 4);
      } else {
        frames.PushRun(run_inputs, length);
      }
      const std::size_t used = left_out ? 4 : 6;
      while (frames.Pending() >= kLanes) {
        Frames::Lanes lanes[6];
        frames.Output(lanes, used);
        frames.Advance(kLanes);
        for (std::size_t j = 0; j < kLanes; ++j, ++checked) {
          const std::size_t t = (checked + 1) * frames.factor - 1;
          for (std::size_t c = 0; c < used; ++c) {
            ASSERT_EQ(float{lanes[c][j]}, reference.InLaneOrder(inputs[c], t))
                << "frame " << checked << " channel " << c;
          }
        }
      }
    }
    EXPECT_GT(checked, 400u);
  }
}

// Summed in float with the taps paired, the outputs stay within float rounding of the exact
// double sum for every factor.
TEST(FrameDecimator, LaneOutputsStayWithinFloatRoundingOfTheExactSum) {
  for (const std::uint32_t factor : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(factor);
    Frames frames;
    frames.Prepare(factor);
    const Reference reference(factor);
    std::array<std::vector<float>, 6> inputs;
    for (int n = 0; n < 1200; ++n) {
      for (std::size_t c = 0; c < 6; ++c) {
        inputs[c].push_back(static_cast<float>(std::sin(0.05 * (c + 1) * n + c)) *
                            (c % 2 == 0 ? 1.0f : 0.3f));
      }
    }
    const auto outputs = Decimate(frames, inputs, 16);
    ASSERT_EQ(outputs.size(), 1200u / factor);
    double worst = 0.0;
    for (std::size_t m = 0; m < outputs.size(); ++m) {
      for (std::size_t c = 0; c < 6; ++c) {
        const double exact = reference.Exact(inputs[c], (m + 1) * factor - 1);
        worst = std::max(worst, std::fabs(double{outputs[m][c]} - exact));
      }
    }
    EXPECT_LT(worst, 1e-6);
  }
}

// The lane sums leave the end pair out: the window is zero at both ends, so their stored
// coefficients must be rounding residue that no float sum of the other taps can resolve.
TEST(FrameDecimator, EndCoefficientsAreOnlyWindowResidue) {
  for (const std::uint32_t factor : {2u, 3u, 4u}) {
    SCOPED_TRACE(factor);
    float coefficients[kDecimatorMaxTaps] = {};
    const std::uint64_t taps = DesignDecimatorFilter(factor, coefficients);
    ASSERT_GT(taps, 2u);
    const float middle = coefficients[taps / 2];
    EXPECT_GT(middle, 0.2f);
    EXPECT_LT(std::fabs(coefficients[0]), 1e-15f * middle);
    EXPECT_LT(std::fabs(coefficients[taps - 1]), 1e-15f * middle);
    // The next pair in is what the sums start from, and it is not negligible.
    EXPECT_GT(std::fabs(coefficients[1]), 1e-7f * middle);
  }
}

TEST(FrameDecimator, ResetClearsTheHistory) {
  Frames frames;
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
  Frames::Lanes lanes[6];
  frames.Output(lanes, 6);
  for (const auto& channel : lanes) EXPECT_EQ(float{channel[0]}, 0.0f);
}

}  // namespace
}  // namespace vantorel::dsp
