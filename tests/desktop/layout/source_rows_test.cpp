/*
 * Tests how one source's modules are grouped into rows. SourceModules looks up members by title,
 * measures minimum widths and tells resized controls apart. RemoveFromRows and AppendWrapped edit
 * row lists. SourceRows applies per-source recipes that depend on the width and the source-rack
 * flag, falling back to SemanticRows when no recipe applies. AppendPolish adds the trailing filter
 * and modifier rows. Most cases use the sample main board and compare rows by title through
 * Titles.
 */
#include "desktop/layout/source_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/layout/sample_rack_board.h"
#include "desktop/layout/source_test_support.h"

namespace vantorel::desktop::rack_detail {
namespace {

using sample::Module;
using Names = std::vector<std::vector<std::string>>;

TEST(SourceModules, CollectsMembersTitleByTitle) {
  const std::vector<RackModuleSpec> modules = {
      Module("FM", "Filter", 0, {}, {}),
      Module("FM", "Vibrato", 0, {}, {}),
      Module("ADDITIVE", "Vibrato", 0, {}, {}),
      Module("FM", "Filter", 0, {}, {}),
  };
  const SourceModules fm = SourceOf(modules, "FM", 800);
  // Collect follows the order of the requested titles, skips titles with no member, and returns
  // every member with a repeated title in module order ("Filter" gives 0 and 3). The ADDITIVE
  // Vibrato at index 2 is not a member of FM, so it never appears.
  EXPECT_EQ(fm.Collect({"Vibrato", "Missing", "Filter"}), (std::vector<std::size_t>{1, 0, 3}));
  EXPECT_TRUE(fm.Collect({}).empty());
}

TEST(SourceModules, MinimumWidthFollowsItemsPanelsAndResizedControls) {
  struct Case {
    const char* what;
    const char* source;
    RackModuleSpec module;
    int minimum;
  };
  // Generic modules have a floor of 138, even with no items, and a cap of 450 at six items. Panels
  // and resized controls add their own widths, and several titles on particular sources have
  // widths of their own, such as 120 for the FM character and 215 for FM operators.
  const Case cases[] = {
      {"four items without panel", "SUBTRACTIVE", PlainModule("SUBTRACTIVE", "Drift", 1, 4), 366},
      {"one item is raised to 138", "SUBTRACTIVE", PlainModule("SUBTRACTIVE", "Drift", 1, 1), 138},
      {"six items are capped at 450", "SUBTRACTIVE", PlainModule("SUBTRACTIVE", "Drift", 1, 6),
       450},
      {"no items", "SUBTRACTIVE", Module("SUBTRACTIVE", "Empty", 0, {}, {}), 138},
      {"a panel listing four controls", "SUBTRACTIVE",
       Module("SUBTRACTIVE", "Amp envelope", 1, {85, 86, 87, 88}, {85, 86, 87, 88}), 264},
      {"a panel listing three controls is raised to 260", "SUBTRACTIVE",
       Module("SUBTRACTIVE", "Output character", 3, {141, 142, 176}, {141, 142, 176}), 260},
      {"a control resized to 400 wide", "SUBTRACTIVE", WideModule("SUBTRACTIVE", "Drift", 8, 400),
       420},
      {"oscillators on any source", "WAVETABLE", PlainModule("WAVETABLE", "Oscillator 2", 1, 6),
       246},
      {"character on FM", "FM", PlainModule("FM", "Character", 1, 6), 120},
      {"character elsewhere", "ADDITIVE", PlainModule("ADDITIVE", "Character", 1, 2), 190},
      {"FM operators", "FM", PlainModule("FM", "Operator 3", 1, 1), 215},
      {"the FM routing matrix", "FM", Module("FM", "Routing", 5, {46}, {46}), 224},
      {"the FM filter envelope", "FM", PlainModule("FM", "Filter envelope", 1, 6), 186},
      {"the FM amp envelope", "FM", PlainModule("FM", "Amp envelope", 1, 6), 170},
      {"the FM filter", "FM", PlainModule("FM", "Filter", 1, 6), 170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RackModuleSpec> modules = {c.module};
    // Each case holds a single module, so index 0 is the module under test.
    EXPECT_EQ(SourceOf(modules, c.source, 800).MinimumWidth(0), c.minimum);
  }
}

TEST(SourceModules, AControlTakesItsSizeFromItsFirstAppearance) {
  // Control 8 is pinned at the default size first; the resized copy later does not widen.
  const std::vector<RackModuleSpec> modules = {PlainModule("FM", "First", 8, 1),
                                               WideModule("SUBTRACTIVE", "Later", 8, 400)};
  const SourceModules source = SourceOf(modules, "SUBTRACTIVE", 800);
  // Only index 1 belongs to SUBTRACTIVE, yet it measures 138 rather than 420, because control 8
  // first appears at the default size in module 0.
  EXPECT_EQ(source.MinimumWidth(1), 138);
  // Not user sized, because the first appearance of control 8 was 128 wide and not 400.
  EXPECT_FALSE(source.IsUserSized({static_cast<dsp::ControlId>(8), 400, 148, false}));
  const std::vector<RackModuleSpec> resized_first = {WideModule("FM", "First", 8, 400)};
  EXPECT_TRUE(SourceOf(resized_first, "FM", 800)
                  .IsUserSized({static_cast<dsp::ControlId>(8), 400, 148, false}));
  // kNoControl is never reported as user sized, whatever size is given.
  EXPECT_FALSE(SourceOf(resized_first, "FM", 800).IsUserSized({dsp::kNoControl, 280, 184, true}));
}

TEST(RemoveFromRows, DropsTheIndicesAndTheRowsLeftEmpty) {
  ModuleRows rows = {{1, 2}, {3}, {4, 5}};
  // Row {3} empties and is dropped, while {4, 5} keeps 5.
  RemoveFromRows(rows, {3, 4});
  EXPECT_EQ(rows, (ModuleRows{{1, 2}, {5}}));
  ModuleRows with_empty = {{}, {7}};
  // Even with nothing to remove, rows that were already empty are dropped.
  RemoveFromRows(with_empty, {});
  EXPECT_EQ(with_empty, (ModuleRows{{7}}));
}

TEST(AppendWrapped, WrapsOnlyWhatDoesNotFit) {
  const std::vector<RackModuleSpec> modules = {
      WideModule("S", "A", 1, 180), WideModule("S", "B", 2, 180), WideModule("S", "C", 3, 180),
      WideModule("S", "Huge", 4, 880)};
  const SourceModules source = SourceOf(modules, "S", 500);
  // 180 + 20 = 200 for each small module, and Huge measures 900.
  ASSERT_EQ(source.MinimumWidth(0), 200);
  struct Case {
    const char* what;
    std::vector<std::size_t> list;
    int width;
    ModuleRows rows;
  };
  // At 500, two modules need 200 + 12 + 200 = 412 and a third needs 624, so the row wraps. At
  // exactly 624 all three fit, so a width equal to the sum still fits. Huge never shares a row but
  // is not split either.
  const Case cases[] = {
      {"three of 200 at 500 wrap after two", {0, 1, 2}, 500, {{0, 1}, {2}}},
      {"three of 200 at 624 fit", {0, 1, 2}, 624, {{0, 1, 2}}},
      {"a single module wider than the width stays one row", {3}, 500, {{3}}},
      {"a wide module among others gets a row of its own", {0, 3, 1}, 500, {{0}, {3}, {1}}},
      {"nothing to append", {}, 500, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceModules at_width = SourceOf(modules, "S", c.width);
    ModuleRows rows;
    AppendWrapped(rows, at_width, c.list);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(SourceRows, RecipesPerSource) {
  const std::vector<RackModuleSpec> board = sample::MainBoard().modules;
  struct Case {
    const char* source;
    int width;
    bool source_rack;
    Names rows;
  };
  // Recipes change with width. SUBTRACTIVE splits its oscillator row at 700 and joins the filter
  // row with the modifiers at 1200. FM puts all operators in one row at 1000 but pairs them at
  // 900. With source_rack set, FM moves the amp envelope beside the routing. ADDITIVE forms one
  // row at 830, and WAVETABLE one row plus Vibrato at 760.
  const Case cases[] = {
      {"SUBTRACTIVE",
       800,
       false,
       {{"Oscillator 1", "Oscillator 2", "Waveform mix", "Amp envelope"},
        {"Vibrato", "Character", "Layer weight", "Level and sends"},
        {"Filter", "Filter envelope"},
        {"Macros"}}},
      {"SUBTRACTIVE",
       700,
       false,
       {{"Oscillator 1", "Oscillator 2"},
        {"Waveform mix", "Amp envelope"},
        {"Vibrato", "Character", "Layer weight", "Level and sends"},
        {"Filter", "Filter envelope"},
        {"Macros"}}},
      {"SUBTRACTIVE",
       1200,
       false,
       {{"Oscillator 1", "Oscillator 2", "Waveform mix", "Amp envelope"},
        {"Filter", "Filter envelope", "Vibrato", "Character", "Layer weight", "Level and sends"},
        {"Macros"}}},
      {"FM",
       1000,
       false,
       {{"Operator 1", "Operator 2", "Operator 3", "Operator 4", "Character", "Vibrato",
         "Level and sends", "Layer weight", "Amp envelope", "Filter", "Filter envelope"},
        {"Operator routing"}}},
      {"FM",
       900,
       false,
       {{"Operator 1", "Operator 2"},
        {"Operator 3", "Operator 4"},
        {"Character", "Vibrato", "Level and sends", "Layer weight"},
        {"Amp envelope", "Filter", "Filter envelope"},
        {"Operator routing"}}},
      {"FM",
       1050,
       true,
       {{"Operator 1", "Operator 2", "Operator 3", "Operator 4", "Amp envelope",
         "Operator routing"},
        {"Filter", "Filter envelope", "Vibrato", "Character", "Layer weight", "Level and sends"}}},
      {"FM",
       800,
       true,
       {{"Operator 1", "Operator 2"},
        {"Operator 3", "Operator 4"},
        {"Amp envelope", "Operator routing"},
        {"Filter", "Filter envelope"},
        {"Vibrato", "Character", "Layer weight", "Level and sends"}}},
      {"ADDITIVE",
       830,
       false,
       {{"Harmonics", "Amp envelope", "Vibrato", "Layer weight", "Filter", "Filter envelope",
         "Character"}}},
      {"WAVETABLE",
       760,
       false,
       {{"Wavetable", "Character", "Amp envelope", "Filter", "Filter envelope", "Level and sends"},
        {"Vibrato"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " at " << c.width);
    // The 12 is the gap, passed explicitly so the source-rack flag can follow it.
    EXPECT_EQ(Titles(board, SourceRows(SourceOf(board, c.source, c.width, 12, c.source_rack))),
              c.rows);
  }
}

TEST(SourceRows, FamilyRowsStayWhenNoRecipeApplies) {
  const std::vector<RackModuleSpec> board = sample::MainBoard().modules;
  struct Case {
    const char* source;
    int width;
  };
  // Below their thresholds the additive and wavetable blocks are not formed.
  const Case cases[] = {{"ADDITIVE", 829}, {"WAVETABLE", 759}, {"WHOLE SOUND", 519}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const SourceModules source = SourceOf(board, c.source, c.width);
    // Falling back means the rows equal SemanticRows over all members.
    EXPECT_EQ(SourceRows(source), SemanticRows(source, source.members));
  }
}

TEST(SourceRows, WholeSoundEndsOnItsOutputBlockFrom520) {
  const std::vector<RackModuleSpec> board = sample::MainBoard().modules;
  // At 520 the output block is formed and comes last, while the shared amp envelope opens the
  // rack.
  const ModuleRows rows = SourceRows(SourceOf(board, "WHOLE SOUND", 520));
  EXPECT_EQ(Titles(board, {rows.back()}),
            (Names{{"Output character", "Velocity response", "Output"}}));
  EXPECT_EQ(Titles(board, rows).front(), (std::vector<std::string>{"Shared amp envelope"}));
}

TEST(SourceRows, FmOperatorsWithoutCardsInterleaveWithTheirModulation) {
  std::vector<RackModuleSpec> modules;
  for (int k = 1; k <= 4; ++k) {
    modules.push_back(PlainModule("FM", "Operator " + std::to_string(k), 18 + 7 * (k - 1), 3));
  }
  for (int k = 1; k <= 4; ++k) {
    modules.push_back(
        PlainModule("FM", "Modulation into operator " + std::to_string(k), 46 + 3 * (k - 1), 3));
  }
  modules.push_back(sample::Envelope("FM", "Amp envelope", 96));
  // At 600 the plain operators come in pairs, each pair followed by the row that modulates into
  // those two operators, and the amp envelope ends the list.
  EXPECT_EQ(Titles(modules, SourceRows(SourceOf(modules, "FM", 600))),
            (Names{{"Operator 1", "Operator 2"},
                   {"Modulation into operator 1", "Modulation into operator 2"},
                   {"Operator 3", "Operator 4"},
                   {"Modulation into operator 3", "Modulation into operator 4"},
                   {"Amp envelope"}}));
  // At 1120 all four operators fit in the first row.
  EXPECT_EQ(Titles(modules, SourceRows(SourceOf(modules, "FM", 1120))).front(),
            (std::vector<std::string>{"Operator 1", "Operator 2", "Operator 3", "Operator 4"}));
}

TEST(SourceRows, FmWithThreeOperatorsKeepsItsFamilyRows) {
  std::vector<RackModuleSpec> board = sample::MainBoard().modules;
  // With Operator 4 removed, the FM recipe no longer applies and the family rows stay.
  std::erase_if(board, [](const RackModuleSpec& m) { return m.module == "Operator 4"; });
  const SourceModules source = SourceOf(board, "FM", 1000);
  EXPECT_EQ(SourceRows(source), SemanticRows(source, source.members));
}

// ADDITIVE puts the filter row before the modifiers, SUBTRACTIVE puts the modifiers first, and at
// 1200 the ADDITIVE rows merge into one.
TEST(AppendPolish, FiltersComeFirstExceptOnTheSubtractiveRack) {
  const std::vector<RackModuleSpec> board = sample::MainBoard().modules;
  ModuleRows additive;
  AppendPolish(additive, SourceOf(board, "ADDITIVE", 1000));
  EXPECT_EQ(Titles(board, additive),
            (Names{{"Filter", "Filter envelope"}, {"Vibrato", "Character", "Layer weight"}}));
  ModuleRows subtractive;
  AppendPolish(subtractive, SourceOf(board, "SUBTRACTIVE", 1000));
  EXPECT_EQ(Titles(board, subtractive),
            (Names{{"Vibrato", "Character", "Layer weight", "Level and sends"},
                   {"Filter", "Filter envelope"}}));
  ModuleRows wide;
  AppendPolish(wide, SourceOf(board, "ADDITIVE", 1200));
  EXPECT_EQ(Titles(board, wide),
            (Names{{"Filter", "Filter envelope", "Vibrato", "Character", "Layer weight"}}));
}

}  // namespace
}  // namespace vantorel::desktop::rack_detail
