#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace vantorel::plugin {

inline constexpr int kMidiChannelCount = 16;

// One MIDI message that did not arrive with the host's block, on its way to the audio thread.
struct QueuedMidiEvent {
  std::array<std::uint8_t, 3> bytes{};  // bytes past `size` are 0
  std::uint8_t size = 0;
  double time = 0.0;             // arrival, seconds of the high-resolution millisecond counter
  std::uint64_t sequence = 0;    // on-screen sequence number; 0 for device input
  std::uint64_t generation = 0;  // the channel's overflow count when the event was queued
  std::int32_t offset = 0;       // sample offset in the block
  std::uint64_t order = 0;       // position in the drained batch
};

// A channel voice or mode message (status 0x80 to 0xEF) of its exact length (2 bytes for program
// change and channel pressure, 3 for the others) whose data bytes are all below 0x80. Everything
// the audio host applies passes this test, so the per-channel and per-note tables are never
// indexed out of range.
bool IsChannelMessage(const std::uint8_t* bytes, int size);
// Channel index 0..15 of a channel status byte.
inline int ChannelIndexOf(std::uint8_t status) {
  return status & 0x0F;
}

// Carries on-screen keyboard (and device) MIDI to the audio thread. Any number of producers queue
// under a lock; the audio thread drains without one. A full ring refuses events; refused note and
// pedal messages are counted per channel so that the audio thread can reset exactly the channels
// whose note state may now be wrong instead of leaving notes hanging.
class MidiIngress {
 public:
  static constexpr std::size_t kCapacity = 4096;
  // One slot always stays empty so that a full ring differs from an empty one.
  static constexpr std::size_t kSlotCount = kCapacity + 1;

  // Queues a copy of the event (any thread). False when the ring is full or the event is not a
  // channel message of 1 to 3 bytes.
  bool Push(const QueuedMidiEvent& event);
  // Moves up to out.size() events out, oldest first (audio thread only).
  std::size_t Drain(std::span<QueuedMidiEvent> out);
  // Drops everything queued (audio side, while no block runs).
  void Discard();
  // Channels (bit per channel index) that lost note or pedal messages since the last call; the
  // losses are acknowledged (audio side only).
  std::uint16_t TakeOverflowChannels();
  // The channel's overflow count as last acknowledged; an event of another generation was queued
  // before a loss that has since reset its channel.
  std::uint64_t Acknowledged(int channelIndex) const;

 private:
  std::array<QueuedMidiEvent, kSlotCount> events{};
  std::atomic<std::uint64_t> readPosition{0};
  std::atomic<std::uint64_t> writePosition{0};
  std::array<std::atomic<std::uint64_t>, kMidiChannelCount> dropped{};
  std::array<std::uint64_t, kMidiChannelCount> acknowledged{};
  std::mutex producerLock;
};

// Gives drained events their sample offsets in a block of numSamples that ends at `now` (seconds)
// and sorts them by offset, keeping arrival order at equal offsets. Events that arrived since the
// last block are spread over the block's last samples when less than a block of time passed; a
// longer gap (up to 32 blocks) is compressed into the block.
void OrderMidiForBlock(std::span<QueuedMidiEvent> events, int numSamples, double sampleRate,
                       double lastBlockTime, double now);

}  // namespace vantorel::plugin
