#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/harmony/harmony_paint.h"
#include "dsp/patch.h"

// The step sequencer of the Perform workspace: a piano-roll grid of the patch's monophonic note
// sequence, 16 steps a page, with a velocity lane, page navigation that can follow the playing
// step, length, rate and transport controls above, and a folding column of playback options.
// It edits its own whole copy of the patch and hands every edit up through `onChange`.
namespace vantorel::desktop {

namespace sequence_canvas_text {
inline constexpr const char* kComponentId = "sequence-editor";
inline constexpr const char* kPagesId = "sequence-pages";
inline constexpr const char* kAdvancedId = "sequence-advanced";
inline constexpr const char* kRateId = "sequence-rate";
inline constexpr const char* kTempoId = "sequence-tempo";
inline constexpr const char* kGateId = "sequence-gate";
inline constexpr const char* kSwingId = "sequence-swing";
inline constexpr const char* kLengthId = "sequence-length";
inline constexpr const char* kActionsId = "sequence";

inline constexpr const char* kFollow = "FOLLOW";
inline constexpr const char* kMore = "MORE";
inline constexpr const char* kLess = "LESS";
inline constexpr const char* kPrevious = "<";
inline constexpr const char* kNext = ">";
inline constexpr const char* kPlayLoop = "PLAY LOOP";
inline constexpr const char* kStop = "STOP";
inline constexpr const char* kKeyTrigger = "KEY TRIGGER";
inline constexpr const char* kClearPage = "CLEAR PAGE";
inline constexpr const char* kOctaveDown = "OCT -";
inline constexpr const char* kOctaveUp = "OCT +";
inline constexpr const char* kRates[] = {"1/4", "1/8", "1/16", "1/32"};
inline constexpr const char* kBpmSuffix = " BPM";
inline constexpr const char* kGateSuffix = " gate";
inline constexpr const char* kSwingSuffix = " swing";
inline constexpr const char* kStepsSuffix = " steps";

inline constexpr const char* kFollowTip =
    "Follow the playing step. Browsing pages manually turns Follow off.";
inline constexpr const char* kMoreTip =
    "Show tempo, swing and playback options. Hidden settings keep working.";
inline constexpr const char* kPreviousTip = "Previous 16 steps.";
inline constexpr const char* kNextTip =
    "Next 16 steps. Scroll the grid with a mouse wheel or trackpad, or use the bottom scrollbar.";
inline constexpr const char* kPlayLoopTip =
    "Loop at the written pitches without holding a note. Held keys or a chord pad transpose it. "
    "Stop disables the sequencer; arps have independent bypass.";
inline constexpr const char* kKeyTriggerTip =
    "Play the sequence only while a key or chord is held/latched. The grid is editable even when "
    "playback is off.";
inline constexpr const char* kClearPageTip =
    "Remove the notes on these 16 steps. Other pages are kept.";
inline constexpr const char* kOctaveDownTip =
    "Show the octave below. Existing notes keep their pitches.";
inline constexpr const char* kOctaveUpTip =
    "Show the octave above. Existing notes keep their pitches.";
inline constexpr const char* kRateTip =
    "Step duration. Each column is one step at this note value.";
inline constexpr const char* kHostTempoTip =
    "Tempo follows the host. Disable Host tempo sync in Tools for manual tempo.";
inline constexpr const char* kTempoTip = "Tempo";

inline constexpr const char* kPagePrefix = "PAGE ";
inline constexpr const char* kPageSeparator = " / ";
inline constexpr const char* kVelocity = "VELOCITY";
inline constexpr const char* kHint =
    "Click / drag to draw   |   Right-click or Alt-click to erase   |   Drag bars for velocity";
inline constexpr const char* kOptionsTitle = "PLAYBACK OPTIONS";
}  // namespace sequence_canvas_text

// The grid shows 13 notes, from the lowest shown note up an octave; the lowest shown note stays
// within 0..115 so the top row never passes note 127.
inline constexpr int kSequenceRows = 13;
inline constexpr int kSequenceLowNoteMax = 115;
inline constexpr int kSequenceGridLeft = 78;
inline constexpr int kSequenceFirstLowNote = 60;
// A new step drawn on the grid starts at this velocity.
inline constexpr int kSequenceNewVelocity = 100;
// Smooth-scroll distance that turns one page.
inline constexpr float kSequenceWheelPage = 0.3f;

// The steps the sequence plays (16..128) and the pages of 16 they fill (1..8).
int SequenceStepCount(const dsp::Patch& patch);
int SequencePageCount(int steps);

// Where everything of a canvas of the given size sits; `options` opens the options column.
struct SequenceCanvasLayout {
  bool compact = false;
  juce::Rectangle<int> grid, lane, scroll, options;
  juce::Rectangle<int> play, more, rate, gate, length;
  juce::Rectangle<int> previous, next, follow, octaveDown, octaveUp;
  juce::Rectangle<int> tempo, swing, keyTrigger, clearPage, actions;
};
SequenceCanvasLayout LayoutSequenceCanvas(int width, int height, bool options);

// A cell of the grid: column 0..15 and row 0..12 (row 0 shows the highest note), or -1, -1 when
// the point is not over a grid of positive size.
struct SequenceCell {
  int column = -1;
  int row = -1;
  bool operator==(const SequenceCell&) const = default;
};
SequenceCell SequenceCellAt(juce::Point<float> point, juce::Rectangle<int> grid);

// The velocity a press at height `y` in the velocity lane asks for: 127 at the top, 1 at the
// bottom.
int SequenceLaneVelocity(float y, juce::Rectangle<int> lane);

// The lowest shown note that places a patch's sequence in view: the octave of its first enabled
// step, or of its root when no step is on.
int SequencePlacedLowNote(const dsp::Patch& patch);
// The lowest shown note one octave down or up, kept in 0..115.
int SequenceOctaveDown(int lowNote);
int SequenceOctaveUp(int lowNote);
// The lowest shown note that brings a page's notes into view, or nothing when a note of the page
// already shows or none can.
std::optional<int> SequenceRevealedLowNote(const dsp::Patch& patch, int page, int lowNote);

// Writes the shown step count into `sequence_length`, so a length that came from `bars` keeps
// exactly the steps it showed when another setting changes.
void FixSequenceLength(dsp::Patch& patch);
// Turns off every step of a page below the step count; notes and velocities stay.
void ClearSequencePage(dsp::Patch& patch, int page);
// The rate box's item for a patch: 1..4 for 1, 2, 4, 8 steps a beat; 3 while the length comes from
// `bars` or the rate is not one of these.
int SequenceRateItem(const dsp::Patch& patch);

// One grid or lane edit at a point; true when the step's switch, note or velocity changed, and
// only then is `patch` touched.
bool ApplySequenceEdit(dsp::Patch& patch, const SequenceCanvasLayout& layout,
                       juce::Point<float> point, int page, int lowNote, bool erase);

// The pages a wheel movement turns (positive = later pages), spending and updating the smooth
// scroll remainder.
int SequenceWheelPages(float& remainder, float delta, bool smooth);

class SequenceCanvas : public juce::Component, public juce::ScrollBar::Listener {
 public:
  SequenceCanvas();
  ~SequenceCanvas() override;

  // ---- owner ----------------------------------------------------------------------------------
  std::function<void(bool)> onPlayLoop;
  std::function<void(bool)> onKeyTrigger;
  std::function<void(const dsp::Patch&)> onChange;

  void SetPatch(const dsp::Patch& next);
  void SetPlayhead(int step);
  void SetRunning(bool isRunning);
  void RevealCurrentNotes();
  // A host tempo above 0 drives the sequence: the tempo slider shows it and cannot be moved.
  void SetHostTempo(double bpm);

  // ---- edits and navigation -------------------------------------------------------------------
  void ShowPage(int p);
  void SetFollow(bool on);
  // A different sound arrives next: back to the first page, following the playhead, with no
  // wheel movement left over, and the next patch places the visible pitch range anew. Nothing
  // is shown until that patch comes.
  void ForgetView();
  void Submit();
  void EditAt(juce::Point<float> point, bool erase);
  void UpdateHover(juce::Point<float> point);
  juce::Rectangle<int> Grid() const;
  juce::Rectangle<int> VelocityLane() const;

  // ---- what tests and the workspace read --------------------------------------------------------
  const dsp::Patch& Patch() const { return patch; }
  int Page() const { return page; }
  int Playhead() const { return playhead; }
  int ViewLowNote() const { return viewLowNote; }
  bool Running() const { return running; }
  bool Following() const { return follow; }
  bool OptionsShown() const { return showOptions; }
  float WheelRemainder() const { return wheelRemainder; }
  SequenceCell Hover() const { return {hoverColumn, hoverRow}; }
  juce::Rectangle<int> OptionsBounds() const { return optionsBounds; }

  // ---- framework ------------------------------------------------------------------------------
  void paint(juce::Graphics& g) override;
  void resized() override;
  void lookAndFeelChanged() override;
  void mouseMove(const juce::MouseEvent& e) override;
  void mouseExit(const juce::MouseEvent& e) override;
  void mouseDown(const juce::MouseEvent& e) override;
  void mouseDrag(const juce::MouseEvent& e) override;
  void mouseUp(const juce::MouseEvent& e) override;
  void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
  void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

  PanelActions actions{kPanelActionsRules};
  juce::ScrollBar pageScroll{false};
  juce::TextButton followButton{sequence_canvas_text::kFollow};
  juce::TextButton moreButton{sequence_canvas_text::kMore};
  juce::TextButton previousButton{sequence_canvas_text::kPrevious};
  juce::TextButton nextButton{sequence_canvas_text::kNext};
  juce::TextButton playButton{sequence_canvas_text::kPlayLoop};
  juce::TextButton keyTriggerButton{sequence_canvas_text::kKeyTrigger};
  juce::TextButton clearPageButton{sequence_canvas_text::kClearPage};
  juce::TextButton octaveDownButton{sequence_canvas_text::kOctaveDown};
  juce::TextButton octaveUpButton{sequence_canvas_text::kOctaveUp};
  juce::ComboBox rateBox;
  juce::Slider tempoSlider, gateSlider, swingSlider, lengthSlider;

 private:
  void UpdateNavigation();
  void EditSlider(juce::Slider& slider);
  void PaintHousing(juce::Graphics& g, const SequenceCanvasLayout& l) const;
  void PaintSteps(juce::Graphics& g, const SequenceCanvasLayout& l) const;

  dsp::Patch patch;
  int page = 0;
  int playhead = -1;
  int viewLowNote = kSequenceFirstLowNote;
  bool viewPlaced = false;
  bool updating = false;
  bool running = false;
  bool erasing = false;
  bool follow = true;
  bool editing = false;
  bool showOptions = false;
  float wheelRemainder = 0.0f;
  int hoverColumn = -1;
  int hoverRow = -1;
  double hostTempo = 0.0;
  juce::Rectangle<int> optionsBounds;
  harmony_paint::CachedLayer housing_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SequenceCanvas)
};

}  // namespace vantorel::desktop
