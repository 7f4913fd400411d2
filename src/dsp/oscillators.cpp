#include "dsp/oscillators.h"

#include <algorithm>
#include <cmath>

namespace vantorel::dsp {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Fractional part in 0..1; a tiny negative input would otherwise round up to exactly 1.
double WrapPhase(double phase) {
  if (!std::isfinite(phase)) return 0.0;
  const double wrapped = phase - std::floor(phase);
  return wrapped < 1.0 ? wrapped : 0.0;
}

}  // namespace

void BandlimitedOscillator::Prepare(double rate) {
  sample_rate = std::isfinite(rate) ? std::max(rate, 1.0) : 1.0;
}

void BandlimitedOscillator::Reset(double start_phase) {
  phase = WrapPhase(start_phase);
  integrator = 0.0f;
  integrator_primed = false;
}

void BandlimitedOscillator::SetFrequency(double hz) {
  const double inc = hz / sample_rate;
  // NaN counts as silence rather than poisoning the phase for the rest of the note.
  increment = std::isfinite(inc) ? std::clamp(inc, 0.0, 0.49) : (inc > 0.0 ? 0.49 : 0.0);
}

void BandlimitedOscillator::SetPulseWidth(float width) {
  pulse_width = std::isnan(width) ? 0.5f : std::clamp(width, 0.03f, 0.97f);
}

float BandlimitedOscillator::PolyBlep(double t, double dt) {
  if (!(dt > 0.0)) return 0.0f;
  if (t < dt) {
    const double x = t / dt;
    return static_cast<float>(2.0 * x - x * x - 1.0);
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return static_cast<float>(x * x + 2.0 * x + 1.0);
  }
  return 0.0f;
}

float BandlimitedOscillator::Sine() const {
  return static_cast<float>(std::sin(kTwoPi * phase));
}

float BandlimitedOscillator::Saw() const {
  return static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, increment);
}

float BandlimitedOscillator::Pulse() const {
  double t2 = phase - static_cast<double>(pulse_width);
  if (t2 < 0.0) t2 += 1.0;
  const float level = phase < static_cast<double>(pulse_width) ? 1.0f : -1.0f;
  return level + PolyBlep(phase, increment) - PolyBlep(t2, increment);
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

void BandlimitedOscillator::Advance() {
  const double next = phase + increment;
  phase = next - std::floor(next);
  if (phase >= 1.0) phase = 0.0;
}

}  // namespace vantorel::dsp
