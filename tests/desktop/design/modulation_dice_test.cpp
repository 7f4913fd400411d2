/*
 * Tests the modulation dice: which modulation sources and target controls count as active in a
 * patch, how each matrix slot is classed as free, kept or re-rolled, how `sent(n)` in one slot's
 * expression protects another slot, and how `RollMatrix` rewrites a patch from a seed. Small
 * helpers build enabled routes and compile expressions so each case can set up a patch in a few
 * lines. The roll tests run many seeds and check that every protected slot comes back unchanged,
 * while each new route lands only in free slots, with values in fixed ranges. The last test
 * replays the generator by hand to pin down the order of the draws.
 */
#include "desktop/design/modulation_dice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "dsp/expression.h"
#include "dsp/patch.h"

namespace vantorel::desktop::modulation_dice {
namespace {

using dsp::ControlId;
using dsp::ModSourceKind;

// Widens the ids to plain ints so expected target lists can be written as integer literals and
// compared as whole vectors, order included.
std::vector<int> Ids(const std::vector<ControlId>& ids) {
  return {ids.begin(), ids.end()};
}

// The ASSERT returns from this helper on a failed compile, so the route keeps its old expression
// and the failure is reported at the caller's test.
void SetExpression(dsp::ModRoute& route, std::string_view text) {
  const dsp::ExpressionCompileResult compiled = dsp::CompileExpression(text);
  ASSERT_TRUE(compiled.valid) << compiled.error;
  route.expression = compiled;
}

// An enabled route with the given source, destination and depth; every other field keeps its
// default, so cases only spell out what differs.
dsp::ModRoute Route(ModSourceKind source, int destination, float depth = 0.4f) {
  dsp::ModRoute route;
  route.enabled = true;
  route.source = source;
  route.destination = static_cast<ControlId>(destination);
  route.depth = depth;
  return route;
}

// Counts slots that report `Assigned()`; the roll tests subtract the count before a roll from the
// count after it to learn how many routes were added.
std::size_t AssignedCount(const dsp::Patch& patch) {
  return static_cast<std::size_t>(std::count_if(patch.mod.route.begin(), patch.mod.route.end(),
                                                [](const auto& r) { return r.Assigned(); }));
}

// Envelope, velocity and random are always listed, in that order, ahead of the LFOs; an LFO joins
// only when its depth is above the threshold.
TEST(ModulationDiceSources, LfosCountOnlyAboveTheirThreshold) {
  struct Case {
    float lfo1, lfo2;
    std::vector<ModSourceKind> expected;
  };
  using K = ModSourceKind;
  // 0.001 is left out and 0.0011 is kept, so the cut lies strictly between them and a depth
  // exactly at 0.001 does not count.
  const Case cases[] = {
      {1.0f, 1.0f, {K::Envelope, K::Velocity, K::Random, K::Lfo1, K::Lfo2}},
      {0.001f, 0.5f, {K::Envelope, K::Velocity, K::Random, K::Lfo2}},
      {0.0011f, 0.0f, {K::Envelope, K::Velocity, K::Random, K::Lfo1}},
      {0.0f, 0.001f, {K::Envelope, K::Velocity, K::Random}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lfo1);
    dsp::Patch patch;
    patch.mod.lfo[0].depth = c.lfo1;
    patch.mod.lfo[1].depth = c.lfo2;
    EXPECT_EQ(ActiveSources(patch), c.expected);
  }
}

// Each case edits a default patch and compares the full ordered list, so both membership and order
// of the targets are fixed here.
TEST(ModulationDiceTargets, FollowTheSourcesThatSoundAndTheEffectsThatAreOn) {
  struct Case {
    const char* name;
    void (*edit)(dsp::Patch&);
    std::vector<int> expected;
  };
  // The default patch's list ends in 141; the "effects with amounts" case, which turns saturation
  // off, drops 141 and appends four effect ids instead.
  const Case cases[] = {
      {"subtractive default", [](dsp::Patch&) {}, {89, 90, 7, 8, 176, 185, 141}},
      {"fm without its filter",
       [](dsp::Patch& p) {
         p.architecture = dsp::Architecture::Fm;
         p.mix.engine[1].filter_enabled = false;
       },
       {19, 26, 33, 40, 176, 185, 141}},
      {"hybrid by weight",
       [](dsp::Patch& p) {
         p.architecture = dsp::Architecture::Hybrid;
         // The expected list is the five additive ids from the routed-source case followed by
         // three more, so the weight of 0.00001 adds nothing.
         p.hybrid = {0.0f, 0.00001f, 0.5f, 0.2f};
       },
       {111, 112, 59, 60, 62, 212, 213, 203, 176, 185, 141}},
      {"switched-off source is skipped",
       [](dsp::Patch& p) { p.mix.engine[0].enabled = false; },
       {176, 185, 141}},
      {"a routed source counts",
       [](dsp::Patch& p) {
         // An enabled engine route whose source is additive audio brings in the additive ids even
         // though the architecture stays subtractive; the next case shows the source alone does
         // not.
         p.route.engine[3].enabled = true;
         p.route.engine[3].source = dsp::EngineSignalSource::AdditiveAudio;
       },
       {89, 90, 7, 8, 111, 112, 59, 60, 62, 176, 185, 141}},
      {"a disabled route does not",
       [](dsp::Patch& p) { p.route.engine[3].source = dsp::EngineSignalSource::AdditiveAudio; },
       {89, 90, 7, 8, 176, 185, 141}},
      {"effects with amounts",
       [](dsp::Patch& p) {
         p.fx.saturation_enabled = false;
         p.fx.chorus_mix = 0.3f;
         p.fx.delay_mix = 0.2f;
         p.fx.reverb_mix = 0.4f;
       },
       {89, 90, 7, 8, 176, 185, 145, 148, 150, 152}},
      {"effects with amounts but switched off",
       [](dsp::Patch& p) {
         p.fx.chorus_mix = 0.3f;
         p.fx.chorus_enabled = false;
         p.fx.delay_mix = 0.2f;
         p.fx.delay_enabled = false;
         p.fx.reverb_mix = 0.4f;
         p.fx.reverb_enabled = false;
       },
       {89, 90, 7, 8, 176, 185, 141}},
      {"locked controls are left out",
       [](dsp::Patch& p) {
         // Locking a control drops it from the list without moving the other ids.
         p.lock.control[89] = true;
         p.lock.control[176] = true;
       },
       {90, 7, 8, 185, 141}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    c.edit(patch);
    EXPECT_EQ(Ids(ActiveTargets(patch)), c.expected);
  }
}

TEST(ModulationDiceSlots, EachSlotIsKeptRerolledOrFree) {
  struct Case {
    const char* name;
    dsp::ModRoute route;
    bool referenced;
    SlotUse expected;
  };
  dsp::ModRoute idle;
  dsp::ModRoute locked = Route(ModSourceKind::Lfo1, 9);
  locked.random_locked = true;
  dsp::ModRoute disabled = Route(ModSourceKind::Lfo1, 9);
  disabled.enabled = false;
  disabled.depth = 0.7f;
  dsp::ModRoute with_text = Route(ModSourceKind::Lfo1, 9);
  SetExpression(with_text, "lfo1 * 0.5");
  dsp::ModRoute to_locked = Route(ModSourceKind::Envelope, 10);
  // Only an idle slot that no other slot reads is Free, and only a plain enabled route with a
  // movable source, an unlocked destination, no expression and no reader is Reroll; every other
  // case is Keep.
  const Case cases[] = {
      {"idle slot", idle, false, SlotUse::Free},
      {"idle but read by another slot", idle, true, SlotUse::Keep},
      {"random locked", locked, false, SlotUse::Keep},
      {"plain route", Route(ModSourceKind::Lfo1, 9), false, SlotUse::Reroll},
      {"referenced route", Route(ModSourceKind::Lfo1, 9), true, SlotUse::Keep},
      {"MIDI controller", Route(ModSourceKind::MidiCc, 9), false, SlotUse::Keep},
      {"expression source", Route(ModSourceKind::Expression, 9), false, SlotUse::Keep},
      {"expression text", with_text, false, SlotUse::Keep},
      {"disabled but set", disabled, false, SlotUse::Keep},
      {"destination locked", to_locked, false, SlotUse::Keep},
  };
  dsp::Patch patch;
  // Control 10 is locked so that the `to_locked` case, which aims the envelope at 10, is kept for
  // its destination alone.
  patch.lock.control[10] = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetSlotUse(patch, c.route, c.referenced), c.expected);
  }
}

TEST(ModulationDiceSlots, SentMarksTheSlotItReads) {
  dsp::Patch patch;
  // `sent(n)` counts slots from 1, so `sent(3)` marks slot index 2 and `sent(24)` marks index 23;
  // index 3 stays unmarked.
  SetExpression(patch.mod.route[0], "sent(3) + sent(24)");
  patch.mod.route[0].enabled = true;
  EXPECT_TRUE(IsReferenced(patch, 2));
  EXPECT_TRUE(IsReferenced(patch, 23));
  EXPECT_FALSE(IsReferenced(patch, 0));
  EXPECT_FALSE(IsReferenced(patch, 3));
  // A disabled slot's program still counts: enabling it later must find its source intact.
  patch.mod.route[0].enabled = false;
  EXPECT_TRUE(IsReferenced(patch, 2));
}

TEST(ModulationDiceRoll, ProtectedRoutesSurviveAndNewRoutesJoinMovingSourcesToSoundingControls) {
  dsp::Patch patch;
  patch.mod.lfo[1].depth = 0.0f;  // LFO 2 is still: never a new source
  patch.lock.control[10] = true;
  // Each of slots 0 to 4, 6 and 7 is set up to hit one Keep rule from the slot-use test, so all
  // seven must come back byte for byte.
  patch.mod.route[0] = Route(ModSourceKind::MidiCc, 9);
  patch.mod.route[1] = Route(ModSourceKind::Expression, 9);
  patch.mod.route[2] = Route(ModSourceKind::Lfo1, 9);
  SetExpression(patch.mod.route[2], "sent(7)");  // row 7 is slot 6
  patch.mod.route[3] = Route(ModSourceKind::Lfo1, 9);
  patch.mod.route[3].enabled = false;
  patch.mod.route[3].depth = 0.9f;
  patch.mod.route[4] = Route(ModSourceKind::Envelope, 10);
  // Besides being read by slot 2, this slot holds the velocity-to-89 pair that a new route may not
  // repeat, checked further down.
  patch.mod.route[6] = Route(ModSourceKind::Velocity, 89);  // read by slot 2
  patch.mod.route[7] = Route(ModSourceKind::Lfo1, 9);
  patch.mod.route[7].random_locked = true;
  const dsp::Patch before = patch;
  ASSERT_TRUE(CanRollMatrix(patch));

  const std::vector<ControlId> targets = ActiveTargets(before);
  const std::vector<ModSourceKind> sources = ActiveSources(before);
  // Sixty-four seeds sample both counts of added routes and many source, target and sign draws.
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    SCOPED_TRACE(seed);
    dsp::Patch rolled = before;
    RollMatrix(rolled, seed);
    for (const int kept : {0, 1, 2, 3, 4, 6, 7})
      EXPECT_EQ(rolled.mod.route[kept], before.mod.route[kept]);
    // Slot 5 is the first free slot; the dice add one or two routes there and in slot 8.
    const std::size_t added = AssignedCount(rolled) - AssignedCount(before);
    EXPECT_GE(added, 1u);
    EXPECT_LE(added, 2u);
    for (std::size_t i = 0; i < dsp::kModRouteCount; ++i) {
      if (rolled.mod.route[i] == before.mod.route[i]) continue;
      const dsp::ModRoute& route = rolled.mod.route[i];
      EXPECT_TRUE(i == 5 || (i == 8 && added == 2)) << i;
      EXPECT_TRUE(route.enabled);
      EXPECT_NE(std::find(sources.begin(), sources.end(), route.source), sources.end());
      EXPECT_NE(route.source, ModSourceKind::Lfo2);
      EXPECT_NE(std::find(targets.begin(), targets.end(), route.destination), targets.end());
      // These ranges match the draw formulas in the last test: depth magnitude is 0.12 + 0.55·u
      // and slew is 0.005 + 0.08·u, with u in [0, 1).
      EXPECT_GE(std::abs(route.depth), 0.12f);
      EXPECT_LT(std::abs(route.depth), 0.67f);
      EXPECT_GE(route.slew, 0.005f);
      EXPECT_LT(route.slew, 0.085f);
      // Never a pair that an assigned route already holds.
      EXPECT_FALSE(route.source == ModSourceKind::Velocity && route.destination == 89);
    }
  }
}

TEST(ModulationDiceRoll, TheSameSeedGivesTheSameMatrix) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(ModSourceKind::Lfo1, 9);
  patch.mod.route[1] = Route(ModSourceKind::Envelope, 89);
  dsp::Patch a = patch, b = patch, c = patch;
  RollMatrix(a, 0x1234'5678'9abc'def0ull);
  RollMatrix(b, 0x1234'5678'9abc'def0ull);
  // Seeds one bit apart must give different matrices, so the whole seed feeds the generator.
  RollMatrix(c, 0x1234'5678'9abc'def1ull);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, patch);
  EXPECT_NE(a.mod, c.mod);
}

TEST(ModulationDiceRoll, OneFreeSlotTakesAtMostOneRoute) {
  dsp::Patch patch;
  // Every slot but the last (index 23) holds a MIDI route, which is always kept; distinct cc
  // numbers make each slot unequal to the others.
  for (std::size_t i = 0; i + 1 < dsp::kModRouteCount; ++i) {
    patch.mod.route[i] = Route(ModSourceKind::MidiCc, 9);
    patch.mod.route[i].cc = static_cast<std::uint8_t>(i);
  }
  for (std::uint64_t seed = 0; seed < 32; ++seed) {
    dsp::Patch rolled = patch;
    RollMatrix(rolled, seed);
    EXPECT_TRUE(rolled.mod.route[23].Assigned());
    EXPECT_EQ(AssignedCount(rolled), dsp::kModRouteCount);
    for (std::size_t i = 0; i + 1 < dsp::kModRouteCount; ++i)
      EXPECT_EQ(rolled.mod.route[i], patch.mod.route[i]);
  }
}

// With every target locked there is nothing to aim a new route at, yet the roll is still allowed
// because re-rollable routes exist.
TEST(ModulationDiceRoll, WithoutCandidatesRerolledRoutesKeepTheirPairAndOnlyChangeAmounts) {
  dsp::Patch patch;
  patch.mod.route[0] = Route(ModSourceKind::Lfo1, 9);
  patch.mod.route[0].slew_division = 3;  // tempo slew is left alone
  patch.mod.route[0].slew = 0.25f;
  // Destination 0 is not among the active targets, yet the route keeps it; only its amounts are
  // drawn again, so its slew falls into the dice range.
  patch.mod.route[1] = Route(ModSourceKind::Key, 0);
  // Every control that could be a new target is locked.
  for (const ControlId id : ActiveTargets(patch)) patch.lock.control[id] = true;
  ASSERT_TRUE(ActiveTargets(patch).empty());
  ASSERT_TRUE(CanRollMatrix(patch));

  dsp::Patch rolled = patch;
  RollMatrix(rolled, 99);
  EXPECT_EQ(AssignedCount(rolled), 2u);
  EXPECT_EQ(rolled.mod.route[0].source, ModSourceKind::Lfo1);
  EXPECT_EQ(rolled.mod.route[0].destination, ControlId{9});
  EXPECT_EQ(rolled.mod.route[0].slew, 0.25f);
  EXPECT_NE(rolled.mod.route[0].depth, patch.mod.route[0].depth);
  EXPECT_EQ(rolled.mod.route[1].source, ModSourceKind::Key);
  EXPECT_EQ(rolled.mod.route[1].destination, ControlId{0});
  EXPECT_GE(rolled.mod.route[1].slew, 0.005f);
}

TEST(ModulationDiceLocks, LockedOrStuckMatricesNeitherRollNorOfferTheDice) {
  struct Case {
    const char* name;
    void (*edit)(dsp::Patch&);
  };
  const Case cases[] = {
      {"matrix panel lock", [](dsp::Patch& p) { p.lock.panel[1] = true; }},
      {"whole-sound lock", [](dsp::Patch& p) { p.lock.panel[4] = true; }},
      {"motion section lock", [](dsp::Patch& p) { p.lock.motion = true; }},
      {"free slots but nothing to aim at",
       [](dsp::Patch& p) {
         for (const ControlId id : ActiveTargets(p)) p.lock.control[id] = true;
       }},
      {"no free slot and nothing to re-roll",
       [](dsp::Patch& p) {
         for (auto& route : p.mod.route) route = Route(ModSourceKind::MidiCc, 9);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    // Cases named "free…" or "no…" swap the LFO route for a MIDI one, so no re-rollable route
    // remains and only the condition each case names stops the roll.
    patch.mod.route[0] = Route(ModSourceKind::Lfo1, 9);
    if (std::string_view(c.name).starts_with("free") || std::string_view(c.name).starts_with("no"))
      patch.mod.route[0] = Route(ModSourceKind::MidiCc, 9);
    c.edit(patch);
    EXPECT_FALSE(CanRollMatrix(patch));
    dsp::Patch rolled = patch;
    // A roll that is not allowed must leave the whole patch equal to its input, not just the
    // matrix.
    RollMatrix(rolled, 7);
    EXPECT_EQ(rolled, patch);
  }
}

TEST(ModulationDiceRoll, DrawsFollowTheGeneratorInTheirFixedOrder) {
  // One re-rollable route and no candidate: the draws are the count, then the route's magnitude,
  // sign and slew, each one output of the standard 64-bit Mersenne Twister.
  dsp::Patch patch;
  // Slot 4 is the only re-rollable route and all targets are locked, so the first draw is the
  // route count and nothing else consumes draws.
  patch.mod.route[4] = Route(ModSourceKind::Lfo1, 9);
  for (const ControlId id : ActiveTargets(patch)) patch.lock.control[id] = true;
  for (const std::uint64_t seed : {1ull, 42ull, 0xdeadbeefull}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 reference(seed);
    reference();  // the count of new routes: no free slot can take one without a candidate
    // Shifting right by 40 keeps the top 24 bits, and scaling by 2^-24 gives u in [0, 1); for u =
    // 0.5 the magnitude is 0.12 + 0.275 = 0.395.
    const float magnitude = 0.12f + 0.55f * static_cast<float>(reference() >> 40) * 0x1p-24f;
    // The sign uses only the lowest bit of its own draw, separate from the magnitude draw.
    const bool positive = (reference() & 1u) != 0;
    const float slew = 0.005f + 0.08f * static_cast<float>(reference() >> 40) * 0x1p-24f;
    dsp::Patch rolled = patch;
    RollMatrix(rolled, seed);
    // Exact float equality holds only if the roll uses these same operations in this same order.
    EXPECT_EQ(rolled.mod.route[4].depth, positive ? magnitude : -magnitude);
    EXPECT_EQ(rolled.mod.route[4].slew, slew);
  }
}

}  // namespace
}  // namespace vantorel::desktop::modulation_dice
