/*
 * Tests the MIDI intake in three parts. IsChannelMessage decides which raw byte runs are complete
 * channel messages. MidiIngress is a fixed-capacity ring that Push fills and Drain empties oldest
 * first, and OrderMidiForBlock maps each event's arrival time onto a sample offset inside an audio
 * block. The ring tests cover capacity, wrapping, partial drains and refused input. The overflow
 * tests check that a refused note or pedal message sets its channel's bit in a mask that
 * TakeOverflowChannels reports once, and that Acknowledged returns the generation stamped after
 * the loss.
 */
#include "plugin/midi_ingress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantorel::plugin {
namespace {

// All three byte slots are always filled and size says how many the message uses, so a two-byte
// message still carries a third byte that Push is expected to clear.
QueuedMidiEvent Event(std::uint8_t status, std::uint8_t first, std::uint8_t second,
                      std::uint8_t size = 3) {
  QueuedMidiEvent event;
  event.bytes = {status, first, second};
  event.size = size;
  return event;
}

TEST(MidiChannelMessage, AcceptsOnlyCompleteChannelMessages) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool valid;
  };
  // A valid message needs a status byte with the high bit set and data bytes below 0x80, with a
  // byte count matching the status: the 0xC0 and 0xD0 families take one data byte and the others
  // take two. So {0xC3, 5, 0} fails for having one byte too many, while 0xF0 and 0xF8 are system
  // messages and 0x40 has no status bit.
  const Case cases[] = {
      {{0x90, 60, 100}, true},  {{0x8F, 60, 0}, true},
      {{0xB0, 127, 127}, true}, {{0xC3, 5}, true},
      {{0xD0, 64}, true},       {{0xE0, 0, 64}, true},
      {{0xC3, 5, 0}, false},    {{0x90, 60}, false},
      {{0x90}, false},          {{0x90, 0x80, 1}, false},
      {{0xB0, 200, 64}, false}, {{0x90, 60, 0x80}, false},
      {{0xF0, 1, 0xF7}, false}, {{0xF8}, false},
      {{0x40, 1, 2}, false},    {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(IsChannelMessage(c.bytes.data(), static_cast<int>(c.bytes.size())), c.valid);
  }
  // A null pointer is refused even with a positive length.
  EXPECT_FALSE(IsChannelMessage(nullptr, 3));
}

TEST(MidiIngress, HoldsExactly4096EventsAndRefusesThe4097th) {
  MidiIngress ingress;
  // These are two-byte program changes whose data byte is the counter masked to seven bits, so the
  // byte stays valid and records push order modulo 128.
  for (std::size_t i = 0; i < MidiIngress::kCapacity; ++i) {
    ASSERT_TRUE(ingress.Push(Event(0xC0, static_cast<std::uint8_t>(i & 0x7F), 0, 2))) << i;
  }
  // At kCapacity the ring is full, and the next push is refused rather than overwriting the oldest
  // event.
  EXPECT_FALSE(ingress.Push(Event(0xC0, 1, 0, 2)));

  // The buffer is larger than the ring, so the drain count is limited by what was queued and not
  // by the buffer.
  std::vector<QueuedMidiEvent> out(MidiIngress::kCapacity + 10);
  ASSERT_EQ(ingress.Drain(out), MidiIngress::kCapacity);
  for (std::size_t i = 0; i < MidiIngress::kCapacity; ++i) {
    ASSERT_EQ(out[i].bytes[1], i & 0x7F) << "drained oldest first";
  }
  // Drain removes what it returns, so a second drain finds nothing.
  EXPECT_EQ(ingress.Drain(out), 0u);
}

TEST(MidiIngress, KeepsWorkingAcrossTheRingEnd) {
  MidiIngress ingress;
  std::vector<QueuedMidiEvent> out(1000);
  // Walk the positions around the ring several times in uneven steps.
  std::uint8_t next = 0;
  std::uint8_t expected = 0;
  // 700 does not divide 4096, so the read and write positions start at a different spot each round
  // and cross the ring's end many times over 30 rounds (21000 events).
  for (int round = 0; round < 30; ++round) {
    // next is a uint8_t that wraps at 256, and expected wraps identically, so masking both to 0x7F
    // keeps them in step.
    for (int i = 0; i < 700; ++i) ASSERT_TRUE(ingress.Push(Event(0x90, next++ & 0x7F, 1)));
    const std::size_t count = ingress.Drain(out);
    ASSERT_EQ(count, 700u);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(out[i].bytes[1], expected++ & 0x7F);
  }
}

TEST(MidiIngress, DrainTakesNoMoreThanTheBufferHolds) {
  MidiIngress ingress;
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(ingress.Push(Event(0x90, static_cast<std::uint8_t>(i), 1)));
  // Only four slots are offered, so four of the ten events come out, oldest first, with note
  // numbers 0 to 3.
  std::vector<QueuedMidiEvent> out(4);
  EXPECT_EQ(ingress.Drain(out), 4u);
  EXPECT_EQ(out[3].bytes[1], 3);
  // Discard drops the six events still queued.
  ingress.Discard();
  EXPECT_EQ(ingress.Drain(out), 0u);
}

TEST(MidiIngress, RefusesWhatHasNoChannelAndClearsBytesPastTheSize) {
  MidiIngress ingress;
  // System exclusive and a byte with no status bit are refused, and sizes 0 and 4 are refused even
  // with valid note-on bytes.
  EXPECT_FALSE(ingress.Push(Event(0xF0, 1, 0xF7)));
  EXPECT_FALSE(ingress.Push(Event(0x40, 1, 2)));
  EXPECT_FALSE(ingress.Push(Event(0x90, 60, 100, 0)));
  EXPECT_FALSE(ingress.Push(Event(0x90, 60, 100, 4)));
  // The stray 99 in the unused third slot does not stop acceptance as a two-byte program change.
  EXPECT_TRUE(ingress.Push(Event(0xC2, 7, 99, 2)));
  std::vector<QueuedMidiEvent> out(4);
  ASSERT_EQ(ingress.Drain(out), 1u);
  EXPECT_EQ(out[0].bytes[2], 0) << "a byte past the message would read as a data byte";
  // Refusals of malformed input are not overflow; only a full ring sets channel bits.
  EXPECT_EQ(ingress.TakeOverflowChannels(), 0);
}

TEST(MidiIngress, CountsRefusedNoteAndPedalMessagesPerChannel) {
  struct Case {
    QueuedMidiEvent event;
    std::uint16_t mask;
  };
  // Bit n stands for channel n+1, taken from the low nibble of the status, so 0x82 is channel 3
  // and bit 2. Here note on, note off and controllers 64, 120, 121 and 123 set a bit when dropped,
  // while volume, program change and pitch bend do not.
  const Case cases[] = {
      {Event(0x82, 60, 0), 1u << 2},    // note off, channel 3
      {Event(0x9F, 60, 90), 1u << 15},  // note on, channel 16
      {Event(0xB4, 64, 0), 1u << 4},    // sustain
      {Event(0xB4, 120, 0), 1u << 4},   // all sound off
      {Event(0xB4, 121, 0), 1u << 4},   // reset controllers
      {Event(0xB4, 123, 0), 1u << 4},   // all notes off
      {Event(0xB4, 7, 100), 0},         // volume: lost without a count
      {Event(0xC2, 5, 0, 2), 0},        // program change
      {Event(0xE2, 0, 64), 0},          // pitch bend
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.event.bytes));
    // Each case gets a fresh ingress, filled with channel 1 program changes, which never set a bit
    // themselves.
    MidiIngress ingress;
    for (std::size_t i = 0; i < MidiIngress::kCapacity; ++i) {
      ASSERT_TRUE(ingress.Push(Event(0xC0, 0, 0, 2)));
    }
    EXPECT_FALSE(ingress.Push(c.event));
    EXPECT_EQ(ingress.TakeOverflowChannels(), c.mask);
    // Reading the mask clears it.
    EXPECT_EQ(ingress.TakeOverflowChannels(), 0) << "a loss is reported once";
  }
}

TEST(MidiIngress, StampsEventsWithTheirChannelsOverflowCount) {
  MidiIngress ingress;
  ASSERT_TRUE(ingress.Push(Event(0x92, 60, 100)));
  for (std::size_t i = 1; i < MidiIngress::kCapacity; ++i) {
    ASSERT_TRUE(ingress.Push(Event(0xC0, 0, 0, 2)));
  }
  // The refused note off on channel 3 (index 2) is a loss on that channel, which happens after the
  // note-on at the head of the ring was stamped.
  ASSERT_FALSE(ingress.Push(Event(0x82, 60, 0)));
  std::vector<QueuedMidiEvent> out(MidiIngress::kCapacity);
  ASSERT_EQ(ingress.Drain(out), MidiIngress::kCapacity);
  const std::uint64_t before = out[0].generation;
  ASSERT_TRUE(ingress.Push(Event(0x92, 62, 100)));
  ASSERT_EQ(ingress.Drain(out), 1u);
  // The note pushed after the loss carries a newer generation than the one queued before it.
  // Acknowledged(2) returns that newer value, which lets a consumer tell events that predate the
  // channel's loss.
  const std::uint64_t after = out[0].generation;

  EXPECT_EQ(ingress.TakeOverflowChannels(), 1u << 2);
  EXPECT_EQ(ingress.Acknowledged(2), after) << "pushed after the loss: kept";
  EXPECT_NE(ingress.Acknowledged(2), before) << "pushed before the loss: dropped";
}

TEST(OrderMidiForBlock, SpreadsRecentEventsOverTheEndOfTheBlock) {
  // 256 samples of time passed; the block holds 512: events land in its last 256. Times are
  // binary fractions so the arithmetic is exact.
  const double rate = 1024.0;
  const double last = 10.0;
  // The gap is 256 samples at rate 1024 and the block is 512 long, so the window maps onto samples
  // 256 to 511. last gives 512 - 256 = 256, last plus 128 samples gives 384, and now gives the
  // final sample 511 rather than 512.
  const double now = last + 256.0 / rate;
  std::vector<QueuedMidiEvent> events(3);
  events[0].time = last;                 // start of the window
  events[1].time = last + 128.0 / rate;  // middle
  events[2].time = now;                  // the newest sample of the window
  OrderMidiForBlock(events, 512, rate, last, now);
  EXPECT_EQ(events[0].offset, 256);
  EXPECT_EQ(events[1].offset, 384);
  EXPECT_EQ(events[2].offset, 511);
}

TEST(OrderMidiForBlock, CompressesALongGapIntoTheBlock) {
  // Eight blocks of time passed: the whole gap maps onto the block, scaled by 1/8.
  const double rate = 1024.0;
  const double last = 5.0;
  // A 4096-sample gap over a 512-sample block is a scale of 1/8, so the event 2048 samples in
  // lands at 2048 / 8 = 256.
  const double now = last + 4096.0 / rate;
  std::vector<QueuedMidiEvent> events(3);
  events[0].time = last;
  events[1].time = last + 2048.0 / rate;
  events[2].time = last - 100.0;  // older than 32 blocks: clamped to the block's start
  // The call sorts the vector by offset and then by arrival index, so afterwards index 1 holds the
  // clamped event (order 2) and index 2 holds the one at 256.
  OrderMidiForBlock(events, 512, rate, last, now);
  EXPECT_EQ(events[0].offset, 0);
  EXPECT_EQ(events[1].offset, 0) << "the oldest event sorts first";
  EXPECT_EQ(events[1].order, 2u);
  EXPECT_EQ(events[2].offset, 256);
}

TEST(OrderMidiForBlock, CapsTheWindowAt32Blocks) {
  const double rate = 1024.0;
  const double now = 100.0;
  std::vector<QueuedMidiEvent> events(2);
  events[0].time = now - 32.0 * 64.0 / rate;  // start of a 32-block window
  events[1].time = now - 16.0 * 64.0 / rate;  // its middle
  // last = 0 leaves a gap of 100 seconds, but the window is capped at 32 blocks of 64 samples. Its
  // start maps to 0 and its middle to 32.
  OrderMidiForBlock(events, 64, rate, 0.0, now);
  EXPECT_EQ(events[0].offset, 0);
  EXPECT_EQ(events[1].offset, 32);
}

TEST(OrderMidiForBlock, KeepsArrivalOrderAtEqualTimesAndSortsByOffset) {
  std::vector<QueuedMidiEvent> events(5);
  const double times[] = {2.0, 1.0, 2.0, 1.0, 2.0};
  for (std::size_t i = 0; i < events.size(); ++i) {
    events[i].time = times[i];
    events[i].bytes[1] = static_cast<std::uint8_t>(i);
  }
  // With 100 samples of gap and a 100-sample block, times at last land on offset 0 and times at
  // now on 99.
  OrderMidiForBlock(events, 100, 100.0, 1.0, 2.0);
  // The events at 1.0 (arrivals 1 and 3) come first and the ones at 2.0 keep arrival order 0, 2,
  // 4. Each order field holds the arrival index.
  const std::uint8_t expected[] = {1, 3, 0, 2, 4};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].bytes[1], expected[i]) << i;
    EXPECT_EQ(events[i].order, expected[i]);
  }
}

TEST(OrderMidiForBlock, PutsUnusableTimesAtTheBlockStartOrEnd) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double time;
    double rate;
    int numSamples;
    std::int32_t offset;
  };
  // NaN and infinite times land on 0, and a huge finite time is clamped to the block's last
  // sample. A NaN or zero rate, or an empty block, puts the event at 0.
  const Case cases[] = {
      {nan, 48000.0, 512, 0},     {inf, 48000.0, 512, 0}, {-inf, 48000.0, 512, 0},
      {1e300, 48000.0, 512, 511}, {1.0, nan, 512, 0},     {1.0, 0.0, 512, 0},
      {1.0, 48000.0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " " << c.rate << " " << c.numSamples);
    std::vector<QueuedMidiEvent> events(1);
    events[0].time = c.time;
    OrderMidiForBlock(events, c.numSamples, c.rate, 0.5, 1.0);
    EXPECT_EQ(events[0].offset, c.offset);
  }
}

}  // namespace
}  // namespace vantorel::plugin
