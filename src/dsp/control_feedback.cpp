/*
 * Builds the editor's ControlFeedback snapshot and the release-tail estimate used for previews.
 * GetControlFeedback takes each control's stored value from `patch`. Its live value comes from the
 * rhythm or output patch for engine-wide controls, or else from the newest voice's working patch.
 * It then adds that voice's expression context, the sent values, and per-route shape timings from
 * voice and engine caches. PreviewReleaseSeconds takes the longest release among sources that are
 * heard or feed a route.
 */
#include <algorithm>

#include "dsp/control_access.h"
#include "dsp/expression.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {

// A size change breaks the build until the mailbox slot sizes are changed to match.
static_assert(sizeof(ControlFeedback) == 3624, "the editor's mailbox slots hold 3,624 bytes");
static_assert(sizeof(SignalPeaks) == 32, "the meter mailbox slots hold 32 bytes");

ControlFeedback InstrumentEngine::GetControlFeedback() const {
  ControlFeedback feedback;
  const Voice* newest = NewestVoice();
  feedback.voice_sounding = newest != nullptr;
  feedback.bpm = Tempo();
  feedback.midi = midi_controls;

  // Engine-wide live values come from rhythm_patch only while any rhythm control is linked.
  const bool linked = rhythm_controls.count > 0;
  const Patch& engine_live = linked ? rhythm_patch : output_patch;
  for (std::uint16_t id = 0; id < kControlCount; ++id) {
    const auto c = static_cast<ControlId>(id);
    feedback.values[id] = ReadControl(patch, c);
    if (IsEngineWideControl(id)) {
      feedback.live[id] = ReadControl(engine_live, c);
    } else {
      // With no voice sounding, the live value falls back to the stored one.
      feedback.live[id] = newest != nullptr ? ReadControl(newest->working, c) : feedback.values[id];
    }
  }

  if (newest != nullptr) {
    const Voice& v = *newest;
    feedback.note = v.note;
    // One update of 16 oversampled samples in seconds; at 96000 Hz that is about 0.000167 s. The
    // beats offset below scales it by beats_per_second. Both elapsed times are clamped at 0.
    const double update = 16.0 / v.oversampled_rate;
    for (std::size_t k = 0; k < kModRouteCount; ++k) {
      const ExpressionBase& base = v.expression_base[k];
      if (!base.valid) continue;
      feedback.shapes[k] = {
          base.base, std::max(v.elapsed_seconds - base.seconds - update, 0.0),
          std::max(v.elapsed_beats - base.beats - update * v.beats_per_second, 0.0), base.hash,
          true};
    }
    ExpressionContext& c = feedback.voice_context;
    c.envelope = v.envelope_value;
    c.lfo1 = EvaluateLfo(patch.mod.lfo[0].shape, v.lfo_phase[0]) * patch.mod.lfo[0].depth;
    c.lfo2 = EvaluateLfo(patch.mod.lfo[1].shape, v.lfo_phase[1]) * patch.mod.lfo[1].depth;
    c.velocity = v.velocity;
    // Note 127 gives 1.0 and note 60 about 0.472.
    c.key = static_cast<float>(v.note) / 127.0f;
    c.pressure = v.pressure;
    c.timbre = v.timbre;
    c.seconds = v.elapsed_seconds;
    c.beats = v.elapsed_beats;
  }

  // Uses the newest voice's route output when a voice is sounding, otherwise null.
  CollectSentValues(patch.mod, route_values, newest != nullptr ? &newest->route_output : nullptr,
                    feedback.voice_context.sent);
  feedback.engine_context = context;
  // The engine context gets the same sent values as the voice context.
  std::copy(std::begin(feedback.voice_context.sent), std::end(feedback.voice_context.sent),
            std::begin(feedback.engine_context.sent));

  // This runs after the voice loop, so a valid engine cache overwrites the voice's shape in the
  // same slot.
  for (std::size_t k = 0; k < kModRouteCount; ++k) {
    const ExpressionBase& cache = route_caches[k];
    if (!cache.valid) continue;
    feedback.shapes[k] = {cache.base, std::max(last_elapsed.seconds - cache.seconds, 0.0),
                          std::max(last_elapsed.beats - cache.beats, 0.0), cache.hash, true};
  }
  return feedback;
}

float InstrumentEngine::PreviewReleaseSeconds() const {
  const auto stages = ReleaseStagesFor(patch);
  // When stages[0] is set, the envelope release alone decides the tail.
  if (stages[0]) return patch.env.release;

  const EffectsParams& fx = patch.fx;
  const bool reverb_on = fx.reverb_enabled && fx.reverb_mix > 0.0f;
  const bool delay_on = fx.delay_enabled && fx.delay_mix > 0.0f;
  const std::array<float, kSourceCount> hybrid_weight = {patch.hybrid.subtractive, patch.hybrid.fm,
                                                         patch.hybrid.additive, 0.0f,
                                                         patch.hybrid.wavetable};

  // Starting here means the result is never below the neutral release.
  float tail = kNeutralGateReleaseSeconds;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    const EngineMix& m = patch.mix.engine[s];
    // Written as !(level > 0) so that a NaN level is skipped too.
    if (!m.enabled || !(m.level > 0.0f)) continue;
    // In Hybrid a source is heard when its weight exceeds 0.0001; slot 3 has weight 0, so it never
    // is. Otherwise only the source whose index equals the architecture value is heard.
    const bool heard = patch.architecture == Architecture::Hybrid
                           ? hybrid_weight[s] > 0.0001f
                           : static_cast<std::size_t>(patch.architecture) == s;
    bool feeds_route = false;
    if (!heard) {
      const bool sends = (m.reverb_send_enabled && m.reverb_send > 0.0f && reverb_on) ||
                         (m.delay_send_enabled && m.delay_send > 0.0f && delay_on);
      // Source 4 is matched as signal source 9; the others keep their index.
      const auto source_number = static_cast<EngineSignalSource>(s == 4 ? 9 : s);
      for (const EngineRoute& route : patch.route.engine) {
        if (!route.enabled || route.source != source_number) continue;
        // When the source has an active send, any enabled route from it counts. Otherwise only a
        // non-Control target with a nonzero amount counts.
        if (sends || (route.target != EngineRouteTarget::Control && route.amount != 0.0f)) {
          feeds_route = true;
        }
      }
    }
    if (!heard && !feeds_route) continue;
    // A source without its own release stage adds only the neutral release.
    tail = std::max(tail, stages[1 + s] ? m.amp_env.release : kNeutralGateReleaseSeconds);
  }
  return tail;
}

}  // namespace vantorel::dsp
