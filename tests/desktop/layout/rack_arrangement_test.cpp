/*
 * Checks ArrangeRack, which places each input module given the listed sources and the board width.
 * It returns one layout per module in input order, a bounds rectangle per rack, and the total
 * height. Racks stack from the top with a 40-pixel header, and modules that are not shown get an
 * all-zero rectangle. Source-rack mode drops the headers, while box mode drops racks and flows
 * modules as performance sections. A final sweep arranges several boards at every width from 0 to
 * 10000.
 */
#include "desktop/layout/rack_arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "desktop/layout/layout_printers.h"
#include "desktop/layout/sample_rack_board.h"
#include "desktop/layout/source_test_support.h"

namespace vantorel::desktop {
namespace {

using rack_detail::PlainModule;
using sample::Module;

// A source names a rack, says whether it is open, and may give a bottom that keeps the rack tall.
RackSourceSpec Source(std::string name, bool expanded = true,
                      std::optional<int> bottom = std::nullopt) {
  return {std::move(name), expanded, bottom};
}

// A module with neither panel nor controls, so its stored section size alone sets its width.
RackModuleSpec Stored(std::string rack, std::string title, int width, int height = 0) {
  RackModuleSpec module = Module(std::move(rack), std::move(title), 0, {}, {});
  module.sectionSize = PerformanceSize{width, height};
  return module;
}

TEST(ArrangeRack, WithoutSourcesNothingIsPlaced) {
  RackArrangementInput input;
  input.modules = sample::MainBoard().modules;
  const RackArrangementResult result = ArrangeRack(input, 1200);
  EXPECT_EQ(result.height, 0);
  EXPECT_TRUE(result.racks.empty());
  ASSERT_EQ(result.modules.size(), input.modules.size());
  for (const PerformanceSectionLayout& layout : result.modules) {
    EXPECT_EQ(layout.bounds, LayoutRect{});
    EXPECT_TRUE(layout.items.empty());
  }
}

TEST(ArrangeRack, AClosedRackIsItsHeader) {
  RackArrangementInput input;
  input.modules = {PlainModule("FM", "Drift", 1, 2)};
  input.sources = {Source("FM", false)};
  const RackArrangementResult result = ArrangeRack(input, 600);
  // Closed, only the 40-pixel header shows across the full 600, and the module is left unplaced.
  EXPECT_EQ(result.racks, (std::vector<RackBounds>{{"FM", {0, 0, 600, 40}}}));
  EXPECT_EQ(result.height, 40);
  EXPECT_EQ(result.modules[0].bounds, LayoutRect{});

  input.layoutEditing = true;  // arranging the board opens every rack
  const RackArrangementResult editing = ArrangeRack(input, 600);
  // While editing, the module sits at the 12-pixel inset, 600 - 24 = 576 wide, and the rack grows
  // to 40 + 124 + 12 = 176.
  EXPECT_EQ(editing.modules[0].bounds, (LayoutRect{12, 40, 576, 124}));
  EXPECT_EQ(editing.racks[0].bounds, (LayoutRect{0, 0, 600, 176}));
}

TEST(ArrangeRack, SideInsetAndInnerWidthFollowTheBoardWidth) {
  struct Case {
    int width;
    LayoutRect module;  // a lone module spans the inner width
  };
  // The inset is half of what the board has beyond 120, at most 12, and the inner width is the
  // rest but never below 120. So 130 gives inset 5, 143 gives 11 with 121 inner, and widths up to
  // 121 keep inset 0.
  const Case cases[] = {
      {100, {0, 40, 120, 124}},  {121, {0, 40, 121, 124}},  {122, {1, 40, 120, 124}},
      {130, {5, 40, 120, 124}},  {143, {11, 40, 121, 124}}, {144, {12, 40, 120, 124}},
      {600, {12, 40, 576, 124}}, {0, {0, 40, 120, 124}},    {-50, {0, 40, 120, 124}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    RackArrangementInput input;
    input.modules = {PlainModule("FM", "Drift", 1, 1)};
    input.sources = {Source("FM")};
    const RackArrangementResult result = ArrangeRack(input, c.width);
    EXPECT_EQ(result.modules[0].bounds, c.module);
    const int inset = c.module.x;
    // The rack keeps the board width, even 0 or negative, and closes with the inset below the
    // module.
    EXPECT_EQ(result.racks[0].bounds, (LayoutRect{0, 0, c.width, 40 + 124 + inset}));
  }
}

TEST(ArrangeRack, SourceRacksHaveNoHeaderAndStackWithTheGap) {
  RackArrangementInput input;
  input.sourceRack = true;
  input.sources = {Source("A", false), Source("B", false)};
  const RackArrangementResult result = ArrangeRack(input, 500);
  // Without headers, closed racks are zero tall, so the second sits one 12-pixel gap below the
  // first and the board ends at 12.
  EXPECT_EQ(result.racks, (std::vector<RackBounds>{{"A", {0, 0, 500, 0}}, {"B", {0, 12, 500, 0}}}));
  EXPECT_EQ(result.height, 12);
}

TEST(ArrangeRack, ABottomKeepsARackOpenBelowItsModules) {
  struct Case {
    const char* what;
    std::vector<RackModuleSpec> modules;
    std::optional<int> bottom;
    int height;
  };
  // A bottom of 500 makes the rack 40 + 500 + 12 = 552 tall with or without a short module. A
  // bottom of 10 lies inside the module's 176 and changes nothing.
  const Case cases[] = {
      {"an open rack without modules is its header", {}, std::nullopt, 40},
      {"a bottom below an empty rack", {}, 500, 552},
      {"a bottom below a short module", {PlainModule("FM", "Drift", 1, 1)}, 500, 552},
      {"a bottom above the modules changes nothing", {PlainModule("FM", "Drift", 1, 1)}, 10, 176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RackArrangementInput input;
    input.modules = c.modules;
    input.sources = {Source("FM", true, c.bottom)};
    EXPECT_EQ(ArrangeRack(input, 600).racks[0].bounds.height, c.height);
  }
}

TEST(ArrangeRack, CustomisedSourcesFlowTheirModules) {
  struct Case {
    const char* what;
    std::vector<int> stored_widths;
    std::vector<int> row_of;  // which row each module lands in
    std::vector<int> widths;
  };
  // At inner width 576, two 260 modules and a gap share a row while the third wraps. A stored
  // width of 5000 is cut to 576, so that module fills its own row.
  const Case cases[] = {
      {"two of 260 share a row, the third wraps", {260, 260, 260}, {0, 0, 1}, {260, 260, 260}},
      {"a stored width of 50 counts as 120", {50, 50, 50, 50}, {0, 0, 0, 0}, {120, 120, 120, 120}},
      {"a stored width of 5000 counts as the inner width",
       {50, 5000, 50},
       {0, 1, 2},
       {120, 576, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RackArrangementInput input;
    for (int width : c.stored_widths) {
      std::string title = "Module ";
      title += std::to_string(input.modules.size());
      input.modules.push_back(Stored("SUBTRACTIVE", title, width));
    }
    input.sources = {Source("SUBTRACTIVE")};
    const RackArrangementResult result = ArrangeRack(input, 600);
    // Row numbers index the distinct tops in the order they first appear, so rows are compared
    // without fixing their exact y.
    std::vector<int> tops;
    for (const auto& layout : result.modules) {
      if (std::find(tops.begin(), tops.end(), layout.bounds.y) == tops.end()) {
        tops.push_back(layout.bounds.y);
      }
    }
    for (std::size_t k = 0; k < result.modules.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(result.modules[k].bounds.y, tops[static_cast<std::size_t>(c.row_of[k])]);
      EXPECT_EQ(result.modules[k].bounds.width, c.widths[k]);
    }
    EXPECT_EQ(result.modules[0].bounds.x, 12);
  }
}

TEST(ArrangeRack, AResizedMacroLeavesTheRecipeInPlace) {
  RackArrangementInput untouched = sample::MainBoard();
  untouched.sources = {Source("SUBTRACTIVE")};
  auto resize = [](RackArrangementInput input, int id) {
    for (RackModuleSpec& module : input.modules) {
      for (RackControlSpec& control : module.controls) {
        if (control.control == id) control = {control.control, 200, 150};
      }
    }
    return input;
  };
  // Module 0 must ignore a resize of control 180, the macro, yet move when control 77 is resized.
  const RackArrangementResult reference = ArrangeRack(untouched, 1000);
  // The oscillator block of the recipe: oscillator 1 takes 38 % of the inner width.
  EXPECT_EQ(reference.modules[0].bounds, (LayoutRect{12, 40, 361, 124}));
  const RackArrangementResult macro = ArrangeRack(resize(untouched, 180), 1000);
  EXPECT_EQ(macro.modules[0].bounds, reference.modules[0].bounds);
  const RackArrangementResult control = ArrangeRack(resize(untouched, 77), 1000);
  EXPECT_NE(control.modules[0].bounds, reference.modules[0].bounds);
}

TEST(ArrangeRack, BoxModeFlowsSectionsAndTheFirstSpansTheBox) {
  RackArrangementInput input;
  input.boxMode = true;
  input.modules = {Stored("BOX", "First", 300), PlainModule("BOX", "Second", 1, 2)};
  input.sources = {Source("BOX")};
  // The first section spans the whole 800 box but is only 16 tall. The second starts 10 below at
  // 26, its items start 6 under its top, and the board ends at 26 + 164 = 190.
  const RackArrangementResult result = ArrangeRack(input, 800);
  EXPECT_TRUE(result.racks.empty());
  ASSERT_EQ(result.modules.size(), 2u);
  EXPECT_EQ(result.modules[0].bounds, (LayoutRect{0, 0, 800, 16}));
  EXPECT_EQ(result.modules[1].bounds, (LayoutRect{0, 26, 288, 164}));
  EXPECT_EQ(result.modules[1].items,
            (std::vector<LayoutRect>{{10, 32, 128, 148}, {144, 32, 128, 148}}));
  EXPECT_EQ(result.height, 190);
  RackArrangementInput empty;
  empty.boxMode = true;
  EXPECT_EQ(ArrangeRack(empty, 800).height, 0);
}

TEST(ArrangeRack, ExtremeStoredSizesStayOnTheBoard) {
  // Sizes come from the board's files; sums of huge ones must not wrap into negative widths.
  RackArrangementInput input = sample::MainBoard();
  for (RackModuleSpec& module : input.modules) {
    for (RackControlSpec& control : module.controls) control = {control.control, INT_MAX, INT_MAX};
  }
  // One section is as large as an int allows and another as small, pushing each clamp to its
  // limit.
  input.modules[1].sectionSize = PerformanceSize{INT_MAX, INT_MAX};
  input.modules[2].sectionSize = PerformanceSize{INT_MIN, INT_MIN};
  for (int width : {0, 600, 1240}) {
    SCOPED_TRACE(width);
    const RackArrangementResult result = ArrangeRack(input, width);
    // Modules never go below 120 wide, so on a board narrower than 120 their right edge may reach
    // 120.
    for (const PerformanceSectionLayout& layout : result.modules) {
      EXPECT_GE(layout.bounds.x, 0);
      EXPECT_GE(layout.bounds.width, 120);
      EXPECT_LE(layout.bounds.Right(), std::max(width, 120));
      EXPECT_LT(layout.bounds.height, 100000);
    }
    EXPECT_GT(result.height, 0);
  }
}

// The boards the sweep arranges: every way the performance board calls the arrangement.
std::vector<std::pair<std::string, RackArrangementInput>> Boards() {
  std::vector<std::pair<std::string, RackArrangementInput>> boards;
  boards.emplace_back("main board", sample::MainBoard());

  // Editing opens every rack even though source 1 is closed, and source 3 gets a bottom of 900.
  RackArrangementInput editing = sample::MainBoard();
  editing.layoutEditing = true;
  editing.sources[1].expanded = false;
  editing.sources[3].bottom = 900;
  boards.emplace_back("layout editing", editing);

  // A stored Filter section size and a widened first Vibrato control bring customised sizes into
  // the sweep.
  RackArrangementInput customised = sample::MainBoard();
  for (RackModuleSpec& module : customised.modules) {
    if (module.module == "Filter") module.sectionSize = PerformanceSize{420, 300};
    if (module.module == "Vibrato") module.controls.front().width = 180;
  }
  boards.emplace_back("customised", customised);

  // Each of these boards holds one named source, with headers dropped.
  for (const char* name : {"SUBTRACTIVE", "FM", "ADDITIVE", "WAVETABLE", "WHOLE SOUND"}) {
    RackArrangementInput single = sample::MainBoard();
    single.sourceRack = true;
    single.sources = {Source(name)};
    boards.emplace_back(std::string("source rack ") + name, single);
  }

  RackArrangementInput box = sample::MainBoard();
  box.boxMode = true;
  boards.emplace_back("box", box);
  return boards;
}

// Edges are compared strictly, so rectangles that only touch do not overlap.
bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

bool Inside(const LayoutRect& inner, const LayoutRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

// Each board is tried at every width up to 10000, and stops early after 20 failures so one fault
// does not flood the log.
TEST(ArrangeRack, ArrangementsStayTidyAtEveryWidth) {
  constexpr int kLargest = 10000;
  // Two 120-pixel modules, one 12-pixel gap and two 12-pixel insets make 276.
  constexpr int kTwoModuleBoard = 2 * 120 + 12 + 2 * 12;
  for (const auto& [name, input] : Boards()) {
    SCOPED_TRACE(name);
    int failures = 0;
    for (int width = 0; width <= kLargest && failures < 20; ++width) {
      const RackArrangementResult result = ArrangeRack(input, width);
      auto fail = [&](const std::string& what) {
        ++failures;
        ADD_FAILURE() << "width " << width << ": " << what;
      };
      if (result.modules.size() != input.modules.size()) fail("module count");
      // Modules are never narrower than 120 pixels, so below the width of two of them, a gap
      // and the side margins a row of two (the FM operators) runs past the board's edge.
      const int room = std::max(width, kTwoModuleBoard);
      for (std::size_t i = 0; i < result.modules.size(); ++i) {
        const PerformanceSectionLayout& layout = result.modules[i];
        // An all-zero rectangle marks a module that was not placed, such as one in a closed rack.
        if (layout.bounds == LayoutRect{}) continue;
        const std::string module = input.modules[i].rack + " / " + input.modules[i].module;
        if (layout.bounds.IsEmpty()) fail(module + " is empty");
        if (layout.bounds.x < 0 || layout.bounds.Right() > room) fail(module + " leaves the board");
        if (layout.bounds.Bottom() > result.height) fail(module + " is below the board");
        for (const LayoutRect& item : layout.items) {
          if (item.IsEmpty() || !Inside(item, layout.bounds)) fail(module + " has a stray item");
        }
        for (std::size_t j = i + 1; j < result.modules.size(); ++j) {
          if (Overlap(layout.bounds, result.modules[j].bounds)) {
            fail(module + " overlaps " + input.modules[j].module);
          }
        }
      }
      // Racks must follow one another with neither overlap nor hole, each one gap below the last,
      // and the board ends at the last rack's bottom.
      int next_top = 0;
      for (const RackBounds& rack : result.racks) {
        if (rack.bounds.y != next_top || rack.bounds.height < 0) fail("rack " + rack.name);
        next_top = rack.bounds.Bottom() + input.gap;
      }
      if (!result.racks.empty() && result.height != result.racks.back().bounds.Bottom()) {
        fail("height");
      }
      if (result.height < 0 || result.height > 100000) fail("height out of range");
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
