#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/harmony/harmony_paint.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

namespace rhythm_editor_text {
inline constexpr const char* kNoModule = "Add an arp / rhythm module";
inline constexpr const char* kHintModule = "DRAG TO SHAPE  /  DOT = REST  /  HOLD A KEY TO PLAY";
inline constexpr const char* kHintEmpty =
    "Independent notes + control rhythms. Add a module to begin.";
inline constexpr const char* kEmptyGrid = "Add an arp, then draw your rhythm";
inline constexpr const char* kOutputs =
    "CONTROL OUTPUTS   /   ADD shifts the dial. MULTIPLY scales it; use for volume.";
inline constexpr const char* kNoOutput = "+ CONTROL OUTPUT";
inline constexpr const char* kFree = "FREE";
inline constexpr const char* kChordRepeatTip =
    "Chord Repeat cannot convert to the monophonic sequencer.";
inline constexpr const char* kConvertTip =
    "Freeze the notes and rests this arp actually played, including latched chords and random "
    "results. Keeps control outputs running and opens the sequence editor.";
inline constexpr const char* kMoreTip =
    "Show note range, smoothing and control outputs. Hidden settings keep working.";
inline constexpr const char* kFreeTip =
    "Tempo-sync the control output smoothing, or return to free milliseconds.";
inline constexpr const char* kNotesTip =
    "Notes output is independent of the four control outputs. Turn off to modulate a held sound "
    "or sequenced notes.";
inline constexpr const char* kDepthTip =
    "Output depth. Multiply 100% follows the rhythm down to silence. Bypassing this module "
    "restores the original control value.";
}  // namespace rhythm_editor_text

// Steps shown per page of the grid.
inline constexpr int kStepsPerPage = 16;
// The first id of the smoothing tempo menu.
inline constexpr int kSmoothMenuFirstId = 100;

// "ARP 3 / BYPASSED / NOTES / 2 OUT".
juce::String ModuleCaption(const dsp::RhythmModule& module);
int EnabledRoutes(const dsp::RhythmModule& module);
// The rate box item of a rate (1, 2, 4, 8 steps per quarter give items 1..4).
int RateItem(std::uint8_t rate);
// A slot emptied by REMOVE.
dsp::RhythmModule RemovedModule();
// The last page of a module (pages of 16 steps).
int LastPage(const dsp::RhythmModule& module);

// One drawing position on the step grid of a w x h grid showing `page`.
struct StepHit {
  int step = 0;  // page * 16 + column
  bool dotRow = false;
  float value = 0.0f;  // the bar value the height gives
};
StepHit HitStep(juce::Point<float> position, int width, int height, int page);

// The rhythm editor's main area; the MORE panel's content is laid out by LayoutRhythmMore.
struct RhythmEditorLayout {
  juce::Rectangle<int> moduleBox, add, on, notes, more, rate;
  std::array<juce::Rectangle<int>, 3> captions, sliders;  // LENGTH, GATE, TEMPO
  juce::Rectangle<int> grid, hint, previous, next, advanced;
};
RhythmEditorLayout LayoutRhythmEditor(int width, int height, bool advanced);

struct RhythmMoreLayout {
  int height = 0;
  juce::Rectangle<int> pattern, noteDirection, octaves, free, outputs;
  std::array<juce::Rectangle<int>, 3> captions, sliders;  // LEVEL, SWING, SMOOTHING
  std::array<juce::Rectangle<int>, 4> destination, mode, depth;
  juce::Rectangle<int> duplicate, remove, convert, actions;
};
// `wide` when the editor's inner width exceeds 799.
RhythmMoreLayout LayoutRhythmMore(int width, bool wide);

// The editor of the patch's 32 rhythm modules: one selected module's step grid, rate, length,
// gate and tempo, and behind MORE its directions, octaves, level, swing, smoothing and control
// outputs. Every edit is made on the editor's own patch copy, cleaned and handed to `onChange`.
class RhythmEditor : public juce::Component {
 public:
  class Steps;
  struct Value {
    juce::Label label;
    juce::Slider slider;
  };
  struct RouteRow {
    juce::ComboBox destinationBox;
    juce::ComboBox modeBox;
    juce::Slider depthSlider;
  };

  RhythmEditor();
  ~RhythmEditor() override;

  void lookAndFeelChanged() override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  void SetPatch(const dsp::Patch& newPatch);
  void Select(int module);
  void SetPlayheads(const std::array<int, dsp::kRhythmModuleCount>& playheads);
  // The selected module when it is present.
  dsp::RhythmModule* Module();

  // ---- edits -----------------------------------------------------------------------------------
  void Add(bool copy);
  void Remove();
  void EditStep(juce::Point<float> position, bool pressed);
  void ChooseSmoothing(int result, int module);
  void Page(int delta);
  void Submit();
  void Sync();

  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(std::size_t)> onConvert;

  std::unique_ptr<Steps> stepGrid;
  PanelActions actions{kPanelActionsRules};
  dsp::Patch patch;
  int selected = -1;
  int page = 0;
  int playhead = -1;
  bool syncing = false;
  bool advanced = false;
  juce::Component advancedPanel;
  juce::Viewport advancedView;
  juce::TextButton moreButton{"MORE"};
  float hostTempo = 0.0f;
  juce::TextButton freeButton{rhythm_editor_text::kFree};
  juce::ComboBox moduleBox, rateBox, patternBox, noteDirectionBox, octavesBox;
  juce::TextButton addButton{"+ ARP"}, duplicateButton{"DUPLICATE"}, removeButton{"REMOVE"},
      onButton{"ON"}, notesButton{"NOTES"}, previousButton{"<"}, nextButton{">"},
      convertButton{"CONVERT TO SEQUENCE"};
  juce::Label hintLabel;
  juce::Label outputsLabel;
  std::array<Value, 6> values;  // TEMPO, LENGTH, LEVEL, GATE, SWING, SMOOTHING
  static constexpr std::size_t kTempoValue = 0;
  std::array<RouteRow, dsp::kRhythmRouteCount> routes;

 private:
  harmony_paint::CachedLayer housing_;

  void EditValue(std::size_t index);
  void EditRoute(std::size_t row, int part);
  void ShowSmoothingMenu();

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RhythmEditor)
};

// The step grid: one page of 16 steps as bars with a dot row below.
class RhythmEditor::Steps : public juce::Component {
 public:
  explicit Steps(RhythmEditor& owner);
  ~Steps() override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;

  RhythmEditor& owner;
  std::uint8_t gestureValue = 0;
  bool dotGesture = false;

 private:
  // Everything the grid shows, so an unchanged grid repaints from its image.
  std::uint64_t Key() const;
  void Draw(juce::Graphics& g) const;
  harmony_paint::CachedLayer cache_;
};

}  // namespace vantorel::desktop
