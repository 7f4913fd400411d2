/*
 * Checks the rack layout helpers for one engine at a time: the operator card, panel gridding, the
 * polish band and the composed-row placement. Each test builds a Fixture from a module list. The
 * Fixture's SourcePlacement points at the fixture's own source and layouts vector, so every
 * placement call writes its result into `layouts` at the module's index. Tests then read the
 * rectangles back by index or by title, with SCOPED_TRACE naming the failing case.
 */
#include "desktop/layout/composed_placements.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "desktop/layout/layout_printers.h"
#include "desktop/layout/sample_rack_board.h"
#include "desktop/layout/source_test_support.h"

namespace vantorel::desktop::rack_detail {
namespace {

using sample::Module;

// One source of a module list with room for every module's layout.
struct Fixture {
  // Declared before `source` because `source` is built from `modules` in the initializer list, and
  // members initialise in declaration order.
  std::vector<RackModuleSpec> modules;
  SourceModules source;
  // Sized to the module count so that every index `source.Collect` returns can be used to index it
  // directly.
  std::vector<PerformanceSectionLayout> layouts;

  // Forwards width, the two flags and a fixed 12 to SourceOf. `layouts` starts as
  // default-constructed entries, which the nullopt test relies on reading as empty bounds.
  Fixture(std::vector<RackModuleSpec> list, std::string_view name, int width,
          bool source_rack = false, bool customised = false)
      : modules(std::move(list)),
        source(SourceOf(modules, name, width, 12, source_rack, customised)),
        layouts(modules.size()) {}

  // Holds pointers into this fixture, so the placement must not outlive it. The x and y offset is
  // added to every rectangle it writes.
  SourcePlacement Placement(int x = 0, int y = 0) { return {&source, &layouts, x, y}; }
  // Appends every index Collect finds for each title, in the order the titles are given. A title
  // that matches nothing adds nothing, and one that matches several adds them all.
  ModuleRow Row(std::initializer_list<std::string_view> titles) const {
    ModuleRow row;
    for (std::string_view title : titles) {
      for (std::size_t index : source.Collect({title})) row.push_back(index);
    }
    return row;
  }
  // Uses the first match only. The title must match at least one module, or front() is called on
  // an empty result.
  const PerformanceSectionLayout& Layout(std::string_view title) const {
    return layouts[source.Collect({title}).front()];
  }
};

// The controls split the height left after the margins, and the last one takes the remainder. At
// width 150 they are 83, 83 and 84 tall with 4 between them: 34+83+4 gives 121, and 208+84 gives
// 292, leaving 8 below. The panel ends at 60+82=142, leaving the same 8 at the right.
TEST(BuildOperatorCard, PutsThePanelRightAndTheControlsInAColumn) {
  struct Case {
    int width;
    int height;
    std::vector<LayoutRect> items;
  };
  const Case cases[] = {
      {150, 300, {{60, 34, 82, 258}, {8, 34, 48, 83}, {8, 121, 48, 83}, {8, 208, 48, 84}}},
      {400, 260, {{88, 34, 304, 218}, {8, 34, 76, 70}, {8, 108, 76, 70}, {8, 182, 76, 70}}},
      {192, 266, {{60, 34, 124, 224}, {8, 34, 48, 72}, {8, 110, 48, 72}, {8, 186, 48, 72}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PerformanceSectionLayout card = BuildOperatorCard(c.width, c.height);
    EXPECT_EQ(card.bounds, (LayoutRect{0, 0, c.width, c.height}));
    EXPECT_EQ(card.items, c.items);
  }
}

// With four columns, items sit 96 apart starting at x 10 (90 wide plus a 6 gap). The fifth item,
// alone on its row, stretches to 380, which is 400 minus 10 on each side. Its row starts at 164,
// which is 32+126+6.
TEST(SourcePlacementPanel, GridsItemsBelowTheTitleStrip) {
  Fixture five({PlainModule("SUBTRACTIVE", "Drift", 1, 5)}, "SUBTRACTIVE", 800);
  five.Placement().Panel(0, 0, 0, 400, 300, 4);
  EXPECT_EQ(five.layouts[0].bounds, (LayoutRect{0, 0, 400, 300}));
  EXPECT_EQ(five.layouts[0].items, (std::vector<LayoutRect>{{10, 32, 90, 126},
                                                            {106, 32, 90, 126},
                                                            {202, 32, 90, 126},
                                                            {298, 32, 90, 126},
                                                            {10, 164, 380, 126}}));

  // The harmonics of a source rack keep the column width on their last row.
  Fixture harmonics({PlainModule("ADDITIVE", "Harmonics", 1, 5)}, "ADDITIVE", 800, true);
  // The same five-item module on a source rack keeps the last item at the 90-wide column width
  // instead of stretching it.
  harmonics.Placement().Panel(0, 0, 0, 400, 300, 4);
  EXPECT_EQ(harmonics.layouts[0].items.back(), (LayoutRect{10, 164, 90, 126}));

  // The placement's offset moves bounds and items alike.
  five.Placement(12, 40).Panel(0, 100, 10, 400, 300, 4);
  // The offset of 12 and 40 is added to the panel position of 100 and 10. The first item moves by
  // the same amount: 10+112 gives 122 and 32+50 gives 82.
  EXPECT_EQ(five.layouts[0].bounds, (LayoutRect{112, 50, 400, 300}));
  EXPECT_EQ(five.layouts[0].items.front(), (LayoutRect{122, 82, 90, 126}));
}

// The top of a lone panel depends on the source, the title and the height. FM operator routing
// switches between 140 and 141: at 140 it starts at 24 and ends 2 short of the bottom, while at
// 141 it starts at 32 and leaves 10.
TEST(SourcePlacementPanel, ALoneVisualPanelFillsTheModule) {
  struct Case {
    const char* source;
    const char* title;
    int height;
    LayoutRect panel;
  };
  const Case cases[] = {
      {"SUBTRACTIVE", "Amp envelope", 200, {10, 32, 280, 158}},
      {"FM", "Amp envelope", 124, {10, 24, 280, 98}},
      {"FM", "Operator routing", 140, {10, 24, 280, 114}},
      {"FM", "Operator routing", 141, {10, 32, 280, 99}},
      {"FM", "Filter envelope", 124, {10, 32, 280, 82}},
      {"ADDITIVE", "Amp envelope", 124, {10, 32, 280, 82}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " / " << c.title << " " << c.height);
    Fixture fixture({sample::Envelope(c.source, c.title, 85)}, c.source, 800);
    fixture.Placement().Panel(0, 0, 0, 300, c.height, 1);
    EXPECT_EQ(fixture.layouts[0].items, (std::vector<LayoutRect>{c.panel}));
  }
}

// The 600 width splits into three 192 columns with gaps of 12, starting at the offset of 12: 12,
// 216 and 420, with the last ending at 612. The last column stacks two modules 108 tall with a 12
// gap, so 140+108+12 gives 260.
TEST(SourcePlacementPolishBand, NarrowBandSharesTheWidthInThirds) {
  Fixture fixture(sample::MainBoard().modules, "SUBTRACTIVE", 600);
  fixture.Placement(12, 40).PolishBand(
      fixture.Row({"Vibrato", "Character", "Layer weight", "Level and sends"}), 100, false);
  EXPECT_EQ(fixture.Layout("Vibrato").bounds, (LayoutRect{12, 140, 192, 228}));
  EXPECT_EQ(fixture.Layout("Character").bounds, (LayoutRect{216, 140, 192, 228}));
  EXPECT_EQ(fixture.Layout("Layer weight").bounds, (LayoutRect{420, 140, 192, 108}));
  EXPECT_EQ(fixture.Layout("Level and sends").bounds, (LayoutRect{420, 260, 192, 108}));
  // Level and sends grids its two controls side by side.
  EXPECT_EQ(fixture.Layout("Level and sends").items,
            (std::vector<LayoutRect>{{430, 292, 83, 66}, {519, 292, 83, 66}}));
}

// On 1200 the six modules fit one row. FM puts both filters first, at 0 and 327. The subtractive
// rack moves them to the right end, from 558 to 1200, and gives them unequal widths of 335 and
// 295.
TEST(SourcePlacementPolishBand, WideBandPutsFiltersLeftExceptOnTheSubtractiveRack) {
  struct Case {
    const char* source;
    std::vector<LayoutRect>
        bounds;  // filter, filter envelope, vibrato, character, layer weight, level
  };
  const Case cases[] = {
      {"FM",
       {{0, 0, 315, 228},
        {327, 0, 315, 228},
        {654, 0, 138, 228},
        {804, 0, 156, 228},
        {972, 0, 228, 108},
        {972, 120, 228, 108}}},
      {"SUBTRACTIVE",
       {{558, 0, 335, 228},
        {905, 0, 295, 228},
        {0, 0, 138, 228},
        {150, 0, 156, 228},
        {318, 0, 228, 108},
        {318, 120, 228, 108}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Fixture fixture(sample::MainBoard().modules, c.source, 1200);
    const ModuleRow band = fixture.Row(
        {"Filter", "Filter envelope", "Vibrato", "Character", "Layer weight", "Level and sends"});
    fixture.Placement().PolishBand(band, 0, true);
    for (std::size_t k = 0; k < band.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(fixture.layouts[band[k]].bounds, c.bounds[k]);
    }
  }
}

// One expected composition: the titles in row order, the height PlaceComposedRow should return,
// and each module's bounds.
struct Composition {
  const char* source;
  std::vector<std::string_view> titles;
  int height;
  std::vector<LayoutRect> bounds;  // per title, in row order
};

// Every case spans the full 1176 width. For example, the additive Harmonics takes 0 to 506 and the
// amp envelope ends at 806+370=1176. The returned height matches the lowest bottom edge, such as
// 312+300=612 for FM.
TEST(PlaceComposedRow, PlacesEachEnginesComposition) {
  const Composition cases[] = {
      {"ADDITIVE",
       {"Harmonics", "Amp envelope", "Vibrato", "Layer weight", "Filter", "Filter envelope",
        "Character"},
       499,
       {{0, 0, 506, 499},
        {806, 0, 370, 246},
        {518, 0, 276, 124},
        {683, 371, 111, 121},
        {518, 133, 276, 228},
        {806, 251, 370, 239},
        {518, 371, 153, 121}}},
      {"FM",
       {"Operator 1", "Operator 2", "Operator 3", "Operator 4", "Character", "Vibrato",
        "Level and sends", "Layer weight", "Amp envelope", "Filter", "Filter envelope"},
       612,
       {{0, 0, 270, 300},
        {282, 0, 270, 300},
        {0, 312, 270, 300},
        {282, 312, 270, 300},
        {564, 0, 144, 182},
        {720, 0, 145, 182},
        {564, 194, 173, 106},
        {749, 194, 116, 106},
        {877, 0, 299, 300},
        {564, 312, 301, 300},
        {877, 312, 299, 300}}},
      {"FM",
       {"Operator 1", "Operator 2", "Operator 3", "Operator 4", "Amp envelope", "Operator routing"},
       260,
       {{0, 0, 217, 260},
        {229, 0, 217, 260},
        {458, 0, 217, 260},
        {687, 0, 218, 260},
        {917, 0, 259, 124},
        {917, 136, 259, 124}}},
      {"SUBTRACTIVE",
       {"Oscillator 1", "Oscillator 2", "Waveform mix", "Amp envelope"},
       260,
       {{0, 0, 437, 124}, {0, 136, 437, 124}, {449, 0, 426, 260}, {887, 0, 289, 260}}},
      {"WAVETABLE",
       {"Wavetable", "Character", "Amp envelope", "Filter", "Filter envelope", "Level and sends"},
       600,
       {{0, 0, 744, 440},
        {0, 452, 366, 148},
        {756, 0, 420, 200},
        {756, 212, 420, 176},
        {756, 400, 420, 200},
        {378, 452, 366, 148}}},
      {"WHOLE SOUND",
       {"Output character", "Velocity response", "Output"},
       276,
       {{0, 0, 582, 276}, {594, 0, 582, 132}, {594, 144, 582, 132}}},
  };
  for (const Composition& c : cases) {
    SCOPED_TRACE(c.source);
    // The fixture holds the whole main board, but only the modules named in the case are placed.
    // Each title is reduced to its first match.
    Fixture fixture(sample::MainBoard().modules, c.source, 1176);
    ModuleRow row;
    for (std::string_view title : c.titles) row.push_back(fixture.Row({title}).front());
    EXPECT_EQ(PlaceComposedRow(fixture.Placement(), row, 0), std::optional<int>(c.height));
    for (std::size_t k = 0; k < row.size(); ++k) {
      SCOPED_TRACE(c.titles[k]);
      EXPECT_EQ(fixture.layouts[row[k]].bounds, c.bounds[k]);
    }
  }
}

// At width 600 the lone Output character panel keeps the 10 side and bottom margins: 274+20 gives
// 294 and 32+234+10 gives 276. The other two modules stack in the 294-wide column that starts at
// 306, after a gap of 12.
TEST(PlaceComposedRow, OutputBlockGridsItsControls) {
  Fixture fixture(sample::MainBoard().modules, "WHOLE SOUND", 600);
  const ModuleRow row = fixture.Row({"Output character", "Velocity response", "Output"});
  EXPECT_EQ(PlaceComposedRow(fixture.Placement(), row, 0), std::optional<int>(276));
  EXPECT_EQ(fixture.Layout("Output character").items,
            (std::vector<LayoutRect>{{10, 32, 274, 234}}));
  EXPECT_EQ(fixture.Layout("Velocity response").bounds, (LayoutRect{306, 0, 294, 132}));
  EXPECT_EQ(fixture.Layout("Output").bounds, (LayoutRect{306, 144, 294, 132}));
  EXPECT_EQ(fixture.Layout("Output").items,
            (std::vector<LayoutRect>{{316, 176, 134, 90}, {456, 176, 134, 90}}));
}

// Each case sits just outside a composed layout: a source rack, the wrong title order, a width one
// below a threshold (799, 829), another engine, a customised source, or a short output row.
// PlaceComposedRow must return nullopt.
TEST(PlaceComposedRow, LeavesOtherRowsToTheGenericPlacement) {
  struct Case {
    const char* what;
    const char* source;
    int width;
    bool source_rack;
    bool customised;
    std::vector<std::string_view> titles;
  };
  const Case cases[] = {
      {"eleven FM modules on a source rack",
       "FM",
       1176,
       true,
       false,
       {"Operator 1", "Operator 2", "Operator 3", "Operator 4", "Character", "Vibrato",
        "Level and sends", "Layer weight", "Amp envelope", "Filter", "Filter envelope"}},
      {"the routing before the amp envelope",
       "FM",
       1176,
       false,
       false,
       {"Operator 1", "Operator 2", "Operator 3", "Operator 4", "Operator routing",
        "Amp envelope"}},
      {"oscillators below 800",
       "SUBTRACTIVE",
       799,
       false,
       false,
       {"Oscillator 1", "Oscillator 2", "Waveform mix", "Amp envelope"}},
      {"the additive block below 830",
       "ADDITIVE",
       829,
       false,
       false,
       {"Harmonics", "Amp envelope", "Vibrato", "Layer weight", "Filter", "Filter envelope",
        "Character"}},
      {"finishing modules on another engine",
       "ADDITIVE",
       1176,
       false,
       false,
       {"Vibrato", "Character", "Layer weight"}},
      {"a customised source",
       "SUBTRACTIVE",
       1176,
       false,
       true,
       {"Oscillator 1", "Oscillator 2", "Waveform mix", "Amp envelope"}},
      {"two output modules",
       "WHOLE SOUND",
       1176,
       false,
       false,
       {"Output character", "Velocity response"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture(sample::MainBoard().modules, c.source, c.width, c.source_rack, c.customised);
    ModuleRow row;
    for (std::string_view title : c.titles) row.push_back(fixture.Row({title}).front());
    EXPECT_EQ(PlaceComposedRow(fixture.Placement(), row, 0), std::nullopt);
    // Checks every module on the board, not just the row, so a rejected row must leave all layouts
    // untouched.
    for (const PerformanceSectionLayout& layout : fixture.layouts) {
      EXPECT_TRUE(layout.bounds.IsEmpty());
    }
  }
}

// Vibrato stands in the sixth slot, yet it gets the bounds Level and sends had in the full
// composition, and the height stays 600. Only the first five titles decide the layout.
TEST(PlaceComposedRow, WavetableBlockDoesNotLookAtItsSixthTitle) {
  Fixture fixture(sample::MainBoard().modules, "WAVETABLE", 1176);
  const ModuleRow row = fixture.Row(
      {"Wavetable", "Character", "Amp envelope", "Filter", "Filter envelope", "Vibrato"});
  EXPECT_EQ(PlaceComposedRow(fixture.Placement(), row, 0), std::optional<int>(600));
  EXPECT_EQ(fixture.Layout("Vibrato").bounds, (LayoutRect{378, 452, 366, 148}));
}

}  // namespace
}  // namespace vantorel::desktop::rack_detail
