#pragma once

#include <cstddef>
#include <cstdint>

namespace vantorel::dsp {

inline constexpr std::uint64_t kDecimatorMaxTaps = 47;

// Designs the low-pass of a decimator by `factor` (already brought into 1..4) into `coefficients`
// and returns its tap count.
std::uint64_t DesignDecimatorFilter(std::uint32_t factor, float (&coefficients)[kDecimatorMaxTaps]);

// Low-pass FIR (windowed sinc) that brings `Channels` oversampled signals back to the base rate:
// the owner pushes `factor` frames and reads one output frame. The channels share one delay line
// with the channels side by side, so one pass over the taps filters all of them; each channel's
// sum still runs tap by tap in the same order, so every channel comes out exactly as a decimator
// of its own would.
template <std::size_t Channels>
class DecimatorBank {
 public:
  static constexpr std::uint64_t kMaxTaps = kDecimatorMaxTaps;

  // Factor 0 counts as 1 and anything above 4 as 4 (3 is kept); 1, 31 or 47 taps.
  void Prepare(std::uint32_t new_factor) {
    factor = new_factor == 0 ? 1 : (new_factor > 4 ? 4 : new_factor);
    taps = DesignDecimatorFilter(factor, coefficients);
    Reset();
  }

  void Reset() {
    for (auto& row : line) {
      for (float& v : row) v = 0.0f;
    }
    position = 0;
  }

  void Push(const float (&x)[Channels]) {
    for (std::size_t c = 0; c < Channels; ++c) {
      line[position][c] = x[c];
      line[position + taps][c] = x[c];
    }
    position += 1;
    if (position >= taps) position = 0;
  }

  void Output(float (&out)[Channels]) const {
    if (factor == 1) {
      const auto& last = line[position == 0 ? 0 : position - 1];
      for (std::size_t c = 0; c < Channels; ++c) out[c] = last[c];
      return;
    }
    // Coefficient 0 meets the newest input; each channel accumulates in double in tap order.
    const float(*newest)[Channels] = line + position + taps - 1;
    double sum[Channels] = {};
    for (std::uint64_t k = 0; k < taps; ++k) {
      const double coefficient = coefficients[k];
      const float* row = newest[-static_cast<std::ptrdiff_t>(k)];
      for (std::size_t c = 0; c < Channels; ++c) sum[c] += coefficient * row[c];
    }
    for (std::size_t c = 0; c < Channels; ++c) out[c] = static_cast<float>(sum[c]);
  }

  std::uint32_t factor = 1;
  std::uint64_t taps = 1;
  float coefficients[kMaxTaps] = {1.0f};
  // The last `taps` input frames stored twice, so any window of `taps` frames is contiguous.
  float line[2 * kMaxTaps][Channels] = {};
  std::uint64_t position = 0;
};

// A single-channel decimator.
class OversamplingDecimator : public DecimatorBank<1> {
 public:
  using DecimatorBank<1>::Push;
  using DecimatorBank<1>::Output;
  void Push(float x) {
    const float frame[1] = {x};
    Push(frame);
  }
  float Output() const {
    float out[1];
    Output(out);
    return out[0];
  }
};

}  // namespace vantorel::dsp
