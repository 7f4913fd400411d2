#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

#include "desktop/foundation/graph_control.h"
#include "dsp/patch.h"

// The additive source's harmonic settings as a spectrum of partials with their shimmer range,
// and one cycle of the reference wave the same settings make. Message thread only.
namespace vantorel::desktop {

inline constexpr std::size_t kReferenceWaveSamples = 4097;

// One partial of the harmonic settings: its frequency ratio and base amplitude (n from 1).
struct AdditivePartial {
  double ratio = 1.0;
  double amplitude = 0.0;
};
std::vector<AdditivePartial> AdditivePartials(const dsp::AdditiveParams& params);
// The spectrum's horizontal scale: the largest of 48 and every partial's ratio.
double AdditiveSpectrumRange(const dsp::AdditiveParams& params);
// A 72 dB scale whose top is an amplitude of 1.75, as 0..1.
double AdditiveLevel(double amplitude);
// One cycle of the reference wave, both ends included.
std::array<float, kReferenceWaveSamples> ReferenceWave(const dsp::AdditiveParams& params);

class AdditiveSpectrumControl : public musical::GraphControl {
 public:
  class WavePreview : public juce::Component {
   public:
    explicit WavePreview(AdditiveSpectrumControl* owner);
    void paint(juce::Graphics& g) override;
    AdditiveSpectrumControl* const owner;
  };

  AdditiveSpectrumControl();
  ~AdditiveSpectrumControl() override;

  void Refresh() override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  const std::array<float, kReferenceWaveSamples>& Wave() const { return wave_; }
  int WaveBuilds() const { return builds_; }

  WavePreview preview;

 private:
  std::array<float, kReferenceWaveSamples> wave_{};
  dsp::AdditiveParams key_{};
  bool valid_ = false;
  int builds_ = 0;
};

}  // namespace vantorel::desktop
