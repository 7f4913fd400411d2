/*
 * Moves audio-thread measurements to other threads without locks: a decimated stereo ring for the
 * scope, and a load meter published under a sequence counter. Push and Record run on the audio
 * thread. The Copy methods and Read may run on any thread, relying on release stores paired with
 * acquire loads. Velocity bytes and peak folding are small helpers for the same hand-off.
 */
#include "desktop/host/audio_feedback.h"

#include <algorithm>
#include <cmath>

namespace vantorel::desktop {

std::uint8_t VelocityByte(float velocity) {
  // Non-finite input becomes 1, and the result is clamped to 1..127. So 0.5 rounds 63.5 to 64, and
  // 0 or a negative velocity still gives 1.
  const float scaled = std::isfinite(velocity) ? std::round(velocity * 127.0f) : 1.0f;
  return static_cast<std::uint8_t>(std::clamp(scaled, 1.0f, 127.0f));
}

void FoldSignalPeaks(dsp::SignalPeaks& into, const dsp::SignalPeaks& from) {
  for (std::size_t i = 0; i < into.sources.size(); ++i) {
    // Index by index over into's sources, so folding several renders in any order gives the same
    // result.
    into.sources[i] = std::max(into.sources[i], from.sources[i]);
  }
  into.left = std::max(into.left, from.left);
  into.right = std::max(into.right, from.right);
  into.clipped = into.clipped || from.clipped;
}

void ScopeRing::Push(float left, float right) {
  // Only every fourth call stores: the counter runs 1, 2, 3, and at 4 it resets and writes.
  if (++decimation < kDecimation) return;
  decimation = 0;
  const std::uint64_t at = position.load(std::memory_order_relaxed);
  left_[at].store(left, std::memory_order_relaxed);
  right_[at].store(right, std::memory_order_relaxed);
  // The mask wraps the index because kSize is a power of two. The release store makes both samples
  // visible before a reader's acquire load can see the new position.
  position.store((at + 1) & (kSize - 1), std::memory_order_release);
}

void ScopeRing::CopyStereo(std::span<float> left, std::span<float> right) const {
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  const std::size_t count = std::min(n, kSize);
  const std::uint64_t at = position.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) {
    // position is the next slot to write, so the newest count samples sit just behind it. With at
    // = 10 and count = 512, k runs 10..511 and then 0..9, oldest first.
    const std::size_t k = (at + kSize - count + i) & (kSize - 1);
    left[i] = left_[k].load(std::memory_order_relaxed);
    right[i] = right_[k].load(std::memory_order_relaxed);
  }
  // A span longer than kSize gets zeros after the copied samples.
  std::fill(left.begin() + static_cast<std::ptrdiff_t>(count), left.end(), 0.0f);
  std::fill(right.begin() + static_cast<std::ptrdiff_t>(count), right.end(), 0.0f);
}

void ScopeRing::CopyMono(std::span<float> mono) const {
  const std::size_t count = std::min(mono.size(), kSize);
  const std::uint64_t at = position.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = (at + kSize - count + i) & (kSize - 1);
    // Mono is the average of the two channels.
    mono[i] = 0.5f * (left_[k].load(std::memory_order_relaxed) +
                      right_[k].load(std::memory_order_relaxed));
  }
  std::fill(mono.begin() + static_cast<std::ptrdiff_t>(count), mono.end(), 0.0f);
}

void PerformanceMeter::Publish(float average, float peak, std::uint64_t overrunTotal,
                               std::int32_t size, std::int64_t publication, bool isAlive) {
  // The counter is odd while fields change; Read rejects an odd value, or a counter that moved
  // while it was reading.
  sequence.fetch_add(1, std::memory_order_acq_rel);
  std::atomic_thread_fence(std::memory_order_release);
  averageLoad.store(average, std::memory_order_relaxed);
  peakLoad.store(peak, std::memory_order_relaxed);
  overruns.store(overrunTotal, std::memory_order_relaxed);
  blockSize.store(size, std::memory_order_relaxed);
  lastPublication.store(publication, std::memory_order_relaxed);
  alive.store(isAlive ? 1 : 0, std::memory_order_release);
  sequence.fetch_add(1, std::memory_order_release);
}

void PerformanceMeter::Reset(int maxBlock) {
  // Published with alive false, so readers see the callback as stopped until Record publishes
  // again. The overrun total restarts at 0.
  Publish(0.0f, 0.0f, 0, maxBlock, 0, false);
  ClearAccumulators();
  overrunCount = 0;
}

void PerformanceMeter::MarkNotAlive() {
  // Changes only the flag, outside the sequence counter, so the next Read sees it without a new
  // publication.
  alive.store(0, std::memory_order_release);
}

void PerformanceMeter::ClearAccumulators() {
  elapsedSum = 0.0;
  budgetSum = 0.0;
  peakSum = 0.0f;
}

void PerformanceMeter::Record(double elapsed, int samples, double sampleRate,
                              std::int64_t nowTicks) {
  // Blocks with no samples or no valid rate are ignored, so the budget is never zero.
  if (samples < 1 || !(sampleRate > 0.0)) return;
  // The budget is the audio time the block covers: 256 samples at 48000 Hz give about 5.33 ms, and
  // an elapsed time of 2.67 ms gives a load of 0.5.
  const double budget = samples / sampleRate;
  const double load = elapsed / budget;
  elapsedSum += elapsed;
  budgetSum += budget;
  peakSum = std::max(peakSum, static_cast<float>(load));
  // overrunCount keeps growing across publications; only Reset clears it.
  if (elapsed > budget) ++overrunCount;
  // At 256 samples and 48000 Hz, the 19th block reaches 0.1 s (19 × 5.33 ms) and publishes. The
  // average is total time over total budget, and the block size reported is the last block's.
  if (budgetSum < kPublishSeconds) return;
  Publish(static_cast<float>(elapsedSum / budgetSum), peakSum, overrunCount, samples, nowTicks,
          true);
  ClearAccumulators();
}

PerformanceStats PerformanceMeter::Read(double sampleRate, std::int64_t nowTicks,
                                        double ticksPerSecond) const {
  const std::uint32_t before = sequence.load(std::memory_order_acquire);
  // While a write is in progress, a default record with callbackAlive false is returned.
  if ((before & 1u) != 0) return {};
  const bool isAlive = alive.load(std::memory_order_acquire) != 0;
  PerformanceStats stats;
  stats.averageLoad = averageLoad.load(std::memory_order_relaxed);
  stats.peakLoad = peakLoad.load(std::memory_order_relaxed);
  stats.overruns = overruns.load(std::memory_order_relaxed);
  stats.blockSize = blockSize.load(std::memory_order_relaxed);
  const std::int64_t publication = lastPublication.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  // If the counter moved, the fields may mix two publications, so nothing is returned.
  if (sequence.load(std::memory_order_relaxed) != before) return {};
  // A callback that stopped publishing counts as stopped once two blocks or half a second passed.
  const double since = static_cast<double>(nowTicks - publication) / ticksPerSecond;
  // For example, 4096 samples at 44100 Hz give about 0.19 s, so the 0.5 s floor applies.
  const double limit = sampleRate > 0.0
                           ? std::max(2.0 * stats.blockSize / sampleRate, kMinStaleSeconds)
                           : kMinStaleSeconds;
  stats.callbackAlive = isAlive && since <= limit;
  return stats;
}

}  // namespace vantorel::desktop
