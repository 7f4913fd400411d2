#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <experimental/simd>
#include <limits>

namespace vantorel::dsp {

// Clamp that also turns NaN and the infinities outside the range into a named replacement, for
// values that come from callers and must never reach a signal path as NaN.
inline float ClampFinite(float x, float lo, float hi, float fallback) {
  if (std::isnan(x)) return fallback;
  return std::clamp(x, lo, hi);
}

// Pole of a one-pole smoother with time constant `seconds` stepping at `rate`, stored as float.
inline float PoleCoefficient(double seconds, double rate) {
  return static_cast<float>(std::exp(-1.0 / (seconds * rate)));
}

// Step of a route's slew evaluated every 16 sub-samples; 0 (no slew) for very short times.
inline float SlewCoefficient(float slew, double rate) {
  if (!(slew > 0.00001f)) return 0.0f;
  return static_cast<float>(1.0 - std::exp(-16.0 / (rate * static_cast<double>(slew))));
}

// Fractional part 0..1 of a phase; a non-finite phase restarts at 0 instead of sticking.
inline double WrapPhase(double phase) {
  if (phase >= 0.0 && phase < 1.0) return phase;  // the usual case, without the rounding call
  const double wrapped = phase - std::floor(phase);
  return wrapped >= 0.0 && wrapped < 1.0 ? wrapped : 0.0;
}

inline float WrapPhase(float phase) {
  const float wrapped = phase - std::floor(phase);
  return wrapped >= 0.0f && wrapped < 1.0f ? wrapped : 0.0f;
}

// `steps` times phase = WrapPhase(phase + increment) for each phase with its own increment, with
// the same values. While every phase lies in [0, 1) and every increment in [0, 1), each sum lies in
// [0, 2) and its wrap is the sum or the sum minus 1 (exact there), so no rounding call is needed;
// anything else takes WrapPhase itself. The phases step side by side, so their chains of additions
// overlap instead of waiting on each other.
template <std::size_t N>
inline void AdvanceWrappedPhases(std::array<float, N>& phases, const float (&increments)[N],
                                 std::size_t steps) {
  bool plain = true;
  for (std::size_t i = 0; i < N; ++i) {
    plain = plain && phases[i] >= 0.0f && phases[i] < 1.0f && increments[i] >= 0.0f &&
            increments[i] < 1.0f;
  }
  std::array<float, N> p = phases;
  if (!plain) {
    for (std::size_t r = 0; r < steps; ++r) {
      for (std::size_t i = 0; i < N; ++i) p[i] = WrapPhase(p[i] + increments[i]);
    }
  } else {
    for (std::size_t r = 0; r < steps; ++r) {
      for (std::size_t i = 0; i < N; ++i) {
        const float sum = p[i] + increments[i];
        p[i] = sum >= 1.0f ? sum - 1.0f : sum;
      }
    }
  }
  phases = p;
}

// sin(t) for |t| <= pi / 2 by its Taylor series up to t^21 (the first omitted term is below 1e-17
// at pi / 2), by Horner's scheme. One body for a double and for lanes of them, so a lane gives
// exactly the value the scalar form gives.
template <typename T>
inline T SineOfQuarterTurnLong(T t) {
  const T t2 = t * t;
  // Taylor coefficients 1 / n!.
  T p = t2 * (-1.0 / 51090942171709440000.0) + 1.0 / 121645100408832000.0;
  p = p * t2 - 1.0 / 355687428096000.0;
  p = p * t2 + 1.0 / 1307674368000.0;
  p = p * t2 - 1.0 / 6227020800.0;
  p = p * t2 + 1.0 / 39916800.0;
  p = p * t2 - 1.0 / 362880.0;
  p = p * t2 + 1.0 / 5040.0;
  p = p * t2 - 1.0 / 120.0;
  p = p * t2 + 1.0 / 6.0;
  return t - t * t2 * p;
}

// sin(2 pi x) for x in -0.5..0.5 cycles, within 2e-15 of the exact value: an odd polynomial over a
// quarter wave. Inline and branch-free, so a loop over independent phases needs no library call
// per partial.
inline double SineOfHalfCycle(double x) {
  // Beyond a quarter cycle, sin(2 pi (0.5 - x)) = sin(2 pi x). Both sides are computed and one is
  // kept by an exact 0/1 weight: a conditional would keep the loop from vectorising.
  const double outer = static_cast<double>(std::isgreater(std::fabs(x), 0.25));
  const double q = outer * (std::copysign(0.5, x) - x) + (1.0 - outer) * x;
  return SineOfQuarterTurnLong(6.283185307179586476925286766559 * q);  // |t| <= pi / 2
}

// The nearest integer (halves to even) of |x| below 2^51: adding and removing 1.5 x 2^52 rounds
// without a library call, which keeps callers inline and vectorisable.
// One body for a double and for lanes of them.
template <typename T>
inline T RoundToInteger(T x) {
  constexpr double kRoundingShift = 6755399441055744.0;
  return (x + kRoundingShift) - kRoundingShift;
}

// sin(2 pi x phase) for any finite phase in cycles (below 2^51).
inline double SineOfCycles(double phase) {
  return SineOfHalfCycle(phase - RoundToInteger(phase));
}

// sin(2 pi x phase) for a phase already wrapped into 0..1, without the rounding call.
inline double SineOfUnitPhase(double phase) {
  return SineOfHalfCycle(phase - static_cast<double>(std::isgreaterequal(phase, 0.5)));
}

// cos(2 pi x phase) for a phase in 0..1: the sine a quarter cycle on.
inline double CosineOfUnitPhase(double phase) {
  return SineOfUnitPhase(phase + 0.25);  // 0.25..1.25 folds into -0.5..0.5 the same way
}

// Advances a phase in 0..1 by a finite increment of less than one cycle: the same fraction as
// WrapPhase, without the rounding call.
inline double AdvanceUnitPhase(double phase, double increment) {
  const double next = phase + increment;
  return next - static_cast<double>(std::isgreaterequal(next, 1.0));
}

// sin(t) for |t| <= pi / 2 by its Taylor series up to t^15 (the first omitted term is below
// 7e-12 at pi / 2), evaluated with Estrin's scheme. One body for a double and for lanes of them,
// so a lane gives exactly the value the scalar form gives.
template <typename T>
inline T SineOfQuarterTurn(T t) {
  const T t2 = t * t;
  const T t4 = t2 * t2;
  const T t8 = t4 * t4;
  const T c01 = 1.0 - t2 * (1.0 / 6.0);
  const T c23 = 1.0 / 120.0 - t2 * (1.0 / 5040.0);
  const T c45 = 1.0 / 362880.0 - t2 * (1.0 / 39916800.0);
  const T c67 = 1.0 / 6227020800.0 - t2 * (1.0 / 1307674368000.0);
  return t * ((c01 + c23 * t4) + (c45 + c67 * t4) * t8);
}

// The coefficients of TanhRatio: the numerator's over x^0, x^2 .. x^12, then the denominator's
// over x^0, x^2 .. x^6.
inline constexpr float kTanhRatioTerms[11] = {
    4.89352455891786e-03f,  6.37261928875436e-04f, 1.48572235717979e-05f,  5.12229709037114e-08f,
    -8.60467152213735e-11f, 2.00018790482477e-13f, -2.76076847742355e-16f, 4.89352518554385e-03f,
    2.26843463243900e-03f,  1.18534705686654e-04f, 1.19825839466702e-06f};

// The rational function of TanhRatio with the numerator's seven coefficients (over x^0, x^2 ..
// x^12) and the denominator's four (over x^0 .. x^6) read from `numerator` and `denominator`.
// Forced in line: the ladder's steps chain ten of them, and GCC otherwise calls an out-of-line
// copy for lanes, whose call and argument spills cost more than the ratio itself.
template <typename T, typename K>
[[gnu::always_inline]] inline T TanhRatioOf(T x, const K* numerator, const K* denominator) {
  // Estrin's scheme: the powers are evaluated side by side, which halves the dependent chain.
  const T x2 = x * x;
  const T x4 = x2 * x2;
  const T x8 = x4 * x4;
  const T p01 = numerator[0] + numerator[1] * x2;
  const T p23 = numerator[2] + numerator[3] * x2;
  const T p45 = numerator[4] + numerator[5] * x2;
  const T p = (p01 + p23 * x4) + (p45 + numerator[6] * x4) * x8;
  const T q = (denominator[0] + denominator[1] * x2) + (denominator[2] + denominator[3] * x2) * x4;
  return x * p / q;
}

// TanhRatio with its coefficients read from `k` (the numerator's seven, then the denominator's
// four): floats, or lanes of them built once, which a short loop reads from memory instead of
// broadcasting all eleven into registers each call.
template <typename T, typename K>
inline T TanhRatio(T x, const K (&k)[11]) {
  return TanhRatioOf(x, k, k + 7);
}

// TanhRatio with the numerator's and the denominator's coefficients in two sets: lanes of one
// shared by every caller and of one the caller keeps, so a short run reads few of its own.
template <typename T, typename K>
inline T TanhRatio(T x, const K (&numerator)[7], const K (&denominator)[4]) {
  return TanhRatioOf(x, numerator, denominator);
}

// The odd rational function behind RationalTanh, for x already clamped to its limit; one body
// for a float and for lanes of them.
template <typename T>
inline T TanhRatio(T x) {
  return TanhRatio(x, kTanhRatioTerms);
}

// sin(2 pi x phase) for any finite phase in cycles (below 2^51), within 1e-11 of the exact value:
// a shorter odd polynomial than SineOfHalfCycle, evaluated by Estrin's scheme so its dependent
// chain is about a third as long. For paths where each sine waits on the one before (the FM
// operators), the chain length is the cost.
inline double SineOfCyclesShort(double phase) {
  const double x = phase - RoundToInteger(phase);  // -0.5..0.5
  const double outer = static_cast<double>(std::isgreater(std::fabs(x), 0.25));
  const double q = outer * (std::copysign(0.5, x) - x) + (1.0 - outer) * x;
  return SineOfQuarterTurn(6.283185307179586476925286766559 * q);  // |t| <= pi / 2
}

// sin(t) for |t| <= pi / 2 in float by its Taylor series up to t^11 (the first omitted term is
// below 6e-8 at pi / 2, so with the float roundings the error stays below 2e-7). One body for a
// float and for lanes of them, so a lane gives exactly the value the scalar form gives.
template <typename T>
inline T FloatSineOfQuarterTurn(T t) {
  const T t2 = t * t;
  T p = T(-1.0f / 39916800.0f);
  p = p * t2 + 1.0f / 362880.0f;
  p = p * t2 - 1.0f / 5040.0f;
  p = p * t2 + 1.0f / 120.0f;
  p = p * t2 - 1.0f / 6.0f;
  return t + t * t2 * p;
}

// A phase in cycles (finite, below 2^50) folded in double onto the quarter wave around 0: the q
// in -0.25..0.25 with sin(2 pi q) = sin(2 pi cycles), then rounded to float. Folding before the
// rounding keeps a sine near 0 as small as it is instead of rounding it to 0.
// With h the nearest whole number of half cycles, q = (-1)^h (cycles - h / 2): the difference is
// exact, and h is odd when the lowest bit of the rounding sum is set, so that bit flips the sign
// instead of a compare and two selections. A quarter cycle rounds to the even h, as the rounding
// goes to even. (Folding by compare gives the same q, but for the sign of a zero at an odd half
// cycle: a sum or product passes either sign of zero on as the same 0.)
// The shift is half the one of RoundToInteger, so the sum's last bit is worth half a cycle: it
// rounds the cycles themselves to h / 2, with the same bits as rounding twice the cycles to h,
// and neither the doubling nor the halving is needed.
inline constexpr double kHalfCycleShift = 3377699720527872.0;  // 1.5 x 2^51

inline float FoldedQuarterCycles(double cycles) {
  const double shifted = cycles + kHalfCycleShift;
  const double q = cycles - (shifted - kHalfCycleShift);
  const std::uint64_t flip = std::bit_cast<std::uint64_t>(shifted) << 63;
  return static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(q) ^ flip));
}

// sin(2 pi x q) in float for q in -0.25..0.25 cycles, within 2e-7 of the exact value. For the FM
// operators, whose outputs are float anyway: the float lanes are twice as many as the double
// ones.
template <typename T>
inline T FloatSineOfQuarterCycle(T q) {
  return FloatSineOfQuarterTurn(T(6.28318530717958647692f) * q);
}

// tanh as a clamped odd rational function of a float, within 4e-7 of the exact value everywhere:
// no branch and no library call, so a loop over samples vectorises and a chain of them stays
// short.
// Where RationalTanh clamps its argument: beyond it the ratio is 1 in float.
inline constexpr float kRationalTanhLimit = 7.99881172180175781f;

inline float RationalTanh(float x) {
  constexpr float kLimit = kRationalTanhLimit;
  x = x < -kLimit ? -kLimit : (x > kLimit ? kLimit : x);
  return TanhRatio(x);
}

// RationalTanh with its coefficients read from `k`, such as a set from NormalisedTanhTerms.
inline float RationalTanh(float x, const float (&k)[11]) {
  constexpr float kLimit = kRationalTanhLimit;
  x = x < -kLimit ? -kLimit : (x > kLimit ? kLimit : x);
  return TanhRatio(x, k);
}

// TanhRatio's coefficients with the denominator's multiplied by `norm`: the ratio over them is
// tanh(x) / norm (as close as RationalTanh(x) / norm) through one division instead of two, and a
// division is the slowest step of the shaper.
inline void NormalisedTanhTerms(float norm, float (&terms)[11]) {
  for (std::size_t i = 0; i < 11; ++i) {
    terms[i] = i < 7 ? kTanhRatioTerms[i] : kTanhRatioTerms[i] * norm;
  }
}

// Portable SIMD lanes (as wide as the target's vector registers: two doubles and four floats
// on both x86-64 and arm64), for stages whose samples or channels are independent. Every lane
// function below performs exactly the operations of its scalar twin, so a lane gives the same
// value the scalar function gives for it.
using DoubleLanes = std::experimental::native_simd<double>;
using FloatLanes = std::experimental::native_simd<float>;

// The quarter-wave fold of x in -0.5..0.5 cycles side by side: the q in -0.25..0.25 with
// sin(2 pi q) = sin(2 pi x). Selects where the scalar forms weigh by an exact 0 or 1, which gives
// the same values (signed zeros included).
inline DoubleLanes QuarterFold(DoubleLanes x) {
  namespace stdx = std::experimental;
  DoubleLanes half(0.5);
  stdx::where(x < 0.0, half) = DoubleLanes(-0.5);
  DoubleLanes q = x;
  stdx::where(stdx::abs(x) > 0.25, q) = half - x;
  return q;
}

inline DoubleLanes SineOfCyclesShort(DoubleLanes phase) {
  const DoubleLanes q = QuarterFold(phase - RoundToInteger(phase));
  return SineOfQuarterTurn(DoubleLanes(6.283185307179586476925286766559) * q);
}

// FoldedQuarterCycles of each lane, stored as floats at `out`: the same operations, lane by lane.
inline void FoldedQuarterCycles(DoubleLanes cycles, float* out) {
  namespace stdx = std::experimental;
  using Bits = stdx::rebind_simd_t<std::uint64_t, DoubleLanes>;
  const DoubleLanes shifted = cycles + kHalfCycleShift;
  const DoubleLanes q = cycles - (shifted - kHalfCycleShift);
  const Bits flip = std::bit_cast<Bits>(shifted) << 63;
  const DoubleLanes folded = std::bit_cast<DoubleLanes>(std::bit_cast<Bits>(q) ^ flip);
  stdx::static_simd_cast<stdx::fixed_size_simd<float, DoubleLanes::size()>>(folded).copy_to(
      out, stdx::element_aligned);
}

inline FloatLanes RationalTanh(FloatLanes x) {
  namespace stdx = std::experimental;
  constexpr float kLimit = kRationalTanhLimit;
  stdx::where(x < -kLimit, x) = FloatLanes(-kLimit);
  stdx::where(x > kLimit, x) = FloatLanes(kLimit);
  return TanhRatio(x);
}

// SineOfUnitPhase of phases in 0..1 side by side.
inline DoubleLanes SineOfUnitPhase(DoubleLanes phase) {
  namespace stdx = std::experimental;
  DoubleLanes x = phase;
  stdx::where(phase >= 0.5, x) = phase - 1.0;
  return SineOfQuarterTurnLong(DoubleLanes(6.283185307179586476925286766559) * QuarterFold(x));
}

// e^y for |y| <= 40 within 2 units in the last place of a double: y = k ln 2 + r with |r| below
// 0.35, a Taylor polynomial for e^r (the first omitted term is below 1e-17) and 2^k put straight
// into the exponent bits. Inline and without a library call, so callers stay cheap per sample.
inline double ExpSmall(double y) {
  constexpr double kLog2e = 1.4426950408889634074;
  constexpr double kLn2High = 0.693147180369123816490;  // few bits, so k x it is exact
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  const double k = RoundToInteger(y * kLog2e);
  const double r = (y - k * kLn2High) - k * kLn2Low;
  double p = 1.0 / 6227020800.0;
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023) << 52;
  return p * std::bit_cast<double>(bits);
}

// tanh through one double exponential, rounded to float: as exact as the float library's tanh
// and several times cheaper, which matters because every voice drives its filter input with it.
inline float Tanh(float x) {
  const double clamped = std::clamp(static_cast<double>(x), -20.0, 20.0);  // NaN stays NaN
  if (std::isnan(clamped)) return x;
  if (std::fabs(clamped) < 0.001) {
    // Near 0 the quotient below would cancel; the series is exact to double there.
    const double x2 = clamped * clamped;
    return static_cast<float>(clamped * (1.0 - x2 * (1.0 / 3.0 - x2 * (2.0 / 15.0))));
  }
  const double e = ExpSmall(2.0 * clamped);
  return static_cast<float>((e - 1.0) / (e + 1.0));
}

// exp2 of the last argument, kept while the argument repeats: per-sample targets that usually
// hold still then cost a comparison.
struct Exp2Cache {
  float argument = std::numeric_limits<float>::quiet_NaN();  // never equal: the first call computes
  float value = 1.0f;

  float operator()(float x) {
    if (!(x == argument)) {
      argument = x;
      value = std::exp2(x);
    }
    return value;
  }
};

// Recursive states that decay below 1e-20 are cleared so they never turn denormal.
inline float FlushTiny(float state) {
  return std::fabs(state) < 1e-20f ? 0.0f : state;
}

}  // namespace vantorel::dsp
