#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/harmony/chord_pad_state.h"
#include "desktop/harmony/chord_theory.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

namespace chord_keyboard_text {
inline constexpr const char* kLatchHint = "LATCH / NEXT PAD CHANGES CHORD; SAME PAD STOPS";
inline constexpr const char* kPlayHint = "HOLD A PAD OR A S D F G H J K TO PLAY";
inline constexpr const char* kNotesTooltip =
    "Exact pitches, up to 8 notes. C4 = middle C. Example: C3-G3-Eb4. Type an inversion "
    "directly, e.g. Eb3 G3 C4. Apply or Enter to save; Escape to cancel.";
inline constexpr const char* kPlayStyleTooltip =
    "UI audition play style. Block sounds every note together; Strum spreads notes with a short "
    "UI-timed delay (not an audio-thread sequencer).";
inline constexpr const char* kTriggers = "ASDFGHJK";
}  // namespace chord_keyboard_text

// Milliseconds between the notes of a strum.
inline constexpr int kStrumStepMs = 28;

// Where the chord keyboard's parts sit in a view of the given size.
struct ChordKeyboardLayout {
  std::array<juce::Rectangle<int>, dsp::kChordPadCount> pads;
  juce::Rectangle<int> actions, stop, playStyle, edit, sketch, hint, editPad, notes, apply;
};
ChordKeyboardLayout LayoutChordKeyboard(int width, int height, bool editorOpen);

// The flat and sharp signs a musician may type, as the chord reader spells them.
juce::String PlainAccidentals(const juce::String& text);

// The playable deck of the patch's eight chord pads. Holding a pad (mouse, or the computer keys
// the main window forwards) hands its chord to `onChord`; latch keeps a chord after release, and
// the strum styles sound it note by note on a 28 ms message-thread timer. A bottom row edits one
// pad's notes as text. The view never talks to the audio thread: the owner posts each chord.
class ChordKeyboardView : public juce::Component, private juce::Timer {
 public:
  ChordKeyboardView();
  ~ChordKeyboardView() override;

  void visibilityChanged() override;
  void lookAndFeelChanged() override;
  void resized() override;

  // ---- the owner's calls -----------------------------------------------------------------------
  void SetBank(const dsp::ChordKeyboard& newBank);
  void KeyState(std::size_t pad, bool down);
  void SetLatch(bool on);
  void SetPlayStyle(harmony::PlayStyle style);
  void ReleaseHeld();
  void Stop();

  // ---- the owner's callbacks (each only when set) ----------------------------------------------
  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(harmony::PlayStyle)> onPlayStyle;
  std::function<void(const dsp::ChordKeyboard&)> onBankChange;
  std::function<void(const dsp::KeyboardChord&)> onChord;
  std::function<void()> onFocusReturn;
  std::function<void()> onSketch;

  PanelActions actions{kPanelActionsRules};
  dsp::Patch patch;
  dsp::ChordKeyboard bank;
  dsp::ChordPadState padState;
  dsp::KeyboardChord sounding;

  class Pad : public juce::Component {
   public:
    Pad(ChordKeyboardView& owner, std::size_t index);
    ~Pad() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    ChordKeyboardView& owner;
    const std::size_t index;
    bool pressed = false;
  };

  std::array<std::unique_ptr<Pad>, dsp::kChordPadCount> pads;
  juce::ComboBox editPadBox;
  juce::ComboBox playStyleBox;
  juce::TextEditor notesEditor;
  juce::TextButton applyButton{"APPLY"};
  juce::TextButton stopButton{"STOP"};
  juce::Label hintLabel;
  juce::TextButton sketchButton{"SKETCH"};
  juce::TextButton editButton{"EDIT"};
  std::size_t editPad = 0;
  bool latch = false;
  bool editorOpen = false;
  harmony::PlayStyle playStyle = harmony::PlayStyle::Block;
  std::vector<int> strumNotes;
  std::size_t strumPosition = 0;
  int strumPad = -1;

  // Shows pad `pad` in the note editor; with `open`, opens the editing row and focuses it.
  void Select(std::size_t pad, bool open);
  // Stores the typed notes in the edited pad.
  void Apply();
  // Whether a pad lights: it sounds, or its strum holds the sound.
  bool Lit(std::size_t pad) const;

 private:
  void timerCallback() override;
  void PublishChord(const dsp::KeyboardChord& chord);
  void CancelStrum(bool publishEmpty);
  void Send();
  void StartStrum(std::size_t pad);
  void ChangePlayStyle(harmony::PlayStyle style);
  void RepaintPads();
  void BindActions();

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChordKeyboardView)
};

}  // namespace vantorel::desktop
