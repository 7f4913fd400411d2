/*
 * Tests ChangedControls, which compares a before and an after patch. It returns the changed
 * control ids in ascending order and a bitset of ids whose modulation or engine routing changed.
 * It also sets a flag for changes to the patch's structure. Values are set by id through
 * WriteControlUnchecked and read through ReadControl. Fields without a control of their own are
 * reported through a representative id, or only through the flag when no live representative
 * exists.
 */
#include "dsp/control_changes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "dsp/control_access.h"

namespace vantorel::dsp {
namespace {

// Copies the ids into a plain int vector so results compare directly against vector literals.
std::vector<int> Ids(const ControlChanges& changes) {
  return std::vector<int>(changes.ids.begin(), changes.ids.end());
}

TEST(ChangedControls, IdenticalPatchesChangeNothing) {
  const Patch patch;
  const ControlChanges changes = ChangedControls(patch, patch);
  EXPECT_TRUE(changes.ids.empty());
  EXPECT_TRUE(changes.modulated.none());
  EXPECT_FALSE(changes.structure_changed);
}

// NaN compares unequal even to itself, so a patch checked against itself reports the resonance
// control, id 10, and nothing else.
TEST(ChangedControls, ANaNValueNeverEqualsItself) {
  Patch patch;
  patch.filter.resonance = std::numeric_limits<float>::quiet_NaN();
  const ControlChanges changes = ChangedControls(patch, patch);
  EXPECT_EQ(Ids(changes), std::vector<int>{10});
  EXPECT_FALSE(changes.structure_changed);
}

TEST(ChangedControls, ListsChangedValuesInAscendingOrder) {
  const Patch before;
  Patch after = before;
  WriteControlUnchecked(after, ControlId(146), 0.5f);
  // Ids are written out of order, 146 then 9 then 58, and the result must still come back sorted.
  WriteControlUnchecked(after, ControlId(9), 800.0f);
  WriteControlUnchecked(after, ControlId(58), 30.0f);
  // One minus the stored value always differs from it unless it is 0.5, so this changes the value
  // whatever the default is.
  WriteControlUnchecked(after, ControlId(223), 1.0f - ReadControl(before, ControlId(223)));
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), (std::vector<int>{9, 58, 146, 223}));
  EXPECT_TRUE(changes.modulated.none());
  // The wavetable source's switch is a control of its own: no structure change.
  EXPECT_FALSE(changes.structure_changed);
}

TEST(ChangedControls, ReportsAChangedTempoDivision) {
  const Patch before;
  Patch after = before;
  // The tempo division is stored per control id, so changing slot 154 reports id 154.
  after.tempo.control[154] = 7;
  EXPECT_EQ(Ids(ChangedControls(before, after)), std::vector<int>{154});
}

TEST(ChangedControls, ReportsFieldsWithoutControlsThroughARepresentative) {
  struct Case {
    const char* what;
    void (*change)(Patch&);
    std::vector<int> ids;
  };
  // Each case changes one field of a default patch. A source's switch maps to 73 plus its index,
  // source 1's filter switch to 100, source 2's filter mode to 111, and source 0's filter model to
  // 89.
  const Case cases[] = {
      {"filter model", [](Patch& p) { p.filter.model = FilterModel::Ladder; }, {9}},
      {"filter mode", [](Patch& p) { p.filter.mode = FilterMode::Notch; }, {9}},
      {"source 0 switch", [](Patch& p) { p.mix.engine[0].enabled = false; }, {73}},
      {"source 2 switch", [](Patch& p) { p.mix.engine[2].enabled = false; }, {75}},
      {"source 1 filter switch", [](Patch& p) { p.mix.engine[1].filter_enabled = false; }, {100}},
      {"source 2 filter mode",
       [](Patch& p) { p.mix.engine[2].filter_mode = FilterMode::HighPass; },
       {111}},
      {"source 0 filter model",
       [](Patch& p) { p.mix.engine[0].filter_model = FilterModel::Ladder; },
       {89}},
      // Source 3's representatives are retired: only the flag tells.
      {"source 3 switch", [](Patch& p) { p.mix.engine[3].enabled = false; }, {}},
      {"source 3 filter", [](Patch& p) { p.mix.engine[3].filter_enabled = false; }, {}},
      {"architecture", [](Patch& p) { p.architecture = Architecture::Fm; }, {}},
      {"second classic wave", [](Patch& p) { p.classic.osc2_wave = ClassicWave::Sine; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Patch before;
    Patch after = before;
    c.change(after);
    const ControlChanges changes = ChangedControls(before, after);
    EXPECT_EQ(Ids(changes), c.ids);
    EXPECT_TRUE(changes.structure_changed);
    EXPECT_TRUE(changes.modulated.none());
  }
}

TEST(ChangedControls, TheWavetableSwitchIsFoundAsAValue) {
  const Patch before;
  Patch after = before;
  // Unlike sources 0 to 3, source 4's switch has its own control id, so toggling it reports that
  // id with no structure change.
  after.mix.engine[4].enabled = !after.mix.engine[4].enabled;
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{kControlWavetableEnabled});
  EXPECT_FALSE(changes.structure_changed);
}

TEST(ChangedControls, ReportsAChangedModulationRouteByItsDestination) {
  Patch before;
  before.mod.route[3].enabled = true;
  before.mod.route[3].destination = kControlCutoff;
  Patch after = before;
  // Only the depth changes, yet the route's destination, the cutoff at id 9, is reported and
  // marked modulated.
  after.mod.route[3].depth = 0.8f;
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{9});
  EXPECT_TRUE(changes.modulated.test(9));
  EXPECT_EQ(changes.modulated.count(), 1u);
  EXPECT_FALSE(changes.structure_changed);
}

TEST(ChangedControls, AMovedModulationRouteReportsBothDestinations) {
  Patch before;
  before.mod.route[0].enabled = true;
  before.mod.route[0].destination = ControlId(10);
  Patch after = before;
  // Moving a route reports both its old and new destinations, in ascending order.
  after.mod.route[0].destination = ControlId(146);
  EXPECT_EQ(Ids(ChangedControls(before, after)), (std::vector<int>{10, 146}));
}

TEST(ChangedControls, IgnoresTheLockAndBypassMarksOfModulationRoutes) {
  Patch before;
  before.mod.route[5].enabled = true;
  before.mod.route[5].destination = kControlCutoff;
  Patch after = before;
  // Neither mark affects what a route does to its destination, so no id and no modulation bit
  // appear.
  after.mod.route[5].random_locked = true;
  after.mod.route[5].bypassed = true;
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_TRUE(changes.ids.empty());
  EXPECT_TRUE(changes.modulated.none());
}

TEST(ChangedControls, IdleModulationSlotsAreSkipped) {
  // An idle slot and one aimed past the catalogue never count as assigned.
  Patch before;
  Patch after = before;
  // Slot 2 is never enabled, and 500 lies past the catalogue, so neither its destination nor its
  // depth change is reported.
  after.mod.route[2].destination = ControlId(500);
  after.mod.route[2].depth = 0.9f;
  EXPECT_TRUE(ChangedControls(before, after).ids.empty());
}

TEST(ChangedControls, ReportsAChangedExpressionText) {
  Patch before;
  before.mod.route[1].enabled = true;
  before.mod.route[1].destination = ControlId(146);
  Patch after = before;
  // The expression text is part of the route, so editing it marks the destination 146 as changed
  // and modulated.
  std::strcpy(after.mod.route[1].expression.text, "lfo1 * 0.5");
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{146});
  EXPECT_TRUE(changes.modulated.test(146));
}

TEST(ChangedControls, RemovingAMasterAudioRouteReportsGainAndStructure) {
  Patch before;
  before.route.engine[4].enabled = true;
  before.route.engine[4].target = EngineRouteTarget::MasterAudio;
  Patch after = before;
  // A route feeding the master audio counts against gain, id 0, and removing it also changes
  // structure.
  after.route.engine[4].enabled = false;
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{0});
  EXPECT_TRUE(changes.modulated.test(0));
  EXPECT_TRUE(changes.structure_changed);
}

TEST(ChangedControls, AChangedEngineRouteAmountReportsItsControl) {
  Patch before;
  before.route.engine[0].enabled = true;
  before.route.engine[0].control = kControlCutoff;
  Patch after = before;
  // Changing only the amount reports the route's control as modulated, without a structure change.
  after.route.engine[0].amount = -1.0f;
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{9});
  EXPECT_TRUE(changes.modulated.test(9));
  EXPECT_FALSE(changes.structure_changed);
}

TEST(ChangedControls, AnEngineRouteWithoutAVisibleControlChangesStructure) {
  Patch before;
  before.route.engine[1].enabled = true;
  before.route.engine[1].control = kControlCutoff;
  Patch after = before;
  // Without a control on the new side, only the old control is reported, and the structure flag
  // records the rest.
  after.route.engine[1].control = kNoControl;
  ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{9});
  EXPECT_TRUE(changes.structure_changed);

  // A retired id has no descriptor, so it reports exactly as kNoControl does.
  after.route.engine[1].control = ControlId(63);  // retired: no descriptor
  changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{9});
  EXPECT_TRUE(changes.structure_changed);
}

TEST(ChangedControls, DisabledEngineRoutesAreSkipped) {
  Patch before;
  Patch after = before;
  // Slot 7 stays disabled, so changes to its amount and control are ignored.
  after.route.engine[7].amount = 1.5f;
  after.route.engine[7].control = ControlId(146);
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_TRUE(changes.ids.empty());
  EXPECT_FALSE(changes.structure_changed);
}

TEST(ChangedControls, AddingAFilterBusRouteReportsGainWithoutStructure) {
  Patch before;
  Patch after = before;
  after.route.engine[2].enabled = true;
  after.route.engine[2].target = EngineRouteTarget::FilterBus;
  const ControlChanges changes = ChangedControls(before, after);
  EXPECT_EQ(Ids(changes), std::vector<int>{0});
  EXPECT_FALSE(changes.structure_changed);
}

}  // namespace
}  // namespace vantorel::dsp
