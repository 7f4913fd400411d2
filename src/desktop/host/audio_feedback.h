#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/arpeggio_capture.h"
#include "dsp/instrument_engine.h"

namespace vantorel::desktop {

inline constexpr std::size_t kKeyChannelCount = 16;
inline constexpr std::size_t kKeyNoteCount = 128;

// The keys the audio thread holds, for the on-screen keyboard: a velocity byte per held key (0 =
// up) and the last on-screen event sequence the audio thread had taken when it made the snapshot.
struct KeyFeedback {
  std::array<std::array<std::uint8_t, kKeyNoteCount>, kKeyChannelCount> velocity{};
  std::uint64_t sequence = 0;
};

// An answered arpeggio capture request: the request word it answers and the capture.
struct ArpCaptureFeedback {
  std::uint64_t request = 0;
  dsp::ArpCapture capture{};
};

// The processing load as the editor shows it.
struct PerformanceStats {
  float averageLoad = 0.0f;
  float peakLoad = 0.0f;
  std::uint64_t overruns = 0;
  std::int32_t blockSize = 0;
  bool callbackAlive = false;
};

// A held key's velocity 0..1 as the byte the keyboard state shows; a held key is never 0.
std::uint8_t VelocityByte(float velocity);

// Per-level maximum and OR of the clip flag: peaks of several renders read as one.
void FoldSignalPeaks(dsp::SignalPeaks& into, const dsp::SignalPeaks& from);

// The oscilloscope: one rendered sample in four, the newest 512 per channel. The audio thread
// writes, any reader copies; samples are relaxed atomics so a reader racing the writer sees old
// or new values, never torn ones.
class ScopeRing {
 public:
  static constexpr std::size_t kSize = 512;
  static constexpr std::uint32_t kDecimation = 4;

  void Push(float left, float right);
  void ResetDecimation() { decimation = 0; }
  // Newest samples, oldest first, then zeros.
  void CopyStereo(std::span<float> left, std::span<float> right) const;
  void CopyMono(std::span<float> mono) const;

 private:
  std::array<std::atomic<float>, kSize> left_{};
  std::array<std::atomic<float>, kSize> right_{};
  std::atomic<std::uint64_t> position{0};
  std::uint32_t decimation = 0;
};

// Processing time against audio time, published about every 0.1 s of audio under a sequence
// counter so a reader gets a consistent record or none.
class PerformanceMeter {
 public:
  static constexpr double kPublishSeconds = 0.1;
  static constexpr double kMinStaleSeconds = 0.5;

  // Prepare: nothing published, the block size is the maximum block size.
  void Reset(int maxBlock);
  // Release and offline blocks: the readers see the callback as not running.
  void MarkNotAlive();
  void ClearAccumulators();
  // One real-time block of `samples` that took `elapsed` seconds.
  void Record(double elapsed, int samples, double sampleRate, std::int64_t nowTicks);
  PerformanceStats Read(double sampleRate, std::int64_t nowTicks, double ticksPerSecond) const;
  bool Alive() const { return alive.load(std::memory_order_acquire) != 0; }

 private:
  void Publish(float average, float peak, std::uint64_t overrunCount, std::int32_t size,
               std::int64_t publication, bool isAlive);

  std::atomic<std::uint32_t> sequence{0};
  std::atomic<float> averageLoad{0.0f};
  std::atomic<float> peakLoad{0.0f};
  std::atomic<std::uint64_t> overruns{0};
  std::atomic<std::int32_t> blockSize{0};
  std::atomic<std::uint8_t> alive{0};
  std::atomic<std::int64_t> lastPublication{0};
  // Audio thread only.
  double elapsedSum = 0.0;
  double budgetSum = 0.0;
  float peakSum = 0.0f;
  std::uint64_t overrunCount = 0;
};

}  // namespace vantorel::desktop
