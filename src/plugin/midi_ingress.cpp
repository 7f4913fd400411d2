/*
 * Checks incoming MIDI, queues it for the audio side, and places each event at a sample offset
 * inside the block being rendered. Push is guarded by a mutex and writes into a ring of kSlotCount
 * slots; one slot always stays empty so a full ring can be told from an empty one. When the ring
 * is full, dropped note and pedal messages bump a per-channel count, and every queued event
 * carries its channel's count at push time. TakeOverflowChannels reports which counts moved, Drain
 * copies events out in arrival order, and OrderMidiForBlock turns their timestamps into offsets.
 */
#include "plugin/midi_ingress.h"

#include <algorithm>
#include <cmath>

namespace vantorel::plugin {
namespace {

// Status bytes 0x80..0xEF are channel messages; 0xF0 and above are system messages with no
// channel.
bool IsChannelStatus(std::uint8_t status) {
  return status >= 0x80 && status <= 0xEF;
}

// Losing one of these leaves a key or pedal in the wrong state, so its channel must be reset.
bool MattersForNoteState(const QueuedMidiEvent& event) {
  const std::uint8_t kind = event.bytes[0] & 0xF0;
  if (kind == 0x80 || kind == 0x90) return true;
  if (kind != 0xB0 || event.size < 2) return false;
  const std::uint8_t controller = event.bytes[1];
  // The controllers are 64 (sustain pedal), 120 (all sound off), 121 (reset all controllers) and
  // 123 (all notes off); a controller event without its number byte does not count.
  return controller == 64 || controller == 120 || controller == 121 || controller == 123;
}

}  // namespace

bool IsChannelMessage(const std::uint8_t* bytes, int size) {
  if (bytes == nullptr || size < 1 || !IsChannelStatus(bytes[0])) return false;
  const std::uint8_t kind = bytes[0] & 0xF0;
  // Program change and channel pressure carry one data byte and every other channel message
  // carries two; each data byte must be below 0x80.
  const int expected = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  if (size != expected) return false;
  for (int i = 1; i < size; ++i) {
    if (bytes[i] >= 0x80) return false;
  }
  return true;
}

bool MidiIngress::Push(const QueuedMidiEvent& event) {
  // The channel comes from the status byte and indexes the overflow counts, so anything that is
  // not a channel message of at most the three bytes an event holds is refused here.
  if (event.size < 1 || event.size > event.bytes.size() || !IsChannelStatus(event.bytes[0])) {
    return false;
  }
  const auto channel = static_cast<std::size_t>(ChannelIndexOf(event.bytes[0]));
  std::lock_guard<std::mutex> guard(producerLock);
  const std::uint64_t write = writePosition.load(std::memory_order_relaxed);
  const std::uint64_t next = (write + 1) % kSlotCount;
  // The ring is full when the slot after the write slot is the read slot.
  if (next == readPosition.load(std::memory_order_acquire)) {
    if (MattersForNoteState(event)) dropped[channel].fetch_add(1, std::memory_order_release);
    return false;
  }
  QueuedMidiEvent& slot = events[write];
  slot = event;
  // Bytes beyond size are zeroed so that no earlier event's bytes stay in the slot.
  for (std::size_t i = event.size; i < slot.bytes.size(); ++i) slot.bytes[i] = 0;
  slot.generation = dropped[channel].load(std::memory_order_acquire);
  writePosition.store(next, std::memory_order_release);
  return true;
}

std::size_t MidiIngress::Drain(std::span<QueuedMidiEvent> out) {
  std::uint64_t read = readPosition.load(std::memory_order_relaxed);
  const std::uint64_t write = writePosition.load(std::memory_order_acquire);
  std::size_t count = 0;
  while (read != write && count < out.size()) {
    out[count++] = events[read];
    read = (read + 1) % kSlotCount;
  }
  readPosition.store(read, std::memory_order_release);
  return count;
}

void MidiIngress::Discard() {
  readPosition.store(writePosition.load(std::memory_order_acquire), std::memory_order_release);
}

// Bit n is set when channel n lost events since the previous call; the count is acknowledged as it
// is reported, so each loss is reported once.
std::uint16_t MidiIngress::TakeOverflowChannels() {
  std::uint16_t mask = 0;
  for (std::size_t channel = 0; channel < dropped.size(); ++channel) {
    const std::uint64_t count = dropped[channel].load(std::memory_order_acquire);
    if (count != acknowledged[channel]) {
      acknowledged[channel] = count;
      mask = static_cast<std::uint16_t>(mask | (1u << channel));
    }
  }
  return mask;
}

std::uint64_t MidiIngress::Acknowledged(int channelIndex) const {
  return acknowledged[static_cast<std::size_t>(channelIndex & 0x0F)];
}

void OrderMidiForBlock(std::span<QueuedMidiEvent> events, int numSamples, double sampleRate,
                       double lastBlockTime, double now) {
  const double samples = static_cast<double>(std::max(numSamples, 0));
  double elapsed = sampleRate * (now - lastBlockTime);
  // A clock that stood still, ran backwards or is not a number gives the smallest window.
  if (!(elapsed >= 1.0)) elapsed = 1.0;
  // The window is the span of time mapped onto the block, at most 32 blocks long. A longer span is
  // squeezed into the block by scale, and a shorter one is shifted to the block's end by base:
  // with 512 samples and only 100 elapsed, base is 412, so an event at the window's start lands at
  // sample 412. Earlier events clamp to 0 and later ones to the last sample.
  const double window = std::min(std::max(samples * 32.0, 1.0), elapsed);
  const double windowStart = now - window / sampleRate;
  const double scale = window > samples ? samples / window : 1.0;
  const double base = std::max(samples - window, 0.0);
  const double last = std::max(samples, 1.0) - 1.0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    double position = sampleRate * (events[i].time - windowStart) * scale + base;
    if (!std::isfinite(position)) position = 0.0;
    events[i].offset = static_cast<std::int32_t>(std::clamp(position, 0.0, last));
    // The arrival index breaks ties, so events on the same sample keep the order they came in.
    events[i].order = i;
  }
  std::sort(events.begin(), events.end(), [](const QueuedMidiEvent& a, const QueuedMidiEvent& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
  });
}

}  // namespace vantorel::plugin
