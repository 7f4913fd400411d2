#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Which of the eight chord pads sounds: the pads held down now, the order they went down in and
// latch mode. It holds no notes; the chord keyboard feeds it every pad key and reads `active`
// after each call. Message thread only.
namespace vantorel::dsp {

struct ChordPadState {
  static constexpr std::size_t kPads = 8;

  std::array<bool, kPads> held{};
  std::array<std::uint64_t, kPads> pressStamp{};
  std::uint64_t pressCount = 0;  // accepted presses since construction; never reset
  bool latch = false;
  std::int32_t active = -1;  // the pad to sound, or -1

  // A pad went down. With latch, a second press of the sounding pad stops it.
  void Press(std::size_t pad);
  // A pad went up. With latch the chord stays; without, the newest pad still held takes over.
  void Release(std::size_t pad);
  // Switching latch off drops a latched chord whose pad is no longer down.
  void SetLatch(bool on);
  // The most recently pressed held pad (the higher index on equal stamps), or -1.
  void SelectHeld();
  // Forgets every held pad, as when the keyboard focus is lost; a latched chord keeps sounding.
  void ReleaseHeld();
  // Silence: no pad held, none active; latch and stamps stay.
  void Stop();
};

}  // namespace vantorel::dsp
