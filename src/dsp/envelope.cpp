#include "dsp/envelope.h"

#include <algorithm>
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

}  // namespace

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
    const float span = target_level - start_level;
    const float total = static_cast<float>(length);
    for (std::size_t i = 0; i < inside; ++i) {
      const float x = std::min(static_cast<float>(elapsed + 1 + i) / total, 1.0f);
      out[r + i] = start_level + span * (exponent == 1.0f ? x : std::pow(x, exponent));
    }
    if (inside > 0) {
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

float CurvedAdsr::NextInSegment() {
  elapsed += 1;
  const float x =
      std::min(static_cast<float>(std::min(elapsed, length)) / static_cast<float>(length), 1.0f);
  // A straight segment (exponent 1) needs no power: x^1 is x exactly.
  const float shaped = exponent == 1.0f ? x : std::pow(x, exponent);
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
