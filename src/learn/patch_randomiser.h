#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::learn {

// What a zero seed becomes: xorshift64* never leaves the state 0.
inline constexpr std::uint64_t kZeroSeedReplacement = 0xD1B54A32D192ED03ull;
// Mixed into the seed for the wavetable layer, so re-rolling the classic engines with one seed
// does not repeat their draws in the wavetable's.
inline constexpr std::uint64_t kWavetableSeedSalt = 0x574156455441424Cull;

// The seeded generator of sound design and learning: xorshift64*, one per call, every draw one
// step, so a seed always gives the same sound.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed == 0 ? kZeroSeedReplacement : seed) {}

  // One step; its output.
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }

  // The uniform value in [0, 1) of one output.
  static float UnitOf(std::uint64_t output) {
    return static_cast<float>(static_cast<double>(output >> 40) / 16777216.0);
  }

  // u: one uniform draw in [0, 1).
  float Uniform() { return UnitOf(Next()); }
  // a + w·u in single precision with one rounding.
  float Scaled(float a, float w);
  // A log-uniform value between a and b (both above 0).
  float LogUniform(float a, float b);
  // s = 2u - 1, in [-1, 1).
  float Signed() { return Scaled(-1.0f, 2.0f); }
  // An index below m (m > 0).
  std::size_t Pick(std::size_t m) { return static_cast<std::size_t>(Next() % m); }

 private:
  std::uint64_t state_;
};

// The mix layers of the three classic engines come first; the wavetable's is the fifth.
inline constexpr std::size_t kClassicLayerCount = 3;
inline constexpr std::size_t kWavetableLayer = 4;

inline constexpr std::array<float, 10> kMusicalRatios = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f,
                                                         3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
inline constexpr std::array<std::uint32_t, 4> kCounts = {2, 3, 5, 7};
inline constexpr std::array<dsp::ModSourceKind, 8> kCreativeSources = {
    dsp::ModSourceKind::Envelope, dsp::ModSourceKind::Lfo1,  dsp::ModSourceKind::Lfo2,
    dsp::ModSourceKind::Velocity, dsp::ModSourceKind::Key,   dsp::ModSourceKind::Pressure,
    dsp::ModSourceKind::Timbre,   dsp::ModSourceKind::Random};
// CUTOFF, RESONANCE, DRIVE, OP2 RATIO, OP2 LEVEL, OP3 FB, SLOPE, ODD / EVEN, STRETCH, SHIMMER,
// DETUNE, WIDTH, DELAY, SPACE, TONE.
inline constexpr std::array<dsp::ControlId, 15> kCreativeDestinations = {
    dsp::ControlId{9},   dsp::ControlId{10},  dsp::ControlId{11},  dsp::ControlId{25},
    dsp::ControlId{26},  dsp::ControlId{34},  dsp::ControlId{59},  dsp::ControlId{60},
    dsp::ControlId{61},  dsp::ControlId{62},  dsp::ControlId{138}, dsp::ControlId{139},
    dsp::ControlId{146}, dsp::ControlId{149}, dsp::ControlId{142}};
inline constexpr std::array<dsp::EngineSignalSource, 3> kAudioSources = {
    dsp::EngineSignalSource::SubtractiveAudio, dsp::EngineSignalSource::FmAudio,
    dsp::EngineSignalSource::AdditiveAudio};
inline constexpr std::array<dsp::EngineRouteAdapter, 3> kAdapters = {
    dsp::EngineRouteAdapter::EnvelopeFollower, dsp::EngineRouteAdapter::Rectify,
    dsp::EngineRouteAdapter::SampleHold};

// Whole new patches and nearby variations from a 64-bit seed; the same seed always gives the
// same patch. Everything the user random-locked in an input patch is kept.
class PatchRandomizer {
 public:
  // Every sound-shaping setting of the three classic engines, the effects, a few modulation
  // routes and one or two typed engine routes; sanitised.
  dsp::Patch Generate(std::uint64_t seed, dsp::Architecture architecture) const;
  // Generate for the current architecture; also re-rolls the wavetable layer when the current
  // patch uses it, keeping its weight and its wavetable routes.
  dsp::Patch GenerateForSources(std::uint64_t seed, const dsp::Patch& current) const;
  // Moves many sound-shaping settings at once by steps proportional to `radius` (0..1).
  dsp::Patch Explore(const dsp::Patch& patch, std::uint64_t seed, float radius) const;
  // Nudges three to five settings that currently matter for the sound.
  dsp::Patch Mutate(const dsp::Patch& patch, std::uint64_t seed, float amount) const;

  // Seven draws: attack, decay, sustain, release and the three curves.
  static void RandomEnvelope(Random& random, dsp::EnvelopeParams& envelope);
};

}  // namespace vantorel::learn
