#pragma once

#include <cstddef>
#include <cstdint>
#include <experimental/simd>
#include <utility>

namespace vantorel::dsp {

inline constexpr std::uint64_t kDecimatorMaxTaps = 47;

// Designs the low-pass of a decimator by `factor` (already brought into 1..4) into `coefficients`
// and returns its tap count.
std::uint64_t DesignDecimatorFilter(std::uint32_t factor, float (&coefficients)[kDecimatorMaxTaps]);

// Low-pass FIR (windowed sinc) that brings `Channels` oversampled signals back to the base rate,
// arranged for a voice that renders whole runs: each channel's input is kept split by phase (the
// sub-sample's place inside its base sample), so the inputs that consecutive base samples read at
// one tap sit next to each other, and the outputs of a lane group of base samples come out side
// by side in the SIMD lanes. Summed in float, the two taps that share a coefficient (the filter is
// symmetric) added first, into four running sums so the additions do not wait on each other: the
// difference from an exact sum stays near 1e-7 of full scale. Pushing stores each input once; the
// rows move back to their start only when they fill up.
template <std::size_t Channels>
class FrameDecimator {
 public:
  using Lanes = std::experimental::native_simd<float>;
  static constexpr std::size_t kLanes = Lanes::size();
  static constexpr std::uint32_t kMaxFactor = 4;
  // Base samples the longest filter reaches back before the one it outputs (46 sub-samples at
  // 3x and 30 at 2x both reach 15).
  static constexpr std::ptrdiff_t kHistory = 16;
  // Base samples a row holds: the history, a run of pushes and a lane group read past the end.
  static constexpr std::ptrdiff_t kCapacity = 96;

  // Factor 0 counts as 1 and anything above 4 as 4 (3 is kept); 1, 31 or 47 taps.
  void Prepare(std::uint32_t new_factor) {
    factor = new_factor == 0 ? 1 : (new_factor > kMaxFactor ? kMaxFactor : new_factor);
    taps = DesignDecimatorFilter(factor, coefficients);
    for (std::uint64_t k = 0; k < kDecimatorMaxTaps; ++k) {
      for (float& lane : lane_coefficients[k]) lane = coefficients[k];
    }
    Reset();
  }

  void Reset() {
    for (auto& channel : rows) {
      for (auto& row : channel) {
        for (float& v : row) v = 0.0f;
      }
    }
    write = kHistory;
    done = kHistory;
    phase = 0;
    behind = Channels;
  }

  // Makes room for `subsamples` (at most 64) more pushes and a lane group read past them.
  // Counted as if each push began a base sample, which spares a division per call.
  void Reserve(std::size_t subsamples) {
    const auto frames = static_cast<std::ptrdiff_t>(subsamples) + 1;
    if (write + frames + static_cast<std::ptrdiff_t>(kLanes) <= kCapacity) return;
    Refill();
  }

  // Pushes `length` sub-samples of the first `used` channels (an even count), channel c's from
  // x[c]: each phase row takes every factor-th input. Every one of the N inputs of each pushed
  // channel is read (those past `length` must hold numbers) and may be stored past the pushed
  // ones. The channels left out fall behind until CatchUp; each push until then leaves out the
  // same ones.
  template <std::size_t N>
  void PushRun(const float (&x)[Channels][N], std::size_t length, std::size_t used = Channels) {
    if (used < Channels) {
      if (behind == Channels) {
        behind_at = write;
        behind_phase = phase;
      }
      behind = used;
    }
    // The factor as a compile-time constant, as for Output. The usual one's loops inline into
    // the voice's run; the others are a call away.
    if (factor == 2) {
      PushRunAt<2>(x, length, used);
    } else {
      PushOther(x, length, used);
    }
  }

  // Brings the channels left out of the pushes up to date: they take, for every sub-sample pushed
  // since they were first left out, the input of the channel as many places past `source` (which
  // the caller knows to have been the same).
  void CatchUp(std::size_t source) {
    if (behind != Channels) CatchUpBehind(source);
  }

  // Sub-samples of the base sample being filled pushed so far.
  std::uint32_t Phase() const { return phase; }

  // Base samples pushed whole but not yet output.
  std::size_t Pending() const { return static_cast<std::size_t>(write - done); }

  // The outputs of the next kLanes base samples (those past the pending ones hold nothing of
  // use) for the first `used` channels (an even count), in pairs of channels.
  void Output(Lanes (&out)[Channels], std::size_t used) const {
    // The factor as a compile-time constant, so each factor gets loops of its own. A plain switch
    // (not a call through a lambda) passes the arguments in registers.
    switch (factor) {
      case 2:
        OutputAt<2>(out, used);
        break;
      case 3:
        OutputAt<3>(out, used);
        break;
      case 4:
        OutputAt<4>(out, used);
        break;
      default:
        OutputAt<1>(out, used);
        break;
    }
  }

  // Marks `count` pending base samples as output.
  void Advance(std::size_t count) { done += static_cast<std::ptrdiff_t>(count); }

  std::uint32_t factor = 1;
  std::uint64_t taps = 1;
  float coefficients[kDecimatorMaxTaps] = {1.0f};

 private:
  void CatchUpBehind(std::size_t source);
  void Refill();
  template <std::size_t N>
  void PushOther(const float (&x)[Channels][N], std::size_t length, std::size_t used);

  template <std::uint32_t Factor, std::size_t N>
  void PushRunAt(const float (&x)[Channels][N], std::size_t length, std::size_t used) {
    constexpr auto kFactor = static_cast<std::size_t>(Factor);
    if constexpr (N % kFactor == 0) {
      // Whole base samples from the start of one: the whole arrays move in fixed counts the
      // compiler can vectorise. The inputs past `length` land past the new write position, where
      // the next push overwrites them before anything reads them.
      if (phase == 0 && length % kFactor == 0 &&
          write + static_cast<std::ptrdiff_t>(N / kFactor) <= kCapacity) {
        // Pairs of channels, each pair under a test: a fixed count unrolls.
        for (std::size_t c = 0; c < Channels; ++c) {
          if (c >= used) break;
          for (std::size_t i = 0; i < N / kFactor; ++i) {
            for (std::size_t p = 0; p < kFactor; ++p) rows[c][p][write + i] = x[c][p + kFactor * i];
          }
        }
        write += static_cast<std::ptrdiff_t>(length / kFactor);
        return;
      }
    }
    PushSpread<Factor>(x, length, used);
  }

  // PushRunAt's general case, apart: rarely taken, it need not inline with the common one.
  template <std::uint32_t Factor, std::size_t N>
  void PushSpread(const float (&x)[Channels][N], std::size_t length, std::size_t used);

  // Where sub-sample t - k sits relative to the newest sub-sample t of a base sample, as an
  // offset from that base sample's place in phase row 0.
  static constexpr std::ptrdiff_t Place(std::uint32_t factor, std::uint64_t k) {
    const auto f = static_cast<std::ptrdiff_t>(factor);
    const std::ptrdiff_t s = f - 1 - static_cast<std::ptrdiff_t>(k);  // from the frame's start
    const std::ptrdiff_t m = s >= 0 ? s / f : -((-s + f - 1) / f);
    return (s - m * f) * kCapacity + m;
  }

  template <std::uint32_t Factor>
  void OutputAt(Lanes (&out)[Channels], std::size_t used) const {
    OutputPairs<Factor>(out, used, std::make_index_sequence<Channels / 2>{});
  }

  // The pairs of channels spelled out rather than looped over: so every read lands at a fixed
  // offset from the object and `done`, and the coefficients stay operands of the multiplies
  // instead of addresses held (and spilled) across a loop.
  template <std::uint32_t Factor, std::size_t... C>
  void OutputPairs(Lanes (&out)[Channels], std::size_t used, std::index_sequence<C...>) const {
    namespace stdx = std::experimental;
    (
        [&] {
          constexpr std::size_t c = 2 * C;
          if (c >= used) return;
          const float* a = rows[c][0] + done;
          const float* b = rows[c + 1][0] + done;
          if constexpr (Factor == 1) {
            out[c] = Lanes(a, stdx::element_aligned);
            out[c + 1] = Lanes(b, stdx::element_aligned);
          } else {
            // 31 taps at 2x, 47 at 3x and 4x: 15 or 23 pairs around the middle tap. The outermost
            // pair is left out: the window is zero at its ends, and their coefficients hold only
            // rounding residue (near 1e-19), far below what a float sum of the others resolves.
            constexpr std::uint64_t kPairs = Factor == 2 ? 15 : 23;
            SymmetricSum<Factor, kPairs>(a, b, out[c], out[c + 1],
                                         std::make_integer_sequence<std::uint64_t, kPairs - 5>{});
          }
        }(),
        ...);
  }

  // Two channels' outputs in one pass over the taps: tap k and tap taps - 1 - k share
  // coefficient k (pair k adds into running sum k % 4), and the middle tap stands alone. Pairs 1
  // to 4 start the running sums; the rest (pair 5 + K) are spelled out one by one so every read
  // lands at a fixed offset.
  template <std::uint32_t Factor, std::uint64_t kPairs, std::uint64_t... K>
  void SymmetricSum(const float* a, const float* b, Lanes& out_a, Lanes& out_b,
                    std::integer_sequence<std::uint64_t, K...>) const {
    namespace stdx = std::experimental;
    constexpr std::uint64_t kTaps = kPairs * 2 + 1;
    const auto at = [](const float* x, std::ptrdiff_t offset) {
      return Lanes(x + offset, stdx::element_aligned);
    };
    const auto coefficient = [&](std::uint64_t k) {
      return Lanes(lane_coefficients[k], stdx::vector_aligned);
    };
    const auto pair = [&](const float* x, std::uint64_t k) {
      return coefficient(k) * (at(x, Place(Factor, k)) + at(x, Place(Factor, kTaps - 1 - k)));
    };
    // Pair 4 lands in running sum 0, then 1, 2 and 3 in the sums of their own number.
    Lanes sum_a[4] = {pair(a, 4), pair(a, 1), pair(a, 2), pair(a, 3)};
    Lanes sum_b[4] = {pair(b, 4), pair(b, 1), pair(b, 2), pair(b, 3)};
    ((sum_a[(5 + K) % 4] += pair(a, 5 + K), sum_b[(5 + K) % 4] += pair(b, 5 + K)), ...);
    constexpr std::uint64_t kMiddle = kPairs;
    sum_a[3] += coefficient(kMiddle) * at(a, Place(Factor, kMiddle));
    sum_b[3] += coefficient(kMiddle) * at(b, Place(Factor, kMiddle));
    out_a = (sum_a[0] + sum_a[1]) + (sum_a[2] + sum_a[3]);
    out_b = (sum_b[0] + sum_b[1]) + (sum_b[2] + sum_b[3]);
  }

  static constexpr std::size_t kLaneAlignment = std::experimental::memory_alignment_v<Lanes>;
  // The coefficients again, each filling a lane group.
  alignas(kLaneAlignment) float lane_coefficients[kDecimatorMaxTaps][kLanes] = {};
  // Each channel's inputs by phase: rows[c][p][m] is sub-sample p of base sample m.
  float rows[Channels][kMaxFactor][kCapacity] = {};
  std::ptrdiff_t write = kHistory;  // the base sample being filled
  std::ptrdiff_t done = kHistory;   // the first base sample not yet output
  std::uint32_t phase = 0;          // sub-samples of `write` pushed so far
  // The channels from `behind` on were left out of the pushes from phase `behind_phase` of base
  // sample `behind_at` on (none when it equals Channels).
  std::size_t behind = Channels;
  std::ptrdiff_t behind_at = 0;
  std::uint32_t behind_phase = 0;
};

template <std::size_t Channels>
template <std::uint32_t Factor, std::size_t N>
void FrameDecimator<Channels>::PushSpread(const float (&x)[Channels][N], std::size_t length,
                                          std::size_t used) {
  constexpr auto kFactor = static_cast<std::size_t>(Factor);
  for (std::size_t c = 0; c < used; ++c) {
    for (std::size_t p = 0; p < kFactor; ++p) {
      // Input r lands in phase (phase + r) % Factor of base sample write + (phase + r) / Factor.
      const bool next = p < phase;
      float* row = rows[c][p] + write + (next ? 1 : 0);
      std::size_t i = 0;
      for (std::size_t r = p + (next ? kFactor : 0) - phase; r < length; r += kFactor) {
        row[i++] = x[c][r];
      }
    }
  }
  const std::size_t reached = phase + length;
  write += static_cast<std::ptrdiff_t>(reached / kFactor);
  phase = static_cast<std::uint32_t>(reached % kFactor);
}

template <std::size_t Channels>
template <std::size_t N>
void FrameDecimator<Channels>::PushOther(const float (&x)[Channels][N], std::size_t length,
                                         std::size_t used) {
  switch (factor) {
    case 3:
      PushRunAt<3>(x, length, used);
      break;
    case 4:
      PushRunAt<4>(x, length, used);
      break;
    default:
      PushRunAt<1>(x, length, used);
      break;
  }
}

// Moves the rows back to their start; needed once in many pushes, so kept out of the callers'
// loops.
template <std::size_t Channels>
void FrameDecimator<Channels>::Refill() {
  // Keep the history of the first base sample still to be output, the ones after it and the
  // one being filled.
  const std::ptrdiff_t from = done - kHistory;
  // Mostly less than a lane group is pending: the history and one lane group, copied in a few
  // vector moves, then cover what is kept. Those past `write` are stale or spare, and the row
  // holds them: the last reservation left a lane group of room past the pushes.
  constexpr std::size_t kGroups = kHistory / kLanes + 1;
  static_assert(kHistory % kLanes == 0);
  // Channels left out since before the kept stretch hold nothing of it: CatchUp fills them.
  const std::size_t moved = behind_at < from ? behind : Channels;
  if (write - from < static_cast<std::ptrdiff_t>(kGroups * kLanes)) {
    namespace stdx = std::experimental;
    for (std::size_t c = 0; c < moved; ++c) {
      for (std::uint32_t p = 0; p < factor; ++p) {
        float* row = rows[c][p];
        // All read before any is written: the kept stretch may overlap its new place.
        Lanes kept[kGroups];
        for (std::size_t g = 0; g < kGroups; ++g) {
          kept[g].copy_from(row + from + g * kLanes, stdx::element_aligned);
        }
        for (std::size_t g = 0; g < kGroups; ++g) {
          kept[g].copy_to(row + g * kLanes, stdx::element_aligned);
        }
      }
    }
  } else {
    for (std::size_t c = 0; c < moved; ++c) {
      for (std::uint32_t p = 0; p < factor; ++p) {
        float* row = rows[c][p];
        for (std::ptrdiff_t i = from; i <= write; ++i) row[i - from] = row[i];
      }
    }
  }
  write -= from;
  done -= from;
  // Left-out inputs from before the kept stretch are gone: all that is kept was left out.
  if (behind_at < from) {
    behind_at = 0;
    behind_phase = 0;
  } else {
    behind_at -= from;
  }
}

// Rarely needed (when a left-out stretch ends), so kept out of the callers' loops.
template <std::size_t Channels>
void FrameDecimator<Channels>::CatchUpBehind(std::size_t source) {
  for (std::size_t c = behind; c < Channels; ++c) {
    for (std::uint32_t p = 0; p < factor; ++p) {
      const float* from = rows[source + (c - behind)][p];
      float* to = rows[c][p];
      // Phases before the one the first left-out input took still belong to earlier pushes.
      for (std::ptrdiff_t i = behind_at + (p < behind_phase ? 1 : 0); i <= write; ++i) {
        to[i] = from[i];
      }
    }
  }
  behind = Channels;
}

}  // namespace vantorel::dsp
