/*
 * Tests how a PerformanceBoard lays out its canvas, rack headers, module headers and dials across
 * widths, and how arrange mode changes mouse handling and persistence. Tests check pixel sizes
 * against fixed numbers (a 120 minimum width, a 14-pixel margin, a 128 default dial width, 40 and
 * 24/32 header heights). They also compare the main and box layout files written to disk with
 * exact text. Callbacks such as onLayoutEdit, onControlsChanged and onComponentEdit are counted to
 * show which actions report to the owner and which stay silent. A seeded random test and a
 * paint-density test round out the layout checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/board/board_groups.h"
#include "desktop/board/board_test_support.h"
#include "desktop/board/performance_board.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/graph_control.h"
#include "desktop/foundation/paint_probe.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;
using board_test::Ids;
namespace ct = control_test;

// Fixture adding a pinned-board helper that can build either the main board or the box board.
class PerformanceBoardLayoutTest : public board_test::BoardTest {
 protected:
  // Sets the sanitized patch before pinning so that the layout is computed from known values.
  std::unique_ptr<PerformanceBoard> BoardWith(std::initializer_list<int> ids, bool box = false) {
    auto board = box ? BoxBoard() : MainBoard();
    board->SetPatch(board_test::SanitizedPatch());
    for (const int id : ids) board->Pin(Id(id));
    return board;
  }
};

// The expected width is max(120, width - 14). Width 60 gives 120, 134 gives 120, 135 gives 121 and
// 2400 gives 2386. Every rack header band has the same width as the canvas.
TEST_F(PerformanceBoardLayoutTest, ArrangesNarrowBoardsAtTheMinimumWidth) {
  auto board = BoardWith({9, 10, 146});
  for (const int width : {60, 134, 135, 400, 2400}) {
    SCOPED_TRACE(width);
    board->setSize(width, 600);
    // At 134 both branches give 120, so the split point only matters from 135 up.
    const int expected = width < 135 ? 120 : width - 14;
    EXPECT_EQ(board->GetCanvas().getWidth(), expected);
    for (const auto& band : board->RackHeaderBounds()) EXPECT_EQ(band.bounds.getWidth(), expected);
  }
}

// An empty board asks for 58 with a false flag and 0 with a true one. A filled board asks for the
// total height of its arrangement at the canvas width: 100 is raised to 120, and 800 less 14 is
// 786.
TEST_F(PerformanceBoardLayoutTest, PreferredHeightsOfEmptyAndFilledBoards) {
  const auto empty = MainBoard();
  EXPECT_EQ(empty->PreferredHeight(800, false), 58);
  EXPECT_EQ(empty->PreferredHeight(800, true), 0);
  auto board = BoardWith({9, 10, 146, 147});
  const int open = board->PreferredHeight(800, true);
  EXPECT_GT(open, 58);
  EXPECT_EQ(board->PreferredHeight(100, true), board->Arrangement(120, false, nullptr).totalHeight);
  EXPECT_EQ(board->PreferredHeight(800, true), board->Arrangement(786, false, nullptr).totalHeight);
}

// Closing FX gives each FX section empty bounds, hides its panel and its dial (146), and leaves
// WHOLE SOUND's dial shown. The closed state is also written to the main file as `R "FX" 0`.
TEST_F(PerformanceBoardLayoutTest, ClosedRacksShowOnlyTheirHeader) {
  auto board = BoardWith({9, 11, 146});
  board->setSize(1000, 800);
  board->ToggleRack("FX");
  EXPECT_FALSE(board->SourceExpanded("FX"));
  for (const auto& section : board->PlacedSections()) {
    SCOPED_TRACE(section.name);
    const bool fx = section.name.startsWith("FX");
    EXPECT_EQ(section.bounds.isEmpty(), fx);
    if (auto* panel = board->FindModulePanel(section.name)) {
      EXPECT_EQ(panel->isVisible(), !fx);
    }
  }
  EXPECT_FALSE(board->Find(Id(146))->dial.isVisible());
  EXPECT_TRUE(board->Find(Id(9))->dial.isVisible());
  EXPECT_NE(Read(MainFile()).find("R \"FX\" 0"), std::string::npos);
}

// Layout editing opens every rack, so each header is toggled on. The detail line counts modules
// and controls: ADDITIVE has one module holding 58..60, while SUBTRACTIVE's single control 2 forms
// no module. Only SUBTRACTIVE shows the reflow button here.
TEST_F(PerformanceBoardLayoutTest, RackHeadersShowTitlesAndCounts) {
  auto board = BoardWith({2, 146, 9, 58, 59, 60});
  board->setSize(1400, 900);
  board->ResetLayout();
  board->SetLayoutEditing(true);  // every rack open
  struct Case {
    const char* rack;
    const char* title;
    const char* detail;
  };
  const Case cases[] = {
      {"SUBTRACTIVE", "Subtractive pins", "1 control"},
      {"ADDITIVE", "Additive", "1 module  /  3 controls"},
      {"WHOLE SOUND", "Whole sound", "1 module  /  1 controls"},
      {"FX", "Effects", "1 module  /  1 controls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rack);
    const auto* header = board->FindRackHeader(c.rack);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title, c.title);
    EXPECT_EQ(header->detail, c.detail);
    EXPECT_TRUE(header->getToggleState());
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->getHeight(), 40);
  }
  EXPECT_TRUE(board->FindRackHeader("SUBTRACTIVE")->reflow.isVisible());
  EXPECT_FALSE(board->FindRackHeader("FX")->reflow.isVisible());
  // A click on a header does nothing while arranging.
  board->ToggleRack("FX");
  EXPECT_TRUE(board->FindRackHeader("FX")->getToggleState());
  board->SetLayoutEditing(false);
  EXPECT_FALSE(board->FindRackHeader("FX")->getToggleState());
  EXPECT_FALSE(board->FindRackHeader("SUBTRACTIVE")->reflow.isVisible());
}

// Module headers shorten their titles, "Modulation into operator 2" to "Into operator 2", while
// the component name keeps the rack prefix.
TEST_F(PerformanceBoardLayoutTest, ModuleHeadersTitleAndHeight) {
  auto board = BoardWith({49, 77, 96, 97});
  board->setSize(1400, 900);
  board->SetLayoutEditing(true);
  const auto* into = board->FindModuleHeader("FM / Modulation into operator 2");
  ASSERT_NE(into, nullptr);
  EXPECT_EQ(into->title, "Into operator 2");
  EXPECT_EQ(into->getName(), "FM / Into operator 2");
  const auto* character = board->FindModuleHeader("SUBTRACTIVE / Character");
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->title, "Drive / tone");
  const auto* amp = board->FindModuleHeader("FM / Amp envelope");
  ASSERT_NE(amp, nullptr);
  const auto& sections = board->PlacedSections();
  const auto section = std::find_if(sections.begin(), sections.end(),
                                    [](const auto& s) { return s.name == "FM / Amp envelope"; });
  ASSERT_NE(section, sections.end());
  // The header is 24 high when its section is at most 140 high, and 32 otherwise.
  EXPECT_EQ(amp->getHeight(), section->bounds.getHeight() <= 140 ? 24 : 32);
}

// Covers 17 widths from 0 to 2400 in steps of 150. Every visible dial must fit inside its parent
// panel.
TEST_F(PerformanceBoardLayoutTest, ControlsStayInsideTheirPanelsAtEveryWidth) {
  auto board = BoardWith({2, 3, 4, 5, 6, 9, 10, 11, 85, 86, 87, 88, 146, 147, 148, 177});
  for (int width = 0; width <= 2400; width += 150) {
    SCOPED_TRACE(width);
    board->setSize(width, 900);
    for (const auto& c : board->Controls()) {
      if (!c->dial.isVisible()) continue;
      const juce::Component* panel = c->dial.getParentComponent();
      ASSERT_NE(panel, nullptr);
      EXPECT_TRUE(panel->getLocalBounds().contains(c->dial.getBounds())) << c->tile.id;
    }
  }
}

// The first two controls are taken as ids 9 and 146 in pin order. Reflowing WHOLE SOUND restores
// only its own control to the default width of 128, while FX's control keeps 300. The owner gets
// exactly the shared filter panel to reset and at least one layout edit.
TEST_F(PerformanceBoardLayoutTest, ReflowRestoresTheRacksDefaultsOnly) {
  auto board = BoardWith({9, 146});
  board->setSize(1200, 800);
  PerformanceBoard::Control& cutoff = *board->Controls()[0];
  PerformanceBoard::Control& delay = *board->Controls()[1];
  cutoff.width = 300;
  delay.width = 300;
  std::vector<juce::Component*> reset;
  int edits = 0;
  board->onLayoutEdit = [&edits] { ++edits; };
  board->onResetPositions = [&reset](const std::vector<juce::Component*>& list) { reset = list; };
  board->Reflow("WHOLE SOUND");
  EXPECT_EQ(cutoff.width, 128);
  EXPECT_EQ(delay.width, 300);
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0], board->FindModulePanel("WHOLE SOUND / Shared filter"));
  EXPECT_GE(edits, 1);
}

// On the box board in arrange mode, dragging the first control's grip 1000 right and 1000 up
// clamps it to 600 by 112. Dropping control 9 on control 11 swaps them, and box.txt is rewritten
// in the new order with each control's width and height. Dragging the section grip 5000 left stops
// at a width of 120.
TEST_F(PerformanceBoardLayoutTest, BoxBoardDragsClampSizesAndSwapControls) {
  auto board = BoardWith({9, 10, 11}, true);
  board->setSize(900, 600);
  board->SetLayoutEditing(true);
  auto& canvas = board->GetCanvas();
  const juce::Rectangle<int> first = board->Controls()[0]->bounds;
  ASSERT_FALSE(first.isEmpty());
  // The grip at the bottom right resizes, clamped to the file's limits.
  const juce::Point<float> grip = first.getBottomRight().toFloat() - juce::Point<float>(4, 4);
  ct::Press(canvas, grip);
  ct::Drag(canvas, grip, grip + juce::Point<float>(1000, -1000));
  ct::Release(canvas, grip, grip + juce::Point<float>(1000, -1000));
  EXPECT_EQ(board->Find(Id(9))->width, 600);
  EXPECT_EQ(board->Find(Id(9))->height, 112);
  // Dropping the first control on the third swaps them; the file follows.
  const juce::Point<float> from = board->Find(Id(9))->bounds.getCentre().toFloat();
  const juce::Point<float> to = board->Find(Id(11))->bounds.getCentre().toFloat();
  ct::Press(canvas, from);
  ct::Release(canvas, from, to);
  EXPECT_EQ(Ids(*board), (std::vector<int>{11, 10, 9}));
  EXPECT_EQ(Read(Sibling("box.txt")), "2\nC 11 128 148\nC 10 128 148\nC 9 600 112\n");
  // The section grip shrinks the section no narrower than 120.
  const juce::Rectangle<int> section = board->PlacedSections()[0].bounds;
  const juce::Point<float> sectionGrip =
      section.getBottomRight().toFloat() - juce::Point<float>(2, 2);
  ct::Press(canvas, sectionGrip);
  ct::Drag(canvas, sectionGrip, sectionGrip - juce::Point<float>(5000, 0));
  ct::Release(canvas, sectionGrip, sectionGrip - juce::Point<float>(5000, 0));
  EXPECT_EQ(board->SectionSizes().at("").width, 120);
  // Outside arrange mode the canvas ignores the mouse.
  board->SetLayoutEditing(false);
  ct::Press(canvas, from);
  ct::Release(canvas, from, to);
  EXPECT_EQ(Ids(*board), (std::vector<int>{11, 10, 9}));
}

// Entering arrange mode stops the dial taking clicks and fires onControlsChanged once without a
// save. Leaving it restores clicks, fires onControlsChanged a second time and saves exactly once.
TEST_F(PerformanceBoardLayoutTest, ArrangeModeStopsDialsTakingClicksAndSavesOnLeaving) {
  auto board = BoardWith({9});
  board->setSize(800, 600);
  int changed = 0;
  int saves = 0;
  board->onControlsChanged = [&changed] { ++changed; };
  board->onLayoutEdit = [&saves] { ++saves; };
  board->SetLayoutEditing(true);
  EXPECT_FALSE(board_test::TakesClicks(board_test::ControlOf(*board, 9).dial));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(saves, 0);
  board->SetLayoutEditing(false);
  EXPECT_TRUE(board_test::TakesClicks(board_test::ControlOf(*board, 9).dial));
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// Random sounds at random sizes: the board never reports an edit while it is fed, keeps every
// shown dial inside its parent and shows no value that is not a number.
TEST_F(PerformanceBoardLayoutTest, RandomSoundsAndSizesStayQuietAndInside) {
  // Pins a broad set of ids from every rack so that most group kinds are exercised.
  auto board = BoardWith({0,  2,  3,  4,  5,   6,   9,   10,  12,  14,  15,  16,  17,  19,  46,
                          85, 86, 87, 88, 137, 141, 142, 143, 146, 149, 154, 176, 177, 202, 203});
  int edits = 0;
  board->onControlChange = [&edits](dsp::ControlId, float) { ++edits; };
  board->onPatchEdit = [&edits](const dsp::Patch&) { ++edits; };
  board->onComponentEdit = [&edits](const dsp::Patch&, const juce::String&) { ++edits; };
  // A fixed seed makes the 40 rounds repeatable when a failure needs tracing.
  juce::Random random(20261214);
  for (int round = 0; round < 40; ++round) {
    dsp::Patch patch = board_test::SanitizedPatch();
    // Each control with a descriptor is set, half the time, to a random point of its range through
    // the normalized mapping.
    for (int c = 0; c < dsp::kControlCount; ++c)
      if (dsp::DescriptorFor(Id(c)) != nullptr && random.nextBool())
        dsp::WriteControl(patch, Id(c), dsp::ControlFromNormalized(Id(c), random.nextFloat()));
    patch.macro[0].present = random.nextBool();
    board->SetPatch(patch);
    // Width ranges over 0..2400 and height over 0..1600, both inclusive, so zero-size boards
    // occur.
    const int width = random.nextInt(2401);
    board->setSize(width, random.nextInt(1601));
    board->SetLayoutEditing(random.nextBool());
    SCOPED_TRACE(width);
    for (const auto& c : board->Controls()) {
      EXPECT_TRUE(std::isfinite(c->dial.getValue()));
      // On a board with no area the containment check is skipped, but every dial value is still
      // checked for being finite.
      if (!c->dial.isVisible() || board->getWidth() < 1 || board->getHeight() < 1) continue;
      const juce::Component* parent = c->dial.getParentComponent();
      ASSERT_NE(parent, nullptr);
      EXPECT_TRUE(parent->getLocalBounds().contains(c->dial.getBounds())) << c->tile.id;
    }
  }
  // None of the three owner callbacks may fire, since SetPatch, setSize and the arrange toggle are
  // not user edits.
  EXPECT_EQ(edits, 0);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// The Delay header rolls only 146..148 and hands the new patch to the owner under the label
// "Randomize Delay". Lock sets the lock flag of each of the three controls. Once the locked patch
// is applied, the button reads LOCKED and dice is disabled because no unlocked control remains.
// Arrange mode disables both buttons.
TEST_F(PerformanceBoardLayoutTest, ModuleHeadersDiceAndLockTheirControlsThroughTheOwner) {
  auto board = BoardWith({146, 147, 148});
  board->setSize(1400, 900);
  auto* header = board->FindModuleHeader("FX / Delay");
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->showDice);
  EXPECT_TRUE(header->dice.isVisible());
  EXPECT_TRUE(header->lock.isVisible());
  EXPECT_EQ(header->lock.getButtonText(), "LOCK");
  EXPECT_EQ(header->lock.getTooltip(), "Protect this component from Randomize and Mutate.");
  EXPECT_EQ(header->dice.getTooltip(),
            "Vary only Delay. Locked and tempo-synced controls stay unchanged.");

  std::vector<juce::String> labels;
  dsp::Patch published;
  board->onComponentEdit = [&](const dsp::Patch& p, const juce::String& label) {
    labels.push_back(label);
    published = p;
  };
  const dsp::Patch before = board->CurrentPatch();
  // Buttons are clicked through onClick directly, so the owner callback is the only way the result
  // comes back.
  header->dice.onClick();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], "Randomize Delay");
  EXPECT_TRUE(control_test::OnlyChanged(before, published, {Id(146), Id(147), Id(148)}));
  EXPECT_NE(published, before);

  header->lock.onClick();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[1], "Lock Delay");
  for (const int id : {146, 147, 148}) EXPECT_TRUE(published.lock.control[id]) << id;
  board->SetPatch(published);
  EXPECT_EQ(header->lock.getButtonText(), "LOCKED");
  EXPECT_TRUE(header->lock.getToggleState());
  EXPECT_EQ(header->lock.getTooltip(),
            "Unlock this component's controls. Section and macro locks stay in place.");
  EXPECT_FALSE(header->dice.isEnabled());  // nothing left to roll
  header->lock.onClick();
  EXPECT_EQ(labels.back(), "Unlock Delay");
  // Arrange mode disables both.
  board->SetPatch(before);
  board->SetLayoutEditing(true);
  EXPECT_FALSE(header->dice.isEnabled());
  EXPECT_FALSE(header->lock.isEnabled());
}

// At the title width plus 100, dice is hidden but lock keeps its text. At plus 60, lock turns into
// the 24-wide "component-lock" icon.
TEST_F(PerformanceBoardLayoutTest, NarrowModuleHeadersDrawLockAsAnIconAndHideDice) {
  auto board = BoardWith({146, 147, 148});
  board->setSize(1400, 900);
  auto* header = board->FindModuleHeader("FX / Delay");
  ASSERT_NE(header, nullptr);
  // The title width is measured in the header's own 12-point bold font, so the two sizes are set
  // relative to the text.
  const int tw =
      static_cast<int>(std::ceil(BoardFont(12.0f, true).getStringWidthFloat(header->title)));
  header->setSize(tw + 100, 32);
  EXPECT_FALSE(header->dice.isVisible());
  EXPECT_EQ(header->lock.getProperties()["icon"].toString(), "");
  header->setSize(tw + 60, 32);
  EXPECT_EQ(header->lock.getProperties()["icon"].toString(), "component-lock");
  EXPECT_EQ(header->lock.getWidth(), 24);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// ObservePatch updates CurrentPatch and the amp envelope module's patch, but the dial for id 10
// keeps its value and the number of placed sections is unchanged.
TEST_F(PerformanceBoardLayoutTest, ObservingAPatchLeavesDialsAndLayoutAlone) {
  auto board = BoardWith({10, 85, 86, 87, 88});
  board->setSize(1200, 800);
  const double before = board_test::ControlOf(*board, 10).dial.getValue();
  const auto sections = board->PlacedSections().size();
  dsp::Patch observed = board->CurrentPatch();
  dsp::WriteControl(observed, Id(10), 0.9f);
  board->ObservePatch(observed);
  EXPECT_EQ(board_test::ControlOf(*board, 10).dial.getValue(), before);
  EXPECT_EQ(board->CurrentPatch(), observed);
  EXPECT_EQ(board->FindVisualModule("SUBTRACTIVE / Amp envelope")->View()->patch, observed);
  EXPECT_EQ(board->PlacedSections().size(), sections);
}

// A main board shows a vertical scroll bar until it is made inline. A board built with a last
// constructor argument of 2 shows none from the start.
TEST_F(PerformanceBoardLayoutTest, InlineBoardsShowNoScrollBarAndNoHint) {
  auto board = MainBoard();
  board->setSize(600, 400);
  EXPECT_TRUE(board->GetViewport().isVerticalScrollBarShown());
  board->SetInline(true);
  EXPECT_FALSE(board->GetViewport().isVerticalScrollBarShown());
  EXPECT_FALSE(board->GetViewport().isHorizontalScrollBarShown());
  PerformanceBoard rack(juce::File(), false, false, 2);
  EXPECT_FALSE(rack.GetViewport().isVerticalScrollBarShown());
}

// ResetLayout drops widths back to 128 and empties the rack, module and section size maps. With no
// stored state, WHOLE SOUND is open and FX closed. The main file is rewritten with exactly these
// two controls and their default sizes.
TEST_F(PerformanceBoardLayoutTest, ResetLayoutForgetsSizesAndOpenRacks) {
  auto board = BoardWith({9, 146});
  board->setSize(1200, 800);
  board->Controls()[0]->width = 300;
  board->ToggleRack("FX");
  board->ResetLayout();
  EXPECT_EQ(board->Controls()[0]->width, 128);
  EXPECT_TRUE(board->RackExpanded().empty());
  EXPECT_TRUE(board->ModuleExpanded().empty());
  EXPECT_TRUE(board->SectionSizes().empty());
  EXPECT_TRUE(board->SourceExpanded("WHOLE SOUND"));
  EXPECT_FALSE(board->SourceExpanded("FX"));
  EXPECT_EQ(Read(MainFile()), "4\nC 9 128 148\nC 146 128 148\nK 9 1\nK 146 3\n");
}

// On a display of two pixels a unit the rack bands and module frames are painted at that density,
// not kept at one pixel a unit and blown up, which blurs their outlines over most of the board;
// at a glance the picture is the same. The main board keeps an opaque picture, a source rack one
// its workbench shows through.
TEST_F(PerformanceBoardLayoutTest, TheHousingKeepsTheDisplaysPixelDensity) {
  // Runs for the main board (-1) and a source rack (1).
  for (const int source : {-1, 1}) {
    SCOPED_TRACE(source);
    PerformanceBoard board(juce::File(), false, false, source);
    board.SetPatch(board_test::SanitizedPatch());
    for (const int id : {9, 10, 146}) board.Pin(Id(id));
    board.setSize(900, 700);
    juce::Component& canvas = board.GetCanvas();
    const int w = canvas.getWidth();
    const int h = canvas.getHeight();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const auto paintCanvas = [&canvas](juce::Graphics& g) { canvas.paint(g); };
    // Three images are painted: the canvas at scale 1, the canvas at scale 2, and the scale-1
    // image drawn into a scale-2 image.
    const juce::Image single = paint_probe::PaintAtScale(1.0f, w, h, paintCanvas);
    const juce::Image sharp = paint_probe::PaintAtScale(2.0f, w, h, paintCanvas);
    const juce::Image blownUp = paint_probe::PaintAtScale(
        2.0f, w, h, [&single](juce::Graphics& g) { g.drawImageAt(single, 0, 0); });
    // Requiring some ink guards against a blank canvas passing both comparisons.
    ASSERT_GT(paint_probe::InkedPixels(single), 0);
    // The sharp and blown-up images must differ somewhere, yet stay within a block difference of
    // 8.
    EXPECT_FALSE(paint_probe::SamePixels(sharp, blownUp));
    EXPECT_LE(paint_probe::BlockDifference(sharp, blownUp), 8);
    // Back at one pixel a unit, the picture is painted again at that density.
    EXPECT_TRUE(
        paint_probe::SamePixels(paint_probe::PaintAtScale(1.0f, w, h, paintCanvas), single));
  }
}

}  // namespace
}  // namespace vantorel::desktop
