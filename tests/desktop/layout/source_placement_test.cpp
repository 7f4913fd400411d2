/*
 * Tests PlaceSource, which turns rows of module indices into bounds and item rectangles for every
 * module of one source and returns the height it used. Placed builds the source view with
 * SourceOf, places the given rows into a layout vector indexed like the module list, and keeps the
 * height. The cases cover the header-only height, sharing the row width, special sizes for macros,
 * FM operators and the subtractive character, shared row heights, tighter FM row spacing, and
 * customised sources that keep their sizes.
 */
#include "desktop/layout/source_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/layout/layout_printers.h"
#include "desktop/layout/sample_rack_board.h"
#include "desktop/layout/source_test_support.h"

namespace vantorel::desktop::rack_detail {
namespace {

using sample::Module;

// Places rows of one source whose modules are the given list, in list order.
struct Placed {
  // This member must stay declared first: members are built in declaration order, and source
  // stores modules.data(), so it has to point at the moved-in vector.
  std::vector<RackModuleSpec> modules;
  SourceModules source;
  // One layout per module, indexed like modules. Modules that appear in no row keep their default
  // layout.
  std::vector<PerformanceSectionLayout> layouts;
  int height = 0;

  Placed(std::vector<RackModuleSpec> list, const char* name, int width, const ModuleRows& rows,
         bool customised = false, bool source_rack = false, int side_margin = 12)
      : modules(std::move(list)),
        source(SourceOf(modules, name, width, 12, source_rack, customised)),
        layouts(modules.size()) {
    // The fourth field, 40, matches both the height of a rowless source and the y at which the
    // first rows begin in these tests.
    const SourcePlacement placement{&source, &layouts, side_margin, 40};
    height = PlaceSource(placement, rows, side_margin);
  }

  // Xs and Widths read every layout in module order, so the expected vectors follow the order in
  // which modules were pushed.
  std::vector<int> Xs() const {
    std::vector<int> xs;
    for (const auto& layout : layouts) xs.push_back(layout.bounds.x);
    return xs;
  }
  std::vector<int> Widths() const {
    std::vector<int> widths;
    for (const auto& layout : layouts) widths.push_back(layout.bounds.width);
    return widths;
  }
};

TEST(PlaceSource, NoRowsLeaveJustTheHeader) {
  // With no rows and a margin of 12 only the 40 remains. As a source rack with margin 0, the same
  // empty source reports 0.
  EXPECT_EQ(Placed({}, "FM", 600, {}).height, 40);
  EXPECT_EQ(Placed({}, "FM", 600, {}, false, true, 0).height, 0);
}

TEST(PlaceSource, HeightAddsHeaderRowsAndBottomMargin) {
  RackModuleSpec stored = Module("FM", "Stored", 0, {}, {});
  stored.sectionSize = PerformanceSize{300, 200};
  const Placed placed({stored}, "FM", 600, {{0}}, true);
  EXPECT_EQ(placed.layouts[0].bounds, (LayoutRect{12, 40, 300, 200}));
  // Traced: 40 above the row, the stored height of 200, and the 12 side margin below it, so 40 +
  // 200 + 12 = 252.
  EXPECT_EQ(placed.height, 252);
}

TEST(PlaceSource, SharesOrSpreadsTheRowWidth) {
  struct Case {
    const char* what;
    std::vector<int> item_counts;  // 1 item: minimum width 138; 6 items: 450
    std::vector<int> xs;
    std::vector<int> widths;
  };
  // All three cases fill 600. Three of 192 plus two gaps of 12 start at x 12, 216 and 420. 450 +
  // 12 + 138 = 600 keeps both minimums. With 450, 450 and 138 the later two drop to 120, and the
  // first takes the remaining 336.
  const Case cases[] = {
      {"three that fit an equal share", {1, 1, 1}, {12, 216, 420}, {192, 192, 192}},
      {"one wider than the share keeps its width", {6, 1}, {12, 474}, {450, 138}},
      {"later modules keep at least 120", {6, 6, 1}, {12, 360, 492}, {336, 120, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RackModuleSpec> modules;
    ModuleRow row;
    for (int count : c.item_counts) {
      // The row holds each module's index as it is pushed, so row order equals module order.
      row.push_back(modules.size());
      modules.push_back(PlainModule("SUBTRACTIVE", "Drift " + std::to_string(modules.size()),
                                    static_cast<int>(modules.size()) * 10, count));
    }
    const Placed placed(modules, "SUBTRACTIVE", 600, {row});
    EXPECT_EQ(placed.Xs(), c.xs);
    EXPECT_EQ(placed.Widths(), c.widths);
  }
}

TEST(PlaceSource, ALoneSubtractiveMacroRowIsAsWideAsItsMacros) {
  const Placed placed({Module("SUBTRACTIVE", "Macros", 0, {}, {177, 178})}, "SUBTRACTIVE", 900,
                      {{0}});
  // The width is 10 + 160 + 6 + 160 + 10 = 346 for the two macro items. The items start 32 below
  // the module top, at y 72.
  EXPECT_EQ(placed.layouts[0].bounds, (LayoutRect{12, 40, 346, 158}));
  EXPECT_EQ(placed.layouts[0].items,
            (std::vector<LayoutRect>{{22, 72, 160, 116}, {188, 72, 160, 116}}));
  const Placed empty({Module("SUBTRACTIVE", "Macros", 0, {}, {})}, "SUBTRACTIVE", 900, {{0}});
  // With no macros the module is still 220 wide.
  EXPECT_EQ(empty.layouts[0].bounds.width, 220);
}

TEST(PlaceSource, OperatorsWithRoomBecomeCards) {
  const Placed card({sample::Envelope("FM", "Operator 2", 28, {25, 26, 27})}, "FM", 200, {{0}},
                    false, false, 0);
  // At 200 wide with margin 0, the single operator fills the whole width as a 266 high card.
  EXPECT_EQ(card.layouts[0].bounds, (LayoutRect{0, 40, 200, 266}));
  EXPECT_EQ(card.layouts[0].items.front(), (LayoutRect{62, 74, 130, 224}));

  // Squeezed below 195 pixels the second operator is a plain module with its panel on top.
  std::vector<RackModuleSpec> ops;
  for (int k = 1; k <= 3; ++k) {
    ops.push_back(sample::Envelope("FM", "Operator " + std::to_string(k), 14 + 7 * k,
                                   {11 + 7 * k, 12 + 7 * k, 13 + 7 * k}));
  }
  const Placed squeezed(ops, "FM", 500, {{0, 1, 2}}, false, false, 0);
  // 215 + 141 + 120 plus two gaps of 12 make exactly 500. Only the first operator keeps room for a
  // card.
  EXPECT_EQ(squeezed.Widths(), (std::vector<int>{215, 141, 120}));
  // Four items, one more than the three controls the panel does not list.
  ASSERT_EQ(squeezed.layouts[1].items.size(), 4u);
  // The panel sits 10 inside the second module, which starts at 215 + 12 = 227. The next item is
  // placed 6 below it, at 72 + 162 + 6 = 240.
  EXPECT_EQ(squeezed.layouts[1].items[0], (LayoutRect{237, 72, 121, 162}));
  EXPECT_EQ(squeezed.layouts[1].items[1], (LayoutRect{237, 240, 58, 82}));
  // The card beside it takes the row's height.
  EXPECT_EQ(squeezed.layouts[0].bounds.height, squeezed.layouts[1].bounds.height);
  EXPECT_EQ(squeezed.layouts[0].items.front(), (LayoutRect{65, 74, 142, 224}));
}

TEST(PlaceSource, TheSubtractiveCharacterBesideAFilterStacksItsControls) {
  const std::vector<RackModuleSpec> modules = {
      Module("SUBTRACTIVE", "Filter", kFilterPanel, {89, 90}, {89, 90, 95}),
      Module("SUBTRACTIVE", "Character", 0, {}, {77, 81})};
  const Placed stacked(modules, "SUBTRACTIVE", 600, {{0, 1}}, false, false, 0);
  // Each module is 294 wide with a 12 gap, so the character starts at 306. Its items span 294 - 20
  // = 274 and stack at y 72 and 72 + 90 + 6.
  EXPECT_EQ(stacked.layouts[1].items,
            (std::vector<LayoutRect>{{316, 72, 274, 90}, {316, 168, 274, 90}}));
  const Placed elsewhere({Module("ADDITIVE", "Filter", kFilterPanel, {89, 90}, {89, 90, 95}),
                          Module("ADDITIVE", "Character", 0, {}, {77, 81})},
                         "ADDITIVE", 600, {{0, 1}}, false, false, 0);
  // On another rack the same 274 is split side by side: 134 + 6 + 134.
  EXPECT_EQ(elsewhere.layouts[1].items,
            (std::vector<LayoutRect>{{316, 72, 134, 90}, {456, 72, 134, 90}}));
}

TEST(PlaceSource, UntouchedRowsShareOneHeightAndALonePanelGrows) {
  const std::vector<RackModuleSpec> modules = {
      sample::Envelope("SUBTRACTIVE", "Amp envelope", 85),
      Module("SUBTRACTIVE", "Macros", 0, {}, {177, 178, 179, 180, 181, 182, 183, 184})};
  const Placed placed(modules, "SUBTRACTIVE", 1000, {{0, 1}}, false, false, 0);
  // 494 + 12 + 494 fills 1000, and both modules take the row's 280 height.
  EXPECT_EQ(placed.layouts[1].bounds, (LayoutRect{506, 40, 494, 280}));
  EXPECT_EQ(placed.layouts[0].bounds, (LayoutRect{0, 40, 494, 280}));
  // The envelope panel grows to 494 - 20 wide and 280 - 32 - 10 high.
  EXPECT_EQ(placed.layouts[0].items, (std::vector<LayoutRect>{{10, 72, 474, 238}}));
}

TEST(PlaceSource, FmOperatorRowsSitCloseAboveTheirModulationRows) {
  std::vector<RackModuleSpec> modules = {PlainModule("FM", "Operator 1", 18, 3),
                                         PlainModule("FM", "Operator 2", 25, 3),
                                         PlainModule("FM", "Modulation into operator 1", 46, 3),
                                         PlainModule("FM", "Modulation into operator 2", 49, 3)};
  struct Case {
    const char* what;
    ModuleRows rows;
    int second_row_y;
  };
  // Under a first row 124 high, the second row starts after a gap of 4 only when it lists the
  // matching modulation modules in the same order. Crossed or shorter rows get the usual 12.
  const Case cases[] = {
      {"matching pairs", {{0, 1}, {2, 3}}, 40 + 124 + 4},
      {"crossed pairs", {{0, 1}, {3, 2}}, 40 + 124 + 12},
      {"different counts", {{0, 1}, {2}}, 40 + 124 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Placed placed(modules, "FM", 600, c.rows, false, false, 0);
    EXPECT_EQ(placed.layouts[0].bounds.height, 124);
    // rows[1][0] picks the first module of the second row, which differs between the crossed case
    // and the others.
    EXPECT_EQ(placed.layouts[c.rows[1][0]].bounds.y, c.second_row_y);
  }
}

TEST(PlaceSource, CustomisedSourcesKeepTheirSizes) {
  const std::vector<RackModuleSpec> modules = {PlainModule("SUBTRACTIVE", "Drift", 1, 2),
                                               sample::Envelope("SUBTRACTIVE", "Amp envelope", 85)};
  const Placed placed(modules, "SUBTRACTIVE", 1000, {{0, 1}}, true, false, 0);
  // No spreading: each module is as wide as its items ask.
  EXPECT_EQ(placed.layouts[0].bounds, (LayoutRect{0, 40, 196, 272}));
  // The second module starts at 196 + 12 = 208. The two heights, 272 and 226, differ because
  // nothing is shared.
  EXPECT_EQ(placed.layouts[1].bounds, (LayoutRect{208, 40, 306, 226}));
  // Items keep their sizes but are at least 100 x 112, and no height is shared.
  EXPECT_EQ(placed.layouts[0].items,
            (std::vector<LayoutRect>{{10, 72, 100, 112}, {10, 190, 100, 112}}));
  EXPECT_EQ(placed.layouts[1].items, (std::vector<LayoutRect>{{218, 72, 280, 184}}));

  // A row that would be composed on an untouched source is placed generically.
  const std::vector<RackModuleSpec> board = sample::MainBoard().modules;
  // The whole board is passed, so the layout vector is sized for every module even though only
  // SUBTRACTIVE members get placed.
  const SourceModules customised = SourceOf(board, "SUBTRACTIVE", 1000, 12, false, true);
  std::vector<PerformanceSectionLayout> layouts(board.size());
  const ModuleRow oscillators =
      customised.Collect({"Oscillator 1", "Oscillator 2", "Waveform mix", "Amp envelope"});
  PlaceSource({&customised, &layouts, 0, 0}, {oscillators}, 0);
  // Only relative positions are checked: the four modules share one row and keep their
  // left-to-right order.
  EXPECT_EQ(layouts[oscillators[0]].bounds.y, layouts[oscillators[1]].bounds.y);
  EXPECT_LT(layouts[oscillators[0]].bounds.x, layouts[oscillators[1]].bounds.x);
}

}  // namespace
}  // namespace vantorel::desktop::rack_detail
