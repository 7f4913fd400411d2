#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <experimental/simd>
#include <type_traits>

#include "dsp/patch.h"

namespace vantorel::dsp {

// The integers as wide as the doubles of SegmentPower, for its bit work.
template <typename D>
struct SegmentPowerBits {
  using type = std::int64_t;
};
template <typename Abi>
struct SegmentPowerBits<std::experimental::simd<double, Abi>> {
  using type = std::experimental::rebind_simd_t<std::int64_t, std::experimental::simd<double, Abi>>;
};

// x^e for x in (0, 1] and e in 0.1..6 (a segment's position and its shaping exponent) as
// e^(e ln x) in double, within 1e-14 of the exact power: rounded to float it is the float
// library's power but for a rare tie. No library call, and one body for a double and for lanes
// of them, so a lane gives exactly the value the scalar form gives.
template <typename D>
inline D SegmentPower(D x, D e) {
  namespace stdx = std::experimental;
  constexpr bool kLanes = !std::is_same_v<D, double>;
  using I = typename SegmentPowerBits<D>::type;
  const auto select = [](auto condition, D& target, D value) {
    if constexpr (kLanes) {
      stdx::where(condition, target) = value;
    } else if (condition) {
      target = value;
    }
  };
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to an integer
  constexpr double kExponentBase = 4503599627370496.0 + 1023.0;
  constexpr double kLn2High = 0.693147180369123816490;  // few bits, so k x it is exact
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  // x = m 2^k with m in 1..2 taken from the bits, then m in 0.71..1.42.
  const I bits = std::bit_cast<I>(x);
  D k = std::bit_cast<D>(I((bits >> 52) | I(0x4330000000000000))) - D(kExponentBase);
  D m = std::bit_cast<D>(I((bits & I(0x000FFFFFFFFFFFFF)) | I(0x3FF0000000000000)));
  const auto high = m > D(1.4142135623730950488);
  select(high, m, m * D(0.5));
  select(high, k, k + D(1.0));
  // ln m = 2 atanh(s) with |s| <= 0.1716: the series to s^19 leaves less than 1e-17.
  const D s = (m - D(1.0)) / (m + D(1.0));
  const D s2 = s * s;
  D series = D(1.0 / 19.0);
  series = series * s2 + D(1.0 / 17.0);
  series = series * s2 + D(1.0 / 15.0);
  series = series * s2 + D(1.0 / 13.0);
  series = series * s2 + D(1.0 / 11.0);
  series = series * s2 + D(1.0 / 9.0);
  series = series * s2 + D(1.0 / 7.0);
  series = series * s2 + D(1.0 / 5.0);
  series = series * s2 + D(1.0 / 3.0);
  const D log_m = D(2.0) * s + D(2.0) * s * s2 * series;
  const D y = e * ((k * D(kLn2High) + log_m) + k * D(kLn2Low));
  // e^y = 2^j e^r with |r| <= 0.35; 2^j goes straight into the exponent bits.
  const D shifted = y * D(1.4426950408889634074) + D(kShift);
  const D j = shifted - D(kShift);
  const D r = (y - j * D(kLn2High)) - j * D(kLn2Low);
  D p = D(1.0 / 6227020800.0);
  p = p * r + D(1.0 / 479001600.0);
  p = p * r + D(1.0 / 39916800.0);
  p = p * r + D(1.0 / 3628800.0);
  p = p * r + D(1.0 / 362880.0);
  p = p * r + D(1.0 / 40320.0);
  p = p * r + D(1.0 / 5040.0);
  p = p * r + D(1.0 / 720.0);
  p = p * r + D(1.0 / 120.0);
  p = p * r + D(1.0 / 24.0);
  p = p * r + D(1.0 / 6.0);
  p = p * r + D(0.5);
  p = p * r + D(1.0);
  p = p * r + D(1.0);
  const I j_bits = std::bit_cast<I>(shifted) - std::bit_cast<I>(D(kShift));
  return p * std::bit_cast<D>(I((j_bits + I(1023)) << 52));
}

// Attack-decay-sustain-release envelope with a shaped curve per segment, stepped once per sample.
class CurvedAdsr {
 public:
  enum class Stage : std::uint8_t { Idle = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

  void Prepare(double sample_rate);
  // New values apply from the next stage entry; a running segment keeps its target, length and
  // shape, and the sustain stage keeps the level it entered with.
  void SetParameters(const EnvelopeParams& new_params);
  void Reset();
  // Segment length of a time in seconds: at least one sample, so a zero time lands at once.
  std::uint64_t DurationSamples(float seconds) const;

  // Attack from the current level: a retrigger glides up from wherever the envelope is.
  void NoteOn();
  // Release from the current level, whatever the stage; nothing when idle.
  void NoteOff();
  void Enter(Stage next_stage);
  float Next() {
    // Idle and sustain hold still; only a running segment needs the curve.
    if (stage == Stage::Idle) return 0.0f;
    if (stage == Stage::Sustain) return level;
    return NextInSegment();
  }
  // The next `n` values into `out`, exactly as `n` calls of Next give them; `active`, when not
  // null, gets Active() after each step. A steady stretch is filled without a step per sample.
  void NextRun(float* out, bool* active, std::size_t n);
  bool Active() const { return stage != Stage::Idle; }
  // Idle and sustain hold still: Next returns SteadyLevel() and changes nothing, so a caller may
  // skip the calls for a stretch of samples.
  bool Steady() const { return stage == Stage::Idle || stage == Stage::Sustain; }
  float SteadyLevel() const { return stage == Stage::Sustain ? level : 0.0f; }

  double sample_rate = 48000.0;
  EnvelopeParams params{};
  Stage stage = Stage::Idle;
  float level = 0.0f;
  float start_level = 0.0f;
  float target_level = 0.0f;
  float curve = 0.0f;
  float exponent = 1.0f;
  std::uint64_t elapsed = 0;
  std::uint64_t length = 1;
  // Shape with the float library's power instead of SegmentPower: for an envelope that feeds a
  // feedback loop, where even a last-bit difference grows until it is heard.
  bool library_power = false;

 private:
  float NextInSegment();
  // The segment's shape at position x in 0..1, for an exponent that is not 1.
  float Shape(float x) const;
};

}  // namespace vantorel::dsp
