/*
 * Applies a voice's modulation routes, typed control routes and rhythm links to `working`, the
 * voice's modulated copy of the patch. StepModulationSchedule calls UpdateModulation once every 16
 * sub-samples and then moves the LFO phases over the chunk. UpdateModulation starts each control
 * it touches from the unmodulated patch value. It then evaluates each active route's source,
 * applies the optional expression, curve and slew, and writes the result. Typed routes and rhythm
 * offsets and scales follow. Bitsets record which controls were written, so that only the
 * envelopes, additive partials and unison spread tied to those controls are derived again.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/control_access.h"
#include "dsp/expression.h"
#include "dsp/typed_routes.h"
#include "dsp/voice.h"
#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

// Clamp to 0..1 for normalised positions; NaN goes to 0 so no control ever receives NaN.
float Clamp01(float n) {
  return ClampFinite(n, 0.0f, 1.0f, 0.0f);
}

// ControlToNormalized and ControlFromNormalized for a control whose descriptor is at hand: the
// same operations, without looking the descriptor up again on every update.
bool LogScaled(const ControlDescriptor& d) {
  // The log mapping needs a positive ratio max / min, so a range starting at or below 0 falls back
  // to the linear mapping even for a log control.
  return (d.scale == ControlScale::Log || d.scale == ControlScale::LogRatio) && d.minimum > 0.0f;
}

float ToNormalized(const ControlDescriptor& d, float value) {
  // An empty or inverted range, or a NaN bound, maps every value to 0 and avoids dividing by a
  // zero width below.
  if (!(d.maximum > d.minimum)) return 0.0f;
  if (std::isnan(value)) value = d.default_value;
  const float v = std::clamp(value, d.minimum, d.maximum);
  // Example, log range 20..20000 with value 632.5: log(31.6) / log(1000) gives about 0.5. Example,
  // linear range 0..10 with value 2.5: the result is 0.25.
  const float t = LogScaled(d) ? std::log(v / d.minimum) / std::log(d.maximum / d.minimum)
                               : (v - d.minimum) / (d.maximum - d.minimum);
  return std::clamp(t, 0.0f, 1.0f);
}

float FromNormalized(const ControlDescriptor& d, float position) {
  // A NaN position returns the default directly, without clamping.
  if (std::isnan(position)) return d.default_value;
  const float t = std::clamp(position, 0.0f, 1.0f);
  // The linear value is computed first. A log control replaces it and an integer control rounds
  // it, and only those two are clamped again. Example: t 0.5 on a 20..20000 log range gives 20 *
  // 1000^0.5, about 632.5.
  float v = std::fma(t, d.maximum - d.minimum, d.minimum);
  if (LogScaled(d)) {
    v = d.minimum * std::pow(d.maximum / d.minimum, t);
  } else if (d.scale == ControlScale::Integer) {
    v = std::round(v);
  } else {
    return v;
  }
  return std::clamp(v, d.minimum, d.maximum);
}

// Controls whose value the voice caches in derived state; a write into one of them means that
// state must be derived again after the update.
struct ChangeGroups {
  // Bits 0-4: source s's amp and filter envelope parameters; 5: the main envelope; 6-9: FM
  // operator n + 1's envelope; 10: the additive partials; 11: the unison spread.
  static constexpr std::array<std::uint16_t, kControlCount> kGroupOf = [] {
    std::array<std::uint16_t, kControlCount> group{};
    // Each id's mask ORs every group whose id range contains it. Ids outside all ranges get 0, so
    // noting them changes nothing.
    for (std::uint32_t id = 0; id < kControlCount; ++id) {
      std::uint16_t g = 0;
      if (id >= 85 && id <= 95) g |= 1u << 0;
      if (id >= 96 && id <= 106) g |= 1u << 1;
      if (id >= 107 && id <= 117) g |= 1u << 2;
      if (id >= 118 && id <= 128) g |= 1u << 3;
      if (id >= 208 && id <= 218) g |= 1u << 4;
      if (id >= 14 && id <= 17) g |= 1u << 5;
      for (std::uint32_t n = 0; n < 4; ++n) {
        // Operator n's envelope ids run from first to first + 3, with first at 21, 28, 35 or 42.
        // Id 30 falls in 28..31, so it sets bit 7.
        const std::uint32_t first = 21 + 7 * n;
        if (id >= first && id <= first + 3) g |= static_cast<std::uint16_t>(1u << (6 + n));
      }
      if (id >= 58 && id <= 62) g |= 1u << 10;
      if (id >= 137 && id <= 140) g |= 1u << 11;
      group[id] = g;
    }
    return group;
  }();

  std::uint16_t bits = 0;

  // One table read per written control instead of a range test per group.
  void Note(std::uint32_t id) {
    // Ids at or past kControlCount are ignored rather than indexed.
    if (id < kControlCount) bits |= kGroupOf[id];
  }
  bool SourceEnvelope(std::size_t s) const { return (bits >> s & 1u) != 0; }
  bool MainEnvelope() const { return (bits >> 5 & 1u) != 0; }
  bool OperatorEnvelope(std::size_t n) const { return (bits >> (6 + n) & 1u) != 0; }
  bool Additive() const { return (bits >> 10 & 1u) != 0; }
  bool Unison() const { return (bits >> 11 & 1u) != 0; }
};

// Which controls an update has touched, one bit each: clearing it per update is four stores.
class SeenControls {
 public:
  // Callers keep id below kControlCount, because the index is not checked here.
  bool operator[](std::size_t id) const { return (words_[id / 64] >> (id % 64) & 1u) != 0; }
  void Mark(std::size_t id) { words_[id / 64] |= std::uint64_t{1} << (id % 64); }

 private:
  // One bit per control, rounded up to whole 64-bit words.
  std::uint64_t words_[(kControlCount + 63) / 64] = {};
};

// Every update starts a touched control from its unmodulated value, once.
void Seed(SeenControls& seen, Patch& working, const Patch& patch, ControlId id) {
  // Only the first write in an update reseeds the control. A relative route therefore offsets the
  // unmodulated value, not the previous update's result, and later routes to the same control
  // stack on what earlier ones wrote.
  if (seen[id]) return;
  WriteControlUnchecked(working, id, ReadControl(patch, id));
  seen.Mark(id);
}

}  // namespace

// Returns the value together with a bipolar flag. The LFOs, Random and Expression report -1..1,
// which absolute routes shift to 0..1.
ModSourceValue ReadModSource(ModSourceKind source, const ExpressionContext& sources, float cc,
                             XorShift32& random) {
  switch (source) {
    case ModSourceKind::Envelope:
      return {sources.envelope, false};
    case ModSourceKind::Lfo1:
      return {sources.lfo1, true};
    case ModSourceKind::Lfo2:
      return {sources.lfo2, true};
    case ModSourceKind::Velocity:
      return {sources.velocity, false};
    case ModSourceKind::Key:
      return {sources.key, false};
    case ModSourceKind::Pressure:
      return {sources.pressure, false};
    case ModSourceKind::Timbre:
      // Timbre arrives in -1..1 and is mapped here to 0..1, so it is flagged unipolar: -1 gives 0
      // and 0 gives 0.5.
      return {sources.timbre * 0.5f + 0.5f, false};
    case ModSourceKind::Random:
      // Each call draws from the shared generator, so every route reading Random gets a different
      // value.
      return {random.Bipolar(), true};
    case ModSourceKind::MidiCc:
      return {cc, false};
    case ModSourceKind::Expression:
      // This is a placeholder; UpdateModulation evaluates the expression itself.
      return {0.0f, true};
    default:
      return {0.0f, false};
  }
}

void CollectSentValues(const ModParams& mod, const RouteValues& engine_values,
                       const RouteValues* voice_outputs, float (&sent)[kModRouteCount]) {
  for (std::size_t k = 0; k < kModRouteCount; ++k) {
    const ModRoute& route = mod.route[k];
    float value = 0.0f;
    // A disabled route, a route with no destination, or a voice route without voice outputs sends
    // 0.
    if (route.enabled && route.destination != kNoControl) {
      if (IsEngineWideControl(route.destination)) {
        value = engine_values[k];
      } else if (voice_outputs != nullptr) {
        value = (*voice_outputs)[k];
      }
    }
    sent[k] = value;
  }
}

float RouteContribution(const ModRoute& route, float value, bool bipolar, float before,
                        float after) {
  // Depth is already applied inside ModulationTargetValue here, so the contribution is the
  // normalised change the write made.
  if (IsAbsoluteExpression(route)) {
    return ControlToNormalized(route.destination, after) -
           ControlToNormalized(route.destination, before);
  }
  const bool shifted = route.mode == ModMode::Absolute && bipolar;
  // Example: bipolar value -0.4 at depth 0.5 gives 0.5 * 0.3 = 0.15 in absolute mode and -0.2
  // otherwise.
  return route.depth * (shifted ? value * 0.5f + 0.5f : value);
}

float ModulationTargetValue(const ModRoute& route, const ControlDescriptor& descriptor,
                            const Patch& working, float value, bool bipolar,
                            const ExpressionBase* base) {
  const ControlId target = route.destination;
  float n = 0.0f;
  if (IsAbsoluteExpression(route)) {
    float x = 0.0f;
    if (base == nullptr) {
      x = value * route.depth;
    } else if (route.expression.has_oscillator) {
      x = ScaleShapeDepth(target, base->base, value, route.depth);
    } else {
      // With a base, depth blends from the base towards the expression: base 100, value 300 and
      // depth 0.5 give 200.
      x = base->base + route.depth * (value - base->base);
    }
    x += route.bias;
    // A NaN falls back to the minimum.
    x = ClampFinite(x, descriptor.minimum, descriptor.maximum, descriptor.minimum);
    n = ToNormalized(descriptor, x);
  } else if (route.mode == ModMode::Absolute) {
    // Absolute mode sets the normalised position directly and ignores the current value.
    n = route.depth * (bipolar ? value * 0.5f + 0.5f : value) + route.bias;
  } else {
    // Relative mode offsets the working value, which is either the seeded patch value or what an
    // earlier route wrote in this update.
    n = ToNormalized(descriptor, ReadControl(working, target)) + route.depth * value + route.bias;
  }
  // Clamp01 keeps the sum inside 0..1 and turns a NaN into 0 before mapping back to control units.
  return FromNormalized(descriptor, Clamp01(n));
}

void Voice::StepModulationSchedule(const Patch& patch, const MidiControls& controllers,
                                   float envelope_level, const RhythmControls& rhythm,
                                   const RouteValues& engine_values, std::size_t length) {
  // The counter is post-incremented, so an update runs when the chunk's first sub-sample lands on
  // a multiple of 16.
  if (modulation_counter++ % 16 == 0) {
    UpdateModulation(patch, controllers, envelope_level, rhythm, engine_values);
    if (needs_clock) {
      // Each update advances the clocks by 16 sub-samples; at 96000 Hz that is 1/6000 s.
      const double step = 16.0 / oversampled_rate;
      elapsed_seconds += step;
      elapsed_beats += step * beats_per_second;
    }
  }
  // Together with the increment above, the counter moves by exactly the chunk length.
  modulation_counter += static_cast<std::uint32_t>(length - 1);
  // A chunk ends before the next update, so the rates hold still over it: one set of increments
  // and one pass step the phases exactly as a step per sub-sample would.
  float increments[kLfoCount];
  LfoIncrements(increments);
  AdvanceWrappedPhases(lfo_phase, increments, length);
}

void Voice::LfoIncrements(float (&increments)[kLfoCount]) const {
  for (std::size_t i = 0; i < kLfoCount; ++i) {
    // The rate is clamped to 0.001..80 Hz, with NaN becoming 0.001. The increment is cycles per
    // sub-sample: 5 Hz at 96000 Hz gives about 5.2e-5.
    const float rate = ClampFinite(working.mod.lfo[i].rate, 0.001f, 80.0f, 0.001f);
    increments[i] = static_cast<float>(rate / oversampled_rate);
  }
}

void Voice::UpdateModulation(const Patch& patch, const MidiControls& controllers,
                             float envelope_level, const RhythmControls& rhythm,
                             const RouteValues& engine_values) {
  // With no routes and no per-voice rhythm links there is nothing to write.
  if (!has_modulation && !rhythm.per_voice) return;

  ExpressionContext context;
  // Only an expression reads the values the routes sent; without one the collection (a pass over
  // every route slot) would be thrown away.
  bool expressions = false;
  for (std::size_t a = 0; a < active_route_count; ++a) {
    expressions =
        expressions || patch.mod.route[active_routes[a]].source == ModSourceKind::Expression;
  }
  if (expressions) CollectSentValues(patch.mod, engine_values, &route_output, context.sent);

  const auto lfo_value = [&](std::size_t i) {
    const LfoParams& lfo = patch.mod.lfo[i];
    // The LFO output is scaled by its depth, clamped to 0..1 with NaN becoming 0.
    return EvaluateLfo(lfo.shape, lfo_phase[i]) * ClampFinite(lfo.depth, 0.0f, 1.0f, 0.0f);
  };
  context.envelope = envelope_level;
  context.lfo1 = (lfo_needed & 1) != 0 ? lfo_value(0) : 0.0f;
  context.lfo2 = (lfo_needed & 2) != 0 ? lfo_value(1) : 0.0f;
  context.velocity = velocity;
  // The key is normalised to 0..1; note 64 gives about 0.504.
  context.key = static_cast<float>(note) / 127.0f;
  context.pressure = pressure;
  context.timbre = timbre;
  context.tempo = static_cast<float>(beats_per_second * 60.0);

  SeenControls seen;
  ChangeGroups changed;
  for (std::size_t a = 0; a < active_route_count; ++a) {
    const std::size_t h = active_routes[a];
    const ModRoute& route = patch.mod.route[h];
    const ControlId target = route.destination;
    // Skips disabled routes, engine-wide destinations, out-of-range ids and, just below, controls
    // without a descriptor.
    if (!route.enabled || IsEngineWideControl(target) || target >= kControlCount) continue;
    const ControlDescriptor* descriptor = DescriptorFor(target);
    if (descriptor == nullptr) continue;

    Seed(seen, working, patch, target);

    const ExpressionBase* base = expression_base[h].valid ? &expression_base[h] : nullptr;
    // The CC index is clamped to 127, so out-of-range numbers read CC 127.
    const float cc = controllers[std::min<std::size_t>(route.cc, 127)];
    const ModSourceValue source = ReadModSource(route.source, context, cc, random);
    float v = source.value;
    const bool bipolar = source.bipolar;
    if (route.source == ModSourceKind::Expression) {
      // With a base, the expression sees the base value, the time since the base was captured and
      // the control's range. Without one, it sees the patch value, zero time and a 0..1 range.
      context.input = base != nullptr ? base->base : ReadControl(patch, target);
      context.random = random.Bipolar();
      context.cc = cc;
      context.seconds = base != nullptr ? elapsed_seconds - base->seconds : 0.0;
      context.beats = base != nullptr ? elapsed_beats - base->beats : 0.0;
      context.minimum = base != nullptr ? descriptor->minimum : 0.0f;
      context.maximum = base != nullptr ? descriptor->maximum : 1.0f;
      context.control = target;
      v = EvaluateExpression(route.expression, context);
    }

    // An absolute expression's output is already in control units, so no curve reshapes it.
    if (!IsAbsoluteExpression(route)) v = ApplyModCurve(v, route.curve);
    if (route.slew > 0.00001f) {
      // One-pole slew: with coefficient 0.1 and a jump from 0 to 1, the route gives 0.1, then
      // 0.19, and so on.
      route_value[h] += route_coefficient[h] * (v - route_value[h]);
      v = route_value[h];
    } else {
      // Without slew the state still tracks the value, so turning slew on later glides from the
      // current value.
      route_value[h] = v;
    }

    // Only an absolute expression's contribution reads the value before the write.
    const float before = IsAbsoluteExpression(route) ? ReadControl(working, target) : 0.0f;
    const float updated = ModulationTargetValue(route, *descriptor, working, v, bipolar, base);
    // The output is kept for the next update, where CollectSentValues hands it to expressions.
    route_output[h] = RouteContribution(route, v, bipolar, before, updated);
    WriteControlUnchecked(working, target, updated);
    changed.Note(target);
  }

  if (has_typed_routes) {
    // Typed routes write `working` directly. Their controls are then marked as seen, so rhythm
    // links below keep those writes instead of reseeding, and the velocity and keytrack refreshes
    // see them.
    ApplyTypedControlRoutes(patch, working);
    for (const EngineRoute& route : patch.route.engine) {
      if (!route.enabled || route.target != EngineRouteTarget::Control) continue;
      if (route.control >= kControlCount) continue;
      seen.Mark(route.control);
      changed.Note(route.control);
    }
  }

  // The link count is capped at kControlCount.
  const std::uint64_t linked = std::min<std::uint64_t>(rhythm.count, kControlCount);
  for (std::uint64_t i = 0; i < linked; ++i) {
    const std::uint16_t c = rhythm.controls[i];
    if (c >= kControlCount || IsEngineWideControl(c)) continue;
    const ControlId id = static_cast<ControlId>(c);
    const ControlDescriptor* descriptor = DescriptorFor(id);
    if (descriptor == nullptr) continue;
    Seed(seen, working, patch, id);
    // Offsets and scales are indexed by control id, not by link position. The offset applies in
    // normalised space and the scale in control units: 0.4 plus 0.1 gives 0.5, then that value
    // times the scale.
    const float n = ControlToNormalized(id, ReadControl(working, id)) + rhythm.offsets[c];
    const float x = ControlFromNormalized(id, Clamp01(n)) * rhythm.scales[c];
    WriteControlUnchecked(
        working, id, ClampFinite(x, descriptor->minimum, descriptor->maximum, descriptor->minimum));
    changed.Note(c);
  }

  UpdateOscillatorTuning(working);
  if (seen[kControlVelocity]) RefreshVelocityGain(working);
  if (seen[12]) RefreshKeytrack(working);
  // With no cached group written, no derived state needs rebuilding.
  if (changed.bits == 0) return;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    if (!changed.SourceEnvelope(s)) continue;
    amp_envelope[s].SetParameters(working.mix.engine[s].amp_env);
    filter_envelope[s].SetParameters(working.mix.engine[s].filter_env);
  }
  if (changed.MainEnvelope()) envelope.SetParameters(working.env);
  for (std::size_t n = 0; n < operator_envelope.size(); ++n) {
    if (changed.OperatorEnvelope(n)) operator_envelope[n].SetParameters(working.fm.op[n].env);
  }
  if (changed.Additive()) UpdateAdditive(working, false);
  if (changed.Unison()) RefreshUnison(working);
}

void Voice::ApplyTypedControlRoutes(const Patch& patch, Patch& target) {
  SeenControls seen;
  // Pitch is expressed as a MIDI note over 127: 440 Hz gives 69/127, about 0.543. Pitches below 1
  // Hz count as 1 Hz.
  const float pitch =
      needs_pitch ? Clamp01((12.0f * std::log2(std::max(hz, 1.0f) / 440.0f) + 69.0f) / 127.0f)
                  : 0.0f;
  for (std::size_t a = 0; a < active_typed_count; ++a) {
    const std::size_t j = active_typed[a];
    const EngineRoute& route = patch.route.engine[j];
    if (!route.enabled || route.target != EngineRouteTarget::Control) continue;
    const ControlId c = route.control;
    if (c >= kControlCount || DescriptorFor(c) == nullptr) continue;

    // This method keeps its own seen set, so each control restarts once from the patch value
    // before its typed routes stack on it.
    if (!seen[c]) {
      WriteControlUnchecked(target, c, ReadControl(patch, c));
      seen.Mark(c);
    }

    float raw = 0.0f;
    float follower = 0.0f;
    switch (route.source) {
      case EngineSignalSource::SubtractiveAudio:
        raw = source_signal[0];
        follower = source_follower[0];
        break;
      case EngineSignalSource::FmAudio:
        raw = source_signal[1];
        follower = source_follower[1];
        break;
      case EngineSignalSource::AdditiveAudio:
        raw = source_signal[2];
        follower = source_follower[2];
        break;
      case EngineSignalSource::WavetableAudio:
        raw = source_signal[4];
        follower = source_follower[4];
        break;
      case EngineSignalSource::AmpEnvelope:
        raw = follower = envelope_value;
        break;
      case EngineSignalSource::NotePitch:
        raw = follower = pitch;
        break;
      case EngineSignalSource::Velocity:
        raw = follower = velocity;
        break;
      case EngineSignalSource::Pressure:
        raw = follower = pressure;
        break;
      case EngineSignalSource::Timbre:
        raw = follower = timbre * 0.5f + 0.5f;
        break;
      default:
        break;
    }

    float value = raw;
    switch (route.adapter) {
      case EngineRouteAdapter::Auto:
        // Auto uses the envelope follower for audio sources and the raw value for control signals.
        value = GetSignalKind(route.source) == SignalKind::Audio ? follower : raw;
        break;
      case EngineRouteAdapter::Direct:
        value = raw;
        break;
      case EngineRouteAdapter::EnvelopeFollower:
        value = follower;
        break;
      case EngineRouteAdapter::Rectify:
        value = std::fabs(raw);
        break;
      case EngineRouteAdapter::SampleHold:
        // The counter has just passed a multiple of 16: this samples on every 8th update.
        if ((modulation_counter & 0x70u) == 0) typed_hold[j] = raw;
        value = typed_hold[j];
        break;
      default:
        break;
    }

    if (route.slew > 0.00001f) {
      // The same one-pole slew as the modulation routes, with state kept per typed route.
      typed_value[j] += typed_coefficient[j] * (value - typed_value[j]);
      value = typed_value[j];
    } else {
      typed_value[j] = value;
    }

    const float n =
        ControlToNormalized(c, ReadControl(target, c)) + route.bias + route.amount * value;
    WriteControlUnchecked(target, c, ControlFromNormalized(c, Clamp01(n)));
  }
}

}  // namespace vantorel::dsp
