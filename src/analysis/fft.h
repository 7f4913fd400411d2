#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vantorel::analysis {

// In-place forward radix-2 transform of `re` + i·`im` (same power-of-two length): bit-reversed
// reordering, twiddles e^(-2πi/len) advanced by repeated multiplication, no scaling. The
// measures of a recording depend on the exact values, so every analysis uses this one transform.
// Lengths that are not a power of two (or differ) leave the arrays unchanged.
void ForwardFft(std::span<double> re, std::span<double> im);

// Writes the Hann window w(k) = 0.5 - 0.5·cos(2πk / (N - 1)) for N = window.size() (N >= 2).
void FillHannWindow(std::span<double> window);

bool IsPowerOfTwo(std::size_t n);

// The smallest power of two strictly greater than `n`.
std::size_t PowerOfTwoAbove(std::size_t n);

// One Hann-windowed transform of a fixed size with its buffers, reused frame after frame.
class WindowedFft {
 public:
  explicit WindowedFft(std::size_t size);

  // Windows `size` samples from `start` (zeros past the end of `samples`) and transforms them.
  void Transform(std::span<const float> samples, std::size_t start);

  std::size_t Size() const { return window_.size(); }
  double Power(std::size_t bin) const { return re_[bin] * re_[bin] + im_[bin] * im_[bin]; }
  double Magnitude(std::size_t bin) const;

 private:
  std::vector<double> window_;
  std::vector<double> re_;
  std::vector<double> im_;
};

}  // namespace vantorel::analysis
