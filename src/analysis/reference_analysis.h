#pragma once

#include <span>
#include <stop_token>

namespace vantorel::analysis {

// The measures of one mono recording. Every field stays 0 when the recording is too short for
// the stage that sets it.
struct Features {
  double duration_seconds = 0.0;
  double rms = 0.0;
  double peak = 0.0;
  double crest_factor = 0.0;
  double zero_crossing_rate = 0.0;    // sign changes per sample step
  double temporal_centroid = 0.0;     // energy-weighted position, 0 start .. 1 end
  double spectral_centroid_hz = 0.0;  // amplitude-weighted
  double spectral_rolloff_hz = 0.0;   // 85 % of the spectral energy lies below
  double spectral_flatness = 0.0;     // geometric over arithmetic mean, 0..1
  double spectral_flux = 0.0;         // mean positive change between frames
  double spectral_slope = 0.0;        // dB per octave
  double spectral_peak_count = 0.0;   // a whole number
  double fundamental_hz = 0.0;        // 0 when none was found
  double pitch_confidence = 0.0;
  double pitch_stability = 0.0;  // 1 when every analysed frame agrees
  double voiced_ratio = 0.0;
  double harmonicity = 0.0;    // share of the energy at the harmonics
  double inharmonicity = 0.0;  // scaled detuning of the harmonics, 0..1
  double transient_strength = 0.0;
  double percussiveness = 0.0;
  double attack_seconds = 0.0;  // 10 % to 90 % of the peak

  friend bool operator==(const Features&, const Features&) = default;
};

// Measures a reference recording (or a render of a candidate) for ranking and comparison.
class Analyzer {
 public:
  // Throws core::OperationCancelled once a stop is requested: on entry, after the duration,
  // every 4096 samples of the level and attack passes, at every lag of the pitch search and
  // before every spectrum frame. Empty input or a rate of at most 1 gives the all-zero record.
  Features Analyze(std::span<const float> samples, double sample_rate, std::stop_token stop) const;
};

}  // namespace vantorel::analysis
