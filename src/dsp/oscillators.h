#pragma once

namespace vantorel::dsp {

// Anti-aliased oscillator of the subtractive source. The reads are const and take the current
// phase; the owner calls Advance after reading, so several shapes can share one phase.
class BandlimitedOscillator {
 public:
  void Prepare(double sample_rate);
  // Restarts at the given phase (in cycles, wrapped into 0..1) with an empty triangle integrator.
  void Reset(double start_phase);
  void SetFrequency(double hz);
  void SetPulseWidth(float width);

  // Polynomial band-limited step correction around a discontinuity at t = 0 (t and dt in cycles).
  static float PolyBlep(double t, double dt);

  float Sine() const;
  float Saw() const;
  float Pulse() const;
  // Integrates this oscillator's pulse: a triangle at width 0.5, an asymmetric ramp otherwise.
  float Triangle();
  // The same integration step applied to a square value the caller has already read.
  float Triangle(float square);
  void Advance();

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
