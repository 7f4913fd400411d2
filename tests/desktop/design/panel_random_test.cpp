/*
 * Tests the panel dice: CanRandomize says whether a panel may be rolled, Randomize returns a new
 * patch drawn for one panel from a seed, and RandomizeArp rolls or adds one rhythm module. Locks
 * on panels, sections, single controls and single modules must leave the patch exactly as it was.
 * A given patch, panel and seed must always give the same result. Results must stay inside fixed
 * ranges, and several tests rebuild the expected values with their own std::mt19937_64, which
 * fixes both the generator and the order of its draws.
 */
#include "desktop/design/panel_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "desktop/design/modulation_dice.h"
#include "desktop/harmony/chord_progressions.h"
#include "dsp/control_access.h"
#include "dsp/random_locks.h"
#include "dsp/typed_routes.h"

namespace vantorel::desktop::panel_random {
namespace {

using dsp::ControlId;
using dsp::RandomPanel;

// Number of RandomPanel values; the loops below walk every panel index from 0 through 22.
constexpr int kPanelCount = 23;

// Casts a loop index to RandomPanel so each panel can be tested by number.
RandomPanel Panel(int p) {
  return static_cast<RandomPanel>(p);
}

// Builds an enabled route from the amp envelope to one control. Tests use it to give the routing
// dice a route to redraw or one that points at a locked control.
dsp::EngineRoute EnabledRoute(int control, float amount = 0.3f) {
  dsp::EngineRoute route;
  route.enabled = true;
  route.source = dsp::EngineSignalSource::AmpEnvelope;
  route.target = dsp::EngineRouteTarget::Control;
  route.control = static_cast<ControlId>(control);
  route.amount = amount;
  return route;
}

// Each case applies one lock and lists the panel indices that can still be rolled. Every other
// index must report false and give back the patch unchanged. Indices 10, 14 and 22 are in no list,
// so they cannot be rolled even on a default patch. The motion lock removes 0 to 3, the mixer lock
// removes 5, 11, 12, 13, 15 and 21, locking panel 6 also removes 16 to 19, and locking panel 17
// removes only 17.
TEST(PanelRandomLocks, LocksAlwaysWin) {
  struct Case {
    const char* name;
    void (*lock)(dsp::Patch&);
    std::vector<int> free;  // the panels that may still be rolled
  };
  const Case cases[] = {
      {"nothing locked", [](dsp::Patch&) {}, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                              11, 12, 13, 15, 16, 17, 18, 19, 20, 21}},
      {"whole sound", [](dsp::Patch& p) { p.lock.panel[4] = true; }, {}},
      {"motion section",
       [](dsp::Patch& p) { p.lock.motion = true; },
       {4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21}},
      {"mixer section",
       [](dsp::Patch& p) { p.lock.mixer = true; },
       {0, 1, 2, 3, 4, 6, 7, 8, 9, 16, 17, 18, 19, 20}},
      {"effects panel",
       [](dsp::Patch& p) { p.lock.panel[6] = true; },
       {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 20, 21}},
      {"own byte of the chorus",
       [](dsp::Patch& p) { p.lock.panel[17] = true; },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 18, 19, 20, 21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    c.lock(patch);
    for (int p = 0; p < kPanelCount; ++p) {
      SCOPED_TRACE(p);
      // A panel is expected to be rollable exactly when its index appears in the case's free list.
      const bool expected = std::find(c.free.begin(), c.free.end(), p) != c.free.end();
      EXPECT_EQ(CanRandomize(patch, Panel(p)), expected);
      if (!expected) {
        // A panel that may not be rolled gives back the patch as it was, whatever the seed.
        for (const std::uint64_t seed : {1ull, 77ull})
          EXPECT_EQ(Randomize(patch, Panel(p), seed), patch);
      }
    }
  }
}

// The hybrid architecture, the enabled route in slot 2 and the present module 0 give the route and
// rhythm panels something to act on. Seeds include 0 and a full 64-bit value.
TEST(PanelRandomLocks, TheSamePatchPanelAndSeedGiveTheSameResult) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  patch.route.engine[2] = EnabledRoute(9);
  patch.rhythm.modules[0].present = true;
  for (int p = 0; p < kPanelCount; ++p) {
    SCOPED_TRACE(p);
    for (const std::uint64_t seed : {0ull, 5ull, 0xfeedfacecafebeefull})
      EXPECT_EQ(Randomize(patch, Panel(p), seed), Randomize(patch, Panel(p), seed));
    // Only rollable panels must react to the seed; on this patch, seeds 11 and 12 must give
    // different results for each of them.
    if (CanRandomize(patch, Panel(p))) {
      EXPECT_NE(Randomize(patch, Panel(p), 11), Randomize(patch, Panel(p), 12));
    }
  }
  // Index 3 is an empty slot and 40 lies past the bank, and both must be as deterministic as the
  // present module 0.
  for (const int module : {0, 3, 40})
    EXPECT_EQ(RandomizeArp(patch, module, 9), RandomizeArp(patch, module, 9));
}

// For five panels, every control the panel does not own must read back unchanged, and at least one
// control must move, so a panel that rolls nothing also fails.
TEST(PanelRandomControls, APanelChangesOnlyTheControlsItOwns) {
  const RandomPanel panels[] = {RandomPanel::Mixer, RandomPanel::Effects, RandomPanel::Chorus,
                                RandomPanel::FmSource, RandomPanel::WavetableStrip};
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  for (const RandomPanel panel : panels) {
    SCOPED_TRACE(static_cast<int>(panel));
    const dsp::Patch rolled = Randomize(patch, panel, 4242);
    int changed = 0;
    for (int id = 0; id < dsp::kControlCount; ++id) {
      const auto control = static_cast<ControlId>(id);
      // Retired controls are left out of the comparison.
      if (dsp::IsRetiredControl(control)) continue;
      const bool moved = dsp::ReadControl(rolled, control) != dsp::ReadControl(patch, control);
      if (moved) ++changed;
      if (!dsp::PanelOwnsControl(panel, control)) {
        EXPECT_FALSE(moved) << id;
      }
    }
    EXPECT_GT(changed, 0);
  }
}

// Of the Delay panel's own controls, the first gets a per-control lock and the second a
// tempo.control value of 5. Across 16 seeds, neither may change.
TEST(PanelRandomControls, LockedAndTempoSyncedControlsKeepTheirValues) {
  dsp::Patch patch;
  std::vector<ControlId> owned;
  for (int id = 0; id < dsp::kControlCount; ++id)
    if (dsp::PanelOwnsControl(RandomPanel::Delay, static_cast<ControlId>(id)))
      owned.push_back(static_cast<ControlId>(id));
  // Stops the test before owned[0] and owned[1] are indexed if the panel owns fewer than two
  // controls.
  ASSERT_GE(owned.size(), 2u);
  patch.lock.control[owned[0]] = true;
  patch.tempo.control[owned[1]] = 5;
  for (std::uint64_t seed = 0; seed < 16; ++seed) {
    const dsp::Patch rolled = Randomize(patch, RandomPanel::Delay, seed);
    EXPECT_EQ(dsp::ReadControl(rolled, owned[0]), dsp::ReadControl(patch, owned[0]));
    EXPECT_EQ(dsp::ReadControl(rolled, owned[1]), dsp::ReadControl(patch, owned[1]));
  }
}

// The Modulation panel must give exactly what RollMatrix gives for the same seed, and it must
// change mod. Setting lock.panel[1] then blocks it.
TEST(PanelRandomMatrix, TheModulationPanelAlwaysGoesToTheMatrixDice) {
  dsp::Patch patch;
  const dsp::Patch rolled = Randomize(patch, RandomPanel::Modulation, 3);
  dsp::Patch direct = patch;
  modulation_dice::RollMatrix(direct, 3);
  EXPECT_EQ(rolled, direct);
  EXPECT_NE(rolled.mod, patch.mod);

  patch.lock.panel[1] = true;
  EXPECT_EQ(Randomize(patch, RandomPanel::Modulation, 3), patch);
}

// Slot 1 is a control route with a negative amount. Slot 4 is a master-audio route with a
// slew_division set. Every other slot stays disabled.
TEST(PanelRandomRoutes, EnabledRoutesAreRedrawnWithinTheirLimits) {
  dsp::Patch patch;
  patch.route.engine[1] = EnabledRoute(9, -0.3f);
  patch.route.engine[4] = EnabledRoute(9, 0.5f);
  patch.route.engine[4].target = dsp::EngineRouteTarget::MasterAudio;
  patch.route.engine[4].slew_division = 4;
  patch.route.engine[4].slew = 0.3f;
  ASSERT_TRUE(CanRandomize(patch, RandomPanel::Routes));
  for (std::uint64_t seed = 0; seed < 32; ++seed) {
    SCOPED_TRACE(seed);
    const dsp::Patch rolled = Randomize(patch, RandomPanel::Routes, seed);
    const dsp::EngineRoute& control_route = rolled.route.engine[1];
    EXPECT_TRUE(control_route.enabled);
    // Amounts are redrawn with the sign kept: -0.3 comes back somewhere in (-0.5, -0.08].
    EXPECT_LE(control_route.amount, -0.08f);  // the sign is kept
    EXPECT_GT(control_route.amount, -0.5f);
    EXPECT_GE(control_route.slew, 0.005f);
    EXPECT_LT(control_route.slew, 0.065f);
    const auto source = static_cast<int>(control_route.source);
    // Redrawn control routes take a source numbered 4 to 8 and never aim at control ids 177
    // through 184.
    EXPECT_TRUE(source >= 4 && source <= 8) << source;
    EXPECT_FALSE(control_route.control >= 177 && control_route.control <= 184);
    const dsp::EngineRoute& master = rolled.route.engine[4];
    EXPECT_EQ(master.target, dsp::EngineRouteTarget::MasterAudio);
    EXPECT_EQ(master.source, patch.route.engine[4].source);
    // Because slew_division is nonzero, the slew of 0.3 is kept as it was, while the amount is
    // still redrawn.
    EXPECT_EQ(master.slew, 0.3f);  // tempo slew is left alone
    EXPECT_GE(master.amount, 0.08f);
    // Disabled slots must come back identical.
    for (const int untouched : {0, 2, 3, 5, 11})
      EXPECT_EQ(rolled.route.engine[untouched], patch.route.engine[untouched]);
  }
}

// On a default patch with no enabled route, each seed must create one to three control routes.
// Each has an amount in [0.08, 0.3), a slew of exactly 0.012 and an unlocked target, and passes
// ValidRealtimeRoute.
TEST(PanelRandomRoutes, WithoutEnabledRoutesUpToThreeAreCreated) {
  dsp::Patch patch;
  for (std::uint64_t seed = 0; seed < 16; ++seed) {
    SCOPED_TRACE(seed);
    const dsp::Patch rolled = Randomize(patch, RandomPanel::Routes, seed);
    int enabled = 0;
    for (const dsp::EngineRoute& route : rolled.route.engine) {
      if (!route.enabled) continue;
      ++enabled;
      EXPECT_EQ(route.target, dsp::EngineRouteTarget::Control);
      EXPECT_GE(route.amount, 0.08f);
      EXPECT_LT(route.amount, 0.3f);
      EXPECT_EQ(route.slew, 0.012f);
      EXPECT_FALSE(dsp::IsRandomLocked(patch, route.control));
      EXPECT_TRUE(dsp::ValidRealtimeRoute(route));
    }
    EXPECT_GE(enabled, 1);
    EXPECT_LE(enabled, 3);
  }
}

// One enabled route aimed at a locked control makes the whole Routes panel unrollable, rather than
// just skipping that route.
TEST(PanelRandomRoutes, ARouteToALockedControlStopsTheRoutingDice) {
  dsp::Patch patch;
  patch.route.engine[0] = EnabledRoute(9);
  patch.lock.control[9] = true;
  EXPECT_FALSE(CanRandomize(patch, RandomPanel::Routes));
  EXPECT_EQ(Randomize(patch, RandomPanel::Routes, 8), patch);
  // With the route switched off the dice could create new routes again.
  patch.route.engine[0].enabled = false;
  EXPECT_TRUE(CanRandomize(patch, RandomPanel::Routes));
  // ... unless every control a new route could aim at is locked.
  for (int id = 0; id < dsp::kControlCount; ++id) patch.lock.control[id] = true;
  EXPECT_FALSE(CanRandomize(patch, RandomPanel::Routes));
  EXPECT_EQ(Randomize(patch, RandomPanel::Routes, 8), patch);
}

// Each case gives sequence_length, bars, sequence_root, the number of steps expected to be filled
// and the highest note offset. With length 0 the fill is 16 steps per bar, and bars 0 counts as
// one bar: 2 bars give 32 and 12 bars are capped at 128. A nonzero length such as 20 wins over
// bars, and 200 is capped at 128. The highest offset is min(12, 127 - root): root 120 gives 7 and
// root 127 gives 0.
TEST(PanelRandomSequence, FillsTheStepsTheSequencePlays) {
  struct Case {
    int length, bars, root;
    int filled;
    int highest_note;
  };
  const Case cases[] = {
      {0, 12, 60, 128, 12}, {0, 0, 60, 16, 12}, {20, 4, 60, 20, 12},
      {0, 2, 60, 32, 12},   {0, 1, 120, 16, 7}, {200, 0, 127, 128, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " / " << c.bars << " / " << c.root);
    dsp::Patch patch;
    patch.performance.sequence_length = static_cast<std::uint8_t>(c.length);
    patch.performance.bars = static_cast<std::uint8_t>(c.bars);
    patch.performance.sequence_root = static_cast<std::uint8_t>(c.root);
    // A note of -3 with velocity 1 is outside what the dice write, so any step that keeps it was
    // not filled.
    for (auto& step : patch.performance.step) step = {true, -3, 1};  // a mark the dice never write
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
      const dsp::Patch rolled = Randomize(patch, RandomPanel::Sequence, seed);
      const auto& steps = rolled.performance.step;
      // Step 0 is always enabled; no draw decides it.
      EXPECT_TRUE(steps[0].enabled);
      for (int i = 0; i < static_cast<int>(dsp::kSequenceStepCount); ++i) {
        const auto& step = steps[static_cast<std::size_t>(i)];
        if (i >= c.filled) {
          EXPECT_EQ(step, patch.performance.step[static_cast<std::size_t>(i)]) << i;
          continue;
        }
        // Filled steps get velocities from 75 to 112 and note offsets from 0 up to the case's
        // highest note.
        EXPECT_GE(step.velocity, 75) << i;
        EXPECT_LE(step.velocity, 112) << i;
        EXPECT_GE(step.note, 0) << i;
        EXPECT_LE(step.note, c.highest_note) << i;
      }
      EXPECT_GE(rolled.performance.gate, 0.45f);
      EXPECT_LT(rolled.performance.gate, 0.85f);
      EXPECT_GE(rolled.performance.swing, 0.0f);
      EXPECT_LT(rolled.performance.swing, 0.2f);
    }
  }
}

// Rolling the chord pads must keep the keyboard's enabled switch in both states. The pads must
// equal BuildProgression fed by three draws from a generator seeded the same way.
TEST(PanelRandomChords, ABuiltInProgressionFillsThePadsAndTheSwitchStays) {
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    dsp::Patch patch;
    patch.performance.keyboard.enabled = enabled;
    const std::uint64_t seed = 2024;
    const dsp::Patch rolled = Randomize(patch, RandomPanel::ChordPads, seed);
    EXPECT_EQ(rolled.performance.keyboard.enabled, enabled);

    // The three draws pick progression, voicing and key, in that order.
    std::mt19937_64 random(seed);
    // The progression index is taken modulo the number of built-in progressions, the voicing
    // modulo kVoicingCount and the key modulo 12.
    const std::size_t index = random() % harmony::Progressions().size();
    const auto voicing = static_cast<harmony::Voicing>(random() % harmony::kVoicingCount);
    const int key = static_cast<int>(random() % 12);
    const dsp::ChordKeyboard expected =
        harmony::BuildProgression(index, key, voicing, true, harmony::VoicingOptions{}, 48);
    EXPECT_EQ(rolled.performance.keyboard.chord, expected.chord);
    for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad)
      EXPECT_STREQ(rolled.performance.keyboard.label[pad], expected.label[pad]);
    EXPECT_NE(rolled.performance.keyboard.chord, patch.performance.keyboard.chord);
  }
}

// For FM and hybrid patches, WholeSound keeps the architecture, the locked cutoff value and its
// lock flag, and must still change something else.
TEST(PanelRandomWholeSound, ANewSoundOfTheSameArchitectureKeepsWhatIsLocked) {
  for (const auto architecture : {dsp::Architecture::Fm, dsp::Architecture::Hybrid}) {
    dsp::Patch patch;
    patch.architecture = architecture;
    patch.filter.cutoff = 1234.0f;
    patch.lock.control[dsp::kControlCutoff] = true;
    const dsp::Patch rolled = Randomize(patch, RandomPanel::WholeSound, 31);
    EXPECT_EQ(rolled.architecture, architecture);
    EXPECT_EQ(rolled.filter.cutoff, 1234.0f);
    EXPECT_TRUE(rolled.lock.control[dsp::kControlCutoff]);
    EXPECT_NE(rolled, patch);
  }
}

// Module 2 is present with length 12, and every step value is set to -1 as a mark the dice never
// write.
TEST(PanelRandomArp, RollsPresentModulesAndAddsOneWhereNoneIs) {
  dsp::Patch patch;
  patch.rhythm.modules[2].present = true;
  patch.rhythm.modules[2].length = 12;
  for (auto& step : patch.rhythm.modules[2].step) step.value = -1.0f;

  const dsp::Patch rolled = RandomizeArp(patch, 2, 17);
  const dsp::RhythmModule& module = rolled.rhythm.modules[2];
  EXPECT_GE(module.octaves, 1);
  EXPECT_LE(module.octaves, 3);
  EXPECT_LE(static_cast<int>(module.note_direction), 5);
  EXPECT_GE(module.gate, 0.45f);
  EXPECT_LT(module.swing, 0.2f);
  EXPECT_TRUE(module.step[0].enabled);
  // Only the first length steps get new values in [0.4, 1); steps 12 to 63 must keep the mark.
  for (int i = 0; i < 64; ++i) {
    if (i < 12) {
      EXPECT_GE(module.step[i].value, 0.4f) << i;
      EXPECT_LT(module.step[i].value, 1.0f) << i;
    } else {
      EXPECT_EQ(module.step[i], patch.rhythm.modules[2].step[i]) << i;
    }
  }

  // An empty slot, or an index past the bank, gets a new note module in the first free slot.
  for (const int index : {5, 40, -1}) {
    SCOPED_TRACE(index);
    const dsp::Patch added = RandomizeArp(patch, index, 17);
    EXPECT_TRUE(added.rhythm.modules[0].present);
    EXPECT_TRUE(added.rhythm.modules[0].notes);
    EXPECT_FALSE(added.rhythm.modules[5].present);
  }
}

// With every slot present, index 40 finds no free slot and changes nothing, while index 4 rolls
// the existing module.
TEST(PanelRandomArp, LockedOrFullBanksStayAsTheyWere) {
  dsp::Patch full;
  for (auto& module : full.rhythm.modules) module.present = true;
  EXPECT_EQ(RandomizeArp(full, 40, 1), full);
  EXPECT_NE(RandomizeArp(full, 4, 1), full);

  dsp::Patch locked_module = full;
  locked_module.rhythm.modules[4].random_locked = true;
  // A module's own random_locked flag blocks rolling it.
  EXPECT_EQ(RandomizeArp(locked_module, 4, 1), locked_module);

  dsp::Patch motion;
  motion.lock.motion = true;
  // The motion lock blocks rolling a present index and adding at an index past the bank.
  EXPECT_EQ(RandomizeArp(motion, 0, 1), motion);
  EXPECT_EQ(RandomizeArp(motion, 40, 1), motion);

  dsp::Patch silent;
  silent.rhythm.modules[0].present = true;
  silent.rhythm.modules[0].length = 0;
  // A module of length 0 keeps all its steps.
  const dsp::Patch rolled = RandomizeArp(silent, 0, 1);
  EXPECT_EQ(rolled.rhythm.modules[0].step, silent.rhythm.modules[0].step);
}

TEST(PanelRandomArp, DrawsFollowTheGeneratorInTheirFixedOrder) {
  dsp::Patch patch;
  patch.rhythm.modules[0].present = true;
  patch.rhythm.modules[0].length = 2;
  // Keeps the top 24 bits of a draw and scales them by 2^-24, giving a float in [0, 1): the
  // largest value is 16777215 / 16777216.
  const auto unit = [](std::mt19937_64& random) {
    return static_cast<float>(random() >> 40) * 0x1p-24f;
  };
  // The reference generator repeats the arp draws in order: direction modulo 6, octaves 1 + draw
  // modulo 3, gate, swing, then the steps. Step 0 takes only a value. Each later step draws its
  // enable flag (on when above 0.22) before its value.
  for (const std::uint64_t seed : {3ull, 99ull, 0x0123456789abcdefull}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 reference(seed);
    const auto direction = static_cast<dsp::NoteDirection>(reference() % 6);
    const auto octaves = static_cast<std::uint8_t>(1 + reference() % 3);
    const float gate = 0.45f + 0.4f * unit(reference);
    const float swing = 0.2f * unit(reference);
    const float first = 0.4f + 0.6f * unit(reference);
    const bool second_on = unit(reference) > 0.22f;
    const float second = 0.4f + 0.6f * unit(reference);

    const dsp::RhythmModule module = RandomizeArp(patch, 0, seed).rhythm.modules[0];
    EXPECT_EQ(module.note_direction, direction);
    EXPECT_EQ(module.octaves, octaves);
    EXPECT_EQ(module.gate, gate);
    EXPECT_EQ(module.swing, swing);
    EXPECT_TRUE(module.step[0].enabled);
    EXPECT_EQ(module.step[0].value, first);
    EXPECT_EQ(module.step[1].enabled, second_on);
    EXPECT_EQ(module.step[1].value, second);
  }
}

TEST(PanelRandomSequence, DrawsFollowTheGeneratorInTheirFixedOrder) {
  // Scale offsets indexed by the low three bits of a draw.
  constexpr int kMinor[8] = {0, 2, 3, 5, 7, 8, 10, 12};
  dsp::Patch patch;
  patch.performance.sequence_length = 2;
  // With root 118 the highest note offset is 127 - 118 = 9, so the offset 10 and 12 entries are
  // clamped to 9.
  patch.performance.sequence_root = 118;  // room for offsets up to 9
  for (const std::uint64_t seed : {5ull, 1234ull, 0xfedcba9876543210ull}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 reference(seed);
    const auto unit = [&reference] { return static_cast<float>(reference() >> 40) * 0x1p-24f; };
    // Per step the draws run note then velocity, and from step 1 on an enable draw comes first.
    // Gate and swing follow after all steps. Velocity 75 + draw modulo 38 spans 75 to 112, which
    // matches the bounds checked above.
    const int note0 = std::min(9, kMinor[reference() & 7u]);
    const int velocity0 = 75 + static_cast<int>(reference() % 38);
    const bool on1 = unit() > 0.22f;
    const int note1 = std::min(9, kMinor[reference() & 7u]);
    const int velocity1 = 75 + static_cast<int>(reference() % 38);
    const float gate = 0.45f + 0.4f * unit();
    const float swing = 0.2f * unit();

    const dsp::PerformanceParams rolled = Randomize(patch, RandomPanel::Sequence, seed).performance;
    EXPECT_EQ(rolled.step[0], (dsp::SequenceStep{true, static_cast<std::int8_t>(note0),
                                                 static_cast<std::uint8_t>(velocity0)}));
    EXPECT_EQ(rolled.step[1], (dsp::SequenceStep{on1, static_cast<std::int8_t>(note1),
                                                 static_cast<std::uint8_t>(velocity1)}));
    EXPECT_EQ(rolled.gate, gate);
    EXPECT_EQ(rolled.swing, swing);
  }
}

}  // namespace
}  // namespace vantorel::desktop::panel_random
