/*
 * Checks the geometry functions that place the shell toolbar, the keyboard deck, the browser
 * column and the control groups for a given window width, and the inspector drag sensitivity.
 * Helpers gather a layout's rectangles and assert that no two non-empty ones intersect. Sweep
 * tests run those helpers across widths from 1100 to 2400 with each flag combination. Expected
 * rectangles are written out so that every margin and gap shows in the numbers.
 */
#include "desktop/window/main_component_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantorel::desktop {
namespace {

// Gathers the twelve toolbar rectangles checked for overlap; the logo is not among them.
std::vector<juce::Rectangle<int>> ToolbarItems(const ShellToolbarLayout& bar) {
  return {bar.brand,      bar.design,     bar.perform,      bar.patchBox,
          bar.newButton,  bar.openButton, bar.saveButton,   bar.browseButton,
          bar.undoButton, bar.redoButton, bar.mutateButton, bar.toolsButton};
}

// Compares each pair once. Empty rectangles are skipped, because an item that is not shown, such
// as the design workspace's mutate button, has an empty box.
void ExpectNoOverlap(const std::vector<juce::Rectangle<int>>& items) {
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if (!items[i].isEmpty() && !items[j].isEmpty()) {
        EXPECT_FALSE(items[i].intersects(items[j]))
            << "item " << i << " " << items[i].toString() << " overlaps item " << j << " "
            << items[j].toString();
      }
}

// From width 1200 everything sits on one 64-high row. Below that the bar is compact and 96 high,
// and the patch row drops to y 56. On the shared row the patch box grows with the window (238 at
// 1200, 318 at 1280) until it is capped at 380; on its own row it is 560. The tools button sits 12
// from the right edge and is 60 wide, 36 high when compact and 40 otherwise.
TEST(ShellToolbar, TakesOneRowFrom1200AndTwoBelow) {
  struct Case {
    int width;
    int height;
    bool compact;
    int patchRowY;
    int patchBoxWidth;
  };
  const Case cases[] = {
      // The patch box takes what the buttons leave of the first row, at most 380.
      {1200, 64, false, 12, 238},
      {1280, 64, false, 12, 318},
      {2400, 64, false, 12, 380},
      // On its own row it may grow to 560.
      {1199, 96, true, 56, 560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto bar = visual::LayoutShellToolbar(c.width, true);
    EXPECT_EQ(bar.height, c.height);
    EXPECT_EQ(bar.compact, c.compact);
    for (const auto& item :
         {bar.patchBox, bar.newButton, bar.openButton, bar.saveButton, bar.browseButton})
      EXPECT_EQ(item.getY(), c.patchRowY);
    EXPECT_EQ(bar.patchBox.getWidth(), c.patchBoxWidth);
    EXPECT_EQ(bar.toolsButton, juce::Rectangle<int>(c.width - 72, 12, 60, c.compact ? 36 : 40));
  }
}

TEST(ShellToolbar, PlacesTheFirstRowFromBothEnds) {
  // Left items run from x 14. Right items run leftward from the tools button, which starts at 1208
  // at this width. Redo ends 12 before it at 1196, undo ends 4 before redo, mutate 12 before undo,
  // and the patch group fills the space between, starting 16 after perform.
  const auto bar = visual::LayoutShellToolbar(1280, true);
  EXPECT_EQ(bar.logo, juce::Rectangle<int>(14, 16, 32, 32));
  EXPECT_EQ(bar.brand, juce::Rectangle<int>(48, 12, 132, 40));
  EXPECT_EQ(bar.design, juce::Rectangle<int>(192, 12, 76, 40));
  EXPECT_EQ(bar.perform, juce::Rectangle<int>(272, 12, 84, 40));
  EXPECT_EQ(bar.redoButton.getRight(), 1280 - 12 - 60 - 12);
  EXPECT_EQ(bar.undoButton.getRight(), bar.redoButton.getX() - 4);
  EXPECT_EQ(bar.mutateButton.getRight(), bar.undoButton.getX() - 12);
  EXPECT_EQ(bar.patchBox.getX(), bar.perform.getRight() + 16);
  EXPECT_EQ(bar.browseButton.getRight(), bar.mutateButton.getX() - 12);
}

// The empty mutateButton is how the layout marks that the design workspace has none, and
// ExpectNoOverlap then skips it.
TEST(ShellToolbar, HasNoMutateButtonInTheDesignWorkspace) {
  EXPECT_TRUE(visual::LayoutShellToolbar(1600, false).mutateButton.isEmpty());
  EXPECT_FALSE(visual::LayoutShellToolbar(1600, true).mutateButton.isEmpty());
}

TEST(ShellToolbar, ItemsNeverOverlapFromTheSmallestToTheLargestWindow) {
  for (int width = 1100; width <= 2400; width += 7) {
    for (bool performance : {false, true}) {
      SCOPED_TRACE(testing::Message() << width << (performance ? " performance" : " design"));
      const auto bar = visual::LayoutShellToolbar(width, performance);
      ExpectNoOverlap(ToolbarItems(bar));
      // Each item must also stay inside the bar: no negative x, no right edge past the width, and
      // no bottom below the bar's height.
      for (const auto& item : ToolbarItems(bar)) {
        EXPECT_GE(item.getX(), 0);
        EXPECT_LE(item.getRight(), width);
        EXPECT_LE(item.getBottom(), bar.height);
      }
    }
  }
}

// At 1180 and above, the button part is 88 high and the keys are centred in a 64 row: 712 + (64 -
// 36) / 2 = 726. Below 1180 it is 130 high, the keys sit at the top at 712, and the 64-high morph
// row moves below them to 712 + 36 + 6, spanning the width less 12 on each side.
TEST(KeyboardDeck, ButtonPartGrowsAndMorphRowWrapsBelow1180) {
  struct Case {
    int width;
    int buttons;
    bool morphOnSecondLine;
  };
  const Case cases[] = {{1180, 88, false}, {1179, 130, true}, {2400, 88, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(DeckButtonsHeight(c.width), c.buttons);
    // The strip starts at y 700, so 712 is its top plus a 12 inset.
    const juce::Rectangle<int> strip(0, 700, c.width, c.buttons);
    const auto deck = LayoutKeyboardDeck(strip, c.width, false, false, false);
    const int buttonRow = c.morphOnSecondLine ? 36 : 64;
    EXPECT_EQ(deck.keys, juce::Rectangle<int>(12, 712 + (buttonRow - 36) / 2, 76, 36));
    if (c.morphOnSecondLine) {
      EXPECT_EQ(deck.morphRow, juce::Rectangle<int>(12, 712 + 36 + 6, c.width - 24, 64));
    } else {
      EXPECT_EQ(deck.morphRow.getY(), 712);
      EXPECT_EQ(deck.morphRow.getHeight(), 64);
      EXPECT_GT(deck.morphRow.getX(), deck.bars.getRight());
    }
  }
}

// Hidden, the deck is just the button part: 88, or 130 below 1180. Shown, it adds the 162 keyboard
// plus a gap of 6, and that gap becomes 120 only when the third and fourth flags are both set.
TEST(KeyboardDeck, HeightAddsKeysAndChordRowsOnlyWhenShown) {
  EXPECT_EQ(KeyboardDeckHeight(1280, false, true, true, 162), 88);
  EXPECT_EQ(KeyboardDeckHeight(1280, true, false, true, 162), 6 + 162 + 88);
  EXPECT_EQ(KeyboardDeckHeight(1280, true, true, true, 162), 120 + 162 + 88);
  EXPECT_EQ(KeyboardDeckHeight(1280, true, true, false, 162), 6 + 162 + 88);
  EXPECT_EQ(KeyboardDeckHeight(1179, false, false, true, 162), 130);
}

// A sits at the row's left, 8 down from its top. The more button ends at the row's right with B 6
// before it, and the slider fills the space between A and B with 8 on each side.
TEST(KeyboardDeck, MorphStripHoldsAAndBAroundTheRail) {
  const auto deck = LayoutKeyboardDeck({0, 500, 1280, 88}, 1280, false, false, false);
  const auto row = deck.morphRow;
  EXPECT_EQ(deck.aButton, juce::Rectangle<int>(row.getX(), row.getY() + 8, 44, 48));
  EXPECT_EQ(deck.moreButton.getRight(), row.getRight());
  EXPECT_EQ(deck.bButton.getRight(), deck.moreButton.getX() - 6);
  EXPECT_EQ(deck.morphSlider.getX(), deck.aButton.getRight() + 8);
  EXPECT_EQ(deck.morphSlider.getRight(), deck.bButton.getX() - 8);
  EXPECT_EQ(deck.details.getRight(), 1280 - 12);
}

TEST(KeyboardDeck, ControlsNeverOverlapAtAnySize) {
  for (int width = 1100; width <= 2400; width += 11) {
    for (bool design : {false, true}) {
      for (bool shown : {false, true}) {
        SCOPED_TRACE(testing::Message() << width << " design " << design << " shown " << shown);
        // The height comes from KeyboardDeckHeight with the same flags, so each layout is checked
        // in the space the window would give it. Items shown only outside design, or only while
        // their keyboard is visible, join the list under the same conditions.
        const int height = KeyboardDeckHeight(width, shown, true, !design, 162);
        const auto deck = LayoutKeyboardDeck({0, 0, width, height}, width, shown, true, design);
        std::vector<juce::Rectangle<int>> items = {
            deck.keys,  deck.chords,  deck.octaveDown, deck.octaveLabel, deck.octaveUp,   deck.poly,
            deck.latch, deck.aButton, deck.bButton,    deck.moreButton,  deck.morphSlider};
        if (!design)
          for (const auto& r : {deck.arp, deck.seq, deck.bars, deck.details}) items.push_back(r);
        if (deck.chordKeyboardVisible) items.push_back(deck.chordKeyboard);
        if (deck.keyboardVisible) items.push_back(deck.keyboard);
        ExpectNoOverlap(items);
        for (const auto& item : items) {
          EXPECT_GE(item.getX(), 0);
          EXPECT_LE(item.getRight(), width);
          EXPECT_LE(item.getBottom(), height);
        }
      }
    }
  }
}

// On a performance board, a 258 column over an area of 1180 leaves 922 and floats, while an area
// of 1280 leaves 1022 and gets a column of its own. The width is capped at half the window, so 900
// becomes 640, and a 300 window gets 180.
TEST(BrowserColumn, FloatsOnlyOverANarrowPerformanceBoard) {
  struct Case {
    int window, area, wanted;
    bool board;
    int width;
    bool floating;
  };
  const Case cases[] = {
      {1280, 1180, 258, true, 258, true},    // 922 left for the board: floats
      {1280, 1280, 258, true, 258, false},   // 1022 left: a column of its own
      {1280, 1180, 258, false, 258, false},  // the design workspace always gives a column
      {2400, 2400, 258, true, 258, false},
      {1280, 1280, 900, true, 640, true},  // at most half the window
      {300, 300, 258, false, 180, false},  // tiny windows get 180
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const auto column = PlaceBrowserColumn(c.window, c.area, c.wanted, c.board);
    EXPECT_EQ(column.width, c.width);
    EXPECT_EQ(column.floating, c.floating);
  }
}

// Two groups share a row as halves: 808 splits into two 400 boxes with an 8 gap, each 136 plus 36
// high. The five-control group starts one 8 gap lower at 180 and spans the width. It wraps four
// cells per row, so it needs two rows; its cells are 198 wide from an 8 inset and start 28 below
// the group top.
TEST(ControlGroups, SharesHalfRowsAndStartsFullRowsBelowThem) {
  std::array<int, kMaxControlGroups> counts{2, 2, 5};
  const auto layout = LayoutControlGroups(808, counts, 3, 136);
  EXPECT_EQ(layout.groups[0].bounds, juce::Rectangle<int>(0, 0, 400, 136 + 36));
  EXPECT_EQ(layout.groups[1].bounds, juce::Rectangle<int>(408, 0, 400, 136 + 36));
  EXPECT_EQ(layout.groups[2].bounds, juce::Rectangle<int>(0, 180, 808, 2 * 136 + 36));
  EXPECT_EQ(layout.height, 180 + 2 * 136 + 36);
  // Cells: four columns in the full group, the fifth control on the second row.
  EXPECT_EQ(layout.groups[2].cells[0], juce::Rectangle<int>(8, 180 + 28, 198, 136));
  EXPECT_EQ(layout.groups[2].cells[4], juce::Rectangle<int>(8, 180 + 28 + 136, 198, 136));
  // Cells past the group's control count stay empty.
  EXPECT_TRUE(layout.groups[2].cells[5].isEmpty());
}

// A half group with no partner still ends its row: the six-control group starts at 136 + 44 = 180
// and takes the full 808.
TEST(ControlGroups, ClosesAnOpenHalfRowBeforeAFullGroup) {
  std::array<int, kMaxControlGroups> counts{2, 6};
  const auto layout = LayoutControlGroups(808, counts, 2, 136);
  EXPECT_EQ(layout.groups[0].bounds.getX(), 0);
  EXPECT_EQ(layout.groups[1].bounds.getY(), 136 + 44);
  EXPECT_EQ(layout.groups[1].bounds.getWidth(), 808);
}

// A row height of 90 is raised to 112, and 400 is lowered to 300.
TEST(ControlGroups, ClampsTheRowHeight) {
  std::array<int, kMaxControlGroups> counts{1};
  EXPECT_EQ(LayoutControlGroups(600, counts, 1, 90).groups[0].cells[0].getHeight(), 112);
  EXPECT_EQ(LayoutControlGroups(600, counts, 1, 400).groups[0].cells[0].getHeight(), 300);
}

TEST(ControlGroups, NoGroupsNeedNoHeight) {
  std::array<int, kMaxControlGroups> counts{};
  EXPECT_EQ(LayoutControlGroups(600, counts, 0, 136).height, 0);
}

// The expected pixels fit 300 divided by the factor, kept between 220 and 900. For example, 300 /
// 0.58 gives 517, 300 / 2 gives 150 raised to 220, and 300 / 0.1 gives 3000 cut to 900.
TEST(InspectorDrag, SensitivityFollowsTheDragSpeedWithinLimits) {
  struct Case {
    float factor;
    int pixels;
  };
  for (const auto& c : {Case{0.58f, 517}, Case{2.0f, 220}, Case{0.1f, 900}, Case{1.0f, 300}}) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(InspectorDragSensitivity(c.factor), c.pixels);
  }
}

}  // namespace
}  // namespace vantorel::desktop
