/*
 * Builds an in-between patch for a morph position. MorphPatches limits the position and starts
 * from a full copy of the nearer endpoint. It then overwrites each continuous field with a blend
 * of both endpoints and runs SanitizePatch over the result. Linear blends fields heard in even
 * steps, Logarithmic blends fields heard in ratios, and Rounded blends counts. Route, macro-target
 * and rhythm-module helpers blend only when both endpoints agree on every identifying field; on a
 * mismatch the nearer endpoint's copied values stay as they are.
 */
#include "dsp/patch_morph.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/patch_sanitize.h"

namespace vantorel::dsp {
namespace {

// Part-way from va to vb, as one fused multiply-add.
float Linear(float va, float vb, float t) {
  // Computes t * (vb - va) + va with a single rounding; between 2 and 6 at t = 0.5 it gives 0.5 *
  // 4 + 2 = 4. Nothing here clamps t, and MorphPatches limits it before any blend.
  return std::fma(t, vb - va, va);
}

// Part-way in log space, for values heard in ratios (frequencies, times); the floor keeps zero
// and negative values out of the logarithm.
float Logarithmic(float va, float vb, float t, float floor) {
  const float la = std::log(std::max(va, floor));
  const float lb = std::log(std::max(vb, floor));
  // Gives the geometric blend: between 100 and 400 at t = 0.5 it is exp((ln 100 + ln 400) / 2) =
  // 200, where a linear blend gives 250. An endpoint below the floor counts as the floor, so a 0
  // attack with floor 0.0001 blends as if it were 0.0001.
  return std::exp(la + t * (lb - la));
}

std::uint32_t Rounded(std::uint32_t va, std::uint32_t vb, float t) {
  // Double precision keeps every 32-bit count exact; std::round takes halves away from zero.
  const double da = static_cast<double>(va);
  const double v = da + static_cast<double>(t) * (static_cast<double>(vb) - da);
  // Between 1 and 2 at t = 0.5 the value is 1.5, which rounds to 2. The clamp keeps the double
  // inside the uint32 range before the cast.
  return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0, 4294967295.0));
}

void BlendEnvelope(const EnvelopeParams& a, const EnvelopeParams& b, float t, EnvelopeParams& out) {
  // Equals the lowest attack, decay and release that SanitizeEnvelope allows, so zero times blend
  // from the smallest value the sanitiser accepts.
  constexpr float kTimeFloor = 0.0001f;
  out.attack = Logarithmic(a.attack, b.attack, t, kTimeFloor);
  out.decay = Logarithmic(a.decay, b.decay, t, kTimeFloor);
  out.release = Logarithmic(a.release, b.release, t, kTimeFloor);
  // Sustain and the curve shapes are levels rather than times, so they blend linearly.
  out.sustain = Linear(a.sustain, b.sustain, t);
  out.attack_curve = Linear(a.attack_curve, b.attack_curve, t);
  out.decay_curve = Linear(a.decay_curve, b.decay_curve, t);
  out.release_curve = Linear(a.release_curve, b.release_curve, t);
}

void BlendEngineMix(const EngineMix& a, const EngineMix& b, float t, EngineMix& out) {
  out.vibrato_rate = Logarithmic(a.vibrato_rate, b.vibrato_rate, t, 0.01f);
  out.vibrato_depth = Linear(a.vibrato_depth, b.vibrato_depth, t);
  out.level = Linear(a.level, b.level, t);
  out.drive = Linear(a.drive, b.drive, t);
  out.tone = Linear(a.tone, b.tone, t);
  BlendEnvelope(a.amp_env, b.amp_env, t, out.amp_env);
  BlendEnvelope(a.filter_env, b.filter_env, t, out.filter_env);
  out.filter_cutoff = Logarithmic(a.filter_cutoff, b.filter_cutoff, t, 20.0f);
  out.filter_resonance = Linear(a.filter_resonance, b.filter_resonance, t);
  out.filter_amount = Linear(a.filter_amount, b.filter_amount, t);
  out.delay_send = Linear(a.delay_send, b.delay_send, t);
  out.reverb_send = Linear(a.reverb_send, b.reverb_send, t);
}

void BlendEffects(const EffectsParams& a, const EffectsParams& b, float t, EffectsParams& out) {
  out.saturation = Linear(a.saturation, b.saturation, t);
  out.tone = Linear(a.tone, b.tone, t);
  out.chorus_mix = Linear(a.chorus_mix, b.chorus_mix, t);
  out.chorus_rate = Logarithmic(a.chorus_rate, b.chorus_rate, t, 0.01f);
  out.chorus_depth = Linear(a.chorus_depth, b.chorus_depth, t);
  out.delay_mix = Linear(a.delay_mix, b.delay_mix, t);
  out.delay_time = Logarithmic(a.delay_time, b.delay_time, t, 0.001f);
  out.delay_feedback = Linear(a.delay_feedback, b.delay_feedback, t);
  out.reverb_mix = Linear(a.reverb_mix, b.reverb_mix, t);
  out.reverb_size = Linear(a.reverb_size, b.reverb_size, t);
  out.reverb_decay = Logarithmic(a.reverb_decay, b.reverb_decay, t, 0.05f);
  out.reverb_damping = Linear(a.reverb_damping, b.reverb_damping, t);
  out.reverb_width = Linear(a.reverb_width, b.reverb_width, t);
  out.warmth = Linear(a.warmth, b.warmth, t);
  out.trim = Linear(a.trim, b.trim, t);
  out.resonance = Linear(a.resonance, b.resonance, t);
  out.postTone = Linear(a.postTone, b.postTone, t);
  out.stereoWidth = Linear(a.stereoWidth, b.stereoWidth, t);
  out.brightness = Logarithmic(a.brightness, b.brightness, t, 20.0f);
}

// Sub-records blend only where both endpoints agree on what they are.
void BlendRhythmModule(const RhythmModule& a, const RhythmModule& b, float t, RhythmModule& out) {
  // An absent module on either side, or differing ids, leaves out holding the nearer endpoint's
  // module exactly as MorphPatches copied it.
  if (!a.present || !b.present || a.id != b.id) return;
  out.level = Linear(a.level, b.level, t);
  out.gate = Linear(a.gate, b.gate, t);
  out.swing = Linear(a.swing, b.swing, t);
  out.smooth = Linear(a.smooth, b.smooth, t);
  for (std::size_t i = 0; i < kRhythmStepCount; ++i) {
    out.step[i].value = Linear(a.step[i].value, b.step[i].value, t);
  }
  for (std::size_t j = 0; j < kRhythmRouteCount; ++j) {
    const RhythmRoute& ra = a.route[j];
    const RhythmRoute& rb = b.route[j];
    // Only the depth blends, and only when both ends aim at the same destination in the same mode.
    // Otherwise the copied route keeps the nearer endpoint's depth.
    if (ra.destination == rb.destination && ra.mode == rb.mode) {
      out.route[j].depth = Linear(ra.depth, rb.depth, t);
    }
  }
}

void BlendModRoute(const ModRoute& a, const ModRoute& b, float t, ModRoute& out) {
  // Every identifying field must match, including the whole expression text array compared byte
  // for byte, even bytes after the text ends. Any difference keeps the nearer endpoint's depth,
  // bias and slew.
  if (!a.enabled || !b.enabled || a.source != b.source || a.destination != b.destination ||
      a.mode != b.mode || a.curve != b.curve || a.cc != b.cc ||
      std::memcmp(a.expression.text, b.expression.text, sizeof a.expression.text) != 0) {
    return;
  }
  out.depth = Linear(a.depth, b.depth, t);
  out.bias = Linear(a.bias, b.bias, t);
  out.slew = Linear(a.slew, b.slew, t);
}

void BlendEngineRoute(const EngineRoute& a, const EngineRoute& b, float t, EngineRoute& out) {
  // Enabled state, source, target, adapter and control must all match before amount, bias and slew
  // blend.
  if (!a.enabled || !b.enabled || a.source != b.source || a.target != b.target ||
      a.adapter != b.adapter || a.control != b.control) {
    return;
  }
  out.amount = Linear(a.amount, b.amount, t);
  out.bias = Linear(a.bias, b.bias, t);
  out.slew = Linear(a.slew, b.slew, t);
}

void BlendMacro(const RelativeMacro& a, const RelativeMacro& b, float t, RelativeMacro& out) {
  // The macro amount always blends, even when every target differs.
  out.amount = Linear(a.amount, b.amount, t);
  for (std::size_t j = 0; j < kMacroTargetCount; ++j) {
    const RelativeTarget& ta = a.target[j];
    const RelativeTarget& tb = b.target[j];
    if (ta.control == tb.control && ta.mode == tb.mode) {
      out.target[j].depth = Linear(ta.depth, tb.depth, t);
    }
  }
}

}  // namespace

Patch MorphPatches(const Patch& a, const Patch& b, float t) {
  // A NaN, an infinity (positive included) or a negative position returns a unchanged and
  // unsanitised. A position above 1 is clamped to 1 and returns b, so exact endpoints come back
  // just as given.
  if (!std::isfinite(t) || t < 0.0f) return a;
  t = std::min(t, 1.0f);
  if (t == 0.0f) return a;
  if (t == 1.0f) return b;

  // Every field not blended below is a discrete choice of the nearer endpoint.
  Patch out = t < 0.5f ? a : b;
  // The stages are those of the nearer endpoint's own envelopes, taken before any blending.
  ResolveReleaseStages(out);

  // Pitch blends in log space with a 1 Hz floor, so 110 Hz to 440 Hz passes 220 Hz at t = 0.5.
  out.fundamental_hz = Logarithmic(a.fundamental_hz, b.fundamental_hz, t, 1.0f);
  out.gain = Linear(a.gain, b.gain, t);
  out.velocity_sensitivity = Linear(a.velocity_sensitivity, b.velocity_sensitivity, t);

  out.osc.sine = Linear(a.osc.sine, b.osc.sine, t);
  out.osc.saw = Linear(a.osc.saw, b.osc.saw, t);
  out.osc.square = Linear(a.osc.square, b.osc.square, t);
  out.osc.triangle = Linear(a.osc.triangle, b.osc.triangle, t);
  out.osc.noise = Linear(a.osc.noise, b.osc.noise, t);
  out.osc.pulse_width = Linear(a.osc.pulse_width, b.osc.pulse_width, t);
  out.osc.drift_cents = Linear(a.osc.drift_cents, b.osc.drift_cents, t);

  out.classic.osc1Level = Linear(a.classic.osc1Level, b.classic.osc1Level, t);
  out.classic.osc1Tune = Linear(a.classic.osc1Tune, b.classic.osc1Tune, t);
  out.classic.osc1Fine = Linear(a.classic.osc1Fine, b.classic.osc1Fine, t);
  out.classic.osc2Level = Linear(a.classic.osc2Level, b.classic.osc2Level, t);
  out.classic.osc2Tune = Linear(a.classic.osc2Tune, b.classic.osc2Tune, t);
  out.classic.osc2Fine = Linear(a.classic.osc2Fine, b.classic.osc2Fine, t);
  out.classic.osc2PulseWidth = Linear(a.classic.osc2PulseWidth, b.classic.osc2PulseWidth, t);

  // The floor of 10 keeps the logarithm finite. The final SanitizePatch call clamps the result
  // into 20..24000.
  out.filter.cutoff = Logarithmic(a.filter.cutoff, b.filter.cutoff, t, 10.0f);
  out.filter.resonance = Linear(a.filter.resonance, b.filter.resonance, t);
  out.filter.drive = Linear(a.filter.drive, b.filter.drive, t);
  out.filter.keytrack = Linear(a.filter.keytrack, b.filter.keytrack, t);
  out.filter.env = Linear(a.filter.env, b.filter.env, t);

  // a, b and out are all Patch, so their operator arrays share one length and index i is valid in
  // each.
  for (std::size_t i = 0; i < out.fm.op.size(); ++i) {
    const FmOperator& oa = a.fm.op[i];
    const FmOperator& ob = b.fm.op[i];
    FmOperator& o = out.fm.op[i];
    // Ratios blend geometrically, so 1 to 4 passes 2 at t = 0.5.
    o.ratio = Logarithmic(oa.ratio, ob.ratio, t, 0.001f);
    o.level = Linear(oa.level, ob.level, t);
    o.feedback = Linear(oa.feedback, ob.feedback, t);
    BlendEnvelope(oa.env, ob.env, t, o.env);
  }
  for (std::size_t i = 0; i < out.fm.matrix.size(); ++i) {
    out.fm.matrix[i] = Linear(a.fm.matrix[i], b.fm.matrix[i], t);
  }

  // Counts go through Rounded so the result is a whole number. SanitizePatch later clamps partials
  // to 1..48 and unison voices to 1..8.
  out.add.partials = Rounded(a.add.partials, b.add.partials, t);
  out.add.slope = Linear(a.add.slope, b.add.slope, t);
  out.add.odd_even = Linear(a.add.odd_even, b.add.odd_even, t);
  out.add.stretch = Linear(a.add.stretch, b.add.stretch, t);
  out.add.shimmer = Linear(a.add.shimmer, b.add.shimmer, t);

  out.wavetable.position = Linear(a.wavetable.position, b.wavetable.position, t);
  out.wavetable.pitch = Linear(a.wavetable.pitch, b.wavetable.pitch, t);
  out.hybrid.subtractive = Linear(a.hybrid.subtractive, b.hybrid.subtractive, t);
  out.hybrid.fm = Linear(a.hybrid.fm, b.hybrid.fm, t);
  out.hybrid.additive = Linear(a.hybrid.additive, b.hybrid.additive, t);
  out.hybrid.wavetable = Linear(a.hybrid.wavetable, b.hybrid.wavetable, t);

  for (std::size_t s = 0; s < kSourceCount; ++s) {
    BlendEngineMix(a.mix.engine[s], b.mix.engine[s], t, out.mix.engine[s]);
  }

  out.unison.voices = Rounded(a.unison.voices, b.unison.voices, t);
  out.unison.detune = Linear(a.unison.detune, b.unison.detune, t);
  out.unison.width = Linear(a.unison.width, b.unison.width, t);
  out.unison.phase = Linear(a.unison.phase, b.unison.phase, t);
  out.unison.center = Linear(a.unison.center, b.unison.center, t);

  BlendEffects(a.fx, b.fx, t, out.fx);
  // Slot m of a blends with slot m of b, whatever controls each slot names.
  for (std::size_t m = 0; m < kMacroCount; ++m) BlendMacro(a.macro[m], b.macro[m], t, out.macro[m]);

  out.performance.bpm = Linear(a.performance.bpm, b.performance.bpm, t);
  out.performance.gate = Linear(a.performance.gate, b.performance.gate, t);
  out.performance.swing = Linear(a.performance.swing, b.performance.swing, t);

  for (std::size_t i = 0; i < kRhythmModuleCount; ++i) {
    BlendRhythmModule(a.rhythm.modules[i], b.rhythm.modules[i], t, out.rhythm.modules[i]);
  }
  BlendEnvelope(a.env, b.env, t, out.env);
  for (std::size_t i = 0; i < kLfoCount; ++i) {
    const LfoParams& la = a.mod.lfo[i];
    const LfoParams& lb = b.mod.lfo[i];
    // The 0.001 floor matches the lowest LFO rate that SanitizeLfos allows.
    out.mod.lfo[i].rate = Logarithmic(la.rate, lb.rate, t, 0.001f);
    out.mod.lfo[i].depth = Linear(la.depth, lb.depth, t);
    out.mod.lfo[i].phase = Linear(la.phase, lb.phase, t);
  }
  for (std::size_t i = 0; i < kModRouteCount; ++i) {
    BlendModRoute(a.mod.route[i], b.mod.route[i], t, out.mod.route[i]);
  }
  for (std::size_t i = 0; i < kEngineRouteCount; ++i) {
    BlendEngineRoute(a.route.engine[i], b.route.engine[i], t, out.route.engine[i]);
  }

  // Runs after every blend so blended values are brought into range. Tempo sync is also re-applied
  // from the blended bpm.
  SanitizePatch(out);
  return out;
}

}  // namespace vantorel::dsp
