#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::dsp {

// x^exponent for x in (0, 1] and an exponent in [1/8, 8], a few float steps from std::pow: plain
// float operations without a call, so a run of them vectorises. Only for a level that merely scales
// audio on its way out; anything an operator or a modulation route reads takes std::pow.
float CurvePower(float x, float exponent);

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
  void NextRun(float* out, bool* active, std::size_t n) {
    // Most runs of a held note are steady: filled here, without a call.
    if (Steady()) {
      const float held = SteadyLevel();
      const bool on = Active();
      // The voice's runs are mostly one whole 16-sample update chunk: a fixed count fills in a
      // few vector stores where a variable one needs a loop (or a call for the flags).
      if (n == kWholeChunk) {
        for (std::size_t i = 0; i < kWholeChunk; ++i) out[i] = held;
        if (active != nullptr) {
          for (std::size_t i = 0; i < kWholeChunk; ++i) active[i] = on;
        }
        return;
      }
      for (std::size_t i = 0; i < n; ++i) out[i] = held;
      if (active != nullptr) {
        for (std::size_t i = 0; i < n; ++i) active[i] = on;
      }
      return;
    }
    NextRunMoving(out, active, n);
  }
  bool Active() const { return stage != Stage::Idle; }
  // Idle and sustain hold still: Next returns SteadyLevel() and changes nothing, so a caller may
  // skip the calls for a stretch of samples.
  bool Steady() const { return stage == Stage::Idle || stage == Stage::Sustain; }
  float SteadyLevel() const { return stage == Stage::Sustain ? level : 0.0f; }

  double sample_rate = 48000.0;
  EnvelopeParams params{};
  Stage stage = Stage::Idle;
  // Set by the owner while the level only scales audio (no operator input and no modulation reads
  // it): the curve then takes CurvePower. Next and NextRun read it alike, so however a stretch is
  // split into runs, each sample gets the same value.
  bool approximate_curve = false;
  float level = 0.0f;
  float start_level = 0.0f;
  float target_level = 0.0f;
  float curve = 0.0f;
  float exponent = 1.0f;
  std::uint64_t elapsed = 0;
  std::uint64_t length = 1;

 private:
  static constexpr std::size_t kWholeChunk = 16;

  void NextRunMoving(float* out, bool* active, std::size_t n);
  // The `count` levels after `elapsed` inside the running segment (none of them its last step).
  void ShapeRun(float* out, std::size_t count) const;
  float NextInSegment();
};

}  // namespace vantorel::dsp
