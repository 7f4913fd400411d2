/*
 * Designs FrameDecimator's low-pass. Factor 1 or less gives a single unity tap. Larger factors
 * give a Blackman-windowed sinc of 31 taps at factor 2 and 47 above that, scaled to unity gain at
 * DC.
 */
#include "dsp/decimator.h"

#include <cmath>
#include <numbers>

namespace vantorel::dsp {

std::uint64_t DesignDecimatorFilter(std::uint32_t factor,
                                    float (&coefficients)[kDecimatorMaxTaps]) {
  const std::uint64_t taps = factor <= 1 ? 1 : (factor == 2 ? 31 : 47);
  for (float& c : coefficients) c = 0.0f;
  if (taps == 1) {
    coefficients[0] = 1.0f;
    return taps;
  }
  // Blackman-windowed sinc with its cutoff at 0.46 of the base rate's Nyquist band edge.
  const double n = static_cast<double>(taps);
  const double centre = (n - 1.0) / 2.0;
  // The cutoff is in cycles per oversampled sample; factor 2 gives 0.23.
  const double fc = 0.46 / static_cast<double>(factor);
  for (std::uint64_t i = 0; i < taps; ++i) {
    const double d = static_cast<double>(i) - centre;
    // At the centre tap the sinc's limit, 2·fc, replaces a division by zero.
    const double h = std::fabs(d) < 1e-12
                         ? 2.0 * fc
                         : std::sin(2.0 * std::numbers::pi * fc * d) / (std::numbers::pi * d);
    const double x = static_cast<double>(i) / (n - 1.0);
    const double w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * x) +
                     0.08 * std::cos(4.0 * std::numbers::pi * x);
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
  return taps;
}

}  // namespace vantorel::dsp
