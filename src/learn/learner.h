#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "analysis/architecture_ranking.h"
#include "analysis/perceptual_comparison.h"
#include "analysis/reference_analysis.h"
#include "dsp/patch.h"

namespace vantorel::learn {

// What teaching the instrument a sound gives back.
struct LearnResult {
  dsp::Patch patch;  // the learned sound, editable like any other
  analysis::Features reference_features;
  analysis::Features learned_features;  // of one render of `patch`; zero when nothing was learned
  std::vector<analysis::ArchitectureHypothesis> hypotheses;  // as the ranker returned them
  analysis::PerceptualDistance comparison;                   // of the chosen candidate
  double loss = 0.0;  // the chosen candidate's total; infinite when nothing was learned
  std::uint64_t renders = 0;
};

// One scored patch of the search; candidates order by `comparison.total`, lowest first.
struct Candidate {
  dsp::Patch patch;
  analysis::PerceptualDistance comparison;
};

// The best candidate of one family's search task.
struct SearchResult {
  std::uint64_t architecture = 0;
  Candidate best;
  std::uint64_t renders = 0;
};

inline constexpr std::size_t kEliteCapacity = 8;
inline constexpr std::size_t kEliteSize = 5;

// Appends, sorts by distance and keeps the best five.
void InsertElite(std::vector<Candidate>& elite, Candidate candidate);

// Larger for patches that use more of their engine; breaks near-ties towards simpler sounds.
double Complexity(const dsp::Patch& patch);

// The first patch of a family's search, set from the reference's measures; sanitised.
dsp::Patch SeedPatch(const analysis::Features& reference, dsp::Architecture architecture);

// The audition pitches to search: the measured fundamental (220 Hz without one) and, when the
// pitch is uncertain, its lower and upper octave within 35..2200 Hz.
std::vector<float> SearchPitches(const analysis::Features& reference);

// Main-phase steps per ranked family: the budget split by rank weight, at least 6 each.
std::vector<std::size_t> SplitBudget(std::size_t budget, std::size_t hypotheses);

// Searches the synthesis space for a patch whose render sounds like the recording: one task
// (and thread) per ranked family, each refining its best candidates with seeded explorations.
class Learner {
 public:
  // Throws core::OperationCancelled once a stop is requested; any task's error is raised again.
  LearnResult Learn(std::span<const float> samples, double sample_rate, std::size_t budget,
                    std::stop_token stop) const;
};

}  // namespace vantorel::learn
