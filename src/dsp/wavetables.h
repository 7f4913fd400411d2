#pragma once

#include <algorithm>
#include <cmath>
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
  static FramePoint FrameAt(float position) {
    const float p =
        std::isfinite(position) && position >= 0.0f ? 16.0f * std::min(position, 1.0f) : 0.0f;
    // p is never negative, so truncation is its floor; it is at most 16, so a signed conversion
    // (one instruction, where an unsigned one takes a branch) gives the same.
    const std::size_t f0 =
        std::min<std::size_t>(static_cast<std::size_t>(static_cast<std::int32_t>(p)), kFrames - 2);
    return {f0, p - static_cast<float>(f0)};
  }
  static LevelPoint LevelAt(float level) {
    const float lv = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 7.0f);
    const std::size_t l0 = std::min<std::size_t>(static_cast<std::size_t>(lv), kLevels - 2);
    return {l0, lv - static_cast<float>(l0)};
  }

  // Where a phase falls in a cycle: the sample index and the fraction towards the next sample.
  // (No member initialisers: the oscillator keeps blocks of these on the stack per call.)
  struct CyclePoint {
    std::size_t i;
    float m;
  };
  static CyclePoint CycleAt(double phase) {
    const double scaled = WrapPhase(phase) * static_cast<double>(kCycle);
    // scaled is never negative, so truncation is its floor; it is at most kCycle, so a signed
    // conversion gives the same.
    const std::size_t i = std::min<std::size_t>(
        static_cast<std::size_t>(static_cast<std::int32_t>(scaled)), kCycle - 1);
    return {i, static_cast<float>(scaled - static_cast<double>(i))};
  }

  // The blend of a read from its eight samples ([frame][this sample or the next] at each level):
  // each of the two samples across the levels by fl and the frames by fp (BlendPoint), then along
  // the cycle by m. The cycle comes last and the levels first, so rows of points blended once
  // while the level (and the frames) hold read to the same values. One body for floats and for SIMD
  // lanes of them (each lane its own sample), so both give the same values. Plain a + t (b - a):
  // within a rounding of the exact blend, without the branches of the standard one that keep this
  // innermost read slow.
  template <typename T, typename F, typename L>
  static T BlendPoint(T l0f0, T l0f1, T l1f0, T l1f1, F fp, L fl) {
    return BlendFrames(BlendLevels(l0f0, l1f0, fl), BlendLevels(l0f1, l1f1, fl), fp);
  }
  // The two steps of BlendPoint: a frame's point across the levels, then across the frames.
  template <typename T, typename L>
  static T BlendLevels(T l0, T l1, L fl) {
    return l0 + fl * (l1 - l0);
  }
  template <typename T, typename F>
  static T BlendFrames(T f0, T f1, F fp) {
    return f0 + fp * (f1 - f0);
  }
  template <typename T, typename L>
  static T Blend(const T (&level0)[2][2], const T (&level1)[2][2], T m, T fp, L fl) {
    const T at = BlendPoint<T>(level0[0][0], level0[1][0], level1[0][0], level1[1][0], fp, fl);
    const T next = BlendPoint<T>(level0[0][1], level0[1][1], level1[0][1], level1[1][1], fp, fl);
    return at + m * (next - at);
  }

  // The four rows a read at one position and level blends (frames f0, f0 + 1 at levels L0,
  // L0 + 1) with the two fractions: set up once, it reads any phase with eight loads.
  struct Cursor {
    const float* row[2][2] = {};  // [level][frame]
    float fp = 0.0f;
    float fl = 0.0f;

    float Read(double phase) const { return Read(CycleAt(phase)); }
    float Read(CyclePoint at) const {
      const std::size_t i = at.i;
      const float level0[2][2] = {{row[0][0][i], row[0][0][i + 1]},
                                  {row[0][1][i], row[0][1][i + 1]}};
      const float level1[2][2] = {{row[1][0][i], row[1][0][i + 1]},
                                  {row[1][1][i], row[1][1][i + 1]}};
      return Blend(level0, level1, at.m, fp, fl);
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

 private:
  // RunSettled where it reads nothing but the held row at one frequency: false, having changed
  // nothing, where it would do more.
  bool RunHeldRow(std::size_t current, float weight, float target_position, const float* frequency,
                  std::size_t length, float* out);
  // Run while no table weight moves: only `current` is read, at weight `weight`.
  void RunSettled(std::size_t current, float weight, float target_position, const float* frequency,
                  std::size_t length, float* out);

  // While the morph position and the level hold, each point of the cycle blended across the two
  // frames and the two levels once (by the same operations as a read) and kept beside its step to
  // the next point (the difference a read takes), so a read loads one pair instead of eight
  // points. Built only after the same frames and level have held for
  // kRowAfterRuns runs: a gliding or vibrating voice would rebuild it too often to gain. The key
  // is the first row read (table and level), the frame and the two fractions.
  static constexpr std::uint32_t kRowAfterRuns = 8;
  struct RowKey {
    const float* base = nullptr;
    std::int32_t frame = 0;
    float fp = 0.0f;
    float fl = 0.0f;
    bool operator==(const RowKey&) const = default;
  };
  RowKey row_key;  // what `held_row` holds; base nullptr while it holds nothing
  // A table, settled position and level whose key is `row_key` (the table past the last while
  // none is known), so a run that keeps them reads the row without working the key out again.
  std::size_t row_table = WavetableBank::kTables;
  float row_position = 0.0f;
  float row_level = 0.0f;
  RowKey seen_key;  // the key of the last runs that held their frames and level
  std::uint32_t seen_runs = 0;
  alignas(64) float held_row[WavetableBank::kCycle][2] = {};  // each point and its step to the next
  // While the position glides inside one frame pair at a held level: the two frames' points
  // blended across the levels (key fp unused), so a read loads four points instead of eight.
  RowKey level_key;
  RowKey level_seen_key;
  std::uint32_t level_seen_runs = 0;
  alignas(64) float level_rows[2][WavetableBank::kLevelLength] = {};
};

}  // namespace vantorel::dsp
