#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantorel::desktop {

inline constexpr const char* kLearnDropIdleTitle = "DROP A WAV";
inline constexpr const char* kLearnDropBusyTitle = "LEARNING\xe2\x80\xa6";
inline constexpr const char* kLearnDropInvitation =
    "Vantorel will analyse, choose an architecture and return an editable patch.";

// Where the zone draws inside its bounds. Every area is clipped to non-negative sizes, so a zone
// smaller than its insets draws empty areas.
struct LearnDropZoneGeometry {
  juce::Rectangle<float> inner;    // the panel
  juce::Rectangle<float> outline;  // the rounded invitation frame
  juce::Rectangle<float> title;
  juce::Rectangle<float> detail;
  int scanY = 0;  // the scan line's pixel row while busy
  float scanLeft = 0.0f;
  float scanRight = 0.0f;
};

LearnDropZoneGeometry LayoutLearnDropZone(juce::Rectangle<int> bounds, float pulse);

// The zone's title for its state, and the detail under it: the status, or the invitation while
// there is none.
juce::String LearnDropZoneTitle(bool busy);
juce::String LearnDropZoneDetail(const juce::String& status);

// The large target where the musician starts learning a sound: it invites a WAV (dropped on the
// window, or chosen after a click), shows a moving scan line while learning runs and a short
// status under its title. The owner feeds it busy state, status and the animation phase.
class LearnDropZone : public juce::Component {
 public:
  LearnDropZone();

  void SetBusy(bool isBusy, const juce::String& text);
  void SetPulse(float phase);

  void mouseEnter(const juce::MouseEvent& event) override;
  void mouseExit(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;

  std::function<void()> clicked;
  bool busy = false;
  bool hovered = false;
  float pulse = 0.0f;
  juce::String status;
};

}  // namespace vantorel::desktop
