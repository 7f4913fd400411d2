#pragma once

#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::dsp {

// The single response index the editors offer and the selectable filter crossfades by.
enum class FilterType : std::uint8_t {
  LowPass = 0,
  BandPass = 1,
  HighPass = 2,
  Notch = 3,
  Ladder = 4
};

// Ladder model whatever the mode; otherwise the mode, with unknown modes as low-pass.
FilterType FilterTypeFor(FilterModel model, FilterMode mode);
FilterModel FilterModelFor(FilterType type);
FilterMode FilterModeFor(FilterType type);

// First-order high-pass that removes DC with a pole close to 1.
class DcBlocker {
 public:
  void Prepare(double sample_rate, double cutoff_hz);
  void Reset();
  float Process(float x);

  float pole = 0.0f;
  float last_input = 0.0f;
  float last_output = 0.0f;
};

// Trapezoidal (zero-delay feedback) state-variable filter, 12 dB per octave.
class TptStateVariableFilter {
 public:
  struct Responses {
    float low;
    float band;
    float high;
    float notch;
  };

  // Also clears the states; the coefficients stay until the next Set.
  void Prepare(double sample_rate);
  void Reset();
  // Cutoff is held within 8 Hz..0.475 of the rate; resonance 0..0.995 gives Q 0.5..about 19.8.
  void Set(float cutoff_hz, float resonance);
  void CopyCoefficientsFrom(const TptStateVariableFilter& other);
  Responses ProcessResponses(float x);
  float Process(float x, FilterMode mode);

  double sample_rate = 48000.0;
  float g = 0.0f;
  float k = 2.0f;
  float a1 = 1.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  float ic1eq = 0.0f;
  float ic2eq = 0.0f;
};

// Four saturating one-pole stages in a resonant loop, 24 dB per octave, solved with one
// estimate-and-correct pass per sample.
class NonlinearLadder {
 public:
  // Clears the caches and the states.
  void Prepare(double sample_rate);
  void Reset();
  void Set(float cutoff_hz, float resonance, float drive);
  // Coefficients and caches only: not the rate, not the states.
  void CopyCoefficientsFrom(const NonlinearLadder& other);
  float Process(float x);

  double sample_rate = 48000.0;
  float g = 0.0f;
  float feedback = 0.0f;
  float drive_gain = 1.0f;
  float bias = 0.018f;
  float bias_tanh = 0.0179980562f;
  float makeup = 1.0f;
  float resonance_gain = 0.0f;
  float resonance = 0.0f;
  float drive = 0.0f;
  std::uint8_t ready = 0;
  float s1 = 0.0f;
  float s2 = 0.0f;
  float s3 = 0.0f;
  float s4 = 0.0f;
};

// Either filter model with any response, crossfading over 5 ms when the response changes so a
// patch edit never clicks. A stereo pair computes its coefficients once via the share-from filter.
class SelectableFilter {
 public:
  void Prepare(double sample_rate);
  void Reset(FilterModel model, FilterMode mode);
  void Set(float cutoff_hz, float resonance, float drive, FilterModel model, FilterMode mode,
           const SelectableFilter* share_from);
  float Process(float x);

  TptStateVariableFilter svf;
  NonlinearLadder ladder;
  double sample_rate = 48000.0;
  float weights[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float steps[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  std::uint64_t active = 0;
  std::uint32_t fade_length = 240;
  std::uint32_t fade_remaining = 0;
  float cutoff = 0.0f;
  float resonance = 0.0f;
  float drive = 0.0f;
  std::uint8_t ready = 0;
};

}  // namespace vantorel::dsp
