// The motion clock runs on the audio thread, so driving it must never reach the heap. This binary
// replaces the global allocation functions with counting ones and plays every kind of step clock.

#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "dsp/motion_clock.h"
#include "dsp/motion_clock_driver.h"

using vantorel::testing::AllocationsDuring;

namespace vantorel::dsp {
namespace {

using clock_testing::KeyEvent;
using clock_testing::MotionClockDriver;

// Proves the counter sees the heap, so a zero count below means something; the volatile pointer
// keeps the new from being removed.
TEST(MotionClockAllocation, CounterSeesAnAllocation) {
  int* volatile kept = nullptr;
  EXPECT_EQ(AllocationsDuring([&] { kept = new int(3); }), 1u);
  delete kept;
}

TEST(MotionClockAllocation, DrivingEveryKindOfStepClockAllocatesNothing) {
  Patch patch;
  patch.performance.mode = PerformanceMode::Sequence;
  patch.performance.sequence_length = 12;
  for (std::size_t s = 0; s < 12; ++s) patch.performance.step[s] = {s % 3 != 2, -3, 90};
  const NoteDirection directions[] = {NoteDirection::Up,     NoteDirection::Down,
                                      NoteDirection::UpDown, NoteDirection::AsPlayed,
                                      NoteDirection::Random, NoteDirection::ChordRepeat};
  // The module index cycles through rates 1 to 8, one to four octaves, every direction listed and
  // swing 0 to 0.4, with notes off on every seventh module.
  for (std::size_t m = 0; m < kRhythmModuleCount; ++m) {
    RhythmModule& module = patch.rhythm.modules[m];
    module.present = true;
    module.id = static_cast<std::uint32_t>(m + 1);
    module.rate = static_cast<std::uint8_t>(1 << (m % 4));
    module.octaves = static_cast<std::uint8_t>(1 + m % 4);
    module.pattern_direction = static_cast<PatternDirection>(m % 4);
    module.note_direction = directions[m % 6];
    module.swing = 0.1f * static_cast<float>(m % 5);
    module.notes = m % 7 != 6;
  }
  // Built before counting, because the constructor reserves its vectors on the heap.
  auto driver = std::make_unique<MotionClockDriver>(44100.0, patch);
  driver->sequence_running = true;
  // The key at 70000 lies past the first run's 60000 samples, so it is never applied.
  const KeyEvent keys[] = {{100, 60},          {100, 67},          {5000, 64},  {30000, 60, false},
                           {30000, 64, false}, {30000, 67, false}, {40000, 55}, {70000, 72}};
  MotionClock& clock = driver->clock;
  const std::size_t counted = AllocationsDuring([&] {
    driver->Run(60000, 256, keys);
    driver->Run(30000, 1024, {}, 17.3);  // following a host position, with a jump
    // The host beat comes from the absolute sample, so starting from 3.0 drops the host 14.3 beats
    // back at the same sample.
    driver->Run(30000, 1024, {}, 3.0);
    const ArpCapture capture = clock.CaptureArp(0);
    Patch converted = driver->patch;
    ApplyArpCapture(converted, 0, capture);
    clock.Reset();
    clock.Prepare(96000.0);
  });
  EXPECT_EQ(counted, 0u);
  EXPECT_GT(driver->log.size(), 100u) << "the run played notes";
  // Staying below capacity shows the reserved log never had to grow, which would have counted as
  // an allocation.
  EXPECT_LT(driver->log.size(), MotionClockDriver::kLogCapacity);
}

}  // namespace
}  // namespace vantorel::dsp
