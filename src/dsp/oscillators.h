#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/voice_math.h"

namespace vantorel::dsp {

// Anti-aliased oscillator of the subtractive source. The reads are const and take the current
// phase; the owner calls Advance after reading, so several shapes can share one phase.
class BandlimitedOscillator {
 public:
  void Prepare(double sample_rate);
  // Restarts at the given phase (in cycles, wrapped into 0..1) with an empty triangle integrator.
  void Reset(double start_phase);
  void SetFrequency(double hz) { increment = IncrementFor(hz, sample_rate); }
  static double IncrementFor(double hz, double rate) {
    const double inc = hz / rate;
    // NaN counts as silence rather than poisoning the phase for the rest of the note.
    return std::isfinite(inc) ? std::clamp(inc, 0.0, 0.49) : (inc > 0.0 ? 0.49 : 0.0);
  }
  void SetPulseWidth(float width) {
    pulse_width = std::isnan(width) ? 0.5f : std::clamp(width, 0.03f, 0.97f);
  }

  // Polynomial band-limited step correction around a discontinuity at t = 0 (t and dt in cycles).
  static float PolyBlep(double t, double dt) {
    // Away from both edges (most samples) the correction is 0 without the division.
    if (!(dt > 0.0) || (t >= dt && t <= 1.0 - dt)) return 0.0f;
    return static_cast<float>(PolyBlepOf(t, dt));
  }
  // The correction in double before rounding, for dt above 0: both sides are evaluated and one is
  // selected (they never overlap while dt is below 0.5), so one body serves a double and SIMD lanes
  // of them; only the selected side's x is needed, so it takes one division.
  template <typename T>
  static T PolyBlepOf(T t, T dt) {
    const auto rising = t < dt;
    const T x = Pick(rising, t, t - 1.0) / dt;
    return Pick(rising, 2.0 * x - x * x - 1.0, Pick(t > 1.0 - dt, x * x + 2.0 * x + 1.0, T(0.0)));
  }
  static double Pick(bool condition, double a, double b) { return condition ? a : b; }
  static DoubleLanes Pick(DoubleLanes::mask_type condition, DoubleLanes a, DoubleLanes b) {
    std::experimental::where(condition, b) = a;
    return b;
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
  // Starts the integrator on the settled ramp of the current phase, once after a reset; Triangle
  // does this itself on its first step.
  void PrimeIntegrator();
  void Advance() { phase = Advanced(phase, increment); }
  static double Advanced(double phase, double increment) {
    const double next = phase + increment;
    // A phase in 0..1 and a step below 0.5 leave at most one whole cycle to take off.
    const double wrapped =
        next >= 0.0 && next < 2.0 ? (next >= 1.0 ? next - 1.0 : next) : next - std::floor(next);
    return wrapped < 1.0 ? wrapped : 0.0;
  }
  // Advanced for a phase and an increment both in 0..1 (below 1), as the oscillator keeps them:
  // their sum lies below 2, so at most one whole cycle comes off and the result lies below 1.
  static double AdvancedInCycle(double phase, double increment) {
    const double next = phase + increment;
    return next >= 1.0 ? next - 1.0 : next;
  }
  static bool InCycle(double value) { return value >= 0.0 && value < 1.0; }
  // The stride of `n` steps of a held increment from `phase` when they can skip their chain of
  // dependent additions, else -1. Inside one binade [2^e, 2^(e+1)) every phase is a whole
  // multiple of u = 2^(e - 52), and phase + increment rounds to phase + d for one multiple d of u,
  // the same for every phase there, unless the increment lies exactly halfway between two
  // multiples (then the rounding follows the phase's last bit). So while the steps stay inside the
  // binade (which lies below 1, so without a wrap) the r-th phase is phase + r d, exactly what
  // Advanced gives step by step. Phase 0 and the subnormals have no such binade and take the chain.
  static double HeldStride(double phase, double increment, std::size_t n) {
    constexpr std::uint64_t kExponent = 0x7ff0000000000000u;
    const double bottom = std::bit_cast<double>(std::bit_cast<std::uint64_t>(phase) & kExponent);
    const double top = 2.0 * bottom;
    const double next = phase + increment;
    const double stride = next - phase;  // exact inside one binade
    const double half_unit = bottom * 0x1p-53;
    const bool inside = phase >= bottom && next < top &&
                        std::fabs(increment - stride) < half_unit &&
                        phase + static_cast<double>(n) * stride < top;
    return inside ? stride : -1.0;
  }

  // ---- runs: `length` samples in one call, each read at the current phase and followed by
  // Advance, exactly as the per-sample reads give them. `frequencies` holds each sample's
  // frequency for SetFrequency; null keeps the current increment for the whole run.

  // The weights of a mix of this oscillator's shapes. A shape of weight 0 is neither read nor
  // added; the pulse and its integrator run whatever the weights.
  struct Mix {
    float sine = 0.0f;
    float saw = 0.0f;
    float square = 0.0f;
    float triangle = 0.0f;
  };
  // sine x Sine() + saw x Saw() + square x Pulse() + triangle x Triangle(Pulse()), added in that
  // order.
  void MixRun(const Mix& mix, const double* frequencies, std::size_t length, float* out);

  enum class Shape { Saw, Pulse, Triangle, Sine, Silent };
  // One shape per sample (Triangle integrates the pulse; Silent gives 0 and only advances).
  void ShapeRun(Shape shape, const double* frequencies, std::size_t length, float* out);
  // Steps the phase over `length` samples at the held increment without reading them: what
  // ShapeRun(Shape::Silent, nullptr, ...) does, with no zeros to write.
  void Skip(std::size_t length) {
    const double stride = HeldStride(phase, increment, length);
    if (stride >= 0.0) {
      phase += static_cast<double>(length) * stride;
    } else if (InCycle(phase) && InCycle(increment)) {
      double p = phase;
      for (std::size_t r = 0; r < length; ++r) p = AdvancedInCycle(p, increment);
      phase = p;
    } else {
      for (std::size_t r = 0; r < length; ++r) Advance();
    }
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
