/*
 * Checks DesignHistory, a flat list of nodes linked by parent id, with one current id and ids that
 * keep counting up. Reset and Append add nodes, UpdateCurrent rewrites the current node in place
 * and Rename relabels a node. Each of them is checked against the node limit and the byte limit on
 * node text. Pruning drops the oldest node that is not current, repeating until the limits hold.
 * Children of a dropped node are hung from its parent, or become roots. Lane numbers are then
 * closed up in their old order.
 */
#include "desktop/design/design_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::desktop {
namespace {

// "s" + std::to_string(i) trips a false -Wrestrict in GCC 12's inlined string code.
std::string Numbered(const char* prefix, int i) {
  std::string text(prefix);
  text.append(std::to_string(i));
  return text;
}

// Sets the source and the first wave sample, so a test can tell which preview a node ended up
// keeping.
DesignHistory::Preview PreviewOf(std::uint32_t source, float first = 0.0f) {
  DesignHistory::Preview preview;
  preview.source = source;
  preview.wave[0] = first;
  preview.sources = "Subtractive";
  return preview;
}

std::vector<std::uint64_t> Ids(const DesignHistory& history) {
  std::vector<std::uint64_t> ids;
  for (const auto& node : history.nodes) ids.push_back(node.id);
  return ids;
}

// Records a failure and returns a shared default node rather than dereferencing null, so the
// calling test can continue.
const DesignHistory::Node& Node(const DesignHistory& history, std::uint64_t id) {
  const DesignHistory::Node* node = history.Find(id);
  EXPECT_NE(node, nullptr) << "no node " << id;
  static const DesignHistory::Node missing;
  return node != nullptr ? *node : missing;
}

TEST(DesignHistory, StartsEmptyWithTheDefaultLimits) {
  const DesignHistory history;
  EXPECT_TRUE(history.nodes.empty());
  EXPECT_EQ(history.current, 0u);
  // Ids start at 1, because 0 stands for no parent and for no current node.
  EXPECT_EQ(history.NextId(), 1u);
  EXPECT_EQ(history.MaxNodes(), 128u);
  // 33,554,432 bytes is 32 MiB.
  EXPECT_EQ(history.MaxBytes(), 33'554'432u);
}

TEST(DesignHistory, ResetLeavesOneCurrentRootAndKeepsCountingIds) {
  DesignHistory history;
  history.Reset("root", PreviewOf(2));
  ASSERT_EQ(history.nodes.size(), 1u);
  const auto& root = history.nodes[0];
  EXPECT_EQ(root.id, 1u);
  EXPECT_EQ(root.parent, 0u);
  EXPECT_EQ(root.lane, 0u);
  EXPECT_EQ(root.label, "Init");
  EXPECT_EQ(root.state, "root");
  EXPECT_EQ(root.preview.source, 2u);
  EXPECT_TRUE(root.notes.empty());
  EXPECT_EQ(history.current, 1u);

  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(history.Append(Numbered("s", i), "Mutate", PreviewOf(0), false));
  history.nodes[0].notes = "kept?";
  // The four appends used ids 2 to 5. Reset drops every node, including its notes, but does not
  // reuse ids, so the new root is 6.
  history.Reset("again", PreviewOf(1));
  ASSERT_EQ(history.nodes.size(), 1u);
  EXPECT_EQ(history.nodes[0].id, 6u);
  EXPECT_EQ(history.nodes[0].parent, 0u);
  EXPECT_TRUE(history.nodes[0].notes.empty());
  EXPECT_EQ(history.current, 6u);
  EXPECT_EQ(history.NextId(), 7u);
}

TEST(DesignHistory, AppendingTheCurrentStateNeedsANewBranch) {
  DesignHistory history;
  history.Reset("same", PreviewOf(0));
  // Appending the current state without a new branch is refused and does not consume an id: NextId
  // stays 2.
  EXPECT_FALSE(history.Append("same", "Mutate", PreviewOf(1), false));
  EXPECT_EQ(history.nodes.size(), 1u);
  EXPECT_EQ(history.current, 1u);
  EXPECT_EQ(history.NextId(), 2u);

  // With the branch flag set, the same state is accepted and opens lane 1.
  EXPECT_TRUE(history.Append("same", "Randomize", PreviewOf(1), true));
  ASSERT_EQ(history.nodes.size(), 2u);
  const auto& child = history.nodes[1];
  EXPECT_EQ(child.parent, 1u);
  EXPECT_EQ(child.lane, 1u);
  EXPECT_EQ(child.state, "same");
  EXPECT_EQ(child.label, "Randomize");
  EXPECT_EQ(history.current, child.id);
}

TEST(DesignHistory, ChainsStayInTheirLaneUntilANodeGetsASecondChild) {
  DesignHistory history;
  history.Reset("root", PreviewOf(0));
  ASSERT_TRUE(history.Append("A", "Randomize", PreviewOf(0), true));  // opens lane 1
  const std::uint64_t a = history.current;
  // A plain append continues in its parent's lane.
  ASSERT_TRUE(history.Append("B", "Mutate", PreviewOf(0), false));
  const std::uint64_t b = history.current;
  ASSERT_TRUE(history.Append("C", "Mutate", PreviewOf(0), false));
  const std::uint64_t c = history.current;
  EXPECT_EQ(Node(history, a).lane, 1u);
  EXPECT_EQ(Node(history, b).lane, 1u);
  EXPECT_EQ(Node(history, c).lane, 1u);
  EXPECT_EQ(Node(history, b).parent, a);
  EXPECT_EQ(Node(history, c).parent, b);

  // Node b already has child c, so a second child of b cannot share the lane and opens lane 2.
  history.current = b;
  ASSERT_TRUE(history.Append("D", "Mutate", PreviewOf(0), false));
  EXPECT_EQ(Node(history, history.current).parent, b);
  EXPECT_EQ(Node(history, history.current).lane, 2u);
}

TEST(DesignHistory, AppendingToAnEmptyHistoryMakesARootInLaneZero) {
  DesignHistory history;
  // With no current node, Append makes a root and keeps the given label instead of "Init".
  EXPECT_TRUE(history.Append("x", "Mutate", PreviewOf(0), false));
  ASSERT_EQ(history.nodes.size(), 1u);
  EXPECT_EQ(history.nodes[0].parent, 0u);
  EXPECT_EQ(history.nodes[0].lane, 0u);
  EXPECT_EQ(history.nodes[0].label, "Mutate");
}

TEST(DesignHistory, The129thNodePrunesTheOldestAndItsChildrenBecomeRoots) {
  DesignHistory history;
  history.Reset("root", PreviewOf(0));
  ASSERT_TRUE(history.Append("first", "Mutate", PreviewOf(0), false));
  const std::uint64_t first = history.current;
  // The root, first and 126 more make 128 nodes, exactly the limit.
  for (int i = 0; i < 126; ++i)
    ASSERT_TRUE(history.Append(Numbered("n", i), "Mutate", PreviewOf(0), false));
  ASSERT_EQ(history.nodes.size(), 128u);
  EXPECT_EQ(history.nodes.front().id, 1u);

  // The 129th append drops id 1, the oldest. Its child, first, loses its parent and becomes a
  // root.
  ASSERT_TRUE(history.Append("last", "Mutate", PreviewOf(0), false));
  EXPECT_EQ(history.nodes.size(), 128u);
  EXPECT_EQ(history.Find(1), nullptr);
  EXPECT_EQ(history.nodes.front().id, first);
  EXPECT_EQ(history.nodes.front().parent, 0u);
  EXPECT_EQ(history.nodes.back().state, "last");
  EXPECT_EQ(history.current, history.nodes.back().id);
}

constexpr std::size_t kMiB = 1024u * 1024u;

TEST(DesignHistory, TheTextBudgetRemovesOldNodesOneByOneUntilTheSumFits) {
  // Each appended state is 10 MiB plus one byte. The root, a, b and c stay under 32 MiB. Adding d
  // reaches about 40 MiB: dropping the root still leaves about 40 MiB, and dropping a leaves about
  // 30 MiB, which fits.
  const std::string ten(10u * kMiB, 's');
  DesignHistory history;
  history.Reset("r", PreviewOf(0));
  ASSERT_TRUE(history.Append(ten + "a", "Mutate", PreviewOf(0), false));
  const std::uint64_t a = history.current;
  ASSERT_TRUE(history.Append(ten + "b", "Mutate", PreviewOf(0), false));
  const std::uint64_t b = history.current;
  ASSERT_TRUE(history.Append(ten + "c", "Mutate", PreviewOf(0), false));
  const std::uint64_t c = history.current;
  EXPECT_EQ(Ids(history), (std::vector<std::uint64_t>{1, a, b, c}));  // 30 MiB fits

  ASSERT_TRUE(history.Append(ten + "d", "Mutate", PreviewOf(0), false));
  const std::uint64_t d = history.current;
  EXPECT_EQ(Ids(history), (std::vector<std::uint64_t>{b, c, d}));
  EXPECT_EQ(Node(history, b).parent, 0u);
  EXPECT_EQ(Node(history, c).parent, b);
}

TEST(DesignHistory, PruningSkipsTheCurrentNodeEvenWhenItIsTheOldest) {
  DesignHistory history;
  history.Reset("r", PreviewOf(0));
  ASSERT_TRUE(history.Append(std::string(20u * kMiB, 'a'), "Mutate", PreviewOf(0), false));
  const std::uint64_t a = history.current;
  ASSERT_TRUE(history.Append(std::string(10u * kMiB, 'b'), "Mutate", PreviewOf(0), false));
  const std::uint64_t b = history.current;
  // With the root current, growing it to 5 MiB makes about 35 MiB. The root is oldest but current,
  // so it is skipped and a, at 20 MiB, goes instead.
  history.current = 1;
  ASSERT_TRUE(history.UpdateCurrent(std::string(5u * kMiB, 'r'), PreviewOf(1)));
  EXPECT_EQ(Ids(history), (std::vector<std::uint64_t>{1, b}));
  EXPECT_EQ(history.Find(a), nullptr);
  EXPECT_EQ(Node(history, b).parent, 1u);  // a's child hangs from a's parent
  EXPECT_EQ(history.current, 1u);
}

TEST(DesignHistory, ASingleNodeLargerThanTheBudgetStays) {
  DesignHistory history;
  // A lone 33 MiB root exceeds the budget but cannot be pruned, because it is current.
  history.Reset(std::string(33u * kMiB, 'r'), PreviewOf(0));
  EXPECT_EQ(history.nodes.size(), 1u);
  // The 40 MiB branch makes the old root non-current, so it is dropped. The new node is left as a
  // root, and its lane closes up to 0.
  ASSERT_TRUE(history.Append(std::string(40u * kMiB, 'x'), "Randomize", PreviewOf(0), true));
  ASSERT_EQ(history.nodes.size(), 1u);
  EXPECT_EQ(history.nodes[0].id, history.current);
  EXPECT_EQ(history.nodes[0].parent, 0u);
  EXPECT_EQ(history.nodes[0].lane, 0u);
  EXPECT_TRUE(history.UpdateCurrent(std::string(50u * kMiB, 'y'), PreviewOf(0)));
  EXPECT_EQ(history.nodes.size(), 1u);
}

TEST(DesignHistory, PruneClosesLaneGapsInTheSameOrderEvenWhenNothingIsRemoved) {
  DesignHistory history;
  history.Reset("r", PreviewOf(0));
  ASSERT_TRUE(history.Append("x", "Randomize", PreviewOf(0), true));
  ASSERT_TRUE(history.Append("y", "Randomize", PreviewOf(0), true));
  ASSERT_EQ(history.nodes.size(), 3u);
  // The lanes are set to 5, 0 and 2 by hand. Prune ranks them in their old order, giving 2, 0 and
  // 1, without removing anything.
  history.nodes[0].lane = 5;
  history.nodes[1].lane = 0;
  history.nodes[2].lane = 2;
  history.Prune();
  ASSERT_EQ(history.nodes.size(), 3u);
  EXPECT_EQ(history.nodes[0].lane, 2u);
  EXPECT_EQ(history.nodes[1].lane, 0u);
  EXPECT_EQ(history.nodes[2].lane, 1u);
}

TEST(DesignHistory, LanesAreDenseAgainAfterAPruneRemovesTheOnlyNodeOfALane) {
  // The node limit is 3. x, y and z each open a lane, so the fourth node pushes out r. x and y
  // become roots, and lanes 1 to 3 close up to 0 to 2.
  DesignHistory history(3, kDesignMaxBytes);
  history.Reset("r", PreviewOf(0));                                   // lane 0
  ASSERT_TRUE(history.Append("x", "Randomize", PreviewOf(0), true));  // lane 1
  const std::uint64_t x = history.current;
  history.current = 1;
  ASSERT_TRUE(history.Append("y", "Randomize", PreviewOf(0), true));  // lane 2
  const std::uint64_t y = history.current;
  history.current = x;
  ASSERT_TRUE(history.Append("z", "Randomize", PreviewOf(0), true));  // lane 3, drops r
  const std::uint64_t z = history.current;
  EXPECT_EQ(Ids(history), (std::vector<std::uint64_t>{x, y, z}));
  EXPECT_EQ(Node(history, x).lane, 0u);
  EXPECT_EQ(Node(history, y).lane, 1u);
  EXPECT_EQ(Node(history, z).lane, 2u);
  EXPECT_EQ(Node(history, x).parent, 0u);
  EXPECT_EQ(Node(history, y).parent, 0u);
  EXPECT_EQ(Node(history, z).parent, x);
}

TEST(DesignHistory, UpdateCurrentRefinesOnlyWhenTheStateChanges) {
  DesignHistory history;
  // With no current node there is nothing to update, so it returns false and adds nothing.
  EXPECT_FALSE(history.UpdateCurrent("orphan", PreviewOf(1)));  // no current node
  EXPECT_TRUE(history.nodes.empty());

  history.Reset("r", PreviewOf(0));
  ASSERT_TRUE(history.Append("m", "Mutate", PreviewOf(0, 0.25f), false));
  ASSERT_TRUE(history.Rename(history.current, "Bright"));
  history.nodes[1].notes = "keep me";
  const DesignHistory::Node before = history.nodes[1];

  // An unchanged state returns false and keeps the old preview, even though the new preview
  // differs.
  EXPECT_FALSE(history.UpdateCurrent("m", PreviewOf(4, 0.9f)));
  EXPECT_EQ(history.nodes[1].preview.source, 0u);
  EXPECT_EQ(history.nodes[1].preview.wave[0], 0.25f);

  DesignHistory::Preview next = PreviewOf(4, 0.9f);
  next.sources = "Subtractive + FM";
  // A changed state replaces the state and the whole preview in place. Id, parent, lane, label and
  // notes stay, and no node is added.
  EXPECT_TRUE(history.UpdateCurrent("m2", next));
  const auto& after = history.nodes[1];
  EXPECT_EQ(after.state, "m2");
  EXPECT_EQ(after.preview.source, 4u);
  EXPECT_EQ(after.preview.wave[0], 0.9f);
  EXPECT_EQ(after.preview.sources, "Subtractive + FM");
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(after.parent, before.parent);
  EXPECT_EQ(after.lane, before.lane);
  EXPECT_EQ(after.label, "Bright");
  EXPECT_EQ(after.notes, "keep me");
  EXPECT_EQ(history.nodes.size(), 2u);
}

TEST(DesignHistory, RenameRefusesEmptyLabelsAndUnknownIds) {
  // With a limit of 2 nodes, the second append removes the root, which leaves id 1 unknown.
  DesignHistory history(2, kDesignMaxBytes);
  history.Reset("r", PreviewOf(0));
  ASSERT_TRUE(history.Append("a", "Mutate", PreviewOf(0), false));
  ASSERT_TRUE(history.Append("b", "Mutate", PreviewOf(0), false));  // prunes the root
  ASSERT_EQ(history.Find(1), nullptr);
  const std::uint64_t current = history.current;

  EXPECT_FALSE(history.Rename(1, "Pruned"));
  // An empty label is refused, and the old label stays.
  EXPECT_FALSE(history.Rename(current, ""));
  EXPECT_EQ(Node(history, current).label, "Mutate");
  // A node that is not current can be renamed, and renaming leaves the current id alone.
  EXPECT_TRUE(history.Rename(history.nodes[0].id, "Warm"));
  EXPECT_EQ(history.nodes[0].label, "Warm");
  EXPECT_EQ(history.current, current);
}

}  // namespace
}  // namespace vantorel::desktop
