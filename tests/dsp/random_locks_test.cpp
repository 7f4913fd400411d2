/*
 * Tests the rules that decide which parts of a patch survive a randomise. PanelOwnsControl maps a
 * panel to the control ids it owns, and PanelInheritedLock says whether a lock on a parent covers
 * a panel. SectionRandomLock returns a reference to a section's lock flag. IsRandomLocked combines
 * control, panel, group, section and macro locks for one control id. PreserveRandomLocks copies
 * the locked parts of the old patch back into a randomised one. Scrambled changes every described
 * control and many fields outside the control table, so anything that equals the old patch
 * afterwards was put back by PreserveRandomLocks.
 */
#include "dsp/random_locks.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {
namespace {

// The ownership tests walk panels 0 to 22; values of 23 and above are checked separately to own
// nothing.
constexpr int kPanels = 23;

// The scan runs to id 299, past kControlCount, so a panel claiming an id beyond the catalogue
// would appear in the set.
std::set<int> Owned(int panel) {
  std::set<int> ids;
  for (int id = 0; id < 300; ++id) {
    if (PanelOwnsControl(RandomPanel(panel), ControlId(id))) ids.insert(id);
  }
  return ids;
}

// Uses the same 0 to 299 scan for locks, so a lock reaching an id beyond the catalogue would also
// appear.
std::set<int> LockedIds(const Patch& patch) {
  std::set<int> ids;
  for (int id = 0; id < 300; ++id) {
    if (IsRandomLocked(patch, ControlId(id))) ids.insert(id);
  }
  return ids;
}

// Expands inclusive [first, last] pairs into one set; {0, 0} gives just the id 0.
std::set<int> Ids(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> ids;
  for (auto [first, last] : ranges) {
    for (int id = first; id <= last; ++id) ids.insert(id);
  }
  return ids;
}

// Returns true when every id in inner is also in outer, so an empty inner is always included.
bool Includes(const std::set<int>& outer, const std::set<int>& inner) {
  for (int id : inner) {
    if (!outer.count(id)) return false;
  }
  return true;
}

// A patch that differs from `base` in every control and in the fields without controls that
// locks keep, the way a randomiser's result does.
Patch Scrambled(const Patch& base) {
  Patch p = base;
  // Each described control is set to its maximum, or to its minimum when it already sits at the
  // maximum. It therefore differs from base whenever the descriptor's range is not a single value.
  for (int id = 0; id < kControlCount; ++id) {
    const ControlDescriptor* d = DescriptorFor(ControlId(id));
    if (d == nullptr) continue;
    const float value = ReadControl(base, ControlId(id));
    WriteControlUnchecked(p, ControlId(id), value == d->maximum ? d->minimum : d->maximum);
  }
  // Fields outside the control table change too: architecture, wave and filter choices, per-source
  // switches and curves, fx switches, LFO 1's phase and shape, routes, performance, rhythm, tempo
  // and macro presence. Each preserve rule can then be seen restoring them.
  p.architecture = Architecture::Additive;
  p.classic.osc2_wave = ClassicWave::Sine;
  p.filter.model = FilterModel::Ladder;
  p.filter.mode = FilterMode::Notch;
  for (auto& e : p.mix.engine) {
    e.enabled = !e.enabled;
    e.filter_enabled = !e.filter_enabled;
    e.delay_send_enabled = !e.delay_send_enabled;
    e.reverb_send_enabled = !e.reverb_send_enabled;
    e.filter_model = FilterModel::Ladder;
    e.filter_mode = FilterMode::BandPass;
    e.amp_env.attack_curve = 0.9f;
    e.filter_env.release_curve = 0.9f;
  }
  p.env.attack_curve = 0.9f;
  for (auto& op : p.fm.op) op.env.decay_curve = 0.9f;
  p.fx.saturation_enabled = !p.fx.saturation_enabled;
  p.fx.chorus_enabled = !p.fx.chorus_enabled;
  p.fx.delay_enabled = !p.fx.delay_enabled;
  p.fx.reverb_enabled = !p.fx.reverb_enabled;
  p.fx.trim = 0.5f;
  p.unison.center = 0.25f;
  p.mod.lfo[0].phase = 0.5f;
  p.mod.lfo[0].shape = LfoShape::Square;
  p.mod.route[0].enabled = true;
  p.route.engine[0].enabled = true;
  p.performance.voice_limit = 3;
  p.performance.mode = PerformanceMode::Sequence;
  p.performance.voice_mode = VoiceMode::Solo;
  p.performance.keyboard.chord[0] = KeyboardChord{{60}, 1};
  p.rhythm.modules[0].present = true;
  p.tempo.control[154] = 9;
  p.macro[2].present = true;
  // A control lock and the release switches are changed as well, so the tests can see whether
  // locks and release stages come back.
  p.lock.control[5] = true;
  p.release_enabled = {false, true, true, true, false, true};
  p.release_stages_resolved = true;
  return p;
}

// Starts from a patch whose release stages are already resolved, which matches the resolved flag
// Scrambled writes.
Patch ResolvedPatch() {
  Patch patch;
  ResolveReleaseStages(patch);
  return patch;
}

// ---- panel tables ---------------------------------------------------------------------------

TEST(PanelOwnsControl, OwnsTheControlsOfEachPanel) {
  // Panel 0 owns nothing, panel 3 owns only id 1, and panel 4 owns the listed inclusive ranges. Id
  // 0 appears under panels 4 and 15, so ownership can overlap.
  EXPECT_EQ(Owned(0), std::set<int>{});
  EXPECT_EQ(Owned(1), Ids({{154, 157}}));
  EXPECT_EQ(Owned(3), std::set<int>{1});
  EXPECT_EQ(Owned(4), Ids({{0, 1}, {9, 17}, {141, 142}, {176, 176}, {185, 185}, {194, 197}}));
  EXPECT_EQ(Owned(15), (std::set<int>{0, 146, 149, 185, 194}));
  EXPECT_EQ(Owned(17), Ids({{143, 145}}));
  EXPECT_EQ(Owned(20), Ids({{202, 225}}));
  EXPECT_EQ(Owned(21), (std::set<int>{204, 205, 212, 219, 220, 223, 224}));
}

TEST(PanelOwnsControl, PanelsWithoutControlsOwnNothing) {
  // Panels 0, 2, 10, 14 and 22 own no control, and neither do the out-of-range values 23, 100 and
  // 255.
  for (int panel : {0, 2, 10, 14, 22, 23, 100, 255}) EXPECT_TRUE(Owned(panel).empty()) << panel;
}

// For each panel 0 to 22, every owned id has a descriptor and is not retired.
TEST(PanelOwnsControl, OwnsOnlyDescribedControls) {
  for (int panel = 0; panel < kPanels; ++panel) {
    for (int id : Owned(panel)) {
      EXPECT_NE(DescriptorFor(ControlId(id)), nullptr) << panel << " " << id;
      EXPECT_FALSE(IsRetiredControl(ControlId(id)));
    }
  }
}

// Panel 5 owns exactly the union of strips 11, 12, 13, 15 and 21.
TEST(PanelOwnsControl, TheMixerIsTheUnionOfItsStrips) {
  std::set<int> strips;
  for (int strip : {11, 12, 13, 15, 21}) {
    const auto owned = Owned(strip);
    strips.insert(owned.begin(), owned.end());
  }
  EXPECT_EQ(Owned(5), strips);
}

// Panel 6 owns exactly what panels 16 to 19 own together.
TEST(PanelOwnsControl, TheEffectsAreTheUnionOfTheirPanels) {
  std::set<int> effects;
  for (int panel : {16, 17, 18, 19}) {
    const auto owned = Owned(panel);
    effects.insert(owned.begin(), owned.end());
  }
  EXPECT_EQ(Owned(6), effects);
}

// Each strip's ids are a subset of its source panel: 11 within 7, 12 within 8, 13 within 9 and 21
// within 20.
TEST(PanelOwnsControl, EachSourceStripLiesWithinItsSource) {
  for (auto [strip, source] : {std::pair{11, 7}, {12, 8}, {13, 9}, {21, 20}}) {
    EXPECT_TRUE(Includes(Owned(source), Owned(strip))) << strip;
  }
}

TEST(PanelInheritedLock, NothingInheritsWithoutALock) {
  const Patch patch;
  // Scans 0 to 29, past the panel range, on a default patch with no lock set.
  for (int panel = 0; panel < 30; ++panel) {
    EXPECT_FALSE(PanelInheritedLock(patch, RandomPanel(panel))) << panel;
  }
}

TEST(PanelInheritedLock, TheWholeSoundLockReachesEveryPanelButItselfAndNoScope) {
  Patch patch;
  patch.lock.panel[4] = true;
  for (int panel = 0; panel < 30; ++panel) {
    // With panel 4 locked, panels 23 to 29 also report an inherited lock; only 4 itself and 22 are
    // left out.
    EXPECT_EQ(PanelInheritedLock(patch, RandomPanel(panel)), panel != 4 && panel != 22) << panel;
  }
}

// Which panels each single lock makes inherit.
TEST(PanelInheritedLock, FollowsTheParentsOfEachPanel) {
  // Each case sets one lock and lists exactly the panels that then inherit it. The motion, space
  // and mixer group locks reach their own panels. Panels 5 and 6 pass down to their children, and
  // panels 7 to 10 and 20 each pass to one strip. Locks on voice, bus filter, a source section or
  // strip 11 reach no panel.
  struct Case {
    const char* lock;
    void (*set)(Patch&);
    std::set<int> panels;
  };
  const Case cases[] = {
      {"motion", [](Patch& p) { p.lock.motion = true; }, {0, 1, 2, 3}},
      {"space", [](Patch& p) { p.lock.space = true; }, {6, 16, 17, 18, 19}},
      {"mixer", [](Patch& p) { p.lock.mixer = true; }, {5, 11, 12, 13, 14, 15, 21}},
      {"panel 5", [](Patch& p) { p.lock.panel[5] = true; }, {11, 12, 13, 14, 15, 21}},
      {"panel 6", [](Patch& p) { p.lock.panel[6] = true; }, {16, 17, 18, 19}},
      {"panel 7", [](Patch& p) { p.lock.panel[7] = true; }, {11}},
      {"panel 8", [](Patch& p) { p.lock.panel[8] = true; }, {12}},
      {"panel 9", [](Patch& p) { p.lock.panel[9] = true; }, {13}},
      {"panel 10", [](Patch& p) { p.lock.panel[10] = true; }, {14}},
      {"panel 20", [](Patch& p) { p.lock.panel[20] = true; }, {21}},
      {"voice", [](Patch& p) { p.lock.voice = true; }, {}},
      {"bus filter", [](Patch& p) { p.lock.bus_filter = true; }, {}},
      {"source 0", [](Patch& p) { p.lock.source[0] = true; }, {}},
      {"panel 11", [](Patch& p) { p.lock.panel[11] = true; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    Patch patch;
    c.set(patch);
    std::set<int> inheriting;
    for (int panel = 0; panel < 30; ++panel) {
      if (PanelInheritedLock(patch, RandomPanel(panel))) inheriting.insert(panel);
    }
    EXPECT_EQ(inheriting, c.panels);
  }
}

// The second argument picks the row. In the cases shown, 0 is source, 1 is filter, 2 is shape, 4
// is motion, and 9 or −1 is the mix row. Indexes 7 and 40 reach slot 4. With the flag true, row 1
// gives the bus filter for both index 0 and 9, and row 3 gives the space lock.
TEST(SectionRandomLock, ReachesEachSectionLockByte) {
  Patch patch;
  EXPECT_EQ(&SectionRandomLock(patch, 7, 0, false), &patch.lock.source[4]);
  EXPECT_EQ(&SectionRandomLock(patch, 2, 0, true), &patch.lock.source[2]);
  EXPECT_EQ(&SectionRandomLock(patch, 1, 1, false), &patch.lock.filter[1]);
  EXPECT_EQ(&SectionRandomLock(patch, 0, 1, true), &patch.lock.bus_filter);
  EXPECT_EQ(&SectionRandomLock(patch, 9, 1, true), &patch.lock.bus_filter);
  EXPECT_EQ(&SectionRandomLock(patch, 3, 2, false), &patch.lock.shape[3]);
  EXPECT_EQ(&SectionRandomLock(patch, 3, 3, true), &patch.lock.space);
  EXPECT_EQ(&SectionRandomLock(patch, 3, 4, false), &patch.lock.motion);
  EXPECT_EQ(&SectionRandomLock(patch, 0, 9, false), &patch.lock.mix[0]);
  EXPECT_EQ(&SectionRandomLock(patch, 40, -1, true), &patch.lock.mix[4]);
  // The returned reference is writable, so assigning through it sets the patch's own flag.
  SectionRandomLock(patch, 2, 2, false) = true;
  EXPECT_TRUE(patch.lock.shape[2]);
}

// ---- which controls are locked ---------------------------------------------------------------

TEST(IsRandomLocked, NothingIsLockedWithoutALock) {
  // A default Patch locks none of the ids 0 to 299.
  EXPECT_TRUE(LockedIds(Patch{}).empty());
}

// Locking panel 4 locks every id below kControlCount that is not retired, and nothing past the
// catalogue. Ids 63 and 226 are checked again by name as ids that stay unlocked.
TEST(IsRandomLocked, TheWholeSoundLockLocksEveryLiveControl) {
  Patch patch;
  patch.lock.panel[4] = true;
  for (int id = 0; id < 300; ++id) {
    const bool live = id < kControlCount && !IsRetiredControl(ControlId(id));
    EXPECT_EQ(IsRandomLocked(patch, ControlId(id)), live) << id;
  }
  EXPECT_FALSE(IsRandomLocked(patch, ControlId(63)));
  EXPECT_FALSE(IsRandomLocked(patch, ControlId(226)));
}

// Four pairs lock together: locking either member locks exactly both, in each direction. A control
// with no partner, such as 9, locks alone.
TEST(IsRandomLocked, ControlLocksLockTheirLinkedPartner) {
  for (auto [a, b] : {std::pair{69, 73}, {70, 74}, {71, 75}, {204, 205}}) {
    for (auto [locked, partner] : {std::pair{a, b}, {b, a}}) {
      Patch patch;
      patch.lock.control[locked] = true;
      EXPECT_EQ(LockedIds(patch), (std::set<int>{a, b})) << locked;
    }
  }
  Patch patch;
  patch.lock.control[9] = true;
  EXPECT_EQ(LockedIds(patch), std::set<int>{9});
}

TEST(IsRandomLocked, APanelLockLocksWhatThePanelOwns) {
  // Panel 4 is skipped because it locks everything. Every other panel up to 21 locks exactly the
  // ids it owns.
  for (int panel = 0; panel < 22; ++panel) {
    if (panel == 4) continue;
    Patch patch;
    patch.lock.panel[panel] = true;
    std::set<int> expected = Owned(panel);
    // A source level's lock reaches its switch and the reverse.
    for (auto [a, b] : {std::pair{69, 73}, {70, 74}, {71, 75}, {204, 205}}) {
      // Adds the partner of any paired id the panel owns.
      if (expected.count(a) || expected.count(b)) expected.insert({a, b});
    }
    EXPECT_EQ(LockedIds(patch), Owned(panel)) << panel;
    EXPECT_EQ(expected, Owned(panel)) << panel;  // every panel owns both members of a pair
  }
}

// Locking panel 5 locks controls that lie on its strips and makes the strip panels inherit, while
// the Mixer panel itself does not report an inherited lock.
TEST(IsRandomLocked, TheMixerPanelLocksItsStripsControls) {
  Patch patch;
  patch.lock.panel[5] = true;
  for (int id : {69, 73, 89, 129, 133}) EXPECT_TRUE(IsRandomLocked(patch, ControlId(id))) << id;
  EXPECT_TRUE(PanelInheritedLock(patch, RandomPanel::SubtractiveStrip));
  EXPECT_FALSE(PanelInheritedLock(patch, RandomPanel::Mixer));
}

TEST(IsRandomLocked, SectionLocksProtectTheirControls) {
  struct Case {
    const char* lock;
    void (*set)(Patch&);
    std::set<int> ids;
  };
  // Each section lock reaches exactly its listed ids. Source 3 reaches none. Shape 1, shape 3 and
  // voice share 14 to 17, and mix 3 and mix 4 share id 0.
  const Case cases[] = {
      {"source 0", [](Patch& p) { p.lock.source[0] = true; },
       Ids({{2, 8}, {158, 164}, {186, 187}})},
      {"source 1", [](Patch& p) { p.lock.source[1] = true; },
       Ids({{18, 57}, {188, 189}, {198, 201}})},
      {"source 3", [](Patch& p) { p.lock.source[3] = true; }, {}},
      {"source 4", [](Patch& p) { p.lock.source[4] = true; }, {202, 203, 221, 222, 225}},
      {"filter 2", [](Patch& p) { p.lock.filter[2] = true; }, Ids({{79, 79}, {111, 117}})},
      {"filter 4", [](Patch& p) { p.lock.filter[4] = true; },
       Ids({{206, 206}, {212, 218}, {224, 224}})},
      {"shape 1", [](Patch& p) { p.lock.shape[1] = true; }, Ids({{14, 17}, {96, 99}, {102, 105}})},
      {"shape 3", [](Patch& p) { p.lock.shape[3] = true; }, Ids({{14, 17}})},
      {"mix 3", [](Patch& p) { p.lock.mix[3] = true; }, {0}},
      {"mix 4", [](Patch& p) { p.lock.mix[4] = true; },
       Ids({{0, 0}, {204, 207}, {219, 220}, {223, 223}})},
      {"motion", [](Patch& p) { p.lock.motion = true; }, Ids({{154, 157}, {186, 191}, {221, 222}})},
      {"voice", [](Patch& p) { p.lock.voice = true; }, Ids({{1, 1}, {14, 17}, {137, 140}})},
      {"bus filter", [](Patch& p) { p.lock.bus_filter = true; }, Ids({{9, 13}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    Patch patch;
    c.set(patch);
    EXPECT_EQ(LockedIds(patch), c.ids);
  }
}

// The mixer lock locks the same ids as the union of mix locks 0 to 4, each set on its own.
TEST(IsRandomLocked, TheMixerLockIsTheUnionOfTheMixLocks) {
  std::set<int> mixes;
  for (int s = 0; s < 5; ++s) {
    Patch patch;
    patch.lock.mix[s] = true;
    const auto ids = LockedIds(patch);
    mixes.insert(ids.begin(), ids.end());
  }
  Patch patch;
  patch.lock.mixer = true;
  EXPECT_EQ(LockedIds(patch), mixes);
}

// A macro's lock reaches its targets only while the macro is present and its control is locked.
// Cutoff is locked through target 5 while id 10 stays free, and clearing either condition frees
// cutoff again.
TEST(IsRandomLocked, ALockedMacroProtectsItsTargetsWhilePresent) {
  Patch patch;
  patch.lock.control[kControlMacro1] = true;
  patch.macro[0].target[5].control = kControlCutoff;
  patch.macro[0].present = true;
  EXPECT_TRUE(IsRandomLocked(patch, kControlCutoff));
  EXPECT_FALSE(IsRandomLocked(patch, ControlId(10)));
  patch.macro[0].present = false;
  EXPECT_FALSE(IsRandomLocked(patch, kControlCutoff));
  // An unlocked macro protects nothing.
  patch.macro[0].present = true;
  patch.lock.control[kControlMacro1] = false;
  EXPECT_FALSE(IsRandomLocked(patch, kControlCutoff));
}

// ---- preserving locked parts of a randomised patch --------------------------------------------

TEST(PreserveRandomLocks, TheWholeSoundLockKeepsTheOldPatch) {
  // With panel 4 locked, the whole randomised patch, fields outside the control table included,
  // reverts to the old one.
  Patch old_patch;
  old_patch.lock.panel[4] = true;
  Patch randomised = Scrambled(old_patch);
  PreserveRandomLocks(old_patch, randomised);
  EXPECT_EQ(randomised, old_patch);
}

// Even with no lock set, the lock table, macros, tempo divisions and voice limit are taken from
// the old patch; every other field keeps its scrambled value. Macro 1, tempo division 12 and voice
// limit 11 are set so these copies are visible.
TEST(PreserveRandomLocks, WithoutLocksRestoresOnlyLocksMacrosTempoAndVoiceLimit) {
  Patch old_patch = ResolvedPatch();
  old_patch.macro[1].present = true;
  old_patch.macro[1].target[0].control = ControlId(146);
  old_patch.tempo.control[146] = 12;
  old_patch.performance.voice_limit = 11;
  const Patch randomised = Scrambled(old_patch);
  Patch preserved = randomised;
  PreserveRandomLocks(old_patch, preserved);

  Patch expected = randomised;
  expected.lock = old_patch.lock;
  expected.macro = old_patch.macro;
  expected.tempo = old_patch.tempo;
  expected.performance.voice_limit = old_patch.performance.voice_limit;
  EXPECT_EQ(preserved, expected);
}

TEST(PreserveRandomLocks, ResolvesTheReleaseStagesOfAnUnresolvedResult) {
  const Patch old_patch;
  Patch randomised;
  randomised.env = EnvelopeParams{0.0001f, 0.0001f, 1.0f, 0.0001f, 0.0f, 0.0f, 0.0f};
  // The old patch locks nothing, yet the unresolved result gets its release stages resolved from
  // its own envelope.
  PreserveRandomLocks(old_patch, randomised);
  EXPECT_TRUE(randomised.release_stages_resolved);
  EXPECT_EQ(randomised.release_enabled, (std::array<bool, 6>{}));  // a gate has no release
}

TEST(PreserveRandomLocks, LockedControlsKeepTheirOldValues) {
  Patch old_patch = ResolvedPatch();
  old_patch.lock.control[69] = true;
  old_patch.lock.control[146] = true;
  Patch preserved = Scrambled(old_patch);
  PreserveRandomLocks(old_patch, preserved);
  // Locking 69 keeps both 69 and its partner 73, and 146 keeps its own value. Unlocked 70 keeps
  // the scrambled value.
  for (int id : {69, 73, 146}) {
    EXPECT_EQ(ReadControl(preserved, ControlId(id)), ReadControl(old_patch, ControlId(id))) << id;
  }
  EXPECT_NE(ReadControl(preserved, ControlId(70)), ReadControl(old_patch, ControlId(70)));
  // Their switches follow: 73 is source 0's switch, 146 the delay mix.
  EXPECT_EQ(preserved.mix.engine[0].enabled, old_patch.mix.engine[0].enabled);
  EXPECT_EQ(preserved.fx.delay_enabled, old_patch.fx.delay_enabled);
  // No locked control ties to the reverb switch, so it keeps its scrambled state.
  EXPECT_NE(preserved.fx.reverb_enabled, old_patch.fx.reverb_enabled);
}

// Locking envelope control 85 alone keeps its value but not the attack curve. Locking 85 to 88
// together brings back source 0's whole amp envelope, curves included.
TEST(PreserveRandomLocks, AnEnvelopeKeepsItsCurvesOnlyWhenWhollyLocked) {
  Patch old_patch = ResolvedPatch();
  old_patch.lock.control[85] = true;
  Patch preserved = Scrambled(old_patch);
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(ReadControl(preserved, ControlId(85)), ReadControl(old_patch, ControlId(85)));
  EXPECT_NE(preserved.mix.engine[0].amp_env.attack_curve,
            old_patch.mix.engine[0].amp_env.attack_curve);

  for (int id : {86, 87, 88}) old_patch.lock.control[id] = true;
  preserved = Scrambled(old_patch);
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.mix.engine[0].amp_env, old_patch.mix.engine[0].amp_env);
  // 88 is the amp release: the old release switch of source 0 comes back too.
  EXPECT_EQ(preserved.release_enabled[1], old_patch.release_enabled[1]);
}

// An enabled route from LFO 1 to the locked cutoff comes back whole, even though the randomised
// route points at 146 with another depth. It also brings back all of LFO 1's settings.
TEST(PreserveRandomLocks, AModulationRouteToALockedControlBringsItsLfo) {
  Patch old_patch = ResolvedPatch();
  old_patch.lock.control[9] = true;
  ModRoute& route = old_patch.mod.route[4];
  route.enabled = true;
  route.source = ModSourceKind::Lfo1;
  route.destination = kControlCutoff;
  route.depth = 0.6f;
  old_patch.mod.lfo[0] = LfoParams{3.0f, 0.4f, 0.1f, LfoShape::Saw};

  Patch randomised = Scrambled(old_patch);
  randomised.mod.route[4].destination = ControlId(146);
  randomised.mod.route[4].depth = -0.2f;
  randomised.mod.lfo[0] = LfoParams{9.0f, 0.9f, 0.7f, LfoShape::Square};
  Patch preserved = randomised;
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.mod.route[4], old_patch.mod.route[4]);
  EXPECT_EQ(preserved.mod.lfo[0], old_patch.mod.lfo[0]);

  // Switched off, the route is kept but the LFO is left to the dice.
  old_patch.mod.route[4].enabled = false;
  // The same run with the old route disabled: the route is still restored because it targets a
  // locked control, but LFO 1 keeps its scrambled settings.
  preserved = randomised;
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.mod.route[4], old_patch.mod.route[4]);
  EXPECT_EQ(preserved.mod.lfo[0], randomised.mod.lfo[0]);
}

// Route 1 is kept because it is marked random_locked. Route 2 carries no mark, yet comes back
// because its old slot is assigned. Route 3 was unassigned in the old patch and keeps the
// randomiser's values.
TEST(PreserveRandomLocks, KeepsModulationRoutesTheUserMarked) {
  Patch old_patch = ResolvedPatch();
  old_patch.mod.route[1].random_locked = true;
  old_patch.mod.route[1].destination = ControlId(146);
  old_patch.mod.route[2].depth = 0.9f;  // switched off but set up: assigned
  Patch randomised = Scrambled(old_patch);
  randomised.mod.route[1] = ModRoute{};
  randomised.mod.route[2] = ModRoute{};
  randomised.mod.route[3].enabled = true;
  randomised.mod.route[3].depth = 0.8f;
  Patch preserved = randomised;
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.mod.route[1], old_patch.mod.route[1]);
  EXPECT_EQ(preserved.mod.route[2], old_patch.mod.route[2]);
  EXPECT_EQ(preserved.mod.route[3], randomised.mod.route[3]);
}

// Old route 2 aims at locked 146 and returns even though it is disabled. New route 5 aims at 146,
// so its slot reverts to the old default. Route 6 aims at unlocked 10 and stays.
TEST(PreserveRandomLocks, EngineRoutesAimedAtLockedControlsComeBack) {
  Patch old_patch = ResolvedPatch();
  old_patch.lock.control[146] = true;
  old_patch.route.engine[2].control = ControlId(146);  // disabled, still kept
  Patch randomised = Scrambled(old_patch);
  randomised.route.engine[2] = EngineRoute{};
  randomised.route.engine[2].control = ControlId(10);
  randomised.route.engine[5].enabled = true;
  randomised.route.engine[5].control = ControlId(146);  // new route onto a locked control
  randomised.route.engine[6].enabled = true;
  randomised.route.engine[6].control = ControlId(10);
  Patch preserved = randomised;
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.route.engine[2], old_patch.route.engine[2]);
  EXPECT_EQ(preserved.route.engine[5], old_patch.route.engine[5]);
  EXPECT_EQ(preserved.route.engine[6], randomised.route.engine[6]);
}

// The ASSERT confirms that an absent macro locks nothing through IsRandomLocked. Preserving still
// restores cutoff because macro 1's control is locked and cutoff is its target.
TEST(PreserveRandomLocks, ALockedMacroKeepsItsTargetsEvenWhenAbsent) {
  Patch old_patch = ResolvedPatch();
  old_patch.lock.control[kControlMacro1] = true;
  old_patch.macro[0].present = false;
  old_patch.macro[0].target[0].control = kControlCutoff;
  Patch preserved = Scrambled(old_patch);
  ASSERT_FALSE(IsRandomLocked(old_patch, kControlCutoff));
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.filter.cutoff, old_patch.filter.cutoff);
}

// Locked module 3 comes back with every field, while unlocked module 4 keeps the randomiser's
// version.
TEST(PreserveRandomLocks, LockedRhythmModulesComeBackWhole) {
  Patch old_patch = ResolvedPatch();
  old_patch.rhythm.modules[3].present = true;
  old_patch.rhythm.modules[3].random_locked = true;
  old_patch.rhythm.modules[3].rate = 8;
  Patch randomised = Scrambled(old_patch);
  randomised.rhythm.modules[3] = RhythmModule{};
  randomised.rhythm.modules[4].present = true;
  Patch preserved = randomised;
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.rhythm.modules[3], old_patch.rhythm.modules[3]);
  EXPECT_EQ(preserved.rhythm.modules[4], randomised.rhythm.modules[4]);
}

// The motion lock restores performance, rhythm, all mod and engine routes, and LFO 1's phase,
// shape and rate. The architecture keeps its scrambled value.
TEST(PreserveRandomLocks, TheMotionLockKeepsPerformanceRhythmAndRoutes) {
  Patch old_patch = ResolvedPatch();
  old_patch.lock.motion = true;
  Patch preserved = Scrambled(old_patch);
  PreserveRandomLocks(old_patch, preserved);
  EXPECT_EQ(preserved.performance, old_patch.performance);
  EXPECT_EQ(preserved.rhythm, old_patch.rhythm);
  EXPECT_EQ(preserved.mod.route, old_patch.mod.route);
  EXPECT_EQ(preserved.route, old_patch.route);
  EXPECT_EQ(preserved.mod.lfo[0].phase, old_patch.mod.lfo[0].phase);
  EXPECT_EQ(preserved.mod.lfo[0].shape, old_patch.mod.lfo[0].shape);
  // The LFO rate (control 154) is a motion control too.
  EXPECT_EQ(preserved.mod.lfo[0].rate, old_patch.mod.lfo[0].rate);
  EXPECT_NE(preserved.architecture, old_patch.architecture);
}

// Each case sets one lock and checks a predicate. The == clauses show the rows the lock keeps, and
// each != clause shows a neighbouring row still took the scrambled value, so the lock does not
// reach too far.
TEST(PreserveRandomLocks, PanelLocksKeepTheirRows) {
  struct Case {
    const char* lock;
    void (*set)(Patch&);
    bool (*kept)(const Patch& old_patch, const Patch& preserved);
  };
  const Case cases[] = {
      {"panel 0", [](Patch& p) { p.lock.panel[0] = true; },
       [](const Patch& o, const Patch& n) { return n.route == o.route; }},
      {"panel 2", [](Patch& p) { p.lock.panel[2] = true; },
       [](const Patch& o, const Patch& n) {
         return n.performance.mode == o.performance.mode &&
                n.performance.step == o.performance.step &&
                n.performance.keyboard != o.performance.keyboard;
       }},
      {"panel 3", [](Patch& p) { p.lock.panel[3] = true; },
       [](const Patch& o, const Patch& n) {
         return n.performance.keyboard == o.performance.keyboard &&
                n.performance.voice_mode == o.performance.voice_mode &&
                n.performance.mode != o.performance.mode;
       }},
      {"panel 7", [](Patch& p) { p.lock.panel[7] = true; },
       [](const Patch& o, const Patch& n) {
         // Panel 7 keeps the architecture, the main envelope, the second oscillator wave and
         // source 0's strip, but not source 1's strip.
         return n.architecture == o.architecture && n.env == o.env &&
                n.classic.osc2_wave == o.classic.osc2_wave && n.mix.engine[0] == o.mix.engine[0] &&
                n.mix.engine[1] != o.mix.engine[1];
       }},
      {"panel 6", [](Patch& p) { p.lock.panel[6] = true; },
       [](const Patch& o, const Patch& n) {
         return n.fx == o.fx &&
                n.mix.engine[2].reverb_send_enabled == o.mix.engine[2].reverb_send_enabled;
       }},
      {"bus filter", [](Patch& p) { p.lock.bus_filter = true; },
       [](const Patch& o, const Patch& n) { return n.filter == o.filter; }},
      {"voice", [](Patch& p) { p.lock.voice = true; },
       [](const Patch& o, const Patch& n) {
         return n.unison == o.unison && n.env == o.env &&
                n.release_enabled[0] == o.release_enabled[0];
       }},
      {"mixer", [](Patch& p) { p.lock.mixer = true; },
       [](const Patch& o, const Patch& n) {
         // The mixer lock keeps the per-source switches and the architecture, but not the main
         // envelope.
         return n.architecture == o.architecture && n.env != o.env &&
                n.mix.engine[1].enabled == o.mix.engine[1].enabled &&
                n.mix.engine[4].filter_enabled == o.mix.engine[4].filter_enabled;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    Patch old_patch = ResolvedPatch();
    c.set(old_patch);
    Patch preserved = Scrambled(old_patch);
    PreserveRandomLocks(old_patch, preserved);
    EXPECT_TRUE(c.kept(old_patch, preserved));
  }
}

// Preserving is a projection: doing it again changes nothing.
TEST(PreserveRandomLocks, PreservingTwiceChangesNothingMore) {
  // Combines a panel lock, a group lock and a control lock, so the second pass goes through each
  // kind of restore.
  Patch old_patch = ResolvedPatch();
  old_patch.lock.panel[8] = true;
  old_patch.lock.space = true;
  old_patch.lock.control[9] = true;
  Patch once = Scrambled(old_patch);
  PreserveRandomLocks(old_patch, once);
  Patch twice = once;
  PreserveRandomLocks(old_patch, twice);
  EXPECT_EQ(twice, once);
}

}  // namespace
}  // namespace vantorel::dsp
