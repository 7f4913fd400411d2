#include "dsp/oscillators.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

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

DoubleLanes Lanes(const double* values) {
  return DoubleLanes(values, stdx::element_aligned);
}

// Each sample's index in a block.
constexpr double kIndices[kBlock] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Records each sample's phase and increment and advances, exactly as SetFrequency (when
// `frequencies` is given), a read and Advance would; the phase is carried in a register.
void TakeSteps(BandlimitedOscillator& osc, const double* frequencies, std::size_t n, Steps& s) {
  double phase = osc.phase;
  double increment = osc.increment;
  const double stride =
      frequencies == nullptr ? BandlimitedOscillator::HeldStride(phase, increment, n) : -1.0;
  if (stride >= 0.0) {
    // Every phase at once, rising through the block (the whole block: the padding is set below).
    for (std::size_t r = 0; r < kBlock; r += kLanes) {
      (phase + Lanes(kIndices + r) * stride).copy_to(s.phase + r, stdx::element_aligned);
      DoubleLanes(increment).copy_to(s.increment + r, stdx::element_aligned);
    }
    osc.phase = phase + static_cast<double>(n) * stride;
    s.lowest = phase;
    s.highest = s.phase[n - 1];
    s.largest_increment = std::max(0.0, increment);
  } else {
    double largest_increment = 0.0;
    const auto chain = [&](auto advanced, auto count) {
      for (std::size_t r = 0; r < count; ++r) {
        if (frequencies != nullptr) {
          increment = BandlimitedOscillator::IncrementFor(frequencies[r], osc.sample_rate);
        }
        s.phase[r] = phase;
        s.increment[r] = increment;
        largest_increment = std::max(largest_increment, increment);
        phase = advanced(phase, increment);
      }
    };
    // IncrementFor keeps every increment it gives in 0..0.49, and a step in cycle stays there.
    if (BandlimitedOscillator::InCycle(phase) &&
        (frequencies != nullptr || BandlimitedOscillator::InCycle(increment))) {
      const auto in_cycle = [](double p, double i) {
        return BandlimitedOscillator::AdvancedInCycle(p, i);
      };
      // A whole block's steps unroll.
      if (n == kBlock) {
        chain(in_cycle, std::integral_constant<std::size_t, kBlock>{});
      } else {
        chain(in_cycle, n);
      }
    } else {
      chain([](double p, double i) { return BandlimitedOscillator::Advanced(p, i); }, n);
    }
    osc.phase = phase;
    osc.increment = increment;
    s.largest_increment = largest_increment;
    // The extremes lane by lane, off the phase's chain; the last lanes repeat the first phase.
    const auto extremes = [&](auto whole) {
      for (std::size_t r = n; r < whole; ++r) s.phase[r] = s.phase[0];
      DoubleLanes lowest = Lanes(s.phase);
      DoubleLanes highest = lowest;
      for (std::size_t r = kLanes; r < whole; r += kLanes) {
        lowest = stdx::min(lowest, Lanes(s.phase + r));
        highest = stdx::max(highest, Lanes(s.phase + r));
      }
      s.lowest = stdx::hmin(lowest);
      s.highest = stdx::hmax(highest);
    };
    if (n == kBlock) {
      extremes(std::integral_constant<std::size_t, kBlock>{});  // a whole block unrolls
    } else {
      extremes(WholeLanes(n));
    }
  }
  // The rest of the block repeats the first phase with a harmless increment; their results are
  // never used.
  for (std::size_t r = n; r < kBlock; ++r) {
    s.phase[r] = s.phase[0];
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

FloatsOfLanes Rounded(DoubleLanes x) {
  return stdx::static_simd_cast<FloatsOfLanes>(x);
}

// Pulse() at each step of the block (padding included), and the saw's correction (the pulse's
// rising edge) it contains.
void PulsesOf(const Steps& s, float width, float* edge, float* pulse) {
  // Most blocks lie clear of both edges: both corrections are exactly 0 (as PolyBlep gives them)
  // and the pulse holds its level.
  const double clear_level = ClearPulseLevel(s, static_cast<double>(width));
  if (clear_level != 0.0) {
    std::fill_n(edge, kBlock, 0.0f);
    std::fill_n(pulse, kBlock, static_cast<float>(clear_level));
    return;
  }
  const DoubleLanes w(static_cast<double>(width));
  for (std::size_t r = 0; r < kBlock; r += kLanes) {
    const DoubleLanes t = Lanes(s.phase + r);
    const DoubleLanes dt = Lanes(s.increment + r);
    const DoubleLanes shifted = t - w;
    const DoubleLanes t2 = BandlimitedOscillator::Pick(shifted < 0.0, shifted + 1.0, shifted);
    const FloatsOfLanes level =
        Rounded(BandlimitedOscillator::Pick(t < w, DoubleLanes(1.0), DoubleLanes(-1.0)));
    // A step lies within dt of at most a few of the block's samples: away from both edges both
    // corrections are 0 and the pulse holds its level, as the full evaluation gives it.
    const DoubleLanes high = 1.0 - dt;
    if (stdx::none_of(t < dt || t > high || t2 < dt || t2 > high)) {
      FloatsOfLanes(0.0f).copy_to(edge + r, stdx::element_aligned);
      level.copy_to(pulse + r, stdx::element_aligned);
      continue;
    }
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

// The argument of the sine polynomial for phases in 0..1 side by side. The fold takes k, the
// nearest whole number of half cycles (halves to even): phase - k / 2 is exact and lies in
// -0.25..0.25, and an odd k turns the sine over, which the odd polynomial takes as a negated
// argument. That is bit for bit the argument of the scalar fold, with fewer selects.
inline DoubleLanes QuarterTurnOf(DoubleLanes phase) {
  const DoubleLanes k = RoundToInteger(2.0 * phase);
  DoubleLanes t = DoubleLanes(6.283185307179586476925286766559) * (phase - 0.5 * k);
  stdx::where(k == 1.0, t) = -t;
  return t;
}

// Copies a block's results out: a whole block as one fixed-size copy, a few vector moves where a
// copy of variable length would call the library.
void CopyOut(const float* y, std::size_t n, float* out) {
  if (n == kBlock) {
    std::memcpy(out, y, kBlock * sizeof(float));
  } else {
    for (std::size_t r = 0; r < n; ++r) out[r] = y[r];
  }
}

// The vectors of a block.
constexpr std::size_t kVectors = kBlock / kLanes;

// The coefficients of SineOfQuarterTurnLong's polynomial in t^2, highest first: a block steps
// through them stage by stage with the same operations, so with the same values.
constexpr double kSineTaylor[] = {-1.0 / 51090942171709440000.0,
                                  1.0 / 121645100408832000.0,
                                  -1.0 / 355687428096000.0,
                                  1.0 / 1307674368000.0,
                                  -1.0 / 6227020800.0,
                                  1.0 / 39916800.0,
                                  -1.0 / 362880.0,
                                  1.0 / 5040.0,
                                  -1.0 / 120.0,
                                  1.0 / 6.0};
constexpr std::size_t kSineStages = std::size(kSineTaylor) - 1;

// One block of MixRun from its steps (n of them, the rest padded). The sine's polynomial runs
// stage by stage across all the block's vectors, and the integrator's steps go between the stages:
// both are chains of dependent steps, and interleaved each fills the time the other waits.
void MixBlock(const Steps& s, std::size_t n, bool held, const BandlimitedOscillator::Mix& m,
              float width, float mean, float& integrator, float* out) {
  alignas(16) float edge[kBlock];
  alignas(16) float pulse[kBlock];
  alignas(16) float triangle[kBlock];
  alignas(16) float y[kBlock];
  PulsesOf(s, width, edge, pulse);
  // The integrator runs whatever the triangle's weight, so a triangle faded in later starts
  // from where the wave is. Its inputs come first, side by side; the steps then carry only the
  // leak and the addition, and the guard against subnormal and non-finite levels is checked over
  // the whole block afterwards (when it would have acted, the block is integrated again with it
  // step by step, which gives the same values either way).
  static_assert(kBlock % FloatLanes::size() == 0);
  constexpr std::size_t kFloatLanes = FloatLanes::size();
  alignas(16) float gain[kBlock];
  alignas(16) float drive[kBlock];
  alignas(16) float levels[kBlock];
  if (held) {
    // One increment for the whole block, so one gain (the padding's drive is never used).
    std::fill_n(gain, kBlock, static_cast<float>(4.0 * s.increment[0]));
  } else {
    for (std::size_t k = 0; k < kVectors; ++k) {
      Rounded(4.0 * Lanes(s.increment + k * kLanes))
          .copy_to(gain + k * kLanes, stdx::element_aligned);
    }
  }
  for (std::size_t r = 0; r < kBlock; r += kFloatLanes) {
    ((FloatLanes(pulse + r, stdx::element_aligned) - mean) *
     FloatLanes(gain + r, stdx::element_aligned))
        .copy_to(drive + r, stdx::element_aligned);
  }
  float level = integrator;
  std::size_t integrated = 0;
  const auto integrate = [&](std::size_t count) {
    for (const std::size_t end = std::min(integrated + count, kBlock); integrated < end;
         ++integrated) {
      level = level * 0.9995f + drive[integrated];
      levels[integrated] = level;
    }
  };
  if (m.sine != 0.0f) {
    DoubleLanes t[kVectors];
    DoubleLanes t2[kVectors];
    DoubleLanes p[kVectors];
    for (std::size_t k = 0; k < kVectors; ++k) t[k] = QuarterTurnOf(Lanes(s.phase + k * kLanes));
    for (std::size_t k = 0; k < kVectors; ++k) t2[k] = t[k] * t[k];
    for (std::size_t k = 0; k < kVectors; ++k) p[k] = t2[k] * kSineTaylor[0] + kSineTaylor[1];
    constexpr std::size_t kStepsPerStage = (kBlock + kSineStages - 1) / kSineStages;
    integrate(kStepsPerStage);
    for (std::size_t j = 2; j < std::size(kSineTaylor); ++j) {
      for (std::size_t k = 0; k < kVectors; ++k) p[k] = p[k] * t2[k] + kSineTaylor[j];
      integrate(kStepsPerStage);
    }
    for (std::size_t k = 0; k < kVectors; ++k) {
      (m.sine * Rounded(t[k] - t[k] * t2[k] * p[k])).copy_to(y + k * kLanes, stdx::element_aligned);
    }
  } else {
    std::fill_n(y, kBlock, 0.0f);
  }
  integrate(kBlock);
  FloatLanes::mask_type unguarded(false);
  for (std::size_t r = 0; r < kBlock; r += kFloatLanes) {
    const FloatLanes size = stdx::abs(FloatLanes(levels + r, stdx::element_aligned));
    FloatLanes::mask_type out_of_range = !(size >= 1e-20f && size < 1e30f);
    if (n < kBlock) {  // a whole block counts every lane
      const FloatLanes index([r](auto i) { return static_cast<float>(r + i); });
      out_of_range = out_of_range && index < static_cast<float>(n);
    }
    unguarded |= out_of_range;
  }
  if (stdx::none_of(unguarded)) {
    level = levels[n - 1];
    if (m.triangle != 0.0f) {
      for (std::size_t r = 0; r < kBlock; r += kFloatLanes) {
        FloatLanes v(levels + r, stdx::element_aligned);
        stdx::where(v < -1.1f, v) = FloatLanes(-1.1f);
        stdx::where(v > 1.1f, v) = FloatLanes(1.1f);
        v.copy_to(triangle + r, stdx::element_aligned);
      }
    }
  } else {
    level = integrator;
    for (std::size_t r = 0; r < n; ++r) triangle[r] = Integrate(level, pulse[r], mean, gain[r]);
    std::fill(triangle + n, triangle + kBlock, 0.0f);
  }
  integrator = level;
  // The shapes are added four floats at a time: the ramp's double lanes are rounded into a row
  // first, so the saw's float steps fill whole vectors.
  if (m.saw != 0.0f) {
    alignas(16) float ramp[kBlock];
    for (std::size_t k = 0; k < kVectors; ++k) {
      Rounded(2.0 * Lanes(s.phase + k * kLanes) - 1.0)
          .copy_to(ramp + k * kLanes, stdx::element_aligned);
    }
    // Clear of the ramp's step the edge is 0, as the saw's own correction is there.
    for (std::size_t r = 0; r < kBlock; r += kFloatLanes) {
      const FloatLanes saw =
          FloatLanes(ramp + r, stdx::element_aligned) - FloatLanes(edge + r, stdx::element_aligned);
      (FloatLanes(y + r, stdx::element_aligned) + m.saw * saw)
          .copy_to(y + r, stdx::element_aligned);
    }
  }
  if (m.square != 0.0f) {
    for (std::size_t r = 0; r < kBlock; r += kFloatLanes) {
      (FloatLanes(y + r, stdx::element_aligned) +
       m.square * FloatLanes(pulse + r, stdx::element_aligned))
          .copy_to(y + r, stdx::element_aligned);
    }
  }
  if (m.triangle != 0.0f) {
    for (std::size_t r = 0; r < kBlock; r += kFloatLanes) {
      (FloatLanes(y + r, stdx::element_aligned) +
       m.triangle * FloatLanes(triangle + r, stdx::element_aligned))
          .copy_to(y + r, stdx::element_aligned);
    }
  }
  CopyOut(y, n, out);
}

// Sine() at each step.
void SinesOf(const Steps& s, std::size_t n, float* sine) {
  for (std::size_t r = 0; r < n; r += kLanes) {
    Rounded(SineOfQuarterTurnLong(QuarterTurnOf(Lanes(s.phase + r))))
        .copy_to(sine + r, stdx::element_aligned);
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
  if (!integrator_primed) PrimeIntegrator();  // once a note, so the call is kept off the run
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
    MixBlock(s, n, frequencies == nullptr, m, width, mean, level, out + start);
  }
  integrator = level;
}

void BandlimitedOscillator::ShapeRun(Shape shape, const double* frequencies, std::size_t length,
                                     float* out) {
  if (shape == Shape::Silent) {
    // Nothing is read, so only the phase steps on, without a record of its steps.
    if (frequencies == nullptr) {
      Skip(length);
    } else {
      double p = phase;
      for (std::size_t r = 0; r < length; ++r) {
        SetFrequency(frequencies[r]);
        p = Advanced(p, increment);
      }
      phase = p;
    }
    if (length == kBlock) {
      // A whole block clears with a few vector stores, where a variable fill calls the library.
      std::fill_n(out, kBlock, 0.0f);
    } else {
      std::fill_n(out, length, 0.0f);
    }
    return;
  }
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
        PulsesOf(s, width, edge, y);
        break;
      case Shape::Triangle:
        PulsesOf(s, width, edge, pulse);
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
    CopyOut(y, n, out + start);
  }
  integrator = level;
}

}  // namespace vantorel::dsp
