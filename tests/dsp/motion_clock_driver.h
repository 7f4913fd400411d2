#pragma once

// A stand-in for the audio host's engine under the motion clock: the clock's own RenderRange
// drives it, and instead of an engine it logs every note start and release with its sample
// position. Storage is reserved up front so a run allocates nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/motion_clock.h"
#include "dsp/patch.h"

namespace vantorel::dsp::clock_testing {

struct NoteLogEntry {
  std::int64_t sample = 0;  // absolute position of the note start or release
  bool on = false;
  std::uint8_t note = 0;
  float velocity = 0.0f;
  std::size_t clock = 0;  // the step clock that played it

  friend bool operator==(const NoteLogEntry&, const NoteLogEntry&) = default;
};

// A key going down or up at an absolute sample position.
struct KeyEvent {
  std::int64_t sample = 0;
  std::uint8_t note = 0;
  bool down = true;
};

class MotionClockDriver {
 public:
  static constexpr std::size_t kLogCapacity = 1 << 16;
  static constexpr std::size_t kVoiceCapacity = 1 << 16;

  MotionClockDriver(double sample_rate, const Patch& patch_in) : patch(patch_in) {
    log.reserve(kLogCapacity);
    voice_note.assign(kVoiceCapacity, 0);
    voice_clock.assign(kVoiceCapacity, 0);
    voice_active.assign(kVoiceCapacity, false);
    frames.reserve(kLogCapacity);
    clock.Prepare(sample_rate);
    clock.Configure(patch.performance, patch.rhythm);
    clock.Reset();
  }

  // Plays `total` samples in host blocks of `block`, applying the key events at their samples.
  // With `host_start` finite, the host transport plays from that beat at sample 0 with host tempo
  // sync on; otherwise the host gives no position.
  void Run(std::int64_t total, int block, std::span<const KeyEvent> keys, double host_start = NAN) {
    const std::int64_t end = now + total;
    std::size_t next_key = 0;
    while (now < end) {
      const std::int64_t block_end = std::min<std::int64_t>(end, now + block);
      clock.Configure(patch.performance, patch.rhythm);
      if (std::isfinite(host_start)) {
        const double bpm = clock.performance.bpm;
        clock.SetHostBeat(host_start + static_cast<double>(now) * bpm / (60.0 * clock.sample_rate));
      } else {
        clock.host_beat_valid = false;
      }
      SyncHeldNotes();
      clock.SetSequenceRunning(sequence_running &&
                               clock.performance.mode == PerformanceMode::Sequence);
      while (next_key < keys.size() && keys[next_key].sample < block_end) {
        const KeyEvent& key = keys[next_key++];
        RenderStretch(std::max<std::int64_t>(key.sample - now, 0));
        ApplyKey(key);
        SyncHeldNotes();
      }
      RenderStretch(block_end - now);
    }
  }

  // Plays one stretch of samples between events through the clock.
  void RenderStretch(std::int64_t samples) { clock.RenderRange(samples, *this); }

  // The clock's sink.
  void ReleaseSlot(std::size_t i) {
    for (std::size_t k = 0; k < clock.clocks[i].sounding; ++k) {
      Release(slots[i][k]);
      slots[i][k] = 0;
    }
  }

  void StartStep(std::size_t i, const MotionClock::StepNotes& notes) {
    for (std::size_t k = 0; k < notes.count; ++k) {
      Release(slots[i][k]);
      slots[i][k] = Start(notes.note[k], notes.level, i);
    }
  }

  void Render(std::int64_t, std::int64_t span) {
    frames.push_back({now, clock.frame});
    now += span;
  }

  std::vector<NoteLogEntry> Ons() const { return Select(true); }
  std::vector<NoteLogEntry> Offs() const { return Select(false); }

  // The frame the engine was given for the stretch that contains `sample`.
  const RhythmFrame& FrameAt(std::int64_t sample) const {
    const auto it = std::upper_bound(
        frames.begin(), frames.end(), sample,
        [](std::int64_t s, const FrameLogEntry& entry) { return s < entry.sample; });
    return std::prev(it)->frame;
  }

  Patch patch;
  MotionClock clock;
  bool sequence_running = false;
  std::int64_t now = 0;
  std::vector<NoteLogEntry> log;

 private:
  struct FrameLogEntry {
    std::int64_t sample = 0;
    RhythmFrame frame;
  };

  std::uint32_t Start(std::uint8_t note, float velocity, std::size_t step_clock) {
    const std::uint32_t id = next_voice++;
    voice_note[id] = note;
    voice_clock[id] = step_clock;
    voice_active[id] = true;
    log.push_back({now, true, note, velocity, step_clock});
    return id;
  }

  void Release(std::uint32_t id) {
    if (id == 0 || !voice_active[id]) return;
    voice_active[id] = false;
    log.push_back({now, false, voice_note[id], 0.0f, voice_clock[id]});
  }

  void ApplyKey(const KeyEvent& key) {
    if (key.down) {
      press_order[key.note] = ++press_counter;
    } else {
      press_order[key.note] = 0;
    }
  }

  void SyncHeldNotes() {
    std::array<HeldRhythmNote, 128> held{};
    std::size_t count = 0;
    for (std::size_t note = 0; note < 128; ++note) {
      if (press_order[note] != 0) {
        held[count++] = {static_cast<std::uint8_t>(note), press_order[note]};
      }
    }
    clock.SetHeldNotes(std::span(held).first(count), -1);
  }

  std::vector<NoteLogEntry> Select(bool on) const {
    std::vector<NoteLogEntry> selected;
    for (const NoteLogEntry& entry : log) {
      if (entry.on == on) selected.push_back(entry);
    }
    return selected;
  }

  std::array<std::array<std::uint32_t, 128>, kStepClockCount> slots{};
  std::vector<std::uint8_t> voice_note;
  std::vector<std::size_t> voice_clock;
  std::vector<bool> voice_active;
  std::uint32_t next_voice = 1;
  std::array<std::uint64_t, 128> press_order{};
  std::uint64_t press_counter = 0;
  std::vector<FrameLogEntry> frames;
};

}  // namespace vantorel::dsp::clock_testing
