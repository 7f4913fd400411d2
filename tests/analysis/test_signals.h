/*
 * Deterministic test signals: a sine, seeded uniform white noise, and a plucked tone built by
 * shaping a full-amplitude sine. All are float samples at a given rate, so the analysis tests can
 * work out their expected values by hand.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vantorel::analysis::testing {

inline std::vector<float> Sine(double frequency, double rate, std::size_t n,
                               double amplitude = 0.5) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(
        amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  }
  return x;
}

// Uniform white noise in -amplitude..amplitude from a fixed seed.
inline std::vector<float> Noise(std::size_t n, double amplitude = 0.5,
                                std::uint64_t seed = 0x9E3779B97F4A7C15ull) {
  std::vector<float> x(n);
  std::uint64_t state = seed;
  for (float& v : x) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits of the state, scaled into [0, 1), become u; 2u − 1 maps it to -1..1 before
    // the amplitude scales it.
    const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
    v = static_cast<float>(amplitude * (2.0 * u - 1.0));
  }
  return x;
}

// A tone that rises linearly over `attack` seconds and then decays with time constant `tau`.
inline std::vector<float> PluckedTone(double frequency, double rate, std::size_t n, double attack,
                                      double tau) {
  // The sine starts at full amplitude, so with the 0.8 factor the tone peaks at 0.8 at the end of
  // the attack.
  std::vector<float> x = Sine(frequency, rate, n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // At t = attack both branches give a gain of 1, so the envelope is continuous. With attack
    // 0.05 and tau 0.2, for example, the gain at t = 0.25 s is exp(-1) ≈ 0.37.
    const double gain = t < attack ? t / attack : std::exp(-(t - attack) / tau);
    x[i] = static_cast<float>(0.8 * gain * x[i]);
  }
  return x;
}

}  // namespace vantorel::analysis::testing
