/*
 * Pins the FFT helpers' conventions. ForwardFft works in place on separate real and imaginary
 * arrays, with a negative exponent and no 1/n scaling, and it leaves lengths that are not a power
 * of two untouched. WindowedFft applies a Hann window and pads a short frame with zeros.
 * PowerOfTwoAbove returns the next power of two strictly greater than its argument.
 */
#include "analysis/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vantorel::analysis {
namespace {

TEST(ForwardFft, MatchesTheDirectTransformWithNegativeExponentAndNoScaling) {
  for (std::size_t n : {1u, 2u, 8u, 64u, 512u}) {
    SCOPED_TRACE(n);
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
      re[i] = std::sin(0.37 * static_cast<double>(i * i) + 1.0);
      im[i] = std::cos(1.3 * static_cast<double>(i)) * 0.25;
    }
    std::vector<double> expected_re(n, 0.0), expected_im(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t i = 0; i < n; ++i) {
        // Reducing k·i modulo n before scaling keeps the angle small, so the direct reference sum
        // stays accurate up to n = 512.
        const double angle =
            -2.0 * std::numbers::pi * static_cast<double>(k * i % n) / static_cast<double>(n);
        expected_re[k] += re[i] * std::cos(angle) - im[i] * std::sin(angle);
        expected_im[k] += re[i] * std::sin(angle) + im[i] * std::cos(angle);
      }
    }
    ForwardFft(re, im);
    for (std::size_t k = 0; k < n; ++k) {
      // The tolerance grows with n, as the rounding error of the O(n²) reference sum does.
      EXPECT_NEAR(re[k], expected_re[k], 1e-9 * static_cast<double>(n)) << k;
      EXPECT_NEAR(im[k], expected_im[k], 1e-9 * static_cast<double>(n)) << k;
    }
  }
}

// A length of 3 must come back unchanged, neither transformed nor padded.
TEST(ForwardFft, LeavesLengthsThatAreNotAPowerOfTwoAlone) {
  std::vector<double> re = {1.0, 2.0, 3.0};
  std::vector<double> im = {0.0, 0.0, 0.0};
  ForwardFft(re, im);
  EXPECT_EQ(re, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(WindowedFft, WindowsAFrameAndPadsPastTheEndWithZeros) {
  // A constant frame through a Hann window of 16 has the window's sum as its DC bin.
  const std::vector<float> ones(10, 1.0f);
  WindowedFft fft(16);
  fft.Transform(ones, 0);
  std::vector<double> window(16);
  FillHannWindow(window);
  double sum = 0.0;
  // Only the first 10 of the 16 window taps meet samples; the other 6 fall on zero padding, so
  // they add nothing to the DC bin.
  for (std::size_t k = 0; k < 10; ++k) sum += window[k];
  EXPECT_NEAR(fft.Magnitude(0), sum, 1e-12);
  // The window is zero at both ends, the last tap only within rounding.
  EXPECT_DOUBLE_EQ(window.front(), 0.0);
  EXPECT_NEAR(window.back(), 0.0, 1e-15);
}

// An exact power still moves up, so 256 gives 512, and 0 gives 1.
TEST(PowerOfTwoAbove, IsStrictlyGreater) {
  EXPECT_EQ(PowerOfTwoAbove(0), 1u);
  EXPECT_EQ(PowerOfTwoAbove(255), 256u);
  EXPECT_EQ(PowerOfTwoAbove(256), 512u);
}

}  // namespace
}  // namespace vantorel::analysis
