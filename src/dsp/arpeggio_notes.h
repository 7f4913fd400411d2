#pragma once

#include <cstdint>

namespace vantorel::dsp {

// One held key as the audio host lists it: each note once, with the latest press order that
// holds it (a larger order was pressed later; no two held keys share one).
struct HeldRhythmNote {
  std::uint8_t note = 0;
  std::uint64_t order = 0;

  friend bool operator==(const HeldRhythmNote&, const HeldRhythmNote&) = default;
};

// The output function of the SplitMix64 generator: a fixed scramble of a 64-bit counter, so random
// patterns and random notes repeat exactly for the same step and module.
constexpr std::uint64_t SplitMix64Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace vantorel::dsp
