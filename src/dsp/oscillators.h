#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/voice_math.h"

namespace vantorel::dsp {

// Anti-aliased oscillator of the subtractive source. The reads are const and take the current
// phase; the owner calls Advance after reading, so several shapes can share one phase.
class BandlimitedOscillator {
 public:
  void Prepare(double sample_rate);
  // Restarts at the given phase (in cycles, wrapped into 0..1) with an empty triangle integrator.
  void Reset(double start_phase);
  void SetFrequency(double hz) {
    const double inc = hz / sample_rate;
    // NaN counts as silence rather than poisoning the phase for the rest of the note.
    increment = std::isfinite(inc) ? std::clamp(inc, 0.0, 0.49) : (inc > 0.0 ? 0.49 : 0.0);
  }
  void SetPulseWidth(float width) {
    pulse_width = std::isnan(width) ? 0.5f : std::clamp(width, 0.03f, 0.97f);
  }

  // Polynomial band-limited step correction around a discontinuity at t = 0 (t and dt in cycles).
  static float PolyBlep(double t, double dt) {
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

  // The shared sine polynomial (within 2e-15 of the library sine) instead of a library call.
  float Sine() const { return static_cast<float>(SineOfUnitPhase(phase)); }
  float Saw() const { return static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, increment); }
  float Pulse() const {
    double t2 = phase - static_cast<double>(pulse_width);
    if (t2 < 0.0) t2 += 1.0;
    const float level = phase < static_cast<double>(pulse_width) ? 1.0f : -1.0f;
    return level + PolyBlep(phase, increment) - PolyBlep(t2, increment);
  }
  // Integrates this oscillator's pulse: a triangle at width 0.5, an asymmetric ramp otherwise.
  float Triangle();
  // The same integration step applied to a square value the caller has already read.
  float Triangle(float square);
  void Advance() {
    const double next = phase + increment;
    // A phase in 0..1 and a step below 0.5 leave at most one whole cycle to take off.
    if (next >= 0.0 && next < 2.0) {
      phase = next >= 1.0 ? next - 1.0 : next;
    } else {
      phase = next - std::floor(next);
    }
    if (!(phase < 1.0)) phase = 0.0;
  }

  double sample_rate = 48000.0;
  double phase = 0.0;
  double increment = 0.0;
  float pulse_width = 0.5f;
  float integrator = 0.0f;
  // False until the first triangle step after a reset, which starts the integrator on the centred
  // ramp instead of at 0 (else the wave would begin offset by half its swing and clip).
  bool integrator_primed = false;
};

}  // namespace vantorel::dsp
