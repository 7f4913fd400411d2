/*
 * Checks the factory bank built from the embedded preset data: every entry in bank order with its
 * engine architecture, whether it carries a snapshot pair and its tags, then that StartingSound is
 * the first entry of that same parsed bank. The last test probes the generated resource tables of
 * presets, models and brand art, which answer only for names they hold and write a size of 0 when
 * they refuse.
 */
#include "desktop/host/factory_bank.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dsp/patch.h"
#include "vantorel_brand_data.h"
#include "vantorel_model_data.h"
#include "vantorel_preset_data.h"

namespace vantorel::desktop {
namespace {

TEST(FactoryBank, HoldsTheBankInItsOrderWithEnginesPairsAndTags) {
  struct Entry {
    const char* name;
    dsp::Architecture architecture;
    bool pair;
    std::vector<std::string> tags;
  };
  const auto hybrid = dsp::Architecture::Hybrid;
  // The table follows the bank's own order and the names exactly as the documents carry them;
  // `pair` stands for a document that has snapshots.
  const Entry expected[kFactoryBankSize] = {
      {"Glass-morph", hybrid, true, {}},
      {"TINEKEYS", hybrid, false, {}},
      {"FM_Bell", dsp::Architecture::Fm, true, {"fm", "pluck"}},
      {"grit", hybrid, false, {}},
      {"slowmotion", hybrid, false, {}},
      {"keys", hybrid, false, {}},
      {"lush", hybrid, false, {}},
      {"Shimmer", hybrid, false, {}},
      {"MUTANT", hybrid, false, {}},
      {"pad_warm", hybrid, false, {}},
      {"pad_cloud", hybrid, false, {}},
      {"PadDark", hybrid, false, {}},
      {"pluck_seq", hybrid, false, {}},
      {"pluck", hybrid, false, {}},
      {"Lantern", hybrid, true, {"originals", "hybrid"}},
      {"saw_bass", hybrid, false, {}},
      {"arp_sparkle", hybrid, false, {}},
      {"pad_wide", hybrid, false, {}},
      {"SawStack", hybrid, false, {}},
      {"squares", hybrid, false, {}},
      {"Stab", hybrid, true, {"modelling", "plucked", "four engines"}},
      {"drift_2", hybrid, true, {}},
      {"drift", hybrid, true, {}},
  };
  const auto& bank = FactoryBankDocuments();
  ASSERT_EQ(bank.size(), kFactoryBankSize);
  for (std::size_t i = 0; i < kFactoryBankSize; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(bank[i].name, expected[i].name);
    EXPECT_EQ(bank[i].patch.architecture, expected[i].architecture);
    EXPECT_EQ(bank[i].snapshots != nullptr, expected[i].pair);
    EXPECT_EQ(bank[i].tags, expected[i].tags);
  }
}

TEST(FactoryBank, StartingSoundIsTheFirstEntryParsedOnce) {
  const io::PatchDocument& first = StartingSound();
  // Equal addresses across calls, and with the bank's front element, show the first entry is
  // parsed once and handed out by reference afterwards.
  EXPECT_EQ(&first, &StartingSound());
  EXPECT_EQ(&first, &FactoryBankDocuments().front());
  EXPECT_EQ(first.name, "Glass-morph");
  EXPECT_NE(first.snapshots, nullptr);
}

TEST(FactoryBank, ResourceSetsAnswerOnlyForTheirOwnNames) {
  // The size starts at -1 so the test can see that a refused lookup writes 0 rather than leaving
  // it untouched.
  int size = -1;
  EXPECT_EQ(VantorelPresetData::getNamedResource(nullptr, size), nullptr);
  EXPECT_EQ(size, 0);
  size = -1;
  EXPECT_EQ(VantorelPresetData::getNamedResource("", size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(VantorelPresetData::getNamedResource("nope_vantorel", size), nullptr);
  EXPECT_EQ(VantorelPresetData::getNamedResourceOriginalFilename("nope_vantorel"), nullptr);
  // The list holds resource identifiers, which differ from the original file names that the second
  // lookup maps them back to.
  EXPECT_STREQ(VantorelPresetData::namedResourceList[0], "Glassmorph_vantorel");
  EXPECT_STREQ(VantorelPresetData::getNamedResourceOriginalFilename("Glassmorph_vantorel"),
               "Glass-morph.vantorel");

  // The model set holds exactly two resources, so indexes 0 and 1 cover it.
  ASSERT_EQ(VantorelModelData::namedResourceListSize, 2);
  EXPECT_STREQ(VantorelModelData::namedResourceList[0], "plucked_body_vantorel");
  EXPECT_STREQ(VantorelModelData::namedResourceList[1], "plucked_body_vnmodel");
  const char* recipe = VantorelModelData::getNamedResource("plucked_body_vnmodel", size);
  ASSERT_NE(recipe, nullptr);
  // 17 is the length of "VANTOREL_MODEL 1\n" with its newline, so the recipe must begin with that
  // whole header line.
  EXPECT_EQ(std::strncmp(recipe, "VANTOREL_MODEL 1\n", 17), 0);

  const char* icon = VantorelBrandData::getNamedResource("vantorelicon_png", size);
  ASSERT_NE(icon, nullptr);
  // The first four bytes must match the start of the PNG file signature.
  EXPECT_EQ(std::memcmp(icon, "\x89PNG", 4), 0);
}

}  // namespace
}  // namespace vantorel::desktop
