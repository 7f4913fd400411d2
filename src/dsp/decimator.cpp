#include "dsp/decimator.h"

#include <cmath>
#include <cstddef>

namespace vantorel::dsp {
namespace {
constexpr double kPi = 3.14159265358979323846264338327950;
}  // namespace

void OversamplingDecimator::Prepare(std::uint32_t new_factor) {
  factor = new_factor == 0 ? 1 : (new_factor > 4 ? 4 : new_factor);
  taps = factor == 1 ? 1 : (factor == 2 ? 31 : 47);
  for (float& c : coefficients) c = 0.0f;

  if (factor == 1) {
    coefficients[0] = 1.0f;
  } else {
    // Blackman-windowed sinc with its cutoff at 0.46 of the base rate's Nyquist band edge.
    const double n = static_cast<double>(taps);
    const double centre = (n - 1.0) / 2.0;
    const double fc = 0.46 / static_cast<double>(factor);
    for (std::uint64_t i = 0; i < taps; ++i) {
      const double d = static_cast<double>(i) - centre;
      const double h = std::fabs(d) < 1e-12 ? 2.0 * fc : std::sin(2.0 * kPi * fc * d) / (kPi * d);
      const double x = static_cast<double>(i) / (n - 1.0);
      const double w = 0.42 - 0.5 * std::cos(2.0 * kPi * x) + 0.08 * std::cos(4.0 * kPi * x);
      coefficients[i] = static_cast<float>(h * w);
    }
    double sum = 0.0;
    for (std::uint64_t i = 0; i < taps; ++i) sum += coefficients[i];
    // Unity gain at DC, measured on the coefficients as stored.
    if (std::fabs(sum) > 1e-12) {
      for (std::uint64_t i = 0; i < taps; ++i) {
        coefficients[i] = static_cast<float>(coefficients[i] / sum);
      }
    }
  }
  Reset();
}

void OversamplingDecimator::Reset() {
  for (float& v : line) v = 0.0f;
  position = 0;
}

void OversamplingDecimator::Push(float x) {
  line[position] = x;
  line[position + taps] = x;
  position += 1;
  if (position >= taps) position = 0;
}

float OversamplingDecimator::Output() const {
  if (factor == 1) return position == 0 ? line[0] : line[position - 1];
  // Coefficient 0 meets the newest input.
  const float* newest = line + position + taps - 1;
  double sum = 0.0;
  for (std::uint64_t k = 0; k < taps; ++k)
    sum += static_cast<double>(coefficients[k]) * newest[-static_cast<std::ptrdiff_t>(k)];
  return static_cast<float>(sum);
}

}  // namespace vantorel::dsp
