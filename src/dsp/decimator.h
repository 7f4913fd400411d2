#pragma once

#include <cstdint>

namespace vantorel::dsp {

// Low-pass FIR (windowed sinc) that brings a voice's oversampled signal back to the base rate: the
// voice pushes `factor` samples and reads one output.
class OversamplingDecimator {
 public:
  static constexpr std::uint64_t kMaxTaps = 47;

  // Factor 0 counts as 1 and anything above 4 as 4 (3 is kept); 1, 31 or 47 taps.
  void Prepare(std::uint32_t new_factor);
  void Reset();
  void Push(float x);
  float Output() const;

  std::uint32_t factor = 1;
  std::uint64_t taps = 1;
  float coefficients[kMaxTaps] = {1.0f};
  // The last `taps` inputs stored twice, so any window of `taps` inputs is contiguous.
  float line[2 * kMaxTaps] = {};
  std::uint64_t position = 0;
};

}  // namespace vantorel::dsp
