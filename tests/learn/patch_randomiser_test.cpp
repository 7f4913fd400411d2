/*
 * Pins the seeded patch generator, first the Random generator's exact sequence and ranges, then
 * what PatchRandomizer produces for each architecture. Every patch is built through Generate or
 * GenerateForSources with fixed seeds, so a failure means a draw changed its order or range, not
 * chance. Generated patches must be left unchanged by SanitizePatch, must keep each setting in its
 * drawn band, and must obey the FM, unison and routing rules. Last, each seed must still produce
 * the lines stored in a golden text file, recorded as changes from a default patch.
 */
#include "learn/patch_randomiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/patch_sanitize.h"
#include "dsp/typed_routes.h"
#include "learn/golden_patches.h"

namespace vantorel::learn {
namespace {

using dsp::Architecture;
using dsp::Patch;

// The golden test indexes its names array in this same order, so the two must stay aligned.
constexpr Architecture kArchitectures[] = {Architecture::Subtractive, Architecture::Fm,
                                           Architecture::Additive, Architecture::Hybrid};

TEST(Random, IsXorshift64StarWithTheTop24BitsAsTheUniformValue) {
  Random random(1);
  const std::uint64_t first = random.Next();
  // The exact first word for seed 1 pins the generator's shifts and multiplier; changing any of
  // them breaks this.
  EXPECT_EQ(first, 0x47e4ce4b896cdd1dull);
  // UnitOf keeps the top 24 bits of the word and divides by 2^24 (16777216), so the result lies in
  // [0, 1) and is exact as a float.
  EXPECT_EQ(Random::UnitOf(first), static_cast<float>(0x47e4ceull / 16777216.0));
}

TEST(Random, ZeroSeedIsReplacedByTheFixedConstant) {
  // An xorshift state of zero stays zero forever, so seed 0 is swapped for kZeroSeedReplacement;
  // eight equal draws show that both streams coincide.
  Random zero(0);
  Random replaced(kZeroSeedReplacement);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(zero.Next(), replaced.Next());
}

TEST(Random, DrawsStayInTheirRanges) {
  Random random(12345);
  for (int i = 0; i < 10000; ++i) {
    const float u = random.Uniform();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    ASSERT_LT(random.Pick(7), 7u);
    const float log_value = random.LogUniform(0.07f, 9.0f);
    // The slack of 0.0001 at each end of [0.07, 9] absorbs float rounding in the logarithmic
    // mapping.
    ASSERT_GE(log_value, 0.0699f);
    ASSERT_LE(log_value, 9.0001f);
  }
}

TEST(PatchRandomizer, SameSeedGivesTheSamePatchAndOtherSeedsOtherPatches) {
  const PatchRandomizer randomizer;
  for (Architecture architecture : kArchitectures) {
    SCOPED_TRACE(static_cast<int>(architecture));
    const Patch first = randomizer.Generate(77, architecture);
    EXPECT_EQ(first, randomizer.Generate(77, architecture));
    // Neighbouring seeds must differ for every architecture, which shows the seed actually reaches
    // the draws.
    EXPECT_NE(first, randomizer.Generate(78, architecture));
    EXPECT_EQ(first.architecture, architecture);
  }
  // Generate goes through the same zero-seed replacement, so seed 0 and kZeroSeedReplacement give
  // identical patches.
  EXPECT_EQ(randomizer.Generate(0, Architecture::Fm),
            randomizer.Generate(kZeroSeedReplacement, Architecture::Fm));
}

TEST(PatchRandomizer, GeneratedPatchIsAlreadySanitised) {
  const PatchRandomizer randomizer;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    for (Architecture architecture : kArchitectures) {
      const Patch patch = randomizer.Generate(seed, architecture);
      Patch again = patch;
      // A generated patch must be a fixed point of SanitizePatch; the streamed seed and
      // architecture name the failing case.
      dsp::SanitizePatch(again);
      ASSERT_EQ(again, patch) << seed << " " << static_cast<int>(architecture);
    }
  }
}

TEST(PatchRandomizer, GeneratedSettingsStayInTheirDrawnRanges) {
  const PatchRandomizer randomizer;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const Patch p = randomizer.Generate(seed, Architecture::Hybrid);
    // Hybrid patches enable all three classic layers, which the layer loop below relies on.
    EXPECT_EQ(p.quality, dsp::Quality::Oversampling2x);
    EXPECT_GE(p.fundamental_hz, 48.0f);
    EXPECT_LT(p.fundamental_hz, 880.0f);
    EXPECT_GE(p.gain, 0.1f);
    EXPECT_LT(p.gain, 0.34f);
    // The 0.01 slack on each bound absorbs float rounding at the ends of the cutoff range.
    EXPECT_GE(p.filter.cutoff, 219.99f);
    EXPECT_LE(p.filter.cutoff, 16000.01f);
    EXPECT_GE(p.add.partials, 4u);
    EXPECT_LE(p.add.partials, 42u);
    EXPECT_GE(p.osc.pulse_width, 0.12f);
    EXPECT_LT(p.osc.pulse_width, 0.88f);
    for (std::size_t layer = 0; layer < 3; ++layer) {
      const dsp::EngineMix& mix = p.mix.engine[layer];
      EXPECT_TRUE(mix.enabled);
      EXPECT_TRUE(mix.filter_enabled);
      EXPECT_GE(mix.level, 0.72f);
      EXPECT_LT(mix.level, 1.14f);
      EXPECT_LT(mix.filter_env.sustain, 0.65f);
      EXPECT_GE(mix.filter_cutoff, 899.9f);
      EXPECT_LE(mix.filter_cutoff, 20000.1f);
      EXPECT_GE(mix.amp_env.attack, 0.0005f);
      EXPECT_LE(mix.amp_env.attack, 0.71f);
      // Every classic layer carries the one drawn amplitude shape.
      EXPECT_EQ(mix.amp_env, p.mix.engine[0].amp_env);
    }
    // The delay and reverb mixes are either exactly 0 or at least 0.04, never anywhere in between.
    EXPECT_TRUE(p.fx.delay_mix == 0.0f || (p.fx.delay_mix >= 0.04f && p.fx.delay_mix < 0.2f));
    EXPECT_TRUE(p.fx.reverb_mix == 0.0f || (p.fx.reverb_mix >= 0.04f && p.fx.reverb_mix < 0.24f));
  }
}

TEST(PatchRandomizer, WholeSoundEnvelopeBecomesAGateAndTheReleaseStagesAreResolved) {
  const Patch p = PatchRandomizer{}.Generate(9, Architecture::Subtractive);
  // The whole-sound envelope is replaced by this fixed gate; only seed 9 is checked, but nothing
  // drawn enters it.
  const dsp::EnvelopeParams gate = {0.0001f, 0.0001f, 1.0f, 0.0001f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(p.env, gate);
  EXPECT_TRUE(p.release_stages_resolved);
  // Drawn as: main envelope off, the four sources after it on, wavetable off; sanitising then
  // clears the stage of the retired source, which has no envelope.
  const std::array<bool, dsp::kReleaseStageCount> stages = {false, true, true, true, false, false};
  EXPECT_EQ(p.release_enabled, stages);
}

TEST(PatchRandomizer, CarrierKeepsRatioAndLevelOneAndTheThirdAlgorithmSilencesTwoOperators) {
  const PatchRandomizer randomizer;
  int silenced = 0;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    const Patch p = randomizer.Generate(seed, Architecture::Fm);
    // Operator 0 never varies with the seed, while every other operator keeps a ratio of at least
    // 0.49.
    EXPECT_EQ(p.fm.op[0].ratio, 1.0f);
    EXPECT_EQ(p.fm.op[0].level, 1.0f);
    for (std::size_t k = 1; k < 4; ++k) EXPECT_GE(p.fm.op[k].ratio, 0.49f);
    // Operators 2 and 3 both at level 0 mark the third algorithm; the 16 matrix cells are the 4 by
    // 4 operator grid flattened.
    if (p.fm.op[2].level == 0.0f && p.fm.op[3].level == 0.0f) {
      ++silenced;
      // Only "2 → 1" modulates, operator 2 feeds back instead.
      for (std::size_t cell = 0; cell < 16; ++cell) {
        if (cell != 1) {
          EXPECT_EQ(p.fm.matrix[cell], 0.0f) << seed << " cell " << cell;
        }
      }
      EXPECT_GE(p.fm.matrix[1], 0.5f);
      EXPECT_LE(p.fm.op[1].feedback, 0.9f);
    }
  }
  // Across 100 seeds, the third algorithm must appear between 11 and 44 times, loose enough not to
  // pin one exact frequency.
  EXPECT_GT(silenced, 10);
  EXPECT_LT(silenced, 45);
}

TEST(PatchRandomizer, OnlySubtractiveAndHybridPatchesRollUnison) {
  const PatchRandomizer randomizer;
  for (Architecture architecture : kArchitectures) {
    SCOPED_TRACE(static_cast<int>(architecture));
    int with_unison = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
      const Patch p = randomizer.Generate(seed, architecture);
      // One voice means no unison; any other count must be 2, 3, 5 or 7.
      if (p.unison.voices != 1) {
        ++with_unison;
        EXPECT_TRUE(p.unison.voices == 2 || p.unison.voices == 3 || p.unison.voices == 5 ||
                    p.unison.voices == 7);
      }
    }
    const bool rolls =
        architecture == Architecture::Subtractive || architecture == Architecture::Hybrid;
    if (rolls) {
      // Between 51 and 109 of the 200 seeds, roughly a quarter to a half, must roll unison.
      EXPECT_GT(with_unison, 50);
      EXPECT_LT(with_unison, 110);
    } else {
      EXPECT_EQ(with_unison, 0);
    }
  }
}

TEST(PatchRandomizer, RoutesAreFewCreativeAndRealisable) {
  const PatchRandomizer randomizer;
  const vantorel::AdapterRegistry registry;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    const Patch p = randomizer.Generate(seed, Architecture::Hybrid);
    std::size_t modulation = 0;
    for (std::size_t slot = 0; slot < p.mod.route.size(); ++slot) {
      const dsp::ModRoute& route = p.mod.route[slot];
      if (!route.enabled) continue;
      // Enabled modulation routes are packed, so the n-th enabled route must sit in slot n with no
      // gap before it.
      EXPECT_EQ(slot, modulation) << "routes fill the first slots";
      ++modulation;
      EXPECT_NE(
          std::find(kCreativeDestinations.begin(), kCreativeDestinations.end(), route.destination),
          kCreativeDestinations.end());
      // The depth may be negative; only its magnitude is bounded to [0.08, 0.52].
      EXPECT_GE(std::abs(route.depth), 0.08f);
      EXPECT_LE(std::abs(route.depth), 0.52f);
    }
    EXPECT_GE(modulation, 1u);
    EXPECT_LE(modulation, 3u);
    for (std::size_t slot = 0; slot < p.route.engine.size(); ++slot) {
      const dsp::EngineRoute& route = p.route.engine[slot];
      // Only engine-route slots 0 and 1 may be drawn; every later slot must stay
      // default-constructed.
      if (slot >= 2) {
        EXPECT_EQ(route, dsp::EngineRoute{});
      }
      if (route.enabled) {
        // Each enabled engine route must be plannable against the adapter registry, so a drawn
        // source and target always fit together.
        EXPECT_TRUE(dsp::PlanTypedRoute(route, registry).ok);
      }
    }
  }
}

TEST(PatchRandomizer, GenerateForSourcesWithoutWavetableIsGenerate) {
  const PatchRandomizer randomizer;
  // Without a wavetable layer in use, GenerateForSources must reduce to Generate with the
  // subtractive architecture.
  const Patch current;  // subtractive, no routes
  EXPECT_EQ(randomizer.GenerateForSources(5, current),
            randomizer.Generate(5, Architecture::Subtractive));
}

TEST(PatchRandomizer, GenerateForSourcesRerollsAUsedWavetableLayer) {
  const PatchRandomizer randomizer;
  Patch current;
  // This patch uses the wavetable layer twice, through a nonzero hybrid wavetable share and
  // through slot 7 routing wavetable audio into control 10.
  current.architecture = Architecture::Hybrid;
  current.hybrid.wavetable = 0.6f;
  dsp::EngineRoute& route = current.route.engine[7];
  route.enabled = true;
  route.source = dsp::EngineSignalSource::WavetableAudio;
  route.target = dsp::EngineRouteTarget::Control;
  route.control = dsp::ControlId{10};

  const Patch result = randomizer.GenerateForSources(31, current);
  // Re-rolling the layer stays deterministic for a given seed and patch.
  EXPECT_EQ(result, randomizer.GenerateForSources(31, current));
  EXPECT_EQ(result.architecture, Architecture::Hybrid);
  // The caller's architecture, wavetable share and route slot 7 are carried over unchanged.
  EXPECT_EQ(result.hybrid.wavetable, 0.6f);
  // The wavetable layer (mix slot 4, release stage 5) copies the first classic layer (mix slot 0,
  // release stage 1).
  EXPECT_EQ(result.mix.engine[4], result.mix.engine[0]);
  EXPECT_EQ(result.release_enabled[5], result.release_enabled[1]);
  EXPECT_EQ(result.route.engine[7], route);
  EXPECT_LE(static_cast<int>(result.wavetable.table), 11);

  // The wavetable draws come from their own generator: the classic engines match Generate.
  const Patch plain = randomizer.Generate(31, Architecture::Hybrid);
  EXPECT_EQ(result.fm, plain.fm);
  EXPECT_EQ(result.osc, plain.osc);
}

// The same seed must always give the same sound: a draw taken in another order, or a setting
// drawn from another range, changes these texts.
TEST(PatchRandomizer, SeedsGiveTheirGoldenSounds) {
  const PatchRandomizer randomizer;
  const char* names[] = {"subtractive", "fm", "additive", "hybrid"};
  std::vector<testing::GoldenCase> cases;
  const Patch blank;
  for (std::size_t a = 0; a < std::size(kArchitectures); ++a) {
    // Each architecture is pinned at two seeds, a small one and a large one.
    for (const std::uint64_t seed : {1ull, 20260101ull}) {
      cases.emplace_back(
          std::string("generate ") + names[a] + " " + std::to_string(seed),
          testing::ChangedLines(blank, randomizer.Generate(seed, kArchitectures[a])));
    }
  }
  // A hybrid patch that uses the wavetable layer re-rolls it too.
  Patch layered = randomizer.Generate(3, Architecture::Hybrid);
  // Raising the wavetable share makes GenerateForSources re-roll that layer; the case records the
  // changes relative to this layered patch.
  layered.hybrid.wavetable = 0.6f;
  cases.emplace_back("generate for sources with the wavetable layer 9",
                     testing::ChangedLines(layered, randomizer.GenerateForSources(9, layered)));
  // A mismatch with the stored file means some seed now produces a different sound.
  testing::ExpectGolden("patch_randomiser_golden.txt", cases);
}

}  // namespace
}  // namespace vantorel::learn
