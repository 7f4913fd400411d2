#pragma once

#include <cmath>
#include <cstddef>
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
inline FilterType FilterTypeFor(FilterModel model, FilterMode mode) {
  if (static_cast<unsigned>(model) == 1) return FilterType::Ladder;
  const unsigned m = static_cast<unsigned>(mode);
  return m < 4 ? static_cast<FilterType>(m) : FilterType::LowPass;
}

// Silence must not decay into subnormals, and a non-finite sample must not stick in a state.
inline float FlushState(float state) {
  const float magnitude = std::fabs(state);
  return magnitude >= 1e-20f && magnitude <= 3.0e38f ? state : 0.0f;
}
// tanf of an angle in 0..1.5 radians (the filters' cutoffs stay below 0.475 of the rate, an angle
// of 1.4923): sine over cosine, each the Taylor polynomial of the short sine evaluated in double,
// within 1e-11 of tan's value relative, so the float result is tan's value rounded (off by one
// unit in the last place only where tan lies within 1e-11 of a rounding boundary). Several times
// cheaper than tanf's argument reduction; other angles go to std::tan.
float TanOfFilterAngle(float angle);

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

    // Response by index: 1 band, 2 high, 3 notch, anything else low.
    float Pick(std::uint64_t index) const {
      switch (index) {
        case 1:
          return band;
        case 2:
          return high;
        case 3:
          return notch;
        default:
          return low;
      }
    }
  };

  // Also clears the states; the coefficients stay until the next Set.
  void Prepare(double sample_rate);
  void Reset();
  // Cutoff is held within 8 Hz..0.475 of the rate; resonance 0..0.995 gives Q 0.5..about 19.8.
  void Set(float cutoff_hz, float resonance);
  void CopyCoefficientsFrom(const TptStateVariableFilter& other);
  Responses ProcessResponses(float x) {
    const float e = x - ic2eq;
    const float band = a1 * ic1eq + a2 * e;
    const float low = ic2eq + a2 * ic1eq + a3 * e;
    ic1eq = FlushState(2.0f * band - ic1eq);
    ic2eq = FlushState(2.0f * low - ic2eq);
    const float high = x - k * band - low;
    return {low, band, high, low + high};
  }
  // One step returning only the low-pass response, the usual one: the same states and value as
  // ProcessResponses(x).low, without the other responses or the choice between them.
  float ProcessLow(float x) {
    const float e = x - ic2eq;
    const float band = a1 * ic1eq + a2 * e;
    const float low = ic2eq + a2 * ic1eq + a3 * e;
    ic1eq = FlushState(2.0f * band - ic1eq);
    ic2eq = FlushState(2.0f * low - ic2eq);
    return low;
  }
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
  // Called every sample by its owners, so the unchanged case stays inline and cheap. Returns
  // false when nothing changed: a stereo pair that is always set together with the same values
  // then need not ask its second filter.
  bool Set(float cutoff_hz, float res, float drv, FilterModel model, FilterMode mode,
           const SelectableFilter* share_from) {
    if (!Changes(cutoff_hz, res, drv, model, mode)) return false;
    Change(cutoff_hz, res, drv, static_cast<std::uint64_t>(FilterTypeFor(model, mode)), share_from);
    return true;
  }
  // Whether Set with these values would change anything.
  bool Changes(float cutoff_hz, float res, float drv, FilterModel model, FilterMode mode) const {
    const std::uint64_t t = static_cast<std::uint64_t>(FilterTypeFor(model, mode));
    return !(ready && t == active && cutoff_hz == cutoff && res == resonance && drv == drive);
  }
  float Process(float x) {
    if (fade_remaining != 0) return ProcessFading(x);
    if (active == 0) return svf.ProcessLow(x);
    if (active == 4) return ladder.Process(x);
    return svf.ProcessResponses(x).Pick(active);
  }
  // Process over `length` samples in place. Without a fade the states stay in registers for the
  // whole run; the samples are exactly those of as many Process calls.
  void ProcessRun(float* x, std::size_t length);
  // The same for the two channels of a stereo pair. A pair that holds the same settings and does
  // not fade runs both channels side by side in one loop.
  static void ProcessPairRun(SelectableFilter& first, SelectableFilter& second, float* x, float* y,
                             std::size_t length);
  // Before each sample r of a run: Set(cutoff[r], res, drv, model, mode) on `first` and, when
  // that changed it, on `second` (if given) sharing from `first`; then Process of x[r] (and y[r]).
  // A settled state-variable pair that keeps its type computes the run's coefficients side by
  // side in lanes; the samples and the settings left behind are exactly those of the steps.
  static void SetAndProcessRun(SelectableFilter& first, SelectableFilter* second,
                               const float* cutoff_hz, float res, float drv, FilterModel model,
                               FilterMode mode, float* x, float* y, std::size_t length);
  // The same with the resonance and the drive of each sample too: Set(cutoff[r], res[r], drv[r],
  // model, mode) before sample r.
  static void SetAndProcessRun(SelectableFilter& first, SelectableFilter* second,
                               const float* cutoff_hz, const float* res, const float* drv,
                               FilterModel model, FilterMode mode, float* x, float* y,
                               std::size_t length);
  // Before sample at[i] of a run, for the `count` updates in increasing order of at:
  // Set(cutoff[i], res[i], drv[i], model, mode) on `first` and, when that changed it, on `second`
  // (if given) sharing from `first`; Process of every sample of x (and y). A settled
  // state-variable pair that keeps its type computes the coefficients of up to 16 updates side by
  // side in lanes; the samples and the settings left behind are exactly those of the steps.
  static void SetAtAndProcessRun(SelectableFilter& first, SelectableFilter* second,
                                 const std::size_t* at, const float* cutoff_hz, const float* res,
                                 const float* drv, std::size_t count, FilterModel model,
                                 FilterMode mode, float* x, float* y, std::size_t length);
  // Up to kSideBySide filters, each over its own channel of `length` samples, in place, one after
  // the other in channel order; a null filter is an empty slot. With `feed`, channel i whose
  // feed[i] is not negative shares channel feed[i]'s samples and filters its output. Settled
  // state-variable filters run in SIMD lanes, channel i in lane i % FloatLanes::size() of vector
  // i / FloatLanes::size() (a fed channel in a later vector than its feeder); the samples are
  // exactly those of as many Process calls in channel order.
  static constexpr std::size_t kSideBySide = 8;
  static void ProcessSideBySide(SelectableFilter* const* filters, float* const* channels,
                                std::size_t count, std::size_t length, const int* feed = nullptr);
  // Several stereo pairs' SetAtAndProcessRun at once (a run's second filter may be null): the
  // settled ladder pairs side by side in lanes, two pairs to a vector and several vectors
  // overlapping, since a ladder's cost is its chain of dependent shapers and not its work; any
  // other run on its own. Each run's samples and the settings it leaves are exactly those of its
  // own SetAtAndProcessRun.
  struct PairRun;
  static void ProcessPairRuns(const PairRun* runs, std::size_t count);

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

 private:
  void Change(float cutoff_hz, float res, float drv, std::uint64_t type,
              const SelectableFilter* share_from);
  float ProcessFading(float x);
};

// One pair's SetAtAndProcessRun for SelectableFilter::ProcessPairRuns, its arguments by name.
struct SelectableFilter::PairRun {
  SelectableFilter* first = nullptr;
  SelectableFilter* second = nullptr;
  const std::size_t* at = nullptr;
  const float* cutoff_hz = nullptr;
  const float* res = nullptr;
  const float* drv = nullptr;
  std::size_t count = 0;
  FilterModel model = FilterModel::StateVariable;
  FilterMode mode = FilterMode::LowPass;
  float* x = nullptr;
  float* y = nullptr;
  std::size_t length = 0;
};

}  // namespace vantorel::dsp
