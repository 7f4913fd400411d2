#pragma once

#include <cstddef>
#include <span>
#include <stop_token>
#include <vector>

#include "analysis/reference_analysis.h"

namespace vantorel::analysis {

// A matrix of normalised levels, frame after frame: 0 is the loudest value of its frame and -1
// the floor of the frame's range.
struct SpectralSignature {
  std::size_t frames = 0;  // 0 when the input was too short
  std::size_t bands = 0;
  std::vector<float> values;  // frames x bands

  friend bool operator==(const SpectralSignature&, const SpectralSignature&) = default;
};

// The perceptual fingerprint of one recording.
struct ReferenceProfile {
  double sample_rate = 0.0;
  Features features;
  std::vector<float> envelope;  // log10 level every 5 ms
  std::vector<float> onset;     // rises of the envelope, 0..1
  // Frames of 256, 1024 and 4096 samples with 48, 64 and 72 bands, in that order.
  std::vector<SpectralSignature> spectra;
  SpectralSignature partials;  // the first 24 harmonic partials, frames of 2048 samples

  friend bool operator==(const ReferenceProfile&, const ReferenceProfile&) = default;
};

// How far a candidate sounds from the reference; lower is closer.
struct PerceptualDistance {
  double total = 0.0;
  double spectral = 0.0;
  double spectral_motion = 0.0;
  double partials = 0.0;
  double envelope = 0.0;
  double onset = 0.0;
  double pitch = 0.0;
  double features = 0.0;

  friend bool operator==(const PerceptualDistance&, const PerceptualDistance&) = default;
};

// Builds profiles and scores candidates against a reference profile. Everything that takes a
// stop token throws core::OperationCancelled at its checks (on entry and at every frame).
class PerceptualComparator {
 public:
  static std::vector<float> Envelope(std::span<const float> samples, double sample_rate,
                                     std::stop_token stop);
  static std::vector<float> Onset(std::span<const float> envelope);
  // Levels of log-spaced bands from 28 Hz to 0.49 of the rate, 80 dB deep.
  static SpectralSignature Spectrum(std::span<const float> samples, double sample_rate,
                                    std::size_t frame_size, std::size_t band_count,
                                    std::stop_token stop);
  // Levels of the harmonic partials of `fundamental_hz`, 72 dB deep.
  static SpectralSignature Partials(std::span<const float> samples, double sample_rate,
                                    double fundamental_hz, std::size_t frame_size,
                                    std::size_t partial_count, std::stop_token stop);

  ReferenceProfile Profile(std::span<const float> samples, double sample_rate,
                           std::stop_token stop) const;
  // Profiles the candidate at the reference's rate and compares the two frame by frame.
  PerceptualDistance Compare(const ReferenceProfile& reference, std::span<const float> candidate,
                             std::stop_token stop) const;
};

}  // namespace vantorel::analysis
