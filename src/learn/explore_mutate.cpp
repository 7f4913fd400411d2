/*
 * Produces new patches from an existing one by seeded random change, in two styles. Explore copies
 * the patch and draws from one Random in a fixed order to step the gain, envelope, the
 * architecture's own sound parameters, every classic layer, the effects and sometimes the routes,
 * with widths proportional to the clamped radius; it then sanitizes and restores random-locked
 * values. Mutate gathers a pool of audible, unlocked controls and routes and moves a few by small
 * normalized steps, taking candidates without repetition until its goal of real changes is met or
 * the pool runs out. LinearStep and LogStep keep each stepped value inside its given range through
 * Bounded.
 */
#include "learn/explore_mutate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "dsp/typed_routes.h"

namespace vantorel::learn {
namespace {

using dsp::ControlId;
using dsp::Patch;

// Limits x to lo..hi; NaN goes to lo, so a broken value never travels further.
float Bounded(float x, float lo, float hi) {
  // NaN fails x > lo and lands on lo; with a range of 0..1, x = 5 gives 1 and x = -3 gives 0.
  return x > lo ? std::min(x, hi) : lo;
}

// --- Explore -----------------------------------------------------------------------------------

void ExploreLayers(Random& random, Patch& patch, float r) {
  // Each classic layer's mix, envelopes, filter and sends step by widths proportional to r,
  // whether or not the layer is enabled.
  for (std::size_t layer = 0; layer < kClassicLayerCount; ++layer) {
    dsp::EngineMix& mix = patch.mix.engine[layer];
    mix.level = LinearStep(random, mix.level, 0.16f * r, 0.0f, 2.0f);
    mix.drive = LinearStep(random, mix.drive, 0.05f * r, 0.0f, 1.0f);
    mix.tone = LinearStep(random, mix.tone, 0.1f * r, -1.0f, 1.0f);
    MutateEnvelope(random, mix.amp_env, 0.35f * r);
    MutateEnvelope(random, mix.filter_env, 0.3f * r);
    mix.filter_cutoff = LogStep(random, mix.filter_cutoff, 0.16f * r, 20.0f, 24000.0f);
    mix.filter_resonance = LinearStep(random, mix.filter_resonance, 0.048f * r, 0.0f, 0.8f);
    mix.filter_amount = LinearStep(random, mix.filter_amount, 0.16f * r, -1.0f, 1.0f);
    mix.delay_send = LinearStep(random, mix.delay_send, 0.06f * r, 0.0f, 1.0f);
    mix.reverb_send = LinearStep(random, mix.reverb_send, 0.06f * r, 0.0f, 1.0f);
  }
}

void ExploreEffects(Random& random, dsp::EffectsParams& fx, float r) {
  fx.saturation = LinearStep(random, fx.saturation, 0.028f * r, 0.0f, 0.35f);
  fx.tone = LinearStep(random, fx.tone, 0.12f * r, -1.0f, 1.0f);
  // A delay or a space that is off only comes in at a wide radius, and then rarely.
  if (fx.delay_mix > 0.0001f || (r > 0.45f && random.Uniform() < 0.025f)) {
    fx.delay_mix = LinearStep(random, fx.delay_mix, 0.021f * r, 0.0f, 0.35f);
    fx.delay_time = LogStep(random, fx.delay_time, 0.05f * r, 0.02f, 2.0f);
    fx.delay_feedback = LinearStep(random, fx.delay_feedback, 0.039f * r, 0.0f, 0.78f);
  }
  if (fx.reverb_mix > 0.0001f || (r > 0.5f && random.Uniform() < 0.02f)) {
    fx.reverb_mix = LinearStep(random, fx.reverb_mix, 0.028f * r, 0.0f, 0.35f);
    fx.reverb_decay = LogStep(random, fx.reverb_decay, 0.08f * r, 0.2f, 12.0f);
    fx.reverb_damping = LinearStep(random, fx.reverb_damping, 0.08f * r, 0.0f, 1.0f);
  }
}

void ExploreRoutes(Random& random, Patch& patch, float r) {
  auto& routes = patch.mod.route;
  // The threshold is 0.12 + 0.28r, 0.4 at r = 1; only the first enabled, unlocked route is ever
  // nudged.
  if (random.Uniform() < 0.12f + 0.28f * r) {
    const auto nudged = std::find_if(routes.begin(), routes.end(), [](const dsp::ModRoute& m) {
      return m.enabled && !m.random_locked;
    });
    if (nudged != routes.end()) {
      nudged->depth = LinearStep(random, nudged->depth, 0.18f * r, -1.0f, 1.0f);
      nudged->slew = LinearStep(random, nudged->slew, 0.08f * r, 0.0f, 1.0f);
    }
  }

  if (random.Uniform() < 0.04f + 0.16f * r) {
    // Fills the first slot that is neither locked nor assigned; if none is free, nothing is added.
    const auto added = std::find_if(routes.begin(), routes.end(), [](const dsp::ModRoute& m) {
      return !m.random_locked && !m.Assigned();
    });
    if (added != routes.end()) {
      added->enabled = true;
      added->source = kCreativeSources[random.Pick(kCreativeSources.size())];
      added->destination = kCreativeDestinations[random.Pick(kCreativeDestinations.size())];
      const float a = random.Uniform();
      const float b = random.Uniform();
      // depth = 0.06 + 0.14a, made negative when b is under 0.15; both draws are taken up front,
      // so the draw order does not depend on b.
      added->depth = std::fma(a, 0.14f, 0.06f);
      if (b < 0.15f) added->depth = -added->depth;
      added->slew = 0.06f * random.Uniform();
    }
  }

  if (random.Uniform() < 0.025f + 0.1f * r) {
    auto& engine = patch.route.engine;
    const auto added = std::find_if(engine.begin(), engine.end(),
                                    [](const dsp::EngineRoute& e) { return !e.enabled; });
    if (added != engine.end()) {
      added->enabled = true;
      added->source = kAudioSources[random.Pick(kAudioSources.size())];
      added->target = dsp::EngineRouteTarget::Control;
      added->control = kCreativeDestinations[random.Pick(kCreativeDestinations.size())];
      added->adapter = dsp::EngineRouteAdapter::EnvelopeFollower;
      added->amount = random.Scaled(0.06f, 0.14f);
      added->slew = random.Scaled(0.01f, 0.07f);
      // A route whose typed plan fails is switched back off but keeps the values just written.
      if (!dsp::PlanTypedRoute(*added, vantorel::AdapterRegistry{}).ok) added->enabled = false;
    }
  }
}

// --- Mutate ------------------------------------------------------------------------------------

// Which sound sources are heard (or feed a typed route); Mutate only moves what is heard.
struct SourcesInUse {
  bool subtractive = false;
  bool fm = false;
  bool additive = false;
  bool wavetable = false;

  // Layer 0 is subtractive, 1 is FM and every higher index is additive.
  bool Layer(std::size_t layer) const {
    return layer == 0 ? subtractive : layer == 1 ? fm : additive;
  }
};

SourcesInUse FindSourcesInUse(const Patch& p) {
  // A classic layer is heard when it is enabled with positive level and the patch is either that
  // architecture or a hybrid that weights it above zero.
  const auto classic = [&](std::size_t layer, float weight, dsp::Architecture own) {
    const dsp::EngineMix& mix = p.mix.engine[layer];
    return mix.enabled && mix.level > 0.0f &&
           ((p.architecture == dsp::Architecture::Hybrid && weight > 0.0f) ||
            p.architecture == own);
  };
  SourcesInUse in_use;
  in_use.subtractive = classic(0, p.hybrid.subtractive, dsp::Architecture::Subtractive);
  in_use.fm = classic(1, p.hybrid.fm, dsp::Architecture::Fm);
  in_use.additive = classic(2, p.hybrid.additive, dsp::Architecture::Additive);
  const dsp::EngineMix& wavetable = p.mix.engine[kWavetableLayer];
  // The wavetable layer counts only in a hybrid with a positive wavetable weight.
  in_use.wavetable = wavetable.enabled && wavetable.level > 0.0f &&
                     p.architecture == dsp::Architecture::Hybrid && p.hybrid.wavetable > 0.0f;
  // An enabled engine route that takes a source's audio marks that source in use even when its
  // layer is silent.
  for (const dsp::EngineRoute& route : p.route.engine) {
    if (!route.enabled) continue;
    switch (route.source) {
      case dsp::EngineSignalSource::SubtractiveAudio:
        in_use.subtractive = true;
        break;
      case dsp::EngineSignalSource::FmAudio:
        in_use.fm = true;
        break;
      case dsp::EngineSignalSource::AdditiveAudio:
        in_use.additive = true;
        break;
      case dsp::EngineSignalSource::WavetableAudio:
        in_use.wavetable = true;
        break;
      default:
        break;
    }
  }
  return in_use;
}

bool Between(int id, int first, int last) {
  return id >= first && id <= last;
}

// Whether an LFO may move: it drives an active route, and none of its routes aims at a locked
// control (moving the LFO would move that control).
bool LfoMatters(const Patch& p, dsp::ModSourceKind lfo) {
  // One enabled route into a locked control vetoes the LFO even if its other routes are free; an
  // LFO with no enabled route returns false.
  bool drives = false;
  for (const dsp::ModRoute& route : p.mod.route) {
    if (!route.enabled || route.source != lfo) continue;
    if (dsp::IsRandomLocked(p, route.destination)) return false;
    drives = true;
  }
  return drives;
}

// Whether the source that owns the control is heard; true for controls of no single source.
bool OwnerInUse(const Patch& p, int id, const SourcesInUse& in_use) {
  // The range tests run in order, so the first range that contains the id decides; ids outside all
  // of them fall through to true.
  if (Between(id, 202, 225)) return in_use.wavetable;
  if (Between(id, 2, 8) || Between(id, 158, 164)) return in_use.subtractive;
  if (Between(id, 18, 57)) {
    if (!in_use.fm) return false;
    // These ids count only while their own stored value is nonzero.
    if (Between(id, 46, 57)) return dsp::ReadControl(p, ControlId(id)) != 0.0f;
    // Seven ids per operator: id 26 gives offset 1 of operator 1, judged by that operator's level;
    // offset 0 is never a candidate.
    const int offset = (id - 18) % 7;  // 0 ratio, 1 level, then feedback and the envelope
    if (offset == 0) return false;
    return p.fm.op[static_cast<std::size_t>((id - 18) / 7)].level != 0.0f;
  }
  if (Between(id, 58, 62)) return in_use.additive;
  // Eleven ids per layer: 85..95 are layer 0, 96..106 layer 1 and 107..117 layer 2.
  if (Between(id, 85, 117)) return in_use.Layer(static_cast<std::size_t>((id - 85) / 11));
  // Two ids per layer: 186 and 187 are layer 0.
  if (Between(id, 186, 191)) return in_use.Layer(static_cast<std::size_t>((id - 186) / 2));
  for (int base : {73, 77, 81, 129, 133}) {
    // Each base starts three ids, one per layer, so base + 1 belongs to layer 1.
    if (Between(id, base, base + 2)) return in_use.Layer(static_cast<std::size_t>(id - base));
  }
  return true;
}

bool IsMutationCandidate(const Patch& p, int id, const SourcesInUse& in_use) {
  const ControlId control = ControlId(id);
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
  // Controls without a descriptor, and ids 177 to 184, are never mutated.
  if (descriptor == nullptr || Between(id, 177, 184)) return false;
  if (dsp::IsRandomLocked(p, control) || p.tempo.control[static_cast<std::size_t>(id)] != 0) {
    return false;
  }
  if (descriptor->scale == dsp::ControlScale::Integer) return false;
  // Gain, velocity, the hybrid weights and the coarse tunings change the sound's identity more
  // than a mutation should.
  for (int excluded : {0, 1, 69, 70, 71, 159, 162, 204}) {
    if (id == excluded) return false;
  }
  if (!OwnerInUse(p, id, in_use)) return false;

  const bool needs_level =
      dsp::IsLevelControl(control) || Between(id, 2, 6) || id == 158 || id == 161;
  // A level at zero stays at zero, so a mutation never brings in a silent part.
  if (needs_level && dsp::ReadControl(p, control) == 0.0f) return false;
  // Effect parameters count only while their effect is enabled with a nonzero mix.
  if (Between(id, 143, 145)) return p.fx.chorus_enabled && p.fx.chorus_mix != 0.0f;
  if (Between(id, 146, 148)) return p.fx.delay_enabled && p.fx.delay_mix != 0.0f;
  if (Between(id, 149, 153)) return p.fx.reverb_enabled && p.fx.reverb_mix != 0.0f;
  if (Between(id, 154, 155)) return LfoMatters(p, dsp::ModSourceKind::Lfo1);
  if (Between(id, 156, 157)) return LfoMatters(p, dsp::ModSourceKind::Lfo2);
  return true;
}

struct Candidate {
  // kind sets what index means: a control id for kControl, a slot in mod.route or route.engine for
  // the two route kinds.
  enum Kind : std::uint8_t { kControl = 0, kModRoute = 1, kEngineRoute = 2 };
  Kind kind = kControl;
  std::size_t index = 0;  // control id or route slot
};

std::vector<Candidate> GatherCandidates(const Patch& p) {
  const SourcesInUse in_use = FindSourcesInUse(p);
  std::vector<Candidate> candidates;
  for (int id = 0; id < dsp::kControlCount; ++id) {
    if (IsMutationCandidate(p, id, in_use)) {
      candidates.push_back({Candidate::kControl, static_cast<std::size_t>(id)});
    }
  }
  // With motion locked, routes are never candidates, though controls still are.
  if (p.lock.motion) return candidates;
  for (std::size_t slot = 0; slot < p.mod.route.size(); ++slot) {
    const dsp::ModRoute& route = p.mod.route[slot];
    // A route is skipped if it is locked itself or aims at a locked control, since changing its
    // depth would move that control.
    if (route.enabled && !route.random_locked && !dsp::IsRandomLocked(p, route.destination)) {
      candidates.push_back({Candidate::kModRoute, slot});
    }
  }
  for (std::size_t slot = 0; slot < p.route.engine.size(); ++slot) {
    const dsp::EngineRoute& route = p.route.engine[slot];
    // Only engine routes into a control are candidates, and only while that control is unlocked.
    if (route.enabled && route.target == dsp::EngineRouteTarget::Control &&
        !dsp::IsRandomLocked(p, route.control)) {
      candidates.push_back({Candidate::kEngineRoute, slot});
    }
  }
  return candidates;
}

// Moves one candidate; true when its stored value changed.
bool MutateCandidate(Random& random, Patch& result, const Candidate& candidate, float strength) {
  // The direction is drawn first for both kinds, so each call consumes the same leading draw.
  const float direction = random.Uniform() < 0.5f ? 1.0f : -1.0f;
  if (candidate.kind == Candidate::kControl) {
    const ControlId id = ControlId(candidate.index);
    const float old_value = dsp::ReadControl(result, id);
    const float position = dsp::ControlToNormalized(id, old_value);
    // The step scales with strength, which Mutate keeps between 0.51 and 1.5.
    const float step = strength * random.Scaled(0.006f, 0.012f);
    float moved = position + direction * step;
    // At an end of the range the step turns round, so a control at its top still moves.
    if (!(moved >= 0.0f && moved <= 1.0f)) moved = position - direction * step;
    const float new_value = dsp::ControlFromNormalized(id, Bounded(moved, 0.0f, 1.0f));
    // A conversion that lands back on the old value counts as no change and leaves the patch
    // untouched.
    if (new_value == old_value) return false;
    dsp::WriteControlUnchecked(result, id, new_value);
    return true;
  }
  const float step = direction * strength * random.Scaled(0.003f, 0.009f);
  float& amount = candidate.kind == Candidate::kModRoute
                      ? result.mod.route[candidate.index].depth
                      : result.route.engine[candidate.index].amount;
  // Mod depths stay within ±1, engine route amounts within ±2.
  const float limit = candidate.kind == Candidate::kModRoute ? 1.0f : 2.0f;
  const float old_amount = amount;
  amount = Bounded(amount + step, -limit, limit);
  return amount != old_amount;
}

}  // namespace

// Adds width times random.Signed() and clamps; x = 0.5 with width 0.2 and a draw of 0.5 gives 0.6.
float LinearStep(Random& random, float x, float width, float lo, float hi) {
  return Bounded(x + width * random.Signed(), lo, hi);
}

float LogStep(Random& random, float x, float width, float lo, float hi) {
  // The start is clamped first so log never sees zero or a negative, and the step is a fraction of
  // the range's span in log space. For 20..24000 that span is ln 1200 ≈ 7.09, so width 0.16 and a
  // draw of 1 multiply the value by about 3.1.
  const float start = std::log(Bounded(x, lo, hi));
  return Bounded(std::exp(start + width * random.Signed() * std::log(hi / lo)), lo, hi);
}

void MutateEnvelope(Random& random, dsp::EnvelopeParams& e, float r) {
  // Times step on a log scale and curve shapes step linearly, with widths proportional to r.
  e.attack = LogStep(random, e.attack, 0.3f * r, 0.0003f, 4.0f);
  e.decay = LogStep(random, e.decay, 0.25f * r, 0.001f, 6.0f);
  e.sustain = LinearStep(random, e.sustain, 0.28f * r, 0.0f, 1.0f);
  e.release = LogStep(random, e.release, 0.28f * r, 0.001f, 8.0f);
  e.attack_curve = LinearStep(random, e.attack_curve, 0.4f * r, -1.0f, 1.0f);
  e.decay_curve = LinearStep(random, e.decay_curve, 0.36f * r, -1.0f, 1.0f);
  e.release_curve = LinearStep(random, e.release_curve, 0.36f * r, -1.0f, 1.0f);
}

void MutateSubtractive(Random& random, Patch& p, float r) {
  p.osc.sine = LinearStep(random, p.osc.sine, 0.45f * r, 0.0f, 1.0f);
  p.osc.saw = LinearStep(random, p.osc.saw, 0.45f * r, 0.0f, 1.0f);
  p.osc.square = LinearStep(random, p.osc.square, 0.42f * r, 0.0f, 1.0f);
  p.osc.triangle = LinearStep(random, p.osc.triangle, 0.42f * r, 0.0f, 1.0f);
  p.osc.noise = LinearStep(random, p.osc.noise, 0.224f * r, 0.0f, 0.8f);
  p.osc.pulse_width = LinearStep(random, p.osc.pulse_width, 0.18f * r, 0.05f, 0.95f);
  p.filter.cutoff = LogStep(random, p.filter.cutoff, 0.32f * r, 30.0f, 21000.0f);
  p.filter.resonance = LinearStep(random, p.filter.resonance, 0.294f * r, 0.0f, 0.98f);
  p.filter.drive = LinearStep(random, p.filter.drive, 0.22f * r, 0.0f, 1.0f);
  p.filter.env = LinearStep(random, p.filter.env, 0.4f * r, -1.0f, 1.0f);
  p.unison.detune = LinearStep(random, p.unison.detune, 7.5f * r, 0.0f, 50.0f);
  p.unison.width = LinearStep(random, p.unison.width, 0.14f * r, 0.0f, 1.0f);
  // Only wide explorations switch the filter model or the unison count.
  if (r > 0.35f && random.Uniform() < 0.08f * r) {
    p.filter.model = p.filter.model == dsp::FilterModel::StateVariable
                         ? dsp::FilterModel::Ladder
                         : dsp::FilterModel::StateVariable;
  }
  if (r > 0.42f && random.Uniform() < 0.06f * r) {
    // Voices move by one, up or down, and are clamped to 1..8.
    const int voices = static_cast<int>(p.unison.voices) + (random.Uniform() < 0.5f ? 1 : -1);
    p.unison.voices = static_cast<std::uint32_t>(std::clamp(voices, 1, 8));
  }
}

void MutateFm(Random& random, Patch& p, float r) {
  for (dsp::FmOperator& op : p.fm.op) {
    op.ratio = LogStep(random, op.ratio, 0.18f * r, 0.125f, 16.0f);
    op.level = LinearStep(random, op.level, 0.286f * r, 0.0f, 1.3f);
    op.feedback = LinearStep(random, op.feedback, 0.48f * r, 0.0f, 3.0f);
    MutateEnvelope(random, op.env, 0.55f * r);
  }
  // The carrier must stay audible.
  p.fm.op[0].level = std::max(p.fm.op[0].level, 0.35f);
  for (std::size_t cell = 0; cell < p.fm.matrix.size(); ++cell) {
    // Every fifth cell is skipped as the diagonal; every other cell steps only when its own draw
    // is under 0.45.
    if (cell % 5 == 0) continue;  // the diagonal
    if (random.Uniform() < 0.45f) {
      p.fm.matrix[cell] = LinearStep(random, p.fm.matrix[cell], 3.36f * r, 0.0f, 12.0f);
    }
  }
}

void MutateAdditive(Random& random, Patch& p, float r) {
  p.add.slope = LinearStep(random, p.add.slope, 0.8976f * r, 0.12f, 4.2f);
  p.add.odd_even = LinearStep(random, p.add.odd_even, 0.5f * r, -1.0f, 1.0f);
  p.add.stretch = LinearStep(random, p.add.stretch, 0.504f * r, -0.8f, 2.0f);
  p.add.shimmer = LinearStep(random, p.add.shimmer, 0.18f * r, 0.0f, 1.0f);
  if (random.Uniform() < 0.35f) {
    // The change truncates toward zero: r = 0.5 and a draw of 0.7 give 3.5, so 3 more partials,
    // then clamped to 1..48.
    const auto change = static_cast<long>(r * random.Signed() * 10.0f);
    const long partials = static_cast<long>(p.add.partials) + change;
    p.add.partials = static_cast<std::uint32_t>(std::clamp(partials, 1L, 48L));
  }
}

Patch PatchRandomizer::Explore(const Patch& patch, std::uint64_t seed, float radius) const {
  // Clamps radius to 0..1; a NaN radius becomes 0.
  const float r = Bounded(radius, 0.0f, 1.0f);
  Patch result = patch;
  // Release stages are resolved on the copy before any step, as Mutate also does.
  dsp::ResolveReleaseStages(result);
  Random random(seed);

  // Every step draws from random in this fixed order; adding or moving a step changes every later
  // value for the same seed.
  result.gain = LogStep(random, result.gain, 0.18f * r, 0.015f, 0.9f);
  MutateEnvelope(random, result.env, r);
  switch (result.architecture) {
    case dsp::Architecture::Subtractive:
      MutateSubtractive(random, result, r);
      break;
    case dsp::Architecture::Fm:
      MutateFm(random, result, r);
      break;
    case dsp::Architecture::Additive:
      MutateAdditive(random, result, r);
      break;
    case dsp::Architecture::Hybrid: {
      // In a hybrid each sound source steps at 62% of the radius, and all three are always
      // stepped.
      const float layer_width = 0.62f * r;
      MutateSubtractive(random, result, layer_width);
      MutateFm(random, result, layer_width);
      MutateAdditive(random, result, layer_width);
      dsp::HybridParams& mix = result.hybrid;
      mix.subtractive = LinearStep(random, mix.subtractive, 0.336f * r, 0.0f, 1.4f);
      mix.fm = LinearStep(random, mix.fm, 0.336f * r, 0.0f, 1.4f);
      mix.additive = LinearStep(random, mix.additive, 0.336f * r, 0.0f, 1.4f);
      // A hybrid whose sources all fell silent gets two of them back.
      if (mix.wavetable + mix.subtractive + mix.fm + mix.additive < 0.1f) {
        mix.subtractive = 0.55f;
        mix.additive = 0.45f;
      }
      break;
    }
    default:
      break;
  }
  ExploreLayers(random, result, r);
  ExploreEffects(random, result.fx, r);
  // Below a radius of 0.08 the routes are never touched.
  if (r >= 0.08f) ExploreRoutes(random, result, r);

  // Locks are restored from the input patch after sanitizing, as the last step.
  dsp::SanitizePatch(result);
  dsp::PreserveRandomLocks(patch, result);
  return result;
}

Patch PatchRandomizer::Mutate(const Patch& patch, std::uint64_t seed, float amount) const {
  Patch result = patch;
  dsp::ResolveReleaseStages(result);
  // A zero, negative, NaN or infinite amount returns the copy with only its release stages
  // resolved.
  if (!(amount > 0.0f) || !std::isfinite(amount)) return result;

  // Candidates are judged on the input patch; at this point result differs from it only by the
  // resolved release stages.
  std::vector<Candidate> candidates = GatherCandidates(patch);
  if (candidates.empty()) {
    dsp::PreserveRandomLocks(patch, result);
    return result;
  }

  Random random(seed);
  // The goal counts real changes, not attempts.
  const std::size_t goal = 3 + random.Pick(3);
  // An amount of 0.005 gives 0.51, 0.3 gives 0.8, and anything above 1 gives 1.5.
  const float strength = amount < 0.01f ? 0.51f : std::min(amount, 1.0f) + 0.5f;
  std::size_t changes = 0;
  while (!candidates.empty() && changes < goal) {
    const std::size_t pick = random.Pick(candidates.size());
    const Candidate candidate = candidates[pick];
    // Swapping with the last element and popping removes the pick in constant time, so each
    // candidate is tried at most once; a move that changes nothing still uses it up.
    candidates[pick] = candidates.back();
    candidates.pop_back();
    if (MutateCandidate(random, result, candidate, strength)) ++changes;
  }
  dsp::PreserveRandomLocks(patch, result);
  return result;
}

}  // namespace vantorel::learn
