/*
 * Tests the weave model. It decides which sources are present from the architecture, the mix
 * weights and enabled routes. For a handle it gathers the control ids across those sources and
 * finds the macro that groups exactly those ids. It then turns drag gestures into control or macro
 * changes measured from the patch at gesture start. It also builds the ribbon geometry used to
 * draw each source and to hit-test points against it. The helpers below build plain patches and
 * macros and read controls back as normalised values.
 */
#include "desktop/design/weave_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/design/design_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop::woven {
namespace {

using dsp::ControlId;

// Casts a raw id to ControlId so the tests can write controls as numbers.
constexpr ControlId Id(int id) {
  return static_cast<ControlId>(id);
}

using test::Hybrid;

// A default patch that differs only in its architecture.
dsp::Patch Plain(dsp::Architecture architecture) {
  dsp::Patch patch;
  patch.architecture = architecture;
  return patch;
}

// Copies only the first count ids, so unused entries of the selection never enter the comparison.
std::vector<int> Ids(const RelativeSelection& selection) {
  std::vector<int> ids;
  for (std::size_t i = 0; i < selection.count; ++i) ids.push_back(selection.ids[i]);
  return ids;
}

// Reads a control and maps it to its normalised form, so expectations can be written in 0 to 1
// terms.
float Normalised(const dsp::Patch& patch, int id) {
  return dsp::ControlToNormalized(Id(id), dsp::ReadControl(patch, Id(id)));
}

// Makes macro `index` in use with exactly these targets, in the given slot order.
void SetMacro(dsp::Patch& patch, std::size_t index, const std::vector<int>& targets,
              std::size_t firstSlot = 0) {
  dsp::RelativeMacro& macro = patch.macro[index];
  macro.present = true;
  // Clears every slot first, so no target from an earlier call stays behind. Targets then wrap
  // from firstSlot modulo kMacroTargetCount.
  macro.target.fill(dsp::kEmptyRelativeTarget);
  for (std::size_t i = 0; i < targets.size(); ++i)
    macro.target[(firstSlot + i) % dsp::kMacroTargetCount] =
        dsp::DefaultRelativeTarget(Id(targets[i]));
}

TEST(WovenPresence, FollowsArchitectureWeightsAndRoutes) {
  // An FM patch has only source 1 present; sources 0 and 4 are absent.
  EXPECT_TRUE(Present(Plain(dsp::Architecture::Fm), 1));
  EXPECT_FALSE(Present(Plain(dsp::Architecture::Fm), 0));
  EXPECT_FALSE(Present(Plain(dsp::Architecture::Fm), 4));
  // A weight of exactly 0.00001 is not above the threshold.
  const dsp::Patch edge = Hybrid(0.00001f, 0.5f, 0.0f, 0.0f);
  EXPECT_FALSE(Present(edge, 0));
  EXPECT_TRUE(Present(edge, 1));
  EXPECT_FALSE(Present(edge, 3));
  // A subtractive patch gains source 4 only through an enabled route whose source is wavetable
  // audio, and loses it again when the route is switched off.
  dsp::Patch routed = Plain(dsp::Architecture::Subtractive);
  routed.route.engine[5].enabled = true;
  routed.route.engine[5].source = dsp::EngineSignalSource::WavetableAudio;
  EXPECT_TRUE(Present(routed, 4));
  EXPECT_TRUE(performance::Routed(routed, 4));
  EXPECT_FALSE(performance::Routed(routed, 3));
  EXPECT_FALSE(performance::Routed(routed, 7));
  routed.route.engine[5].enabled = false;
  EXPECT_FALSE(Present(routed, 4));
}

// Ids come source by source for the per-source envelopes, followed by the shared ids. Sustain and
// tail are the attack id plus 2 and plus 3 (85 gives 87 and 88, 14 gives 16 and 17). With every
// weight at zero, only the shared ids 14 and 9 remain.
TEST(WovenSelection, ListsEveryHandleAcrossPresentSources) {
  struct Case {
    dsp::Patch patch;
    Handle handle;
    std::vector<int> ids;
    std::string_view caption;
  };
  const dsp::Patch subFm = Hybrid(0.6f, 0.4f, 0.0f, 0.0f);
  const std::vector<Case> cases = {
      {subFm, Handle::Attack, {85, 96, 14, 91, 102, 21, 28, 35, 42}, "ALL ATTACKS"},
      {subFm, Handle::Sustain, {87, 98, 16, 93, 104, 23, 30, 37, 44}, "ALL SUSTAINS"},
      {subFm, Handle::Tail, {88, 99, 17, 94, 105, 24, 31, 38, 45}, "ALL TAILS"},
      {subFm, Handle::Cutoff, {89, 100, 9}, "ALL CUTOFFS"},
      {subFm, Handle::Width, {139}, "WIDTH"},
      {Plain(dsp::Architecture::Additive), Handle::Cutoff, {111, 9}, "ALL CUTOFFS"},
      {Hybrid(0.0f, 0.0f, 0.0f, 0.7f), Handle::Tail, {211, 17, 217}, "ALL TAILS"},
      {Hybrid(0.0f, 0.0f, 0.0f, 0.0f), Handle::Attack, {14}, "ALL ATTACKS"},
      {Hybrid(0.0f, 0.0f, 0.0f, 0.0f), Handle::Cutoff, {9}, "ALL CUTOFFS"},
      {Hybrid(1.0f, 1.0f, 1.0f, 1.0f),
       Handle::Attack,
       {85, 96, 107, 208, 14, 91, 102, 113, 214, 21, 28, 35, 42},
       "ALL ATTACKS"},
  };
  for (const Case& c : cases) {
    const RelativeSelection selection = GetRelativeSelection(c.patch, c.handle);
    EXPECT_EQ(Ids(selection), c.ids) << static_cast<int>(c.handle);
    EXPECT_EQ(selection.caption, c.caption);
  }
}

// A macro matches only when it is in use and its target set equals the selection exactly, whatever
// the slot order.
TEST(WovenMacro, MatchesExactTargetSetOfInUseMacros) {
  dsp::Patch patch = Hybrid(0.6f, 0.4f, 0.0f, 0.0f);
  const std::vector<int> attack = {85, 96, 14, 91, 102, 21, 28, 35, 42};
  const RelativeSelection selection = GetRelativeSelection(patch, Handle::Attack);
  EXPECT_EQ(FindRelativeMacro(patch, selection), -1);

  // Not in use: skipped even though its targets match.
  SetMacro(patch, 0, attack);
  patch.macro[0].present = false;
  // One target too many, one too few.
  std::vector<int> more = attack;
  more.push_back(9);
  SetMacro(patch, 1, more);
  SetMacro(patch, 2, std::vector<int>(attack.begin(), attack.end() - 1));
  EXPECT_EQ(FindRelativeMacro(patch, selection), -1);

  // The same set in another slot order matches.
  std::vector<int> shuffled(attack.rbegin(), attack.rend());
  SetMacro(patch, 5, shuffled, 20);
  EXPECT_EQ(FindRelativeMacro(patch, selection), 5);
  // With the bool argument set, the gesture goes to the matching macro's control, 177 + 5. Without
  // it, the gesture goes to the attack control of source 0, id 85.
  EXPECT_EQ(GestureControl(patch, 0, true, Handle::Attack), Id(177 + 5));
  EXPECT_EQ(GestureControl(patch, 0, false, Handle::Attack), Id(85));

  // An empty selection finds the first in-use macro without targets.
  RelativeSelection empty;
  // With no empty in-use macro yet, the empty selection finds nothing. Macro 0 has no targets
  // either, but it is not in use.
  EXPECT_EQ(FindRelativeMacro(patch, empty), -1);
  SetMacro(patch, 6, {});
  EXPECT_EQ(FindRelativeMacro(patch, empty), 6);
}

// For every active source, cutoff and attack come from the per-source start tables, and sustain
// and tail are offsets +2 and +3. Width is always 139.
TEST(WovenGesture, PicksTheControlOfEachHandle) {
  const dsp::Patch patch = Hybrid(1.0f, 1.0f, 1.0f, 1.0f);
  for (std::size_t s : dsp::kActiveSourceIndices) {
    EXPECT_EQ(GestureControl(patch, s, false, Handle::Width), Id(139));
    EXPECT_EQ(GestureControl(patch, s, false, Handle::Cutoff), performance::kFilterStarts[s]);
    EXPECT_EQ(GestureControl(patch, s, false, Handle::Attack), performance::kAmpStarts[s]);
    EXPECT_EQ(GestureControl(patch, s, false, Handle::Sustain), Id(performance::kAmpStarts[s] + 2));
    EXPECT_EQ(GestureControl(patch, s, false, Handle::Tail), Id(performance::kAmpStarts[s] + 3));
  }
  dsp::Patch withWidthMacro = patch;
  SetMacro(withWidthMacro, 3, {139});
  // A macro in slot 3 that groups width turns the gesture into control 180, which is 177 + 3.
  EXPECT_EQ(GestureControl(withWidthMacro, 2, true, Handle::Width), Id(180));
  EXPECT_EQ(GestureControl(withWidthMacro, 2, false, Handle::Width), Id(139));
}

// Source 2 of an additive patch starts with its filter switched off and controls 111 and 112 at
// 0.5.
TEST(WovenDrag, CutoffMovesOnlyTheGivenPresentSource) {
  dsp::Patch start = Plain(dsp::Architecture::Additive);
  start.mix.engine[2].filter_enabled = false;
  dsp::WriteControl(start, Id(111), dsp::ControlFromNormalized(Id(111), 0.5f));
  dsp::WriteControl(start, Id(112), dsp::ControlFromNormalized(Id(112), 0.5f));

  dsp::Patch still = start;
  // A drag with both totals zero must not even switch the filter on.
  Drag(still, start, 2, false, Handle::Cutoff, 0.0f, 0.0f);
  EXPECT_FALSE(still.mix.engine[2].filter_enabled);
  EXPECT_EQ(still, start);

  dsp::Patch moved = start;
  Drag(moved, start, 2, false, Handle::Cutoff, 0.2f, 0.1f);
  // Control 111 follows +dx (0.5 + 0.2) and 112 follows -dy (0.5 - 0.1). The drag also switches
  // the filter on and leaves control 100 untouched.
  EXPECT_NEAR(Normalised(moved, 111), 0.7f, 0.002f);
  EXPECT_NEAR(Normalised(moved, 112), 0.4f, 0.002f);
  EXPECT_TRUE(moved.mix.engine[2].filter_enabled);
  EXPECT_EQ(dsp::ReadControl(moved, Id(100)), dsp::ReadControl(start, Id(100)));

  // Growing totals during one gesture land at start plus total, not accumulated.
  for (float total : {0.05f, 0.1f, 0.15f}) {
    moved = start;
    Drag(moved, start, 2, false, Handle::Cutoff, total, 0.0f);
  }
  EXPECT_NEAR(Normalised(moved, 111), 0.65f, 0.002f);

  // A source that is not present never changes, even when it is the given one.
  dsp::Patch absent = start;
  // Source 0 and source 4 are not present on this patch, so both drags change nothing.
  Drag(absent, start, 0, false, Handle::Cutoff, 0.3f, 0.3f);
  EXPECT_EQ(absent, start);
  Drag(absent, start, 4, false, Handle::Attack, 0.3f, 0.0f);
  EXPECT_EQ(absent, start);
}

TEST(WovenDrag, WholeSoundMovesAllSourcesAndTheMainEnvelopeOrTheMacro) {
  const dsp::Patch start = Hybrid(0.6f, 0.4f, 0.0f, 0.0f);
  dsp::Patch target = start;
  // A negative dy raises sustain. With the bool set, ids 87, 98 and 16 each rise by 0.25, clamped
  // at 1, and control 109 stays as it was.
  Drag(target, start, 0, true, Handle::Sustain, 0.0f, -0.25f);
  for (int id : {87, 98, 16})
    EXPECT_NEAR(Normalised(target, id), std::min(Normalised(start, id) + 0.25f, 1.0f), 0.002f)
        << id;
  EXPECT_EQ(dsp::ReadControl(target, Id(109)), dsp::ReadControl(start, Id(109)));

  dsp::Patch onlyOne = start;
  // Without the bool, a tail drag moves only the given source's tail, 88.
  Drag(onlyOne, start, 0, false, Handle::Tail, 0.3f, 0.0f);
  EXPECT_NE(dsp::ReadControl(onlyOne, Id(88)), dsp::ReadControl(start, Id(88)));
  EXPECT_EQ(dsp::ReadControl(onlyOne, Id(99)), dsp::ReadControl(start, Id(99)));
  EXPECT_EQ(dsp::ReadControl(onlyOne, Id(17)), dsp::ReadControl(start, Id(17)));

  // With a macro grouping the selection, only the macro moves (2 units per normalised delta).
  dsp::Patch withMacro = start;
  SetMacro(withMacro, 1, {85, 96, 14, 91, 102, 21, 28, 35, 42});
  dsp::Patch macroMoved = withMacro;
  Drag(macroMoved, withMacro, 1, true, Handle::Attack, 0.25f, 0.0f);
  EXPECT_NEAR(macroMoved.macro[1].amount, 0.5f, 0.01f);
  EXPECT_EQ(dsp::ReadControl(macroMoved, Id(85)), dsp::ReadControl(withMacro, Id(85)));
  EXPECT_EQ(dsp::ReadControl(macroMoved, Id(14)), dsp::ReadControl(withMacro, Id(14)));

  // Width ignores the source and moves 139 by -dy.
  dsp::Patch wide = start;
  Drag(wide, start, 4, false, Handle::Width, 0.4f, 0.2f);
  // Width takes -dy from 139 and clamps at 0; the dx total and the source index have no effect.
  EXPECT_NEAR(Normalised(wide, 139), std::max(Normalised(start, 139) - 0.2f, 0.0f), 0.002f);
}

// On an FM patch, source 1's shape reports source 1.0, attack from control 96 and character from
// control 46, in normalised terms.
TEST(WovenShape, ReadsEffectiveEnvelopeAndStoredCharacter) {
  dsp::Patch patch = Plain(dsp::Architecture::Fm);
  dsp::WriteControl(patch, Id(96), dsp::ControlFromNormalized(Id(96), 0.3f));
  dsp::WriteControl(patch, Id(46), dsp::ControlFromNormalized(Id(46), 0.6f));
  const Shape plain = GetShape(patch, 1);
  EXPECT_FLOAT_EQ(plain.source, 1.0f);
  EXPECT_NEAR(plain.attack, 0.3f, 0.002f);
  EXPECT_NEAR(plain.character, 0.6f, 0.002f);

  // A macro on the attack moves the effective value; a macro on the character does not count.
  SetMacro(patch, 0, {96, 46});
  patch.macro[0].amount = 1.0f;
  const Shape moved = GetShape(patch, 1);
  EXPECT_GT(moved.attack, plain.attack + 0.05f);
  EXPECT_FLOAT_EQ(moved.character, plain.character);
}

// A fourth argument of 0, an x past 1 and a negative y each give source -1.
TEST(WovenRibbon, HitsThePresentSourceUnderThePoint) {
  const dsp::Patch patch = Plain(dsp::Architecture::Subtractive);
  EXPECT_EQ(HitRibbon(patch, 0, {0.5f, 0.5f}, 0.0f, 10.0f, 0.0f, 0.0f).source, -1);
  EXPECT_EQ(HitRibbon(patch, 0, {1.2f, 0.5f}, 300.0f, 10.0f, 0.0f, 0.0f).source, -1);
  EXPECT_EQ(HitRibbon(patch, 0, {0.5f, -0.1f}, 300.0f, 10.0f, 0.0f, 0.0f).source, -1);

  struct Case {
    float t;
    Handle handle;
  };
  // A point on the ribbon maps to a handle by its x position: 0.2 to attack, 0.4 to cutoff, 0.6 to
  // sustain and 0.8 to tail. The reported position equals that x.
  for (const Case c : {Case{0.2f, Handle::Attack}, Case{0.4f, Handle::Cutoff},
                       Case{0.6f, Handle::Sustain}, Case{0.8f, Handle::Tail}}) {
    const FilamentSection section = PrepareFilament(GetShape(patch, 0), c.t, 0.0f, 0.0f);
    const performance::Point middle = Filament(section, 0.0f);
    EXPECT_FLOAT_EQ(middle.x, c.t);
    const RibbonHit hit = HitRibbon(patch, 0, middle, 300.0f, 6.0f, 0.0f, 0.0f);
    EXPECT_EQ(hit.source, 0);
    EXPECT_EQ(hit.handle, c.handle);
    EXPECT_FLOAT_EQ(hit.position, c.t);
  }
  // Far from the ribbon, beyond the tolerance: a miss.
  const performance::Point middle = Filament(PrepareFilament(GetShape(patch, 0), 0.5f, 0, 0), 0);
  // Picks the y far from the ribbon's height at x 0.5, on whichever side is farther away.
  const float away = middle.y > 0.5f ? 0.02f : 0.98f;
  EXPECT_EQ(HitRibbon(patch, 0, {0.5f, away}, 300.0f, 4.0f, 0.0f, 0.0f).source, -1);
}

// With every shape value at 1, the lift and spread inputs of 3 and -3 are clamped to 1 and -1. The
// y values stay within [0.07, 0.9] even for x outside 0 to 1.
TEST(WovenRibbon, FilamentsStayInsideTheDrawingBand) {
  Shape shape;
  shape.source = 4.0f;
  shape.sustain = shape.width = shape.resonance = shape.tail = 1.0f;
  for (int i = 0; i <= 20; ++i) {
    const FilamentSection section =
        PrepareFilament(shape, static_cast<float>(i) / 20.0f, 3.0f, -3.0f);
    EXPECT_FLOAT_EQ(section.lift, 1.0f);
    EXPECT_FLOAT_EQ(section.spread, -1.0f);
    for (float x : {-2.0f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) {
      const float y = Filament(section, x).y;
      EXPECT_GE(y, 0.07f);
      EXPECT_LE(y, 0.9f);
    }
  }
  // Every ribbon starts at its own height, 0.16 apart per source index.
  EXPECT_NEAR(PrepareFilament(Shape{}, 0.0f, 0, 0).centre, 0.23f, 1e-6f);
  Shape fm;
  fm.source = 1.0f;
  EXPECT_NEAR(PrepareFilament(fm, 0.0f, 0, 0).centre, 0.39f, 1e-6f);
}

}  // namespace
}  // namespace vantorel::desktop::woven
