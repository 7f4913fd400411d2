#include "dsp/envelope.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vantorel::dsp {
namespace {

// A curve of -1 starts fast (power 0.177), 0 is a straight line, +1 starts slow (power 5.657).
float CurveExponent(float curve) {
  const float c = std::isnan(curve) ? 0.0f : std::clamp(curve, -1.0f, 1.0f);
  return std::exp2(2.5f * c);
}

float SustainLevel(float sustain) {
  return std::isnan(sustain) ? 0.0f : std::clamp(sustain, 0.0f, 1.0f);
}

// Sample counts below 2^24 are exact floats, and so is the sum of two of them below it.
constexpr std::uint64_t kExactCount = std::uint64_t{1} << 24;

// CurvePower inline, so that a run of them vectorises.
inline float Power(float x, float exponent) {
  // x = 2^k * m with m in [sqrt(1/2), sqrt(2)), where the series of the logarithm converges fast.
  // Every x an envelope asks for (a step count over a length below 2^54) is a normal float.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const std::int32_t k = (static_cast<std::int32_t>(bits) - 0x3f3504f3) >> 23;
  const float m = std::bit_cast<float>(bits - (static_cast<std::uint32_t>(k) << 23));
  // ln m = 2 atanh t with t = (m - 1) / (m + 1), |t| < 0.172: the terms past t^9 are below 1e-9.
  const float t = (m - 1.0f) / (m + 1.0f);
  const float t2 = t * t;
  const float series =
      t *
      (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f + t2 * (2.0f / 9.0f)))));
  constexpr float kLog2e = 1.44269504088896341f;
  // x <= 1, so y <= 0 (and above -400 for any segment the counter holds).
  const float y = exponent * (static_cast<float>(k) + series * kLog2e);
  // Adding and taking away 1.5 * 2^23 rounds to the nearest integer: f lies in [-0.5, 0.5].
  constexpr float kRound = 12582912.0f;
  const float whole = (y + kRound) - kRound;
  const float f = y - whole;
  // 2^f by its series in f ln 2; the terms past the seventh are below 1e-8.
  constexpr float c1 = 0.693147180559945309f;
  constexpr float c2 = 0.240226506959100712f;
  constexpr float c3 = 0.0555041086648215800f;
  constexpr float c4 = 0.00961812910762847716f;
  constexpr float c5 = 0.00133335581464284434f;
  constexpr float c6 = 0.000154035303933816100f;
  constexpr float c7 = 0.0000152527338040598403f;
  const float p = 1.0f + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * c7))))));
  // p times 2^n by adding n to its exponent. Below 2^-125 the power is under 1e-37 and becomes 0,
  // chosen by an integer mask: a float compare would keep the loop from vectorising.
  const std::int32_t n = static_cast<std::int32_t>(whole);
  const std::uint32_t keep = n >= -125 ? 0xffffffffu : 0u;
  return std::bit_cast<float>(
      (std::bit_cast<std::uint32_t>(p) + (static_cast<std::uint32_t>(n) << 23)) & keep);
}

}  // namespace

float CurvePower(float x, float exponent) {
  return Power(x, exponent);
}

void CurvedAdsr::Prepare(double rate) {
  sample_rate = std::isfinite(rate) ? std::max(rate, 1.0) : 1.0;
}

void CurvedAdsr::SetParameters(const EnvelopeParams& new_params) {
  params = new_params;
}

void CurvedAdsr::Reset() {
  stage = Stage::Idle;
  level = 0.0f;
  start_level = 0.0f;
  target_level = 0.0f;
  curve = 0.0f;
  exponent = 1.0f;
  elapsed = 0;
  length = 1;
}

std::uint64_t CurvedAdsr::DurationSamples(float seconds) const {
  if (!(seconds > 0.0f)) return 1;
  // An endless time still has to fit the counter; 2^53 samples outlast any session.
  const double samples = std::min(std::round(sample_rate * static_cast<double>(seconds)), 9.0e15);
  return std::max<std::uint64_t>(static_cast<std::uint64_t>(samples), 1);
}

void CurvedAdsr::NoteOn() {
  Enter(Stage::Attack);
}

void CurvedAdsr::NoteOff() {
  if (stage != Stage::Idle) Enter(Stage::Release);
}

void CurvedAdsr::Enter(Stage next_stage) {
  stage = next_stage;
  elapsed = 0;
  start_level = level;
  switch (next_stage) {
    case Stage::Idle:
      level = 0.0f;
      target_level = 0.0f;
      curve = 0.0f;
      length = 1;
      break;
    case Stage::Attack:
      target_level = 1.0f;
      curve = params.attack_curve;
      length = DurationSamples(params.attack);
      break;
    case Stage::Decay:
      target_level = SustainLevel(params.sustain);
      curve = params.decay_curve;
      length = DurationSamples(params.decay);
      break;
    case Stage::Sustain:
      target_level = SustainLevel(params.sustain);
      level = target_level;
      curve = 0.0f;
      length = 1;
      break;
    case Stage::Release:
      target_level = 0.0f;
      curve = params.release_curve;
      length = DurationSamples(params.release);
      break;
    default:
      return;
  }
  exponent = CurveExponent(curve);
}

void CurvedAdsr::NextRunMoving(float* out, bool* active, std::size_t n) {
  std::size_t r = 0;
  while (r < n) {
    if (Steady()) {
      std::fill(out + r, out + n, SteadyLevel());
      if (active != nullptr) std::fill(active + r, active + n, Active());
      return;
    }
    // The steps before the segment's last one change nothing but the level.
    const std::size_t inside =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - r, length - elapsed - 1));
    if (inside > 0) {
      ShapeRun(out + r, inside);
      elapsed += inside;
      level = out[r + inside - 1];
      if (active != nullptr) std::fill(active + r, active + r + inside, true);
      r += inside;
    }
    if (r < n) {
      out[r] = NextInSegment();
      if (active != nullptr) active[r] = Active();
      ++r;
    }
  }
}

void CurvedAdsr::ShapeRun(float* out, std::size_t count) const {
  const float start = start_level;
  const float span = target_level - start;
  const float total = static_cast<float>(length);
  // Sixteen at a time: the positions, the powers and the levels each in a loop of their own, so
  // only the power calls (where the curve must be exact) run one by one.
  for (std::size_t done = 0; done < count; done += kWholeChunk) {
    const std::size_t m = std::min(kWholeChunk, count - done);
    const std::uint64_t first = elapsed + 1 + done;
    // Every step of the run lies before the segment's last one, so its position is below 1 (a
    // count over a larger one rounds to at most 1): it needs no clamp.
    float x[kWholeChunk];
    if (first + kWholeChunk <= kExactCount) {
      // One conversion, then exact float sums: a 64-bit count has no vector conversion. Positions
      // past the run are computed but unused (a fixed count needs no loop tail).
      constexpr float kSteps[kWholeChunk] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
      const float base = static_cast<float>(static_cast<std::int32_t>(first));
      for (std::size_t i = 0; i < kWholeChunk; ++i) x[i] = (base + kSteps[i]) / total;
    } else {
      for (std::size_t i = 0; i < m; ++i) x[i] = static_cast<float>(first + i) / total;
    }
    // A straight segment (exponent 1) needs no power: x^1 is x exactly.
    if (exponent == 1.0f) {
    } else if (approximate_curve) {
      // Whole vectors: sixteen in a few passes beat fewer with a scalar tail.
      for (std::size_t i = 0; i < kWholeChunk; ++i) x[i] = Power(x[i], exponent);
    } else {
      for (std::size_t i = 0; i < m; ++i) x[i] = std::pow(x[i], exponent);
    }
    for (std::size_t i = 0; i < m; ++i) out[done + i] = start + span * x[i];
  }
}

float CurvedAdsr::NextInSegment() {
  elapsed += 1;
  const float x =
      std::min(static_cast<float>(std::min(elapsed, length)) / static_cast<float>(length), 1.0f);
  // A straight segment (exponent 1) needs no power: x^1 is x exactly.
  const float shaped = exponent == 1.0f    ? x
                       : approximate_curve ? Power(x, exponent)
                                           : std::pow(x, exponent);
  level = start_level + (target_level - start_level) * shaped;
  if (elapsed < length) return level;

  level = target_level;
  switch (stage) {
    case Stage::Attack:
      stage = Stage::Decay;
      elapsed = 0;
      start_level = 1.0f;
      target_level = SustainLevel(params.sustain);
      curve = params.decay_curve;
      length = DurationSamples(params.decay);
      exponent = CurveExponent(curve);
      return 1.0f;
    case Stage::Decay: {
      const float decay_target = target_level;
      stage = Stage::Sustain;
      level = SustainLevel(params.sustain);
      target_level = level;
      start_level = decay_target;
      curve = 0.0f;
      exponent = 1.0f;
      elapsed = 0;
      length = 1;
      return level;
    }
    case Stage::Release:
      stage = Stage::Idle;
      start_level = target_level;
      level = 0.0f;
      target_level = 0.0f;
      curve = 0.0f;
      elapsed = 0;
      length = 1;
      exponent = 1.0f;
      return 0.0f;
    default:
      return level;
  }
}

}  // namespace vantorel::dsp
