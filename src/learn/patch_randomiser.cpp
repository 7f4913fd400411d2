/*
 * Draws random patches from a seed. Generate fills the envelopes, layers, oscillators, filter, FM,
 * additive and hybrid settings, unison, effects, modulation and engine routes from one Random in a
 * fixed order, then sanitises the patch. Every value comes from the same stream, so adding,
 * removing or moving a draw changes everything drawn after it for the same seed.
 * GenerateForSources reuses Generate, then uses a second stream from a salted seed to carry over
 * the current patch's wavetable use. Random's Scaled and LogUniform, defined here, give most draws
 * their range.
 */
#include "learn/patch_randomiser.h"

#include <cmath>

#include "dsp/patch_sanitize.h"
#include "dsp/typed_routes.h"

namespace vantorel::learn {
namespace {

using dsp::Architecture;
using dsp::EngineRoute;
using dsp::EngineRouteAdapter;
using dsp::EngineRouteTarget;
using dsp::EngineSignalSource;
using dsp::Patch;

// The number of wavetable tables GenerateForSources picks from; the pick is cast straight to the
// table enum.
constexpr std::size_t kWavetableTableCount = 12;

// Computes 10^x with the platform's own function where there is one, else with std::pow.
float Exp10f(float x) {
#if defined(__GLIBC__)
  return ::exp10f(x);
#elif defined(__APPLE__)
  return ::__exp10f(x);
#else
  return std::pow(10.0f, x);
#endif
}

// Draws u and returns `value` (a second draw) when u is below the gate, else 0.
template <typename Value>
float Gated(Random& random, float gate, Value value) {
  // The value lambda runs only when the gate passes, so one call consumes one or two draws, and
  // everything later in the stream shifts with that outcome.
  return random.Uniform() < gate ? value() : 0.0f;
}

// One or two relationships between the engines: an engine's audio into a filter bus or the
// master, or through an adapter into a control.
void RandomizeRelationships(Random& random, Patch& patch) {
  const vantorel::AdapterRegistry registry;
  const std::size_t count = 1 + random.Pick(2);
  for (std::size_t slot = 0; slot < count; ++slot) {
    EngineRoute& route = patch.route.engine[slot];
    route.enabled = true;
    route.source = kAudioSources[random.Pick(kAudioSources.size())];
    // u and v are drawn before branching, so both branches use the same stream positions up to
    // here. v serves as a unit value for the bus choice or, taken modulo, as a destination index.
    const float u = random.Uniform();
    const std::uint64_t v = random.Next();
    // About a third of routes (u ≥ 0.68) carry audio, at an amount of 0.08..0.32; of those, a unit
    // value of v under 0.64 goes to the filter bus.
    if (u >= 0.68f) {
      route.target =
          Random::UnitOf(v) < 0.64f ? EngineRouteTarget::FilterBus : EngineRouteTarget::MasterAudio;
      route.amount = random.Scaled(0.08f, 0.24f);
      route.slew = 0.0f;
      route.adapter = EngineRouteAdapter::Direct;
    } else {
      route.target = EngineRouteTarget::Control;
      route.control = kCreativeDestinations[v % kCreativeDestinations.size()];
      route.adapter = kAdapters[random.Pick(kAdapters.size())];
      // Three draws are taken every time, used or not. Control amounts are 0.08..0.38, negated
      // when b < 0.2; slew is 0..0.03 for sample-and-hold, else 0.006..0.08.
      const float a = random.Uniform();
      const float b = random.Uniform();
      const float c = random.Uniform();
      route.amount = std::fma(a, 0.3f, 0.08f);
      if (b < 0.2f) route.amount = -route.amount;
      route.slew =
          route.adapter == EngineRouteAdapter::SampleHold ? 0.03f * c : std::fma(c, 0.074f, 0.006f);
    }
    // A route the typed planner rejects stays in the patch, disabled, with its drawn fields kept.
    if (!dsp::PlanTypedRoute(route, registry).ok) route.enabled = false;
  }
}

void RandomizeModulation(Random& random, Patch& patch) {
  const std::size_t count = 1 + random.Pick(3);
  for (std::size_t slot = 0; slot < count; ++slot) {
    dsp::ModRoute& route = patch.mod.route[slot];
    route.enabled = true;
    route.source = kCreativeSources[random.Pick(kCreativeSources.size())];
    route.destination = kCreativeDestinations[random.Pick(kCreativeDestinations.size())];
    // The envelope is a slow, one-shot source: it gets more depth to be heard.
    const float depth = route.source == dsp::ModSourceKind::Envelope ? 0.44f : 0.26f;
    const float a = random.Uniform();
    const float b = random.Uniform();
    // Depth is 0.08..0.52 for the envelope and 0.08..0.34 otherwise, negated when b < 0.18. Slew
    // is gated: 0.006..0.12 when on, else 0.
    route.depth = std::fma(depth, a, 0.08f);
    if (b < 0.18f) route.depth = -route.depth;
    route.bias = 0.0f;
    route.slew = Gated(random, 0.45f, [&] { return random.Scaled(0.006f, 0.114f); });
    route.curve = random.Uniform() < 0.18f ? dsp::ModCurve::SignedSqrt : dsp::ModCurve::Linear;
  }
}

void RandomizeFm(Random& random, dsp::FmParams& fm) {
  // Feedback is zero unless a 22% gate passes, then 0.05..0.75.
  const auto feedback = [&] {
    return Gated(random, 0.22f, [&] { return random.Scaled(0.05f, 0.7f); });
  };
  // Operator 1 is the carrier: its drawn ratio is replaced below, but the draw keeps the order.
  random.Pick(kMusicalRatios.size());
  fm.op[0].level = 1.0f;
  fm.op[0].feedback = feedback();
  PatchRandomizer::RandomEnvelope(random, fm.op[0].env);
  for (std::size_t k = 1; k < fm.op.size(); ++k) {
    dsp::FmOperator& op = fm.op[k];
    op.ratio = kMusicalRatios[random.Pick(kMusicalRatios.size())];
    // About 18% of modulator ratios are detuned by a factor of 0.985..1.035; levels are
    // 0.25..0.95.
    if (random.Uniform() < 0.18f) op.ratio *= random.Scaled(0.985f, 0.05f);
    op.level = random.Scaled(0.25f, 0.7f);
    op.feedback = feedback();
    PatchRandomizer::RandomEnvelope(random, op.env);
  }
  // Set after the loop, so the carrier keeps its drawn envelope and feedback but its ratio and
  // level are fixed at 1.
  fm.op[0].ratio = 1.0f;
  fm.op[0].level = 1.0f;
  fm.matrix.fill(0.0f);

  // Cell 4 * to + from, operators counted from 0.
  constexpr std::size_t k2To1 = 1, k3To1 = 2, k4To1 = 3, k3To2 = 6, k4To3 = 11;
  // a and b are drawn before the switch, so each algorithm reads them at the same stream
  // positions; every case but the last draws a third value.
  const std::size_t algorithm = random.Pick(4);
  const float a = random.Uniform();
  const float b = random.Uniform();
  switch (algorithm) {
    case 0:  // a stack 4 → 3 → 2 → 1
      // Stack depths: 2 → 1 is 0.6..4.5, 3 → 2 is 0.3..3.2, and 4 → 3 is 0.15..2.0.
      fm.matrix[k2To1] = std::fma(a, 3.9f, 0.6f);
      fm.matrix[k3To2] = std::fma(b, 2.9f, 0.3f);
      fm.matrix[k4To3] = random.Scaled(0.15f, 1.85f);
      break;
    case 1:  // three modulators on the carrier
      fm.matrix[k2To1] = std::fma(a, 3.4f, 0.4f);
      fm.matrix[k3To1] = 2.4f * b;
      fm.matrix[k4To1] = random.Scaled(0.0f, 1.5f);
      break;
    case 2:  // two branches
      fm.matrix[k2To1] = std::fma(a, 2.45f, 0.35f);
      fm.matrix[k3To1] = std::fma(b, 2.55f, 0.25f);
      fm.matrix[k4To3] = random.Scaled(0.2f, 2.0f);
      break;
    default:  // one feeding-back modulator, operators 3 and 4 silent
      fm.matrix[k2To1] = std::fma(a, 5.0f, 0.5f);
      // Operator 2 feeds back 0..0.9 here, overwriting its drawn feedback.
      fm.op[1].feedback = 0.9f * b;
      fm.op[2].level = 0.0f;
      fm.op[3].level = 0.0f;
      break;
  }
}

void RandomizeEffects(Random& random, dsp::EffectsParams& fx) {
  fx.saturation = Gated(random, 0.42f, [&] { return 0.22f * random.Uniform(); });
  fx.tone = Gated(random, 0.34f, [&] { return random.Scaled(-0.24f, 0.54f); });
  fx.chorus_mix = Gated(random, 0.24f, [&] { return random.Scaled(0.03f, 0.17f); });
  fx.delay_mix = Gated(random, 0.22f, [&] { return random.Scaled(0.04f, 0.16f); });
  // Drawn whether or not the delay and reverb gates opened: delay time 0.06..0.72 on a log scale,
  // feedback 0.16..0.48, reverb decay 1.0..5.5 and damping 0.25..0.75.
  fx.delay_time = random.LogUniform(0.06f, 0.72f);
  fx.delay_feedback = random.Scaled(0.16f, 0.32f);
  fx.reverb_mix = Gated(random, 0.28f, [&] { return random.Scaled(0.04f, 0.2f); });
  fx.reverb_decay = random.Scaled(1.0f, 4.5f);
  fx.reverb_damping = random.Scaled(0.25f, 0.5f);
}

}  // namespace

// a is the lowest value and w the width, not the upper bound: Scaled(0.45, 0.55) gives 0.45..1.0.
float Random::Scaled(float a, float w) {
  return std::fma(Uniform(), w, a);
}

// Both bounds must be positive. The exponent is spread evenly, so a middle draw between 900 and
// 20000 gives about 4243, their geometric mean.
float Random::LogUniform(float a, float b) {
  const float low = std::log10(a);
  const float high = std::log10(b);
  return Exp10f(low + Uniform() * (high - low));
}

void PatchRandomizer::RandomEnvelope(Random& random, dsp::EnvelopeParams& envelope) {
  // Times are powers of ten: attack about 0.0005..0.71, decay 0.005..1.78 and release
  // 0.0063..2.82. Sustain is 0.12..1.0.
  envelope.attack = Exp10f(random.Scaled(-3.3f, 3.15f));
  envelope.decay = Exp10f(random.Scaled(-2.3f, 2.55f));
  envelope.sustain = random.Scaled(0.12f, 0.88f);
  envelope.release = Exp10f(random.Scaled(-2.2f, 2.65f));
  envelope.attack_curve = random.Scaled(-0.9f, 1.15f);
  envelope.decay_curve = random.Scaled(-0.9f, 1.05f);
  envelope.release_curve = random.Scaled(-0.9f, 1.05f);
}

Patch PatchRandomizer::Generate(std::uint64_t seed, Architecture architecture) const {
  Patch patch;
  Random random(seed);

  patch.architecture = architecture;
  // Random patches render at 2x; the learner's children override this to 4x.
  patch.quality = dsp::Quality::Oversampling2x;
  // Fundamental 48..880, gain 0.1..0.34.
  patch.fundamental_hz = random.Scaled(48.0f, 832.0f);
  patch.gain = random.Scaled(0.1f, 0.24f);
  RandomEnvelope(random, patch.env);

  for (std::size_t layer = 0; layer < kClassicLayerCount; ++layer) {
    dsp::EngineMix& mix = patch.mix.engine[layer];
    // Each layer copies the drawn envelope here, before patch.env is replaced by a gate below;
    // reversing the order would hand every layer the gate.
    mix.amp_env = patch.env;
    RandomEnvelope(random, mix.filter_env);
    // The filter envelope's sustain is redrawn as 0..0.65, and the sends below are 0.45..1.0.
    mix.filter_env.sustain = 0.65f * random.Uniform();
    mix.filter_cutoff = random.LogUniform(900.0f, 20000.0f);
    mix.filter_resonance = 0.38f * random.Uniform();
    mix.filter_amount = random.Scaled(-0.25f, 0.97f);
    mix.delay_send = random.Scaled(0.45f, 0.55f);
    mix.reverb_send = random.Scaled(0.45f, 0.55f);
    mix.filter_enabled = true;
  }

  // The layers' own amp envelopes carry the drawn shape; the whole-sound envelope becomes a
  // plain gate so the two do not multiply.
  patch.release_enabled = {false, true, true, true, true, false};
  patch.release_stages_resolved = true;
  patch.env = {0.0001f, 0.0001f, 1.0f, 0.0001f, 0.0f, 0.0f, 0.0f};

  patch.osc.sine = 0.7f * random.Uniform();
  patch.osc.saw = random.Uniform();
  patch.osc.square = 0.75f * random.Uniform();
  patch.osc.triangle = 0.7f * random.Uniform();
  patch.osc.noise = 0.3f * random.Uniform();
  patch.osc.pulse_width = random.Scaled(0.12f, 0.76f);
  patch.osc.drift_cents = 3.0f * random.Uniform();

  patch.filter.model =
      random.Uniform() < 0.34f ? dsp::FilterModel::Ladder : dsp::FilterModel::StateVariable;
  patch.filter.cutoff = random.LogUniform(220.0f, 16000.0f);
  patch.filter.resonance = 0.62f * random.Uniform();
  patch.filter.drive = 0.45f * random.Uniform();
  patch.filter.keytrack = 0.75f * random.Uniform();
  patch.filter.env = random.Scaled(-0.5f, 1.35f);

  RandomizeFm(random, patch.fm);

  patch.add.slope = random.Scaled(0.45f, 2.35f);
  patch.add.odd_even = random.Scaled(-0.95f, 1.9f);
  // Truncation maps 4..42.9 to 4..42 partials.
  patch.add.partials = static_cast<std::uint32_t>(random.Scaled(4.0f, 38.9f));
  patch.add.stretch = random.Scaled(-0.4f, 1.4f);
  patch.add.shimmer = 0.8f * random.Uniform();

  patch.hybrid.subtractive = random.Scaled(0.28f, 0.72f);
  patch.hybrid.fm = random.Scaled(0.08f, 0.77f);
  patch.hybrid.additive = random.Scaled(0.08f, 0.77f);

  for (std::size_t layer = 0; layer < kClassicLayerCount; ++layer) {
    dsp::EngineMix& mix = patch.mix.engine[layer];
    mix.enabled = true;
    // Level 0.72..1.14. Drive and tone are gated, so each layer draws a varying number of values.
    mix.level = random.Scaled(0.72f, 0.42f);
    mix.drive = Gated(random, 0.28f, [&] { return random.Scaled(0.02f, 0.2f); });
    mix.tone = Gated(random, 0.35f, [&] { return random.Scaled(-0.28f, 0.6f); });
    mix.filter_enabled = true;
  }

  // Only the architectures that play the subtractive voice stack use unison.
  if (architecture == Architecture::Subtractive || architecture == Architecture::Hybrid) {
    // These draws happen only for the two architectures, so the same seed gives different effects,
    // LFO rates and routes for Subtractive or Hybrid than for the others.
    if (random.Uniform() < 0.38f) {
      patch.unison.voices = kCounts[random.Pick(kCounts.size())];
      patch.unison.detune = random.Scaled(2.0f, 19.0f);
      patch.unison.width = random.Scaled(0.35f, 0.65f);
      patch.unison.phase = random.Scaled(0.1f, 0.9f);
    }
  }

  RandomizeEffects(random, patch.fx);
  patch.mod.lfo[0].rate = random.LogUniform(0.07f, 9.0f);
  patch.mod.lfo[1].rate = random.LogUniform(0.03f, 4.0f);
  RandomizeModulation(random, patch);
  RandomizeRelationships(random, patch);

  dsp::SanitizePatch(patch);
  return patch;
}

Patch PatchRandomizer::GenerateForSources(std::uint64_t seed, const Patch& current) const {
  // The main draws use the seed unchanged, so without wavetable use the result is exactly
  // Generate(seed, current.architecture).
  Patch result = Generate(seed, current.architecture);

  const auto takes_wavetable = [](const EngineRoute& route) {
    return route.enabled && route.source == EngineSignalSource::WavetableAudio;
  };
  // The wavetable counts as used when a Hybrid patch gives it weight, or when any enabled engine
  // route reads its audio.
  bool wavetable_used =
      current.architecture == Architecture::Hybrid && current.hybrid.wavetable > 0.0f;
  for (const EngineRoute& route : current.route.engine) {
    wavetable_used = wavetable_used || takes_wavetable(route);
  }
  if (!wavetable_used) return result;

  // The salted seed gives a separate stream, so these draws leave the values Generate drew
  // untouched.
  Random random(seed ^ kWavetableSeedSalt);
  result.wavetable.table = static_cast<dsp::WavetableTable>(random.Pick(kWavetableTableCount));
  result.wavetable.position = random.Uniform();
  // The wavetable weight is kept from the current patch, not drawn.
  result.hybrid.wavetable = current.hybrid.wavetable;
  // The wavetable layer takes the freshly drawn subtractive layer's shape (same record layout).
  result.mix.engine[kWavetableLayer] = result.mix.engine[0];
  // Release flags are indexed 1 + layer, so the wavetable layer takes layer 0's flag.
  result.release_enabled[1 + kWavetableLayer] = result.release_enabled[1];
  // Routes that read the wavetable are copied back into their slots, replacing whatever was drawn
  // there.
  for (std::size_t slot = 0; slot < current.route.engine.size(); ++slot) {
    if (takes_wavetable(current.route.engine[slot])) {
      result.route.engine[slot] = current.route.engine[slot];
    }
  }
  return result;
}

}  // namespace vantorel::learn
