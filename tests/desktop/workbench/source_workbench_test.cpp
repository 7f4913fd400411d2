/*
 * Drives SourceWorkbench through the WorkbenchTest fixture: SetPatch resolves a source with
 * ResolveWorkbenchSource, builds that source's groups and rack, and rebuilds only when the shown
 * source changes. Edits from tiles, rack dials, locks, dice and effect toggles leave through
 * onPatchEdit with a label, or change the workbench's own patch copy when no owner is set. Layout
 * state, fold flags and sizes keyed by source/group/tile, is read from and written to a layout
 * file. A rebuild or restore asked for inside an edit handler waits until pending messages are
 * delivered, and areas, the rack and detail mode decide which groups are visible.
 */
#include "desktop/workbench/source_workbench.h"

#include <gtest/gtest.h>

#include "desktop/design/component_random.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/workbench/workbench_test_support.h"
#include "dsp/control_access.h"
#include "dsp/random_locks.h"
#include "dsp/tempo_sync.h"
#include "learn/patch_randomiser.h"

#include <cmath>

namespace vantorel::desktop {
namespace {

using workbench_test::PatchFor;
using workbench_test::WorkbenchTest;

// Returns the groups' keys in the workbench's order, each prefixed with the source index, as in
// "1/op-0".
std::vector<std::string> Keys(const SourceWorkbench& workbench) {
  std::vector<std::string> keys;
  for (const auto& group : workbench.Groups()) keys.push_back(group->key);
  return keys;
}

// Tile keys extend their group's key, as in "0/source/control-158".
std::vector<std::string> TileKeys(const WorkbenchGroup& group) {
  std::vector<std::string> keys;
  for (const auto& tile : group.tiles) keys.push_back(tile->key);
  return keys;
}

TEST(SourceWorkbenchRules, ResolvesTheRequestedSource) {
  dsp::Patch fm = PatchFor(dsp::Architecture::Fm);
  dsp::Patch silentHybrid = PatchFor(dsp::Architecture::Hybrid);
  for (const dsp::ControlId weight :
       {dsp::ControlId{69}, dsp::ControlId{70}, dsp::ControlId{71}, dsp::ControlId{204}})
    dsp::WriteControl(silentHybrid, weight, 0.0f);
  dsp::Patch additiveHybrid = silentHybrid;
  dsp::WriteControl(additiveHybrid, dsp::ControlId{71}, 0.5f);
  dsp::Patch routedHybrid = silentHybrid;
  routedHybrid.route.engine[3].enabled = true;
  routedHybrid.route.engine[3].source = dsp::EngineSignalSource::WavetableAudio;
  dsp::Patch subtractive = PatchFor(dsp::Architecture::Subtractive);
  subtractive.route.engine[0].enabled = true;
  subtractive.route.engine[0].source = dsp::EngineSignalSource::FmAudio;
  struct Case {
    const char* name;
    const dsp::Patch* patch;
    std::size_t requested;
    std::size_t shown;
  };
  // A request of 3 asks for the first source the patch sounds: FM answers 1, a hybrid with every
  // weight at zero falls back to 0, a hybrid picks 2 once control 71 has weight and 4 once a route
  // carries wavetable audio; 9 clamps to 4, and an explicit 2 is kept.
  const Case cases[] = {
      {"fm asks for the first active", &fm, 3, 1},
      {"silent hybrid", &silentHybrid, 3, 0},
      {"hybrid with additive weight", &additiveHybrid, 3, 2},
      {"hybrid with a routed wavetable", &routedHybrid, 3, 4},
      {"subtractive answers at once", &subtractive, 3, 0},
      {"past the wavetable", &fm, 9, 4},
      {"explicit source stands", &fm, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveWorkbenchSource(*c.patch, c.requested), c.shown);
  }
  // A route on engine slot 3 that carries wavetable audio counts as routing source 4, not 3, and
  // index 7 is not routed.
  EXPECT_TRUE(performance::Routed(routedHybrid, 4));
  EXPECT_FALSE(performance::Routed(routedHybrid, 3));
  EXPECT_FALSE(performance::Routed(routedHybrid, 7));
}

TEST(SourceWorkbenchRules, GroupAreasAndRanks) {
  struct Case {
    const char* id;
    int area;
  };
  // Areas by the table: 0 for the source groups and mixer, 1 for filters, 2 envelopes, 3 sends, 4
  // motion, 6 the mix strips, 7 effects.
  const Case cases[] = {
      {"source", 0},          {"op-2", 0},      {"mixer", 0},    {"filter", 1},
      {"filter-envelope", 1}, {"envelopes", 2}, {"sends", 3},    {"motion", 4},
      {"all-mix", 6},         {"mix-strip", 6}, {"fx-delay", 7}, {"fx-output", 7}};
  for (const Case& c : cases) EXPECT_EQ(WorkbenchGroupArea(c.id), c.area) << c.id;
  // Detail ranks order operators by index and give "2/unknown" a rank of 2; effects ranks put
  // delay at 0 and the output colour at 3.
  EXPECT_LT(WorkbenchDetailRank("1/op-0"), WorkbenchDetailRank("1/op-1"));
  EXPECT_EQ(WorkbenchDetailRank("2/unknown"), 2);
  EXPECT_EQ(WorkbenchEffectsRank("0/fx-delay"), 0);
  EXPECT_EQ(WorkbenchEffectsRank("0/fx-output"), 3);
}

TEST_F(WorkbenchTest, BuildsEachSourcesGroupsInRecipeOrder) {
  struct Case {
    std::size_t source;
    dsp::Architecture architecture;
    std::vector<std::string> keys;
  };
  // Every source lists envelopes, filter, filter-envelope and sends before its own groups, then
  // motion, mixer and the four effects in fixed order.
  const auto with = [](const std::string& s, std::vector<std::string> own) {
    std::vector<std::string> keys = {s + "/envelopes", s + "/filter", s + "/filter-envelope",
                                     s + "/sends"};
    for (const auto& id : own) keys.push_back(s + "/" + id);
    for (const char* id : {"motion", "mixer", "fx-chorus", "fx-delay", "fx-reverb", "fx-output"})
      keys.push_back(s + "/" + id);
    return keys;
  };
  const Case cases[] = {
      {0, dsp::Architecture::Subtractive, with("0", {"source", "oscillator-2", "wave-blend"})},
      {1, dsp::Architecture::Fm, with("1", {"op-0", "op-1", "op-2", "op-3", "fm-matrix"})},
      {2, dsp::Architecture::Additive, with("2", {"source", "harmonic-motion"})},
      {4, dsp::Architecture::Hybrid, with("4", {"source"})},
  };
  SourceWorkbench& bench = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    bench.SetPatch(PatchFor(c.architecture), c.source);
    EXPECT_EQ(bench.ShownSource(), c.source);
    EXPECT_EQ(Keys(bench), c.keys);
    // Each source gets three effect editors.
    EXPECT_EQ(bench.EffectEditors().size(), 3u);
    for (const auto& group : bench.Groups()) {
      // Only mixer and wave-blend start folded, and every group carries component tools.
      const bool closed = group->Id() == "mixer" || group->Id() == "wave-blend";
      EXPECT_EQ(group->open, !closed) << group->key;
      EXPECT_TRUE(group->componentTools) << group->key;
    }
  }
}

TEST_F(WorkbenchTest, GroupTitlesAndTileKeysFollowTheSource) {
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
  // The title joins the architecture and the group's name with " / ", and each tile key extends
  // the group key.
  EXPECT_EQ(Group("source").title, "SUBTRACTIVE / OSCILLATOR 1");
  EXPECT_EQ(
      TileKeys(Group("source")),
      (std::vector<std::string>{"0/source/osc-1", "0/source/control-158", "0/source/control-159",
                                "0/source/control-160", "0/source/control-7"}));
  EXPECT_EQ(TileKeys(Group("motion")),
            (std::vector<std::string>{"0/motion/control-186", "0/motion/control-187",
                                      "0/motion/control-8", "0/motion/timing", "0/motion/hint"}));
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  EXPECT_EQ(Group("op-2").title, "FM / OPERATOR 3");
  EXPECT_EQ(TileKeys(Group("op-2")),
            (std::vector<std::string>{"1/op-2/operator-curve", "1/op-2/control-32",
                                      "1/op-2/control-33", "1/op-2/control-34"}));
  // The FM matrix holds twelve tiles, the first for control 46.
  EXPECT_EQ(Group("fm-matrix").tiles.size(), 12u);
  EXPECT_EQ(Group("fm-matrix").tiles.front()->key, "1/fm-matrix/control-46");
  bench.SetPatch(PatchFor(dsp::Architecture::Hybrid), 4);
  EXPECT_EQ(TileKeys(Group("sends")),
            (std::vector<std::string>{"4/sends/control-220", "4/sends/control-219",
                                      "4/sends/reverb-send-enable", "4/sends/delay-send-enable"}));
  EXPECT_EQ(TileKeys(Group("filter-envelope")).back(), "4/filter-envelope/control-218");
  EXPECT_EQ(TileKeys(Group("source")),
            (std::vector<std::string>{"4/source/control-202", "4/source/control-203",
                                      "4/source/control-225"}));
  ASSERT_NE(Numeric(dsp::ControlId{220}), nullptr);
  // The slider of control 220 in source 4's sends carries accent 3 in its vantorelSourceAccent
  // property.
  EXPECT_EQ(static_cast<int>(
                Numeric(dsp::ControlId{220})->slider.getProperties()["vantorelSourceAccent"]),
            3);
  EXPECT_EQ(Group("fx-output").title, "OUTPUT COLOUR / ADDITIONAL SETTINGS");
  EXPECT_EQ(Group("mixer").title, "SOURCE / TONE + BLEND");
}

TEST_F(WorkbenchTest, SameSourceRefreshesWithoutRebuildingAndASourceChangeResets) {
  // A 400-high view leaves room to scroll, so remembered positions are above zero.
  SourceWorkbench& bench = Make(1400, 400);
  Record();
  const dsp::Patch fm = PatchFor(dsp::Architecture::Fm);
  bench.SetPatch(fm, 1);
  // Handing over the same patch and source again refreshes in place: BuildCount stays 1 and no
  // edit is reported.
  bench.SetPatch(fm, 1);
  EXPECT_EQ(bench.BuildCount(), 1u);
  EXPECT_TRUE(edits.empty());
  bench.FocusGroup("fm-matrix");
  EXPECT_TRUE(bench.Detail());
  const int remembered = bench.View().getViewPositionY();
  EXPECT_GT(remembered, 0);
  // A source change rebuilds, leaves detail mode and keeps the old position under source 1 and the
  // area; the new source scrolls to its own memory.
  bench.SetPatch(fm, 2);
  EXPECT_EQ(bench.BuildCount(), 2u);
  EXPECT_FALSE(bench.Detail());
  EXPECT_EQ(bench.ScrollMemory(1, bench.Area()), remembered);
  EXPECT_EQ(bench.View().getViewPositionY(), bench.ScrollMemory(2, bench.Area()));
  bench.SetPatch(fm, 1);
  // Back on the rack, which is shorter: the remembered place is kept and scrolled to as far as
  // the content allows.
  EXPECT_EQ(bench.ScrollMemory(1, bench.Area()), remembered);
  // Back on source 1 the rack shows, so the view goes only as far as content height minus view
  // height, floored at 0, while the remembered value is kept whole.
  const int furthest = std::max(0, bench.Content().getHeight() - bench.View().getHeight());
  EXPECT_EQ(bench.View().getViewPositionY(), std::min(remembered, furthest));
  EXPECT_TRUE(edits.empty());
}

TEST_F(WorkbenchTest, WriteSwitchesTheFilterOnAndSnapsSyncedControls) {
  SourceWorkbench& bench = Make();
  Record();
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  patch.mix.engine[1].filter_enabled = false;
  patch.tempo.control[147] = 17;  // 1/4
  const float time = dsp::ReadControl(patch, dsp::ControlId{147});
  bench.SetPatch(patch, 1);
  // Writing the cutoff, control 100, of a source whose filter is off also switches that source's
  // filter on.
  bench.Write(dsp::ControlId{100}, 1200.0f);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].patch.mix.engine[1].filter_enabled);
  EXPECT_FLOAT_EQ(dsp::ReadControl(edits[0].patch, dsp::ControlId{100}), 1200.0f);
  // An edit to source 1 must not switch engine 0's filter on.
  EXPECT_FALSE(edits[0].patch.mix.engine[0].filter_enabled && !patch.mix.engine[0].filter_enabled);
  bench.Write(dsp::ControlId{147}, 1.0f);  // one second at 120 BPM: a half note
  ASSERT_EQ(edits.size(), 2u);
  // A synced control snaps to NearestTempoDivision at the patch BPM, moving away from division 17,
  // while ReadControl still returns the value it gave before the write.
  EXPECT_EQ(edits[1].patch.tempo.control[147],
            dsp::NearestTempoDivision(dsp::ControlId{147}, 1.0f, patch.performance.bpm));
  EXPECT_NE(edits[1].patch.tempo.control[147], 17);
  EXPECT_FLOAT_EQ(dsp::ReadControl(edits[1].patch, dsp::ControlId{147}), time);
}

TEST_F(WorkbenchTest, RefreshesAndObservationsNeverReportAnEdit) {
  SourceWorkbench& bench = Make();
  Record();
  dsp::Patch patch = PatchFor(dsp::Architecture::Subtractive);
  bench.SetPatch(patch, 0);
  SourceNumeric* level = Numeric(dsp::ControlId{158});
  ASSERT_NE(level, nullptr);
  dsp::WriteControl(patch, dsp::ControlId{158}, 0.25f);
  // ObservePatch leaves the slider where it was; only SetPatch moves it to 0.25, and neither
  // reports an edit.
  bench.ObservePatch(patch);
  EXPECT_NE(level->slider.getValue(), 0.25);
  bench.SetPatch(patch, 0);
  EXPECT_DOUBLE_EQ(level->slider.getValue(), 0.25);
  EXPECT_TRUE(edits.empty());
}

TEST_F(WorkbenchTest, FocusRulesMoveAreasAndDetail) {
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Additive), 2);
  // Areas clamp to 0 through 7: 9 gives 7, and -2 below gives 0.
  bench.FocusArea(9);
  EXPECT_EQ(bench.Area(), 7);
  EXPECT_TRUE(Group("fx-delay").isVisible());
  EXPECT_FALSE(Group("source").isVisible());
  bench.FocusArea(3);
  EXPECT_EQ(bench.Area(), 3);
  // Focusing a group enters detail mode in that group's area, 0 for harmonic-motion.
  bench.FocusGroup("harmonic-motion");
  EXPECT_TRUE(bench.Detail());
  EXPECT_EQ(bench.Area(), 0);
  bench.FocusArea(3);
  // Focusing an area leaves detail mode.
  bench.FocusArea(-2);
  EXPECT_EQ(bench.Area(), 0);
  EXPECT_FALSE(bench.Detail());
  const int y = bench.View().getViewPositionY();
  // An unknown group changes neither the scroll position nor the area.
  bench.FocusGroup("no-such-group");
  EXPECT_EQ(bench.View().getViewPositionY(), y);
  EXPECT_EQ(bench.Area(), 0);
  // Focusing a folded group opens it.
  WorkbenchGroup& mixer = Group("mixer");
  EXPECT_FALSE(mixer.open);
  bench.FocusGroup("mixer");
  EXPECT_TRUE(mixer.open);
  const int furthest = bench.Content().getHeight() - bench.View().getHeight();
  // The focused group lands 6 pixels below the view's top edge, clamped between 0 and the furthest
  // scroll.
  EXPECT_EQ(bench.View().getViewPositionY(), std::min(std::max(0, mixer.getY() - 6), furthest));
  EXPECT_GT(bench.View().getViewPositionY(), 0);
}

TEST_F(WorkbenchTest, ArrangementCentresTheDetailColumnAndStacksTheFmMap) {
  struct Case {
    int width;
    int margin;
  };
  // Content is 14 pixels narrower than the workbench, and the detail sculpture is 1180 wide: 1194
  // leaves no margin, and 1400 centres it with (1386 - 1180) / 2 = 103.
  for (const Case c : {Case{1194, 0}, Case{1400, 103}}) {
    SourceWorkbench& bench = Make(c.width, 900);
    bench.SetPatch(PatchFor(dsp::Architecture::Additive), 2);
    ShowDetail();
    EXPECT_EQ(bench.Sculpture().getX(), c.margin) << c.width;
    EXPECT_EQ(bench.Sculpture().getWidth(), c.width == 1194 ? 1180 : 1180);
  }
  SourceWorkbench& bench = Make(914, 600);
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  // The FM routing map shows only in detail mode.
  EXPECT_FALSE(bench.RoutingMap().isVisible());
  ShowDetail();
  EXPECT_TRUE(bench.RoutingMap().isVisible());
  // In a 900-wide content the map spans the full width, and the operator groups start 4 pixels
  // under it, 201 + 120 + 4 = 325, side by side.
  EXPECT_EQ(bench.RoutingMap().getBounds(), juce::Rectangle<int>(0, 201, 900, 120));
  EXPECT_EQ(Group("op-0").getY(), 325);
  EXPECT_EQ(Group("op-1").getY(), 325);
  EXPECT_GT(Group("op-1").getX(), Group("op-0").getRight());
  EXPECT_GE(bench.Content().getHeight(), bench.View().getHeight());
  SourceWorkbench& narrow = Make(120, 600);
  narrow.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  // Content is never narrower than 160, even in a 120-wide workbench.
  EXPECT_EQ(narrow.Content().getWidth(), 160);
}

TEST_F(WorkbenchTest, SubtractiveOscillatorsPairFromSevenHundredSixtyPixels) {
  // Make(c + 14) gives a content width of c: oscillators 1 and 2 share a row from 760 on and stack
  // at 759.
  for (const int c : {759, 760}) {
    SourceWorkbench& bench = Make(c + 14, 900);
    bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
    ShowDetail();
    const bool paired = Group("source").getY() == Group("oscillator-2").getY();
    EXPECT_EQ(paired, c == 760) << c;
  }
  SourceWorkbench& bench = Make(1400, 900);
  bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
  ShowDetail();
  // Folding oscillator 2 unpairs it even at full width.
  Group("oscillator-2").header.onClick();
  EXPECT_NE(Group("source").getY(), Group("oscillator-2").getY());
  // The subtractive detail layout is fixed: layout editing stays off and no handle shows, until
  // area 7 lifts the fixed layout.
  EXPECT_TRUE(bench.getProperties()["fixedInstrumentLayout"]);
  bench.SetLayoutEditing(true);
  EXPECT_FALSE(bench.EffectiveLayoutEditing());
  EXPECT_FALSE(Group("source").handle.isVisible());
  bench.FocusArea(7);
  EXPECT_TRUE(bench.EffectiveLayoutEditing());
  EXPECT_FALSE(bench.getProperties()["fixedInstrumentLayout"]);
}

TEST_F(WorkbenchTest, EffectsModePairsDelayWithReverbAndChorusWithTheNext) {
  SourceWorkbench& bench = Make(1200, 900);
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  // In effects area 7 the sculpture and the source groups are hidden.
  bench.FocusArea(7);
  EXPECT_FALSE(bench.Sculpture().isVisible());
  EXPECT_FALSE(Group("op-0").isVisible());
  WorkbenchGroup& delay = Group("fx-delay");
  WorkbenchGroup& reverb = Group("fx-reverb");
  WorkbenchGroup& chorus = Group("fx-chorus");
  WorkbenchGroup& output = Group("fx-output");
  // Delay and reverb share the first row with an 8-pixel gap and equal heights; chorus and output
  // share a lower row.
  EXPECT_EQ(delay.getPosition(), juce::Point<int>(0, 0));
  EXPECT_EQ(reverb.getY(), 0);
  EXPECT_EQ(reverb.getX(), delay.getWidth() + 8);
  EXPECT_EQ(chorus.getY(), output.getY());
  EXPECT_GT(chorus.getY(), delay.getBottom());
  EXPECT_EQ(delay.getHeight(), reverb.getHeight());
}

TEST_F(WorkbenchTest, RestoredHugeSizesStayInsideTheContent) {
  SourceWorkbench& bench = Make(1400, 900);
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  juce::XmlElement element("Workbench");
  // Sizes at the largest int for two groups and one tile must be clamped, here to 2400, and must
  // not overflow when heights are added.
  for (const char* key : {"1/filter", "1/filter-envelope", "1/op-0/control-18"}) {
    auto* size = element.createNewChildElement("Size");
    size->setAttribute("key", key);
    size->setAttribute("w", "2147483647");
    size->setAttribute("h", "2147483647");
  }
  bench.RestoreLayout(element);
  ShowDetail();
  EXPECT_EQ(bench.LayoutState().size("1/filter"), (WorkbenchSize{2400, 2400}));
  EXPECT_TRUE(Group("filter").isVisible());
  for (const auto& group : bench.Groups()) {
    if (!group->isVisible()) continue;
    EXPECT_LE(group->getRight(), bench.Content().getWidth()) << group->key;
    EXPECT_GE(group->getWidth(), 0) << group->key;
    // A group holds at most its own stored height or its tiles' stored heights, never a sum that
    // wrapped around.
    EXPECT_GT(group->getHeight(), 0) << group->key;
    EXPECT_LT(group->getHeight(), 2 * 2400 + 100) << group->key;
  }
  const auto captured = bench.CaptureLayout();
  // Only the three restored sizes come back out.
  EXPECT_EQ(captured->getNumChildElements(), 3);
  // The restore wrote the file, so the next start reads it back.
  WorkbenchLayoutState reread;
  // RestoreLayout writes the layout file, so reading it afresh sees the clamped size.
  ReadWorkbenchLayoutFile(reread, LayoutFile());
  EXPECT_EQ(reread.size("1/op-0/control-18"), (WorkbenchSize{2400, 2400}));
}

TEST_F(WorkbenchTest, FoldsAndSizesSurviveARestart) {
  {
    SourceWorkbench& bench = Make();
    bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
    // The header click folds op-2, which starts open; the fold and the matrix size reach the file
    // when the workbench is reset.
    Group("op-2").header.onClick();
    bench.LayoutState().SetSize("1/fm-matrix", {700, 300});
    workbench.reset();
  }
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  EXPECT_FALSE(Group("op-2").open);
  EXPECT_EQ(Group("fm-matrix").AuthoredSize(), (WorkbenchSize{700, 300}));
  // ResetLayout drops stored sizes but keeps folds.
  bench.ResetLayout();
  EXPECT_FALSE(bench.LayoutState().HasSize("1/fm-matrix"));
  EXPECT_FALSE(Group("op-2").open);
}

// The owner may be half destroyed when the workbench goes: the file is written, the owner is not
// called.
TEST_F(WorkbenchTest, DestructionWritesTheFileWithoutCallingTheOwner) {
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  int calls = 0;
  bench.onLayoutChange = [&calls] { ++calls; };
  bench.LayoutState().SetFold("1/op-3", false);
  workbench.reset();
  EXPECT_EQ(calls, 0);
  // A closed fold is stored as F, the quoted key and 0.
  EXPECT_TRUE(LayoutFile().loadFileAsString().contains("F \"1/op-3\" 0"));
  // An ordinary save still tells the owner first.
  SourceWorkbench& next = Make();
  next.onLayoutChange = [&calls] { ++calls; };
  // Save calls onLayoutChange exactly once.
  next.Save();
  EXPECT_EQ(calls, 1);
}

// Dragging a layer weight to zero can move the owner to another source; the tile whose handler
// runs must outlive the handler.
TEST_F(WorkbenchTest, ASourceChangeFromAnEditHandlerRebuildsAfterTheHandler) {
  SourceWorkbench& bench = Make();
  dsp::Patch hybrid = PatchFor(dsp::Architecture::Hybrid);
  // With weight 69 at zero and 70 above 71, request 3 resolves to source 1.
  dsp::WriteControl(hybrid, dsp::ControlId{69}, 0.0f);
  dsp::WriteControl(hybrid, dsp::ControlId{70}, 0.6f);
  dsp::WriteControl(hybrid, dsp::ControlId{71}, 0.4f);
  bench.SetPatch(hybrid, 3);
  ASSERT_EQ(bench.ShownSource(), 1u);
  // The handler repeats request 3, which resolves to source 2 once control 70 is zero.
  bench.onPatchEdit = [&bench](const dsp::Patch& p) { bench.SetPatch(p, 3); };
  SourceNumeric* weight = Numeric(dsp::ControlId{70});
  ASSERT_NE(weight, nullptr);
  bool handlerFinished = false;
  const auto previous = weight->slider.onValueChange;
  // Wraps the slider's handler so the checks run while the original handler is still on the stack.
  weight->slider.onValueChange = [&, previous] {
    previous();
    // Still inside the slider's handler: the tile and its numeric control are alive.
    EXPECT_EQ(Numeric(dsp::ControlId{70}), weight);
    EXPECT_TRUE(bench.RebuildPending());
    handlerFinished = true;
  };
  weight->slider.setValue(0.0, juce::sendNotificationSync);
  EXPECT_TRUE(handlerFinished);
  // Until messages are delivered the old source stays shown, yet the patch copy already holds the
  // edit.
  EXPECT_EQ(bench.ShownSource(), 1u);
  EXPECT_FLOAT_EQ(dsp::ReadControl(bench.PatchCopy(), dsp::ControlId{70}), 0.0f);
  synthetic::DeliverPendingMessages();
  EXPECT_FALSE(bench.RebuildPending());
  // After delivery the rebuild has run: source 2 shows, so the numeric for 70 is gone and one for
  // 71 exists.
  EXPECT_EQ(bench.ShownSource(), 2u);
  EXPECT_EQ(Numeric(dsp::ControlId{70}), nullptr);
  ASSERT_NE(Numeric(dsp::ControlId{71}), nullptr);
}

TEST_F(WorkbenchTest, EffectToggleBypassesAndItsCaptionFollows) {
  SourceWorkbench& bench = Make();
  Record();
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  patch.fx.delay_enabled = true;
  bench.SetPatch(patch, 1);
  // The toggle's ID joins the group key and "enable".
  auto* toggle = dynamic_cast<juce::TextButton*>(Group("fx-delay").EffectToggle());
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->getComponentID(), "1/fx-delay/enable");
  EXPECT_EQ(toggle->getButtonText(), "On");
  toggle->onClick();
  ASSERT_EQ(edits.size(), 1u);
  // Bypass and Enable labels name the effect, and the button reads On or Off once SetPatch feeds
  // the edit back.
  EXPECT_EQ(edits[0].label, "Bypass DELAY");
  EXPECT_FALSE(edits[0].patch.fx.delay_enabled);
  bench.SetPatch(edits[0].patch, 1);
  EXPECT_EQ(toggle->getButtonText(), "Off");
  EXPECT_FALSE(toggle->getToggleState());
  toggle->onClick();
  EXPECT_EQ(edits.back().label, "Enable DELAY");
  EXPECT_TRUE(edits.back().patch.fx.delay_enabled);
}

TEST_F(WorkbenchTest, SendButtonsFlipTheirLayerFlagsAndCaptions) {
  SourceWorkbench& bench = Make();
  Record();
  bench.SetPatch(PatchFor(dsp::Architecture::Additive), 2);
  // tiles[2] of sends is the reverb send toggle; flipping it leaves the delay send on.
  auto& reverb = dynamic_cast<juce::TextButton&>(Group("sends").tiles[2]->Control());
  EXPECT_EQ(reverb.getButtonText(), "REVERB SEND ON");
  reverb.onClick();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_FALSE(edits[0].patch.mix.engine[2].reverb_send_enabled);
  EXPECT_TRUE(edits[0].patch.mix.engine[2].delay_send_enabled);
  bench.SetPatch(edits[0].patch, 2);
  EXPECT_EQ(reverb.getButtonText(), "REVERB SEND OFF");
}

TEST_F(WorkbenchTest, SectionLockBlocksTheDiceAndLabelsItsEdits) {
  SourceWorkbench& bench = Make();
  Record();
  dsp::Patch patch = PatchFor(dsp::Architecture::Additive);
  bench.SetPatch(patch, 2);
  WorkbenchGroup& shape = Group("source");
  EXPECT_EQ(shape.lock.getButtonText(), "LOCK");
  // Locking labels the edit with the group's title and sets the section lock for source 2, section
  // 0.
  shape.lock.onClick();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].label, "Lock ADDITIVE / SPECTRAL SHAPE");
  EXPECT_TRUE(dsp::SectionRandomLock(edits[0].patch, 2, 0, false));
  bench.SetPatch(edits[0].patch, 2);
  EXPECT_EQ(shape.lock.getButtonText(), "LOCKED");
  EXPECT_FALSE(shape.dice.isEnabled());
  // A locked section disables the dice, so its click adds no edit.
  shape.dice.onClick();
  EXPECT_EQ(edits.size(), 1u);
  shape.lock.onClick();
  EXPECT_EQ(edits.back().label, "Unlock ADDITIVE / SPECTRAL SHAPE");
  // Only the additive source group carries a section lock.
  bench.SetPatch(patch, 4);
  // Source 4's source group has no lockQuery yet keeps its lock button visible.
  EXPECT_FALSE(static_cast<bool>(Group("source").lockQuery));
  EXPECT_TRUE(Group("source").lock.isVisible());
}

TEST_F(WorkbenchTest, ComponentLockAndDiceActOnTheGroupsControls) {
  SourceWorkbench& bench = Make();
  Record();
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  bench.SetPatch(patch, 1);
  WorkbenchGroup& op = Group("op-1");
  const std::vector<dsp::ControlId> controls = op.Controls();
  ASSERT_FALSE(controls.empty());
  EXPECT_TRUE(op.dice.isEnabled());
  // Two dice clicks give two different patches, both unlike the starting one.
  op.dice.onClick();
  op.dice.onClick();
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].label, "Randomize FM / OPERATOR 2");
  EXPECT_NE(edits[0].patch, patch);
  EXPECT_NE(edits[0].patch, edits[1].patch);
  // The lock marks every control the group lists as locked, and a second click unlocks them all.
  op.lock.onClick();
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[2].label, "Lock FM / OPERATOR 2");
  EXPECT_TRUE(component_random::AllLocked(edits[2].patch, controls));
  bench.SetPatch(edits[2].patch, 1);
  EXPECT_EQ(op.lock.getButtonText(), "LOCKED");
  EXPECT_FALSE(op.dice.isEnabled());
  op.lock.onClick();
  EXPECT_EQ(edits.back().label, "Unlock FM / OPERATOR 2");
  EXPECT_FALSE(component_random::AllLocked(edits.back().patch, controls));
}

TEST_F(WorkbenchTest, WithoutOwnerCallbacksEditsApplyToTheWorkbench) {
  // Without Record no owner callback is set, so the toggle and Write below change the workbench's
  // own patch copy.
  SourceWorkbench& bench = Make();
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  patch.fx.chorus_enabled = true;
  bench.SetPatch(patch, 1);
  Group("fx-chorus").EffectToggle()->getProperties();
  dynamic_cast<juce::Button*>(Group("fx-chorus").EffectToggle())->onClick();
  EXPECT_FALSE(bench.PatchCopy().fx.chorus_enabled);
  bench.Write(dsp::ControlId{19}, 0.3f);
  EXPECT_FLOAT_EQ(dsp::ReadControl(bench.PatchCopy(), dsp::ControlId{19}), 0.3f);
}

TEST_F(WorkbenchTest, VibratoTimingWritesTheRatesDivision) {
  SourceWorkbench& bench = Make();
  Record();
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  // tiles[2] of motion is the timing box; id 1 is free running, and the loop finds the id of 1/4
  // by its text.
  auto& timing = dynamic_cast<juce::ComboBox&>(Group("motion").tiles[2]->Control());
  EXPECT_EQ(timing.getSelectedId(), 1);
  EXPECT_EQ(timing.getItemText(0), "FREE / Hz");
  int quarter = 0;
  for (int i = 0; i < timing.getNumItems(); ++i)
    if (timing.getItemText(i) == "1/4") quarter = timing.getItemId(i);
  ASSERT_GT(quarter, 1);
  timing.setSelectedId(quarter, juce::sendNotificationSync);
  ASSERT_EQ(edits.size(), 1u);
  // Picking 1/4 stores its division in tempo.control[188]; going back to free stores 0.
  EXPECT_EQ(dsp::TempoLabel(edits[0].patch.tempo.control[188]), "1/4");
  bench.SetPatch(edits[0].patch, 1);
  EXPECT_EQ(timing.getSelectedId(), quarter);
  timing.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_EQ(edits.back().patch.tempo.control[188], 0);
}

TEST_F(WorkbenchTest, StoredFoldsOpenTheMixerButNeverCloseTheOutputColour) {
  // Stored folds: mixer open for source 1, output colour closed for sources 0 and 1.
  WorkbenchLayoutState stored;
  stored.SetFold("1/mixer", true);
  stored.SetFold("1/fx-output", false);
  stored.SetFold("0/fx-output", false);
  ASSERT_TRUE(WriteWorkbenchLayoutFile(stored, LayoutFile()));
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  // The mixer opens only for the source whose fold was stored, while the output colour stays open
  // despite its stored folds.
  EXPECT_TRUE(Group("mixer").open);
  EXPECT_TRUE(Group("fx-output").open);
  bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
  EXPECT_FALSE(Group("mixer").open);
  EXPECT_TRUE(Group("fx-output").open);
}

TEST_F(WorkbenchTest, BuildCarriesOldTileSizesToTheirNewGroups) {
  WorkbenchLayoutState stored;
  // Sizes stored under the filter group move to filter-envelope under the same tile, and the old
  // key is dropped.
  stored.SetSize("1/filter/control-106", {200, 58});
  stored.SetSize("2/filter/control-117", {210, 58});
  stored.SetSize("2/filter-envelope/control-117", {300, 60});
  ASSERT_TRUE(WriteWorkbenchLayoutFile(stored, LayoutFile()));
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  EXPECT_EQ(bench.LayoutState().size("1/filter-envelope/control-106"), (WorkbenchSize{200, 58}));
  EXPECT_FALSE(bench.LayoutState().HasSize("1/filter/control-106"));
  bench.SetPatch(PatchFor(dsp::Architecture::Additive), 2);
  // Where the filter-envelope key already has a size, that size wins over the moved one.
  EXPECT_EQ(bench.LayoutState().size("2/filter-envelope/control-117"), (WorkbenchSize{300, 60}));
  EXPECT_FALSE(bench.LayoutState().HasSize("2/filter/control-117"));
}

TEST_F(WorkbenchTest, HostTempoReachesTheEffectEditors) {
  SourceWorkbench& bench = Make();
  // A tempo set before SetPatch reaches editors built afterwards, and a later change reaches them
  // too.
  bench.SetHostTempo(90.0);
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  for (const EffectControls* editor : bench.EffectEditors()) EXPECT_EQ(editor->hostTempo, 90.0);
  bench.SetHostTempo(140.0);
  for (const EffectControls* editor : bench.EffectEditors()) EXPECT_EQ(editor->hostTempo, 140.0);
}

// Random sounds at random sizes: the workbench never reports an edit for a patch it is handed,
// keeps its groups inside its content and shows no value that is not a number.
TEST_F(WorkbenchTest, RandomPatchesAndSizesStayQuietAndInside) {
  SourceWorkbench& bench = Make();
  Record();
  const learn::PatchRandomizer randomizer;
  // Fixed seeds make each run draw the same patches and sizes; twenty-four rounds cycle the four
  // architectures.
  juce::Random random(20261214);
  const dsp::Architecture architectures[] = {dsp::Architecture::Subtractive, dsp::Architecture::Fm,
                                             dsp::Architecture::Additive,
                                             dsp::Architecture::Hybrid};
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const dsp::Patch patch = randomizer.Generate(static_cast<std::uint64_t>(round) * 7919u + 3u,
                                                 architectures[round % 4]);
    // Sizes include zero width and height, and sources 0 to 5 and areas -1 to 8 are drawn, so the
    // clamps are exercised too.
    bench.setSize(random.nextInt({0, 2401}), random.nextInt({0, 1601}));
    bench.SetPatch(patch, static_cast<std::size_t>(random.nextInt({0, 6})));
    if (round % 3 == 0) bench.FocusArea(random.nextInt({-1, 9}));
    EXPECT_TRUE(edits.empty());
    for (const auto& group : bench.Groups()) {
      if (!group->isVisible()) continue;
      EXPECT_GE(group->getX(), 0) << group->key;
      EXPECT_LE(group->getRight(), bench.Content().getWidth()) << group->key;
      for (const auto& tile : group->tiles) {
        if (tile->isVisible()) {
          // A visible tile must fit inside its group's width, since tile positions are relative to
          // the group.
          EXPECT_LE(tile->getRight(), group->getWidth()) << tile->key;
        }
      }
    }
    // Every numeric slider must hold a finite value.
    for (const SourceNumeric* numeric : bench.NumericControls())
      EXPECT_TRUE(std::isfinite(numeric->slider.getValue())) << numeric->control;
  }
}

TEST_F(WorkbenchTest, LayoutEditingShowsHandlesAndSavesWhenItEnds) {
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Additive), 2);
  ShowDetail();
  int changes = 0;
  bench.onLayoutChange = [&changes] { ++changes; };
  // Turning editing on shows handles on open groups and their tiles but does not yet call
  // onLayoutChange.
  bench.SetLayoutEditing(true);
  EXPECT_TRUE(bench.EffectiveLayoutEditing());
  WorkbenchGroup& shape = Group("source");
  EXPECT_TRUE(shape.handle.isVisible());
  EXPECT_TRUE(shape.tiles[0]->handle.isVisible());
  EXPECT_FALSE(Group("mixer").handle.isVisible());  // folded
  EXPECT_EQ(changes, 0);
  shape.handle.onBegin();
  // Dragging the handle sets the authored width to the width the group is actually given.
  shape.handle.onDrag({-100, 40});
  EXPECT_EQ(shape.AuthoredSize().w, shape.getWidth());
  // Ending a drag reports one change; leaving editing reports another and writes an S entry for
  // the group's size.
  shape.handle.onEnd();
  EXPECT_EQ(changes, 1);
  bench.SetLayoutEditing(false);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(shape.handle.isVisible());
  EXPECT_TRUE(LayoutFile().loadFileAsString().contains("S \"2/source\""));
}

TEST_F(WorkbenchTest, LocksFromAboveDisableTheGroupsLockAndDice) {
  SourceWorkbench& bench = Make();
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  // A panel lock on the FM source disables every source group's dice and lock, with a tooltip
  // naming the outer lock; the envelopes lock shows LOCKED.
  patch.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::FmSource)] = true;
  bench.SetPatch(patch, 1);
  WorkbenchGroup& op = Group("op-0");
  EXPECT_FALSE(op.dice.isEnabled());
  EXPECT_FALSE(op.lock.isEnabled());
  EXPECT_EQ(op.lock.getTooltip(), "Protected by a source, section or macro lock.");
  WorkbenchGroup& envelopes = Group("envelopes");
  EXPECT_FALSE(envelopes.lock.isEnabled());
  EXPECT_EQ(envelopes.lock.getButtonText(), "LOCKED");
  // Effect groups answer to the effects panel, not the source's.
  EXPECT_TRUE(Group("fx-delay").dice.isEnabled());
  // Moving the panel lock to Effects flips which groups are blocked: the effect groups lose dice
  // and lock, the operators get them back.
  patch.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::FmSource)] = false;
  patch.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::Effects)] = true;
  bench.SetPatch(patch, 1);
  EXPECT_FALSE(Group("fx-delay").dice.isEnabled());
  EXPECT_FALSE(Group("fx-delay").lock.isEnabled());
  EXPECT_TRUE(op.dice.isEnabled());
  EXPECT_EQ(op.lock.getTooltip(), "Lock only FM / OPERATOR 1 during variation.");
  // With every control of a group locked by a macro-free own lock, the button unlocks them.
  for (const dsp::ControlId id : op.Controls()) patch.lock.control[id] = true;
  // With each of the group's controls locked on its own, the button stays enabled and reads
  // LOCKED.
  bench.SetPatch(patch, 1);
  EXPECT_TRUE(op.lock.isEnabled());
  EXPECT_EQ(op.lock.getButtonText(), "LOCKED");
}

TEST_F(WorkbenchTest, WheelFromAnotherPanelScrollsTheWorkbench) {
  SourceWorkbench& bench = Make(1400, 500);
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  ShowDetail();
  juce::Component panel;
  panel.setSize(200, 200);
  // A downward wheel from a component outside the workbench scrolls its view down.
  juce::MouseWheelDetails wheel{};
  wheel.deltaY = -1.0f;
  ASSERT_EQ(bench.View().getViewPositionY(), 0);
  bench.ScrollFromPanel(synthetic::MouseAt(panel, {50.0f, 50.0f}, {}), wheel);
  EXPECT_GT(bench.View().getViewPositionY(), 0);
}

TEST_F(WorkbenchTest, ALayoutRestoredFromAnEditHandlerWaitsForTheHandler) {
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  juce::XmlElement element("Workbench");
  auto* fold = element.createNewChildElement("Fold");
  fold->setAttribute("key", "1/op-1");
  fold->setAttribute("open", 0);
  const WorkbenchGroup* before = &Group("op-1");
  int saves = 0;
  bench.onLayoutChange = [&saves] { ++saves; };
  // Restoring inside the handler must not destroy the group under it; both the rebuild and the
  // save wait for message delivery.
  bench.onPatchEdit = [&](const dsp::Patch& p) {
    bench.RestoreLayout(element);
    EXPECT_EQ(&Group("op-1"), before);  // nothing destroyed under the running handler
    bench.SetPatch(p, 1);
  };
  bench.Write(dsp::ControlId{19}, 0.5f);
  // No save yet; after delivery one save, op-1 folded by the restored element, the source
  // unchanged and the edit kept.
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(bench.RebuildPending());
  synthetic::DeliverPendingMessages();
  EXPECT_FALSE(bench.RebuildPending());
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(Group("op-1").open);
  EXPECT_EQ(bench.ShownSource(), 1u);
  EXPECT_FLOAT_EQ(dsp::ReadControl(bench.PatchCopy(), dsp::ControlId{19}), 0.5f);
}

// Shared rows hold k numbers while the group's tile width is at least (minimum + 6) x k - 6.
TEST_F(WorkbenchTest, SharedNumberRowsBreakAtTheirMinimumWidths) {
  struct Case {
    dsp::Architecture architecture;
    std::size_t source;
    const char* group;
    std::size_t first;  // the first number tile
    int count;
    int avail;
  };
  // By the rule above the minimum width is (avail + 6) / k - 6: op-0 gives (348 + 6) / 3 - 6 =
  // 112, fm-matrix 126, additive source 142, harmonic-motion (290 + 6) / 2 - 6 = 142, subtractive
  // source 150.
  const Case cases[] = {
      {dsp::Architecture::Fm, 1, "op-0", 1, 3, 348},
      {dsp::Architecture::Fm, 1, "fm-matrix", 0, 3, 390},
      {dsp::Architecture::Additive, 2, "source", 0, 3, 438},
      {dsp::Architecture::Additive, 2, "harmonic-motion", 0, 2, 290},
      {dsp::Architecture::Subtractive, 0, "source", 1, 2, 306},
  };
  SourceWorkbench& bench = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    bench.SetPatch(PatchFor(c.architecture), c.source);
    WorkbenchGroup& group = Group(c.group);
    for (const int avail : {c.avail - 1, c.avail}) {
      // Each threshold is tried one pixel short and exactly; the group is built 16 pixels wider
      // than avail.
      group.BuildLayout(avail + 16, 0);
      int sameRow = 0;
      for (int k = 0; k < c.count; ++k)
        if (group.tiles[c.first + static_cast<std::size_t>(k)]->getY() ==
            group.tiles[c.first]->getY())
          ++sameRow;
      // At the threshold all k tiles share the first one's row; one pixel short, none of the
      // others does.
      EXPECT_EQ(sameRow, avail == c.avail ? c.count : 1) << avail;
    }
  }
}

TEST_F(WorkbenchTest, OpensOnTheRackAndTheToggleSwitchesToTheGroups) {
  SourceWorkbench& bench = Make(1400, 900);
  Record();
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  patch.mix.engine[1].filter_enabled = false;
  bench.SetPatch(patch, 1);
  // The rack is built for the shown source and is visible at once in instrument mode.
  PerformanceBoard* rack = bench.Rack();
  ASSERT_NE(rack, nullptr);
  EXPECT_EQ(rack->getComponentID(), "source-instrument-rack");
  EXPECT_EQ(rack->SourceIndex(), 1);
  EXPECT_FALSE(rack->IsBoxMode());
  EXPECT_TRUE(rack->isVisible());
  // The sculpture keeps to its strip above the rack, and the rack takes the height it asks for.
  EXPECT_TRUE(bench.Sculpture().Compact());
  // The compact sculpture takes a 106-pixel strip; the rack starts 6 below at 112 with its
  // preferred height.
  EXPECT_EQ(bench.Sculpture().getBounds(), juce::Rectangle<int>(0, 0, 1386, 106));
  EXPECT_EQ(rack->getBounds(),
            juce::Rectangle<int>(0, 112, 1386, rack->PreferredHeight(1386, true)));
  EXPECT_GT(rack->getHeight(), 0);
  for (const auto& group : bench.Groups()) EXPECT_FALSE(group->isVisible()) << group->key;
  EXPECT_EQ(bench.Toggle().getButtonText(), "Detailed settings");
  EXPECT_EQ(bench.Toggle().getComponentID(), "source-rack-precision");
  // The toggle enters detail mode: rack hidden, sculpture grown to 195, groups shown, text "Back
  // to synth".
  bench.Toggle().onClick();
  EXPECT_TRUE(bench.Detail());
  EXPECT_FALSE(rack->isVisible());
  EXPECT_FALSE(bench.Sculpture().Compact());
  EXPECT_EQ(bench.Sculpture().getHeight(), 195);
  EXPECT_TRUE(Group("op-0").isVisible());
  EXPECT_EQ(bench.Toggle().getButtonText(), "Back to synth");
  bench.Toggle().onClick();
  EXPECT_FALSE(bench.Detail());
  EXPECT_TRUE(rack->isVisible());
  // Area 7 hides both the toggle and the rack; ShowInstrument brings the same rack back.
  bench.FocusArea(7);
  EXPECT_FALSE(bench.Toggle().isVisible());
  EXPECT_FALSE(rack->isVisible());
  bench.ShowInstrument();
  EXPECT_TRUE(rack->isVisible());
  EXPECT_EQ(bench.Rack(), rack);  // nothing was rebuilt on the way
  EXPECT_TRUE(edits.empty());
}

TEST_F(WorkbenchTest, TheRackPinsTheShownSourcesControlsAndFollowsThePatch) {
  struct Case {
    std::size_t source;
    dsp::Architecture architecture;
    std::vector<int> pinned;
    std::vector<int> absent;
  };
  // For each source, the controls that must be pinned to the rack and those that must not be.
  const Case cases[] = {
      {0, dsp::Architecture::Subtractive, {2, 7, 69, 89, 90, 158, 187}, {0, 73, 100, 131}},
      {1, dsp::Architecture::Fm, {18, 57, 70, 74, 100, 201}, {0, 73, 75, 89}},
      {2, dsp::Architecture::Additive, {58, 62, 71, 111, 191}, {131, 135, 75}},
      {4, dsp::Architecture::Hybrid, {202, 205, 212, 219, 220, 225}, {204, 221, 224, 89}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    SourceWorkbench& bench = Make(1000, 700);
    dsp::Patch patch = PatchFor(c.architecture);
    // Each source's filter cutoff is written as 700 first, then as 2400.
    const dsp::ControlId cutoff = performance::kFilterStarts[c.source];
    dsp::WriteControl(patch, cutoff, 700.0f);
    bench.SetPatch(patch, c.source);
    ASSERT_NE(bench.Rack(), nullptr);
    EXPECT_EQ(bench.Rack()->SourceIndex(), static_cast<int>(c.source));
    for (const int id : c.pinned) EXPECT_TRUE(bench.Rack()->IsPinned(dsp::ControlId(id))) << id;
    for (const int id : c.absent) EXPECT_FALSE(bench.Rack()->IsPinned(dsp::ControlId(id))) << id;
    // A new patch reaches the rack's dials without a rebuild.
    const PerformanceBoard::Control* dial = bench.Rack()->Find(cutoff);
    ASSERT_NE(dial, nullptr);
    EXPECT_NEAR(dial->dial.getValue(), 700.0, 1.0);
    dsp::WriteControl(patch, cutoff, 2400.0f);
    // The second SetPatch moves the dial without a rebuild.
    bench.SetPatch(patch, c.source);
    EXPECT_EQ(bench.BuildCount(), 1u);
    EXPECT_NEAR(bench.Rack()->Find(cutoff)->dial.getValue(), 2400.0, 1.0);
  }
}

TEST_F(WorkbenchTest, RackEditsTakeTheWorkbenchsRulesAndCallbacks) {
  SourceWorkbench& bench = Make(1400, 900);
  Record();
  // Records each control context request with the component it came from.
  std::vector<std::pair<dsp::ControlId, juce::Component*>> contexts;
  bench.onControlContext = [&contexts](dsp::ControlId id, juce::Component* component) {
    contexts.emplace_back(id, component);
  };
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  patch.mix.engine[1].filter_enabled = false;
  bench.SetPatch(patch, 1);
  PerformanceBoard& rack = *bench.Rack();

  // A dial turned by the user goes through the write rule: the cutoff switches the filter on.
  auto* cutoff = const_cast<PerformanceBoard::Control*>(rack.Find(dsp::ControlId{100}));
  ASSERT_NE(cutoff, nullptr);
  // A rack dial edit goes through Write, so it switches the filter on as well, and carries no
  // label.
  cutoff->dial.setValue(800.0, juce::sendNotificationSync);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].patch.mix.engine[1].filter_enabled);
  EXPECT_NEAR(dsp::ReadControl(edits[0].patch, dsp::ControlId{100}), 800.0f, 1.0f);
  EXPECT_TRUE(edits[0].label.isEmpty());

  // A refresh that moves the dial submits nothing.
  bench.SetPatch(patch, 1);
  EXPECT_EQ(edits.size(), 1u);

  // The control menu's modulation item asks the workbench's owner for the control's actions.
  rack.HandleMenuResult(dsp::ControlId{100}, board_menu::kModulation);
  // The modulation menu item calls onControlContext with the control and the rack's own view of
  // it.
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].first, dsp::ControlId{100});
  EXPECT_EQ(contexts[0].second, rack.ControlView(dsp::ControlId{100}));

  // A module's LOCK is a labelled edit that reaches the owner with its label.
  juce::String module;
  // Takes the first FM module that has controls; its lock edit is labelled with the part after " /
  // ".
  for (const juce::String& group : rack.SectionNames())
    if (group.startsWith("FM / ") && !rack.ModuleControlIds(group).empty()) {
      module = group;
      break;
    }
  ASSERT_FALSE(module.isEmpty());
  rack.LockModule(module);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[1].label, "Lock " + module.fromFirstOccurrenceOf(" / ", false, false));
  EXPECT_TRUE(component_random::AllLocked(edits[1].patch, rack.ModuleControlIds(module)));

  // A change of the rack's content lays the workbench out again at the rack's new height.
  const int before = rack.getHeight();
  // Pinning control 146 changes the rack's preferred height; the content becomes 112 plus that
  // height, or the view height when larger.
  rack.Pin(dsp::ControlId{146});
  EXPECT_EQ(rack.getHeight(), rack.PreferredHeight(1386, true));
  EXPECT_NE(rack.getHeight(), before);
  EXPECT_EQ(bench.Content().getHeight(),
            std::max(112 + rack.getHeight(), bench.View().getHeight()));
}

TEST_F(WorkbenchTest, RackEditsWithoutAnOwnerApplyToTheWorkbench) {
  SourceWorkbench& bench = Make(1400, 900);
  bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
  auto* sustain = const_cast<PerformanceBoard::Control*>(bench.Rack()->Find(dsp::ControlId{87}));
  ASSERT_NE(sustain, nullptr);
  // With no owner the dial edit lands in the patch copy.
  sustain->dial.setValue(0.25, juce::sendNotificationSync);
  EXPECT_NEAR(dsp::ReadControl(bench.PatchCopy(), dsp::ControlId{87}), 0.25f, 1e-4f);
}

TEST_F(WorkbenchTest, TheRackFollowsTheEffectiveLayoutEditing) {
  SourceWorkbench& bench = Make(1400, 900);
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  bench.SetLayoutEditing(true);
  // The rack's layout editing follows the workbench's effective mode.
  EXPECT_TRUE(bench.Rack()->IsLayoutEditing());
  bench.SetLayoutEditing(false);
  EXPECT_FALSE(bench.Rack()->IsLayoutEditing());
  // The subtractive source keeps its fixed layout: its rack never enters arrange mode.
  bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
  bench.SetLayoutEditing(true);
  EXPECT_FALSE(bench.Rack()->IsLayoutEditing());
}

TEST_F(WorkbenchTest, TheStripSculptureHasNoReadoutBoxesToGrab) {
  SourceWorkbench& bench = Make(1400, 900);
  Record();
  bench.SetPatch(PatchFor(dsp::Architecture::Subtractive), 0);
  visual_v2::SourceSculpture& sculpture = bench.Sculpture();
  ASSERT_TRUE(sculpture.Compact());
  // The compact sculpture's field fits inside its 106-pixel strip and has no control boxes for
  // handles 0 to 5.
  EXPECT_GT(sculpture.Field().getHeight(), 30.0f);
  EXPECT_LE(sculpture.Field().getBottom(), 106.0f);
  for (int handle = 0; handle < 6; ++handle) EXPECT_TRUE(sculpture.ControlBounds(handle).isEmpty());
  // A drag on the body still shapes the source.
  const juce::Point<float> grip = sculpture.HandlePoint(1);
  // Dragging handle 1 left by 200 pixels lowers control 89 below its starting value.
  sculpture.mouseDown(synthetic::MouseAt(sculpture, grip));
  sculpture.mouseDrag(synthetic::MouseAt(sculpture, grip - juce::Point<float>(200.0f, 0.0f)));
  sculpture.mouseUp(synthetic::MouseAt(sculpture, grip - juce::Point<float>(200.0f, 0.0f)));
  ASSERT_FALSE(edits.empty());
  EXPECT_LT(dsp::ReadControl(edits.back().patch, dsp::ControlId{89}),
            dsp::ReadControl(PatchFor(dsp::Architecture::Subtractive), dsp::ControlId{89}));
}

TEST_F(WorkbenchTest, SignalPeaksLightTheShownSourcesSculpture) {
  SourceWorkbench& bench = Make();
  bench.SetPatch(PatchFor(dsp::Architecture::Additive), 2);
  dsp::SignalPeaks peaks;
  // The level is the square root of the shown source's peak: source 2 gives sqrt(0.4), about
  // 0.632, and source 1 after the switch sqrt(0.9), about 0.949.
  peaks.sources[1] = 0.9f;
  peaks.sources[2] = 0.4f;
  bench.SetSignalPeaks(peaks);
  EXPECT_FLOAT_EQ(bench.Sculpture().level, std::sqrt(0.4f));
  bench.SetPatch(PatchFor(dsp::Architecture::Fm), 1);
  bench.SetSignalPeaks(peaks);
  EXPECT_FLOAT_EQ(bench.Sculpture().level, std::sqrt(0.9f));
}

}  // namespace
}  // namespace vantorel::desktop
