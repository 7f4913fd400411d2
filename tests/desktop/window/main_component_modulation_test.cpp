/*
 * Checks the window's modulation commands against a plain dsp::Patch. It covers mod-matrix route
 * slots, assignment actions, release positions, rhythm outputs, macro mapping, menu tempo and
 * caption badges, then relative-macro target commands and typed engine-route (patch bay) commands
 * with their status texts and tick counts. Each test builds a default patch, runs one command and
 * reads back the slot it touched. Where a command must refuse, it compares the whole patch with a
 * copy taken beforehand, so any stray write fails the test.
 */
#include "desktop/window/main_component_modulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "desktop/test_control_ids.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop::modulation {
namespace {

using dsp::ControlId;
using dsp::ModSourceKind;

using test::kResonance;
constexpr ControlId kSharedRelease{17};
// Stands for a level-type control. AddRhythmTarget is expected to give it Multiply mode at depth
// 1.0, unlike the Add mode at 0.5 that kResonance gets.
constexpr ControlId kSubLevel{69};

// A slot that counts as assigned without being switched on: a bypassed route.
dsp::ModRoute Bypassed(ControlId target, ModSourceKind source, float depth) {
  dsp::ModRoute route;
  route.destination = target;
  route.source = source;
  route.depth = depth;
  // Only the bypass flag is set, so enabled keeps whatever the default ModRoute holds.
  route.bypassed = true;
  return route;
}

dsp::ModRoute Enabled(ControlId target, ModSourceKind source, float depth) {
  // Built on Bypassed so the two helpers differ only in the enabled and bypassed flags.
  dsp::ModRoute route = Bypassed(target, source, depth);
  route.bypassed = false;
  route.enabled = true;
  return route;
}

// AddRoute always aims at cutoff here, with slot 0 prefilled. A bypassed route with the same
// source comes back with its own depth. An enabled one with the same source is rewritten in place
// to 0.45. Any other source, or a route aimed at another control, leaves slot 0 alone, so the new
// route lands in slot 1 at 0.25.
TEST(ModulationRoutes, AddRouteTakesReenablesOrRewritesASlot) {
  struct Case {
    const char* name;
    dsp::ModRoute existing;  // in slot 0
    ModSourceKind kind;
    RouteOutcome outcome;
    int slot;
    float depth;
  };
  const Case cases[] = {
      {"bypassed LFO 1 comes back with its own depth",
       Bypassed(dsp::kControlCutoff, ModSourceKind::Lfo1, 0.8f), ModSourceKind::Lfo1,
       RouteOutcome::Reenabled, 0, 0.8f},
      {"an enabled envelope route is rewritten to the envelope depth",
       Enabled(dsp::kControlCutoff, ModSourceKind::Envelope, 0.9f), ModSourceKind::Envelope,
       RouteOutcome::Written, 0, 0.45f},
      {"another source takes the next free slot at 0.25",
       Enabled(dsp::kControlCutoff, ModSourceKind::Envelope, 0.9f), ModSourceKind::Random,
       RouteOutcome::Written, 1, 0.25f},
      {"a route on another control does not count", Enabled(kResonance, ModSourceKind::Lfo1, 0.9f),
       ModSourceKind::Lfo1, RouteOutcome::Written, 1, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    patch.mod.route[0] = c.existing;
    const RouteAdd added = AddRoute(patch, dsp::kControlCutoff, c.kind);
    EXPECT_EQ(added.outcome, c.outcome);
    // ASSERT rather than EXPECT, because the reported slot is used as an index on the next line.
    ASSERT_EQ(added.slot, c.slot);
    const dsp::ModRoute& route = patch.mod.route[static_cast<std::size_t>(c.slot)];
    EXPECT_TRUE(route.enabled);
    EXPECT_FALSE(route.bypassed);
    EXPECT_EQ(route.source, c.kind);
    EXPECT_EQ(route.destination, dsp::kControlCutoff);
    EXPECT_FLOAT_EQ(route.depth, c.depth);
  }
}

// A rewrite keeps the route's curve and slew_division. It puts mode back to Add and bias back to
// 0, whatever they were before.
TEST(ModulationRoutes, RewriteKeepsCurveControllerAndSmoothing) {
  dsp::Patch patch;
  dsp::ModRoute route = Enabled(dsp::kControlCutoff, ModSourceKind::Lfo2, 0.9f);
  route.curve = dsp::ModCurve::SignedSqrt;
  route.slew_division = 7;
  route.bias = 0.3f;
  route.mode = dsp::ModMode::Absolute;
  patch.mod.route[4] = route;
  const RouteAdd added = AddRoute(patch, dsp::kControlCutoff, ModSourceKind::Lfo2);
  ASSERT_EQ(added.slot, 4);
  EXPECT_EQ(patch.mod.route[4].curve, dsp::ModCurve::SignedSqrt);
  EXPECT_EQ(patch.mod.route[4].slew_division, 7);
  EXPECT_EQ(patch.mod.route[4].mode, dsp::ModMode::Add);
  EXPECT_FLOAT_EQ(patch.mod.route[4].bias, 0.0f);
}

TEST(ModulationRoutes, LockedDefaultSlotsAreNotTakenAndAFullTableChangesNothing) {
  dsp::Patch patch;
  // A default slot flagged random_locked no longer counts as free, so the first free slot moves
  // from 0 to 1.
  patch.mod.route[0].random_locked = true;
  EXPECT_EQ(FirstFreeRoute(patch), 1);
  EXPECT_EQ(AddRoute(patch, kResonance, ModSourceKind::Velocity).slot, 1);

  // Slots 1 onward are filled, and slot 0 is still locked, so no slot is free. AddRoute must then
  // report Full with slot -1 and leave the patch byte-for-byte equal to the copy.
  for (std::size_t s = 1; s < dsp::kModRouteCount; ++s)
    patch.mod.route[s] = Enabled(kResonance, ModSourceKind::Key, 0.1f);
  const dsp::Patch before = patch;
  const RouteAdd added = AddRoute(patch, dsp::kControlCutoff, ModSourceKind::Envelope);
  EXPECT_EQ(added.outcome, RouteOutcome::Full);
  EXPECT_EQ(added.slot, -1);
  EXPECT_EQ(patch, before);
}

// The route in slot 3 starts as an enabled Timbre route on resonance at 0.7. Actions 1 to 4 set
// depths 0.25, 0.5, 1.0 and -0.5. Action 5 frees the slot, which then reads back depth 0.25.
// Action 7 bypasses the route and keeps its depth. Actions 6 and 8 return false and leave the
// route as it was.
TEST(ModulationRoutes, AssignmentActionsOnTheRememberedSlot) {
  struct Case {
    int action;
    bool applied;
    bool enabled;
    bool bypassed;
    float depth;
    bool freed;
  };
  const Case cases[] = {
      {1, true, true, false, 0.25f, false}, {2, true, true, false, 0.5f, false},
      {3, true, true, false, 1.0f, false},  {4, true, true, false, -0.5f, false},
      {5, true, false, false, 0.25f, true}, {7, true, false, true, 0.7f, false},
      {6, false, true, false, 0.7f, false}, {8, false, true, false, 0.7f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    dsp::Patch patch;
    patch.mod.route[3] = Enabled(kResonance, ModSourceKind::Timbre, 0.7f);
    // The command acts only when the remembered slot still holds an assigned route on the given
    // control.
    EXPECT_EQ(ApplyAssignmentAction(patch, kResonance, 3, c.action), c.applied);
    const dsp::ModRoute& route = patch.mod.route[3];
    EXPECT_EQ(route.enabled, c.enabled);
    EXPECT_EQ(route.bypassed, c.bypassed);
    EXPECT_FLOAT_EQ(route.depth, c.depth);
    EXPECT_EQ(IsRouteSlotFree(route), c.freed);
  }
}

TEST(ModulationRoutes, BypassKeepsTheSlotTakenAndEnableBringsItBack) {
  dsp::Patch patch;
  patch.mod.route[2] = Enabled(kResonance, ModSourceKind::Lfo1, 0.5f);
  // Bypass is a toggle. The first press keeps the slot taken and adds "(bypassed)" to the title,
  // which shows the depth to two decimals. The second press switches the route back on.
  ASSERT_TRUE(ApplyAssignmentAction(patch, kResonance, 2, kAssignmentActionBypass));
  EXPECT_FALSE(IsRouteSlotFree(patch.mod.route[2]));
  EXPECT_EQ(AssignmentTitle(patch.mod.route[2]), "LFO 1 (bypassed) / 0.50");
  ASSERT_TRUE(ApplyAssignmentAction(patch, kResonance, 2, kAssignmentActionBypass));
  EXPECT_TRUE(patch.mod.route[2].enabled);
  EXPECT_FALSE(patch.mod.route[2].bypassed);
  EXPECT_EQ(AssignmentTitle(patch.mod.route[2]), "LFO 1 / 0.50");
}

TEST(ModulationRoutes, AnActionOnAChangedAssignmentIsIgnored) {
  dsp::Patch patch;
  patch.mod.route[5] = Enabled(kResonance, ModSourceKind::Lfo1, 0.5f);
  const dsp::Patch before = patch;
  // Each refusal returns false and writes nothing: the target differs from the slot's destination,
  // slot 6 is free, and index 24 lies past the route table.
  EXPECT_FALSE(ApplyAssignmentAction(patch, dsp::kControlCutoff, 5, 1));  // other target
  EXPECT_FALSE(ApplyAssignmentAction(patch, kResonance, 6, 1));           // free slot
  EXPECT_FALSE(ApplyAssignmentAction(patch, kResonance, 24, 1));          // past the table
  EXPECT_EQ(patch, before);
}

TEST(ModulationRoutes, AssignmentSlotsAndDepthTicks) {
  dsp::Patch patch;
  patch.mod.route[1] = Enabled(kResonance, ModSourceKind::Lfo1, 0.5f);
  patch.mod.route[4] = Bypassed(kResonance, ModSourceKind::Random, -0.5f);
  patch.mod.route[9] = Enabled(dsp::kControlCutoff, ModSourceKind::Lfo1, 0.5f);
  // AssignmentSlots lists, in slot order, every assigned route on the control, bypassed ones
  // included. Slot 9 is skipped because it aims at cutoff.
  EXPECT_EQ(AssignmentSlots(patch, kResonance), (std::vector<std::size_t>{1, 4}));
  // A route's depth ticks the depth-preset action that sets it: 0.5 ticks action 2 and -0.5 ticks
  // action 4, matching the presets checked above.
  EXPECT_TRUE(DepthTicked(patch.mod.route[1], 2));
  EXPECT_FALSE(DepthTicked(patch.mod.route[1], 1));
  EXPECT_TRUE(DepthTicked(patch.mod.route[4], 4));
  EXPECT_FALSE(DepthTicked(patch.mod.route[4], 5));
}

// ClearRoutesTo resets to a default ModRoute every slot whose destination is the control. That
// includes slot 1, which is not assigned but is locked. Routes on other controls keep their state.
TEST(ModulationRoutes, ClearFreesEverySlotAimedAtTheControl) {
  dsp::Patch patch;
  patch.mod.route[0] = Enabled(kResonance, ModSourceKind::Lfo1, 0.5f);
  patch.mod.route[1].destination = kResonance;  // not assigned: a plain default aimed there
  patch.mod.route[1].random_locked = true;
  patch.mod.route[2] = Enabled(dsp::kControlCutoff, ModSourceKind::Lfo1, 0.5f);
  ClearRoutesTo(patch, kResonance);
  EXPECT_EQ(patch.mod.route[0], dsp::ModRoute{});
  EXPECT_EQ(patch.mod.route[1], dsp::ModRoute{});
  EXPECT_TRUE(patch.mod.route[2].enabled);
}

TEST(ModulationRoutes, SmoothingDivisionsStayWithinTheTable) {
  dsp::Patch patch;
  // Divisions up to 33 are accepted and 34 is refused. Slot 24 is out of range, and neither
  // refused call changes the stored 33.
  EXPECT_TRUE(SetSmoothingDivision(patch, 3, 33));
  EXPECT_EQ(patch.mod.route[3].slew_division, 33);
  EXPECT_FALSE(SetSmoothingDivision(patch, 3, 34));
  EXPECT_FALSE(SetSmoothingDivision(patch, 24, 1));
  EXPECT_EQ(patch.mod.route[3].slew_division, 33);
}

TEST(ModulationRoutes, ReleasePositionsAndStages) {
  // Pairs of control id and expected release position. Ids 17, 88, 99, 110 and 211 map to
  // positions 0 to 4, and any other id, such as 9, gives -1.
  const std::pair<int, int> positions[] = {{17, 0}, {88, 1}, {99, 2}, {110, 3}, {211, 4}, {9, -1}};
  for (const auto& [control, position] : positions)
    EXPECT_EQ(ReleasePosition(static_cast<ControlId>(control)), position) << control;
  dsp::Patch patch;
  patch.release_enabled = {true, false, false, false, false, true};
  patch.release_stages_resolved = true;
  EXPECT_TRUE(ReleaseStageOn(patch, 0));
  EXPECT_FALSE(ReleaseStageOn(patch, 1));
  // Stage 4 reads release_enabled[5], so positions do not map one-to-one onto the stored flags.
  // Stage 1 reads false because its flag is false.
  EXPECT_TRUE(ReleaseStageOn(patch, 4));  // the wavetable source's byte follows the retired one
  EXPECT_FALSE(ReleaseStageOn(patch, 5));
}

// Outputs are filled in order, and the same control may be targeted more than once. After four
// adds the module has no free output, so a fifth add returns false and leaves the patch unchanged.
TEST(ModulationRoutes, RhythmTargetsTakeTheFirstFreeOutput) {
  dsp::Patch patch;
  // A negative result means no module could be added, hence the ASSERT before the index is used.
  const int module = dsp::AddRhythmModule(patch.rhythm, false);
  ASSERT_GE(module, 0);
  const auto m = static_cast<std::size_t>(module);
  ASSERT_TRUE(AddRhythmTarget(patch, m, kResonance));
  const dsp::RhythmRoute& first = patch.rhythm.modules[m].route[0];
  EXPECT_TRUE(first.enabled);
  EXPECT_EQ(first.destination, kResonance);
  EXPECT_EQ(first.mode, dsp::RhythmRouteMode::Add);
  EXPECT_FLOAT_EQ(first.depth, 0.5f);
  ASSERT_TRUE(AddRhythmTarget(patch, m, kSubLevel));
  const dsp::RhythmRoute& level = patch.rhythm.modules[m].route[1];
  EXPECT_EQ(level.mode, dsp::RhythmRouteMode::Multiply);
  EXPECT_FLOAT_EQ(level.depth, 1.0f);
  ASSERT_TRUE(AddRhythmTarget(patch, m, kResonance));
  ASSERT_TRUE(AddRhythmTarget(patch, m, kResonance));
  const dsp::Patch full = patch;
  EXPECT_FALSE(AddRhythmTarget(patch, m, dsp::kControlCutoff));
  EXPECT_EQ(patch, full);
}

TEST(ModulationRoutes, MappingToMacrosRunsOutOfMacrosAndTargets) {
  dsp::Patch patch;
  // With macro index -1, MapToMacro takes the first absent macro, marks it present, stores the
  // name and returns its index. With an explicit index it maps into that macro and ignores the
  // name.
  EXPECT_EQ(MapToMacro(patch, kResonance, -1, "FILTER / RESONANCE"), 0);
  EXPECT_TRUE(patch.macro[0].present);
  EXPECT_STREQ(patch.macro[0].name, "FILTER / RESONANCE");
  EXPECT_EQ(MapToMacro(patch, dsp::kControlCutoff, 0, "ignored"), 0);
  // Index 8 is out of range and macro controls cannot be mapped to a macro, so both return -1.
  EXPECT_EQ(MapToMacro(patch, dsp::kControlCutoff, 8, "ignored"), -1);
  EXPECT_EQ(MapToMacro(patch, dsp::kControlMacro1, 0, "ignored"), -1);

  for (auto& macro : patch.macro) macro.present = true;
  // With every macro present there is none left for -1 to take.
  EXPECT_EQ(MapToMacro(patch, kSubLevel, -1, "NEW"), -1);

  // 32 distinct targets fill a macro; the 33rd is refused.
  dsp::Patch targets;
  int mapped = 0;
  // The loop skips controls that CanMapRelative refuses, so only mappable ids count toward the 32.
  for (int c = 0; c < dsp::kControlCount && mapped < 32; ++c) {
    if (!dsp::CanMapRelative(static_cast<ControlId>(c))) continue;
    ASSERT_TRUE(dsp::AddRelativeTarget(targets.macro[2], static_cast<ControlId>(c)));
    ++mapped;
  }
  // Macro 2 already holds 32 targets, so one more is refused with -1.
  EXPECT_EQ(MapToMacro(targets, ControlId{200}, 2, "x"), -1);
}

// The host tempo (133) is used only when both flags are true and the host value is non-zero. Every
// other combination falls back to the patch's 97 bpm.
TEST(ModulationRoutes, MenuTempoFollowsTheHostOnlyWhileItLeads) {
  dsp::Patch patch;
  patch.performance.bpm = 97.0f;
  EXPECT_FLOAT_EQ(MenuTempo(true, true, 133.0, patch), 133.0f);
  EXPECT_FLOAT_EQ(MenuTempo(true, false, 133.0, patch), 97.0f);
  EXPECT_FLOAT_EQ(MenuTempo(true, true, 0.0, patch), 97.0f);
  EXPECT_FLOAT_EQ(MenuTempo(false, true, 133.0, patch), 97.0f);
}

// BadgedCaption appends badges to the name, each preceded by two spaces: LOCK for the control's
// lock, then one mark for the strongest modulation. An expression route shows FXN and outranks a
// MIDI CC route, which shows MIDI alone. An LFO, an engine route or an output of a present rhythm
// module shows "*". A bypassed route or an absent module's output adds nothing.
TEST(ModulationRoutes, BadgesNameLockAndTheStrongestModulation) {
  struct Case {
    const char* name;
    void (*setup)(dsp::Patch&);
    const char* caption;
  };
  const Case cases[] = {
      {"plain", [](dsp::Patch&) {}, "CUTOFF"},
      {"own lock", [](dsp::Patch& p) { p.lock.control[9] = true; }, "CUTOFF  LOCK"},
      {"lock and expression",
       [](dsp::Patch& p) {
         // lock.control[9] is the entry the caption reads for cutoff.
         p.lock.control[9] = true;
         p.mod.route[3] = Enabled(dsp::kControlCutoff, ModSourceKind::Expression, 1.0f);
         p.mod.route[4] = Enabled(dsp::kControlCutoff, ModSourceKind::MidiCc, 1.0f);
       },
       "CUTOFF  LOCK  FXN"},
      {"midi",
       [](dsp::Patch& p) {
         p.mod.route[4] = Enabled(dsp::kControlCutoff, ModSourceKind::MidiCc, 1.0f);
       },
       "CUTOFF  MIDI"},
      {"an LFO",
       [](dsp::Patch& p) {
         p.mod.route[0] = Enabled(dsp::kControlCutoff, ModSourceKind::Lfo1, 0.2f);
       },
       "CUTOFF  *"},
      {"a bypassed route marks nothing",
       [](dsp::Patch& p) {
         p.mod.route[0] = Bypassed(dsp::kControlCutoff, ModSourceKind::Lfo1, 0.2f);
       },
       "CUTOFF"},
      {"an engine route on the control",
       [](dsp::Patch& p) {
         p.route.engine[5].enabled = true;
         p.route.engine[5].control = dsp::kControlCutoff;
       },
       "CUTOFF  *"},
      {"an enabled output of a present rhythm module",
       [](dsp::Patch& p) {
         p.rhythm.modules[2].present = true;
         p.rhythm.modules[2].route[1].enabled = true;
         p.rhythm.modules[2].route[1].destination = dsp::kControlCutoff;
       },
       "CUTOFF  *"},
      {"the same output of an absent module",
       [](dsp::Patch& p) {
         p.rhythm.modules[2].route[1].enabled = true;
         p.rhythm.modules[2].route[1].destination = dsp::kControlCutoff;
       },
       "CUTOFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    c.setup(patch);
    EXPECT_EQ(BadgedCaption(patch, dsp::kControlCutoff, "CUTOFF"), c.caption);
  }
}

// ---- relative macros -----------------------------------------------------------------------

dsp::Patch WithMacroTarget(dsp::RelativeMode mode, float depth) {
  dsp::Patch patch;
  patch.macro[1].present = true;
  patch.macro[1].amount = 0.4f;
  // Target 5 of macro 1 aims at cutoff, with macro amount 0.4. The relative-macro tests all act on
  // this slot.
  patch.macro[1].target[5] = {dsp::kControlCutoff, mode, depth};
  return patch;
}

// Actions 1 to 8 set mode and magnitude but keep the sign of the old depth. For example, action 3
// turns offset -0.5 into scale -3.0, and action 8 turns scale -2.0 into offset -1.0. Action 9
// flips the sign (0.25 to -0.25), and action 10 turns 0.25 into 0.5.
TEST(RelativeMacroCommands, TargetActionsKeepOrFlipTheDirection) {
  struct Case {
    dsp::RelativeMode mode;
    float depth;
    int action;
    dsp::RelativeMode afterMode;
    float afterDepth;
  };
  using M = dsp::RelativeMode;
  const Case cases[] = {
      {M::offset, -0.5f, 3, M::scale, -3.0f},   {M::scale, 2.0f, 1, M::scale, 1.0f},
      {M::scale, 2.0f, 5, M::offset, 0.1f},     {M::scale, -2.0f, 8, M::offset, -1.0f},
      {M::offset, 0.25f, 9, M::offset, -0.25f}, {M::offset, 0.25f, 10, M::offset, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    dsp::Patch patch = WithMacroTarget(c.mode, c.depth);
    ASSERT_TRUE(ApplyMacroTargetAction(patch, 1, 5, c.action));
    const dsp::RelativeTarget& t = patch.macro[1].target[5];
    EXPECT_EQ(t.mode, c.afterMode);
    EXPECT_FLOAT_EQ(t.depth, c.afterDepth);
  }
  dsp::Patch removed = WithMacroTarget(M::scale, 2.0f);
  ASSERT_TRUE(ApplyMacroTargetAction(removed, 1, 5, kMacroActionRemove));
  // Removing a target resets it to kEmptyRelativeTarget rather than only switching it off.
  EXPECT_EQ(removed.macro[1].target[5], dsp::kEmptyRelativeTarget);

  dsp::Patch untouched = WithMacroTarget(M::scale, 2.0f);
  const dsp::Patch before = untouched;
  // Actions 0 and 11 fall outside the known codes, and target 32 lies past the macro's target
  // table. All three return false and write nothing.
  EXPECT_FALSE(ApplyMacroTargetAction(untouched, 1, 5, 0));
  EXPECT_FALSE(ApplyMacroTargetAction(untouched, 1, 5, 11));
  EXPECT_FALSE(ApplyMacroTargetAction(untouched, 1, 32, 1));
  EXPECT_EQ(untouched, before);
}

TEST(RelativeMacroCommands, InvertTwiceRestoresAndTicksFollowTheTarget) {
  dsp::Patch patch = WithMacroTarget(dsp::RelativeMode::scale, 3.0f);
  // t refers into the patch, so each later check sees the target as the commands leave it.
  const dsp::RelativeTarget& t = patch.macro[1].target[5];
  EXPECT_TRUE(MacroActionTicked(t, 3));
  EXPECT_FALSE(MacroActionTicked(t, 7));
  EXPECT_FALSE(MacroActionTicked(t, kMacroActionInvert));
  ApplyMacroTargetAction(patch, 1, 5, kMacroActionInvert);
  // Ticks compare magnitude and mode, so action 3 stays ticked after the depth becomes -3.0. The
  // invert entry is ticked only while the depth is negative.
  EXPECT_TRUE(MacroActionTicked(t, 3));
  EXPECT_TRUE(MacroActionTicked(t, kMacroActionInvert));
  ApplyMacroTargetAction(patch, 1, 5, kMacroActionInvert);
  EXPECT_FLOAT_EQ(t.depth, 3.0f);
  ApplyMacroTargetAction(patch, 1, 5, 7);
  EXPECT_TRUE(MacroActionTicked(t, 7));
  EXPECT_FALSE(MacroActionTicked(t, 3));
}

TEST(RelativeMacroCommands, ResetKeepsTargetsAndDeleteEmptiesTheMacro) {
  dsp::Patch patch = WithMacroTarget(dsp::RelativeMode::scale, 3.0f);
  std::strcpy(patch.macro[1].name, "SWEEP");
  // Reset zeroes only the amount; the macro stays present and keeps its targets.
  ResetMacroPosition(patch, 1);
  EXPECT_FLOAT_EQ(patch.macro[1].amount, 0.0f);
  EXPECT_TRUE(patch.macro[1].present);
  EXPECT_EQ(patch.macro[1].target[5].control, dsp::kControlCutoff);

  // ClearMacro drops the present flag and the name, and empties all targets.
  ClearMacro(patch, 1);
  EXPECT_FALSE(patch.macro[1].present);
  EXPECT_STREQ(patch.macro[1].name, "");
  for (const auto& target : patch.macro[1].target) EXPECT_EQ(target, dsp::kEmptyRelativeTarget);
}

TEST(RelativeMacroCommands, AddingATargetSwitchesTheMacroOn) {
  dsp::Patch patch;
  ASSERT_FALSE(patch.macro[4].present);
  EXPECT_TRUE(AddMacroTarget(patch, 4, kResonance));
  EXPECT_TRUE(patch.macro[4].present);
  // A refused target, here a macro control, leaves the macro absent.
  EXPECT_FALSE(AddMacroTarget(patch, 5, dsp::kControlMacro1));
  EXPECT_FALSE(patch.macro[5].present);
}

TEST(RelativeMacroCommands, AnEditedMacroKeepsThePositionSetMeanwhile) {
  dsp::Patch patch = WithMacroTarget(dsp::RelativeMode::scale, 3.0f);
  dsp::RelativeMacro edited = patch.macro[1];
  std::strcpy(edited.name, "EDITED");
  edited.amount = -0.9f;
  edited.target[6] = {kResonance, dsp::RelativeMode::offset, 0.25f};
  patch.macro[1].amount = 0.7f;  // the user moved the macro while the editor was open
  // The edited name and targets are stored, but the live amount 0.7 wins over the edited -0.9.
  StoreEditedMacro(patch, 1, edited);
  EXPECT_STREQ(patch.macro[1].name, "EDITED");
  EXPECT_EQ(patch.macro[1].target[6].control, kResonance);
  EXPECT_FLOAT_EQ(patch.macro[1].amount, 0.7f);
}

TEST(RelativeMacroCommands, SelectionsOfTwoToThirtyTwoControlsMap) {
  // Only selections of 2 to 32 controls are accepted; 0, 1 and 33 are refused.
  const std::pair<std::size_t, bool> cases[] = {
      {0, false}, {1, false}, {2, true}, {32, true}, {33, false}};
  for (const auto& [count, accepted] : cases)
    EXPECT_EQ(MacroSelectionSizeAccepted(count), accepted) << count;
}

// ---- typed engine routes -------------------------------------------------------------------

dsp::EngineRoute ControlRoute(dsp::EngineSignalSource source) {
  // Every typed-route test builds its cable on cutoff through this helper.
  return EngineControlRoute(dsp::kControlCutoff, source);
}

dsp::EngineRoute Rejected() {
  // The retired source carries no signal.
  return ControlRoute(dsp::EngineSignalSource::Retired);
}

// A new control route starts enabled with the Auto adapter, amount 0.35, slew 0.018, no bias and
// no tempo division.
TEST(TypedRouteCommands, EngineControlRouteHasTheMenuDefaults) {
  const dsp::EngineRoute route = ControlRoute(dsp::EngineSignalSource::WavetableAudio);
  EXPECT_TRUE(route.enabled);
  EXPECT_EQ(route.source, dsp::EngineSignalSource::WavetableAudio);
  EXPECT_EQ(route.target, dsp::EngineRouteTarget::Control);
  EXPECT_EQ(route.control, dsp::kControlCutoff);
  EXPECT_EQ(route.adapter, dsp::EngineRouteAdapter::Auto);
  EXPECT_FLOAT_EQ(route.amount, 0.35f);
  EXPECT_FLOAT_EQ(route.bias, 0.0f);
  EXPECT_FLOAT_EQ(route.slew, 0.018f);
  EXPECT_EQ(route.slew_division, 0);
}

// Compatibility planning runs before the slot search, so the retired source is rejected even when
// all 12 slots are taken. Successes report ticks 80; refusals report 90 and leave the patch
// unchanged. An audio source into a control gets an envelope follower, which the status text
// names.
TEST(TypedRouteCommands, AddReportsTheCableOrWhyItWasRefused) {
  dsp::EngineRoute pitch = ControlRoute(dsp::EngineSignalSource::Velocity);
  struct Case {
    const char* name;
    int used;  // slots in use before
    dsp::EngineRoute route;
    bool stored;
    int slot;
    const char* text;
    int ticks;
  };
  const Case cases[] = {
      {"audio into a control needs an envelope follower", 0,
       ControlRoute(dsp::EngineSignalSource::SubtractiveAudio), true, 0,
       "SUBTRACTIVE AUDIO > CONTROL / ENVELOPE FOLLOWER", 80},
      {"a control source into a control needs no adapter", 3, pitch, true, 3, "VELOCITY > CONTROL",
       80},
      {"a full bay refuses a valid route", 12, pitch, false, -1, "PATCH BAY FULL", 90},
      {"planning comes before the slot search", 12, Rejected(), false, -1,
       "ROUTE REJECTED / INCOMPATIBLE SIGNAL TYPES", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    // Only the enabled flag marks a slot as in use, so these slots count as taken without a real
    // cable.
    for (int s = 0; s < c.used; ++s) patch.route.engine[static_cast<std::size_t>(s)].enabled = true;
    const dsp::Patch before = patch;
    dsp::EngineRoute route = c.route;
    route.enabled = false;  // the command switches the stored cable on itself
    const TypedRouteChange change = AddTypedRoute(patch, route);
    EXPECT_EQ(change.stored, c.stored);
    EXPECT_EQ(change.slot, c.slot);
    EXPECT_EQ(change.status.text, c.text);
    EXPECT_EQ(change.status.ticks, c.ticks);
    if (c.stored) {
      EXPECT_TRUE(patch.route.engine[static_cast<std::size_t>(c.slot)].enabled);
      EXPECT_EQ(patch.route.engine[static_cast<std::size_t>(c.slot)].source, c.route.source);
    } else {
      EXPECT_EQ(patch, before);
    }
  }
}

TEST(TypedRouteCommands, ARemovedSlotIsFilledAgain) {
  dsp::Patch patch;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(AddTypedRoute(patch, ControlRoute(dsp::EngineSignalSource::Velocity)).stored);
  // Removal only switches the slot off; its other fields stay, and it becomes the first free slot
  // for the next add.
  const TypedRouteChange removed = RemoveTypedRoute(patch, 3);
  EXPECT_EQ(removed.status, (Status{"PATCH CABLE REMOVED", 50}));
  EXPECT_FALSE(patch.route.engine[3].enabled);
  EXPECT_EQ(patch.route.engine[3].source, dsp::EngineSignalSource::Velocity);  // the rest stays
  EXPECT_EQ(AddTypedRoute(patch, ControlRoute(dsp::EngineSignalSource::Pressure)).slot, 3);
  // Index 12 lies past the bay, so nothing is removed.
  EXPECT_FALSE(RemoveTypedRoute(patch, 12).stored);
}

TEST(TypedRouteCommands, UpdateTouchesOnlySlotsInUse) {
  dsp::Patch patch;
  ASSERT_TRUE(AddTypedRoute(patch, ControlRoute(dsp::EngineSignalSource::Velocity)).stored);
  const dsp::Patch one = patch;

  // Updating a slot not in use is refused with an empty status. Index 12 is past the bay and is
  // refused as well.
  const TypedRouteChange free =
      UpdateTypedRoute(patch, 1, ControlRoute(dsp::EngineSignalSource::Pressure));
  EXPECT_FALSE(free.stored);
  EXPECT_TRUE(free.status.text.isEmpty());
  EXPECT_FALSE(UpdateTypedRoute(patch, 12, ControlRoute(dsp::EngineSignalSource::Pressure)).stored);
  EXPECT_EQ(patch, one);

  // An incompatible cable is refused with kRouteRejectedStatus before anything is written.
  const TypedRouteChange rejected = UpdateTypedRoute(patch, 0, Rejected());
  EXPECT_FALSE(rejected.stored);
  EXPECT_EQ(rejected.status.text, kRouteRejectedStatus);
  EXPECT_EQ(patch, one);

  dsp::EngineRoute pressure = ControlRoute(dsp::EngineSignalSource::Pressure);
  pressure.enabled = false;
  // Even a cable passed in switched off is stored switched on, with status ticks 55.
  const TypedRouteChange updated = UpdateTypedRoute(patch, 0, pressure);
  EXPECT_EQ(updated.status, (Status{"PATCH CABLE UPDATED", 55}));
  EXPECT_TRUE(patch.route.engine[0].enabled);
  EXPECT_EQ(patch.route.engine[0].source, dsp::EngineSignalSource::Pressure);
}

TEST(TypedRouteCommands, ClearSwitchesEverySlotOff) {
  dsp::Patch patch;
  for (auto& route : patch.route.engine) route.enabled = true;
  // Every slot is switched off, and the status carries 55 ticks.
  EXPECT_EQ(ClearTypedRoutes(patch).status, (Status{"PATCH BAY CLEARED", 55}));
  for (const auto& route : patch.route.engine) EXPECT_FALSE(route.enabled);
}

}  // namespace
}  // namespace vantorel::desktop::modulation
