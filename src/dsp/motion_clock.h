#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/arpeggio_capture.h"
#include "dsp/arpeggio_notes.h"
#include "dsp/patch.h"
#include "dsp/rhythm_frame.h"

namespace vantorel::dsp {

inline constexpr std::size_t kMaxHeldRhythmNotes = 128;
// Beats further from zero than this are not a usable host position.
inline constexpr double kMaxHostBeat = 1e9;
// A gate end or step beyond this many beats stands for none.
inline constexpr double kNoBeat = 1e30;
// Positions within this many beats count as the same moment, so float sums of block lengths do
// not push a step onto the sample after its own.
inline constexpr double kBeatTolerance = 1e-10;

// The grid one step clock walks: steps come in pairs of 2 / rate beats, the even step lasting
// (1 - swing) / rate and the odd one (1 + swing) / rate.
struct StepGrid {
  double rate = 4.0;   // steps per beat
  double swing = 0.0;  // negative: the first step of a pair is the long one
  double gate = 0.72;  // fraction of its step a note sounds
};

// One step clock: a rhythm module's, or the sequence's.
struct StepClock {
  double next_step = 0.0;        // beat at which the next step fires
  double gate_off = kNoBeat;     // beat at which the current step's notes end
  std::int64_t step = 0;         // index of the next step on this clock's grid, counted from beat 0
  std::uint64_t note_count = 0;  // note steps since the last alignment: the arpeggio position
  std::uint8_t sounding = 0;     // voices the audio host holds for this clock (its own bookkeeping)
  bool restart = false;          // stop the voices and clear the outputs before running again
  bool align = true;             // put the clock on the beat grid before running again

  // Starts the clock over: its voices stop and it joins the beat grid anew.
  void Restart() {
    restart = true;
    align = true;
  }
};

// The beat clock behind the arpeggiators, rhythm modules and step sequence. It starts no voices
// itself: the audio host drives it pass by pass, starts and releases the notes it returns, hands
// `frame` to the engine and advances `beat` by the samples it renders. Everything here runs on the
// audio thread, so nothing allocates, locks or throws, and every argument is brought into range.
class MotionClock {
 public:
  // The notes one fired step starts, all at one velocity.
  struct StepNotes {
    std::array<std::uint8_t, kMaxHeldRhythmNotes> note{};
    std::uint64_t count = 0;
    float level = 0.0f;  // velocity 0..1
  };

  MotionClock() = default;

  void Prepare(double rate);
  void Reset();
  void Configure(const PerformanceParams& performance_params, const RhythmParams& rhythm_params);
  void SetSequenceRunning(bool running);
  void SetHostBeat(double position);
  void SetHeldNotes(std::span<const HeldRhythmNote> notes, int root);

  // Whether step clock `index` may run: module `index` is present and enabled, or for the
  // sequence, the performance mode plays it.
  bool Enabled(std::size_t index) const;
  // Puts the step clock on the first step boundary at or after `beat`.
  void Align(std::size_t index);
  // Fires the current step of the clock and advances it.
  StepNotes Trigger(std::size_t index);

  // Plays `count` samples: fires and releases the step clocks on their exact samples and hands
  // the stretches between them to the sink. The sink provides
  //   void ReleaseSlot(std::size_t index);  // let go of the notes clock `index` started last
  //   void StartStep(std::size_t index, const StepNotes& notes);  // start the notes of a step
  //   void Render(std::int64_t offset, std::int64_t span);  // `span` samples with `frame`
  // The audio host renders the engine through it, so every block size lands steps alike.
  template <typename Sink>
  void RenderRange(std::int64_t count, Sink& sink);

  // Note choice from the held keys.
  std::uint8_t RootNote() const;
  std::uint8_t OrderedNote(const RhythmModule& module, std::uint64_t note_count) const;
  void RepeatChord(const RhythmModule& module, std::uint64_t note_count, StepNotes& result) const;

  // Arpeggio recording and capture.
  void RecordArpStep(std::uint64_t module_index, const RhythmNoteEvent& event);
  ArpCapture CaptureArp(std::uint64_t module_index) const;

  // The grid of step clock `index` and the index into its steps for step index `step`.
  StepGrid GridOf(std::size_t index) const;
  std::size_t StepPosition(std::size_t index, std::int64_t step) const;

  std::array<ArpRecorder, kRhythmModuleCount> recorders{};
  double sample_rate = 48000.0;
  double beat = 0.0;
  bool host_beat_valid = false;
  bool sequence_running = false;
  PerformanceParams performance{};
  RhythmParams rhythm{};
  std::array<StepClock, kStepClockCount> clocks{};
  std::array<HeldRhythmNote, kMaxHeldRhythmNotes> held{};
  std::uint64_t held_count = 0;
  std::int32_t chord_root = -1;
  RhythmFrame frame{};

 private:
  void RestartAll();
  void EmptyRecorders();
};

template <typename Sink>
void MotionClock::RenderRange(std::int64_t count, Sink& sink) {
  // A step due within this many beats of the clock counts as due now (rounding of the running
  // beat); a clock more than kNoPendingBeat away has nothing pending.
  constexpr double kDueTolerance = 1e-10;
  constexpr double kNoPendingBeat = 5e29;
  const auto running = [this](std::size_t index) {
    return Enabled(index) && (held_count > 0 || (index == kSequenceClockIndex && sequence_running));
  };
  std::int64_t done = 0;
  while (done < count) {
    for (std::size_t index = 0; index < kStepClockCount; ++index) {
      StepClock& clock = clocks[index];
      const bool active = running(index);
      if (clock.restart || !active) {
        sink.ReleaseSlot(index);
        clock.sounding = 0;
        clock.restart = false;
        if (index < kRhythmModuleCount) {
          frame.value[index] = 0.0f;
          frame.running[index] = false;
        }
        frame.playhead[index] = -1;
        if (!active) continue;
      }
      if (clock.align) {
        Align(index);
        clock.align = false;
      }
      if (clock.gate_off <= beat + kDueTolerance) {
        sink.ReleaseSlot(index);
        clock.sounding = 0;
        clock.gate_off = kNoBeat;
        if (index < kRhythmModuleCount) frame.value[index] = 0.0f;
      }
      if (clock.next_step <= beat + kDueTolerance) {
        sink.ReleaseSlot(index);
        clock.sounding = 0;
        const StepNotes notes = Trigger(index);
        sink.StartStep(index, notes);
        clock.sounding = static_cast<std::uint8_t>(notes.count);
      }
    }

    const std::int64_t remaining = count - done;
    std::int64_t span = remaining;
    const double samples_per_beat = sample_rate * 60.0 / performance.bpm;
    for (std::size_t index = 0; index < kStepClockCount; ++index) {
      const bool counts =
          index < kRhythmModuleCount ? held_count > 0 && Enabled(index) : running(index);
      if (!counts) continue;
      const StepClock& clock = clocks[index];
      const double distance = std::min(clock.next_step, clock.gate_off) - beat;
      if (distance < kNoPendingBeat) {
        const double due = std::ceil(distance * samples_per_beat - 1e-7);
        if (std::isfinite(due)) {
          span = std::min(span, static_cast<std::int64_t>(
                                    std::clamp(due, 1.0, static_cast<double>(remaining))));
        }
      }
    }

    sink.Render(done, span);
    if (held_count > 0 || (sequence_running && Enabled(kSequenceClockIndex)) || host_beat_valid) {
      beat += static_cast<double>(span) * performance.bpm / (sample_rate * 60.0);
    }
    done += span;
  }
}

// Steps a module walks: its `length`, kept within the 64 steps a module holds.
std::size_t PatternLength(const RhythmModule& module);
// The steps a sequence walks: its `sequence_length`, or 16 per bar when that is 0.
std::size_t SequenceLength(const PerformanceParams& performance);

}  // namespace vantorel::dsp
