/*
 * Checks the state a default-constructed Patch starts in, how ModRoute::Assigned decides a slot is
 * in use, and how Patch copies and compares. Most checks read fields directly. The
 * control-defaults test goes through the catalogue instead: it asks DescriptorFor and ReadControl
 * for each described control id and compares the value with the descriptor default. The copy test
 * depends on Patch's operator== reaching nested arrays, text buffers and rhythm steps, so that one
 * changed byte deep inside a copy makes the two compare unequal.
 */
#include "dsp/patch.h"

#include <gtest/gtest.h>

#include <functional>

#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"

namespace vantorel::dsp {
namespace {

// Every optional slot starts empty. Macros are absent, with blank names and kNoControl targets;
// rhythm modules are absent; all rhythm, mod and engine routes are disabled; every tempo division
// is 0. A new patch therefore plays nothing beyond its base sound.
TEST(Patch, NewPatchIsTheQuietStartingSound) {
  const Patch patch;
  EXPECT_EQ(patch.architecture, Architecture::Subtractive);
  EXPECT_EQ(patch.quality, Quality::Oversampling2x);
  EXPECT_EQ(patch.voice_random_skips, 24);
  EXPECT_EQ(patch.fundamental_hz, 220.0f);
  EXPECT_EQ(patch.performance.voice_limit, 8);
  EXPECT_EQ(patch.performance.bpm, 120.0f);
  for (const RelativeMacro& macro : patch.macro) {
    EXPECT_FALSE(macro.present);
    EXPECT_EQ(macro.name[0], '\0');
    for (const RelativeTarget& target : macro.target) EXPECT_EQ(target.control, kNoControl);
  }
  for (const RhythmModule& module : patch.rhythm.modules) {
    EXPECT_FALSE(module.present);
    for (const RhythmRoute& route : module.route) EXPECT_FALSE(route.enabled);
  }
  for (const ModRoute& route : patch.mod.route) EXPECT_FALSE(route.enabled);
  for (const EngineRoute& route : patch.route.engine) EXPECT_FALSE(route.enabled);
  for (std::uint8_t division : patch.tempo.control) EXPECT_EQ(division, 0);
  for (bool stage : patch.release_enabled) EXPECT_FALSE(stage);
  // The release switches have not yet been resolved from the envelopes, so this flag is false and
  // all six stages read false.
  EXPECT_FALSE(patch.release_stages_resolved);
}

// Spot-checks the filled-in factory content. The first chord holds three notes and its unused
// fourth slot is 0. The last chord, the FM matrix cells, an operator envelope and LFO 2 carry set
// values. The very last rhythm step and the very last performance step are also non-zero, so the
// fill reaches the end of each array.
TEST(Patch, NewPatchHoldsTheFactoryChordPadsAndFmPatching) {
  const Patch patch;
  const KeyboardChord first = patch.performance.keyboard.chord[0];
  const KeyboardChord last = patch.performance.keyboard.chord[7];
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(first.note[0], 48);
  EXPECT_EQ(first.note[2], 63);
  EXPECT_EQ(first.note[3], 0);
  EXPECT_EQ(last.note[2], 59);
  EXPECT_EQ(patch.fm.matrix[1], 1.5f);  // operator 2 into 1
  EXPECT_EQ(patch.fm.matrix[6], 0.5f);  // operator 3 into 2
  EXPECT_EQ(patch.fm.op[2].env.attack, 0.002f);
  EXPECT_EQ(patch.mod.lfo[1].shape, LfoShape::Triangle);
  EXPECT_EQ(patch.mod.lfo[1].phase, 0.25f);
  EXPECT_EQ(patch.rhythm.modules[31].step[63].value, 1.0f);
  EXPECT_EQ(patch.performance.step[127].velocity, 100);
}

// Sources start as a gate through an open filter, while a reset writes the catalogue default;
// every other control starts at its catalogue default.
TEST(Patch, NewPatchControlsSitAtCatalogueDefaultsExceptSourceGates) {
  const Patch patch;
  // Source gates are the five ids starting at each of 85, 96, 107 and 208, so an id matches when
  // it lies in [first, first + 4]. Four blocks of five give the 20 ids subtracted below.
  const auto is_source_gate = [](int id) {
    for (int first : {85, 96, 107, 208}) {
      if (id >= first && id <= first + 4) return true;
    }
    return false;
  };
  int checked = 0;
  for (int id = 0; id < kControlCount; ++id) {
    const ControlDescriptor* descriptor = DescriptorFor(ControlId(id));
    // Ids with no descriptor are gaps in the catalogue; they are skipped and never counted.
    if (descriptor == nullptr) continue;
    SCOPED_TRACE(id);
    const float value = ReadControl(patch, ControlId(id));
    // A gate id must differ from its catalogue default, which shows the patch writes its own
    // starting value there.
    if (is_source_gate(id)) {
      EXPECT_NE(value, descriptor->default_value);
    } else {
      EXPECT_EQ(value, descriptor->default_value);
      ++checked;
    }
  }
  // Checks that every described control outside the four gate blocks was compared and matched.
  EXPECT_EQ(checked, kDescribedControlCount - 20);
  // The gate shape on each active source's mix strip is an attack of 0.0001, full sustain and a
  // filter cutoff of 24000 Hz.
  for (std::size_t source : kActiveSourceIndices) {
    const EngineMix& mix = patch.mix.engine[source];
    EXPECT_EQ(mix.amp_env.attack, 0.0001f);
    EXPECT_EQ(mix.amp_env.sustain, 1.0f);
    EXPECT_EQ(mix.filter_cutoff, 24000.0f);
  }
}

// Assigned is true when any field differs from a default ModRoute. A source value outside the
// known kinds, or a kNoControl destination, makes it false even when enabled is set.
TEST(ModRoute, AssignedWhenAnythingDiffersFromTheIdleSlot) {
  struct Case {
    const char* what;
    std::function<void(ModRoute&)> change;
    bool assigned;
  };
  const Case cases[] = {
      {"idle default", [](ModRoute&) {}, false},
      {"enabled", [](ModRoute& r) { r.enabled = true; }, true},
      {"bypassed", [](ModRoute& r) { r.bypassed = true; }, true},
      {"other destination", [](ModRoute& r) { r.destination = ControlId(10); }, true},
      {"other source", [](ModRoute& r) { r.source = ModSourceKind::Velocity; }, true},
      {"depth 0.3", [](ModRoute& r) { r.depth = 0.3f; }, true},
      {"cc 2", [](ModRoute& r) { r.cc = 2; }, true},
      {"random locked", [](ModRoute& r) { r.random_locked = true; }, true},
      {"curve", [](ModRoute& r) { r.curve = ModCurve::Sign; }, true},
      {"slew division", [](ModRoute& r) { r.slew_division = 3; }, true},
      {"expression text", [](ModRoute& r) { r.expression.text[0] = 'x'; }, true},
      {"unknown source", [](ModRoute& r) { r.source = ModSourceKind(10); }, false},
      {"unknown source, enabled",
       [](ModRoute& r) {
         r.source = ModSourceKind(10);
         r.enabled = true;
       },
       false},
      {"no destination, enabled",
       [](ModRoute& r) {
         r.destination = kNoControl;
         r.enabled = true;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh default route, so only its single change is tested.
    ModRoute route;
    c.change(route);
    EXPECT_EQ(route.Assigned(), c.assigned);
  }
}

TEST(Patch, CopyComparesEqualAndChangesIndependently) {
  Patch original;
  // Setting route 5's expression text first means the equality below compares a non-default text
  // buffer.
  original.mod.route[5].expression.text[0] = 'l';
  Patch copy = original;
  EXPECT_EQ(copy, original);
  copy.rhythm.modules[12].step[40].value = 0.25f;
  EXPECT_NE(copy, original);
  // The original still holds its default step value of 1.0, so the copy shares no storage with it.
  EXPECT_EQ(original.rhythm.modules[12].step[40].value, 1.0f);
  copy = original;
  // A single byte in a keyboard label is enough to make the patches compare unequal.
  copy.performance.keyboard.label[7][0] = 'A';
  EXPECT_NE(copy, original);
}

}  // namespace
}  // namespace vantorel::dsp
