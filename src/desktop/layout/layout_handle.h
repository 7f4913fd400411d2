#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small corner grip that resizes whatever it sits on by dragging. Its owner decides what a
// drag means; the grip only reports where the pointer went. The element layout editor routes the
// mouse to a grip itself while it edits the layout, and never treats a grip as an element.
namespace vantorel::desktop {

// The grip's three diagonal lines.
inline constexpr juce::uint32 kLayoutHandleGripArgb = 0xff35c9ff;

class LayoutHandle : public juce::Component {
 public:
  LayoutHandle();

  std::function<void()> onBegin;
  // The pointer's offset from where the drag began.
  std::function<void(juce::Point<int>)> onDrag;
  std::function<void()> onEnd;

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
};

}  // namespace vantorel::desktop
