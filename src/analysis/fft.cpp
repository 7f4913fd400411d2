/*
 * Provides the spectral analysis these files share. ForwardFft is an in-place radix-2 transform
 * that reorders by bit reversal and then runs butterflies, doubling the length each pass.
 * FillHannWindow writes a symmetric Hann taper. WindowedFft owns a window and two work arrays of
 * one size: Transform copies a frame into them, tapered, and transforms it in place. Power and
 * Magnitude then read single bins of that latest frame.
 */
#include "analysis/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace vantorel::analysis {

bool IsPowerOfTwo(std::size_t n) {
  // n & (n − 1) clears the lowest set bit, which leaves zero only for a single bit: 8 & 7 = 0, but
  // 12 & 11 = 8.
  return n != 0 && (n & (n - 1)) == 0;
}

std::size_t PowerOfTwoAbove(std::size_t n) {
  std::size_t p = 1;
  while (p <= n) p <<= 1;
  return p;
}

void ForwardFft(std::span<double> re, std::span<double> im) {
  const std::size_t n = re.size();
  if (im.size() != n || !IsPowerOfTwo(n)) return;

  // j is kept as the bit reversal of i by adding 1 from the top bit with the carry moving
  // downward. For n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only when i < j exchanges each
  // pair once.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }

  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const double step_re = std::cos(angle);
    const double step_im = std::sin(angle);
    const std::size_t half = len / 2;
    for (std::size_t start = 0; start < n; start += len) {
      double w_re = 1.0;
      double w_im = 0.0;
      for (std::size_t k = 0; k < half; ++k) {
        const std::size_t a = start + k;
        const std::size_t b = a + half;
        // Written out rather than std::complex: its multiplication guards infinities through a
        // slow library call that finite spectra never need.
        const double v_re = re[b] * w_re - im[b] * w_im;
        const double v_im = re[b] * w_im + im[b] * w_re;
        re[b] = re[a] - v_re;
        im[b] = im[a] - v_im;
        re[a] += v_re;
        im[a] += v_im;
        // next_re is a temporary because w_re is still needed to compute the new w_im.
        const double next_re = w_re * step_re - w_im * step_im;
        w_im = w_re * step_im + w_im * step_re;
        w_re = next_re;
      }
    }
  }
}

void FillHannWindow(std::span<double> window) {
  const std::size_t n = window.size();
  // With n < 2 the denominator n − 1 would be zero, so windows of 0 or 1 samples are left flat.
  if (n < 2) {
    for (double& w : window) w = 1.0;
    return;
  }
  const double denominator = static_cast<double>(n - 1);
  for (std::size_t k = 0; k < n; ++k) {
    // Both endpoints are 0 and the middle is 1; for N = 5 the window is 0, 0.5, 1, 0.5, 0.
    window[k] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / denominator);
  }
}

WindowedFft::WindowedFft(std::size_t size) : window_(size), re_(size), im_(size) {
  FillHannWindow(window_);
}

void WindowedFft::Transform(std::span<const float> samples, std::size_t start) {
  const std::size_t size = window_.size();
  for (std::size_t k = 0; k < size; ++k) {
    const std::size_t index = start + k;
    const double x = index < samples.size() ? static_cast<double>(samples[index]) : 0.0;
    re_[k] = x * window_[k];
    // The imaginary part is reset for every frame, because the previous transform overwrote it.
    im_[k] = 0.0;
  }
  // When size is not a power of two, the call changes nothing, and the bins keep the windowed
  // samples.
  ForwardFft(re_, im_);
}

double WindowedFft::Magnitude(std::size_t bin) const {
  return std::sqrt(Power(bin));
}

}  // namespace vantorel::analysis
