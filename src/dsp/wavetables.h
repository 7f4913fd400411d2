#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "dsp/patch.h"
#include "dsp/voice_math.h"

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

  // A morph position as its lower frame and the fraction towards the next one, and a level as its
  // lower level and fraction: out-of-range positions play the end frames, levels clamp to 0..7.
  struct FramePoint {
    std::size_t f0 = 0;
    float fraction = 0.0f;
  };
  struct LevelPoint {
    std::size_t l0 = 0;
    float fraction = 0.0f;
  };
  static FramePoint FrameAt(float position);
  static LevelPoint LevelAt(float level);

  // The four rows a read at one position and level blends (frames f0, f0 + 1 at levels L0,
  // L0 + 1) with the two fractions: set up once, it reads any phase with eight loads.
  struct Cursor {
    const float* row[2][2] = {};  // [level][frame]
    float fp = 0.0f;
    float fl = 0.0f;

    float Read(double phase) const {
      const double scaled = WrapPhase(phase) * static_cast<double>(kCycle);
      // scaled is never negative, so truncation is its floor.
      const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(scaled), kCycle - 1);
      const float m = static_cast<float>(scaled - static_cast<double>(i));
      // Plain a + t (b - a): within a rounding of the exact blend, without the branches of the
      // standard one that keep this innermost read slow.
      const auto blend = [](float a, float b, float t) { return a + t * (b - a); };
      float at_level[2];
      for (std::size_t dl = 0; dl < 2; ++dl) {
        const float* a = row[dl][0];
        const float* b = row[dl][1];
        at_level[dl] = blend(blend(a[i], a[i + 1], m), blend(b[i], b[i + 1], m), fp);
      }
      return blend(at_level[0], at_level[1], fl);
    }
  };
  Cursor Rows(std::size_t table, FramePoint frame, LevelPoint level) const;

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
  // `length` Next calls at one table and target position with a frequency each, in one loop:
  // the same samples into `out` and the same state afterwards.
  void Run(WavetableTable table, float target_position, const float* frequency, std::size_t length,
           float* out);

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
