#include "dsp/wavetables.h"

#include "dsp/oscillators.h"
#include "dsp/voice_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// Runs go in blocks of this many samples, so their scratch arrays stay small and on the stack.
constexpr std::size_t kRunBlock = 16;

// Copies a run's results out: a whole block as one fixed-size copy (a few vector moves), where a
// copy of variable length would call the library.
void CopyOut(const float* results, std::size_t length, float* out) {
  if (length == kRunBlock) {
    std::copy_n(results, kRunBlock, out);
  } else {
    std::copy_n(results, length, out);
  }
}

// The cycle points (index and fraction, as CycleAt) of `length` samples stepping from `phase`
// (in 0..1) by one increment, and the phase moved on past them. Entries past `length` are those of
// phase 0.
inline void SteadyCyclePoints(double& phase, double increment, std::size_t length,
                              std::int32_t (&index)[kRunBlock], float (&fraction)[kRunBlock]) {
  // Each start's point in the cycle before its truncation: the start scaled by kCycle, a power
  // of two, so exactly.
  constexpr auto kScale = static_cast<double>(WavetableBank::kCycle);
  alignas(64) double scaled[kRunBlock];
  // Inside one binade below 1 the steps need no wrap and skip their chain of additions, as the
  // oscillators' held steps do. Every sum of whole strides there is exact, and so is it scaled:
  // the scaled first start plus whole scaled strides.
  const double stride =
      increment >= 0.0 ? BandlimitedOscillator::HeldStride(phase, increment, length) : -1.0;
  if (stride >= 0.0) {
    const double first = phase * kScale;
    const double scaled_stride = stride * kScale;
    for (std::size_t r = 0; r < kRunBlock; ++r) {
      scaled[r] = first + static_cast<double>(r) * scaled_stride;
    }
    phase += static_cast<double>(length) * stride;
  } else if (increment >= 0.0 && increment < 1.0) {
    // A phase in 0..1 and a step in 0..1 sum to below 2, so the wrap is at most one subtraction
    // of 1 (as AdvanceUnitPhase), without the general wrap's checks.
    for (std::size_t r = 0; r < length; ++r) {
      scaled[r] = phase * kScale;
      const double next = phase + increment;
      phase = next - (next >= 1.0 ? 1.0 : 0.0);
    }
  } else {
    for (std::size_t r = 0; r < length; ++r) {
      scaled[r] = phase * kScale;
      phase = WrapPhase(phase + increment);
    }
  }
  std::fill(scaled + length, scaled + kRunBlock, 0.0);
  for (std::size_t r = 0; r < kRunBlock; ++r) {
    // Every start lies in 0..1, where WrapPhase leaves it as it is; scaled it stays below kCycle,
    // so its index is at most the last sample.
    const auto i = static_cast<std::int32_t>(scaled[r]);
    index[r] = i;
    fraction[r] = static_cast<float>(scaled[r] - static_cast<double>(i));
  }
}

// Fractional part in 0..1; a tiny negative phase would otherwise round up to exactly 1 and read
// past the guard sample.
float LimitPosition(float position) {
  return std::isfinite(position) && position >= 0.0f ? std::min(position, 1.0f) : 0.0f;
}

// The mip level whose top harmonic stays below 0.45 of the delivered rate.
float LevelFor(float frequency, double output_rate) {
  const double ratio = std::fabs(static_cast<double>(frequency)) * 128.0 / (0.45 * output_rate);
  return static_cast<float>(std::clamp(std::log2(std::max(ratio, 1e-12)) + 1.0, 0.0, 7.0));
}

// One sample of the morph glide: a share of the way to the target, or the last sliver at once, so
// the glide arrives exactly instead of creeping by ever smaller shares.
inline void Glide(WavetableOscillator& oscillator, float target) {
  const float difference = target - oscillator.position;
  oscillator.position +=
      std::fabs(difference) >= 1e-7f ? difference * oscillator.smoothing : difference;
}

// The mip level follows the frequency, worked out again only when the frequency changes.
inline void FollowLevel(WavetableOscillator& oscillator, float frequency) {
  if (!(frequency == oscillator.last_frequency)) {
    oscillator.last_frequency = frequency;
    oscillator.level = LevelFor(frequency, oscillator.output_rate);
  }
}

}  // namespace

WavetableBank::Cursor WavetableBank::Rows(std::size_t table, FramePoint frame,
                                          LevelPoint level) const {
  Cursor c;
  for (std::size_t dl = 0; dl < 2; ++dl) {
    c.row[dl][0] = Level(table, frame.f0, level.l0 + dl);
    c.row[dl][1] = Level(table, frame.f0 + 1, level.l0 + dl);
  }
  c.fp = frame.fraction;
  c.fl = level.fraction;
  return c;
}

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
  return Rows(std::min(table, kTables - 1), FrameAt(position), LevelAt(level)).Read(phase);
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
  float out = 0.0f;
  Run(table, target_position, &frequency, 1, &out);
  return out;
}

void WavetableOscillator::Run(WavetableTable table, float target_position, const float* frequency,
                              std::size_t length, float* out) {
  if (bank == nullptr) {
    std::fill_n(out, length, 0.0f);
    return;
  }
  const std::size_t current = TableIndex(table);
  // Once the other tables have faded out and the current weight no longer moves under its step
  // (at 1, or stuck a rounding short of it after a crossfade), every weight step leaves the
  // weights as they are.
  const float settled_weight = weights[current];
  // The other weights' bits without their signs are all 0 exactly when each of them equals 0 (a
  // NaN keeps bits), so one OR over the table checks them without a branch per table.
  std::array<std::uint32_t, WavetableBank::kTables> bits{};
  std::memcpy(bits.data(), weights, sizeof(weights));
  bits[current] = 0;
  std::uint32_t others = 0;
  for (const std::uint32_t b : bits) others |= b & 0x7fffffffu;
  const bool settled = others == 0 && settled_weight > 1e-7f &&
                       settled_weight + smoothing * (1.0f - settled_weight) == settled_weight;
  if (settled) {
    for (std::size_t start = 0; start < length; start += kRunBlock) {
      const std::size_t n = std::min(kRunBlock, length - start);
      // (The first two of RunHeldRow's conditions here, so a gliding voice does not pay a call.)
      const bool held =
          current == row_table && position == row_position &&
          RunHeldRow(current, settled_weight, target_position, frequency + start, n, out + start);
      if (!held) {
        RunSettled(current, settled_weight, target_position, frequency + start, n, out + start);
      }
    }
    return;
  }

  // A crossfade: every table's weight steps each sample and each table still heard is read.
  const float target_position_limited = LimitPosition(target_position);
  const double audible_below = 0.45 * output_rate;
  for (std::size_t r = 0; r < length; ++r) {
    const float f = frequency[r];
    if (!std::isfinite(f)) {
      out[r] = 0.0f;
      continue;
    }
    Glide(*this, target_position_limited);
    FollowLevel(*this, f);
    const WavetableBank::FramePoint frame = WavetableBank::FrameAt(position);
    const WavetableBank::LevelPoint mip = WavetableBank::LevelAt(level);
    float sum = 0.0f;
    for (std::size_t i = 0; i < WavetableBank::kTables; ++i) {
      const float target = i == current ? 1.0f : 0.0f;
      weights[i] += smoothing * (target - weights[i]);
      if (weights[i] > 1e-7f) {
        sum += weights[i] * bank->Rows(i, frame, mip).Read(phase);
      } else if (i != current) {
        weights[i] = 0.0f;
      }
    }
    phase = WrapPhase(phase + static_cast<double>(f) / sample_rate);
    out[r] = std::fabs(static_cast<double>(f)) < audible_below ? sum : 0.0f;
  }
}

bool WavetableOscillator::RunHeldRow(std::size_t current, float weight, float target_position,
                                     const float* frequency, std::size_t length, float* out) {
  namespace stdx = std::experimental;
  constexpr std::size_t kLanes = FloatLanes::size();
  // The frequency the level was last worked out for (never a NaN or an infinity, which are never
  // stepped), so the level stays; the table, the arrived position and the level those the held
  // row was last found for, so its key would come out the same.
  const float f0 = frequency[0];
  if (length < kLanes || current != row_table || !(f0 == last_frequency) || !(level == row_level) ||
      !(position == row_position) || !(position == LimitPosition(target_position)) ||
      !(phase >= 0.0 && phase < 1.0)) {
    return false;
  }
  std::int32_t unlike = 0;
  if (length == kRunBlock) {
    for (std::size_t r = 0; r < kRunBlock; ++r) unlike += frequency[r] == f0 ? 0 : 1;
  } else {
    for (std::size_t r = 0; r < length; ++r) unlike += frequency[r] == f0 ? 0 : 1;
  }
  if (unlike != 0) return false;

  alignas(64) std::int32_t cycle_index[kRunBlock];
  alignas(64) float cycle_fraction[kRunBlock];
  SteadyCyclePoints(phase, static_cast<double>(f0) / sample_rate, length, cycle_index,
                    cycle_fraction);
  // Every sample heard or none (one frequency).
  if (!(std::fabs(static_cast<double>(f0)) < 0.45 * output_rate)) {
    std::fill_n(out, length, 0.0f);
    return true;
  }
  alignas(64) float lane_out[kRunBlock];
  for (std::size_t r = 0; r < length; r += kLanes) {
    const FloatLanes at([&](auto l) { return held_row[cycle_index[r + l]][0]; });
    const FloatLanes step([&](auto l) { return held_row[cycle_index[r + l]][1]; });
    const FloatLanes m(cycle_fraction + r, stdx::vector_aligned);
    (FloatLanes(0.0f) + weight * (at + m * step)).copy_to(lane_out + r, stdx::vector_aligned);
  }
  CopyOut(lane_out, length, out);
  return true;
}

void WavetableOscillator::RunSettled(std::size_t current, float weight, float target_position,
                                     const float* frequency, std::size_t length, float* out) {
  namespace stdx = std::experimental;
  constexpr std::size_t kLanes = FloatLanes::size();
  static_assert(kRunBlock % kLanes == 0);
  const float target_position_limited = LimitPosition(target_position);
  const double audible_below = 0.45 * output_rate;

  // What each sample reads: frame, its fraction, the level, the point in the cycle (index and
  // fraction). Entries past `length` are read by the last lanes and never used.
  alignas(64) std::int32_t frame[kRunBlock];
  alignas(64) float frame_fraction[kRunBlock];
  float level_at[kRunBlock];
  alignas(64) std::int32_t cycle_index[kRunBlock];
  alignas(64) float cycle_fraction[kRunBlock];
  alignas(64) float heard[kRunBlock];  // 1 or 0: a finite frequency in the audible band
  bool one_level = true;               // every heard sample reads at the same level
  bool frames_held = false;            // every sample reads the same frames at the same fraction
  std::size_t first = length;          // the first sample with a finite frequency

  if (length < kLanes) {
    // A block too short to fill the lanes (the routed path runs one sub-sample at a time): each
    // sample is stepped and read in turn.
    float stepped = std::numeric_limits<float>::quiet_NaN();
    double increment = 0.0;
    for (std::size_t r = 0; r < length; ++r) {
      const float f = frequency[r];
      if (!std::isfinite(f)) {
        out[r] = 0.0f;  // silent, and nothing changes
        continue;
      }
      Glide(*this, target_position_limited);
      FollowLevel(*this, f);
      out[r] = 0.0f;
      if (std::fabs(static_cast<double>(f)) < audible_below) {
        const WavetableBank::FramePoint point = WavetableBank::FrameAt(position);
        const WavetableBank::LevelPoint mip = WavetableBank::LevelAt(level);
        const RowKey key{bank->Level(current, 0, mip.l0), static_cast<std::int32_t>(point.f0),
                         point.fraction, mip.fraction};
        if (key == row_key) {
          // The held row gives the same values as a read of the eight samples.
          const WavetableBank::CyclePoint at = WavetableBank::CycleAt(phase);
          const float* point = held_row[at.i];
          out[r] = 0.0f + weight * (point[0] + at.m * point[1]);
        } else if (RowKey{key.base, key.frame, 0.0f, key.fl} == level_key) {
          // So do the level rows.
          const WavetableBank::CyclePoint at = WavetableBank::CycleAt(phase);
          const float here =
              WavetableBank::BlendFrames(level_rows[0][at.i], level_rows[1][at.i], key.fp);
          const float next =
              WavetableBank::BlendFrames(level_rows[0][at.i + 1], level_rows[1][at.i + 1], key.fp);
          out[r] = 0.0f + weight * (here + at.m * (next - here));
        } else {
          out[r] = 0.0f + weight * bank->Rows(current, point, mip).Read(phase);
        }
      }
      if (!(f == stepped)) {
        stepped = f;
        increment = static_cast<double>(f) / sample_rate;
      }
      phase = WrapPhase(phase + increment);
    }
    return;
  }

  // The lanes read whole groups of kLanes samples.
  constexpr auto kLastFrame = static_cast<std::int32_t>(WavetableBank::kFrames - 2);
  const std::size_t padded = (length + kLanes - 1) / kLanes * kLanes;
  const float f0 = frequency[0];
  // Counted without a branch per sample, so the check is a few vector compares.
  const auto count_unlike = [&](std::size_t count) {
    std::int32_t unlike = 0;
    for (std::size_t r = 0; r < count; ++r) unlike += frequency[r] == f0 ? 0 : 1;
    return unlike;
  };
  // A whole block counts with a fixed trip count: a few vectors, no remainder loop.
  const std::int32_t unlike = length == kRunBlock ? count_unlike(kRunBlock) : count_unlike(length);
  const bool steady = unlike == 0 && std::isfinite(f0) && phase >= 0.0 && phase < 1.0;
  if (steady) {
    // One finite frequency for the block: its level is decided once and the phase steps by one
    // quotient. The two serial chains (position glide, phase) run alone, one after the other;
    // the frames and cycle points they give are then worked out for the whole block side by
    // side, by the same operations as FrameAt and CycleAt.
    FollowLevel(*this, f0);
    if (position == target_position_limited) {
      // The glide has arrived: every sample reads the same frames.
      const WavetableBank::FramePoint point = WavetableBank::FrameAt(position);
      std::fill_n(frame, kRunBlock, static_cast<std::int32_t>(point.f0));
      std::fill_n(frame_fraction, kRunBlock, point.fraction);
      frames_held = true;
    } else {
      alignas(64) float glide[kRunBlock];
      for (std::size_t r = 0; r < length; ++r) {
        Glide(*this, target_position_limited);
        glide[r] = position;
      }
      std::fill(glide + length, glide + padded, position);
      using FrameLanes = stdx::rebind_simd_t<std::int32_t, FloatLanes>;
      for (std::size_t r = 0; r < padded; r += kLanes) {
        const FloatLanes g(glide + r, stdx::vector_aligned);
        FloatLanes limited = g;
        stdx::where(FloatLanes(1.0f) < g, limited) = FloatLanes(1.0f);
        FloatLanes p = 16.0f * limited;
        // A NaN, an infinity or a negative position plays frame 0.
        stdx::where(!(g >= 0.0f && g <= std::numeric_limits<float>::max()), p) = FloatLanes(0.0f);
        FrameLanes f = stdx::static_simd_cast<FrameLanes>(p);
        stdx::where(f > kLastFrame, f) = FrameLanes(kLastFrame);
        f.copy_to(frame + r, stdx::vector_aligned);
        (p - stdx::static_simd_cast<FloatLanes>(f))
            .copy_to(frame_fraction + r, stdx::vector_aligned);
      }
    }
    SteadyCyclePoints(phase, static_cast<double>(f0) / sample_rate, length, cycle_index,
                      cycle_fraction);
    const float audible = std::fabs(static_cast<double>(f0)) < audible_below ? 1.0f : 0.0f;
    std::fill_n(heard, kRunBlock, audible);
    std::fill_n(level_at, kRunBlock, level);
    first = 0;
  } else {
    // The step of the last frequency seen, so a frequency that repeats is not divided again.
    float stepped = std::numeric_limits<float>::quiet_NaN();
    double increment = 0.0;
    for (std::size_t r = 0; r < length; ++r) {
      const float f = frequency[r];
      if (!std::isfinite(f)) {
        // Silent, and nothing changes.
        frame[r] = 0;
        frame_fraction[r] = 0.0f;
        level_at[r] = 0.0f;
        cycle_index[r] = 0;
        cycle_fraction[r] = 0.0f;
        heard[r] = 0.0f;
        continue;
      }
      Glide(*this, target_position_limited);
      FollowLevel(*this, f);
      const WavetableBank::FramePoint point = WavetableBank::FrameAt(position);
      const WavetableBank::CyclePoint at = WavetableBank::CycleAt(phase);
      frame[r] = static_cast<std::int32_t>(point.f0);
      frame_fraction[r] = point.fraction;
      level_at[r] = level;
      cycle_index[r] = static_cast<std::int32_t>(at.i);
      cycle_fraction[r] = at.m;
      heard[r] = std::fabs(static_cast<double>(f)) < audible_below ? 1.0f : 0.0f;
      if (first == length) {
        first = r;
      } else {
        one_level = one_level && level == level_at[first];
      }
      if (!(f == stepped)) {
        stepped = f;
        increment = static_cast<double>(f) / sample_rate;
      }
      phase = WrapPhase(phase + increment);
    }
    for (std::size_t r = length; r < padded; ++r) {
      frame[r] = 0;
      frame_fraction[r] = 0.0f;
      cycle_index[r] = 0;
      cycle_fraction[r] = 0.0f;
      heard[r] = 0.0f;
    }
  }
  if (first == length) {
    std::fill_n(out, length, 0.0f);
    return;
  }

  if (!one_level) {
    // The level moves inside the block: rows and a read per sample.
    for (std::size_t r = 0; r < length; ++r) {
      if (heard[r] == 0.0f) {
        out[r] = 0.0f;
        continue;
      }
      const WavetableBank::Cursor rows =
          bank->Rows(current, {static_cast<std::size_t>(frame[r]), frame_fraction[r]},
                     WavetableBank::LevelAt(level_at[r]));
      out[r] =
          0.0f + weight * rows.Read({static_cast<std::size_t>(cycle_index[r]), cycle_fraction[r]});
    }
    return;
  }

  // One level: the reads of kLanes samples go side by side, each lane gathering its own eight
  // samples (its own frame pair, its own point in the cycle) and blending them by its own
  // fractions. Silent lanes read sample 0 of frame 0; their results are never used.
  const WavetableBank::LevelPoint mip = WavetableBank::LevelAt(level_at[first]);
  const float* const base = bank->Level(current, 0, mip.l0);
  constexpr std::int32_t kFrameStride =
      static_cast<std::int32_t>(WavetableBank::kLevels * WavetableBank::kLevelLength);
  constexpr std::size_t kNextLevel = WavetableBank::kLevelLength;
  // A group of lanes' values at the table's weight, silent where the frequency is not heard.
  const auto weigh = [&](std::size_t r, const FloatLanes& value, float* lane_out) {
    FloatLanes sum = FloatLanes(0.0f) + weight * value;
    stdx::where(FloatLanes(heard + r, stdx::vector_aligned) == 0.0f, sum) = FloatLanes(0.0f);
    sum.copy_to(lane_out + r, stdx::vector_aligned);
  };
  if (frames_held) {
    const RowKey key{base, frame[0], frame_fraction[0], mip.fraction};
    if (!(key == row_key)) {
      seen_runs = key == seen_key ? seen_runs + 1 : 0;
      seen_key = key;
      if (seen_runs >= kRowAfterRuns) {
        const float* l0f0 = base + static_cast<std::size_t>(key.frame * kFrameStride);
        const float* l0f1 = l0f0 + kFrameStride;
        const float* l1f0 = l0f0 + kNextLevel;
        const float* l1f1 = l0f1 + kNextLevel;
        for (std::size_t i = 0; i < WavetableBank::kCycle; ++i) {
          const float here =
              WavetableBank::BlendPoint<float>(l0f0[i], l0f1[i], l1f0[i], l1f1[i], key.fp, key.fl);
          const float next = WavetableBank::BlendPoint<float>(l0f0[i + 1], l0f1[i + 1], l1f0[i + 1],
                                                              l1f1[i + 1], key.fp, key.fl);
          held_row[i][0] = here;
          held_row[i][1] = next - here;
        }
        row_key = key;
      }
    }
    if (key == row_key) {
      row_table = current;
      row_position = position;
      row_level = level;
      alignas(64) float lane_out[kRunBlock];
      for (std::size_t r = 0; r < length; r += kLanes) {
        const FloatLanes at([&](auto l) { return held_row[cycle_index[r + l]][0]; });
        const FloatLanes step([&](auto l) { return held_row[cycle_index[r + l]][1]; });
        const FloatLanes m(cycle_fraction + r, stdx::vector_aligned);
        weigh(r, at + m * step, lane_out);
      }
      CopyOut(lane_out, length, out);
      return;
    }
  } else {
    // Counted as the frequencies are: a whole block with a fixed trip count, a few vector
    // compares.
    const auto count_other_frames = [&](std::size_t count) {
      std::int32_t other = 0;
      for (std::size_t r = 0; r < count; ++r) other += frame[r] == frame[0] ? 0 : 1;
      return other;
    };
    const std::int32_t other_frames =
        length == kRunBlock ? count_other_frames(kRunBlock) : count_other_frames(length);
    const RowKey key{base, frame[0], 0.0f, mip.fraction};
    if (other_frames == 0 && !(key == level_key)) {
      level_seen_runs = key == level_seen_key ? level_seen_runs + 1 : 0;
      level_seen_key = key;
      if (level_seen_runs >= kRowAfterRuns) {
        for (std::size_t df = 0; df < 2; ++df) {
          const float* l0 = base + static_cast<std::size_t>(
                                       (key.frame + static_cast<std::int32_t>(df)) * kFrameStride);
          const float* l1 = l0 + kNextLevel;
          float* row = level_rows[df];
          for (std::size_t i = 0; i < WavetableBank::kLevelLength; ++i) {
            row[i] = WavetableBank::BlendLevels(l0[i], l1[i], key.fl);
          }
        }
        level_key = key;
      }
    }
    if (other_frames == 0 && key == level_key) {
      alignas(64) float lane_out[kRunBlock];
      const float* row0 = level_rows[0];
      const float* row1 = level_rows[1];
      for (std::size_t r = 0; r < length; r += kLanes) {
        const FloatLanes fp(frame_fraction + r, stdx::vector_aligned);
        const FloatLanes at = WavetableBank::BlendFrames(
            FloatLanes([&](auto l) { return row0[cycle_index[r + l]]; }),
            FloatLanes([&](auto l) { return row1[cycle_index[r + l]]; }), fp);
        const FloatLanes next = WavetableBank::BlendFrames(
            FloatLanes([&](auto l) { return row0[cycle_index[r + l] + 1]; }),
            FloatLanes([&](auto l) { return row1[cycle_index[r + l] + 1]; }), fp);
        const FloatLanes m(cycle_fraction + r, stdx::vector_aligned);
        weigh(r, at + m * (next - at), lane_out);
      }
      CopyOut(lane_out, length, out);
      return;
    }
  }
  alignas(64) std::int32_t offset[kRunBlock];
  for (std::size_t r = 0; r < padded; ++r) offset[r] = frame[r] * kFrameStride + cycle_index[r];
  alignas(64) float lane_out[kRunBlock];
  for (std::size_t r = 0; r < length; r += kLanes) {
    FloatLanes samples[2][2][2];  // [level][frame][this sample or the next]
    for (std::size_t dl = 0; dl < 2; ++dl) {
      for (std::size_t df = 0; df < 2; ++df) {
        const float* row = base + dl * kNextLevel + df * static_cast<std::size_t>(kFrameStride);
        for (std::size_t next = 0; next < 2; ++next) {
          samples[dl][df][next] = FloatLanes([&](auto l) { return row[offset[r + l] + next]; });
        }
      }
    }
    const FloatLanes m(cycle_fraction + r, stdx::vector_aligned);
    const FloatLanes fp(frame_fraction + r, stdx::vector_aligned);
    const FloatLanes level0[2][2] = {{samples[0][0][0], samples[0][0][1]},
                                     {samples[0][1][0], samples[0][1][1]}};
    const FloatLanes level1[2][2] = {{samples[1][0][0], samples[1][0][1]},
                                     {samples[1][1][0], samples[1][1][1]}};
    weigh(r, WavetableBank::Blend(level0, level1, m, fp, mip.fraction), lane_out);
  }
  CopyOut(lane_out, length, out);
}

}  // namespace vantorel::dsp
