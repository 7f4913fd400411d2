#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "dsp/patch.h"

// Four previews on the playing surface, one per source of motion (the shared envelope, LFO 1,
// the note sequence and the first arpeggiator), each a live miniature that opens its editor.
namespace vantorel::desktop {

namespace motion_rack_text {
inline constexpr const char* kComponentId = "perform-motion-rack";
inline constexpr const char* kPreviewIdPrefix = "perform-motion-";
inline constexpr std::array<const char*, 4> kCaptions = {"ENVELOPE", "LFO", "SEQUENCER", "ARP"};
inline constexpr const char* kAddArpeggiator = "Add an arpeggiator";
}  // namespace motion_rack_text

// One row of four from 740 pixels up, else two rows of two; kinds 0..3 in reading order.
std::array<juce::Rectangle<int>, 4> LayoutMotionRack(int width, int height);

// The envelope preview's attack end and decay length as fractions of the plot width.
float MotionEnvelopeAttack(float attackSeconds);
float MotionEnvelopeDecay(float decaySeconds);
// LFO 1's shape at `position` cycles, -1..1.
float MotionLfoValue(dsp::LfoShape shape, double position);
// The first module in use, or -1.
int MotionShownArpeggiator(const dsp::Patch& patch);
// The summary line under a preview.
juce::String MotionSummary(const dsp::Patch& patch, int kind);

class PerformMotionRack : public juce::Component {
 public:
  class Preview : public juce::Button {
   public:
    Preview(PerformMotionRack& owner, int kind);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    PerformMotionRack& rack;
    const int kind;
  };

  PerformMotionRack();

  void resized() override;

  std::function<void(int)> onOpen;
  dsp::Patch patch;
  std::array<std::unique_ptr<Preview>, 4> previews;
};

}  // namespace vantorel::desktop
