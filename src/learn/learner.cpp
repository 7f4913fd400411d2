/*
 * Teaches the instrument a recording. Learn analyses it, ranks synthesis families, and runs one
 * SearchTask per ranked family on its own thread, all reading one SearchContext. Each task scores
 * a seed patch and two children at every audition pitch, explores from its three best candidates
 * with a shrinking radius, and ends with six small steps around its leader, keeping a five-entry
 * elite through InsertElite. Learn then gathers each family's best and prefers the lowest
 * distance, but a clearly simpler patch wins a near-tie by Complexity. It renders the winner once
 * more to measure it.
 */
#include "learn/learner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <stdexcept>

#include "analysis/stop_check.h"
#include "dsp/patch_sanitize.h"
#include "dsp/renderer.h"
#include "io/wav_file.h"
#include "learn/patch_randomiser.h"

namespace vantorel::learn {
namespace {

using analysis::Features;
using analysis::ThrowIfStopped;
using dsp::Patch;

// The renderer picks the note length: released shortly before the end, so the tail is heard.
constexpr double kRendererNoteLength = -1.0;
// Renders and the comparison profile share this length: the recording's duration clamped to
// 0.25..1.75, so a 3-second recording is judged on its first 1.75.
constexpr double kShortestRenderSeconds = 0.25;
constexpr double kLongestRenderSeconds = 1.75;
// Floor for each family's main-phase steps, applied in SplitBudget both to the even share and to
// each weighted share.
constexpr std::size_t kMinimumSteps = 6;
// Main-phase weight by rank: the top family gets 1.55 times the even share, and the fifth and any
// later ones 0.74 times.
constexpr std::array<double, 5> kRankWeights = {1.55, 1.24, 1.02, 0.86, 0.74};
// Refinement radii, widest first, each applied to whichever candidate leads the elite at that
// moment.
constexpr std::array<float, 6> kRefinementRadii = {0.08f, 0.055f, 0.038f, 0.026f, 0.017f, 0.01f};
// The seed bases keep the three phases' draws apart, and the stride is scaled by the architecture
// value so each family's seeds are shifted by its own offset.
constexpr std::uint64_t kPitchSeed = 110'073'208'347'953ull;
constexpr std::uint64_t kMainSeed = 182'189'677'728'489ull;
constexpr std::uint64_t kRefinementSeed = 218'511'420'330'677ull;
constexpr std::uint64_t kArchitectureSeedStride = 16'777'619ull;

// What a search task reads; everything outlives the task, since Learn joins every task.
struct SearchContext {
  // Reference features, read only to build the seed patch.
  const Features& reference;
  const std::vector<float>& pitches;
  // Comparison profile computed once in Learn from the first `seconds` of the recording; every
  // Score compares against it.
  const analysis::ReferenceProfile& profile;
  double rate;
  double seconds;
  // Checked before each render and passed into rendering and comparison, so a stop ends every task
  // at its next step.
  std::stop_token stop;
};

// Runs one family's search in three phases over a single elite that only grows and is never
// cleared, so each instance serves one Run.
class SearchTask {
 public:
  SearchTask(const SearchContext& context, dsp::Architecture architecture, std::size_t steps)
      : context_(context), architecture_(architecture), steps_(steps) {
    // InsertElite appends before trimming, so the elite briefly holds kEliteSize + 1 = 6 entries;
    // reserving 8 keeps that from reallocating.
    elite_.reserve(kEliteCapacity);
  }

  SearchResult Run() {
    const std::uint64_t a = static_cast<std::uint64_t>(architecture_);
    const Patch seed = SeedPatch(context_.reference, architecture_);

    // Phase one scores, for each audition pitch, the seed itself and two children at radii 0.16
    // and 0.31. SearchPitches returns at least one pitch, so the elite holds at least three
    // entries before the main phase.
    for (std::size_t i = 0; i < context_.pitches.size(); ++i) {
      const float pitch = context_.pitches[i];
      Patch candidate = seed;
      candidate.fundamental_hz = pitch;
      Score(candidate);
      // Seeds are built from the pitch index and the architecture value; the second child adds an
      // offset so its draws differ from the first's.
      const std::uint64_t child_seed = kPitchSeed + 31'337ull * i + kArchitectureSeedStride * a;
      Score(Child(candidate, child_seed, 0.16f, pitch));
      Score(Child(candidate, child_seed + 104'729ull, 0.31f, pitch));
    }

    for (std::size_t k = 0; k < steps_; ++k) {
      // progress runs 0..1 over the steps, and a single step counts as progress 0. The radius
      // falls from 0.438 at the first step to 0.018 at the last; halfway it is 0.018 + 0.42 ×
      // 0.5^1.4 ≈ 0.177.
      const float progress =
          static_cast<float>(k) / static_cast<float>(steps_ > 1 ? steps_ - 1 : 1);
      float radius = 0.018f + 0.42f * std::pow(1.0f - progress, 1.4f);
      // Every thirteenth late step jumps wider, to leave a local minimum.
      if (radius < 0.24f && k % 13 == 12) radius = 0.24f;
      // The elite holds at least three entries here, so parents is 3 and k % 3 cycles through the
      // current top three. Which candidates those are can change after each Score, since the sort
      // reorders them.
      const std::size_t parents = std::min<std::size_t>(elite_.size(), 3);
      const Candidate& parent = elite_[std::min(k % parents, elite_.size() - 1)];
      Score(Child(parent.patch, kMainSeed + 7'919ull * k + kArchitectureSeedStride * a, radius,
                  parent.patch.fundamental_hz));
    }

    // Phase three always takes the current leader, so a refinement that wins becomes the parent of
    // the next, smaller one.
    for (std::size_t j = 0; j < kRefinementRadii.size(); ++j) {
      const Candidate& parent = elite_.front();
      Score(Child(parent.patch, kRefinementSeed + 65'537ull * j + 8'191ull * a, kRefinementRadii[j],
                  parent.patch.fundamental_hz));
    }

    // The render count is three per pitch plus one per step and one per refinement radius: one
    // pitch and 40 steps give 3 + 40 + 6 = 49.
    return {a, elite_.front(), 3 * context_.pitches.size() + steps_ + kRefinementRadii.size()};
  }

 private:
  // Whatever Explore leaves in these fields, the child keeps the task's architecture, 4x
  // oversampling and the given pitch, so each lineage stays in its family and on its audition
  // pitch.
  Patch Child(const Patch& parent, std::uint64_t seed, float radius, float pitch) const {
    Patch child = PatchRandomizer{}.Explore(parent, seed, radius);
    child.architecture = architecture_;
    child.quality = dsp::Quality::Oversampling4x;
    child.fundamental_hz = pitch;
    return child;
  }

  // Renders the patch at the context's rate and length. The elite keeps it only if its distance to
  // the reference profile ranks among the best five.
  void Score(const Patch& patch) {
    ThrowIfStopped(context_.stop);
    const std::vector<float> render = dsp::Renderer{}.Render(patch, context_.rate, context_.seconds,
                                                             kRendererNoteLength, context_.stop);
    InsertElite(elite_, {patch, analysis::PerceptualComparator{}.Compare(context_.profile, render,
                                                                         context_.stop)});
  }

  // A reference: Learn owns the context and joins every task before it goes away.
  const SearchContext& context_;
  dsp::Architecture architecture_;
  std::size_t steps_;
  std::vector<Candidate> elite_;
};

}  // namespace

// The stable sort keeps an earlier entry ahead of a later one with an equal total, so when the
// elite is full a newcomer that only ties never displaces an incumbent. For example, totals 0.2,
// 0.3, 0.4, 0.5, 0.6 plus a new 0.3 become 0.2, 0.3, new 0.3, 0.4, 0.5.
void InsertElite(std::vector<Candidate>& elite, Candidate candidate) {
  elite.push_back(std::move(candidate));
  std::stable_sort(elite.begin(), elite.end(), [](const Candidate& a, const Candidate& b) {
    return a.comparison.total < b.comparison.total;
  });
  if (elite.size() > kEliteSize) elite.resize(kEliteSize);
}

// Each family has a base cost plus a step for each part that is heard. Subtractive counts
// oscillator levels above 0.04 and adds 0.08 for the ladder (saw and noise through the
// state-variable filter give 1.12). FM counts matrix depths above 0.05, additive adds 0.006 per
// partial (20 partials give 1.30), and hybrid counts source weights above 0.05.
double Complexity(const Patch& p) {
  switch (p.architecture) {
    case dsp::Architecture::Subtractive: {
      const float levels[] = {p.osc.sine, p.osc.saw, p.osc.square, p.osc.triangle, p.osc.noise};
      const auto heard = std::count_if(std::begin(levels), std::end(levels),
                                       [](float level) { return level > 0.04f; });
      return 1.0 + 0.06 * static_cast<double>(heard) +
             (p.filter.model == dsp::FilterModel::Ladder ? 0.08 : 0.0);
    }
    case dsp::Architecture::Fm: {
      const auto cells = std::count_if(p.fm.matrix.begin(), p.fm.matrix.end(),
                                       [](float depth) { return depth > 0.05f; });
      return 1.32 + 0.04 * static_cast<double>(cells);
    }
    case dsp::Architecture::Additive:
      return 1.18 + 0.006 * static_cast<double>(p.add.partials);
    case dsp::Architecture::Retired:
      return 0.0;
    case dsp::Architecture::Hybrid: {
      const float weights[] = {p.hybrid.subtractive, p.hybrid.fm, p.hybrid.additive,
                               p.hybrid.wavetable};
      const auto sources = std::count_if(std::begin(weights), std::end(weights),
                                         [](float weight) { return weight > 0.05f; });
      return 1.62 + 0.16 * static_cast<double>(sources);
    }
  }
  // Reached only for an architecture value outside the listed ones.
  return 2.0;
}

Patch SeedPatch(const Features& f, dsp::Architecture architecture) {
  Patch p;
  p.architecture = architecture;
  p.quality = dsp::Quality::Oversampling4x;
  // Without a fundamental above 20, the seed plays at 220, as SearchPitches also assumes.
  p.fundamental_hz = static_cast<float>(f.fundamental_hz > 20.0 ? f.fundamental_hz : 220.0);
  // Only the first release flag is set, unlike Generate, which sets flags 1..4 for its layers.
  p.release_enabled = {true, false, false, false, false, false};
  p.release_stages_resolved = true;
  // Gain is twice the reference RMS within 0.045..0.55: an RMS of 0.1 gives 0.2.
  p.gain = static_cast<float>(std::clamp(2.0 * f.rms, 0.045, 0.55));

  const double percussive = f.percussiveness;
  p.env.attack = static_cast<float>(
      std::clamp(f.attack_seconds > 0.0 ? f.attack_seconds : 0.008, 0.0005, 1.5));
  // Percussive references get a short decay and release and a lower sustain. Percussiveness 1
  // gives sustain 0.35 and release 0.12; percussiveness 0 gives sustain 0.9 and a release of 0.18
  // + 0.42 × temporal centroid.
  p.env.decay = percussive > 0.55 ? 0.11f : 0.28f;
  p.env.sustain = static_cast<float>(std::clamp(0.9 - 0.55 * percussive, 0.2, 0.95));
  p.env.release = static_cast<float>(
      percussive > 0.6 ? 0.12 : std::clamp(0.18 + 0.42 * f.temporal_centroid, 0.04, 0.8));

  const double flatness = f.spectral_flatness;
  const double harmonic = f.harmonicity;
  const double inharmonic = f.inharmonicity;
  const double centroid = f.spectral_centroid_hz;
  // Cutoff sits 15% above the rolloff (4000 gives 4600), or at 5200 when the rolloff is 100 or
  // less.
  p.filter.cutoff = static_cast<float>(std::clamp(
      f.spectral_rolloff_hz > 100.0 ? 1.15 * f.spectral_rolloff_hz : 5200.0, 90.0, 19000.0));
  p.filter.resonance = static_cast<float>(std::clamp(0.22 * (harmonic - 0.35), 0.02, 0.42));
  p.filter.drive = static_cast<float>(std::clamp(0.08 * (f.crest_factor - 1.7), 0.0, 0.25));
  // The ladder is chosen only when flatness is under 0.1 and harmonicity over 0.64.
  p.filter.model = flatness < 0.1 && harmonic > 0.64 ? dsp::FilterModel::Ladder
                                                     : dsp::FilterModel::StateVariable;

  p.osc.sine = static_cast<float>(std::clamp(harmonic * (1.0 - flatness), 0.02, 0.65));
  p.osc.saw = static_cast<float>(std::clamp(0.92 - flatness - 0.4 * inharmonic, 0.08, 0.95));
  p.osc.square = static_cast<float>(std::clamp(0.15 * harmonic, 0.0, 0.22));
  p.osc.triangle = static_cast<float>(std::clamp(0.15 * (1.0 - centroid / 5000.0), 0.0, 0.18));
  p.osc.noise = static_cast<float>(std::clamp(0.65 * flatness, 0.0, 0.55));

  // Inharmonic references move the modulators off integer ratios: operator 2 goes to 2.71 above
  // 0.3 inharmonicity, and operator 3 to 4.13 above 0.42.
  p.fm.op[0].ratio = 1.0f;
  p.fm.op[0].level = 1.0f;
  p.fm.op[1].ratio = inharmonic > 0.3 ? 2.71f : 2.0f;
  p.fm.op[1].level = 0.65f;
  p.fm.op[2].ratio = inharmonic > 0.42 ? 4.13f : 3.0f;
  p.fm.op[2].level = 0.25f;
  p.fm.matrix.fill(0.0f);
  // Matrix cells are 4 × to + from with operators counted from 0, as in RandomizeFm. The 2 → 1
  // depth grows with inharmonicity and percussiveness: 0.2 and 0.5 give 0.25 + 1.6 + 0.6 = 2.45.
  p.fm.matrix[1] =  // "2 → 1"
      static_cast<float>(std::clamp(0.25 + 8.0 * inharmonic + 1.2 * percussive, 0.1, 8.5));
  p.fm.matrix[6] = static_cast<float>(std::clamp(2.0 * inharmonic, 0.0, 2.5));  // "3 → 2"
  // Operator 2 follows the amp envelope, but with a shorter decay and a lower sustain.
  p.fm.op[1].env = p.env;
  p.fm.op[1].env.decay *= 0.65f;
  p.fm.op[1].env.sustain *= 0.65f;

  // A clearly falling measured slope sets the partial slope directly (−15 gives 2.0); otherwise
  // the value falls as the centroid rises (2400 gives 1.95).
  p.add.slope =
      static_cast<float>(f.spectral_slope < -0.5 ? std::clamp(f.spectral_slope / -7.5, 0.35, 3.2)
                                                 : std::clamp(2.45 - centroid / 4800.0, 0.35, 2.8));
  p.add.odd_even = static_cast<float>(std::clamp(0.5 * (harmonic - 0.5), -0.5, 0.5));
  // Partials are 1.35 per spectral peak when at least three were found (10 peaks give 13.5,
  // truncated to 13); otherwise they are estimated from the centroid. Either way the count stays
  // within 5..42.
  p.add.partials = static_cast<std::uint32_t>(std::clamp(
      f.spectral_peak_count >= 3.0 ? 1.35 * f.spectral_peak_count : 5.0 + centroid / 250.0, 5.0,
      42.0));
  p.add.stretch = static_cast<float>(std::clamp(0.8 * inharmonic, 0.0, 0.9));

  // Hybrid weights lean on the subtractive layer for harmonic sounds, on FM for inharmonic or
  // percussive ones, and on additive for harmonic ones with a stable pitch; the wavetable weight
  // is left as a new Patch has it.
  p.hybrid.subtractive =
      static_cast<float>(std::clamp(0.18 + (1.0 - inharmonic) * harmonic, 0.05, 1.0));
  p.hybrid.fm =
      static_cast<float>(std::clamp(0.05 + 0.95 * inharmonic + 0.2 * percussive, 0.0, 1.0));
  p.hybrid.additive =
      static_cast<float>(std::clamp(0.08 + 0.85 * harmonic * f.pitch_stability, 0.0, 1.0));

  p.unison.voices = 1;
  p.fx.saturation = 0.02f;
  p.fx.chorus_mix = 0.0f;
  p.fx.delay_mix = 0.0f;
  p.fx.reverb_mix = 0.0f;
  // A new patch still carries the retired source's switch and level; sanitising clears them (it
  // changes nothing that is heard), so a seed that wins the search comes back editable like every
  // explored candidate, which Explore sanitises.
  dsp::SanitizePatch(p);
  return p;
}

std::vector<float> SearchPitches(const Features& f) {
  const float p0 = static_cast<float>(f.fundamental_hz > 20.0 ? f.fundamental_hz : 220.0);
  std::vector<float> pitches = {p0};
  // An uncertain pitch may be an octave off either way.
  if (f.pitch_confidence < 0.68 || f.pitch_stability < 0.55 || f.voiced_ratio < 0.6) {
    // Octaves outside 35..2200 are skipped, so an uncertain 50 gives only 50 and 100. The measured
    // pitch always comes first.
    if (p0 / 2.0f >= 35.0f) pitches.push_back(p0 / 2.0f);
    if (2.0f * p0 <= 2200.0f) pitches.push_back(2.0f * p0);
  }
  return pitches;
}

std::vector<std::size_t> SplitBudget(std::size_t budget, std::size_t hypotheses) {
  // Each family gets round(weight × base) steps, where base is the even share or 6 if that is
  // larger. A budget of 120 over 3 families gives base 40 and 62, 50 and 41 steps, so the total
  // can exceed the budget. Zero families give an empty vector.
  const std::size_t base = std::max(kMinimumSteps, budget / std::max<std::size_t>(hypotheses, 1));
  std::vector<std::size_t> steps(hypotheses);
  for (std::size_t i = 0; i < hypotheses; ++i) {
    const double weight = kRankWeights[std::min(i, kRankWeights.size() - 1)];
    const auto share = static_cast<std::size_t>(std::round(weight * static_cast<double>(base)));
    steps[i] = std::max(kMinimumSteps, share);
  }
  return steps;
}

LearnResult Learner::Learn(std::span<const float> samples, double rate, std::size_t budget,
                           std::stop_token stop) const {
  ThrowIfStopped(stop);
  LearnResult result;
  // The loss stays infinite until a candidate is chosen, so every early return reports that
  // nothing was learned. The negated test below also rejects a NaN rate.
  result.loss = std::numeric_limits<double>::infinity();
  if (samples.empty() || !(rate > 1.0)) return result;
  // The effects follow the sample rate only within limits of their own: renders at a rate beyond
  // them would match the recording with stages that disagree.
  if (!io::IsRenderableSampleRate(rate)) throw std::runtime_error(io::kWavSampleRateMessage);

  result.reference_features = analysis::Analyzer{}.Analyze(samples, rate, stop);
  result.hypotheses = analysis::ArchitectureRanker{}.Rank(result.reference_features);
  if (result.hypotheses.empty()) return result;

  // A 3-second recording at 48000 is profiled on floor(48000 × 1.75) = 84000 samples. A recording
  // shorter than 0.25 is profiled whole but rendered at 0.25.
  const double seconds = std::clamp(result.reference_features.duration_seconds,
                                    kShortestRenderSeconds, kLongestRenderSeconds);
  const auto compared = static_cast<std::size_t>(
      std::min(static_cast<double>(samples.size()), std::floor(rate * seconds)));
  const analysis::ReferenceProfile profile =
      analysis::PerceptualComparator{}.Profile(samples.first(compared), rate, stop);
  const std::vector<float> pitches = SearchPitches(result.reference_features);
  const std::vector<std::size_t> steps = SplitBudget(budget, result.hypotheses.size());
  // Borrowed by every task; it and everything it names live in this frame until the futures are
  // joined.
  const SearchContext context{result.reference_features, pitches, profile, rate, seconds, stop};

  // Each task gets a thread of its own; the futures' destructors join every task that is still
  // running when a launch or a join raises, before the shared context goes away.
  std::vector<std::future<SearchResult>> tasks;
  tasks.reserve(result.hypotheses.size());
  for (std::size_t i = 0; i < result.hypotheses.size(); ++i) {
    ThrowIfStopped(stop);
    const dsp::Architecture architecture = result.hypotheses[i].architecture;
    // The context is captured by reference and the architecture and step count by value, so every
    // task reads the same borrowed data with its own parameters.
    tasks.push_back(std::async(std::launch::async, [&context, architecture, s = steps[i]] {
      return SearchTask(context, architecture, s).Run();
    }));
  }

  // Indexed by the architecture value. A result whose value is 5 or more is dropped, and a later
  // task of the same family replaces an earlier one's best.
  std::array<std::optional<Candidate>, 5> best_by_architecture;
  for (auto& task : tasks) {
    // get waits for the task and raises its exception again if it threw.
    SearchResult searched = task.get();
    result.renders += searched.renders;
    if (searched.architecture < best_by_architecture.size()) {
      best_by_architecture[searched.architecture] = std::move(searched.best);
    }
  }

  const Candidate* choice = nullptr;
  // Slots are compared in architecture order against the current choice, starting from the first
  // filled slot.
  for (const auto& slot : best_by_architecture) {
    if (!slot) continue;
    if (choice == nullptr) {
      choice = &*slot;
      continue;
    }
    const double distance = slot->comparison.total;
    const double chosen = choice->comparison.total;
    // Tolerance is 0.5% of the chosen total, at least 0.001. Against a choice at 0.40 with
    // complexity 1.40, a slot at 0.401 wins with complexity 1.30 (1.35 < 1.40) but not with 1.38.
    const double tolerance = std::max(0.005 * chosen, 0.001);
    // Within the tolerance the simpler patch wins: it is easier to edit.
    if (distance < chosen || (distance <= chosen + tolerance &&
                              Complexity(slot->patch) + 0.05 < Complexity(choice->patch))) {
      choice = &*slot;
    }
  }
  // Only when every slot is empty, e.g. when every architecture value was 5 or more.
  if (choice == nullptr) return result;

  result.patch = choice->patch;
  result.comparison = choice->comparison;
  result.loss = choice->comparison.total;
  // One more render at the same rate and length measures what the winning patch produces, for
  // learned_features.
  const std::vector<float> render =
      dsp::Renderer{}.Render(result.patch, rate, seconds, kRendererNoteLength, stop);
  result.learned_features = analysis::Analyzer{}.Analyze(render, rate, stop);
  return result;
}

}  // namespace vantorel::learn
