/*
 * Drives the editor with mouse and key input through the fixture's Press, DragTo, Release and
 * Click helpers. The tests check the resulting selection, drag and scale state, stored adjustments
 * and tool panel geometry. SetUp turns editing on before every test, so all input goes through the
 * editing path. The table-driven tests reuse one editor for all their cases, so they reset groups,
 * selection or adjustments before each case and never depend on case order.
 */
#include <gtest/gtest.h>

#include <set>

#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/element_layout_test_tree.h"
#include "desktop/layout/layout_handle.h"

namespace vantorel::desktop::testing {
namespace {

namespace lp = layout_property;

// Shift adds to the selection, command toggles an element and alt picks a single group member, as
// the click cases below spell out.
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kCommand(juce::ModifierKeys::commandModifier);
const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);

// Fixture for input tests: editing is already on, and SelectedSet compares selections without
// regard to order.
class ElementLayoutInput : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor_->SetEditing(true);
  }
  std::set<juce::Component*> SelectedSet() const {
    const auto list = Selected();
    // Building a set drops order and duplicates, so comparisons test membership only.
    return {list.begin(), list.end()};
  }
};

// Each case builds a starting selection and optionally a play and resonance group, clicks once and
// compares the resulting set; no click may leave a drag running.
TEST_F(ElementLayoutInput, ClicksSelectByTheRules) {
  struct Case {
    const char* name;
    std::vector<juce::Component*> before;
    bool groupPlayAndResonance;
    juce::Point<int> at;
    juce::ModifierKeys mods;
    std::set<juce::Component*> after;
  };
  auto& w = *window_;
  // Window coordinates of each target. onEmpty is bare window outside the workspace, and onLocked
  // lands on the element the fixture protects.
  const juce::Point<int> onCutoff{140, 140}, onCaption{140, 195}, onResonance{340, 140},
      onPlay{550, 120}, onBox{300, 450}, onBoxButton{150, 330}, onLocked{650, 330},
      onEmpty{950, 650};
  const Case cases[] = {
      {"a slider selects its linked caption too",
       {},
       false,
       onCutoff,
       {},
       {&w.cutoff, &w.cutoffCaption}},
      {"a caption selects its slider too", {}, false, onCaption, {}, {&w.cutoff, &w.cutoffCaption}},
      {"a plain click replaces", {&w.play}, false, onResonance, {}, {&w.resonance}},
      {"shift adds", {&w.play}, false, onResonance, kShift, {&w.play, &w.resonance}},
      {"shift on a selected unit changes nothing",
       {&w.play, &w.resonance},
       false,
       onResonance,
       kShift,
       {&w.play, &w.resonance}},
      {"cmd removes a selected unit",
       {&w.play, &w.resonance},
       false,
       onResonance,
       kCommand,
       {&w.play}},
      {"cmd adds an unselected unit",
       {&w.play},
       false,
       onResonance,
       kCommand,
       {&w.play, &w.resonance}},
      {"a protected element is never selected", {&w.play}, false, onLocked, {}, {&w.play}},
      {"a group member selects the group", {}, true, onPlay, {}, {&w.play, &w.resonance}},
      {"alt selects only the member", {}, true, onPlay, kAlt, {&w.play}},
      {"a descendant replaces its ancestor", {&w.box}, false, onBoxButton, kShift, {&w.boxButton}},
      {"an ancestor replaces its descendants", {&w.boxButton}, false, onBox, kShift, {&w.box}},
      {"a plain press on empty space clears", {&w.play}, false, onEmpty, {}, {}},
      {"shift on empty space keeps", {&w.play}, false, onEmpty, kShift, {&w.play}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case changed groups and selection, so both are rebuilt here.
    editor_->document.groups.clear();
    if (c.groupPlayAndResonance)
      editor_->document.groups.push_back(
          {Key(w.play).toStdString(), Key(w.resonance).toStdString()});
    editor_->selection.clear();
    for (auto* s : c.before) editor_->selection.emplace_back(s);
    Click(c.at, c.mods);
    EXPECT_EQ(SelectedSet(), c.after);
    // A click is a press and release at one point, so no drag may outlive it.
    EXPECT_FALSE(editor_->dragging);
  }
}

// Pick returns the element under a window point. It looks into panels such as box to reach their
// children, stops at atomic elements, and returns the window itself for bare space.
TEST_F(ElementLayoutInput, PickLooksIntoPanelsButNotIntoAtomicElements) {
  auto& w = *window_;
  EXPECT_EQ(editor_->Pick(w, {140.0f, 140.0f}, false), &w.cutoff);
  EXPECT_EQ(editor_->Pick(w, {300.0f, 450.0f}, false), &w.box);
  EXPECT_EQ(editor_->Pick(w, {150.0f, 330.0f}, false), &w.boxButton);
  EXPECT_EQ(editor_->Pick(w, {950.0f, 650.0f}, false), &w);
  EXPECT_EQ(editor_->Pick(w, {950.0f, 550.0f}, false), &w.workspace);
  // Marked as a control container, box becomes atomic, so the point on its button now returns box.
  w.box.getProperties().set(lp::kControlContainer, true);
  EXPECT_EQ(editor_->Pick(w, {150.0f, 330.0f}, false), &w.box);
  w.box.getProperties().set(lp::kControlContainer, false);
  // A background owner inside a component marked as a box stands for that box, whatever the last
  // argument.
  w.box.getProperties().set(lp::kBackgroundOwner, true);
  w.workspace.getProperties().set(lp::kBox, true);
  EXPECT_EQ(editor_->Pick(w, {300.0f, 450.0f}, false), &w.workspace)
      << "a background owner stands for its box";
  EXPECT_EQ(editor_->Pick(w, {300.0f, 450.0f}, true), &w.workspace);
  // A hidden box and its children are passed over, so the point falls through to the workspace.
  w.box.setVisible(false);
  EXPECT_EQ(editor_->Pick(w, {150.0f, 330.0f}, false), &w.workspace);
}

TEST_F(ElementLayoutInput, RubberBandSelectsWhatLiesWhollyInside) {
  auto& w = *window_;
  // A band starts on bare window (below the workspace).
  Press({90, 650});
  EXPECT_TRUE(editor_->areaDragging);
  DragTo({400, 90});
  // The band is the rectangle spanned by the press (90,650) and the drag point (400,90): origin
  // (90,90), width 400-90 = 310, height 650-90 = 560.
  EXPECT_EQ(editor_->areaRect, juce::Rectangle<int>(90, 90, 310, 560));
  Release({400, 90});
  // Only elements wholly inside are taken, and cutoff brings its linked caption along.
  EXPECT_EQ(SelectedSet(),
            (std::set<juce::Component*>{&w.cutoff, &w.cutoffCaption, &w.resonance, &w.boxButton}));
  EXPECT_FALSE(editor_->areaDragging);

  // A band that stops at x 150 covers cutoff only in part, so nothing is selected.
  Press({90, 650});
  DragTo({150, 90});
  Release({150, 90});
  EXPECT_TRUE(Selected().empty()) << "a half-covered element is not taken";

  editor_->SelectElement(&w.play, false, false, false);
  // With shift held throughout, the band adds to the play selection instead of replacing it, and
  // it may be drawn from right to left.
  Press({390, 650}, kShift);
  DragTo({90, 90}, kShift);
  Release({90, 90}, kShift);
  EXPECT_EQ(SelectedSet(), (std::set<juce::Component*>{&w.play, &w.cutoff, &w.cutoffCaption,
                                                       &w.resonance, &w.boxButton}));

  // A band over a control container that does not cover it wholly takes its unit.
  w.box.getProperties().set(lp::kControlContainer, true);
  editor_->selection.clear();
  // SelectArea is called directly with the band. The partly covered box, now a control container,
  // is taken as one unit in place of its button.
  editor_->SelectArea({110, 310, 150, 80}, false);
  EXPECT_EQ(SelectedSet(), (std::set<juce::Component*>{&w.box}));

  // An empty rectangle selects nothing.
  editor_->SelectArea({}, false);
  EXPECT_TRUE(Selected().empty());
}

// The area button turns on a one-shot mode. The next press starts a band even on play, and after
// the release the mode ends, the button toggle clears and the plain help text returns.
TEST_F(ElementLayoutInput, SelectAreaModeBandsOverAnElementOnce) {
  editor_->selectAreaButton.onClick();
  EXPECT_TRUE(editor_->selectAreaMode);
  EXPECT_EQ(editor_->HelpText(), element_layout_text::kHelpArea);
  Press({550, 120});
  EXPECT_TRUE(editor_->areaDragging);
  EXPECT_TRUE(Selected().empty()) << "the press did not select the element under it";
  // The band from (550,120) to (490,90) holds no element wholly, so the selection stays empty.
  DragTo({490, 90});
  Release({490, 90});
  EXPECT_TRUE(Selected().empty());
  EXPECT_FALSE(editor_->selectAreaMode);
  EXPECT_FALSE(editor_->selectAreaButton.getToggleState());
  EXPECT_EQ(editor_->HelpText(), element_layout_text::kHelpPlain);
}

// A press on unselected play at (500,100, 100x40) starts a plain move, not a scale.
TEST_F(ElementLayoutInput, DraggingMovesAndClampsAtTheParentEdge) {
  int changes = 0;
  editor_->onLayoutChanged = [&] { ++changes; };
  Press({550, 120});
  EXPECT_TRUE(editor_->dragging);
  EXPECT_FALSE(editor_->dragScales);
  // The pointer moves by (100,20), so play's top-left moves from (500,100) to (600,120).
  DragTo({650, 140});
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(600, 120, 100, 40));
  EXPECT_EQ(changes, 0) << "saved at the release";
  // Dragging far outside clamps play to the parent's edge: x 900 keeps its width 100 inside 1000,
  // and y cannot go below 0.
  DragTo({1550, -500});
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(900, 0, 100, 40));
  Release({1550, -500});
  // onLayoutChanged fires once, at the release, not on each drag step.
  EXPECT_EQ(changes, 1);
  const auto a = editor_->adjustments.at(Key(window_->play));
  // The move of (+400,-100) from (500,100) is stored as a fraction of the parent: 400/1000 = 0.4
  // and -100/600, and width scale 1.
  EXPECT_FLOAT_EQ(a.x, 0.4f);
  EXPECT_FLOAT_EQ(a.y, -100.0f / 600.0f);
  EXPECT_FLOAT_EQ(a.w, 1.0f);
  EXPECT_FALSE(a.sourceRelative);
  EXPECT_TRUE(editor_->dragItems.empty());

  // The panel lays its elements out again: the move stays.
  window_->workspace.resized();
  editor_->Apply();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(900, 0, 100, 40));
}

// A press at (590,130) lands on the resize square near play's bottom-right corner (600,140), so
// the drag scales instead of moving.
TEST_F(ElementLayoutInput, TheScaleCornerScalesAndKeepsTheMinimumSize) {
  editor_->SelectElement(&window_->play, false, false, false);
  Press({590, 130});
  EXPECT_TRUE(editor_->dragScales);
  // The drag of (+100,+40) keeps the top-left at (500,100) and grows play to 200x80, stored as
  // width scale 2.
  DragTo({690, 170});
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(500, 100, 200, 80));
  EXPECT_FLOAT_EQ(editor_->adjustments.at(Key(window_->play)).w, 2.0f);
  // Dragging past the top-left must not collapse the element below the minimum size.
  DragTo({300, 0});
  EXPECT_GE(window_->play.getWidth(), 39);
  EXPECT_GE(window_->play.getHeight(), 31);
  Release({300, 0});
}

// The selection union spans (300,100) to (600,180). Only its bottom-right corner scales: (599,179)
// is the union's last pixel, while (600,170) lies just past the right edge.
TEST_F(ElementLayoutInput, TwoSelectedScaleFromTheirCommonCornerOnly) {
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->SelectElement(&window_->resonance, true, false, false);
  ASSERT_EQ(editor_->SelectedBounds(), juce::Rectangle<int>(300, 100, 300, 80));
  Press({599, 179});
  EXPECT_TRUE(editor_->dragScales);
  EXPECT_EQ(Selected().size(), 2u);
  Release({599, 179});
  Press({600, 170});
  EXPECT_FALSE(editor_->dragScales);
  Release({600, 170});
}

// Pressing resonance while it is already selected keeps both elements and moves both by the drag
// of (10,10): resonance from (300,100) and play from (500,100).
TEST_F(ElementLayoutInput, PressOnASelectedElementMovesTheWholeSelection) {
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->SelectElement(&window_->resonance, true, false, false);
  Press({340, 140});
  EXPECT_EQ(Selected().size(), 2u);
  DragTo({350, 150});
  EXPECT_EQ(window_->resonance.getPosition(), juce::Point<int>(310, 110));
  EXPECT_EQ(window_->play.getPosition(), juce::Point<int>(510, 110));
  Release({350, 150});
  // Alt on the press narrows the selection to the pressed element.
  Press({340, 140}, kAlt);
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->resonance}));
  Release({340, 140}, kAlt);
}

TEST_F(ElementLayoutInput, AdjustStoresFractionsOrSourceRelativePixels) {
  window_->workspace.setSize(500, 600);
  // Play moves from x 500 to 550 in a 500-wide parent, stored as 50/500 = 0.1, and width 200 over
  // 100 gives scale 2.
  editor_->Adjust(window_->play, {550, 100, 200, 40});
  auto a = editor_->adjustments.at(Key(window_->play));
  EXPECT_FLOAT_EQ(a.x, 0.1f);
  EXPECT_FLOAT_EQ(a.w, 2.0f);

  window_->resonance.getProperties().set(lp::kComponent, true);
  window_->resonance.getProperties().set(lp::kSourceOriginY, 40);
  window_->resonance.getProperties().set(lp::kCompositionVersion, 3);
  // Marked as a source component, resonance is stored source-relative. The expected x 0.5 is
  // 250/500, y 60 is the top 100 less the source origin 40, w 0.2 is 100/500, h 60 is the pixel
  // height, and 3 is the composition version.
  editor_->Adjust(window_->resonance, {250, 100, 100, 60});
  EXPECT_EQ(editor_->adjustments.at(Key(window_->resonance)),
            (LayoutAdjustment{0.5f, 60.0f, 0.2f, 60.0f, true, 3}));
}

// A parent of zero size gives no base for fractions, so the button's move is dropped while play's
// is kept. The captured layout must still pass validation.
TEST_F(ElementLayoutInput, MovingAnElementOfAPanelSqueezedShutKeepsLayoutsSaveable) {
  // The box holds its button; a window squeezed small leaves the box without any size while the
  // button is still selected together with an element that can be dragged.
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->SelectElement(&window_->boxButton, true, false, false);
  window_->box.setSize(0, 0);
  ASSERT_EQ(Selected().size(), 2u);
  Press({550, 120});
  ASSERT_TRUE(editor_->dragging);
  DragTo({600, 300});
  Release({600, 300});

  EXPECT_EQ(editor_->adjustments.count(Key(window_->boxButton)), 0u)
      << "a parent without size gives no placement worth keeping";
  EXPECT_EQ(editor_->adjustments.count(Key(window_->play)), 1u) << "the other one is recorded";
  EXPECT_NO_THROW(ValidateAsLayoutFile(*editor_->CaptureLayout()));

  // The same holds for a source-relative element and for a direct adjustment.
  window_->boxButton.getProperties().set(lp::kComponent, true);
  // The source-relative path and a direct Adjust call drop the button's placement the same way.
  editor_->Adjust(window_->boxButton, {30, 40, 100, 40});
  EXPECT_EQ(editor_->adjustments.count(Key(window_->boxButton)), 0u);
  EXPECT_NO_THROW(ValidateAsLayoutFile(*editor_->CaptureLayout()));
}

TEST_F(ElementLayoutInput, AdjustStoresOnlyWhatALayoutFileAccepts) {
  // Squeezed to nothing by the drag, or dragged far below a low parent: stored within range.
  window_->workspace.setSize(1000, 10);
  // A zero-sized target is stored at kAdjustmentMinSize on both axes, not as zero.
  editor_->Adjust(window_->play, {500, 100, 0, 0});
  const auto a = editor_->adjustments.at(Key(window_->play));
  EXPECT_FLOAT_EQ(a.w, kAdjustmentMinSize);
  EXPECT_FLOAT_EQ(a.h, kAdjustmentMinSize);
  // A top of 400 under a 10-pixel-high parent would give a huge fraction, so it is capped at
  // kAdjustmentMaxPlainY.
  editor_->Adjust(window_->play, {500, 400, 100, 40});
  EXPECT_FLOAT_EQ(editor_->adjustments.at(Key(window_->play)).y, kAdjustmentMaxPlainY);
  EXPECT_NO_THROW(ValidateAsLayoutFile(*editor_->CaptureLayout()));
}

// Play and resonance share a composition group, so a move of play onto resonance's place is
// refused: the bounds stay (500,100) and nothing is stored.
TEST_F(ElementLayoutInput, AMoveOntoACompositionSiblingIsIgnored) {
  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&window_->play, &window_->resonance})
    c->getProperties().set(lp::kCompositionGroup, "cards");
  editor_->Adjust(window_->play, {320, 100, 100, 40});
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(500, 100, 100, 40));
  EXPECT_EQ(editor_->adjustments.count(Key(window_->play)), 0u);
  // The box is marked as a fixed instrument layout, so its button cannot be adjusted either.
  window_->box.getProperties().set(lp::kFixedInstrumentLayout, true);
  editor_->Adjust(window_->boxButton, {0, 0, 100, 40});
  EXPECT_EQ(editor_->adjustments.count(Key(window_->boxButton)), 0u);
}

TEST_F(ElementLayoutInput, APendingElementIsPlacedByTheNextPress) {
  // The true argument leaves play waiting for placement, and the next press places it.
  editor_->RestoreElement(&window_->play, true);
  Press({300, 400});
  Release({300, 400});
  // Play is centred on the press: (300,400) minus half of 100x40 gives top-left (250,380).
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(250, 380, 100, 40));
  EXPECT_EQ(editor_->pendingPlacement, nullptr);
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->play}));
  // Placing clears the pending element, selects the placed element and writes the layout file.
  EXPECT_TRUE(LayoutFile().exists());
}

// A navigation element passes a plain click through to itself and is only selected with a
// modifier; a protected one passes every click through.
TEST_F(ElementLayoutInput, NavigationButtonsAreClickedThroughUnlessEditedWithAModifier) {
  window_->play.getProperties().set(lp::kNavigation, true);
  Click({550, 120});
  EXPECT_TRUE(Selected().empty()) << "a plain press clicks it";
  Click({550, 120}, kShift);
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->play}));
  window_->play.getProperties().set(lp::kProtected, true);
  editor_->selection.clear();
  Click({550, 120}, kShift);
  EXPECT_TRUE(Selected().empty()) << "a protected one is always clicked";
}

TEST_F(ElementLayoutInput, AResizeHandleReceivesTheDrag) {
  // The handle sits at (280,180) in box, which is (380,480) in the window, so the press at
  // (385,485) lands on it.
  LayoutHandle handle;
  window_->box.addAndMakeVisible(handle);
  handle.setBounds(280, 180, 20, 20);
  int begun = 0, ended = 0;
  juce::Point<int> offset;
  handle.onBegin = [&] { ++begun; };
  handle.onDrag = [&](juce::Point<int> p) { offset = p; };
  handle.onEnd = [&] { ++ended; };
  Press({385, 485});
  // The press starts the handle's gesture and selects box, the handle's parent.
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->box}));
  DragTo({395, 490});
  // onDrag gets the pointer's offset from the press: (395,490) minus (385,485) is (10,5).
  EXPECT_EQ(offset, juce::Point<int>(10, 5));
  Release({395, 490});
  EXPECT_EQ(ended, 1);
  // The release ends the gesture once and clears handleTarget.
  EXPECT_EQ(editor_->handleTarget, nullptr);
  window_->box.removeChildComponent(&handle);
}

// A surface that arranges its own content: it records the positions of what reaches it.
class OwnArranger : public juce::Component {
 public:
  void mouseDown(const juce::MouseEvent& e) override { presses.push_back(e.getPosition()); }
  void mouseDrag(const juce::MouseEvent& e) override { drags.push_back(e.getPosition()); }
  void mouseUp(const juce::MouseEvent& e) override { releases.push_back(e.getPosition()); }
  // Positions are recorded in the surface's own coordinates.
  std::vector<juce::Point<int>> presses, drags, releases;
};

// Only a plain press that lands on the surface itself, with no mode and no resize square under it,
// is handed to the surface. Every other case is handled by the editor, and the surface gets
// nothing.
TEST_F(ElementLayoutInput, PlainPressesOnASurfaceThatArrangesItselfReachItsOwnHandlers) {
  auto& w = *window_;
  OwnArranger surface;
  w.box.Add(surface, {20, 80, 275, 115});  // (120, 380) to (395, 495) in the window
  surface.getProperties().set(lp::kArrangesOwnContent, true);
  juce::Component cover;  // a panel shown over part of the surface
  // The cover is added after the surface and overlaps it, so a press at (320,440) hits the cover
  // first.
  w.workspace.Add(cover, {300, 420, 50, 50});
  struct Case {
    const char* name;
    juce::Point<int> at;
    juce::ModifierKeys mods;
    bool boxSelected;
    bool selectArea;
    bool reaches;
  };
  const Case cases[] = {
      {"a plain press", {200, 400}, {}, false, false, true},
      {"a plain press beside a selected box's corner", {200, 400}, {}, true, false, true},
      {"a plain press in the corner with nothing selected", {390, 490}, {}, false, false, true},
      {"shift edits the selection", {200, 400}, kShift, false, false, false},
      {"cmd edits the selection", {200, 400}, kCommand, false, false, false},
      {"alt picks a member", {200, 400}, kAlt, false, false, false},
      {"the select-area mode bands", {200, 400}, {}, false, true, false},
      {"the selected box's resize square scales it", {390, 490}, {}, true, false, false},
      {"a panel over the surface is not the surface", {320, 440}, {}, false, false, false},
      {"the box beside the surface", {300, 340}, {}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor_->ResetAll();  // an earlier case may have moved or scaled an element
    surface.presses.clear();
    surface.drags.clear();
    surface.releases.clear();
    editor_->selection.clear();
    if (c.boxSelected) editor_->SelectElement(&w.box, false, false, false);
    // The mode is set directly so each case starts in a known state, and it is cleared after the
    // gesture.
    editor_->selectAreaMode = c.selectArea;
    Press(c.at, c.mods);
    DragTo(c.at + juce::Point<int>(10, 5), c.mods);
    Release(c.at + juce::Point<int>(10, 5), c.mods);
    editor_->selectAreaMode = false;
    // The expected positions are the window point converted to the surface, plus the drag of
    // (10,5).
    const auto local = surface.getLocalPoint(&w, c.at);
    using Points = std::vector<juce::Point<int>>;
    if (c.reaches) {
      EXPECT_EQ(surface.presses, Points{local});
      EXPECT_EQ(surface.drags, Points{local + juce::Point<int>(10, 5)});
      EXPECT_EQ(surface.releases, Points{local + juce::Point<int>(10, 5)});
      // A gesture handed to the surface stores no adjustment.
      EXPECT_TRUE(editor_->adjustments.empty());
      EXPECT_EQ(editor_->arrangeTarget, nullptr) << "the release ends the gesture";
    } else {
      EXPECT_TRUE(surface.presses.empty());
      EXPECT_TRUE(surface.drags.empty());
      EXPECT_TRUE(surface.releases.empty());
    }
  }
  // Without the mark the surface is one more element to select.
  surface.getProperties().set(lp::kArrangesOwnContent, false);
  editor_->selection.clear();
  // Once unmarked, the surface takes no press, and the click selects something instead.
  Click({200, 400});
  EXPECT_TRUE(surface.presses.empty());
  EXPECT_FALSE(Selected().empty());
  w.workspace.removeChildComponent(&cover);
  w.box.removeChildComponent(&surface);
}

// Command+G groups the selection, Command+Shift+G ungroups it, and Delete hides the selected
// elements. An unbound key returns false, so it can reach other handlers.
TEST_F(ElementLayoutInput, KeysDeleteGroupAndUngroup) {
  const juce::KeyPress groupKey('g', juce::ModifierKeys::commandModifier, 0);
  const juce::KeyPress ungroupKey(
      'g', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
  editor_->SelectElement(&window_->play, false, false, false);
  EXPECT_TRUE(editor_->keyPressed(groupKey));
  // The key is handled even when one element cannot form a group.
  EXPECT_TRUE(editor_->document.groups.empty()) << "one element forms no group";
  editor_->SelectElement(&window_->resonance, true, false, false);
  EXPECT_TRUE(editor_->keyPressed(groupKey));
  EXPECT_EQ(editor_->document.groups.size(), 1u);
  EXPECT_TRUE(editor_->keyPressed(ungroupKey));
  EXPECT_TRUE(editor_->document.groups.empty());
  EXPECT_TRUE(editor_->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
  EXPECT_FALSE(window_->play.isVisible());
  EXPECT_FALSE(window_->resonance.isVisible());
  EXPECT_FALSE(editor_->keyPressed(juce::KeyPress('x')));
}

// SelectParent moves the selection from box's button to box but leaves the workspace selected,
// since it climbs no further.
TEST_F(ElementLayoutInput, SelectParentAndResetSelection) {
  editor_->SelectElement(&window_->boxButton, false, false, false);
  editor_->SelectParent();
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->box}));
  editor_->SelectElement(&window_->workspace, false, false, false);
  editor_->SelectParent();
  EXPECT_EQ(Selected(), (std::vector<juce::Component*>{&window_->workspace}));

  editor_->Adjust(window_->play, {700, 200, 100, 40});
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->SelectElement(&window_->resonance, true, false, false);
  // ResetSelection drops the adjustment and puts play back at (500,100), but keeps both elements
  // selected.
  editor_->ResetSelection();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(500, 100, 100, 40));
  EXPECT_TRUE(editor_->adjustments.empty());
  EXPECT_EQ(Selected().size(), 2u);
}

// At 1280 wide there are 8 columns over 1280-2*12 = 1256 pixels, so button 5 starts 5 strides of
// 157 in. At 500 wide, 5 columns push button 5 into a second row 40 below the area's top of 692.
// At 200 wide one column stacks the buttons 40 apart, and at height 300 the area is clipped to
// start at y 4.
TEST_F(ElementLayoutInput, ToolPanelGeometry) {
  struct Case {
    int width, height;
    int columns;
    juce::Rectangle<int> area;
    juce::Rectangle<int> deleteButton;
  };
  const Case cases[] = {
      {1280, 800, 8, {12, 732, 1256, 64}, {12 + 5 * 157, 732, 153, 36}},
      {500, 800, 5, {12, 692, 476, 104}, {12, 732, 91, 36}},
      {200, 800, 1, {12, 452, 176, 344}, {12, 452 + 5 * 40, 172, 36}},
      {200, 300, 1, {12, 4, 176, 292}, {12, 4 + 5 * 40, 172, 36}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto toolbar = LayoutElementToolbar({0, 0, c.width, c.height});
    EXPECT_EQ(toolbar.columns, c.columns);
    EXPECT_EQ(toolbar.area, c.area);
    EXPECT_EQ(toolbar.buttons[5], c.deleteButton);
  }
  window_->setSize(500, 800);
  editor_->SetEditing(true);
  // The live delete button matches the computed geometry for a 500x800 window.
  EXPECT_EQ(editor_->deleteButton.getBounds(), juce::Rectangle<int>(12, 732, 91, 36));
  EXPECT_EQ(editor_->layoutTab.getBounds(), juce::Rectangle<int>(0, 80, 40, 104));
  // With a tab anchor set, resized places the layout tab relative to it instead of at its default
  // (0,80).
  editor_->tabAnchor = {10, 20, 30, 40};
  editor_->resized();
  EXPECT_EQ(editor_->layoutTab.getBounds(), juce::Rectangle<int>(13, 28, 40, 104));
}

}  // namespace
}  // namespace vantorel::desktop::testing
