/*
 * Brings a patch into the state the engine accepts. SanitizePatch runs fixed passes in order:
 * header and retired source first, then routes and macro targets pointing at retired or macro
 * controls, then range clamps where new-patch defaults replace NaN and infinity, then performance,
 * LFO and route checks, and tempo sync last. ResolveReleaseStages computes the release-stage flags
 * once and stores them in the patch. From then on, ReleaseStagesFor returns the stored flags
 * instead of reading the envelopes. WriteControl writes one control and then re-runs the whole
 * sanitiser.
 */
#include "dsp/patch_sanitize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/control_access.h"
#include "dsp/keyboard_chords.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"
#include "dsp/typed_routes.h"

namespace vantorel::dsp {
namespace {

// The values of a new patch: what a NaN or infinity in a float field becomes.
constexpr Patch kNewPatch{};

// Index of the retired source in the per-source arrays: mix engines and lock flags.
constexpr std::size_t kRetiredSource = 3;
// Release stage 0 belongs to the patch envelope and stage 1 + s to source s, so the retired
// source's stage is 4.
constexpr std::size_t kRetiredReleaseStage = 1 + kRetiredSource;

// Clamps into lo..hi; a NaN or an infinity first takes the fallback, so nothing non-finite
// survives (a saved patch holding one could not be read back).
void ClampField(float& x, float lo, float hi, float fallback) {
  // A NaN with fallback 1000 becomes 1000, and 30000 in 20..24000 becomes 24000. The fallback is
  // clamped too, so the result always ends inside lo..hi.
  if (!std::isfinite(x)) x = fallback;
  x = std::clamp(x, lo, hi);
}

template <typename E>
void ResetEnumAbove(E& value, std::uint8_t last, E fallback) {
  // Compares the raw byte. With last = 3, a stored 4 or 255 becomes the fallback while 0..3 stay.
  if (static_cast<std::uint8_t>(value) > last) value = fallback;
}

// Each field falls back to the same field of the given envelope, which callers take from the
// matching envelope of a new patch.
void SanitizeEnvelope(EnvelopeParams& e, const EnvelopeParams& fallback) {
  ClampField(e.attack, 0.0001f, 10.0f, fallback.attack);
  ClampField(e.decay, 0.0001f, 20.0f, fallback.decay);
  ClampField(e.sustain, 0.0f, 1.0f, fallback.sustain);
  ClampField(e.release, 0.0001f, 30.0f, fallback.release);
  ClampField(e.attack_curve, -1.0f, 1.0f, fallback.attack_curve);
  ClampField(e.decay_curve, -1.0f, 1.0f, fallback.decay_curve);
  ClampField(e.release_curve, -1.0f, 1.0f, fallback.release_curve);
}

void SanitizeEngineMix(EngineMix& m, const EngineMix& fallback) {
  ClampField(m.vibrato_rate, 0.01f, 40.0f, fallback.vibrato_rate);
  ClampField(m.vibrato_depth, 0.0f, 200.0f, fallback.vibrato_depth);
  ClampField(m.level, 0.0f, 2.0f, fallback.level);
  ClampField(m.drive, 0.0f, 1.0f, fallback.drive);
  ClampField(m.tone, -1.0f, 1.0f, fallback.tone);
  ResetEnumAbove(m.filter_model, 1, FilterModel::StateVariable);
  ResetEnumAbove(m.filter_mode, 3, FilterMode::LowPass);
  ClampField(m.filter_cutoff, 20.0f, 24000.0f, fallback.filter_cutoff);
  ClampField(m.filter_resonance, 0.0f, 0.995f, fallback.filter_resonance);
  ClampField(m.filter_amount, -1.0f, 1.0f, fallback.filter_amount);
  ClampField(m.delay_send, 0.0f, 1.0f, fallback.delay_send);
  ClampField(m.reverb_send, 0.0f, 1.0f, fallback.reverb_send);
}

// The classic oscillator's float fields follow their catalogue rows, ids 158 to 164.
void SanitizeClassic(ClassicParams& c) {
  // The order of this array must follow the catalogue: fields[i] takes the range and default of
  // control 158 + i. An id with no descriptor leaves that field unchanged.
  float* const fields[] = {&c.osc1Level, &c.osc1Tune, &c.osc1Fine,      &c.osc2Level,
                           &c.osc2Tune,  &c.osc2Fine, &c.osc2PulseWidth};
  constexpr int kFirstClassicId = 158;
  for (int i = 0; i < static_cast<int>(std::size(fields)); ++i) {
    const ControlDescriptor* d = DescriptorFor(static_cast<ControlId>(kFirstClassicId + i));
    if (d == nullptr) continue;
    ClampField(*fields[i], d->minimum, d->maximum, d->default_value);
  }
}

}  // namespace

void SanitizeHeader(Patch& p) {
  ResetEnumAbove(p.architecture, 4, Architecture::Subtractive);
  ResetEnumAbove(p.quality, 2, Quality::Oversampling2x);
  ResetEnumAbove(p.performance.mode, 2, PerformanceMode::Off);
  // Any non-zero skip count becomes 24, so the field ends holding only 0 or 24.
  if (p.voice_random_skips != 0) p.voice_random_skips = 24;
  // Follows the enum reset, which leaves Retired in place; Retired then becomes Hybrid with all
  // four hybrid weights at zero.
  if (p.architecture == Architecture::Retired) {
    p.architecture = Architecture::Hybrid;
    p.hybrid.subtractive = 0.0f;
    p.hybrid.fm = 0.0f;
    p.hybrid.additive = 0.0f;
    p.hybrid.wavetable = 0.0f;
  }
}

void SanitizeRetiredSource(Patch& p) {
  EngineMix& retired = p.mix.engine[kRetiredSource];
  // The retired source's mix is reset to defaults and then forced off and silent, whatever the
  // defaults hold.
  retired = EngineMix{};
  retired.enabled = false;
  retired.level = 0.0f;
  // The stored flag is cleared only once stages are resolved. Before that, ReleaseStagesFor
  // already reports this stage as false.
  if (p.release_stages_resolved) p.release_enabled[kRetiredReleaseStage] = false;
  p.lock.source[kRetiredSource] = false;
  p.lock.filter[kRetiredSource] = false;
  p.lock.shape[kRetiredSource] = false;
  p.lock.mix[kRetiredSource] = false;
  p.lock.panel[static_cast<std::size_t>(RandomPanel::RetiredSource)] = false;
  p.lock.panel[static_cast<std::size_t>(RandomPanel::RetiredStrip)] = false;
}

void SanitizeRetiredControls(Patch& p) {
  // Each retired control loses its tempo sync and its lock.
  for (std::uint16_t id : kRetiredControls) {
    p.tempo.control[id] = 0;
    p.lock.control[id] = false;
  }
  for (RelativeMacro& macro : p.macro) {
    for (RelativeTarget& t : macro.target) {
      // Targets are unassigned rather than removed, so every slot keeps its position.
      if (IsRetiredControl(t.control)) t.control = kNoControl;
    }
  }
  for (ModRoute& route : p.mod.route) {
    if (!IsRetiredControl(route.destination)) continue;
    route.destination = kNoControl;
    route.enabled = false;
    // A cleared route ends with no destination and is neither enabled nor bypassed.
    route.bypassed = false;
  }
  for (RhythmModule& module : p.rhythm.modules) {
    for (RhythmRoute& route : module.route) {
      if (!IsRetiredControl(route.destination)) continue;
      route.destination = kNoControl;
      route.enabled = false;
    }
  }
  for (EngineRoute& route : p.route.engine) {
    const bool retired_control = IsRetiredControl(route.control);
    // A retired source, or a control target naming a retired control, resets the whole route to
    // defaults. A retired control under any other target only loses the control id.
    if (route.source == EngineSignalSource::Retired ||
        (route.target == EngineRouteTarget::Control && retired_control)) {
      route = EngineRoute{};
    } else if (retired_control) {
      route.control = kNoControl;
    }
  }
}

void SanitizeMacroRoutes(Patch& p) {
  // Routes aimed at macro controls are disabled but keep their destination. This runs after
  // SanitizeRelativeMacros.
  for (ModRoute& route : p.mod.route) {
    if (IsMacroControl(route.destination)) route.enabled = false;
  }
  for (EngineRoute& route : p.route.engine) {
    if (route.target == EngineRouteTarget::Control && IsMacroControl(route.control)) {
      route.enabled = false;
    }
  }
  for (RhythmModule& module : p.rhythm.modules) {
    for (RhythmRoute& route : module.route) {
      if (IsMacroControl(route.destination)) route.enabled = false;
    }
  }
}

void SanitizeValueRanges(Patch& p) {
  // Every fallback below reads the same field of a default-constructed Patch.
  const Patch& d = kNewPatch;
  ClampField(p.fx.trim, 0.0f, 1.0f, d.fx.trim);
  ClampField(p.fx.resonance, 0.0f, 0.995f, d.fx.resonance);
  ClampField(p.fx.postTone, -1.0f, 1.0f, d.fx.postTone);
  ClampField(p.fx.stereoWidth, 0.0f, 2.0f, d.fx.stereoWidth);
  ClampField(p.fx.brightness, 20.0f, 24000.0f, d.fx.brightness);
  ClampField(p.fx.warmth, 0.0f, 1.0f, d.fx.warmth);
  ResetEnumAbove(p.filter.model, 1, FilterModel::StateVariable);
  ResetEnumAbove(p.filter.mode, 3, FilterMode::LowPass);
  ClampField(p.fundamental_hz, 8.0f, 24000.0f, d.fundamental_hz);
  ClampField(p.gain, 0.0f, 1.0f, d.gain);
  ClampField(p.velocity_sensitivity, 0.0f, 1.0f, d.velocity_sensitivity);
  SanitizeClassic(p.classic);
  ResetEnumAbove(p.classic.osc2_wave, 3, ClassicWave::Saw);

  ClampField(p.osc.sine, 0.0f, 1.0f, d.osc.sine);
  ClampField(p.osc.saw, 0.0f, 1.0f, d.osc.saw);
  ClampField(p.osc.square, 0.0f, 1.0f, d.osc.square);
  ClampField(p.osc.triangle, 0.0f, 1.0f, d.osc.triangle);
  ClampField(p.osc.noise, 0.0f, 1.0f, d.osc.noise);
  ClampField(p.osc.pulse_width, 0.02f, 0.98f, d.osc.pulse_width);
  ClampField(p.osc.drift_cents, 0.0f, 20.0f, d.osc.drift_cents);

  ClampField(p.filter.cutoff, 20.0f, 24000.0f, d.filter.cutoff);
  ClampField(p.filter.resonance, 0.0f, 0.995f, d.filter.resonance);
  ClampField(p.filter.drive, 0.0f, 1.0f, d.filter.drive);
  ClampField(p.filter.keytrack, -1.0f, 2.0f, d.filter.keytrack);
  ClampField(p.filter.env, -1.0f, 1.0f, d.filter.env);

  SanitizeEnvelope(p.env, d.env);
  for (std::size_t i = 0; i < p.fm.op.size(); ++i) {
    FmOperator& op = p.fm.op[i];
    const FmOperator& fallback = d.fm.op[i];
    SanitizeEnvelope(op.env, fallback.env);
    ClampField(op.ratio, 0.0625f, 32.0f, fallback.ratio);
    ClampField(op.level, 0.0f, 2.0f, fallback.level);
    ClampField(op.feedback, 0.0f, 6.0f, fallback.feedback);
  }
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    SanitizeEnvelope(p.mix.engine[s].amp_env, d.mix.engine[s].amp_env);
    SanitizeEnvelope(p.mix.engine[s].filter_env, d.mix.engine[s].filter_env);
  }
  for (std::size_t i = 0; i < p.fm.matrix.size(); ++i) {
    ClampField(p.fm.matrix[i], 0.0f, 20.0f, d.fm.matrix[i]);
  }

  // Integer counts cannot be NaN, so a plain clamp is enough: 0 partials becomes 1 and 100 becomes
  // 48.
  p.add.partials = std::clamp<std::uint32_t>(p.add.partials, 1, 48);
  ClampField(p.add.slope, 0.05f, 6.0f, d.add.slope);
  ClampField(p.add.odd_even, -1.0f, 1.0f, d.add.odd_even);
  ClampField(p.add.stretch, -0.95f, 4.0f, d.add.stretch);
  ClampField(p.add.shimmer, 0.0f, 1.0f, d.add.shimmer);

  ClampField(p.wavetable.position, 0.0f, 1.0f, d.wavetable.position);
  ClampField(p.wavetable.pitch, -24.0f, 24.0f, d.wavetable.pitch);
  ClampField(p.hybrid.subtractive, 0.0f, 2.0f, d.hybrid.subtractive);
  ClampField(p.hybrid.fm, 0.0f, 2.0f, d.hybrid.fm);
  ClampField(p.hybrid.additive, 0.0f, 2.0f, d.hybrid.additive);
  ClampField(p.hybrid.wavetable, 0.0f, 2.0f, d.hybrid.wavetable);
  ResetEnumAbove(p.wavetable.table, 11, WavetableTable::Basic);

  for (std::size_t s = 0; s < kSourceCount; ++s) {
    SanitizeEngineMix(p.mix.engine[s], d.mix.engine[s]);
  }

  p.unison.voices = std::clamp<std::uint32_t>(p.unison.voices, 1, 8);
  ClampField(p.unison.detune, 0.0f, 80.0f, d.unison.detune);
  ClampField(p.unison.width, 0.0f, 1.0f, d.unison.width);
  ClampField(p.unison.phase, 0.0f, 1.0f, d.unison.phase);
  ClampField(p.unison.center, 0.0f, 2.0f, d.unison.center);

  ClampField(p.fx.saturation, 0.0f, 1.0f, d.fx.saturation);
  ClampField(p.fx.tone, -1.0f, 1.0f, d.fx.tone);
  ClampField(p.fx.chorus_mix, 0.0f, 1.0f, d.fx.chorus_mix);
  ClampField(p.fx.chorus_rate, 0.01f, 20.0f, d.fx.chorus_rate);
  ClampField(p.fx.chorus_depth, 0.0f, 30.0f, d.fx.chorus_depth);
  ClampField(p.fx.delay_mix, 0.0f, 1.0f, d.fx.delay_mix);
  ClampField(p.fx.delay_time, 0.001f, 4.0f, d.fx.delay_time);
  ClampField(p.fx.delay_feedback, 0.0f, 0.98f, d.fx.delay_feedback);
  ClampField(p.fx.reverb_mix, 0.0f, 1.0f, d.fx.reverb_mix);
  ClampField(p.fx.reverb_size, 0.0f, 1.0f, d.fx.reverb_size);
  ClampField(p.fx.reverb_damping, 0.0f, 1.0f, d.fx.reverb_damping);
  ClampField(p.fx.reverb_width, 0.0f, 1.0f, d.fx.reverb_width);
  ClampField(p.fx.reverb_decay, 0.1f, 30.0f, d.fx.reverb_decay);
}

void SanitizeLegacyArpeggiator(Patch& p) {
  if (p.performance.mode != PerformanceMode::Arpeggio) return;
  // The old gate and swing move onto a new rhythm module. If AddRhythmModule returns a negative
  // index, no module gets them. The mode is switched off either way, so a later pass returns early
  // and the conversion happens at most once.
  const int index = AddRhythmModule(p.rhythm, true);
  if (index >= 0) {
    RhythmModule& module = p.rhythm.modules[static_cast<std::size_t>(index)];
    module.gate = p.performance.gate;
    module.swing = p.performance.swing;
  }
  p.performance.mode = PerformanceMode::Off;
}

void SanitizePerformance(PerformanceParams& perf) {
  const PerformanceParams& d = kNewPatch.performance;
  perf.voice_limit = std::clamp<std::uint8_t>(perf.voice_limit, 1, 16);
  // Bars snap to 1, 2, 4 or 8: 0 and 1 give 1, 2 stays, 3 and 4 give 4, and 5 or more give 8.
  if (perf.bars <= 1) {
    perf.bars = 1;
  } else if (perf.bars == 3 || perf.bars == 4) {
    perf.bars = 4;
  } else if (perf.bars >= 5) {
    perf.bars = 8;
  }
  ClampField(perf.bpm, 30.0f, 300.0f, d.bpm);
  ClampField(perf.gate, 0.05f, 1.0f, d.gate);
  ClampField(perf.swing, 0.0f, 0.49f, d.swing);
  perf.sequence_length = std::min<std::uint8_t>(perf.sequence_length, 128);
  const std::uint8_t rate = perf.sequence_rate;
  // Any sequence rate other than 1, 2, 4 or 8 becomes 4.
  if (rate != 1 && rate != 2 && rate != 4 && rate != 8) perf.sequence_rate = 4;
  perf.sequence_root = std::min<std::uint8_t>(perf.sequence_root, 127);
  if (perf.sequence_length == 0) perf.sequence_long_first = false;
  for (SequenceStep& step : perf.step) {
    // With a sequence length of 0, notes are limited to -48..48. Otherwise only -128 is excluded.
    if (perf.sequence_length == 0) {
      step.note = std::clamp<std::int8_t>(step.note, -48, 48);
    } else {
      step.note = std::max<std::int8_t>(step.note, -127);
    }
    step.velocity = std::clamp<std::uint8_t>(step.velocity, 1, 127);
  }
}

void SanitizeLfos(ModParams& mod) {
  for (std::size_t i = 0; i < kLfoCount; ++i) {
    LfoParams& lfo = mod.lfo[i];
    const LfoParams& d = kNewPatch.mod.lfo[i];
    ClampField(lfo.rate, 0.001f, 80.0f, d.rate);
    ClampField(lfo.depth, 0.0f, 1.0f, d.depth);
    // Wraps the phase into 0..1: 1.25 becomes 0.25 and -0.25 becomes 0.75. An infinite phase gives
    // infinity minus infinity, a NaN, which the next check catches along with a NaN input.
    lfo.phase -= std::floor(lfo.phase);
    // An infinite phase has no place in the cycle; it starts where a new patch's LFO does.
    if (!std::isfinite(lfo.phase)) lfo.phase = d.phase;
    // A tiny negative phase rounds to exactly 1 in single precision; the next sanitising would
    // turn that into 0, so it is 0 now.
    if (lfo.phase >= 1.0f) lfo.phase = 0.0f;
  }
}

void SanitizeExpressionProgram(ExpressionProgram& program) {
  // A single non-finite timing or instruction number resets the whole program to defaults. Only
  // its text is copied back.
  bool finite = std::isfinite(program.seconds) && std::isfinite(program.beats);
  for (const ExprInstruction& instruction : program.instructions) {
    finite = finite && std::isfinite(instruction.value) && std::isfinite(instruction.loop_beats);
  }
  if (finite) return;
  ExpressionProgram cleared;
  std::copy(std::begin(program.text), std::end(program.text), std::begin(cleared.text));
  program = cleared;
}

void SanitizeModRoutes(ModParams& mod) {
  const ModRoute d{};
  for (ModRoute& route : mod.route) {
    route.cc = std::min<std::uint8_t>(route.cc, 127);
    ClampField(route.depth, -1.0f, 1.0f, d.depth);
    ClampField(route.bias, -1.0f, 1.0f, d.bias);
    ClampField(route.slew, 0.0f, 5.0f, d.slew);
    SanitizeExpressionProgram(route.expression);
    // A source above 9 or a destination beyond kControlWavetablePitch disables the route.
    if (static_cast<std::uint8_t>(route.source) > 9 || route.destination > kControlWavetablePitch) {
      route.enabled = false;
    }
    // A disabled route that is still assigned is marked bypassed, and an enabled route never is.
    route.bypassed = route.enabled ? false : route.Assigned();
  }
}

void SanitizeEngineRoutes(RouteParams& routes) {
  const EngineRoute d{};
  for (EngineRoute& route : routes.engine) {
    ClampField(route.amount, -2.0f, 2.0f, d.amount);
    ClampField(route.bias, -1.0f, 1.0f, d.bias);
    ClampField(route.slew, 0.0f, 5.0f, d.slew);
    // Only enabled routes are checked. Failing ValidRealtimeRoute turns the route off and leaves
    // its other fields as they are.
    if (route.enabled && !ValidRealtimeRoute(route)) route.enabled = false;
  }
}

void SanitizePatch(Patch& p) {
  // Order matters. Retired and macro controls are cleared before ranges are clamped. The
  // arpeggiator conversion comes before SanitizeRhythm, so the new module gets sanitised. Tempo
  // sync comes last, so it uses the bpm SanitizePerformance has just clamped.
  SanitizeHeader(p);
  SanitizeRetiredSource(p);
  SanitizeRetiredControls(p);
  SanitizeRelativeMacros(p);
  SanitizeMacroRoutes(p);
  SanitizeValueRanges(p);
  SanitizeLegacyArpeggiator(p);
  SanitizeRhythm(p.rhythm);
  SanitizeChordKeyboard(p.performance.keyboard);
  SanitizePerformance(p.performance);
  SanitizeLfos(p.mod);
  SanitizeModRoutes(p.mod);
  SanitizeEngineRoutes(p.route);
  ApplyTempoSync(p, p.performance.bpm);
}

namespace {

constexpr float kStageTimeThreshold = 0.001f;
constexpr float kStageSustainThreshold = 0.9999f;
constexpr float kStageCurveThreshold = 0.0001f;

// Whether the envelope is more than a plain gate; a NaN anywhere counts as more.
bool HasReleaseStage(const EnvelopeParams& e) {
  // The tests are negated so that a NaN, which fails every comparison, counts as a stage. For
  // example, attack 0.0005, decay 0, sustain 1, release 0 and flat curves make a plain gate and
  // give false; sustain 0.5 makes it true.
  const auto curved = [](float c) { return !(std::fabs(c) < kStageCurveThreshold); };
  return !(e.attack <= kStageTimeThreshold) || !(e.decay <= kStageTimeThreshold) ||
         !(e.sustain >= kStageSustainThreshold) || !(e.release <= kStageTimeThreshold) ||
         curved(e.attack_curve) || curved(e.decay_curve) || curved(e.release_curve);
}

}  // namespace

std::array<bool, kReleaseStageCount> ReleaseStagesFor(const Patch& p) {
  // Once resolved, the stored flags are returned and the envelopes are no longer read.
  if (p.release_stages_resolved) return p.release_enabled;
  std::array<bool, kReleaseStageCount> stages{};
  stages[0] = HasReleaseStage(p.env);
  // Only active sources are inspected; every other entry keeps the false it starts with.
  for (std::size_t s : kActiveSourceIndices)
    stages[1 + s] = HasReleaseStage(p.mix.engine[s].amp_env);
  stages[kRetiredReleaseStage] = false;
  return stages;
}

void ResolveReleaseStages(Patch& p) {
  // Calling again changes nothing. The first resolution stands, so later envelope edits and morphs
  // leave the flags as they were.
  if (p.release_stages_resolved) return;
  p.release_enabled = ReleaseStagesFor(p);
  p.release_stages_resolved = true;
}

void WriteControl(Patch& p, ControlId id, float value) {
  // Only ids up to kControlWavetablePitch are checked for tempo sync. A synced control (non-zero
  // entry) takes the division nearest the new value at the current bpm.
  if (id <= kControlWavetablePitch && p.tempo.control[id] != 0) {
    p.tempo.control[id] = NearestTempoDivision(id, value, p.performance.bpm);
  }
  WriteControlUnchecked(p, id, value);
  // The whole patch is sanitised after each single write, so an out-of-range value is clamped and
  // tempo sync re-applied.
  SanitizePatch(p);
}

}  // namespace vantorel::dsp
