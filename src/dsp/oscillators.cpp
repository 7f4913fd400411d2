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

namespace {

// One leaky integration step of a pulse value: `mean` is the pulse's mean and `gain` the step's
// (float)(4 x increment).
inline float Integrate(float& integrator, float square, float mean, float gain) {
  integrator = integrator * 0.9995f + (square - mean) * gain;
  // A stopped oscillator lets the leak decay towards subnormals; a non-finite input would stick.
  if (!(std::fabs(integrator) >= 1e-20f) || !(std::fabs(integrator) < 1e30f)) integrator = 0.0f;
  return std::clamp(integrator, -1.1f, 1.1f);
}

namespace stdx = std::experimental;
constexpr std::size_t kLanes = DoubleLanes::size();
// Floats as many as the double lanes, for rounding their results.
using FloatsOfLanes = stdx::rebind_simd_t<float, DoubleLanes>;

// Runs go in blocks of this many samples, so their scratch arrays stay small and on the stack.
constexpr std::size_t kBlock = 16;
static_assert(kBlock % kLanes == 0);
// Runs shorter than this go sample by sample.
constexpr std::size_t kShortRun = 2 * kLanes;

// The phase and increment at each sample of a block, padded to whole lanes, with their extremes.
struct Steps {
  double phase[kBlock];
  double increment[kBlock];
  double lowest = 0.0;
  double highest = 0.0;
  double largest_increment = 0.0;
};

std::size_t WholeLanes(std::size_t n) {
  return (n + kLanes - 1) / kLanes * kLanes;
}

// Records each sample's phase and increment and advances, exactly as SetFrequency (when
// `frequencies` is given), a read and Advance would; the phase is carried in a register.
void TakeSteps(BandlimitedOscillator& osc, const double* frequencies, std::size_t n, Steps& s) {
  double phase = osc.phase;
  double increment = osc.increment;
  double lowest = phase;
  double highest = phase;
  double largest_increment = 0.0;
  for (std::size_t r = 0; r < n; ++r) {
    if (frequencies != nullptr) {
      increment = BandlimitedOscillator::IncrementFor(frequencies[r], osc.sample_rate);
    }
    s.phase[r] = phase;
    s.increment[r] = increment;
    lowest = std::min(lowest, phase);
    highest = std::max(highest, phase);
    largest_increment = std::max(largest_increment, increment);
    phase = BandlimitedOscillator::Advanced(phase, increment);
  }
  osc.phase = phase;
  osc.increment = increment;
  s.lowest = lowest;
  s.highest = highest;
  s.largest_increment = largest_increment;
  // The last lanes read something harmless; their results are never used.
  for (std::size_t r = n; r < WholeLanes(n); ++r) {
    s.phase[r] = 0.0;
    s.increment[r] = 0.25;
  }
}

// Whether no phase of the block lies within its increment of the ramp's step (0 or 1), where the
// step correction is not 0. Rounding is monotonic, so the extremes bound every sample's test.
bool ClearOfTheStep(const Steps& s) {
  return s.lowest >= s.largest_increment && s.highest <= 1.0 - s.largest_increment;
}

// The same for the pulse's falling edge at `width` (its phase shifted as Pulse() shifts it):
// -1 or +1 when the whole block is clear of both edges at that level, else 0.
double ClearPulseLevel(const Steps& s, double width) {
  if (!ClearOfTheStep(s)) return 0.0;
  const double dt = s.largest_increment;
  if (s.highest < width) {
    // Every shifted phase is t - width + 1.
    return (s.lowest - width) + 1.0 >= dt && (s.highest - width) + 1.0 <= 1.0 - dt ? 1.0 : 0.0;
  }
  if (s.lowest >= width) {
    return s.lowest - width >= dt && s.highest - width <= 1.0 - dt ? -1.0 : 0.0;
  }
  return 0.0;  // the block crosses the edge
}

DoubleLanes Lanes(const double* values) {
  return DoubleLanes(values, stdx::element_aligned);
}

FloatsOfLanes Rounded(DoubleLanes x) {
  return stdx::static_simd_cast<FloatsOfLanes>(x);
}

// Pulse() at each step, and the saw's correction (the pulse's rising edge) it contains.
void PulsesOf(const Steps& s, std::size_t n, float width, float* edge, float* pulse) {
  // Most blocks lie clear of both edges: both corrections are exactly 0 (as PolyBlep gives them)
  // and the pulse holds its level.
  const double clear_level = ClearPulseLevel(s, static_cast<double>(width));
  if (clear_level != 0.0) {
    std::fill_n(edge, WholeLanes(n), 0.0f);
    std::fill_n(pulse, WholeLanes(n), static_cast<float>(clear_level));
    return;
  }
  const DoubleLanes w(static_cast<double>(width));
  for (std::size_t r = 0; r < n; r += kLanes) {
    const DoubleLanes t = Lanes(s.phase + r);
    const DoubleLanes dt = Lanes(s.increment + r);
    const DoubleLanes shifted = t - w;
    const DoubleLanes t2 = BandlimitedOscillator::Pick(shifted < 0.0, shifted + 1.0, shifted);
    const FloatsOfLanes level =
        Rounded(BandlimitedOscillator::Pick(t < w, DoubleLanes(1.0), DoubleLanes(-1.0)));
    DoubleLanes rise = BandlimitedOscillator::PolyBlepOf(t, dt);
    DoubleLanes fall = BandlimitedOscillator::PolyBlepOf(t2, dt);
    stdx::where(!(dt > 0.0), rise) = DoubleLanes(0.0);
    stdx::where(!(dt > 0.0), fall) = DoubleLanes(0.0);
    const FloatsOfLanes rise_rounded = Rounded(rise);
    rise_rounded.copy_to(edge + r, stdx::element_aligned);
    (level + rise_rounded - Rounded(fall)).copy_to(pulse + r, stdx::element_aligned);
  }
}

// Saw() at each step, given its correction from PulsesOf or (null) working it out.
void SawsOf(const Steps& s, std::size_t n, const float* edge, float* saw) {
  const bool clear = ClearOfTheStep(s);
  for (std::size_t r = 0; r < n; r += kLanes) {
    const DoubleLanes t = Lanes(s.phase + r);
    FloatsOfLanes correction;
    if (clear) {
      correction = FloatsOfLanes(0.0f);
    } else if (edge != nullptr) {
      correction = FloatsOfLanes(edge + r, stdx::element_aligned);
    } else {
      const DoubleLanes dt = Lanes(s.increment + r);
      DoubleLanes rise = BandlimitedOscillator::PolyBlepOf(t, dt);
      stdx::where(!(dt > 0.0), rise) = DoubleLanes(0.0);
      correction = Rounded(rise);
    }
    (Rounded(2.0 * t - 1.0) - correction).copy_to(saw + r, stdx::element_aligned);
  }
}

// Sine() at each step.
void SinesOf(const Steps& s, std::size_t n, float* sine) {
  // Four vectors per step: each sine is a long chain of dependent steps, and several side by
  // side keep the arithmetic units busy while each waits.
  std::size_t r = 0;
  for (; r + 4 * kLanes <= n; r += 4 * kLanes) {
    DoubleLanes v[4];
    for (std::size_t k = 0; k < 4; ++k) v[k] = SineOfUnitPhase(Lanes(s.phase + r + k * kLanes));
    for (std::size_t k = 0; k < 4; ++k) {
      Rounded(v[k]).copy_to(sine + r + k * kLanes, stdx::element_aligned);
    }
  }
  for (; r < n; r += kLanes) {
    Rounded(SineOfUnitPhase(Lanes(s.phase + r))).copy_to(sine + r, stdx::element_aligned);
  }
}

}  // namespace

float BandlimitedOscillator::Triangle(float square) {
  PrimeIntegrator();
  return Integrate(integrator, square, 2.0f * pulse_width - 1.0f,
                   static_cast<float>(4.0 * increment));
}

void BandlimitedOscillator::PrimeIntegrator() {
  if (integrator_primed) return;
  // Start on the settled ramp of the current phase: it rises from -peak/2 at phase 0 to +peak/2
  // at the pulse edge (peak = 8 w (1 - w), so a triangle at width 0.5 spans -1..1). Without it the
  // wave would begin offset by half its swing and clip.
  const double w = pulse_width;
  const double peak = 8.0 * w * (1.0 - w);
  const double rise = phase < w ? 8.0 * (1.0 - w) * phase : peak - 8.0 * w * (phase - w);
  integrator = static_cast<float>(rise - 0.5 * peak);
  integrator_primed = true;
}

void BandlimitedOscillator::MixRun(const Mix& mix, const double* frequencies, std::size_t length,
                                   float* out) {
  if (length < kShortRun) {
    // Too short to fill the lanes (the routed path runs one sub-sample at a time): the reads
    // themselves, which give the same values.
    for (std::size_t r = 0; r < length; ++r) {
      if (frequencies != nullptr) SetFrequency(frequencies[r]);
      const float s = mix.sine != 0.0f ? mix.sine * Sine() : 0.0f;
      const float w = mix.saw != 0.0f ? mix.saw * Saw() : 0.0f;
      const float pulse = Pulse();
      const float t = Triangle(pulse);
      out[r] = s + w + mix.square * pulse + mix.triangle * t;
      Advance();
    }
    return;
  }
  PrimeIntegrator();
  // A pulse of width w has the mean 2w - 1; integrating it as is would drive the leaky integrator
  // towards a rail for any width but 0.5, so only the pulse's swing around its mean is integrated.
  const float mean = 2.0f * pulse_width - 1.0f;
  const float width = pulse_width;
  const Mix m = mix;  // locals: the stores into `out` cannot be taken to change them
  float level = integrator;
  for (std::size_t start = 0; start < length; start += kBlock) {
    const std::size_t n = std::min(kBlock, length - start);
    Steps s;
    TakeSteps(*this, frequencies != nullptr ? frequencies + start : nullptr, n, s);
    alignas(16) float edge[kBlock];
    alignas(16) float pulse[kBlock];
    alignas(16) float shape[kBlock];
    alignas(16) float y[kBlock];
    const std::size_t lanes = WholeLanes(n);
    PulsesOf(s, n, width, edge, pulse);
    if (m.sine != 0.0f) {
      SinesOf(s, n, shape);
      for (std::size_t r = 0; r < lanes; ++r) y[r] = m.sine * shape[r];
    } else {
      std::fill_n(y, lanes, 0.0f);
    }
    if (m.saw != 0.0f) {
      SawsOf(s, n, edge, shape);
      for (std::size_t r = 0; r < lanes; ++r) y[r] += m.saw * shape[r];
    }
    if (m.square != 0.0f) {
      for (std::size_t r = 0; r < lanes; ++r) y[r] += m.square * pulse[r];
    }
    // The integrator runs whatever the triangle's weight, so a triangle faded in later starts
    // from where the wave is.
    for (std::size_t r = 0; r < n; ++r) {
      shape[r] = Integrate(level, pulse[r], mean, static_cast<float>(4.0 * s.increment[r]));
    }
    if (m.triangle != 0.0f) {
      for (std::size_t r = 0; r < n; ++r) y[r] += m.triangle * shape[r];
    }
    std::copy_n(y, n, out + start);
  }
  integrator = level;
}

void BandlimitedOscillator::ShapeRun(Shape shape, const double* frequencies, std::size_t length,
                                     float* out) {
  if (length < kShortRun) {
    // As in MixRun: the reads themselves.
    for (std::size_t r = 0; r < length; ++r) {
      if (frequencies != nullptr) SetFrequency(frequencies[r]);
      switch (shape) {
        case Shape::Saw:
          out[r] = Saw();
          break;
        case Shape::Pulse:
          out[r] = Pulse();
          break;
        case Shape::Triangle:
          out[r] = Triangle();
          break;
        case Shape::Sine:
          out[r] = Sine();
          break;
        case Shape::Silent:
          out[r] = 0.0f;
          break;
      }
      Advance();
    }
    return;
  }
  if (shape == Shape::Triangle) PrimeIntegrator();
  const float mean = 2.0f * pulse_width - 1.0f;
  const float width = pulse_width;
  float level = integrator;
  for (std::size_t start = 0; start < length; start += kBlock) {
    const std::size_t n = std::min(kBlock, length - start);
    Steps s;
    TakeSteps(*this, frequencies != nullptr ? frequencies + start : nullptr, n, s);
    alignas(16) float edge[kBlock];
    alignas(16) float pulse[kBlock];
    alignas(16) float y[kBlock];
    switch (shape) {
      case Shape::Saw:
        SawsOf(s, n, nullptr, y);
        break;
      case Shape::Pulse:
        PulsesOf(s, n, width, edge, y);
        break;
      case Shape::Triangle:
        PulsesOf(s, n, width, edge, pulse);
        for (std::size_t r = 0; r < n; ++r) {
          y[r] = Integrate(level, pulse[r], mean, static_cast<float>(4.0 * s.increment[r]));
        }
        break;
      case Shape::Sine:
        SinesOf(s, n, y);
        break;
      case Shape::Silent:
        std::fill_n(y, n, 0.0f);
        break;
    }
    std::copy_n(y, n, out + start);
  }
  integrator = level;
}

}  // namespace vantorel::dsp
