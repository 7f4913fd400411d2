/*
 * Tests SanitizePatch, the release-stage helpers and WriteControl. Sanitized works on a copy, and
 * EveryFloatFinite visits every float field through fuzz::ForEachFloat. ExpectSanitizedOnceForAll
 * combines them into the central property: one pass leaves every float finite, and a second pass
 * changes nothing. Targeted tests pin single rules such as ranges, legacy conversion, route
 * switching, tempo divisions and retired ids, while seeded random, hostile and byte-filled patches
 * check idempotence broadly. ReleaseStagesFor derives stage switches from the engine envelopes
 * until ResolveReleaseStages stores them; after that, the stored switches are returned.
 */
#include "dsp/patch_sanitize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "../../fuzz/patch_bytes.h"
#include "dsp/control_access.h"
#include "dsp/tempo_sync.h"
#include "test_numbers.h"

namespace vantorel::dsp {
namespace {

using test::kInf;
using test::kNaN;

// The parameter is taken by value, so the caller's patch stays as it was and tests can write patch
// = Sanitized(patch).
Patch Sanitized(Patch patch) {
  SanitizePatch(patch);
  return patch;
}

// Non-const because ForEachFloat hands out float&. Once one value fails, finite stays false for
// the remaining fields.
bool EveryFloatFinite(Patch& patch) {
  bool finite = true;
  fuzz::ForEachFloat(patch, [&finite](float& x) { finite = finite && std::isfinite(x); });
  return finite;
}

// Sanitising once must leave nothing for a second pass to change, and no NaN or infinity.
void ExpectSanitizedOnceForAll(const Patch& input) {
  // Copies go on the heap because a Patch is large.
  auto once = std::make_unique<Patch>(input);
  SanitizePatch(*once);
  EXPECT_TRUE(EveryFloatFinite(*once));
  auto twice = std::make_unique<Patch>(*once);
  SanitizePatch(*twice);
  // Any rule that moves a value again on each pass, such as wrapping or rounding that does not
  // settle, fails here.
  EXPECT_TRUE(*twice == *once);
}

// A default Patch is already in range except for engine 3, the retired source, which sanitising
// disables and silences.
TEST(SanitizePatch, NewPatchChangesOnlyTheRetiredSource) {
  Patch expected;
  expected.mix.engine[3].enabled = false;
  expected.mix.engine[3].level = 0.0f;
  EXPECT_EQ(Sanitized(Patch{}), expected);
}

TEST(SanitizePatch, HeaderValuesComeIntoRange) {
  Patch patch;
  patch.architecture = Architecture::Retired;
  patch.quality = Quality{5};
  patch.voice_random_skips = 3;
  patch = Sanitized(patch);
  // The retired architecture becomes Hybrid with all hybrid parameters zeroed, out-of-range
  // quality 5 becomes Oversampling2x, and a skip count of 3 becomes 24.
  EXPECT_EQ(patch.architecture, Architecture::Hybrid);
  EXPECT_EQ(patch.hybrid, (HybridParams{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(patch.quality, Quality::Oversampling2x);
  EXPECT_EQ(patch.voice_random_skips, 24);

  // Unknown architecture 7 falls back to Subtractive, while a skip count of zero is kept.
  patch.architecture = Architecture{7};
  patch.voice_random_skips = 0;
  patch = Sanitized(patch);
  EXPECT_EQ(patch.architecture, Architecture::Subtractive);
  EXPECT_EQ(patch.voice_random_skips, 0);
}

// Arpeggio mode is switched off, and its gate and swing move into the first rhythm module as an
// enabled note module; exactly one module is added.
TEST(SanitizePatch, LegacyArpeggioBecomesARhythmModule) {
  Patch patch;
  patch.performance.mode = PerformanceMode::Arpeggio;
  patch.performance.gate = 0.5f;
  patch.performance.swing = 0.2f;
  patch = Sanitized(patch);
  EXPECT_EQ(patch.performance.mode, PerformanceMode::Off);
  const RhythmModule& module = patch.rhythm.modules[0];
  EXPECT_TRUE(module.present);
  EXPECT_TRUE(module.enabled);
  EXPECT_TRUE(module.notes);
  EXPECT_EQ(module.gate, 0.5f);
  EXPECT_EQ(module.swing, 0.2f);
  EXPECT_FALSE(patch.rhythm.modules[1].present);
}

// With every slot present, no module can be added. The mode is still reset to Off, and the bank
// matches a sanitise without the arpeggio.
TEST(SanitizePatch, LegacyArpeggioWithAFullBankOnlyLeavesTheMode) {
  Patch patch;
  for (std::uint32_t i = 0; i < kRhythmModuleCount; ++i) {
    patch.rhythm.modules[i].present = true;
    patch.rhythm.modules[i].id = i + 1;
  }
  const RhythmParams before = Sanitized(patch).rhythm;
  patch.performance.mode = PerformanceMode::Arpeggio;
  patch = Sanitized(patch);
  EXPECT_EQ(patch.performance.mode, PerformanceMode::Off);
  EXPECT_EQ(patch.rhythm, before);
}

TEST(SanitizePatch, PerformanceSettingsComeIntoRange) {
  Patch patch;
  patch.performance.bars = 3;
  patch.performance.sequence_rate = 3;
  patch.performance.voice_limit = 0;
  patch.performance.step[0].note = 100;
  patch.performance.step[1].note = -100;
  patch.performance.step[2].velocity = 0;
  patch = Sanitized(patch);
  // Bars 3 rises to 4, rate 3 to 4, voice limit 0 to 1 and velocity 0 to 1, while step notes clamp
  // to plus or minus 48.
  EXPECT_EQ(patch.performance.bars, 4);
  EXPECT_EQ(patch.performance.sequence_rate, 4);
  EXPECT_EQ(patch.performance.voice_limit, 1);
  EXPECT_EQ(patch.performance.step[0].note, 48);
  EXPECT_EQ(patch.performance.step[1].note, -48);
  EXPECT_EQ(patch.performance.step[2].velocity, 1);

  patch.performance.bars = 6;
  patch.performance.sequence_rate = 8;
  patch.performance.sequence_length = 16;
  patch.performance.step[0].note = 100;
  patch.performance.step[1].note = -128;
  patch = Sanitized(patch);
  // Under these settings bars 6 rises to 8 and rate 8 is kept. Note 100 is no longer clamped, and
  // -128 only rises to -127.
  EXPECT_EQ(patch.performance.bars, 8);
  EXPECT_EQ(patch.performance.sequence_rate, 8);
  EXPECT_EQ(patch.performance.step[0].note, 100);
  EXPECT_EQ(patch.performance.step[1].note, -127);
}

TEST(SanitizePatch, LfoPhaseWrapsIntoOneCycle) {
  struct Case {
    float phase;
    float expected;
  };
  // Phase wraps by whole cycles: 3 to 0, 1.25 to 0.25, -0.25 to 0.75. -1e-9 must come out as 0,
  // because adding one cycle in float gives 1.0f, outside the cycle. Non-finite phases take the
  // new-patch value.
  const Case cases[] = {{3.0f, 0.0f},   {1.25f, 0.25f}, {-0.25f, 0.75f},
                        {-1e-9f, 0.0f}, {kInf, 0.0f},   {kNaN, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Patch patch;
    patch.mod.lfo[0].phase = c.phase;
    EXPECT_EQ(Sanitized(patch).mod.lfo[0].phase, c.expected);
  }
  Patch patch;
  patch.mod.lfo[1].phase = -kInf;
  EXPECT_EQ(Sanitized(patch).mod.lfo[1].phase, 0.25f);  // LFO 2 of a new patch starts there
}

TEST(SanitizePatch, ModulationRoutesAreSwitchedOffAndMarkedBypassed) {
  Patch patch;
  patch.mod.route[0].depth = 0.5f;  // switched off, but holds a setting
  patch.mod.route[1].enabled = true;
  patch.mod.route[1].bypassed = true;
  patch.mod.route[2].enabled = true;
  patch.mod.route[2].source = ModSourceKind{10};
  patch.mod.route[3].enabled = true;
  patch.mod.route[3].destination = kNoControl;
  patch.mod.route[4].enabled = true;
  patch.mod.route[4].destination = ControlId(63);
  patch.mod.route[5].enabled = true;
  patch.mod.route[5].destination = kControlMacro1;
  patch.mod.route[6].enabled = true;
  patch.mod.route[6].destination = ControlId(500);
  patch = Sanitized(patch);
  // Each disabled slot with a non-default setting is marked bypassed. A valid enabled route loses
  // its bypass. An unknown source or kNoControl destination disables without bypass. Control 63 is
  // rewritten to kNoControl, Macro1 disables but bypasses, and out-of-range 500 disables but keeps
  // its id.
  const auto& r = patch.mod.route;
  EXPECT_TRUE(r[0].bypassed);
  EXPECT_TRUE(r[1].enabled);
  EXPECT_FALSE(r[1].bypassed);
  EXPECT_FALSE(r[2].enabled);
  EXPECT_FALSE(r[2].bypassed);
  EXPECT_FALSE(r[3].enabled);
  EXPECT_FALSE(r[3].bypassed);
  EXPECT_EQ(r[4].destination, kNoControl);
  EXPECT_FALSE(r[4].enabled);
  EXPECT_FALSE(r[5].enabled);
  EXPECT_TRUE(r[5].bypassed);
  EXPECT_FALSE(r[6].enabled);
  EXPECT_EQ(r[6].destination, 500);
  EXPECT_FALSE(r[7].bypassed);  // an idle slot
}

TEST(SanitizePatch, EngineRoutesFollowTheRetiredIdsAndTheRealtimeTest) {
  Patch patch;
  auto& e = patch.route.engine;
  e[0].enabled = true;
  e[0].source = EngineSignalSource::Retired;
  e[0].amount = 1.0f;
  e[1].enabled = true;
  e[1].target = EngineRouteTarget::FilterBus;
  e[1].control = ControlId(63);
  e[2].enabled = true;
  e[2].source = EngineSignalSource::AmpEnvelope;
  e[2].control = kControlMacro1;
  e[3].enabled = true;
  e[3].source = EngineSignalSource::AmpEnvelope;
  e[3].control = ControlId(500);
  patch = Sanitized(patch);
  // A route from the retired source is reset to the default route. Control 63 is cleared on an
  // otherwise valid route, which stays enabled. AmpEnvelope routes aimed at Macro1 or at id 500
  // are disabled, and 500 is kept.
  EXPECT_EQ(e[0], EngineRoute{});
  EXPECT_TRUE(e[1].enabled);
  EXPECT_EQ(e[1].control, kNoControl);
  EXPECT_FALSE(e[2].enabled);
  EXPECT_FALSE(e[3].enabled);
  EXPECT_EQ(e[3].control, 500);
}

TEST(SanitizePatch, ClassicValuesFollowTheCatalogue) {
  Patch patch;
  patch.classic.osc2Level = kInf;
  patch.classic.osc1Fine = -150.0f;
  patch.classic.osc1Tune = 3.7f;
  patch = Sanitized(patch);
  // Infinite level becomes 0, fine tune -150 clamps to -100, and tune 3.7 is kept unrounded.
  EXPECT_EQ(patch.classic.osc2Level, 0.0f);
  EXPECT_EQ(patch.classic.osc1Fine, -100.0f);
  EXPECT_EQ(patch.classic.osc1Tune, 3.7f);
}

TEST(SanitizePatch, TempoDivisionsResolveAtThePatchTempo) {
  Patch patch;
  patch.tempo.control[147] = 20;  // delay time on 1/2
  patch.tempo.control[kControlCutoff] = 17;
  // At the patch tempo, division 20 gives a delay of 1.0. Cutoff accepts no division, so its 17 is
  // cleared to 0.
  patch = Sanitized(patch);
  EXPECT_EQ(patch.fx.delay_time, 1.0f);
  EXPECT_EQ(patch.tempo.control[kControlCutoff], 0);
}

TEST(SanitizePatch, ANonFiniteValueTakesTheNewPatchValue) {
  const Patch fresh = Sanitized(Patch{});
  for (float bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    auto patch = std::make_unique<Patch>();
    // Every float gets the same bad value, and each field must fall back to its own new-patch
    // value, not one shared constant.
    fuzz::ForEachFloat(*patch, [bad](float& x) { x = bad; });
    SanitizePatch(*patch);
    EXPECT_TRUE(EveryFloatFinite(*patch));
    EXPECT_EQ(patch->filter.cutoff, fresh.filter.cutoff);
    EXPECT_EQ(patch->performance.bpm, 120.0f);
    EXPECT_EQ(patch->mix.engine[1].amp_env.attack, 0.0001f);
    EXPECT_EQ(patch->fm.op[2].ratio, 3.0f);
    EXPECT_EQ(patch->mod.route[0].depth, 0.25f);
    EXPECT_EQ(patch->route.engine[0].slew, 0.012f);
    EXPECT_EQ(patch->rhythm.modules[5].level, 0.82f);  // not present, yet finite
    EXPECT_EQ(patch->macro[0].amount, 0.0f);
  }
}

// A NaN operand invalidates the compiled program: valid drops, count goes to 0 and the operand is
// zeroed, while the source text is kept for recompiling.
TEST(SanitizePatch, ACompiledExpressionWithANonFiniteOperandIsClearedButKeepsItsText) {
  Patch patch;
  ModRoute& route = patch.mod.route[0];
  route.source = ModSourceKind::Expression;
  route.expression.text[0] = 'x';
  route.expression.count = 1;
  route.expression.valid = true;
  route.expression.instructions[0].value = kNaN;
  patch = Sanitized(patch);
  EXPECT_FALSE(route.expression.valid);
  EXPECT_EQ(route.expression.count, 0);
  EXPECT_EQ(route.expression.instructions[0].value, 0.0f);
  EXPECT_EQ(route.expression.text[0], 'x');
  EXPECT_TRUE(route.bypassed);  // the slot still holds its text
}

TEST(SanitizePatch, IsIdempotentOnHostileValuesInEveryFloatField) {
  // Each value fills every float field at once, covering NaN, both infinities, huge and tiny
  // magnitudes, negatives and both zeros.
  const float hostile[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -1.0f, 0.0f, -0.0f, 1e-30f, 3.5f};
  for (float value : hostile) {
    SCOPED_TRACE(value);
    auto patch = std::make_unique<Patch>();
    fuzz::ForEachFloat(*patch, [value](float& x) { x = value; });
    ExpectSanitizedOnceForAll(*patch);
  }
}

TEST(SanitizePatch, IsIdempotentOnRandomFieldValues) {
  // The fixed seed keeps failures reproducible.
  std::mt19937 random(104);
  std::uniform_real_distribution<float> wide(-2000.0f, 2000.0f);
  for (int round = 0; round < 40; ++round) {
    auto patch = std::make_unique<Patch>();
    fuzz::ForEachFloat(*patch, [&](float& x) {
      // One in eight floats becomes NaN, one in eight -infinity, and one in eight is scaled by
      // 2^30, up to about 2.1e12; the rest lie within ±2000.
      const auto pick = random() % 8;
      x = pick == 0   ? kNaN
          : pick == 1 ? -kInf
          : pick == 2 ? std::ldexp(wide(random), 30)
                      : wide(random);
    });
    fuzz::ForEachBool(*patch, [&](bool& b) { b = random() % 2 == 0; });
    for (auto& d : patch->tempo.control) d = static_cast<std::uint8_t>(random() % 40);
    patch->performance.mode = PerformanceMode{static_cast<std::uint8_t>(random() % 3)};
    // Module ids are drawn from 999990 to 1000009.
    for (auto& m : patch->rhythm.modules) m.id = static_cast<std::uint32_t>(999990 + random() % 20);
    ExpectSanitizedOnceForAll(*patch);
  }
}

// The done-criterion: any bytes in the record, sanitised once, give a finite patch that a second
// sanitising leaves alone.
TEST(SanitizePatch, IsIdempotentOnByteFilledPatches) {
  std::mt19937_64 random(20261213);
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // Even rounds fill the whole record with sizeof(Patch) random bytes, and odd rounds give 1 to
    // 64 bytes.
    bytes.resize(round % 2 == 0 ? sizeof(Patch) : 1 + random() % 64);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    if (round % 2 == 1) bytes[0] |= 1;  // short inputs repeat over the whole record
    auto patch = std::make_unique<Patch>();
    fuzz::FillPatchBytes(*patch, bytes.data(), bytes.size());
    ExpectSanitizedOnceForAll(*patch);
  }
}

TEST(ReleaseStages, NewPatchHasTheMainStageOnly) {
  const std::array<bool, kReleaseStageCount> expected = {true, false, false, false, false, false};
  // In a default patch only stage 0, the main stage, is on. Resolving stores these switches and
  // sets the resolved flag.
  EXPECT_EQ(ReleaseStagesFor(Patch{}), expected);
  Patch patch;
  ResolveReleaseStages(patch);
  EXPECT_TRUE(patch.release_stages_resolved);
  EXPECT_EQ(patch.release_enabled, expected);
}

TEST(ReleaseStages, ResolvedSwitchesAreReturnedWhateverTheEnvelopes) {
  Patch patch;
  patch.release_stages_resolved = true;
  patch.release_enabled = {false, true, false, true, true, false};
  patch.env = patch.mix.engine[0].amp_env;
  // Once resolved, the stored switches are returned as they are, and resolving again does not
  // recompute them from the envelopes.
  EXPECT_EQ(ReleaseStagesFor(patch), patch.release_enabled);
  ResolveReleaseStages(patch);
  EXPECT_EQ(patch.release_enabled, (std::array<bool, 6>{false, true, false, true, true, false}));
}

TEST(ReleaseStages, AnythingButAPlainGateHasAStage) {
  Patch patch;
  patch.mix.engine[1].amp_env.release = 0.002f;
  patch.mix.engine[2].amp_env.sustain = kNaN;
  patch.mix.engine[4].amp_env.decay_curve = -0.0001f;
  patch.mix.engine[3].amp_env.attack = 1.0f;  // the retired source never has one
  // Engine i drives stage i + 1. A release of 0.002, a NaN sustain or a curve of -0.0001 each move
  // an envelope off the plain gate and turn its stage on. Engine 3, the retired source, stays off
  // even with an attack of 1.0.
  const std::array<bool, kReleaseStageCount> expected = {true, false, true, true, false, true};
  EXPECT_EQ(ReleaseStagesFor(patch), expected);
}

TEST(SanitizePatch, RetiredSourceLosesItsReleaseStageAndLocks) {
  Patch patch;
  patch.release_stages_resolved = true;
  patch.release_enabled.fill(true);
  patch.lock.source[3] = true;
  patch.lock.panel[10] = true;
  patch.lock.panel[14] = true;
  patch.lock.control[63] = true;
  patch.tempo.control[63] = 5;
  patch = Sanitized(patch);
  // Stage 4, which belongs to engine 3, is turned off while stage 3 stays on. Source lock 3, panel
  // locks 10 and 14, the lock on control 63 and its tempo division are all cleared.
  EXPECT_FALSE(patch.release_enabled[4]);
  EXPECT_TRUE(patch.release_enabled[3]);
  EXPECT_FALSE(patch.lock.source[3]);
  EXPECT_FALSE(patch.lock.panel[10]);
  EXPECT_FALSE(patch.lock.panel[14]);
  EXPECT_FALSE(patch.lock.control[63]);
  EXPECT_EQ(patch.tempo.control[63], 0);
}

TEST(WriteControl, ASyncedControlTakesTheNearestDivision) {
  Patch patch;
  patch.tempo.control[147] = 17;
  WriteControl(patch, ControlId(147), 0.4f);
  // From division 17, writing 0.4 picks the nearest division, 15, and stores its resolved time,
  // 0.375.
  EXPECT_EQ(patch.tempo.control[147], 15);  // 1/8 D
  EXPECT_EQ(patch.fx.delay_time, 0.375f);
  WriteControl(patch, ControlId(147), 100.0f);
  EXPECT_EQ(patch.tempo.control[147], 26);  // 2/1, the longest that fits
  EXPECT_EQ(patch.fx.delay_time, 4.0f);
}

// Division 8 on control 145, the chorus depth, fits no time at this tempo. Writing 12 clears the
// division and stores 12 free, and writing 80 is clamped to 30.
TEST(WriteControl, AValueNoDivisionFitsLeavesTheControlFree) {
  Patch patch;
  patch.performance.bpm = 30.0f;  // even 1/128 T is 41.7 ms, past the chorus depth's 30 ms
  patch.tempo.control[145] = 8;
  WriteControl(patch, ControlId(145), 12.0f);
  EXPECT_EQ(patch.tempo.control[145], 0);
  EXPECT_EQ(patch.fx.chorus_depth, 12.0f);
  patch.tempo.control[145] = 8;
  WriteControl(patch, ControlId(145), 80.0f);
  EXPECT_EQ(patch.tempo.control[145], 0);
  EXPECT_EQ(patch.fx.chorus_depth, 30.0f);  // clamped by sanitising
}

TEST(WriteControl, AFreeControlIsWrittenAndClamped) {
  Patch patch;
  WriteControl(patch, kControlCutoff, 50000.0f);
  // 50000 clamps to 24000, and a NaN gain falls back to the new-patch gain.
  EXPECT_EQ(patch.filter.cutoff, 24000.0f);
  EXPECT_EQ(patch.tempo.control[kControlCutoff], 0);
  WriteControl(patch, kControlGain, kNaN);
  EXPECT_EQ(patch.gain, Patch{}.gain);
}

}  // namespace
}  // namespace vantorel::dsp
