#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

#include "desktop/foundation/graph_control.h"

// The wavetable source's table and position as a picture: the waveform at the current position
// of the chosen built-in table, scrubbed by dragging across it. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kWavetableControlId = "wavetable-waveform";
inline constexpr std::size_t kWavetablePreviewPoints = 1025;

// Where the table box, the graph and the caption sit in a control of the given size.
struct WavetableLayout {
  juce::Rectangle<int> table, caption;
  juce::Rectangle<float> graph;
};
WavetableLayout LayoutWavetableControl(int width, int height);

// The POSITION a pointer at x stands for over a graph from `left`, `width` wide: 0..1.
float WavetablePositionAt(float x, float left, float width);

class WavetableControl : public musical::GraphControl {
 public:
  WavetableControl();
  ~WavetableControl() override;

  void Refresh() override;
  void EditAt(juce::Point<float> pointer);
  // How often the preview was sampled, for tests of the cache.
  int PreviewSamplings() const { return samplings_; }

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;

  juce::ComboBox table;
  juce::Rectangle<int> captionArea_;
  juce::Rectangle<float> graph_;
  std::array<float, kWavetablePreviewPoints> preview{};
  bool scrubbing = false;

 private:
  std::uint8_t shownTable_ = 0;
  float shownPosition_ = 0.0f;
  bool previewValid_ = false;
  int samplings_ = 0;
};

}  // namespace vantorel::desktop
