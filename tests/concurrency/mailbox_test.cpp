#include "plugin/mailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <latch>
#include <thread>

namespace vantorel::plugin {
namespace {

// Large enough that a copy racing a write would show as mixed serials.
struct Stamped {
  std::array<std::uint64_t, 32> serial{};
};

constexpr std::uint64_t kPosts = 50'000;

struct Exchange {
  std::uint64_t fetched = 0;
  std::uint64_t last = 0;
  std::uint64_t torn = 0;
  std::uint64_t outOfOrder = 0;
  bool finalValueLost = false;
};

// One writer posts serials 1..kPosts while one reader takes whatever is newest; values in
// between may be skipped by design, but none may arrive torn or older than one already taken,
// and the last one must always arrive.
template <typename PostFn>
Exchange RunExchange(PostFn post) {
  Mailbox<Stamped> mailbox;
  std::atomic<bool> writerDone{false};
  std::latch start(2);
  Exchange seen;

  std::jthread writer([&] {
    start.arrive_and_wait();
    for (std::uint64_t serial = 1; serial <= kPosts; ++serial) post(mailbox, serial);
    writerDone.store(true, std::memory_order_release);
  });
  start.arrive_and_wait();
  for (;;) {
    // Read the flag first: once it is set, the final post is already visible to Fetch.
    const bool done = writerDone.load(std::memory_order_acquire);
    if (mailbox.Fetch()) {
      const Stamped& value = mailbox.Front();
      const std::uint64_t serial = value.serial[0];
      if (!std::all_of(value.serial.begin(), value.serial.end(),
                       [serial](std::uint64_t s) { return s == serial; })) {
        ++seen.torn;
      }
      if (serial <= seen.last) ++seen.outOfOrder;
      seen.last = serial;
      ++seen.fetched;
      if (serial == kPosts) break;
    } else if (done) {
      seen.finalValueLost = true;
      break;
    }
  }
  return seen;
}

TEST(MailboxUnderThreads, TheReaderGetsWholeNewerValuesAndAlwaysTheLastOne) {
  struct Case {
    const char* name;
    void (*post)(Mailbox<Stamped>&, std::uint64_t);
  };
  const Case cases[] = {
      {"copied in",
       [](Mailbox<Stamped>& box, std::uint64_t serial) {
         Stamped value;
         value.serial.fill(serial);
         box.Post(value);
       }},
      {"filled in place",
       [](Mailbox<Stamped>& box, std::uint64_t serial) {
         box.Back().serial.fill(serial);
         box.PostBack();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange seen = RunExchange(c.post);
    EXPECT_EQ(seen.torn, 0u);
    EXPECT_EQ(seen.outOfOrder, 0u);
    EXPECT_FALSE(seen.finalValueLost);
    EXPECT_EQ(seen.last, kPosts);
    EXPECT_GE(seen.fetched, 1u);
  }
}

}  // namespace
}  // namespace vantorel::plugin
