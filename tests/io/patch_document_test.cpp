/*
 * Checks PatchDocument's value behaviour: its defaults, that copies share one snapshot pair
 * through a shared_ptr that lives until its last holder goes, and that moves hand over the name,
 * tags and pair while the source keeps its patch values.
 */
#include "io/patch_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "dsp/patch.h"

namespace vantorel::io {
namespace {

TEST(PatchDocument, DefaultIsAnUntitledPlainSound) {
  const auto document = std::make_unique<PatchDocument>();
  EXPECT_EQ(document->name, "UNTITLED");
  EXPECT_EQ(document->snapshots, nullptr);
  EXPECT_TRUE(document->tags.empty());
  EXPECT_TRUE(document->patch == dsp::Patch{});

  const auto pair = std::make_unique<PatchSnapshots>();
  EXPECT_TRUE(pair->a == dsp::Patch{});
  EXPECT_TRUE(pair->b == dsp::Patch{});
  EXPECT_EQ(pair->position, 0.0f);
}

TEST(PatchDocument, CopiesShareThePairWhichOutlivesTheFirstHolder) {
  auto original = std::make_unique<PatchDocument>();
  original->snapshots = std::make_shared<PatchSnapshots>();
  original->snapshots->position = 0.5f;
  original->snapshots->b.gain = 0.9f;
  original->tags = {"pad"};
  // A weak_ptr watches the pair's lifetime without keeping it alive.
  const std::weak_ptr<PatchSnapshots> watch = original->snapshots;

  auto copy = std::make_unique<PatchDocument>(*original);
  // The copy points at the same pair object, not a duplicate.
  EXPECT_EQ(copy->snapshots, original->snapshots);
  EXPECT_EQ(copy->tags, original->tags);
  // The copy still holds the pair, so it must survive the original.
  original.reset();
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(copy->snapshots->b.gain, 0.9f);
  copy.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(PatchDocument, MovedFromDocumentKeepsOnlyItsSound) {
  auto source = std::make_unique<PatchDocument>();
  source->name = "BASS";
  source->tags = {"bass"};
  source->patch.gain = 0.5f;
  source->snapshots = std::make_shared<PatchSnapshots>();
  const auto pair = source->snapshots;

  auto target = std::make_unique<PatchDocument>();
  // Only target holds this pair, so the move assignment that replaces it must free it.
  const std::weak_ptr<PatchSnapshots> previous = target->snapshots =
      std::make_shared<PatchSnapshots>();
  *target = std::move(*source);
  EXPECT_EQ(target->name, "BASS");
  EXPECT_EQ(target->snapshots, pair);
  EXPECT_EQ(target->tags, std::vector<std::string>{"bass"});
  EXPECT_EQ(target->patch.gain, 0.5f);
  EXPECT_TRUE(previous.expired());
  EXPECT_TRUE(source->name.empty());
  EXPECT_EQ(source->snapshots, nullptr);
  EXPECT_TRUE(source->tags.empty());
  // The patch's plain fields keep their values in the source after the move.
  EXPECT_EQ(source->patch.gain, 0.5f);

  // Move construction empties the source the same way as move assignment.
  const auto constructed = std::make_unique<PatchDocument>(std::move(*target));
  EXPECT_EQ(constructed->name, "BASS");
  EXPECT_TRUE(target->name.empty());
  EXPECT_EQ(target->snapshots, nullptr);
}

}  // namespace
}  // namespace vantorel::io
