#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "dsp/patch.h"

// Small pieces the panel dice and the modulation dice share.
namespace vantorel::desktop {

// A unit draw in [0, 1): the top 24 bits of the generator's next output, so a float holds every
// value exactly and the same seed gives the same numbers on every platform.
inline float UnitDraw(std::mt19937_64& random) {
  return static_cast<float>(random() >> 40) * 0x1p-24f;
}

// Whether an enabled typed engine route takes the audio of the sound source (0 subtractive, 1 FM,
// 2 additive, 4 wavetable); never for the retired source 3 or an index past the wavetable.
bool RoutesSourceAudio(const dsp::Patch& patch, std::size_t source);

}  // namespace vantorel::desktop
