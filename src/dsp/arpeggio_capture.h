#pragma once

#include <array>
#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::dsp {

inline constexpr std::size_t kArpCaptureSteps = 128;

// One step an arpeggiator fired: a note, or a rest.
struct CapturedStep {
  bool has_note = false;
  std::uint8_t note = 0;      // 0 for a rest
  std::uint8_t velocity = 0;  // 1..127 for a note, 0 for a rest

  friend bool operator==(const CapturedStep&, const CapturedStep&) = default;
};

// What an arpeggiator played, frozen so it can become the patch's step sequence. A
// default-constructed capture is the empty capture.
struct ArpCapture {
  std::array<CapturedStep, kArpCaptureSteps> step{};
  std::uint64_t count = 0;
  // Steps after which the pattern and its notes repeat together, at most 128.
  std::uint64_t cycle_length = 0;
  std::uint32_t module_id = 0;
  std::uint8_t root = 60;
  std::uint8_t rate = 4;
  float gate = 0.72f;
  float swing = 0.0f;
  // The first captured step was the odd (second) step of its swing pair.
  bool long_first = false;
  // The module walks its steps or picks its notes at random, so it has no repeating cycle.
  bool random = false;
  // The cycle is longer than the 128 steps a capture holds.
  bool truncated = false;

  friend bool operator==(const ArpCapture&, const ArpCapture&) = default;
};

// The latest 128 steps one module's arpeggiator fired. A default-constructed recorder is empty.
struct ArpRecorder {
  ArpCapture capture;  // `step` is the ring; the header is set by the first recorded step
  std::uint64_t write_index = 0;
  std::uint64_t filled = 0;
  std::int64_t last_step = 0;
};

// One fired step of a module, as the motion clock hands it to the recorder.
struct RhythmNoteEvent {
  std::uint64_t module = 0;
  bool has_note = false;
  std::uint8_t note = 0;
  float level = 0.0f;  // velocity 0..1
};

// Writes a capture into the patch as its performance sequence, with the module's rate, gate, swing
// and root, and turns the module's notes output off. Returns false and leaves the patch unchanged
// when the capture does not fit the module (other module, chord repeat, nothing but rests).
bool ApplyArpCapture(Patch& patch, std::uint64_t module_index, const ArpCapture& capture);

}  // namespace vantorel::dsp
