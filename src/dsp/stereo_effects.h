#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/filters.h"
#include "dsp/patch.h"
#include "dsp/stereo_frame.h"

namespace vantorel::dsp {

// One-pole glide of an effect setting, so no patch change clicks.
struct EffectSmoother {
  float value = 0.0f;
  float target = 0.0f;
  float coefficient = 0.0f;

  float Step(float new_target) {
    target = new_target;
    value = target + coefficient * (value - target);
    return value;
  }
};

// Eight-line feedback delay network fed by the voices' reverb sends.
class FdnReverb {
 public:
  static constexpr std::size_t kLines = 8;

  // Sizes and clears the lines (the only allocation), sets the smoothers to their starting values.
  void Prepare(double rate);
  // Silences the lines; the smoothers keep their values.
  void Reset();
  float ReadLine(std::size_t line, float delay) const;
  // Returns the wet left and right for one input pair.
  StereoFrame Process(float left, float right, const EffectsParams& params);
  // The wet pairs of `n` input pairs, exactly as `n` calls of Process give them.
  void ProcessRun(const float* left, const float* right, float* wet_left, float* wet_right,
                  std::size_t n, const EffectsParams& params);

  // Derives the feedback gains for the given delays (in samples), smoothed size and decay.
  void DeriveFeedbackGains(const double (&delays)[kLines], float s, float t60);

  double sample_rate = 48000.0;
  std::array<std::vector<float>, kLines> lines;
  std::array<std::uint64_t, kLines> positions{};
  std::array<float, kLines> damping_states{};
  std::array<float, kLines> feedback_gains{};
  // The smoothed size and decay the gains were last derived from (negative: not derived yet).
  float gains_size = -1.0f;
  float gains_decay = -1.0f;
  std::uint32_t counter = 0;
  EffectSmoother size{0.62f, 0.62f, 0.0f};
  EffectSmoother decay{2.8f, 2.8f, 0.0f};
  EffectSmoother damping{0.48f, 0.48f, 0.0f};
  EffectSmoother width{0.92f, 0.92f, 0.0f};
};

// Output warmth: a gentle low lift and high cut into a biased soft clipper with first-order
// antiderivative anti-aliasing, blended in by the smoothed amount.
class OutputWarmth {
 public:
  struct Channel {
    float low[2] = {0.0f, 0.0f};
    double previous = 0.0;
  };

  void Prepare(double rate);
  void Reset();
  // Advances the channel's filters even at amount 0, so raising it later starts settled.
  float ProcessChannel(float input, float amount, Channel& channel) const;
  // `n` pairs in place, the amount gliding to amount_target: the samples ProcessChannel gives.
  void ProcessRun(float* left, float* right, std::size_t n);

  Channel left;
  Channel right;
  float amount = 0.0f;
  float amount_target = 0.0f;
  float amount_coefficient = 0.0f;
  float coefficients[2] = {0.0f, 0.0f};
};

// Whole-sound brightness low-pass that fades in below 24 kHz and is bypassed at 24 kHz.
class OutputBrightness {
 public:
  static constexpr float kOffHz = 24000.0f;

  void Prepare(double rate);
  void Reset();
  void Process(float& left, float& right, float cutoff_hz, float resonance);
  // `n` pairs in place at one setting: the samples of `n` calls of Process.
  void ProcessRun(float* left, float* right, std::size_t n, float cutoff_hz, float resonance);
  // Glides the cutoff one step towards `hz` (already limited) and sets both filters to it; taken
  // every 16 samples.
  void StepCutoff(float hz, float resonance);

  TptStateVariableFilter left_filter;
  TptStateVariableFilter right_filter;
  float log_cutoff = 0.0f;
  float log_cutoff_target = 0.0f;
  float cutoff_coefficient = 0.0f;
  float wet = 0.0f;
  float wet_target = 0.0f;
  float wet_coefficient = 0.0f;
  std::uint32_t counter = 0;
};

// The engine's effect chain after the voice sum: tone, saturation, chorus, delay, reverb, then the
// output stages (post tone, warmth, brightness, DC blocking, stereo width and trim).
class StereoEffects {
 public:
  // The only place that obtains memory: the two 4-second lines and the reverb lines.
  void Prepare(double rate, std::uint64_t max_block);
  void Reset();
  // `n` pairs in place; `sends` holds the delay pair's then the reverb pair's runs. A run gives
  // the same samples however the pairs are split into runs. Unprepared, the audio passes unchanged.
  void ProcessRun(float* left, float* right, const float* const (&sends)[4], std::size_t n,
                  const EffectsParams& params);
  float ReadChorusDelay(float delay) const;

  double sample_rate = 48000.0;
  std::vector<float> delay_line;
  std::vector<float> chorus_line;
  std::uint64_t delay_position = 0;
  std::uint64_t chorus_position = 0;
  double chorus_phase = 0.0;
  DcBlocker dc_left;
  DcBlocker dc_right;
  float tone_left = 0.0f;
  float tone_right = 0.0f;
  float tone_coefficient = 0.0f;
  float drive = 0.0f;
  float drive_tanh = 1.0f;
  FdnReverb reverb;
  OutputWarmth warmth;
  OutputBrightness brightness_stage;
  EffectSmoother trim{1.0f, 1.0f, 0.0f};
  EffectSmoother stereo_width{1.0f, 1.0f, 0.0f};
  EffectSmoother post_tone{0.0f, 0.0f, 0.0f};
  float post_tone_left = 0.0f;
  float post_tone_right = 0.0f;
};

}  // namespace vantorel::dsp
