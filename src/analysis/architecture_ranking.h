#pragma once

#include <string>
#include <vector>

#include "analysis/reference_analysis.h"
#include "dsp/patch.h"

namespace vantorel::analysis {

// One synthesis family worth searching, with its share of the search and why.
struct ArchitectureHypothesis {
  dsp::Architecture architecture = dsp::Architecture::Subtractive;
  double score = 0.0;  // after ranking a share in 0..1; the shares of one ranking sum to 1
  std::vector<std::string> reasons;

  friend bool operator==(const ArchitectureHypothesis&, const ArchitectureHypothesis&) = default;
};

inline constexpr const char* kSubtractiveReasonPitch = "stable pitched material";
inline constexpr const char* kSubtractiveReasonSpectrum = "harmonic spectrum";
inline constexpr const char* kSubtractiveReasonShaping = "broad spectral shaping is plausible";
inline constexpr const char* kFmReasonPitch = "pitch is trackable";
inline constexpr const char* kFmReasonSidebands = "sideband/inharmonic structure";
inline constexpr const char* kFmReasonMetallic = "good fit for evolving metallic or struck spectra";
inline constexpr const char* kAdditiveReasonPartials = "stable partial structure";
inline constexpr const char* kAdditiveReasonHarmonics = "harmonic energy is explicit";
inline constexpr const char* kAdditiveReasonFit = "partial amplitudes can be fitted directly";
inline constexpr const char* kHybridReasonEvidence =
    "evidence points to more than one synthesis family";
inline constexpr const char* kHybridReasonLayers =
    "layered topology may fit both stable partials and moving texture";
inline constexpr const char* kHybridReasonResiduals =
    "hybrid search is worthwhile when one family leaves structured residuals";

// Scores the four usable families (never the retired one) from a recording's features.
class ArchitectureRanker {
 public:
  // Exactly four hypotheses, best first, shares summing to 1; equal shares keep the order
  // subtractive, FM, additive, hybrid.
  std::vector<ArchitectureHypothesis> Rank(const Features& features) const;
};

}  // namespace vantorel::analysis
