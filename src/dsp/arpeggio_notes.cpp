#include "dsp/arpeggio_notes.h"

#include <algorithm>
#include <array>

#include "dsp/motion_clock.h"

namespace vantorel::dsp {

std::uint8_t MotionClock::RootNote() const {
  if (chord_root >= 0) return static_cast<std::uint8_t>(chord_root);
  if (held_count > 0) {
    // The most recently pressed key; of equal orders the earlier entry wins.
    std::size_t latest = 0;
    for (std::size_t k = 1; k < held_count; ++k) {
      if (held[k].order > held[latest].order) latest = k;
    }
    return held[latest].note;
  }
  return std::min<std::uint8_t>(performance.sequence_root, 127);
}

std::uint8_t MotionClock::OrderedNote(const RhythmModule& module, std::uint64_t note_count) const {
  const std::size_t n = std::min<std::uint64_t>(held_count, kMaxHeldRhythmNotes);
  // Modules only run while keys are held; without any the root is the nearest sensible note.
  if (n == 0) return RootNote();
  std::array<HeldRhythmNote, kMaxHeldRhythmNotes> sorted;
  std::copy_n(held.begin(), n, sorted.begin());
  const bool as_played = module.note_direction == NoteDirection::AsPlayed;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n),
            [as_played](const HeldRhythmNote& a, const HeldRhythmNote& b) {
              return as_played ? (a.order != b.order ? a.order < b.order : a.note < b.note)
                               : (a.note != b.note ? a.note < b.note : a.order < b.order);
            });
  // One pass runs over every held note in every octave.
  const std::uint64_t t = n * std::uint64_t{module.octaves};
  const std::uint64_t c = note_count;
  std::uint64_t x = 0;
  if (t >= 2) {
    switch (module.note_direction) {
      case NoteDirection::Down:
        x = t - 1 - c % t;
        break;
      case NoteDirection::UpDown: {
        // Up, then down without repeating the top and bottom notes.
        const std::uint64_t period = 2 * t - 2;
        const std::uint64_t w = c % period;
        x = w < t ? w : period - w;
        break;
      }
      case NoteDirection::Random:
        x = SplitMix64Mix(c + 127ULL * (std::uint64_t{module.id} + 123ULL)) % t;
        break;
      default:
        x = c % t;
        break;
    }
  }
  const std::uint64_t note = sorted[x % n].note + 12 * (x / n);
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(note, 127));
}

void MotionClock::RepeatChord(const RhythmModule& module, std::uint64_t note_count,
                              StepNotes& result) const {
  const std::uint64_t octaves = std::max<std::uint64_t>(module.octaves, 1);
  const std::uint64_t shift = (note_count % octaves) * 12;
  // Mark rather than append directly: the chord comes out ascending and each note once, whatever
  // order the held list has. Notes pushed above 127 are left out, not folded onto 127.
  std::array<bool, 128> marked{};
  const std::size_t n = std::min<std::uint64_t>(held_count, kMaxHeldRhythmNotes);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t note = held[k].note + shift;
    if (note <= 127) marked[note] = true;
  }
  for (std::size_t note = 0; note < marked.size() && result.count < result.note.size(); ++note) {
    if (marked[note]) result.note[result.count++] = static_cast<std::uint8_t>(note);
  }
}

}  // namespace vantorel::dsp
