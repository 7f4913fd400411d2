#include "dsp/wavetables.h"

#include "dsp/voice_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace vantorel::dsp {
namespace {

constexpr std::array<std::string_view, WavetableBank::kTables> kWavetableTableNames = {
    "Basic", "Hollow", "Vocal", "Metallic", "Folded", "Bell",
    "Glass", "Reed",   "Brass", "Organ",    "Sync",   "Digital"};

std::size_t TableIndex(WavetableTable table) {
  return std::min<std::size_t>(static_cast<std::size_t>(table), WavetableBank::kTables - 1);
}

double Bump(double x, double centre, double width) {
  const double d = (x - centre) / width;
  return std::exp(-(d * d));
}

// Amplitude of harmonic k >= 2 of a table at morph position s (0..1); the fundamental is always 1.
double HarmonicAmplitude(std::size_t table, double k, double s) {
  const bool odd = std::fmod(k, 2.0) == 1.0;
  switch (table) {
    case 0:  // Basic: a pure sine at s = 0 growing into a saw (1/k) at s = 1.
      return s * std::pow(k, 1.5 * s - 2.5);
    case 1:  // Hollow
      return (odd ? 1.0 : 0.08 * s) / k * (1.0 - 0.85 * Bump(k, 3.0 + 12.0 * s, 2.5));
    case 2:  // Vocal
      return (0.12 + 1.9 * Bump(k, 3.0 + 10.0 * s, 2.2) + 1.1 * Bump(k, 10.0 + 20.0 * s, 3.5)) / k;
    case 3:  // Metallic
      return (0.15 + 0.85 * std::pow(std::cos((0.35 + 0.65 * s) * k), 8.0)) /
             std::pow(k, 0.65 + 0.7 * (1.0 - s));
    case 4:  // Folded
      return std::sin((0.3 + 1.7 * s) * k) / std::pow(k, 0.7 + 0.8 * s);
    case 5:  // Bell
      return (Bump(k, 5.0 + 13.0 * s, 1.2) + 0.6 * Bump(k, 13.0 + 22.0 * s, 2.0)) / std::sqrt(k);
    case 6:  // Glass
      return std::exp(-k / (8.0 + 45.0 * s)) * (std::fmod(k, 5.0) == 1.0 ? 1.2 : 0.025) /
             std::sqrt(k);
    case 7:  // Reed
      return (odd ? 1.0 : 0.12) * (Bump(k, 4.0 + 15.0 * s, 5.0) + 0.25) / k;
    case 8:  // Brass
      return std::exp(-k / (2.0 + 48.0 * s)) / std::pow(k, 0.65);
    case 9: {  // Organ: octave drawbars over a faint rest
      const bool octave = k == 2.0 || k == 4.0 || k == 8.0 || k == 16.0;
      return (0.15 + 0.85 * std::pow(s, k / 12.0)) * (octave ? 1.0 : 0.03) / std::sqrt(k);
    }
    case 10:  // Sync
      return std::cos(0.7 * (1.0 - s) * k) * (std::pow(std::cos(0.37 * k - 5.0 * s), 6.0) + 0.1) /
             std::pow(k, 0.9);
    default: {  // Digital
      const auto bits = static_cast<long long>(k + std::floor(8.0 * s));
      return std::exp(-k / (5.0 + 75.0 * s)) * ((bits & 2) != 0 ? -0.5 : 1.0) / std::pow(k, 0.6);
    }
  }
}

// Fractional part in 0..1; a tiny negative phase would otherwise round up to exactly 1 and read
// past the guard sample.
float LimitPosition(float position) {
  return std::isfinite(position) && position >= 0.0f ? std::min(position, 1.0f) : 0.0f;
}

}  // namespace

std::string_view WavetableTableName(WavetableTable table) {
  return kWavetableTableNames[TableIndex(table)];
}

WavetableBank::WavetableBank() {
  std::fill(std::begin(samples_), std::end(samples_), 0.0f);

  // The only heap use of the engine outside preparation: a sine per harmonic, freed afterwards.
  std::vector<double> basis(kHarmonics * kCycle);
  for (std::size_t k = 1; k <= kHarmonics; ++k) {
    for (std::size_t n = 0; n < kCycle; ++n) {
      basis[(k - 1) * kCycle + n] =
          std::sin(2.0 * std::numbers::pi * static_cast<double>(k * n) / kCycle);
    }
  }

  std::vector<double> sum(kCycle);
  for (std::size_t table = 0; table < kTables; ++table) {
    for (std::size_t frame = 0; frame < kFrames; ++frame) {
      const double s = static_cast<double>(frame) / 16.0;
      std::fill(sum.begin(), sum.end(), 0.0);
      // Harmonics are added in rising order; each level is taken when its top harmonic is in, so
      // level L is the sum of harmonics 1..(128 >> L) in that order.
      std::size_t next_level = kLevels - 1;
      for (std::size_t k = 1; k <= kHarmonics; ++k) {
        const double a = k == 1 ? 1.0 : HarmonicAmplitude(table, static_cast<double>(k), s);
        const double* sine = basis.data() + (k - 1) * kCycle;
        for (std::size_t n = 0; n < kCycle; ++n) sum[n] += a * sine[n];
        if (k == (kHarmonics >> next_level)) {
          float* out = MutableLevel(table, frame, next_level);
          for (std::size_t n = 0; n < kCycle; ++n) out[n] = static_cast<float>(sum[n]);
          out[kCycle] = out[0];
          if (next_level == 0) break;
          --next_level;
        }
      }

      // One gain for the whole frame, so levels stay matched and nothing exceeds 0.9.
      double peak = 1.0;
      for (std::size_t level = 0; level < kLevels; ++level) {
        const float* in = Level(table, frame, level);
        for (std::size_t n = 0; n < kCycle; ++n) peak = std::max(peak, std::fabs(double{in[n]}));
      }
      const double gain = 0.9 / peak;
      for (std::size_t level = 0; level < kLevels; ++level) {
        float* out = MutableLevel(table, frame, level);
        for (std::size_t n = 0; n < kLevelLength; ++n) {
          out[n] = static_cast<float>(static_cast<double>(out[n]) * gain);
        }
      }
    }
  }
}

const WavetableBank& WavetableBank::Shared() {
  // Built once under the thread-safe initialisation of a local static; never freed, since voices of
  // any engine and the editors' previews read it for the life of the process.
  static const WavetableBank bank;
  return bank;
}

float WavetableBank::SampleValue(std::size_t table, float position, double phase,
                                 float level) const {
  const std::size_t t = std::min(table, kTables - 1);
  const float p =
      std::isfinite(position) && position >= 0.0f ? 16.0f * std::min(position, 1.0f) : 0.0f;
  // p, lv and scaled are never negative, so truncation is their floor.
  const std::size_t f0 = std::min<std::size_t>(static_cast<std::size_t>(p), 15);
  const float fp = p - static_cast<float>(f0);

  const float lv = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 7.0f);
  const std::size_t l0 = std::min<std::size_t>(static_cast<std::size_t>(lv), 6);
  const float fl = lv - static_cast<float>(l0);

  const double scaled = WrapPhase(phase) * static_cast<double>(kCycle);
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(scaled), kCycle - 1);
  const float m = static_cast<float>(scaled - static_cast<double>(i));

  // Plain a + t (b - a): within a rounding of the exact blend, without the branches of the
  // standard one that keep this innermost read slow.
  const auto blend = [](float a, float b, float t) { return a + t * (b - a); };
  float at_level[2];
  for (std::size_t dl = 0; dl < 2; ++dl) {
    const float* a = Level(t, f0, l0 + dl);
    const float* b = Level(t, f0 + 1, l0 + dl);
    at_level[dl] = blend(blend(a[i], a[i + 1], m), blend(b[i], b[i + 1], m), fp);
  }
  return blend(at_level[0], at_level[1], fl);
}

float SampleWavetablePreview(WavetableTable table, float position, double phase) {
  return WavetableBank::Shared().SampleValue(TableIndex(table), position,
                                             std::isfinite(phase) ? phase : 0.0, 0.0f);
}

void WavetableOscillator::Prepare(double rate, double final_rate) {
  bank = &WavetableBank::Shared();
  sample_rate = std::isfinite(rate) ? std::max(rate, 1.0) : 1.0;
  output_rate = std::isfinite(final_rate) ? std::max(final_rate, 1.0) : 1.0;
  // A 5 ms one-pole for the morph position and the table weights.
  smoothing = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * sample_rate)));
  last_frequency = std::numeric_limits<float>::quiet_NaN();
}

void WavetableOscillator::Reset(WavetableTable table, float start_position) {
  phase = 0.0;
  last_frequency = std::numeric_limits<float>::quiet_NaN();
  position = LimitPosition(start_position);
  const std::size_t current = TableIndex(table);
  for (std::size_t i = 0; i < WavetableBank::kTables; ++i) weights[i] = i == current ? 1.0f : 0.0f;
}

float WavetableOscillator::Next(WavetableTable table, float target_position, float frequency) {
  if (!std::isfinite(frequency) || bank == nullptr) return 0.0f;

  const float difference = LimitPosition(target_position) - position;
  position += std::fabs(difference) >= 1e-7f ? difference * smoothing : difference;

  if (!(frequency == last_frequency)) {
    last_frequency = frequency;
    // Pick the level whose top harmonic stays below 0.45 of the delivered rate.
    const double ratio = std::fabs(static_cast<double>(frequency)) * 128.0 / (0.45 * output_rate);
    level = static_cast<float>(std::clamp(std::log2(std::max(ratio, 1e-12)) + 1.0, 0.0, 7.0));
  }

  const std::size_t current = TableIndex(table);
  float out = 0.0f;
  for (std::size_t i = 0; i < WavetableBank::kTables; ++i) {
    const float target = i == current ? 1.0f : 0.0f;
    weights[i] += smoothing * (target - weights[i]);
    if (weights[i] > 1e-7f) {
      out += weights[i] * bank->SampleValue(i, position, phase, level);
    } else if (i != current) {
      weights[i] = 0.0f;
    }
  }

  const double next = phase + static_cast<double>(frequency) / sample_rate;
  phase = WrapPhase(next);

  return std::fabs(static_cast<double>(frequency)) < 0.45 * output_rate ? out : 0.0f;
}

}  // namespace vantorel::dsp
