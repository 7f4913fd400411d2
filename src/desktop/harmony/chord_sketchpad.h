#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/harmony/chord_theory.h"
#include "desktop/harmony/harmony_paint.h"
#include "dsp/patch.h"
#include "io/patch_document.h"

namespace vantorel::desktop {

namespace chord_sketchpad_text {
inline constexpr const char* kTitle = "CHORD SKETCHPAD";
inline constexpr const char* kStartStatus =
    "HOLD PAD TO AUDITION | SCOPE CONTROLS INVERT/TRANSPOSE | MOTION ON EACH PAD";
inline constexpr const char* kCopied = "COPIED";
inline constexpr const char* kPresetSaved = "PRESET SAVED / ";
inline constexpr const char* kPresetRestored = "PRESET / Exact saved voicings restored";
inline constexpr const char* kVoiced = "VOICED / ";
inline constexpr const char* kNoFit = "This chord could not fit the selected register.";
inline constexpr const char* kInversionLimit = "INVERSION LIMIT / MIDI NOTE RANGE";
inline constexpr const char* kTransposeLimit = "TRANSPOSE LIMIT / MIDI NOTE RANGE";
inline constexpr const char* kImportError = "IMPORT ERROR / ";
inline constexpr const char* kSavedProgressionGuidance =
    "Saved progressions restore their exact notes and labels.";
inline constexpr const char* kMyPresets = "MY PRESETS";
inline constexpr const char* kSaveProgressionItem = "Save current progression as preset...";
inline constexpr const char* kSaveProgressionTitle = "Save progression preset";
inline constexpr const char* kDefaultProgressionName = "My progression";
inline constexpr const char* kSaveChordTitle = "Save chord preset";
inline constexpr const char* kChordPresetsHeader = "CHORD PRESETS";
inline constexpr const char* kSaveChordItem = "Save this chord as a new preset...";
inline constexpr const char* kSaveAllItem = "Save all eight as a progression preset...";
inline constexpr const char* kChooserTitle = "Copy chords from a Vantorel patch";
inline constexpr const char* kPatchPattern = "*.vantorel";
inline constexpr const char* kChordsFrom = "CHORDS FROM ";
inline constexpr const char* kReplaceAll = "Replace all eight chords";
inline constexpr const char* kChordsKind = "Chords";
inline constexpr const char* kProgressionsKind = "Progressions";
inline constexpr const char* kPadKeys = "ASDFGHJK";

// Undo labels of the edits.
inline constexpr const char* kBuildProgression = "Build chord progression";
inline constexpr const char* kLoadProgressionPreset = "Load chord progression preset";
inline constexpr const char* kVoiceChord = "Voice chord";
inline constexpr const char* kEditNotes = "Edit chord notes";
inline constexpr const char* kReorder = "Reorder chords";
inline constexpr const char* kClearChord = "Clear chord";
inline constexpr const char* kPasteChord = "Paste chord";
inline constexpr const char* kLoadChordPreset = "Load chord preset";
inline constexpr const char* kImportProgression = "Import chord progression";
inline constexpr const char* kImportChord = "Import chord";
}  // namespace chord_sketchpad_text

// Item ids of the progression picker beyond the built-ins.
inline constexpr int kSavedProgressionBaseId = 100;
inline constexpr int kSaveProgressionId = 10000;

// The undo label of a transpose by `semitones` over all pads or the selected one.
const char* TransposeLabel(int semitones, bool all);
// The undo label of an inversion.
const char* InvertLabel(int direction, bool all);

// The sketchpad's header: CLOSE, the DICE/LOCK strip, the title, PRESETS, EDIT and the viewport.
struct ChordSketchpadHeader {
  juce::Rectangle<int> close, actions, title, presets, edit, viewport;
};
ChordSketchpadHeader LayoutChordSketchpadHeader(int width, int height);

// The scrolled content for a viewport content width `c` (the viewport's width less its bar).
struct ChordSketchpadContent {
  int columns = 2;
  std::array<juce::Rectangle<int>, dsp::kChordPadCount> cards;
  juce::Rectangle<int> progressionHeading, progression, key, use, import, playStyle;
  // Shown only while expanded.
  juce::Rectangle<int> selectedHeading, root, quality, voicing, voice, guidance, name, notes, apply,
      voicingHeading, reg, inversion, voices, bass, smooth, copy, paste, left, right, clear,
      transformsHeading, scope, invertDown, invertUp, octaveDown, octaveUp, semitoneDown,
      semitoneUp;
  juce::Rectangle<int> stop, status;
  juce::Rectangle<int> size;  // the content component's size
};
ChordSketchpadContent LayoutChordSketchpadContent(int c, bool expanded);

// The panel in which the musician writes the patch's eight chord pads. It holds a whole copy of
// the patch and never writes it: every edit goes up through `onBankChange` as a whole bank with
// its undo label, and auditions go up as pad keys for the chord keyboard to sound.
class ChordSketchpad : public juce::Component {
 public:
  class Card;
  class RotateButton;

  ChordSketchpad();
  ~ChordSketchpad() override;

  void lookAndFeelChanged() override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  void SetPatch(const dsp::Patch& newPatch);
  void SetBank(const dsp::ChordKeyboard& newBank);
  void Select(std::size_t pad);
  void Submit(dsp::ChordKeyboard edited, const juce::String& label);

  // ---- progressions and voicing ----------------------------------------------------------------
  void ReloadProgressions();
  void ReloadQualities();
  void DescribeChoice(bool voicing);
  harmony::VoicingOptions VoicingOptions() const;
  int BaseNote() const;
  void SaveProgression();
  void Use();
  void Voice();

  // ---- pad edits and transforms ----------------------------------------------------------------
  void ApplyNotes();
  void Move(int delta);
  void Invert(int direction);
  void TransposeBy(int semitones);
  void ClearPad();

  // ---- presets, clipboard and patch import -----------------------------------------------------
  void ShowChordPresets();
  void ChoosePreset(int result, const juce::Array<juce::File>& files);
  void SaveChordPresetAs(const juce::String& name, const juce::String& text);
  void SaveProgressionAs(const juce::String& name, const juce::String& text);
  void LoadChordPreset(const juce::File& file);
  void Copy();
  void Paste();
  void ImportPatch();
  // Reads a chosen patch file; none (with the status line saying why) when it cannot be read.
  std::optional<io::PatchDocument> ReadImport(const juce::File& file);
  // Reads a chosen patch file and offers its chords in a menu; false when it cannot be read.
  bool OfferImport(const juce::File& file);
  void ChooseImport(int result, const dsp::ChordKeyboard& imported);

  // ---- motion marks ----------------------------------------------------------------------------
  void RememberMotion(std::size_t pad, const dsp::KeyboardChord& before,
                      const dsp::KeyboardChord& after);
  void CaptureMotion(const dsp::ChordKeyboard& before, const dsp::ChordKeyboard& after);

  // ---- the owner's callbacks (each only when set) ----------------------------------------------
  std::function<void(const dsp::ChordKeyboard&, const juce::String&)> onBankChange;
  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(harmony::PlayStyle)> onPlayStyle;
  std::function<void(std::size_t, bool)> onPadKey;
  std::function<void()> onStop;
  std::function<void()> onClose;
  std::function<void()> onFocusReturn;
  // The system clipboard; tests put their own in.
  std::function<void(const juce::String&)> writeClipboard;
  std::function<juce::String()> readClipboard;

  juce::Array<juce::File> progressionFiles;
  juce::TextButton presetsButton{"PRESETS"};
  PanelActions actions{kPanelActionsRules};
  dsp::Patch patch;
  dsp::ChordKeyboard bank;
  std::array<dsp::KeyboardChord, dsp::kChordPadCount> motionFrom{};
  std::array<bool, dsp::kChordPadCount> motionShown{};
  std::size_t selected = 0;
  std::array<std::unique_ptr<Card>, dsp::kChordPadCount> cards;
  juce::Viewport viewport;
  juce::Component content;
  juce::Label titleLabel;
  juce::Label statusLabel;
  juce::Label progressionHeading, voicingHeading, selectedHeading, transformsHeading;
  juce::Label guidanceLabel;
  juce::ComboBox progressionBox, keyBox, voicingBox, rootBox, qualityBox, inversionBox, registerBox,
      bassBox, voicesBox, playStyleBox, scopeBox;
  juce::TextEditor nameEditor, notesEditor;
  juce::ToggleButton smoothToggle{"Smooth"};
  bool expanded = false;
  juce::TextButton editButton{"EDIT"}, closeButton{"CLOSE"}, useButton{"USE"}, voiceButton{"VOICE"},
      importButton{"FROM PATCH"}, applyButton{"APPLY"}, copyButton{"COPY"}, pasteButton{"PASTE"},
      leftButton{"LEFT"}, rightButton{"RIGHT"}, octaveDownButton{"OCT -"}, octaveUpButton{"OCT +"},
      semitoneDownButton{"SEMI -"}, semitoneUpButton{"SEMI +"}, clearButton{"CLEAR PAD"},
      stopButton{"STOP"};
  std::unique_ptr<RotateButton> invertDownButton, invertUpButton;
  std::unique_ptr<juce::FileChooser> chooser;

 private:
  void ToggleExpanded();

  harmony_paint::CachedLayer housing_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChordSketchpad)
};

// One pad of the sketchpad: number and key, name, notes and the motion box. Holding it auditions
// the pad through the owner.
class ChordSketchpad::Card : public juce::Component {
 public:
  Card(ChordSketchpad& owner, std::size_t index);
  ~Card() override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;

  ChordSketchpad& owner;
  const std::size_t index;
  bool held = false;

 private:
  // The card as the bank, the selection, the press and the motion marks show it.
  void Draw(juce::Graphics& g) const;
  harmony_paint::CachedLayer cache_;
};

// INVERT DOWN and INVERT UP, drawn with a circular arrow.
class ChordSketchpad::RotateButton : public juce::TextButton {
 public:
  RotateButton(const juce::String& caption, bool up);
  ~RotateButton() override;
  void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

  bool up = false;
};

// What the motion box of a pad draws: previous notes, current notes and arrows from a moved
// voice's old pitch to its new one.
struct MotionMarks {
  int low = 36;
  int high = 84;
  bool motion = false;                      // previous notes and arrows are drawn
  std::vector<std::pair<int, int>> arrows;  // (from note, to note)
};
// The import menu's items after its header: "Replace all eight chords" (1), then one item per
// pad (10 + pad) reading key, name and notes.
std::vector<std::pair<int, juce::String>> ImportMenuItems(const dsp::ChordKeyboard& imported);

MotionMarks PlanMotion(const dsp::KeyboardChord& current, const dsp::KeyboardChord& previous,
                       bool shown);

}  // namespace vantorel::desktop
