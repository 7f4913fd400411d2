#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace vantorel::desktop {

// The muted ink of the window's own captions and status line.
inline constexpr juce::uint32 kWindowLabelColour = 0xffaaaeb7;

// Key width of the on-screen keyboard: wide windows get wider keys, never narrower than 19.2
// nor wider than 30 pixels.
float PerformanceKeyWidth(int componentWidth);

// The on-screen keyboard of the keyboard deck. Besides the mouse it shows what the audio side
// holds and sounds, so latched keys and arpeggiated notes stay visible.
class PerformanceKeyboard : public juce::MidiKeyboardComponent, public juce::SettableTooltipClient {
 public:
  // Two 64-bit words, note n in bit n mod 64 of word n / 64.
  using NoteMarks = std::array<std::uint64_t, 2>;

  explicit PerformanceKeyboard(juce::MidiKeyboardState& state);
  ~PerformanceKeyboard() override;

  // Asked on every key press that is not a context click: true consumes the click.
  std::function<bool(int)> onNoteClick;
  NoteMarks held_marks{};
  NoteMarks sounding_marks{};
  bool latch = false;

  static bool HasNote(const NoteMarks& marks, int note);

  void resized() override;
  void mouseDown(const juce::MouseEvent& e) override;

 protected:
  void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                     bool isDown, bool isOver, juce::Colour lineColour,
                     juce::Colour textColour) override;
  void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                     bool isDown, bool isOver, juce::Colour noteFillColour) override;
  bool mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;
  bool mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent& e) override;

 private:
  // With latch on only latched keys look pressed; otherwise played and held keys do.
  bool ShowsPressed(int note, bool isDown) const;
  void DrawSoundingMarker(int note, juce::Graphics& g, juce::Rectangle<float> area) const;

  // Whether the press of the current gesture was a context click.
  bool context_press_ = false;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PerformanceKeyboard)
};

// A button whose context click goes to its own callback instead of pressing it.
class VantorelContextButton : public juce::TextButton {
 public:
  using juce::TextButton::TextButton;
  ~VantorelContextButton() override;

  std::function<void()> onContextClick;

  void mouseDown(const juce::MouseEvent& event) override;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorelContextButton)
};

// A slider with a context-click callback and a layout-drag mode in which drags move the control's
// place instead of its value.
class VantorelSlider : public juce::Slider {
 public:
  VantorelSlider();
  ~VantorelSlider() override;

  std::function<void(const juce::MouseEvent&)> onContextClick;
  // The mouse position in the parent component's coordinates.
  std::function<void(juce::Point<int>)> onLayoutDrag;
  bool layoutDragging = false;

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VantorelSlider)
};

// The inspector's content: a component that paints through its owner's callback.
class ControlCanvas : public juce::Component {
 public:
  ControlCanvas();
  ~ControlCanvas() override;

  std::function<void(juce::Graphics&)> onPaint;

  void paint(juce::Graphics& g) override;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlCanvas)
};

}  // namespace vantorel::desktop
