#include "dsp/motion_clock.h"

#include <algorithm>
#include <cmath>

namespace vantorel::dsp {
namespace {

constexpr double kMaxSwing = 0.49;
constexpr double kDefaultGate = 0.72;
constexpr double kMinGate = 0.05;

// Non-negative remainder, also for negative step indices.
std::int64_t Wrap(std::int64_t k, std::int64_t n) {
  const std::int64_t r = k % n;
  return r < 0 ? r + n : r;
}

// Rates other than quarter to thirty-second notes would put steps at no beat at all (a rate of 0
// divides by zero), so they play as sixteenths, as the patch rules keep them.
double StepRate(std::uint8_t rate) {
  return rate == 1 || rate == 2 || rate == 4 || rate == 8 ? rate : 4.0;
}

// A swing of 1 or more would give steps of no or negative length.
double StepSwing(float swing) {
  return std::isfinite(swing) ? std::clamp(static_cast<double>(swing), 0.0, kMaxSwing) : 0.0;
}

double StepGate(float gate) {
  return std::isfinite(gate) ? std::clamp(static_cast<double>(gate), kMinGate, 1.0) : kDefaultGate;
}

// A NaN setting would otherwise count as changed on every block and restart its clock forever.
bool SameFloat(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameTiming(const RhythmModule& a, const RhythmModule& b) {
  return a.present == b.present && a.enabled == b.enabled && a.id == b.id && a.notes == b.notes &&
         a.length == b.length && a.rate == b.rate && a.pattern_direction == b.pattern_direction &&
         a.note_direction == b.note_direction && a.octaves == b.octaves &&
         SameFloat(a.swing, b.swing);
}

bool SameOutput(const RhythmModule& a, const RhythmModule& b) {
  if (!SameFloat(a.level, b.level) || !SameFloat(a.gate, b.gate)) return false;
  for (std::size_t s = 0; s < kRhythmStepCount; ++s) {
    if (a.step[s].enabled != b.step[s].enabled || !SameFloat(a.step[s].value, b.step[s].value)) {
      return false;
    }
  }
  return true;
}

bool SameSequenceTiming(const PerformanceParams& a, const PerformanceParams& b) {
  return a.mode == b.mode && a.bars == b.bars && SameFloat(a.swing, b.swing) &&
         a.sequence_length == b.sequence_length && a.sequence_rate == b.sequence_rate &&
         a.sequence_long_first == b.sequence_long_first;
}

float ClockBpm(float bpm) {
  return std::isfinite(bpm) ? std::clamp(bpm, 1.0f, 1000.0f) : 120.0f;
}

// Step indices stay far inside 64 bits: beats are bounded by the host limit and real playing time.
std::int64_t StepIndex(double steps) {
  return static_cast<std::int64_t>(std::clamp(steps, -1e15, 1e15));
}

}  // namespace

std::size_t PatternLength(const RhythmModule& module) {
  return std::min<std::size_t>(module.length, kRhythmStepCount);
}

std::size_t SequenceLength(const PerformanceParams& performance) {
  if (performance.sequence_length != 0) {
    return std::min<std::size_t>(performance.sequence_length, kSequenceStepCount);
  }
  if (performance.bars == 0) return 16;
  return 16 * std::min<std::size_t>(performance.bars, 8);
}

void MotionClock::Prepare(double rate) {
  sample_rate = std::isfinite(rate) ? std::max(rate, 1.0) : 48000.0;
  EmptyRecorders();
  Reset();
}

void MotionClock::Reset() {
  beat = 0.0;
  host_beat_valid = false;
  sequence_running = false;
  held_count = 0;
  chord_root = -1;
  frame = RhythmFrame{};
  for (StepClock& clock : clocks) {
    clock.next_step = 0.0;
    clock.gate_off = kNoBeat;
    clock.step = 0;
    clock.note_count = 0;
    clock.Restart();
  }
}

void MotionClock::Configure(const PerformanceParams& performance_params,
                            const RhythmParams& rhythm_params) {
  for (std::size_t i = 0; i < kRhythmModuleCount; ++i) {
    const RhythmModule& incoming = rhythm_params.modules[i];
    const RhythmModule& current = rhythm.modules[i];
    if (!SameTiming(incoming, current)) {
      clocks[i].Restart();
      recorders[i] = ArpRecorder{};
    } else if (!SameOutput(incoming, current)) {
      recorders[i] = ArpRecorder{};
    }
  }
  if (!SameSequenceTiming(performance_params, performance)) {
    clocks[kSequenceClockIndex].Restart();
  }
  performance = performance_params;
  rhythm = rhythm_params;
  performance.bpm = ClockBpm(performance_params.bpm);
}

void MotionClock::SetSequenceRunning(bool running) {
  if (running == sequence_running) return;
  sequence_running = running;
  // Without keys or a host position the free-running sequence starts from the top.
  if (running && held_count == 0 && !host_beat_valid) beat = 0.0;
  clocks[kSequenceClockIndex].Restart();
}

void MotionClock::SetHostBeat(double position) {
  if (!std::isfinite(position) || std::abs(position) > kMaxHostBeat) {
    host_beat_valid = false;
    return;
  }
  const double beats_per_sample = performance.bpm / (60.0 * sample_rate);
  // Within 2.1 samples the clock was in step with the host; anything else is a jump (a loop, a
  // relocation) or the first position, and the step clocks join the host's grid anew.
  if (!host_beat_valid || std::abs(position - beat) > 2.1 * beats_per_sample) RestartAll();
  beat = position;
  host_beat_valid = true;
}

void MotionClock::SetHeldNotes(std::span<const HeldRhythmNote> notes, int root) {
  const std::int32_t new_root = !notes.empty() && root >= 0 && root <= 127 ? root : -1;
  if (new_root != chord_root) {
    EmptyRecorders();
    chord_root = new_root;
  }
  const std::size_t n = std::min(notes.size(), kMaxHeldRhythmNotes);
  bool same = n == held_count;
  for (std::size_t k = 0; same && k < n; ++k) {
    const HeldRhythmNote in{std::min<std::uint8_t>(notes[k].note, 127), notes[k].order};
    same = in == held[k];
  }
  if (same) return;
  if (n > 0) {
    EmptyRecorders();
    // A chord repeat plays the whole held chord, so a changed chord cuts the sounding one.
    for (std::size_t i = 0; i < kRhythmModuleCount; ++i) {
      if (rhythm.modules[i].note_direction == NoteDirection::ChordRepeat) clocks[i].restart = true;
    }
  }
  const std::uint64_t old_count = held_count;
  held_count = n;
  for (std::size_t k = 0; k < n; ++k) {
    held[k] = {std::min<std::uint8_t>(notes[k].note, 127), notes[k].order};
  }
  // The first key of a phrase starts the pattern from its top, or on the host's grid where the
  // host stands.
  if (old_count == 0 && n > 0 && !sequence_running) {
    if (!host_beat_valid) beat = 0.0;
    RestartAll();
  }
}

bool MotionClock::Enabled(std::size_t index) const {
  if (index < kRhythmModuleCount) {
    const RhythmModule& module = rhythm.modules[index];
    return module.present && module.enabled;
  }
  return index == kSequenceClockIndex && performance.mode == PerformanceMode::Sequence;
}

StepGrid MotionClock::GridOf(std::size_t index) const {
  if (index < kRhythmModuleCount) {
    const RhythmModule& module = rhythm.modules[index];
    return {StepRate(module.rate), StepSwing(module.swing), StepGate(module.gate)};
  }
  const double rate = performance.sequence_length == 0 ? 4.0 : StepRate(performance.sequence_rate);
  const double swing = StepSwing(performance.swing);
  return {rate, performance.sequence_long_first ? -swing : swing, StepGate(performance.gate)};
}

std::size_t MotionClock::StepPosition(std::size_t index, std::int64_t step) const {
  if (index >= kRhythmModuleCount) {
    const auto length = static_cast<std::int64_t>(SequenceLength(performance));
    return length < 2 ? 0 : static_cast<std::size_t>(Wrap(step, length));
  }
  const RhythmModule& module = rhythm.modules[index];
  const auto length = static_cast<std::int64_t>(PatternLength(module));
  if (length < 2) return 0;
  switch (module.pattern_direction) {
    case PatternDirection::Reverse:
      return static_cast<std::size_t>(length - 1 - Wrap(step, length));
    case PatternDirection::Bounce: {
      // The end steps play once per sweep.
      const std::int64_t w = Wrap(step, 2 * length - 2);
      return static_cast<std::size_t>(w < length ? w : 2 * length - 2 - w);
    }
    case PatternDirection::Random: {
      const std::uint64_t h =
          SplitMix64Mix(static_cast<std::uint64_t>(step) + 127ULL * std::uint64_t{module.id});
      return static_cast<std::size_t>(h % static_cast<std::uint64_t>(length));
    }
    default:
      return static_cast<std::size_t>(Wrap(step, length));
  }
}

void MotionClock::Align(std::size_t index) {
  if (index >= kStepClockCount) return;
  const StepGrid grid = GridOf(index);
  StepClock& clock = clocks[index];
  // Step indices are tied to the absolute beat, so clocks of one rate fire together and a
  // pattern follows the timeline rather than the key press.
  const double pair = 2.0 / grid.rate;
  const std::int64_t q = StepIndex(std::floor(beat / pair));
  const double pair_start = static_cast<double>(q) * 2.0 * (1.0 / grid.rate);
  const double odd_start = pair_start + (1.0 - grid.swing) / grid.rate;
  if (beat <= pair_start + kBeatTolerance) {
    clock.next_step = pair_start;
    clock.step = 2 * q;
  } else if (beat <= odd_start + kBeatTolerance) {
    clock.next_step = odd_start;
    clock.step = 2 * q + 1;
  } else {
    clock.next_step = pair_start + pair;
    clock.step = 2 * q + 2;
  }
  clock.gate_off = kNoBeat;
  clock.note_count = 0;
}

MotionClock::StepNotes MotionClock::Trigger(std::size_t index) {
  StepNotes result{};
  if (index >= kStepClockCount) return result;
  StepClock& clock = clocks[index];
  const std::size_t pos = StepPosition(index, clock.step);
  if (index < kRhythmModuleCount) {
    const RhythmModule& module = rhythm.modules[index];
    frame.playhead[index] = static_cast<std::int32_t>(pos);
    frame.running[index] = true;
    const RhythmStep& step = module.step[pos];
    float value = step.enabled ? step.value * module.level : 0.0f;
    if (!std::isfinite(value)) value = 0.0f;
    frame.value[index] = value;
    if (module.notes && value > 0.0f) {
      result.level = std::min(value, 1.0f);
      const std::uint64_t c = clock.note_count++;
      if (module.note_direction == NoteDirection::ChordRepeat) {
        RepeatChord(module, c, result);
      } else {
        result.note[0] = OrderedNote(module, c);
        result.count = 1;
      }
    }
    // Every step of an arpeggiator is recorded, rests included, so a capture keeps its rhythm.
    if (module.notes && module.note_direction != NoteDirection::ChordRepeat) {
      RecordArpStep(index, {index, result.count > 0, result.note[0], result.level});
    }
  } else {
    frame.playhead[index] = static_cast<std::int32_t>(pos);
    const SequenceStep& step = performance.step[pos];
    if (step.enabled && step.velocity != 0) {
      // The step's note is a signed offset from the root.
      result.note[0] = static_cast<std::uint8_t>(std::clamp(step.note + RootNote(), 0, 127));
      result.count = 1;
      result.level = static_cast<float>(std::min<int>(step.velocity, 127)) / 127.0f;
    }
  }
  // The gate is a share of the step's own swung length.
  const StepGrid grid = GridOf(index);
  const bool odd = clock.step % 2 != 0;
  const double duration = (odd ? 1.0 + grid.swing : 1.0 - grid.swing) / grid.rate;
  clock.gate_off = clock.next_step + duration * grid.gate;
  clock.next_step += duration;
  clock.step += 1;
  return result;
}

void MotionClock::RestartAll() {
  for (StepClock& clock : clocks) {
    clock.Restart();
  }
}

void MotionClock::EmptyRecorders() {
  for (ArpRecorder& recorder : recorders) recorder = ArpRecorder{};
}

}  // namespace vantorel::dsp
