/*
 * Turns a recording's features into a ranked list of the four synthesis families. Each feature is
 * first squeezed into 0..1, and each family gets a fixed linear score from those values. The four
 * scores then become shares through a softmax at temperature 1/3, and a stable sort puts the best
 * first. For example, raw scores of 0.8 and 0.5 alone would give exp(3·(0.5−0.8)) ≈ 0.407 before
 * dividing, so the shares would be about 0.71 and 0.29.
 */
#include "analysis/architecture_ranking.h"

#include <algorithm>
#include <cmath>

#include "analysis/unit_range.h"

namespace vantorel::analysis {

std::vector<ArchitectureHypothesis> ArchitectureRanker::Rank(const Features& f) const {
  const double p = Clamp01(f.pitch_confidence);
  const double s = Clamp01(f.pitch_stability * f.voiced_ratio);
  const double hm = Clamp01(f.harmonicity);
  const double in = Clamp01(f.inharmonicity);
  // Scaled so that a flatness of 1/2.2 ≈ 0.45 already reaches 1; in the same way fx below
  // saturates at a flux of 0.2.
  const double fl = Clamp01(2.2 * f.spectral_flatness);
  const double fx = Clamp01(5.0 * f.spectral_flux);
  const double pc = Clamp01(f.percussiveness);
  const double tr = Clamp01(f.transient_strength);
  // A count of 3 peaks maps to 0 and 23 peaks to 1; the slope below maps −18 to 0, −9 to 0.5, and
  // 0 or above to 1.
  const double pk = Clamp01((f.spectral_peak_count - 3.0) / 20.0);
  const double sl = Clamp01((f.spectral_slope + 18.0) / 18.0);
  // This term is high only when two kinds of evidence appear together: inharmonic yet stably
  // pitched, or harmonic yet flat or moving.
  const double mix = Clamp01(0.85 * (in * s + hm * fl + hm * fx));

  std::vector<ArchitectureHypothesis> ranking;
  ranking.reserve(4);
  ranking.push_back(
      {dsp::Architecture::Subtractive,
       0.22 + 0.28 * p + 0.24 * hm + 0.14 * s + 0.12 * (1.0 - fl) + 0.08 * sl,
       {kSubtractiveReasonPitch, kSubtractiveReasonSpectrum, kSubtractiveReasonShaping}});
  ranking.push_back({dsp::Architecture::Fm,
                     0.16 + 0.22 * p + 0.34 * in + 0.14 * pc + 0.10 * tr + 0.08 * pk,
                     {kFmReasonPitch, kFmReasonSidebands, kFmReasonMetallic}});
  ranking.push_back({dsp::Architecture::Additive,
                     0.16 + 0.30 * p + 0.30 * hm + 0.18 * s + 0.12 * pk + 0.08 * (1.0 - fx),
                     {kAdditiveReasonPartials, kAdditiveReasonHarmonics, kAdditiveReasonFit}});
  ranking.push_back(
      {dsp::Architecture::Hybrid,
       0.11 + 0.24 * mix + 0.12 * p + 0.12 * hm + 0.14 * in + 0.14 * fx + 0.10 * fl + 0.08 * pc,
       {kHybridReasonEvidence, kHybridReasonLayers, kHybridReasonResiduals}});

  // Softmax at temperature 1/3.
  double top = ranking.front().score;
  // Subtracting the largest score keeps every exponent at or below 0, so exp cannot overflow. The
  // best term is exactly 1, so sum is at least 1 and the division is safe from zero.
  for (const auto& h : ranking) top = std::max(top, h.score);
  double sum = 0.0;
  for (auto& h : ranking) {
    h.score = std::exp(3.0 * (h.score - top));
    sum += h.score;
  }
  for (auto& h : ranking) h.score /= sum;

  // A stable sort leaves tied shares in push order, which is the documented tie order.
  std::stable_sort(ranking.begin(), ranking.end(),
                   [](const ArchitectureHypothesis& a, const ArchitectureHypothesis& b) {
                     return a.score > b.score;
                   });
  return ranking;
}

}  // namespace vantorel::analysis
