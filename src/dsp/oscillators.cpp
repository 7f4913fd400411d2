#include "dsp/oscillators.h"

#include <algorithm>
#include <cmath>

namespace vantorel::dsp {
void BandlimitedOscillator::Prepare(double rate) {
  sample_rate = std::isfinite(rate) ? std::max(rate, 1.0) : 1.0;
}

void BandlimitedOscillator::Reset(double start_phase) {
  phase = WrapPhase(start_phase);
  integrator = 0.0f;
  integrator_primed = false;
}

float BandlimitedOscillator::Triangle() {
  return Triangle(Pulse());
}

float BandlimitedOscillator::Triangle(float square) {
  const float width = pulse_width;
  // A pulse of width w has the mean 2w - 1; integrating it as is would drive the leaky integrator
  // towards a rail for any width but 0.5, so only the pulse's swing around its mean is integrated.
  const float mean = 2.0f * width - 1.0f;
  if (!integrator_primed) {
    // Start on the settled ramp of the current phase: it rises from -peak/2 at phase 0 to +peak/2
    // at the pulse edge (peak = 8 w (1 - w), so a triangle at width 0.5 spans -1..1).
    const double w = width;
    const double peak = 8.0 * w * (1.0 - w);
    const double rise = phase < w ? 8.0 * (1.0 - w) * phase : peak - 8.0 * w * (phase - w);
    integrator = static_cast<float>(rise - 0.5 * peak);
    integrator_primed = true;
  }
  integrator = integrator * 0.9995f + (square - mean) * static_cast<float>(4.0 * increment);
  // A stopped oscillator lets the leak decay towards subnormals; a non-finite input would stick.
  if (!(std::fabs(integrator) >= 1e-20f) || !(std::fabs(integrator) < 1e30f)) integrator = 0.0f;
  return std::clamp(integrator, -1.1f, 1.1f);
}

}  // namespace vantorel::dsp
