/*
 * Applies engine-wide modulation routes and rhythm-module links on top of the patch without
 * touching it. ConfigureOutputModulation rebuilds the active route list, slew coefficients and
 * shape caches. UpdateOutputModulation then evaluates those routes into output_patch and advances
 * a clock and the LFOs by 16 samples per call. ConfigureRhythmLinks and SetRhythmFrame set each
 * link's target. AdvanceRhythmControls glides the links and writes the engine-wide results into
 * rhythm_patch, starting from the fx and gain of output_patch.
 */
#include <algorithm>
#include <cmath>

#include "dsp/control_access.h"
#include "dsp/expression.h"
#include "dsp/instrument_engine.h"
#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

// UpdateOutputModulation dereferences DescriptorFor without a check and relies on this test having
// excluded unknown destinations.
bool ActsEngineWide(const ModRoute& route) {
  return route.enabled && IsEngineWideControl(route.destination) &&
         DescriptorFor(route.destination) != nullptr;
}

// Only these routes keep a valid cache, so their base value and start time survive patch changes.
bool IsShapeRoute(const ModRoute& route) {
  return route.source == ModSourceKind::Expression && route.expression.valid &&
         route.expression.returns_shape;
}

}  // namespace

// ---- output modulation ------------------------------------------------------------------------

void InstrumentEngine::ConfigureOutputModulation(bool reset) {
  // Starts as a plain copy of the patch; each update rewrites only the routed controls.
  output_patch = patch;
  routes_active = false;
  update_counter = 0;
  route_count = 0;
  // Without a reset, slew states, shape caches and LFO phases carry on across the reconfiguration.
  if (reset) {
    elapsed = last_elapsed = EngineClock{};
    route_caches.fill(ExpressionBase{});
    route_states.fill(0.0f);
    route_values.fill(0.0f);
    // Every note start restarts the engine-wide LFOs at their patch phases.
    for (std::size_t k = 0; k < kLfoCount; ++k) lfo_phases[k] = patch.mod.lfo[k].phase;
  }
  for (std::size_t i = 0; i < kModRouteCount; ++i) {
    const ModRoute& route = patch.mod.route[i];
    ExpressionBase& cache = route_caches[i];
    if (!ActsEngineWide(route)) {
      route_values[i] = 0.0f;
      cache.valid = false;
      continue;
    }
    route_list[route_count++] = i;
    routes_active = true;
    // One-pole coefficient per 16-sample update: a slew of 0.1 s at 48000 Hz gives 1 -
    // exp(-16/4800), about 0.0033.
    route_coefficients[i] =
        route.slew > 0.00001f
            ? 1.0f - std::exp(-16.0f / (route.slew * static_cast<float>(sample_rate)))
            : 0.0f;
    if (IsShapeRoute(route)) {
      // An unchanged shape keeps running across patch changes.
      const bool same =
          cache.valid && cache.hash == route.expression.hash && cache.control == route.destination;
      if (!same) {
        // Captures the control's unmodulated value and the current clock, so the expression's
        // seconds and beats count from this moment.
        cache = {ReadControl(patch, route.destination),
                 elapsed.seconds,
                 elapsed.beats,
                 route.expression.hash,
                 route.destination,
                 true};
        // Seeds the slew state at the base so a smoothed shape does not glide in from 0.
        route_states[i] = cache.base;
      }
    } else {
      cache.valid = false;
    }
  }
}

void InstrumentEngine::UpdateOutputModulation() {
  const float tempo = Tempo();
  // The envelope source is the loudest active voice, or 0 with none; with no voice the per-note
  // values keep their last settings.
  context.envelope = 0.0f;
  context.tempo = tempo;
  for (const Voice& voice : voices) {
    if (voice.Active()) context.envelope = std::max(context.envelope, voice.envelope_value);
  }
  const Voice* newest = NewestVoice();
  if (newest != nullptr) {
    context.velocity = newest->velocity;
    context.key = static_cast<float>(newest->note) / 127.0f;
    context.pressure = newest->pressure;
    context.timbre = newest->timbre;
  }
  for (std::size_t k = 0; k < kLfoCount; ++k) {
    const LfoParams& lfo = patch.mod.lfo[k];
    (k == 0 ? context.lfo1 : context.lfo2) = EvaluateLfo(lfo.shape, lfo_phases[k]) * lfo.depth;
  }
  // route_values still hold the previous update's contributions at this point, because the loop
  // below overwrites them.
  CollectSentValues(patch.mod, route_values, newest != nullptr ? &newest->route_output : nullptr,
                    context.sent);
  last_elapsed = elapsed;

  std::array<bool, kControlCount> touched{};
  for (std::uint64_t r = 0; r < route_count; ++r) {
    const std::size_t i = route_list[r];
    // The list holds only engine-wide routes: ConfigureOutputModulation rebuilds it on each change.
    const ModRoute& route = patch.mod.route[i];
    const ControlId target = route.destination;
    const ControlDescriptor& descriptor = *DescriptorFor(target);
    // The first route on a target restores the patch value. Later routes on the same target build
    // on what earlier ones wrote, since they read output_patch.
    if (!touched[target]) {
      WriteControlUnchecked(output_patch, target, ReadControl(patch, target));
      touched[target] = true;
    }

    const ExpressionBase* cache = route_caches[i].valid ? &route_caches[i] : nullptr;
    // Out-of-range CC numbers read controller 127.
    const float cc = midi_controls[std::min<std::size_t>(route.cc, 127)];
    const ModSourceValue source = ReadModSource(route.source, context, cc, random);
    float s = source.value;
    const bool bipolar = source.bipolar;
    if (route.source == ModSourceKind::Expression) {
      ExpressionContext c = context;
      // Shape routes see their cached base rather than the live patch value, so the base stays
      // fixed while the shape runs.
      c.input = cache != nullptr ? cache->base : ReadControl(patch, target);
      c.random = random.Bipolar();
      c.cc = cc;
      c.minimum = descriptor.minimum;
      c.maximum = descriptor.maximum;
      c.control = target;
      if (cache != nullptr) {
        c.seconds = elapsed.seconds - cache->seconds;
        c.beats = elapsed.beats - cache->beats;
      }
      s = EvaluateExpression(route.expression, c);
    }

    // The curve is skipped when IsAbsoluteExpression holds for the route.
    if (!IsAbsoluteExpression(route)) s = ApplyModCurve(s, route.curve);
    if (route.slew > 0.00001f) s = route_states[i] + route_coefficients[i] * (s - route_states[i]);
    route_states[i] = s;

    const float value = ModulationTargetValue(route, descriptor, output_patch, s, bipolar, cache);
    // The contribution is measured against the value before this route writes over it.
    route_values[i] =
        RouteContribution(route, s, bipolar, ReadControl(output_patch, target), value);
    WriteControlUnchecked(output_patch, target, value);
  }
  gain_target = output_patch.gain;

  // The clock and LFO phases step after evaluation, so this update used the phases from before the
  // step.
  const double dt = 16.0 / sample_rate;
  elapsed.seconds += dt;
  elapsed.beats += dt * tempo / 60.0;
  for (std::size_t k = 0; k < kLfoCount; ++k) {
    lfo_phases[k] = WrapPhase(lfo_phases[k] + static_cast<float>(dt * patch.mod.lfo[k].rate));
  }
}

// ---- rhythm links -----------------------------------------------------------------------------

float InstrumentEngine::LinkTarget(const RhythmLink& link) const {
  // Multiply gives a neutral 1 when the module is off; on, depth 0.5 and v 0.2 give 1 - 0.5 + 0.1
  // = 0.6. Add gives 0 when off. A non-finite v counts as 0.
  const RhythmModule& module = patch.rhythm.modules[link.module];
  const bool on = module.present && module.enabled && rhythm_frame.running[link.module];
  const float v = ClampFinite(rhythm_frame.value[link.module], 0.0f, 1.0f, 0.0f);
  if (link.mode == RhythmRouteMode::Multiply) return on ? 1.0f - link.depth + link.depth * v : 1.0f;
  return on ? v * link.depth : 0.0f;
}

void InstrumentEngine::ConfigureRhythmLinks() {
  rhythm_controls.offsets.fill(0.0f);
  rhythm_controls.scales.fill(1.0f);
  for (std::size_t k = 0; k < kRhythmLinkCount; ++k) {
    // Links are laid out module by module: link 9 is route 1 of module 2.
    const std::size_t m = k / kRhythmRouteCount;
    const RhythmModule& module = patch.rhythm.modules[m];
    const RhythmRoute& slot = module.route[k % kRhythmRouteCount];
    RhythmLink& link = rhythm_links[k];
    if (module.present && slot.enabled && DescriptorFor(slot.destination) != nullptr) {
      // A link keeps its glide only if control and mode are unchanged; otherwise it restarts at
      // neutral rather than gliding from a value meant for another control.
      const bool keep = link.in_use && link.control == slot.destination && link.mode == slot.mode;
      // The smoothing time has a floor of 0.001 s, and a non-finite time also gives 0.001 s.
      const float smooth = std::isfinite(module.smooth) ? std::max(module.smooth, 0.001f) : 0.001f;
      link.in_use = true;
      link.detached = false;
      link.module = m;
      link.control = slot.destination;
      link.mode = slot.mode;
      link.depth = slot.depth;
      link.coefficient = PoleCoefficient(smooth, sample_rate);
      if (!keep) link.current = link.target = link.Neutral();
    } else if (link.in_use) {
      // A switched-off slot glides back instead of jumping; the link is reused later.
      link.detached = true;
      link.target = link.Neutral();
    }
  }

  link_count = 0;
  rhythm_controls.count = 0;
  rhythm_controls.per_voice = false;
  std::array<bool, kControlCount> listed{};
  for (std::size_t k = 0; k < kRhythmLinkCount; ++k) {
    const RhythmLink& link = rhythm_links[k];
    if (!link.in_use) continue;
    // Detached links stay listed so they keep gliding toward neutral. Each control enters
    // rhythm_controls once, however many links drive it.
    link_list[link_count++] = k;
    if (listed[link.control]) continue;
    listed[link.control] = true;
    rhythm_controls.controls[rhythm_controls.count++] = link.control;
    // Per-voice controls are only flagged here; AdvanceRhythmControls writes just the engine-wide
    // ones.
    if (!IsEngineWideControl(link.control)) rhythm_controls.per_voice = true;
  }
  for (std::uint64_t i = 0; i < link_count; ++i) {
    RhythmLink& link = rhythm_links[link_list[i]];
    if (!link.detached) link.target = LinkTarget(link);
  }
}

void InstrumentEngine::SetRhythmFrame(const RhythmFrame& frame) {
  rhythm_frame = frame;
  for (std::uint64_t i = 0; i < link_count; ++i) {
    RhythmLink& link = rhythm_links[link_list[i]];
    if (!link.detached) link.target = LinkTarget(link);
  }
}

void InstrumentEngine::AdvanceRhythmControls() {
  // Only fx and gain are copied; the linked engine-wide controls are then overwritten below.
  rhythm_patch.fx = output_patch.fx;
  rhythm_patch.gain = output_patch.gain;
  for (std::uint64_t i = 0; i < rhythm_controls.count; ++i) {
    const std::uint16_t c = rhythm_controls.controls[i];
    // Only listed controls are reset. Several links on one control sum their offsets and multiply
    // their scales.
    rhythm_controls.offsets[c] = 0.0f;
    rhythm_controls.scales[c] = 1.0f;
  }
  for (std::uint64_t i = 0; i < link_count; ++i) {
    RhythmLink& link = rhythm_links[link_list[i]];
    // Each call leaves coefficient times the remaining distance to the target.
    link.current = link.target + link.coefficient * (link.current - link.target);
    if (link.mode == RhythmRouteMode::Multiply) {
      rhythm_controls.scales[link.control] *= link.current;
    } else {
      rhythm_controls.offsets[link.control] += link.current;
    }
  }
  for (std::uint64_t i = 0; i < rhythm_controls.count; ++i) {
    const auto c = static_cast<ControlId>(rhythm_controls.controls[i]);
    if (!IsEngineWideControl(c)) continue;
    const ControlDescriptor& descriptor = *DescriptorFor(c);
    // The offset is added in normalised space and clamped to 0..1, so 0.7 + 0.5 gives 1.0. The
    // scale then multiplies the control value, and the result is clamped to the descriptor's
    // range.
    const float position =
        ControlToNormalized(c, ReadControl(output_patch, c)) + rhythm_controls.offsets[c];
    const float value = ControlFromNormalized(c, ClampFinite(position, 0.0f, 1.0f, 0.0f)) *
                        rhythm_controls.scales[c];
    WriteControlUnchecked(
        rhythm_patch, c,
        ClampFinite(value, descriptor.minimum, descriptor.maximum, descriptor.minimum));
  }
}

}  // namespace vantorel::dsp
