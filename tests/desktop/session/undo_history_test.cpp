/*
 * Checks UndoHistory, a list of entries each holding a state and a label, with a cursor on the
 * current one, against its limits of 128 entries and 32 MiB. Reset replaces everything with one
 * unlabelled entry. Commit compares the new state only with the entry at the cursor, drops any
 * entries after the cursor, appends, trims the oldest entries to the limits, and returns whether a
 * step was added. The tests move the cursor by assigning it and read entries, labels and counts
 * directly.
 */
#include "desktop/session/undo_history.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::desktop {
namespace {

// "s" + std::to_string(i) trips a false -Wrestrict in GCC 12's inlined string code.
std::string Numbered(const char* prefix, int i) {
  std::string text(prefix);
  text.append(std::to_string(i));
  return text;
}

// With this, 32 * kMiB equals the default maxBytes, so the byte cases below read as multiples of
// the budget.
constexpr std::size_t kMiB = 1024u * 1024u;

TEST(UndoHistory, StartsEmptyWithTheEditorsLimits) {
  const UndoHistory history;
  EXPECT_EQ(history.Count(), 0u);
  EXPECT_EQ(history.cursor, 0u);
  EXPECT_EQ(history.maxEntries, 128u);
  // 33'554'432 is 32 * 1024 * 1024, the same 32 MiB the byte-budget cases work against.
  EXPECT_EQ(history.maxBytes, 33'554'432u);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  // Both labels return references, so comparing addresses shows that an empty history hands back
  // its own `empty` member.
  EXPECT_EQ(&history.UndoLabel(), &history.empty);
  EXPECT_EQ(&history.RedoLabel(), &history.empty);
}

TEST(UndoHistory, CommittingToAnEmptyHistoryResetsItAndDropsTheLabel) {
  UndoHistory history;
  // Commit on an empty history returns false because there is no earlier step to undo to; the
  // first state is kept as a reset keeps it.
  EXPECT_FALSE(history.Commit("s0", "Sound edit"));
  ASSERT_EQ(history.Count(), 1u);
  EXPECT_EQ(history.entries[0].state, "s0");
  EXPECT_EQ(history.entries[0].label, "");
  EXPECT_EQ(history.cursor, 0u);
}

TEST(UndoHistory, TheSameStateTwiceIsOneStep) {
  UndoHistory history;
  history.Reset("s0");
  EXPECT_TRUE(history.Commit("s1", "Sound edit"));
  // The second commit matches the entry at the cursor, so it returns false and the first label
  // stays.
  EXPECT_FALSE(history.Commit("s1", "Randomize"));
  ASSERT_EQ(history.Count(), 2u);
  EXPECT_EQ(history.entries[1].label, "Sound edit");
  EXPECT_EQ(history.UndoLabel(), "Sound edit");
}

TEST(UndoHistory, ACommitAfterUndoDropsTheRedoSteps) {
  UndoHistory history;
  history.Reset("s0");
  history.Commit("s1", "One");
  history.Commit("s2", "Two");
  // With the cursor on entry 1, UndoLabel reads that entry's label and RedoLabel reads the one
  // after it.
  history.cursor = 1;  // the editing session stepped back once
  EXPECT_TRUE(history.CanRedo());
  EXPECT_EQ(history.RedoLabel(), "Two");
  EXPECT_EQ(history.UndoLabel(), "One");

  // Entry 2 ("s2") is discarded before "s3" is appended, so the count stays at 3 and nothing is
  // left to redo.
  EXPECT_TRUE(history.Commit("s3", "Three"));
  ASSERT_EQ(history.Count(), 3u);
  EXPECT_EQ(history.entries[2].state, "s3");
  EXPECT_EQ(history.cursor, 2u);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.RedoLabel(), "");
}

TEST(UndoHistory, ComparesOnlyWithTheEntryAtTheCursor) {
  UndoHistory history;
  history.Reset("s0");
  history.Commit("s1", "One");
  history.cursor = 0;
  // Equal to the redo entry but not to the cursor's: a new step that replaces the redo.
  EXPECT_TRUE(history.Commit("s1", "Again"));
  ASSERT_EQ(history.Count(), 2u);
  EXPECT_EQ(history.entries[1].label, "Again");
}

TEST(UndoHistory, ManyCommitsKeepThe128Newest) {
  UndoHistory history;
  history.Reset("reset");
  // The reset plus 130 commits make 131 entries; the cap drops the three oldest ("reset", "s0",
  // "s1"), which leaves "s2" first and the cursor at 127.
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(history.Commit(Numbered("s", i), Numbered("Edit ", i)));
  ASSERT_EQ(history.Count(), 128u);
  EXPECT_EQ(history.cursor, 127u);
  EXPECT_EQ(history.entries.front().state, "s2");
  EXPECT_EQ(history.entries.back().state, "s129");
  EXPECT_EQ(history.UndoLabel(), "Edit 129");
}

TEST(UndoHistory, TheByteBudgetDropsOldestEntriesButKeepsTwo) {
  struct Case {
    const char* name;
    std::size_t firstBytes;
    std::size_t nextBytes;
    std::size_t commits;
    std::size_t expectedCount;
  };
  // Traces: 8 + 3 * 8 = 32 MiB fits exactly; 8 + 3 * (8 MiB + 1) is 3 bytes over, so the reset
  // entry goes, leaving 24 MiB + 3; a 40 MiB state is over the budget on its own, yet two entries
  // always remain.
  const Case cases[] = {
      {"fits", 8 * kMiB, 8 * kMiB, 3, 4},               // exactly 32 MiB
      {"one byte over", 8 * kMiB, 8 * kMiB + 1, 3, 3},  // 32 MiB + 3: the first goes
      {"a huge state", 1, 40 * kMiB, 1, 2},             // alone above the budget: still two
      {"two huge states", 1, 40 * kMiB, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndoHistory history;
    history.Reset(std::string(c.firstBytes, 'r'));
    for (std::size_t i = 0; i < c.commits; ++i)
      ASSERT_TRUE(history.Commit(std::string(c.nextBytes, static_cast<char>('a' + i)), "Edit"));
    EXPECT_EQ(history.Count(), c.expectedCount);
    EXPECT_EQ(history.cursor, c.expectedCount - 1);
    // Each commit fills its state with 'a' + i, so the last entry's first byte shows which commit
    // survived.
    EXPECT_EQ(history.entries.back().state.front(), static_cast<char>('a' + c.commits - 1));
  }
}

TEST(UndoHistory, AHugeStateKeepsTheEntryThatWasAtTheCursor) {
  UndoHistory history;
  history.Reset("s0");
  history.Commit("s1", "One");
  history.Commit("s2", "Two");
  history.cursor = 1;
  // The redo entry "s2" is dropped first. The 33 MiB state then pushes s0 + s1 + huge over the
  // budget, so "s0" goes and the entry from the cursor stays beside the new one.
  EXPECT_TRUE(history.Commit(std::string(33 * kMiB, 'h'), "Huge"));
  ASSERT_EQ(history.Count(), 2u);
  EXPECT_EQ(history.entries[0].state, "s1");
  EXPECT_EQ(history.entries[1].label, "Huge");
  EXPECT_EQ(history.cursor, 1u);
}

TEST(UndoHistory, ResetForgetsEverything) {
  UndoHistory history;
  history.Reset("s0");
  history.Commit("s1", "One");
  // Any earlier entries and their labels are discarded.
  history.Reset("fresh");
  ASSERT_EQ(history.Count(), 1u);
  EXPECT_EQ(history.entries[0].state, "fresh");
  EXPECT_EQ(history.entries[0].label, "");
  EXPECT_EQ(history.cursor, 0u);
  EXPECT_FALSE(history.CanUndo());
}

}  // namespace
}  // namespace vantorel::desktop
