/*
 * Records each arpeggiator step the motion clock fires into a per-module ring of 128 steps, and
 * turns the latest cycle into a step sequence. The first step into an empty recorder fixes the
 * capture header: module id, rate, gate, swing, randomness and the cycle length from ArpCycle.
 * Later steps only refresh the root and fill the ring. CaptureArp copies the newest steps, up to
 * one cycle, in playing order. ApplyArpCapture writes them into the patch's performance sequence.
 */
#include "dsp/arpeggio_capture.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dsp/motion_clock.h"

namespace vantorel::dsp {
namespace {

// The steps after which an arpeggio's pattern and its notes meet again at their starts.
std::uint64_t ArpCycle(const MotionClock& clock, std::size_t index, bool random) {
  const RhythmModule& module = clock.rhythm.modules[index];
  const std::uint64_t length = PatternLength(module);
  const bool bounce = module.pattern_direction == PatternDirection::Bounce;
  // Bounce walks forward and back without repeating its ends, so a length of 4 gives 6 steps; the
  // period is at least 1.
  const std::uint64_t period =
      std::max<std::uint64_t>(length > 1 && bounce ? 2 * length - 2 : length, 1);
  // Random walks and random notes never repeat; a capture of them is one period frozen.
  if (random) return period;
  // Counts the steps in one period that sound, being enabled with a positive value times level;
  // only these advance the note.
  std::uint64_t sounding = 0;
  for (std::uint64_t k = 0; k < period; ++k) {
    const RhythmStep& step = module.step[clock.StepPosition(index, static_cast<std::int64_t>(k))];
    if (step.enabled && step.value * module.level > 0.0f) ++sounding;
  }
  // A note pass covers every held note in every octave; UpDown drops its repeated ends, so 3 notes
  // over 2 octaves gives 10.
  std::uint64_t pass = clock.held_count * std::uint64_t{module.octaves};
  if (pass > 1 && module.note_direction == NoteDirection::UpDown) pass = 2 * pass - 2;
  if (sounding == 0 || pass == 0) return period;
  // Repeats when whole periods hold whole passes. Example: period 8 with 6 sounding steps and a
  // pass of 4 gives gcd 2 and 16 steps, which is 12 notes or 3 passes.
  return period * (pass / std::gcd(pass, sounding));
}

std::uint8_t CapturedVelocity(float level) {
  // Maps level 0..1 to velocity at least 1, so a captured note is never silent; 0.5 gives 64, and
  // a non-finite level gives 1.
  const double scaled = std::round(static_cast<double>(level) * 127.0);
  return static_cast<std::uint8_t>(std::isfinite(scaled) ? std::clamp(scaled, 1.0, 127.0) : 1.0);
}

}  // namespace

void MotionClock::RecordArpStep(std::uint64_t module_index, const RhythmNoteEvent& event) {
  if (module_index >= kRhythmModuleCount) return;
  ArpRecorder& recorder = recorders[module_index];
  ArpCapture& capture = recorder.capture;
  // The header is set only by the first step into an empty recorder.
  if (recorder.filled == 0) {
    const RhythmModule& module = rhythm.modules[module_index];
    capture.module_id = module.id;
    capture.rate = module.rate;
    capture.gate = module.gate;
    capture.swing = module.swing;
    capture.random = module.pattern_direction == PatternDirection::Random ||
                     module.note_direction == NoteDirection::Random;
    std::uint64_t cycle = ArpCycle(*this, module_index, capture.random);
    // A whole number of swing pairs, so the replayed sequence keeps the swing's phase.
    if (module.swing > 0.0f && cycle % 2 != 0) cycle *= 2;
    // A cycle over 128 is capped and flagged: 200 becomes 128 with truncated set.
    capture.truncated = cycle > kArpCaptureSteps;
    capture.cycle_length = std::min<std::uint64_t>(cycle, kArpCaptureSteps);
  }
  // The root is refreshed on every step, so the capture holds the latest one.
  capture.root = RootNote();
  capture.step[recorder.write_index % kArpCaptureSteps] = {
      event.has_note, event.has_note ? event.note : std::uint8_t{0},
      event.has_note ? CapturedVelocity(event.level) : std::uint8_t{0}};
  // The ring wraps after 128 steps, and filled stops at 128.
  recorder.write_index = (recorder.write_index + 1) % kArpCaptureSteps;
  recorder.filled = std::min<std::uint64_t>(recorder.filled + 1, kArpCaptureSteps);
  // Keeps the module's clock step for CaptureArp's swing phase.
  recorder.last_step = clocks[module_index].step;
}

ArpCapture MotionClock::CaptureArp(std::uint64_t module_index) const {
  // Chord repeat modules give the empty capture.
  if (module_index >= kRhythmModuleCount ||
      rhythm.modules[module_index].note_direction == NoteDirection::ChordRepeat) {
    return ArpCapture{};
  }
  const ArpRecorder& recorder = recorders[module_index];
  ArpCapture result = recorder.capture;
  // The steps are rebuilt oldest first rather than in ring order.
  result.step = {};
  result.count = std::min(recorder.capture.cycle_length, recorder.filled);
  for (std::uint64_t j = 0; j < result.count; ++j) {
    // With write_index 5 and count 8, the slots are 125, 126, 127, then 0 to 4.
    const std::uint64_t slot =
        (recorder.write_index + kArpCaptureSteps - result.count + j) % kArpCaptureSteps;
    result.step[j] = recorder.capture.step[slot];
  }
  // The first captured step is odd when the latest one plus the count is even; with a positive
  // swing the odd step of a pair is the long one.
  result.long_first = (recorder.last_step + static_cast<std::int64_t>(result.count)) % 2 == 0;
  return result;
}

bool ApplyArpCapture(Patch& patch, std::uint64_t module_index, const ArpCapture& capture) {
  if (module_index >= kRhythmModuleCount) return false;
  // A count outside 1..128 is refused.
  if (capture.count < 1 || capture.count > kArpCaptureSteps) return false;
  RhythmModule& module = patch.rhythm.modules[module_index];
  // Every check runs before any write, so a refusal leaves the patch unchanged.
  if (!module.present || !module.notes || module.id != capture.module_id ||
      module.note_direction == NoteDirection::ChordRepeat) {
    return false;
  }
  const auto captured = std::span(capture.step).first(capture.count);
  if (std::none_of(captured.begin(), captured.end(),
                   [](const CapturedStep& step) { return step.has_note; })) {
    return false;
  }
  PerformanceParams& performance = patch.performance;
  // Steps past the count become rests with offset 0 and velocity 100, so none of the old sequence
  // remains.
  performance.step.fill(SequenceStep{false, 0, 100});
  for (std::size_t j = 0; j < captured.size(); ++j) {
    // Notes are stored as offsets from the root, so a held key transposes the replay.
    performance.step[j] = {captured[j].has_note,
                           static_cast<std::int8_t>(captured[j].note - capture.root),
                           captured[j].velocity};
  }
  performance.sequence_length = static_cast<std::uint8_t>(capture.count);
  performance.sequence_rate = capture.rate;
  performance.sequence_root = capture.root;
  performance.sequence_long_first = capture.long_first;
  performance.gate = capture.gate;
  performance.swing = capture.swing;
  // The fewest bars, doubling from 1, that hold the count at 16 steps a bar: 40 steps give 4 bars.
  std::uint8_t bars = 1;
  while (16u * bars < capture.count) bars *= 2;
  performance.bars = bars;
  performance.mode = PerformanceMode::Sequence;
  module.notes = false;
  return true;
}

}  // namespace vantorel::dsp
