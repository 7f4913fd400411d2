#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "dsp/patch.h"

namespace vantorel::dsp {

// Name the editors show for a table; values above 11 name the last table.
std::string_view WavetableTableName(WavetableTable table);

// The twelve built-in tables, each a morph of 17 single-cycle frames at 8 band-limited levels,
// generated once by additive synthesis and then only read (by every voice and every preview).
class WavetableBank {
 public:
  static constexpr std::size_t kTables = 12;
  static constexpr std::size_t kFrames = 17;
  static constexpr std::size_t kLevels = 8;
  static constexpr std::size_t kCycle = 2048;
  // One cycle plus a guard sample equal to sample 0, so interpolation never wraps.
  static constexpr std::size_t kLevelLength = kCycle + 1;
  static constexpr std::size_t kHarmonics = 128;

  WavetableBank();
  WavetableBank(const WavetableBank&) = delete;
  WavetableBank& operator=(const WavetableBank&) = delete;

  // The process-wide bank, built by the first caller on whatever thread that is.
  static const WavetableBank& Shared();

  // Level L holds harmonics 1 to 128 >> L; fractional positions and levels interpolate.
  float SampleValue(std::size_t table, float position, double phase, float level) const;

  const float* Level(std::size_t table, std::size_t frame, std::size_t level) const {
    return samples_ + ((table * kFrames + frame) * kLevels + level) * kLevelLength;
  }

 private:
  float* MutableLevel(std::size_t table, std::size_t frame, std::size_t level) {
    return samples_ + ((table * kFrames + frame) * kLevels + level) * kLevelLength;
  }

  float samples_[kTables * kFrames * kLevels * kLevelLength];
};

// One sample of a table at a morph position and phase with all harmonics, for the editors'
// drawings.
float SampleWavetablePreview(WavetableTable table, float position, double phase);

// Plays the shared bank for one voice, with a smoothed morph position and table crossfades.
class WavetableOscillator {
 public:
  // `rate` is the rate Next runs at; `output_rate` is the rate the voice delivers, which the band
  // limit is measured against.
  void Prepare(double rate, double final_rate);
  void Reset(WavetableTable table, float start_position);
  float Next(WavetableTable table, float target_position, float frequency);

  const WavetableBank* bank = nullptr;
  double sample_rate = 48000.0;
  double output_rate = 48000.0;
  double phase = 0.0;
  float position = 0.0f;
  float smoothing = 1.0f;
  // NaN until a frequency has been seen, so the first one always picks its level.
  float last_frequency = std::numeric_limits<float>::quiet_NaN();
  float level = 0.0f;
  float weights[WavetableBank::kTables] = {1.0f};
};

}  // namespace vantorel::dsp
