/*
 * Tests the code-built factory presets and the bundled list that places the factory bank ahead of
 * them. Built caches one MakeFactoryPresets result shared by every test, and Named finds a preset
 * in that list by its name. The checks cover order, names and categories, tags, selected patch
 * values, expression-driven modulation routes, bank snapshots shared between bundled lists, and
 * that each built sound reads back unchanged through the patch file text.
 */
#include "desktop/browser/factory_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "io/patch_file.h"

namespace vantorel::desktop {
namespace {

using Tags = std::vector<std::string>;

// The function-local static builds the list once, on first use, and every later call returns that
// same vector.
const std::vector<FactoryPreset>& Built() {
  static const std::vector<FactoryPreset> list = MakeFactoryPresets();
  return list;
}

// A name missing from the list is reported as a failure that names the preset.
const FactoryPreset& Named(const std::string& name) {
  const auto& list = Built();
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const FactoryPreset& p) { return p.name == name; });
  EXPECT_NE(found, list.end()) << name;
  return *found;
}

// Counts only the routes marked enabled, whatever their source or destination.
int ActiveRoutes(const dsp::Patch& patch) {
  return static_cast<int>(std::count_if(patch.mod.route.begin(), patch.mod.route.end(),
                                        [](const dsp::ModRoute& r) { return r.enabled; }));
}

// The position sets the category: 0 to 6 originals, 7 to 14 FM, 15 to 19 ladder basses, 20 to 23
// evolving, and 24 to 27 atmospheres. Only the originals have an empty description, and no built
// preset carries snapshots.
TEST(FactoryPresets, BuildsTheTwentyEightSoundsInOrderWithTheirCategories) {
  const char* const names[] = {"BLACK GLASS",
                               "COPPER TEETH",
                               "GLASS ANIMAL",
                               "CATHEDRAL DUST",
                               "NEON FUR",
                               "NINE VOLTS",
                               "SLOW SIGNAL",
                               "FM / VELVET TINES",
                               "FM / RUBBER WIRE",
                               "FM / PORCELAIN",
                               "FM / SOFT BRASS",
                               "FM / NIGHT REED",
                               "FM / POCKET BASS",
                               "FM / GLASS SEEDS",
                               "FM / SILK CURRENT",
                               "BASS / WALNUT",
                               "BASS / SQUARE POCKET",
                               "BASS / DOUBLE COPPER",
                               "BASS / SUBMARINE",
                               "BASS / AMBER BITE",
                               "EVOLVE / BLUE HOUR",
                               "EVOLVE / SLOW ORBIT",
                               "EVOLVE / PAPER AURORA",
                               "EVOLVE / TIDAL GLASS",
                               "ATMOS / DISTANT CHOIR",
                               "ATMOS / FROST WINDOW",
                               "ATMOS / LOW TIDE",
                               "ATMOS / AFTER THE RAIN"};
  const auto& list = Built();
  ASSERT_EQ(list.size(), kCodeBuiltPresetCount);
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(list[i].name, names[i]);
    EXPECT_EQ(list[i].snapshots, nullptr);
    const std::string_view expected = i < 7    ? kOriginalsCategory
                                      : i < 15 ? kFmCategory
                                      : i < 20 ? kLadderBassesCategory
                                      : i < 24 ? kEvolvingCategory
                                               : kAtmospheresCategory;
    EXPECT_EQ(list[i].category, expected);
    EXPECT_EQ(list[i].description.empty(), i < 7);
    // Only the main envelope releases.
    EXPECT_TRUE(list[i].patch.release_enabled[0]);
    for (std::size_t stage = 1; stage < list[i].patch.release_enabled.size(); ++stage) {
      EXPECT_FALSE(list[i].patch.release_enabled[stage]);
    }
    EXPECT_TRUE(list[i].patch.release_stages_resolved);
  }
}

// Each expected list starts with the category in lower case. FM presets get no separate
// architecture tag after it, while the other categories shown add one; the remaining words differ
// from sound to sound.
TEST(FactoryPresets, TagsFollowCategoryArchitectureAndName) {
  struct Case {
    const char* name;
    Tags tags;
  };
  const Case cases[] = {
      {"BLACK GLASS", {"originals", "hybrid"}},
      {"COPPER TEETH", {"originals", "subtractive"}},
      {"GLASS ANIMAL", {"originals", "fm"}},
      {"CATHEDRAL DUST", {"originals", "additive"}},
      {"FM / VELVET TINES", {"fm", "keys", "soft", "electric"}},
      {"FM / RUBBER WIRE", {"fm", "pluck"}},
      {"FM / GLASS SEEDS", {"fm", "pluck"}},
      {"FM / PORCELAIN", {"fm", "bell", "bright", "metallic"}},
      {"FM / SOFT BRASS", {"fm", "brass"}},
      {"FM / NIGHT REED", {"fm", "lead"}},
      {"FM / POCKET BASS", {"fm", "bass"}},
      {"FM / SILK CURRENT", {"fm", "pad"}},
      {"BASS / WALNUT", {"ladder basses", "subtractive", "bass", "warm", "mono"}},
      {"BASS / AMBER BITE", {"ladder basses", "subtractive", "bass", "warm", "mono"}},
      {"EVOLVE / BLUE HOUR", {"evolving", "hybrid", "pad", "slow", "poly"}},
      {"ATMOS / FROST WINDOW", {"atmospheres", "hybrid", "pad", "slow", "poly"}},
      {"ATMOS / DISTANT CHOIR", {"atmospheres", "additive", "pad", "slow", "poly"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Named(c.name).tags, c.tags);
  }
}

// Each check is a field the sound sets, showing that the preset's values replace the default
// patch.
TEST(FactoryPresets, WritesTheSoundsValuesOverTheDefaultPatch) {
  const dsp::Patch& glass = Named("BLACK GLASS").patch;
  EXPECT_EQ(static_cast<int>(glass.architecture), 4);
  EXPECT_FLOAT_EQ(glass.gain, 0.22f);
  EXPECT_FLOAT_EQ(glass.osc.saw, 0.52f);
  EXPECT_FLOAT_EQ(glass.fm.matrix[1], 2.3f);

  const dsp::Patch& seeds = Named("FM / GLASS SEEDS").patch;
  EXPECT_EQ(seeds.tempo.control[147], 15);
  EXPECT_FLOAT_EQ(seeds.fm.matrix[6], 2.0f);
  EXPECT_FLOAT_EQ(seeds.fm.matrix[2], 0.0f);

  const dsp::Patch& walnut = Named("BASS / WALNUT").patch;
  EXPECT_EQ(static_cast<int>(walnut.performance.voice_mode), 1);
  EXPECT_FLOAT_EQ(walnut.classic.osc2Tune, -12.0f);

  // The evolving sounds open up one step each.
  EXPECT_FLOAT_EQ(Named("EVOLVE / TIDAL GLASS").patch.fx.brightness, 5600.0f);
  EXPECT_FLOAT_EQ(Named("EVOLVE / PAPER AURORA").patch.env.attack, 1.1f);
}

// Each listed sound drives its first route from the same source with a non-empty, valid expression
// and enables one or two routes. For two-route sounds, the second route's destination is checked;
// a destination of -1 skips that check.
TEST(FactoryPresets, EvolvingAndAtmosphereSoundsMoveThroughExpressionRoutes) {
  struct Case {
    const char* name;
    int routes;
    int secondDestination;
  };
  const Case cases[] = {
      {"EVOLVE / BLUE HOUR", 1, -1},    {"EVOLVE / SLOW ORBIT", 2, 46},
      {"EVOLVE / PAPER AURORA", 2, 59}, {"EVOLVE / TIDAL GLASS", 1, -1},
      {"ATMOS / LOW TIDE", 1, -1},      {"ATMOS / AFTER THE RAIN", 2, 185},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const dsp::Patch& patch = Named(c.name).patch;
    EXPECT_EQ(ActiveRoutes(patch), c.routes);
    EXPECT_EQ(static_cast<int>(patch.mod.route[0].source), 9);
    EXPECT_GT(std::strlen(patch.mod.route[0].expression.text), 0u);
    EXPECT_TRUE(patch.mod.route[0].expression.valid);
    if (c.secondDestination >= 0) {
      EXPECT_EQ(static_cast<int>(patch.mod.route[1].destination), c.secondDestination);
    }
  }
}

// The bundled list is built twice. The bank's documents come first under kBankCategory with the
// bank's names, tags and snapshot pointers, and equal pointers across both calls show that the
// lists share the bank's snapshots. The built sounds follow in their own order, and their patches
// match byte for byte between the two calls.
TEST(FactoryPresets, BundledListPutsTheBankFirstAndSharesItsPairs) {
  const auto first = MakeBundledPresets();
  const auto second = MakeBundledPresets();
  ASSERT_EQ(first.size(), kFactoryBankSize + kCodeBuiltPresetCount);
  const auto& bank = FactoryBankDocuments();
  for (std::size_t i = 0; i < kFactoryBankSize; ++i) {
    EXPECT_EQ(first[i].name, bank[i].name);
    EXPECT_EQ(first[i].category, kBankCategory);
    EXPECT_EQ(first[i].tags, bank[i].tags);
    EXPECT_EQ(first[i].snapshots, bank[i].snapshots);
    EXPECT_EQ(first[i].snapshots, second[i].snapshots);
  }
  for (std::size_t i = 0; i < kCodeBuiltPresetCount; ++i) {
    EXPECT_EQ(first[kFactoryBankSize + i].name, Built()[i].name);
    EXPECT_EQ(std::memcmp(&first[kFactoryBankSize + i].patch, &second[kFactoryBankSize + i].patch,
                          sizeof(dsp::Patch)),
              0);
  }
}

// Serialising, parsing and serialising again must give the same text, so any value the file format
// cannot hold shows up as a difference.
TEST(FactoryPresets, EveryBuiltSoundSurvivesThePatchText) {
  for (const FactoryPreset& preset : Built()) {
    SCOPED_TRACE(preset.name);
    io::PatchDocument document;
    document.name = preset.name;
    document.patch = preset.patch;
    document.tags = preset.tags;
    const io::PatchDocument read = io::PatchFile::Parse(io::PatchFile::Serialize(document));
    EXPECT_EQ(io::PatchFile::Serialize(read), io::PatchFile::Serialize(document));
  }
}

}  // namespace
}  // namespace vantorel::desktop
