/*
 * Tracks which of the eight pads sounds. Each accepted press stamps its pad with a rising counter.
 * Without latch, a release hands the chord to the held pad with the largest stamp.
 */
#include "desktop/harmony/chord_pad_state.h"

namespace vantorel::dsp {

void ChordPadState::SelectHeld() {
  active = -1;
  std::uint64_t best = 0;
  for (std::size_t pad = 0; pad < kPads; ++pad) {
    if (held[pad] && pressStamp[pad] >= best) {
      active = static_cast<std::int32_t>(pad);
      best = pressStamp[pad];
    }
  }
}

void ChordPadState::Press(std::size_t pad) {
  if (pad >= kPads || held[pad]) return;
  held[pad] = true;
  pressStamp[pad] = ++pressCount;
  const auto index = static_cast<std::int32_t>(pad);
  // With latch on, pressing the pad that is already active clears it. In every other case the
  // newly pressed pad takes over.
  active = latch && active == index ? -1 : index;
}

void ChordPadState::Release(std::size_t pad) {
  if (pad >= kPads || !held[pad]) return;
  held[pad] = false;
  if (!latch) SelectHeld();
}

void ChordPadState::SetLatch(bool on) {
  if (latch && !on) SelectHeld();
  latch = on;
}

void ChordPadState::ReleaseHeld() {
  held.fill(false);
  if (!latch) active = -1;
}

void ChordPadState::Stop() {
  held.fill(false);
  active = -1;
}

}  // namespace vantorel::dsp
