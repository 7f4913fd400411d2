#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "desktop/host/vantorel_audio.h"
#include "dsp/patch.h"
#include "dsp/perceptual_forces.h"

// The "SOUND BODY" pad: the output drawn as a breathing body from the audio host's scope, and a
// drag surface that pulls the sound toward eight perceptual qualities. Message thread only.
namespace vantorel::desktop {

inline constexpr std::size_t kSoundFieldScope = 512;

// What a press or drag at a point means in a field of the given size: no gesture (outside the
// usable area or within 14 px of the centre), else the force and the pull 0..1.
struct SoundFieldPull {
  bool valid = false;
  dsp::PerceptualForce force = dsp::PerceptualForce::Bright;
  float amount = 0.0f;
};
SoundFieldPull SoundFieldPullAt(int width, int height, juce::Point<float> point);

// The loudness and width the field reads from one scope window.
struct SoundFieldSignal {
  float energy = 0.0f;  // instant energy 0..1
  float width = 0.0f;   // side share 0..1
};
SoundFieldSignal AnalyseSoundFieldScope(const std::array<float, kSoundFieldScope>& left,
                                        const std::array<float, kSoundFieldScope>& right);

class SoundField : public juce::Component {
 public:
  explicit SoundField(VantorelAudio& audio);
  ~SoundField() override;

  std::function<void(dsp::PerceptualForce, float)> onForce;

  void SetPatch(const dsp::Patch& patch);
  void SetStatus(const juce::String& text);

  dsp::PerceptualForce CurrentForce() const { return force_; }
  float CurrentAmount() const { return amount_; }
  float Energy() const { return energy_; }

  void paint(juce::Graphics& g) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;

 private:
  void Gesture(juce::Point<float> point, bool start);

  VantorelAudio& audio_;
  juce::String status_;
  std::array<float, kSoundFieldScope> left_{};
  std::array<float, kSoundFieldScope> right_{};
  dsp::PerceptualForce force_ = dsp::PerceptualForce::Bright;
  float amount_ = 0.0f;
  float energy_ = 0.0f;
  float phase_ = 0.0f;
};

}  // namespace vantorel::desktop
