/*
 * Builds gallery views of the performance board. Each factory makes a component over the shared
 * look-and-feel, hands it the context's patch, pins groups of control ids and sizes it. Some
 * factories then close racks or turn on layout editing. BoardSample owns a scratch folder that its
 * board and boxes write into. It builds its two user boxes on the first resize at which the boxes
 * are shown and have a width, so the boxes view has to be sized before they appear.
 */
#include "tools/gallery/board_gallery_views.h"

#include <initializer_list>
#include <utility>

#include "desktop/board/performance_board.h"
#include "desktop/board/performance_boxes.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::gallery {
namespace {

// A folder that outlives the boards inside the view: they save into it as they close.
struct ScratchFolder {
  // getNonexistentChildFile picks a fresh name under the temp directory, so each view gets a
  // folder of its own.
  ScratchFolder()
      : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("vantorel-gallery-board", "")) {
    folder.createDirectory();
  }
  // Removes the folder together with everything the boards wrote into it.
  ~ScratchFolder() { folder.deleteRecursively(); }
  juce::File folder;
};

// The perform area's background with the board (and, for the boxes view, the boxes) over it.
class BoardSample : public juce::Component {
 public:
  BoardSample(const dsp::Patch& patch, bool withBoxes)
      : board_(scratch_.folder.getChildFile("board.txt"), false, false, -1),
        boxes_(scratch_.folder.getChildFile("boxes.txt")) {
    // The look-and-feel set here is cleared again in the destructor, so the component does not
    // keep pointing at it while being torn down.
    setLookAndFeel(&desktop::SharedLookAndFeel());
    board_.SetPatch(patch);
    addAndMakeVisible(board_);
    // Without boxes, boxes_ is never added or made visible, and that keeps resized from building
    // any boxes.
    if (!withBoxes) return;
    addAndMakeVisible(boxes_);
    boxes_.SetPatch(patch);
  }
  ~BoardSample() override { setLookAndFeel(nullptr); }

  void Pin(std::initializer_list<std::pair<int, int>> ranges) {
    // Each pair is an inclusive range: {2, 7} pins ids 2 through 7.
    for (const auto& [first, last] : ranges)
      for (int id = first; id <= last; ++id) board_.Pin(static_cast<dsp::ControlId>(id));
  }

  void paint(juce::Graphics& g) override {
    g.fillAll(desktop::PaletteColour(ui::PaletteRole::Window));
  }

  void resized() override {
    board_.setBounds(getLocalBounds());
    boxes_.setBounds(getLocalBounds());
    // resized runs on every size change, so boxesMade_ limits the boxes to a single build, and the
    // width check waits for the first real size.
    if (!boxesMade_ && boxes_.isVisible() && getWidth() > 0) {
      boxesMade_ = true;
      auto* lead = boxes_.AddBox("LEAD HANDS");
      for (const int id : {0, 9, 10, 146}) lead->board.Pin(static_cast<dsp::ControlId>(id));
      // The second box is given an empty title.
      auto* space = boxes_.AddBox({});
      for (const int id : {149, 150, 151}) space->board.Pin(static_cast<dsp::ControlId>(id));
    }
  }

  desktop::PerformanceBoard& Board() { return board_; }

 private:
  // Declared before board_ and boxes_, so it is constructed first and gives them a folder for
  // their file paths, and it is destroyed after them, once they have saved.
  ScratchFolder scratch_;
  desktop::PerformanceBoard board_;
  desktop::PerformanceBoxes boxes_;
  bool boxesMade_ = false;
};

// Shared by the racks-open, racks-closed and arranging views, which then change only the board's
// state.
std::unique_ptr<BoardSample> FullBoard(const GalleryContext& context) {
  auto sample = std::make_unique<BoardSample>(context.patch, false);
  sample->Pin({{2, 7}, {85, 95}, {9, 17}, {137, 140}, {143, 153}, {154, 157}, {18, 24}});
  sample->setSize(1600, 1000);
  return sample;
}

}  // namespace

std::unique_ptr<juce::Component> MakeBoardRacksOpen(const GalleryContext& context) {
  return FullBoard(context);
}

std::unique_ptr<juce::Component> MakeBoardEngineModules(const GalleryContext& context) {
  auto sample = std::make_unique<BoardSample>(context.patch, false);
  sample->Pin({{58, 62}, {202, 203}});
  sample->setSize(1600, 1000);
  return sample;
}

std::unique_ptr<juce::Component> MakeBoardRacksClosed(const GalleryContext& context) {
  auto sample = FullBoard(context);
  // Racks are closed by name after pinning, on a board that already has its full size.
  sample->Board().ToggleRack("SUBTRACTIVE");
  sample->Board().ToggleRack("FX");
  return sample;
}

std::unique_ptr<juce::Component> MakeBoardArranging(const GalleryContext& context) {
  auto sample = FullBoard(context);
  sample->Board().SetLayoutEditing(true);
  return sample;
}

std::unique_ptr<juce::Component> MakeBoardBoxes(const GalleryContext& context) {
  auto sample = std::make_unique<BoardSample>(context.patch, true);
  sample->Pin({{9, 13}, {146, 148}});
  sample->setSize(1600, 1000);
  return sample;
}

// The FM bank pinned whole: the compact FM rack stands in for the FM modules, above the whole
// sound's shared filter.
std::unique_ptr<juce::Component> MakeBoardFmRack(const GalleryContext& context) {
  auto sample = std::make_unique<BoardSample>(context.patch, false);
  sample->Pin(
      {{18, 45}, {96, 106}, {74, 74}, {78, 78}, {189, 189}, {130, 130}, {134, 134}, {9, 10}});
  sample->setSize(1600, 1000);
  return sample;
}

// The FM source's own rack, as a workbench shows it: the compact rack fills the band on the
// workbench's metal, its preset row, signal view and utilities on panels of their own.
std::unique_ptr<juce::Component> MakeBoardFmSourceRack(const GalleryContext& context) {
  class SourceRackSample : public juce::Component {
   public:
    // This board is given an empty juce::File instead of a path in a scratch folder, so no folder
    // needs managing.
    explicit SourceRackSample(const dsp::Patch& patch) : board_(juce::File(), false, false, 1) {
      setLookAndFeel(&desktop::SharedLookAndFeel());
      board_.SetPatch(patch);
      addAndMakeVisible(board_);
      // The height comes from the board's PreferredHeight at the same 1400 width, so the view fits
      // the rack's content.
      setSize(1400, board_.PreferredHeight(1400, true));
    }
    ~SourceRackSample() override { setLookAndFeel(nullptr); }
    void paint(juce::Graphics& g) override {
      g.fillAll(desktop::PaletteColour(ui::PaletteRole::Window));
    }
    void resized() override { board_.setBounds(getLocalBounds()); }

   private:
    desktop::PerformanceBoard board_;
  };
  return std::make_unique<SourceRackSample>(context.patch);
}

}  // namespace vantorel::gallery
