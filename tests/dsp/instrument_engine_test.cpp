/*
 * Exercises InstrumentEngine end to end through the shared testing helpers (DefaultPatch,
 * MakeEngine, Render) and the reference renderer. The checks cover pitch, release timing,
 * bit-identical repeat renders, independence from block size, voices rendered together against
 * voices alone, and limiter and meter bounds on extreme patches. Later groups read and set the
 * engine's public fields directly to check voice stealing and retiring, the voice id and
 * generation counters, clamping in Prepare, SetTempo, SetMidiControl and NoteOnHz, how Process
 * writes into its spans, and the control feedback and rhythm-link state left after rendering. A
 * typical test edits a patch, sanitises it, builds an engine, sends events, renders, then
 * inspects.
 */
#include "dsp/instrument_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/engine_render.h"
#include "dsp/every_route_patch.h"
#include "dsp/expression.h"
#include "dsp/factory_reference.h"
#include "dsp/patch_sanitize.h"
#include "dsp/xorshift32.h"
#include "io/patch_file.h"

namespace vantorel::dsp {
namespace {

using testing::AllFinite;
using testing::DefaultPatch;
using testing::Fundamental;
using testing::kRate;
using testing::MakeEngine;
using testing::PeakOf;
using testing::Render;
using testing::Rms;
using testing::Seconds;

// This is the peak bound the tests compare against. It is widened by a factor of 1.000001, so a
// peak a rounding step above the base value still passes.
constexpr float kLimiterCeiling = 0.8912509083747864f * 1.000001f;

struct ArchitectureCase {
  const char* name;
  Architecture architecture;
  // PatchFor copies these weights only when the architecture is Hybrid; the other cases keep
  // DefaultPatch's own.
  HybridParams weights;  // used by the hybrid cases only
};

// The last case keeps the Hybrid architecture but puts all its weight on the fourth entry. The
// block-size test reuses entry 1, "fm", by index.
const ArchitectureCase kArchitectures[] = {
    {"subtractive", Architecture::Subtractive, {}},
    {"fm", Architecture::Fm, {}},
    {"additive", Architecture::Additive, {}},
    {"hybrid", Architecture::Hybrid, {}},
    {"wavetable layer", Architecture::Hybrid, {0.0f, 0.0f, 0.0f, 1.0f}},
};

Patch PatchFor(const ArchitectureCase& c) {
  Patch p = DefaultPatch(c.architecture);
  if (c.architecture == Architecture::Hybrid) p.hybrid = c.weights;
  SanitizePatch(p);
  return p;
}

TEST(InstrumentEngine, EachArchitecturePlaysTheNoteAtItsPitch) {
  for (const auto& c : kArchitectures) {
    SCOPED_TRACE(c.name);
    auto engine = MakeEngine(PatchFor(c));
    engine->NoteOn(57, 0.9f);  // A3, 220 Hz
    const auto out = Render(*engine, Seconds(0.6));
    ASSERT_TRUE(AllFinite(out.left));
    ASSERT_TRUE(AllFinite(out.right));
    // The first 0.3 s are skipped, so the attack is outside the window used to measure level and
    // pitch.
    const std::vector<float> steady(out.left.begin() + Seconds(0.3), out.left.end());
    EXPECT_GT(Rms(steady), 0.005);
    // The tolerance is 1% of the expected frequency, the same ratio as 4.4 Hz at 440 Hz in the
    // next test.
    EXPECT_NEAR(Fundamental(steady, kRate), 220.0, 2.2);
    EXPECT_LE(PeakOf(out.left), kLimiterCeiling);
  }
}

TEST(InstrumentEngine, HigherNotesSoundHigher) {
  auto engine = MakeEngine(DefaultPatch(Architecture::Subtractive));
  engine->NoteOn(69, 1.0f);
  const auto out = Render(*engine, Seconds(0.4));
  const std::vector<float> steady(out.right.begin() + Seconds(0.2), out.right.end());
  EXPECT_NEAR(Fundamental(steady, kRate), 440.0, 4.4);
}

TEST(InstrumentEngine, ReleasedNoteEndsWithinItsReleaseTime) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  // The note is held for 0.2 s and the release is 0.2 s. Half of the release later, one voice must
  // still be active and audible. After the rest of the release plus 200 samples, none may be left.
  p.env.release = 0.2f;
  auto engine = MakeEngine(p);
  engine->NoteOn(60, 1.0f);
  Render(*engine, Seconds(0.2));
  engine->NoteOff(60);
  EXPECT_EQ(engine->ReleasingVoiceCount(), 1u);

  const auto half = Render(*engine, Seconds(0.1));
  EXPECT_EQ(engine->ActiveVoiceCount(), 1u) << "still ringing half way through the release";
  EXPECT_GT(Rms(half.left), 1e-4);

  // The release, the 47-sample tail and the decimator's delay.
  Render(*engine, Seconds(0.1) + 200);
  EXPECT_EQ(engine->ActiveVoiceCount(), 0u);
  const auto after = Render(*engine, Seconds(0.05));
  // After the voice is freed, a further 50 ms must stay below 1e-4, so nothing keeps sounding once
  // the voice count reaches zero.
  EXPECT_LT(PeakOf(after.left), 1e-4);
}

// Each architecture renders the same events twice on fresh engines, with noise, a Random
// modulation source and all three effects turned on. The two renders must match bit for bit, so no
// state or random sequence may carry from one engine to the next.
TEST(InstrumentEngine, SameEventsRenderBitIdenticalAudio) {
  for (const auto& c : kArchitectures) {
    SCOPED_TRACE(c.name);
    Patch p = PatchFor(c);
    p.fx.reverb_mix = 0.3f;
    p.fx.delay_mix = 0.2f;
    p.fx.chorus_mix = 0.4f;
    p.osc.noise = 0.2f;
    p.mod.route[0].enabled = true;
    p.mod.route[0].source = ModSourceKind::Random;
    SanitizePatch(p);
    std::vector<float> renders[2];
    for (auto& render : renders) {
      auto engine = MakeEngine(p);
      engine->NoteOn(60, 0.8f);
      engine->NoteOnExpressive(64, 0.6f, {1.5f, 0.3f, -0.2f, 0.4f});
      auto first = Render(*engine, 3000);
      engine->NoteOff(60);
      auto second = Render(*engine, 3000);
      // Each stored render joins the left channel of the first 3000 frames to the right channel of
      // the next 3000, so both channels take part in the comparison.
      render = first.left;
      render.insert(render.end(), second.right.begin(), second.right.end());
    }
    EXPECT_EQ(renders[0], renders[1]);
  }
}

// A sound that uses every kind of modulation and routing at once: voice and engine-wide routes,
// an expression shape, typed routes into the filter bus, the master and a control, and rhythm
// links on a per-voice control and on the gain.
Patch EverythingPatch() {
  Patch p = DefaultPatch(Architecture::Hybrid);
  // AddEveryKindOfRoute comes from the shared test helpers. Noise is added on top, and the patch
  // is sanitised once everything is set.
  testing::AddEveryKindOfRoute(p);
  p.osc.noise = 0.1f;
  SanitizePatch(p);
  return p;
}

// Rendering in blocks of any size gives the same samples: nothing the engine does may depend on
// where the caller's blocks begin, only on where the events fall.
TEST(InstrumentEngine, EveryBlockSizeRendersTheSameSamples) {
  namespace ref = reference;
  // The factory sounds are read from the source tree when the test runs, so these cases follow
  // whatever those files contain.
  const Patch starting_sound = io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                                                   "resources/factory/Glass-morph.vantorel")
                                   .patch;
  // An LFO moves the additive shimmer: each update sends the partials one sub-sample at a time
  // for a while, a stretch a block boundary must not shorten.
  const Patch shimmer = io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                                            "resources/factory/Shimmer.vantorel")
                            .patch;
  // A ladder sound's chord: its voices step their chunks together, their ladders and FM
  // feedback side by side, in segments the blocks cut differently.
  const Patch grit = io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                                         "resources/factory/grit.vantorel")
                         .patch;
  struct Case {
    const char* name;
    Patch patch;
    Quality quality;
    ref::Scenario scenario = ref::Scenario::Melody;
  };
  // Each case renders a reference in blocks of 96, then compares hashes for blocks of 1, 7, 64,
  // 512 and 4096. Only "grit's chord" uses the Chord scenario; the rest default to Melody.
  const Case cases[] = {
      {"starting sound 2x", starting_sound, Quality::Oversampling2x},
      {"additive shimmer under an lfo 2x", shimmer, Quality::Oversampling2x},
      {"everything 1x", EverythingPatch(), Quality::Oversampling1x},
      {"everything 4x", EverythingPatch(), Quality::Oversampling4x},
      {"fm 2x", PatchFor(kArchitectures[1]), Quality::Oversampling2x},
      {"grit's chord 2x", grit, Quality::Oversampling2x, ref::Scenario::Chord},
  };
  // 24000 is a whole number of 64-frame blocks but not of 7, 512 or 4096, so those runs must also
  // handle a shorter final block.
  constexpr std::size_t kFrames = 24000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ref::Stereo expected = ref::RenderScenario(c.patch, c.scenario, c.quality, 96, kFrames);
    // The reference must actually sound; otherwise matching hashes of silence would pass without
    // proving anything.
    ASSERT_GT(ref::PeakOf(expected), 0.01f);
    for (std::size_t block : {1, 7, 64, 512, 4096}) {
      SCOPED_TRACE(block);
      const ref::Stereo audio = ref::RenderScenario(c.patch, c.scenario, c.quality, block, kFrames);
      EXPECT_EQ(ref::HashOf(audio), ref::HashOf(expected));
    }
    // And the same on another run in the same process.
    EXPECT_EQ(ref::HashOf(ref::RenderScenario(c.patch, c.scenario, c.quality, 96, kFrames)),
              ref::HashOf(expected));
  }
}

// Plays notes that start, bend, glide their timbre and end at uneven sample positions (so the
// voices' chunks begin at different sub-samples) in blocks of uneven sizes, with the voices'
// chunks stepped together or each voice on its own.
std::vector<float> PlayStaggered(const Patch& patch, Quality quality, bool together) {
  // voices_together selects whether voices step their chunks together or one by one. The test
  // renders both ways and requires identical samples.
  auto engine = MakeEngine(patch, quality);
  engine->voices_together = together;
  // The block sizes cycle with the step, one full cycle covering 414 frames. All events fall
  // within the first 41 steps, well inside 12000 frames, and later steps only render.
  constexpr std::size_t kBlocks[] = {37, 96, 5, 64, 211, 1};
  constexpr std::size_t kFrames = 12000;
  // The output is planar: the left channel fills the first kFrames floats and the right channel
  // fills the rest.
  std::vector<float> out(2 * kFrames, 0.0f);
  std::array<std::uint32_t, 16> ids{};
  std::size_t position = 0;
  for (std::size_t step = 0; position < kFrames; ++step) {
    // A note at most steps for the first sixteen, then bends, timbres and releases.
    if (step < 16) {
      // Steps 0 to 15 start notes 36, 39, ..., 81 at velocity 0.8, with the third expression field
      // cycling through 0, 0.1 and 0.2. The ids are kept so later steps can address single voices.
      ids[step] = engine->NoteOnExpressive(static_cast<std::uint8_t>(36 + 3 * step), 0.8f,
                                           VoiceExpression{0.0f, 0.0f, 0.1f * (step % 3), 0.0f});
    } else if (step == 20) {
      engine->SetVoiceExpression(ids[3], VoiceExpression{1.5f, 0.4f, -0.6f, 0.3f});
    } else if (step == 23) {
      engine->SetMidiControl(1, 0.7f);
    } else if (step >= 26 && step < 34) {
      // Steps 26 to 33 release ids[0], ids[2], ..., ids[14]: every other note, while the rest keep
      // holding.
      engine->ReleaseVoice(ids[2 * (step - 26)]);
    } else if (step == 40) {
      engine->NoteOn(50, 0.5f);
    }
    // The last block is shortened so the position lands exactly on kFrames and the writes stay
    // inside the buffer.
    const std::size_t n = std::min(kBlocks[step % std::size(kBlocks)], kFrames - position);
    engine->Process({{out.data() + position, n}, {out.data() + kFrames + position, n}});
    position += n;
  }
  return out;
}

// Voices stepping their chunks together run their main ladders side by side; each voice must
// still give exactly its own samples, summed in the same order, whatever its chunks' phase, its
// updates, its end or its release.
TEST(InstrumentEngine, VoicesTogetherRenderTheSamplesOfVoicesAlone) {
  const std::filesystem::path factory =
      std::filesystem::path(VANTOREL_SOURCE_DIR) / "resources/factory";
  // This loads a factory sound, overrides its voice limit and sanitises it, so every case has a
  // known polyphony.
  const auto sound = [&](const char* file, std::uint64_t voice_limit) {
    Patch p = io::PatchFile::Read(factory / file).patch;
    p.performance.voice_limit = voice_limit;
    SanitizePatch(p);
    return p;
  };
  Patch subtractive = DefaultPatch(Architecture::Subtractive);
  subtractive.filter.model = FilterModel::Ladder;
  subtractive.filter.resonance = 0.9f;
  subtractive.filter.drive = 0.7f;
  subtractive.filter.env = 0.8f;
  subtractive.performance.voice_limit = 16;
  SanitizePatch(subtractive);
  // An FM stack whose top operator feeds back on its own: its pass is left to the voices
  // together, the operators below it follow, and the lowest one's own feedback pass runs inline.
  Patch stacked = sound("grit.vantorel", 16);
  stacked.fm.op[3].level = 0.6f;
  stacked.fm.op[3].feedback = 0.7f;
  stacked.fm.op[2].level = 0.5f;
  stacked.fm.op[2].feedback = 0.0f;
  stacked.fm.op[1].feedback = 0.0f;
  stacked.fm.matrix[4 * 2 + 3] = 1.5f;
  stacked.fm.matrix[4 * 1 + 2] = 0.8f;
  SanitizePatch(stacked);
  struct Case {
    const char* name;
    Patch patch;
    Quality quality;
  };
  const Case cases[] = {
      {"saw_bass 2x", sound("saw_bass.vantorel", 16), Quality::Oversampling2x},
      {"grit with a stack of FM feedback 2x", stacked, Quality::Oversampling2x},
      {"grit 1x", sound("grit.vantorel", 16), Quality::Oversampling1x},
      {"PadDark 4x, eight voices", sound("PadDark.vantorel", 8), Quality::Oversampling4x},
      {"resonant subtractive ladder 2x", subtractive, Quality::Oversampling2x},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> alone = PlayStaggered(c.patch, c.quality, false);
    const std::vector<float> together = PlayStaggered(c.patch, c.quality, true);
    // Silence from both paths would match trivially, so the solo render must reach a real level
    // first.
    ASSERT_GT(PeakOf(alone), 0.01f);
    ASSERT_EQ(alone.size(), together.size());
    std::size_t differing = 0;
    std::size_t first = alone.size();
    // Samples are compared as raw bit patterns, which is stricter than ==: 0.0 against -0.0 counts
    // as a difference. The loop counts the differences and keeps the first index for the failure
    // message.
    for (std::size_t i = 0; i < alone.size(); ++i) {
      if (std::bit_cast<std::uint32_t>(alone[i]) == std::bit_cast<std::uint32_t>(together[i])) {
        continue;
      }
      if (differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at " << first;
  }
}

// Rhythm links glide every sample. However the host cuts its blocks, the voices must read at each
// modulation update the links' values of the frame the update falls in, and the effects and the
// gain each frame's: the samples are the same as rendered one frame at a time.
TEST(InstrumentEngine, RhythmLinksMoveEveryFrameWhateverTheBlockSize) {
  const Patch sound = io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                                          "resources/factory/Glass-morph.vantorel")
                          .patch;
  // With a link on an effect the effects take each frame's settings; without one they run the
  // segment at once, which must give the same samples.
  const auto linked = [&](bool effect) {
    Patch p = sound;
    RhythmModule& module = p.rhythm.modules[0];
    module.present = true;
    module.smooth = 0.02f;
    module.route[0] = RhythmRoute{true, kControlCutoff, RhythmRouteMode::Multiply, 0.8f};
    module.route[1] = RhythmRoute{true, kControlGain, RhythmRouteMode::Add, 0.3f};
    module.route[2] = RhythmRoute{effect, static_cast<ControlId>(149), RhythmRouteMode::Add, 0.5f};
    p.fx.reverb_mix = 0.4f;
    p.fx.delay_mix = 0.3f;
    p.fx.chorus_mix = 0.3f;
    SanitizePatch(p);
    return p;
  };
  constexpr std::size_t kFrames = 4 * 3584;  // the frame changes land on every block's edge
  const auto render = [&](const Patch& p, std::size_t block) {
    InstrumentEngine engine;
    // The engine is prepared directly, at 48 kHz with a largest block of 4096 and 2x quality,
    // rather than through MakeEngine.
    engine.Prepare(48000.0, 4096, Quality::Oversampling2x);
    engine.SetPatch(p);
    std::vector<float> left(kFrames);
    std::vector<float> right(kFrames);
    for (std::size_t done = 0; done < kFrames;) {
      // At each 3584-frame boundary, the rhythm value 0.2, 0.45, 0.7 and then 0.95 arrives,
      // together with a new note 48, 53, 58 and then 63, before that segment renders.
      if (done % 3584 == 0) {
        // The module steps: a new value, which every link glides to.
        RhythmFrame frame;
        frame.running[0] = true;
        frame.value[0] = 0.2f + 0.25f * static_cast<float>(done / 3584);
        engine.SetRhythmFrame(frame);
        engine.NoteOn(static_cast<std::uint8_t>(48 + done / 3584 * 5), 0.8f);
      }
      // No block crosses a boundary. 3584 equals 7 × 512 and 56 × 64, so every size tried tiles a
      // segment exactly, and the min only trims the single-frame reference.
      const std::size_t n = std::min(block, 3584 - done % 3584);
      engine.Process({{left.data() + done, n}, {right.data() + done, n}});
      done += n;
    }
    return std::make_pair(left, right);
  };
  std::pair<std::vector<float>, std::vector<float>> by_frame[2];
  for (const bool effect : {true, false}) {
    SCOPED_TRACE(effect ? "an effect linked" : "no effect linked");
    const Patch p = linked(effect);
    // Rendering one frame at a time is the reference the larger blocks must reproduce exactly.
    const auto expected = render(p, 1);
    float peak = 0.0f;
    for (float x : expected.first) peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.01f);
    for (std::size_t block : {7, 64, 512}) {
      SCOPED_TRACE(block);
      const auto audio = render(p, block);
      ASSERT_EQ(audio.first.size(), expected.first.size());
      for (std::size_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(audio.first[i], expected.first[i]) << i;
        ASSERT_EQ(audio.second[i], expected.second[i]) << i;
      }
    }
    // Slot 0 holds the render with the effect linked and slot 1 the render without.
    by_frame[effect ? 0 : 1] = expected;
  }
  // The effect's link is heard.
  EXPECT_NE(by_frame[0].first, by_frame[1].first);
}

TEST(InstrumentEngine, ExtremePatchesStayFiniteAndUnderTheCeiling) {
  std::vector<Patch> patches;
  // The first two patches set every described control to its minimum with all routes off, then to
  // its maximum with all routes on.
  for (int extreme = 0; extreme < 2; ++extreme) {
    Patch p;
    for (std::uint32_t id = 0; id < kControlCount; ++id) {
      const auto* d = DescriptorFor(static_cast<ControlId>(id));
      if (d != nullptr) {
        // Values are written unchecked. Each patch is sanitised only just before its engine is
        // built, so the sanitiser also faces these raw extremes.
        WriteControlUnchecked(p, static_cast<ControlId>(id), extreme ? d->maximum : d->minimum);
      }
    }
    for (auto& route : p.mod.route) route.enabled = extreme == 1;
    for (auto& route : p.route.engine) route.enabled = extreme == 1;
    patches.push_back(p);
  }
  // The fixed seed makes the twelve random patches the same on every run.
  XorShift32 random{12345};
  for (int n = 0; n < 12; ++n) {
    Patch p;
    for (std::uint32_t id = 0; id < kControlCount; ++id) {
      const auto* d = DescriptorFor(static_cast<ControlId>(id));
      if (d == nullptr) continue;
      // The draw is halved and shifted into a normalised position, which ControlFromNormalized
      // turns into a value for that control.
      const float position = random.Bipolar() * 0.5f + 0.5f;
      WriteControlUnchecked(p, static_cast<ControlId>(id),
                            ControlFromNormalized(static_cast<ControlId>(id), position));
    }
    for (std::size_t k = 0; k < kModRouteCount; ++k) {
      auto& route = p.mod.route[k];
      route.enabled = random.Bipolar() > 0.0f;
      // Sources cycle through 9 kinds. The destination formula reaches ids across the whole range,
      // including ids without a descriptor. Modes alternate between 0 and 1.
      route.source = static_cast<ModSourceKind>((k * 7 + n) % 9);
      route.destination = static_cast<ControlId>((k * 37 + n * 11) % kControlCount);
      route.mode = static_cast<ModMode>(k % 2);
      route.depth = random.Bipolar();
    }
    for (std::size_t k = 0; k < kEngineRouteCount; ++k) {
      auto& route = p.route.engine[k];
      route.enabled = random.Bipolar() > 0.3f;
      route.source = static_cast<EngineSignalSource>((k + n) % 10);
      route.target = static_cast<EngineRouteTarget>((k + 2 * n) % 3);
      route.amount = random.Bipolar() * 2.0f;
    }
    // n % 5 spreads the random patches over architecture values 0 to 4.
    p.architecture = static_cast<Architecture>(n % 5);
    patches.push_back(p);
  }

  for (std::size_t i = 0; i < patches.size(); ++i) {
    SCOPED_TRACE(i);
    Patch p = patches[i];
    SanitizePatch(p);
    auto engine = MakeEngine(p);
    // Every eighth MIDI controller, from 0 up to 120, is set fully on.
    for (int m = 0; m < 128; m += 8) engine->SetMidiControl(static_cast<std::uint8_t>(m), 1.0f);
    for (std::uint8_t note : {0, 24, 60, 96, 127}) {
      // Notes from both ends of the keyboard start at full velocity, with the expression pushed to
      // its bounds (a bend of 96, as the clamp test below shows).
      engine->NoteOnExpressive(note, 1.0f, {96.0f, 1.0f, 1.0f, -1.0f});
    }
    auto out = Render(*engine, 4000);
    // After all notes are released, the tail must meet the same finite and ceiling bounds as the
    // held part.
    engine->AllNotesOff();
    auto tail = Render(*engine, 4000);
    for (const auto* channel : {&out.left, &out.right, &tail.left, &tail.right}) {
      ASSERT_TRUE(AllFinite(*channel));
      EXPECT_LE(PeakOf(*channel), kLimiterCeiling);
    }
  }
}

TEST(InstrumentEngine, LimiterCatchesAPeakInTheSameSample) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  // Unity gain, double trim and double level on every engine mix, under eight notes, push the sum
  // past the ceiling. The limiter must act, and the peak must stay under the ceiling yet above
  // 0.8, so the output is not simply quiet.
  p.gain = 1.0f;
  p.fx.trim = 2.0f;
  for (auto& mix : p.mix.engine) mix.level = 2.0f;
  SanitizePatch(p);
  auto engine = MakeEngine(p);
  for (std::uint8_t note = 40; note < 56; note += 2) engine->NoteOn(note, 1.0f);
  const auto out = Render(*engine, Seconds(0.3));
  EXPECT_LT(engine->limiter_gain, 1.0);
  EXPECT_LE(PeakOf(out.left), kLimiterCeiling);
  EXPECT_GT(PeakOf(out.left), 0.8f);
  // The meter reads the limited output, so it too stays under the ceiling and never flags a clip.
  EXPECT_LE(engine->Meters().left, kLimiterCeiling);
  EXPECT_FALSE(engine->Meters().clipped);
}

// The meters hold each block's loudest output sample, whatever the block size (runs of lanes and
// the samples left over), while the limiter works.
TEST(InstrumentEngine, MetersHoldTheBlocksLoudestOutputSamples) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.gain = 1.0f;
  p.fx.trim = 2.0f;
  SanitizePatch(p);
  // Sizes of 37 and 3 leave samples over after the lane runs, while 64 leaves none, so both code
  // paths are metered.
  for (const std::size_t size : {std::size_t{37}, std::size_t{64}, std::size_t{3}}) {
    SCOPED_TRACE(size);
    auto engine = MakeEngine(p);
    for (std::uint8_t note = 40; note < 56; note += 3) engine->NoteOn(note, 1.0f);
    std::vector<float> left(size);
    std::vector<float> right(size);
    for (int b = 0; b < 400; ++b) {
      // Process adds into its spans, as a later test shows, so the buffers are zeroed each block
      // and PeakOf sees only that block's output.
      std::fill(left.begin(), left.end(), 0.0f);
      std::fill(right.begin(), right.end(), 0.0f);
      engine->Process({{left.data(), size}, {right.data(), size}});
      // The meters must equal the output peak exactly, not just approximately.
      ASSERT_EQ(engine->Meters().left, PeakOf(left)) << b;
      ASSERT_EQ(engine->Meters().right, PeakOf(right)) << b;
    }
    EXPECT_GT(PeakOf(left), 0.1f);
  }
}

// ---- voice allocation ---------------------------------------------------------------------

std::unique_ptr<InstrumentEngine> EngineWithLimit(std::uint8_t limit) {
  // The patch is not sanitised here; the voice limit goes to the engine as given.
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.performance.voice_limit = limit;
  return MakeEngine(p);
}

TEST(InstrumentEngine, VoiceLimitOfOneStealsTheHeldNote) {
  auto engine = EngineWithLimit(1);
  const auto first = engine->NoteOnExpressive(60, 1.0f, {});
  Render(*engine, 1000);
  // Voice 0's last output frame is recorded before the steal, so the crossfade's starting point
  // can be checked against it.
  const StereoFrame last = engine->voices[0].last_frame;
  const auto second = engine->NoteOnExpressive(64, 1.0f, {});
  EXPECT_EQ(engine->ActiveVoiceCount(), 1u);
  EXPECT_EQ(engine->voices[0].voice_id, second);
  EXPECT_NE(first, second);
  EXPECT_EQ(engine->voices[0].note, 64);
  // The new note starts on the old note's last output and crossfades from there.
  EXPECT_EQ(engine->voices[0].transition_remaining, engine->voices[0].transition_length);
  EXPECT_EQ(engine->voices[0].transition_frame.left, last.left);
}

TEST(InstrumentEngine, StealingPrefersQuietReleasedVoicesThenTheOldest) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> notes;    // started in this order on voices 0, 1, ...
    std::vector<std::size_t> released;  // voices released before the steal
    std::vector<float> peaks;           // peak level forced per voice (empty: as rendered)
    std::size_t expected;
  };
  const Case cases[] = {
      {"oldest held", {60, 62, 64, 65}, {}, {}, 0},
      {"released beats older held", {60, 62, 64, 65}, {2}, {}, 2},
      {"quietest released", {60, 62, 64, 65}, {0, 3}, {0.5f, 0.5f, 0.5f, 0.2f}, 3},
      {"equal peaks: earlier start", {60, 62, 64, 65}, {1, 3}, {0.5f, 0.3f, 0.5f, 0.3f}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The voice limit equals the note count, so every voice is busy and the next note must steal.
    // Rendering 500 samples first gives each voice a measured peak.
    auto engine = EngineWithLimit(static_cast<std::uint8_t>(c.notes.size()));
    for (auto note : c.notes) engine->NoteOn(note, 1.0f);
    Render(*engine, 500);
    for (auto v : c.released) engine->voices[v].Release();
    // Example: "quietest released" releases voices 0 and 3 with peaks 0.5 and 0.2, so voice 3
    // goes. In "equal peaks", voices 1 and 3 tie at 0.3 and the earlier start, voice 1, wins.
    for (std::size_t v = 0; v < c.peaks.size(); ++v) engine->voices[v].peak_level = c.peaks[v];
    EXPECT_EQ(engine->VoiceToReclaim(), c.expected);
    // ChooseVoice must agree with VoiceToReclaim when every voice is in use.
    EXPECT_EQ(engine->ChooseVoice(), c.expected);
  }
}

TEST(InstrumentEngine, LowerVoiceLimitRetiresTheSurplusAtOnce) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  auto engine = MakeEngine(p);
  std::vector<std::uint32_t> ids;
  for (std::uint8_t note : {60, 62, 64, 65, 67})
    ids.push_back(engine->NoteOnExpressive(note, 1, {}));
  Render(*engine, 500);
  // Voice 3 is released, then the limit drops from five voices to two. That retires three: the
  // released voice first, then voices 0 and 1 as the oldest held. A voice_id of 0 marks a retired
  // voice.
  engine->ReleaseVoice(ids[3]);
  p.performance.voice_limit = 2;
  engine->SetPatch(p);
  EXPECT_EQ(engine->voice_limit, 2u);
  EXPECT_EQ(engine->ActiveVoiceCount(), 2u);
  // The released voice goes first, then the oldest held ones.
  EXPECT_EQ(engine->voices[3].voice_id, 0u);
  EXPECT_EQ(engine->voices[0].voice_id, 0u);
  EXPECT_EQ(engine->voices[1].voice_id, 0u);
  EXPECT_EQ(engine->voices[2].voice_id, ids[2]);
  EXPECT_EQ(engine->voices[4].voice_id, ids[4]);
  engine->ReleaseVoice(ids[0]);  // already retired: nothing happens
  EXPECT_EQ(engine->ReleasingVoiceCount(), 0u);
  // The retired voices fade out instead of stopping dead.
  EXPECT_GT(engine->voices[0].transition_remaining, 0u);
}

TEST(InstrumentEngine, VoiceIdsStartAtOneAndNeverGiveZero) {
  auto engine = EngineWithLimit(16);
  engine->NoteOn(60, 1.0f);
  // Reset restarts the id counter, so the next two notes get 1 and 2.
  engine->Reset();
  EXPECT_EQ(engine->NoteOnExpressive(60, 1.0f, {}), 1u);
  EXPECT_EQ(engine->NoteOnExpressive(61, 1.0f, {}), 2u);
  // At the counter's maximum, that value is still handed out once. The next id wraps past zero
  // straight to 1, because 0 means no voice.
  engine->next_voice_id = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(engine->NoteOnExpressive(62, 1.0f, {}), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(engine->NoteOnExpressive(63, 1.0f, {}), 1u);
  EXPECT_EQ(engine->NoteOnExpressive(64, 1.0f, {}), 2u);
}

TEST(InstrumentEngine, StartsByFrequencyKeepTheFrequency) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.osc.drift_cents = 0.0f;
  auto engine = MakeEngine(p);
  // 261.6256 Hz maps to note 60, and note_hz keeps the exact frequency given.
  engine->NoteOnHz(261.6256f, 1.0f);
  EXPECT_EQ(engine->voices[0].note, 60);
  EXPECT_EQ(engine->voices[0].note_hz, 261.6256f);
  // 2 Hz and NaN both give note 0 and a frequency of 5 Hz, the lowest the test expects the engine
  // to keep.
  engine->NoteOnHz(2.0f, 1.0f);
  EXPECT_EQ(engine->voices[1].note, 0);
  EXPECT_EQ(engine->voices[1].note_hz, 5.0f);
  engine->NoteOnHz(std::numeric_limits<float>::quiet_NaN(), 1.0f);
  EXPECT_EQ(engine->voices[2].note, 0);
  EXPECT_EQ(engine->voices[2].note_hz, 5.0f);
}

TEST(InstrumentEngine, SilenceAndExpressionAddressOneVoiceById) {
  auto engine = EngineWithLimit(16);
  const auto a = engine->NoteOnExpressive(60, 1.0f, {});
  const auto b = engine->NoteOnExpressive(60, 1.0f, {});
  // Each field is clamped: bend 200 to 96, pressure 2 to 1, timbre -3 to -1 and pan 5 to 1. Voice
  // a, with the same note, keeps a bend target of 0.
  engine->SetVoiceExpression(b, {200.0f, 2.0f, -3.0f, 5.0f});
  EXPECT_EQ(engine->voices[1].bend_smoother.target, 96.0f);
  EXPECT_EQ(engine->voices[1].pressure_smoother.target, 1.0f);
  EXPECT_EQ(engine->voices[1].timbre_smoother.target, -1.0f);
  EXPECT_EQ(engine->voices[1].pan_smoother.target, 1.0f);
  EXPECT_EQ(engine->voices[0].bend_smoother.target, 0.0f);

  engine->SilenceVoice(a);
  EXPECT_FALSE(engine->voices[0].Active());
  EXPECT_TRUE(engine->voices[1].Active());
  // Silencing a freed id finds no voice and leaves the other voice alone.
  engine->SilenceVoice(a);  // no voice carries the id any more
  EXPECT_TRUE(engine->voices[1].Active());
  EXPECT_EQ(engine->ActiveVoiceCount(), 1u);
}

TEST(InstrumentEngine, NoteMaskHasOneBitPerSoundingNote) {
  auto engine = EngineWithLimit(16);
  engine->NoteOn(3, 1.0f);
  engine->NoteOn(100, 1.0f);
  engine->NoteOff(100);  // released notes still light their key
  // The mask is made of 64-bit words. Note 3 sets bit 3 of word 0, and note 100 sets bit 36 of
  // word 1.
  const NoteMask mask = engine->ActiveNoteMask();
  EXPECT_EQ(mask[0], std::uint64_t{1} << 3);
  EXPECT_EQ(mask[1], std::uint64_t{1} << (100 - 64));
}

TEST(InstrumentEngine, MidiControllersPastTheTableAreIgnored) {
  auto engine = EngineWithLimit(8);
  const auto before = engine->midi_controls;
  const auto peaks_before = engine->peaks;
  // Controller numbers 128 and above change neither the controller table nor the source peaks.
  engine->SetMidiControl(128, 1.0f);
  engine->SetMidiControl(255, 1.0f);
  EXPECT_EQ(engine->midi_controls, before);
  EXPECT_EQ(engine->peaks.sources, peaks_before.sources);
  // A value of 3 clamps to 1, and NaN becomes 0.
  engine->SetMidiControl(1, 3.0f);
  engine->SetMidiControl(2, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(engine->midi_controls[1], 1.0f);
  EXPECT_EQ(engine->midi_controls[2], 0.0f);
}

// ---- frame --------------------------------------------------------------------------------

TEST(InstrumentEngine, PrepareBringsItsArgumentsIntoRange) {
  auto owner = std::make_unique<InstrumentEngine>();
  InstrumentEngine& engine = *owner;
  // Before Prepare is called, the engine's oversampling is 2.
  EXPECT_EQ(engine.oversampling, 2u);
  // A rate of 0 becomes 1.0 and a block of 0 becomes 1. A NaN rate also becomes 1.0, and Quality 3
  // leaves the previous oversampling of 4 in place.
  engine.Prepare(0.0, 0, Quality::Oversampling4x);
  EXPECT_EQ(engine.sample_rate, 1.0);
  EXPECT_EQ(engine.max_block, 1u);
  EXPECT_EQ(engine.oversampling, 4u);
  engine.Prepare(std::numeric_limits<double>::quiet_NaN(), 64, static_cast<Quality>(3));
  EXPECT_EQ(engine.sample_rate, 1.0);
  EXPECT_EQ(engine.oversampling, 4u);
  engine.Prepare(44100.0, 64, Quality::Oversampling1x);
  EXPECT_EQ(engine.oversampling, 1u);
  // The quality reaches the voices too, up to the last of them, voices[15].
  EXPECT_EQ(engine.voices[15].oversampling, 1u);
}

TEST(InstrumentEngine, HostTempoOutsideTheRangeMeansNone) {
  auto engine = EngineWithLimit(8);
  engine->SetTempo(90.0f);
  EXPECT_EQ(engine->host_bpm, 90.0f);
  const auto generation = engine->generation;
  // 0.5, 2000 and NaN all clear the host tempo to 0. Only the first call changes it from 90, so
  // the generation goes up once.
  for (float bpm : {0.5f, 2000.0f, std::numeric_limits<float>::quiet_NaN()}) {
    engine->SetTempo(bpm);
    EXPECT_EQ(engine->host_bpm, 0.0f);
  }
  EXPECT_EQ(engine->generation, generation + 1) << "re-installed once, when the tempo went away";
}

TEST(InstrumentEngine, GenerationStartsAtOneAndSkipsZero) {
  auto engine = std::make_unique<InstrumentEngine>();
  // The generation is 0 until the first patch is set.
  EXPECT_EQ(engine->generation, 0u);
  engine->SetPatch(Patch{});
  EXPECT_EQ(engine->generation, 1u);
  // From the maximum, the next SetPatch wraps to 1, skipping 0.
  engine->generation = std::numeric_limits<std::uint64_t>::max();
  engine->SetPatch(Patch{});
  EXPECT_EQ(engine->generation, 1u);
}

TEST(InstrumentEngine, RetiredArchitectureZeroesBothSpansAndOthersWriteNothing) {
  auto engine = EngineWithLimit(8);
  engine->NoteOn(60, 1.0f);
  std::vector<float> left(100, 0.5f);
  std::vector<float> right(60, 0.5f);
  // Retired zeroes each span over its own length, 100 and 60. Architecture 7 leaves the refilled
  // left span at 0.5.
  engine->patch.architecture = Architecture::Retired;
  engine->Process({{left.data(), left.size()}, {right.data(), right.size()}});
  EXPECT_EQ(left, std::vector<float>(100, 0.0f));
  EXPECT_EQ(right, std::vector<float>(60, 0.0f));

  std::fill(left.begin(), left.end(), 0.5f);
  engine->patch.architecture = static_cast<Architecture>(7);
  engine->Process({{left.data(), left.size()}, {right.data(), right.size()}});
  EXPECT_EQ(left, std::vector<float>(100, 0.5f));
}

TEST(InstrumentEngine, ProcessAddsIntoTheBuffersOverTheShorterSpan) {
  std::vector<float> single;
  std::vector<float> added;
  for (int pass = 0; pass < 2; ++pass) {
    auto engine = EngineWithLimit(8);
    engine->NoteOn(60, 1.0f);
    // Pass 0 starts the left buffer at 0 and pass 1 at 1. Process adds, so the second result is
    // the first plus 1.
    std::vector<float> left(512, pass == 0 ? 0.0f : 1.0f);
    std::vector<float> right(300, 0.0f);
    engine->Process({{left.data(), left.size()}, {right.data(), right.size()}});
    (pass == 0 ? single : added) = left;
  }
  ASSERT_GT(PeakOf(single), 0.0f);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(added[i], single[i] + 1.0f);
  // Past the right span's 300 samples, the engine writes nothing into the left span, which stays
  // at its starting 1.
  for (std::size_t i = 300; i < 512; ++i) ASSERT_EQ(added[i], 1.0f);
}

TEST(InstrumentEngine, EmptyBlockLeavesAllMetersZero) {
  auto engine = EngineWithLimit(8);
  engine->NoteOn(60, 1.0f);
  Render(*engine, 1000);
  EXPECT_GT(engine->Meters().left, 0.0f);
  EXPECT_GT(engine->Meters().sources[0], 0.0f);
  // An empty block clears every meter, including the per-source ones, instead of keeping the last
  // block's values.
  engine->Process({{}, {}});
  const SignalPeaks& m = engine->Meters();
  EXPECT_EQ(m.left, 0.0f);
  EXPECT_EQ(m.sources[0], 0.0f);
}

// ---- output modulation, rhythm links, feedback ----------------------------------------------

TEST(InstrumentEngine, LfoRouteVisiblyMovesTheCutoffInTheFeedback) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.mod.lfo[0].rate = 5.0f;
  auto& route = p.mod.route[0];
  route.enabled = true;
  route.source = ModSourceKind::Lfo1;
  route.destination = kControlCutoff;
  // LFO 1 at 5 Hz moves the cutoff with depth 0.4 on a single voice.
  route.depth = 0.4f;
  SanitizePatch(p);
  auto engine = MakeEngine(p);
  engine->NoteOn(60, 1.0f);
  float lowest = 1e9f;
  float highest = 0.0f;
  for (int block = 0; block < 40; ++block) {
    Render(*engine, 256);
    const ControlFeedback f = engine->GetControlFeedback();
    ASSERT_TRUE(f.voice_sounding);
    // The stored value stays at the patch cutoff, while live follows the modulated one. Over 40
    // blocks of 256 samples, live must go below 0.8× and above 1.25× the cutoff.
    EXPECT_EQ(f.values[kControlCutoff], engine->patch.filter.cutoff);
    lowest = std::min(lowest, f.live[kControlCutoff]);
    highest = std::max(highest, f.live[kControlCutoff]);
  }
  EXPECT_LT(lowest, engine->patch.filter.cutoff * 0.8f);
  EXPECT_GT(highest, engine->patch.filter.cutoff * 1.25f);
  EXPECT_FALSE(engine->routes_active) << "a per-voice route is not engine-wide";
}

TEST(InstrumentEngine, EngineWideRouteMovesTheReverbOnceForAllVoices) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.fx.reverb_mix = 0.5f;
  auto& route = p.mod.route[3];
  route.enabled = true;
  route.source = ModSourceKind::Lfo1;
  // A route on control 149 counts as engine-wide, so routes_active turns on. The route moves
  // output_patch once for all voices, while patch stays at 0.5.
  route.destination = static_cast<ControlId>(149);  // SPACE
  route.depth = 0.3f;
  SanitizePatch(p);
  auto engine = MakeEngine(p);
  EXPECT_TRUE(engine->routes_active);
  engine->NoteOn(60, 1.0f);
  std::vector<float> mixes;
  for (int i = 0; i < 8; ++i) {
    Render(*engine, 16);
    mixes.push_back(engine->output_patch.fx.reverb_mix);
  }
  EXPECT_NE(mixes.front(), mixes.back());
  EXPECT_EQ(engine->patch.fx.reverb_mix, 0.5f);
  EXPECT_NE(engine->route_values[3], 0.0f);
  const auto f = engine->GetControlFeedback();
  EXPECT_EQ(f.live[149], engine->output_patch.fx.reverb_mix);
  EXPECT_EQ(f.voice_context.sent[3], engine->route_values[3]);
  // Engine-wide routes are kept in route_values, so the voice's own output for route 3 stays 0.
  EXPECT_EQ(engine->voices[0].route_output[3], 0.0f);
}

TEST(InstrumentEngine, TwoEngineRoutesOnOneDestinationStack) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  for (std::size_t k : {0u, 1u}) {
    auto& route = p.mod.route[k];
    route.enabled = true;
    route.source = ModSourceKind::Velocity;
    route.destination = static_cast<ControlId>(149);
    // Two velocity routes at depth 0.25, with velocity 1, add 0.5 in normalised units. The sum is
    // capped at 1.
    route.depth = 0.25f;
  }
  SanitizePatch(p);
  auto engine = MakeEngine(p);
  engine->NoteOn(60, 1.0f);
  Render(*engine, 1);
  const float start = ControlToNormalized(static_cast<ControlId>(149), p.fx.reverb_mix);
  EXPECT_NEAR(ControlToNormalized(static_cast<ControlId>(149), engine->output_patch.fx.reverb_mix),
              std::min(start + 0.5f, 1.0f), 1e-5);
}

TEST(InstrumentEngine, MultiplyRhythmLinkFollowsTheModuleAndGlidesBack) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  auto& module = p.rhythm.modules[2];
  module.present = true;
  module.smooth = 0.001f;
  // A multiply link with depth 0.25 at value 0.6 gives a scale of 0.75 + 0.25 × 0.6 = 0.9 once the
  // 0.001 smoothing settles.
  module.route[1] = {true, kControlCutoff, RhythmRouteMode::Multiply, 0.25f};
  SanitizePatch(p);
  auto engine = MakeEngine(p);
  ASSERT_EQ(engine->rhythm_controls.count, 1u);
  EXPECT_TRUE(engine->rhythm_controls.per_voice);

  RhythmFrame frame;
  frame.running[2] = true;
  frame.value[2] = 0.6f;
  engine->SetRhythmFrame(frame);
  Render(*engine, Seconds(0.02));
  EXPECT_NEAR(engine->rhythm_controls.scales[kControlCutoff], 0.75f + 0.25f * 0.6f, 1e-4);

  // When the module stops, the scale glides back to 1: ten samples later it lies between 0.9 and
  // 1, and after 20 ms it reaches 1.
  frame.running[2] = false;
  engine->SetRhythmFrame(frame);
  Render(*engine, 10);
  const float gliding = engine->rhythm_controls.scales[kControlCutoff];
  EXPECT_GT(gliding, 0.9f);
  EXPECT_LT(gliding, 1.0f);
  Render(*engine, Seconds(0.02));
  EXPECT_NEAR(engine->rhythm_controls.scales[kControlCutoff], 1.0f, 1e-4);

  // Switching the slot off detaches the link: it stays listed and glides, never jumps.
  engine->SetRhythmFrame([] {
    RhythmFrame f;
    f.running[2] = true;
    f.value[2] = 0.0f;
    return f;
  }());
  // At value 0 the scale settles near 0.75. Five samples after the link is disabled, it is still
  // listed and has climbed only a little, staying below 0.99.
  Render(*engine, Seconds(0.02));
  p.rhythm.modules[2].route[1].enabled = false;
  engine->SetPatch(p);
  Render(*engine, 5);
  EXPECT_EQ(engine->rhythm_controls.count, 1u);
  EXPECT_LT(engine->rhythm_controls.scales[kControlCutoff], 0.99f);
}

TEST(InstrumentEngine, FeedbackWithoutAVoiceShowsThePatch) {
  auto engine = EngineWithLimit(8);
  const ControlFeedback f = engine->GetControlFeedback();
  EXPECT_FALSE(f.voice_sounding);
  EXPECT_EQ(f.note, 0);
  // With no voice sounding, live equals the patch values. The voice context shows defaults: a
  // maximum of 1, tempo 120 and no control.
  EXPECT_EQ(f.live, f.values);
  EXPECT_EQ(f.voice_context.maximum, 1.0f);
  EXPECT_EQ(f.voice_context.tempo, 120.0f);
  EXPECT_EQ(f.voice_context.control, kNoControl);
  EXPECT_EQ(f.bpm, engine->patch.performance.bpm);
}

TEST(InstrumentEngine, PreviewReleaseFollowsTheStagesThatSound) {
  Patch p = DefaultPatch(Architecture::Subtractive);
  p.env.release = 1.5f;
  // With stages unresolved, the preview release is env.release.
  EXPECT_EQ(MakeEngine(p)->PreviewReleaseSeconds(), 1.5f);

  // With stages resolved and only the second flag set, the preview uses engine 0's amp release of
  // 0.7. Disabling engine 0 falls back to kNeutralGateReleaseSeconds.
  p.release_stages_resolved = true;
  p.release_enabled = {false, true, false, false, false, false};
  p.mix.engine[0].amp_env.release = 0.7f;
  EXPECT_EQ(MakeEngine(p)->PreviewReleaseSeconds(), 0.7f);

  p.mix.engine[0].enabled = false;
  EXPECT_EQ(MakeEngine(p)->PreviewReleaseSeconds(), kNeutralGateReleaseSeconds);
}

}  // namespace
}  // namespace vantorel::dsp
