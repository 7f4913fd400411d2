#include "plugin/midi_ingress.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace vantorel::plugin {
namespace {

constexpr int kProducers = 3;
constexpr std::uint64_t kEventsPerProducer = 20'000;  // several times the ring, so it fills up
constexpr std::uint8_t kController = 0xB0;
constexpr std::uint8_t kNoteOn = 0x90;

// Producer p sends on channel p; every byte and the sequence number name the producer and the
// event's place in its stream, so a torn, lost, repeated or reordered event shows. Controllers
// stay below 60, clear of the pedal and the mode messages whose loss resets a channel.
QueuedMidiEvent EventOf(int producer, std::uint64_t index, std::uint8_t kind) {
  QueuedMidiEvent event;
  event.bytes = {static_cast<std::uint8_t>(kind | producer), static_cast<std::uint8_t>(index % 60),
                 static_cast<std::uint8_t>(1 + index % 126)};
  event.size = 3;
  event.sequence = (static_cast<std::uint64_t>(producer) << 32) | index;
  event.time = static_cast<double>(index);
  return event;
}

struct Received {
  std::uint64_t index = 0;
  std::uint64_t generation = 0;
};

struct Exchange {
  std::array<std::vector<Received>, kProducers> received;
  std::array<std::uint64_t, kProducers> refused{};
  std::uint64_t torn = 0;
};

// Runs kProducers threads that push under the ring's lock while this thread drains without
// one, as the audio thread does. The consumer starts only after the ring has filled and refused
// every producer, so the full ring is always part of the exchange. A producer that `retries`
// pushes a refused event again until it fits; otherwise the event is lost and counted.
// `eachBlock` runs before every drain, as the audio thread's per-block work would.
Exchange RunProducersAndConsumer(MidiIngress& ingress, std::uint8_t kind, bool retries,
                                 const std::function<void()>& eachBlock) {
  Exchange exchange;
  std::atomic<int> producersLeft{kProducers};
  std::latch start(kProducers + 1);
  std::latch everyoneRefused(kProducers);
  std::vector<std::jthread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      std::uint64_t& refused = exchange.refused[static_cast<std::size_t>(p)];
      start.arrive_and_wait();
      for (std::uint64_t index = 0; index < kEventsPerProducer; ++index) {
        while (!ingress.Push(EventOf(p, index, kind))) {
          if (refused++ == 0) everyoneRefused.count_down();
          if (!retries) break;
          std::this_thread::yield();
        }
      }
      producersLeft.fetch_sub(1, std::memory_order_release);
    });
  }
  start.arrive_and_wait();
  everyoneRefused.wait();

  std::array<QueuedMidiEvent, 256> block{};
  for (;;) {
    // Read the count first: once it is 0, every accepted event is visible to Drain.
    const bool finished = producersLeft.load(std::memory_order_acquire) == 0;
    eachBlock();
    const std::size_t count = ingress.Drain(block);
    for (std::size_t i = 0; i < count; ++i) {
      const QueuedMidiEvent& event = block[i];
      const int producer = static_cast<int>(event.sequence >> 32);
      const std::uint64_t index = event.sequence & 0xFFFFFFFFu;
      const QueuedMidiEvent sent = EventOf(producer, index, kind);
      if (producer >= kProducers || event.bytes != sent.bytes || event.size != sent.size ||
          event.time != sent.time) {
        ++exchange.torn;
        continue;
      }
      exchange.received[static_cast<std::size_t>(producer)].push_back({index, event.generation});
    }
    if (count == 0 && finished) break;
  }
  producers.clear();  // joins; the producers' counts are final from here on
  return exchange;
}

TEST(MidiIngressUnderThreads, EveryAcceptedEventArrivesOnceWholeAndInItsProducersOrder) {
  MidiIngress ingress;
  const Exchange exchange = RunProducersAndConsumer(ingress, kController, true, [] {});

  EXPECT_EQ(exchange.torn, 0u);
  for (int p = 0; p < kProducers; ++p) {
    SCOPED_TRACE(p);
    const auto& got = exchange.received[static_cast<std::size_t>(p)];
    ASSERT_EQ(got.size(), kEventsPerProducer);
    for (std::uint64_t index = 0; index < kEventsPerProducer; ++index) {
      ASSERT_EQ(got[index].index, index);
    }
    EXPECT_GT(exchange.refused[static_cast<std::size_t>(p)], 0u);
  }
  EXPECT_EQ(ingress.TakeOverflowChannels(), 0u)
      << "refused controllers 0..59 never mark a channel for reset";
}

TEST(MidiIngressUnderThreads, RefusedNotesAreCountedExactlyOnTheirOwnChannels) {
  MidiIngress ingress;
  std::uint16_t marked = 0;
  // Losses are acknowledged while they still happen, as the audio thread does per block.
  const Exchange exchange = RunProducersAndConsumer(ingress, kNoteOn, false, [&] {
    marked = static_cast<std::uint16_t>(marked | ingress.TakeOverflowChannels());
  });
  marked = static_cast<std::uint16_t>(marked | ingress.TakeOverflowChannels());

  EXPECT_EQ(exchange.torn, 0u);
  for (int p = 0; p < kProducers; ++p) {
    SCOPED_TRACE(p);
    const auto& got = exchange.received[static_cast<std::size_t>(p)];
    const std::uint64_t lost = exchange.refused[static_cast<std::size_t>(p)];
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(got.size() + lost, kEventsPerProducer) << "every note was either queued or counted";
    EXPECT_EQ(ingress.Acknowledged(p), lost);
    EXPECT_EQ((marked >> p) & 1, 1);
    for (std::size_t i = 1; i < got.size(); ++i) {
      ASSERT_LT(got[i - 1].index, got[i].index);
      // An event carries its channel's loss count from when it was queued, which only grows.
      ASSERT_LE(got[i - 1].generation, got[i].generation);
    }
    if (!got.empty()) {
      EXPECT_LE(got.back().generation, lost);
    }
  }
  EXPECT_EQ(marked >> kProducers, 0) << "a channel without losses is never marked";
}

}  // namespace
}  // namespace vantorel::plugin
