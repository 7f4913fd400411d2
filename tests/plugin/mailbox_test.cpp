/*
 * Covers a three-slot mailbox in which one side posts values and the other fetches only the
 * newest. front, back and the slot index packed into state must always name slots 0, 1 and 2 once
 * each.
 */
#include "plugin/mailbox.h"

#include <gtest/gtest.h>

#include <set>

namespace vantorel::plugin {
namespace {

struct Value {
  int number = -1;
};

// The three indices must be distinct with 2 the largest, which makes them exactly {0, 1, 2};
// kSlotMask takes the index out of state.
bool SlotsArePermutation(const Mailbox<Value>& mailbox) {
  const std::set<std::uint32_t> slots = {mailbox.front, mailbox.back,
                                         mailbox.state.load() & Mailbox<Value>::kSlotMask};
  return slots.size() == 3 && *slots.rbegin() == 2;
}

TEST(Mailbox, FreshMailboxHasNothingAndShowsDefaults) {
  Mailbox<Value> mailbox;
  EXPECT_FALSE(mailbox.Fetch());
  EXPECT_EQ(mailbox.Front().number, -1);
  EXPECT_TRUE(SlotsArePermutation(mailbox));
}

TEST(Mailbox, ATakeKeepsTheValueUntilANewerOneIsPosted) {
  Mailbox<Value> mailbox;
  mailbox.Post({1});
  ASSERT_TRUE(mailbox.Fetch());
  EXPECT_EQ(mailbox.Front().number, 1);
  // With nothing newer posted, Fetch reports false and the front keeps its value.
  EXPECT_FALSE(mailbox.Fetch());
  EXPECT_EQ(mailbox.Front().number, 1);
}

TEST(Mailbox, OnlyTheNewestOfSeveralPostsIsTaken) {
  Mailbox<Value> mailbox;
  mailbox.Post({1});
  mailbox.Post({2});
  ASSERT_TRUE(mailbox.Fetch());
  EXPECT_EQ(mailbox.Front().number, 2);
  EXPECT_FALSE(mailbox.Fetch());

  mailbox.Post({3});
  mailbox.Post({4});
  ASSERT_TRUE(mailbox.Fetch());
  EXPECT_EQ(mailbox.Front().number, 4);
  EXPECT_TRUE(SlotsArePermutation(mailbox));

  // PostBack publishes the back slot as it stands, without copying a new value in.
  mailbox.Back().number = 5;  // filled in place, as the audio host does for its feedback
  mailbox.PostBack();
  ASSERT_TRUE(mailbox.Fetch());
  EXPECT_EQ(mailbox.Front().number, 5);
  EXPECT_TRUE(SlotsArePermutation(mailbox));
}

}  // namespace
}  // namespace vantorel::plugin
