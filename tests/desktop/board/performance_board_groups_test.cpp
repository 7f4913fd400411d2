/*
 * Tests how a PerformanceBoard sorts pinned controls into "rack / module" groups, orders its
 * sections and racks, builds graph, spectrum, wavetable and routing modules from complete groups,
 * and reports visual edits back to its owner. Most tests start from a main board that is given the
 * sanitized patch and then has controls pinned one at a time. Group names and visual specs are
 * read back after each pin or remove, so the order of those calls is part of what is being tested.
 * Between table cases the main board's file is deleted, so each case starts from an empty board.
 */
#include <gtest/gtest.h>

#include "desktop/board/board_test_support.h"
#include "desktop/board/performance_board.h"
#include "desktop/foundation/graph_control.h"
#include "desktop/panels/additive_spectrum_control.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/panels/wavetable_control.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;
using board_test::Ids;

// Fixture that adds one helper for building a pinned main board on top of the shared board test
// support.
class PerformanceBoardGroupsTest : public board_test::BoardTest {
 protected:
  // Sets the patch before pinning, so every pin sees the sanitized values; ids are pinned in the
  // order given.
  std::unique_ptr<PerformanceBoard> BoardWith(std::initializer_list<int> ids) {
    auto board = MainBoard();
    board->SetPatch(board_test::SanitizedPatch());
    for (const int id : ids) board->Pin(Id(id));
    return board;
  }
};

// Inclusive on both ends: Range(91, 95) gives the five ids 91, 92, 93, 94, 95, and first > last
// gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int i = first; i <= last; ++i) ids.push_back(i);
  return ids;
}

// Copies ControlIds into plain ints so EXPECT_EQ can compare them with the int lists in the tests.
std::vector<int> AsInts(const std::vector<dsp::ControlId>& ids) {
  return {ids.begin(), ids.end()};
}

TEST_F(PerformanceBoardGroupsTest, AnEmptyBoardHasNoGroupsAndNoOpenRack) {
  const auto board = MainBoard();
  EXPECT_TRUE(board->SectionNames().empty());
  EXPECT_TRUE(board->SourceNames().empty());
  EXPECT_FALSE(board->SourceExpanded("FM"));
}

// With eleven matrix amounts (46..56) pinned, id 49 stays in its "Modulation into operator 2"
// group. The twelfth amount (57) completes the matrix and moves every amount into its target
// operator's group. Removing one amount (50) moves them back. A board built with a last
// constructor argument of 1 files the same amount under "FM / Operator routing" before anything is
// pinned.
TEST_F(PerformanceBoardGroupsTest, TheTwelfthMatrixAmountMovesAllTwelveIntoTheirOperators) {
  auto board = MainBoard();
  board->SetPatch(board_test::SanitizedPatch());
  for (int id = 46; id <= 56; ++id) board->Pin(Id(id));
  EXPECT_EQ(board->GroupFor(Id(49)), "FM / Modulation into operator 2");
  board->Pin(Id(57));
  EXPECT_EQ(board->GroupFor(Id(49)), "FM / Operator 2");
  EXPECT_EQ(board->GroupFor(Id(57)), "FM / Operator 4");
  board->HandleMenuResult(Id(50), board_menu::kRemove);
  EXPECT_EQ(board->GroupFor(Id(49)), "FM / Modulation into operator 2");
  PerformanceBoard rack(juce::File(), false, false, 1);
  EXPECT_EQ(rack.GroupFor(Id(46)), "FM / Operator routing");
}

// Id 100 is pinned before id 19, yet after ResetLayout Operator 1 comes first. Only an explicit
// "section earlier" move on the filter reverses the order.
TEST_F(PerformanceBoardGroupsTest, SectionOrderFollowsTheCanonicalOrderUntilTheUserMovesOne) {
  auto board = MainBoard();
  board->SetPatch(board_test::SanitizedPatch());
  board->Pin(Id(100));  // FM / Filter
  board->Pin(Id(19));   // FM / Operator 1
  // Pinning opens groups, which keeps the board's own order; start from the canonical state.
  board->ResetLayout();
  EXPECT_EQ(board->SectionNames(), (std::vector<juce::String>{"FM / Operator 1", "FM / Filter"}));
  board->HandleMenuResult(Id(100), board_menu::kSectionEarlier);
  EXPECT_EQ(board->SectionNames(), (std::vector<juce::String>{"FM / Filter", "FM / Operator 1"}));
}

// The macro is marked present and its first target is set to control 19 before the patch is
// applied. Pinning id 177 then lands in "FM / Macros", which is listed first among the sections.
TEST_F(PerformanceBoardGroupsTest, MacroGroupsLeadTheirRack) {
  dsp::Patch patch = board_test::SanitizedPatch();
  patch.macro[0].present = true;
  patch.macro[0].target[0].control = Id(19);
  auto board = MainBoard();
  board->SetPatch(patch);
  board->Pin(Id(19));
  board->Pin(Id(177));
  EXPECT_EQ(board->GroupFor(Id(177)), "FM / Macros");
  EXPECT_EQ(board->SectionNames().front(), "FM / Macros");
}

// Pinned as FX (146), WHOLE SOUND (9), SUBTRACTIVE (2), yet after ResetLayout the racks come out
// in the reverse order, with only the first one open.
TEST_F(PerformanceBoardGroupsTest, OnlyTheFirstRackIsOpenByDefault) {
  const auto board = BoardWith({146, 9, 2});
  board->ResetLayout();
  EXPECT_EQ(board->SourceNames(), (std::vector<juce::String>{"SUBTRACTIVE", "WHOLE SOUND", "FX"}));
  EXPECT_TRUE(board->SourceExpanded("SUBTRACTIVE"));
  EXPECT_FALSE(board->SourceExpanded("FX"));
}

// Each case pins a set of ids and names the group, panel kind and control list its visual spec
// should report. The cases show that a module gets its panel only when complete: dropping 94 from
// the filter envelope, or 176 from the output character, leaves no visual panel. The operator two
// case pins 19 ids but expects only seven of them in the envelope spec.
TEST_F(PerformanceBoardGroupsTest, VisualSpecsOfCompleteModules) {
  struct Case {
    const char* what;
    std::vector<int> pinned;
    const char* group;
    int kind;
    std::vector<int> ids;
  };
  // Operator 2's own controls 25..31 plus all twelve matrix amounts 46..57, so the matrix is
  // complete and its amounts join the operator groups.
  std::vector<int> operatorTwo = Range(25, 31);
  for (int id = 46; id <= 57; ++id) operatorTwo.push_back(id);
  const Case cases[] = {
      {"filter envelope with amount",
       Range(91, 95),
       "SUBTRACTIVE / Filter envelope",
       kEnvelopePanel,
       {91, 92, 93, 94, 95}},
      {"filter envelope without decay",
       {91, 92, 93, 95},
       "SUBTRACTIVE / Filter envelope",
       kNoVisualPanel,
       {}},
      {"shared filter with key tracking",
       {9, 10, 12},
       "WHOLE SOUND / Shared filter",
       kFilterPanel,
       {9, 10, 12}},
      {"operator two with matrix",
       operatorTwo,
       "FM / Operator 2",
       kEnvelopePanel,
       {28, 29, 30, 31, 49, 50, 51}},
      {"character needs all three",
       {141, 142},
       "WHOLE SOUND / Output character",
       kNoVisualPanel,
       {}},
      {"character",
       {141, 142, 176},
       "WHOLE SOUND / Output character",
       kOutputCharacterPanel,
       {141, 142, 176}},
      {"waveform mix",
       Range(2, 6),
       "SUBTRACTIVE / Waveform mix",
       kOscillatorMixPanel,
       {2, 3, 4, 5, 6}},
      {"harmonics", Range(58, 62), "ADDITIVE / Harmonics", kHarmonicsPanel, Range(58, 62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainFile().deleteFile();  // each case starts from an empty board
    auto board = MainBoard();
    board->SetPatch(board_test::SanitizedPatch());
    for (const int id : c.pinned) board->Pin(Id(id));
    const RackVisualSpec spec = board->VisualSpecFor(c.group);
    EXPECT_EQ(spec.kind, c.kind);
    EXPECT_EQ(AsInts(spec.controls), c.ids);
  }
  // The box board puts 85..88 into one unnamed section "" and gives it no visual panel.
  const auto box = BoxBoard();
  for (const int id : Range(85, 88)) box->Pin(Id(id));
  EXPECT_EQ(box->VisualSpecFor("").kind, kNoVisualPanel);
  EXPECT_EQ(box->SectionNames(), (std::vector<juce::String>{""}));
}

// A complete amp envelope (85..88) and shared filter (9, 10, 12) each become a visual module. The
// board's control view for a member id is the field inside that module, and the board treats it as
// part of its layout selection.
TEST_F(PerformanceBoardGroupsTest, VisualModulesAreBuiltAndControlViewsFindTheirFields) {
  auto board = BoardWith({85, 86, 87, 88, 9, 10, 12});
  board->setSize(1200, 800);
  const PerformanceBoard::VisualModule* envelope =
      board->FindVisualModule("SUBTRACTIVE / Amp envelope");
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->View()->getComponentID(), "rack-visual-subtractive-amp-envelope");
  const PerformanceBoard::VisualModule* filter =
      board->FindVisualModule("WHOLE SOUND / Shared filter");
  ASSERT_NE(filter, nullptr);
  juce::Component* field = board->ControlView(Id(12));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field, filter->ControlView(Id(12)));
  EXPECT_TRUE(board->OwnsLayoutSelection(*field));
  // Id 99 is not pinned, so there is no view for it.
  EXPECT_EQ(board->ControlView(Id(99)), nullptr);
  // Removing one stage takes the graph away and gives its controls back as dials.
  board->HandleMenuResult(Id(86), board_menu::kRemove);
  EXPECT_EQ(board->FindVisualModule("SUBTRACTIVE / Amp envelope"), nullptr);
  EXPECT_EQ(board->ControlView(Id(85)), &board->Find(Id(85))->dial);
}

// Harmonics 58..62 build a spectrum module and 202..203 a wavetable module. Each module fills
// exactly one of its engine pointers, and its view is a child of the board with the matching
// control type. Removing one harmonic breaks up only the spectrum module.
TEST_F(PerformanceBoardGroupsTest, SpectrumAndWavetableModulesUseTheirEngineControls) {
  auto board = BoardWith({58, 59, 60, 61, 62, 202, 203});
  board->setSize(1200, 800);
  const struct {
    const char* group;
    bool spectrum;
  } cases[] = {{"ADDITIVE / Harmonics", true}, {"WAVETABLE / Wavetable", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    const PerformanceBoard::VisualModule* module = board->FindVisualModule(c.group);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->spectrum != nullptr, c.spectrum);
    EXPECT_EQ(module->wavetable != nullptr, !c.spectrum);
    EXPECT_EQ(module->envelope, nullptr);
    EXPECT_EQ(module->waveBlend, nullptr);
    ASSERT_NE(module->View(), nullptr);
    EXPECT_TRUE(board->isParentOf(module->View()));
    const bool isSpectrum = dynamic_cast<AdditiveSpectrumControl*>(module->View()) != nullptr;
    const bool isWavetable = dynamic_cast<WavetableControl*>(module->View()) != nullptr;
    EXPECT_EQ(isSpectrum, c.spectrum);
    EXPECT_EQ(isWavetable, !c.spectrum);
  }
  // Unpinning one harmonic turns the module back into dials.
  board->HandleMenuResult(Id(60), board_menu::kRemove);
  EXPECT_EQ(board->FindVisualModule("ADDITIVE / Harmonics"), nullptr);
  EXPECT_NE(board->FindVisualModule("WAVETABLE / Wavetable"), nullptr);
}

TEST_F(PerformanceBoardGroupsTest, TheFmRackShowsAWholeMatrixAsTheRoutingGrid) {
  // A source rack without the compact FM rack: on the FM source's own rack that rack shows the
  // matrix instead.
  auto board = std::make_unique<PerformanceBoard>(juce::File(), false, false, 0);
  board->SetPatch(board_test::SanitizedPatch());
  // Pins the complete matrix 46..57 on a board built with a last constructor argument of 0.
  for (int id = 46; id <= 57; ++id) board->Pin(Id(id));
  board->setSize(1200, 800);
  const PerformanceBoard::VisualModule* module = board->FindVisualModule("FM / Operator routing");
  ASSERT_NE(module, nullptr);
  ASSERT_NE(module->fmRouting, nullptr);
  EXPECT_EQ(module->View(), module->fmRouting.get());
  EXPECT_TRUE(board->isParentOf(module->View()));
}

// The ids are written as 86 then 85, but they are reported in ascending order, 85 then 86. Feeding
// the same patch again reports nothing, because nothing differs from the current patch. Once
// onPatchEdit is set, a call produces exactly one patch callback and no per-control callbacks.
TEST_F(PerformanceBoardGroupsTest, VisualEditsReachTheOwnerControlByControl) {
  auto board = BoardWith({85, 86, 87, 88});
  std::vector<int> changed;
  board->onControlChange = [&changed](dsp::ControlId id, float) { changed.push_back(id); };
  dsp::Patch edited = board->CurrentPatch();
  dsp::WriteControl(edited, Id(86), 0.5f);
  dsp::WriteControl(edited, Id(85), 0.2f);
  board->EditVisual(edited);
  EXPECT_EQ(changed, (std::vector<int>{85, 86}));
  changed.clear();
  board->EditVisual(edited);
  EXPECT_TRUE(changed.empty());
  int patches = 0;
  board->onPatchEdit = [&patches](const dsp::Patch&) { ++patches; };
  board->EditVisual(edited);
  EXPECT_EQ(patches, 1);
  EXPECT_TRUE(changed.empty());
}

// Only the amp envelope's own pinned ids 85 and 86 come back for that module, not id 9, which was
// pinned into another group. The box board's unnamed section yields no ids.
TEST_F(PerformanceBoardGroupsTest, ModuleControlIdsSkipFixedControls) {
  const auto board = BoardWith({85, 86, 9});
  EXPECT_EQ(AsInts(board->ModuleControlIds("SUBTRACTIVE / Amp envelope")),
            (std::vector<int>{85, 86}));
  EXPECT_TRUE(BoxBoard()->ModuleControlIds("").empty());
}

}  // namespace
}  // namespace vantorel::desktop
