#pragma once

#include <cstdint>

namespace vantorel::dsp {

// The engine's small random generator (drift, noise, random modulation). Its owner seeds it with a
// non-zero value: a state of 0 stays 0 and always returns -1.
struct XorShift32 {
  std::uint32_t state = 0;

  // Advances the state and returns a float in -1..1.
  float Bipolar() {
    std::uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return static_cast<float>(static_cast<double>(x) / 2147483647.5 - 1.0);
  }
};

}  // namespace vantorel::dsp
