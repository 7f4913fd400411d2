/*
 * Runs a voice's lifecycle. Prepare derives the rate-dependent coefficients and prepares every
 * oscillator, envelope and filter. Start launches a note, first handing whatever the voice was
 * playing to a crossfade. RefreshStatic re-derives patch-dependent state whenever the patch
 * generation moves, and Release, Retire and FadeStep end the note. Prepare must come before Start,
 * which takes its frequency limit and smoothing coefficients from the oversampled rate. Start
 * relies on RefreshStatic for the route lists and the tuning, unison and additive tables. The file
 * also holds the equal-power pan law and the stereo saturation stage, whose run path shapes a SIMD
 * block at a time.
 */
#include "dsp/voice.h"

#include <algorithm>
#include <cmath>

#include "dsp/control_access.h"
#include "dsp/voice_math.h"

namespace vantorel::dsp {

// Equal-power pan: p in -1..1 maps to an angle of 0..pi/2, so the squared gains sum to 1. p = 0
// gives about 0.707 on both sides; p = -1 gives left 1 and right 0.
void PanGains::Move(float p) {
  position = p;
  const float a = (p + 1.0f) * 3.1415927f * 0.25f;
  left = std::cos(a);
  right = std::sin(a);
}

namespace {

// The clamp and TanhRatio's numerator coefficients (the norm leaves them as they are) as lanes,
// built once and shared by every voice: a short run reads each from memory where it uses it,
// instead of first broadcasting them all into registers on every call (more of them than the
// registers hold beside the samples).
struct TanhRatioLanes {
  FloatLanes low;
  FloatLanes high;
  FloatLanes numerator[7];
};
// Built during static initialisation from the limit and the seven constant numerator terms. The
// four denominator lanes depend on the drive, so each Saturation holds its own, set in SetDrive.
const TanhRatioLanes kTanhRatioLanes = [] {
  constexpr float kLimit = kRationalTanhLimit;
  TanhRatioLanes lanes;
  lanes.low = FloatLanes(-kLimit);
  lanes.high = FloatLanes(kLimit);
  for (std::size_t i = 0; i < 7; ++i) lanes.numerator[i] = FloatLanes(kTanhRatioTerms[i]);
  return lanes;
}();

}  // namespace

// Caches everything that depends on the drive: the normalised terms, whose entries 7..10 are the
// denominator, and their lane broadcasts. Shape and ProcessRun rebuild them only when the drive
// value differs.
void Saturation::SetDrive(float d) {
  drive = d;
  norm = Tanh(d);
  NormalisedTanhTerms(norm, terms);
  drive_lanes = FloatLanes(d);
  for (std::size_t i = 0; i < 4; ++i) denominator_lanes[i] = FloatLanes(terms[7 + i]);
}

// The drive is compared exactly, so a drive that changes on every call rebuilds the terms on every
// call.
void Saturation::Shape(float& left, float& right, float d) {
  if (d != drive) SetDrive(d);
  left = RationalTanh(left * d, terms);
  right = RationalTanh(right * d, terms);
}

void Saturation::ProcessRun(float* left, float* right, std::size_t length, float amount) {
  // An amount at or below 0.00001, a NaN amount or an empty run leaves the samples untouched. The
  // amount maps to a drive of 1..11: 0.5 gives 6, and anything above 1 gives 11.
  if (!(amount > 0.00001f) || length == 0) return;
  const float d = 1.0f + 10.0f * std::min(amount, 1.0f);
  if (d != drive) SetDrive(d);
  namespace stdx = std::experimental;
  constexpr std::size_t kLanes = FloatLanes::size();
  // RationalTanh's clamp as max(-limit, x) then min(limit, x): the same values (NaN and signed
  // zeros pass as there), which the compiler turns into two min/max instructions instead of
  // compare-and-blend sequences.
  const TanhRatioLanes& k = kTanhRatioLanes;
  std::size_t i = 0;
  // Full blocks of kLanes samples take the SIMD path; element_aligned asks for no alignment beyond
  // float's. The scalar loop finishes the remaining samples with the same drive and terms.
  for (; i + kLanes <= length; i += kLanes) {
    const FloatLanes x_left = stdx::min(
        k.high, stdx::max(k.low, FloatLanes(left + i, stdx::element_aligned) * drive_lanes));
    const FloatLanes x_right = stdx::min(
        k.high, stdx::max(k.low, FloatLanes(right + i, stdx::element_aligned) * drive_lanes));
    TanhRatio(x_left, k.numerator, denominator_lanes).copy_to(left + i, stdx::element_aligned);
    TanhRatio(x_right, k.numerator, denominator_lanes).copy_to(right + i, stdx::element_aligned);
  }
  for (; i < length; ++i) {
    left[i] = RationalTanh(left[i] * d, terms);
    right[i] = RationalTanh(right[i] * d, terms);
  }
}

void Voice::Prepare(double rate, std::uint32_t factor) {
  // Factors 0 and 1 become 1, and anything above 4 becomes 4. A non-finite or sub-1 rate becomes
  // 1, so the later divisions stay finite.
  oversampling = factor <= 1 ? 1 : std::min<std::uint32_t>(factor, 4);
  sample_rate = std::isfinite(rate) ? std::max(rate, 1.0) : 1.0;
  oversampled_rate = sample_rate * oversampling;

  // The crossfade and the peak decay run per base sample, so they use sample_rate; the crossfade
  // lasts 4 ms and at least one sample. At 48000 Hz it is 192 samples.
  transition_length = static_cast<std::uint32_t>(std::max(std::ceil(sample_rate * 0.004), 1.0));
  peak_decay = PoleCoefficient(0.02, sample_rate);
  // These one-pole coefficients act inside the oversampled loop, so they are derived from
  // oversampled_rate for each rate.
  tone_coefficient = static_cast<float>(1.0 - std::exp(-13823.008 / oversampled_rate));
  // Source filter cutoffs are capped at 0.44 of the oversampled rate, below its Nyquist frequency.
  source_cutoff_limit = static_cast<float>(0.44 * oversampled_rate);

  for (auto& o : osc1) o.Prepare(oversampled_rate);
  for (auto& o : osc2) o.Prepare(oversampled_rate);
  envelope.Prepare(oversampled_rate);
  for (auto& e : operator_envelope) e.Prepare(oversampled_rate);
  for (auto& e : amp_envelope) e.Prepare(oversampled_rate);
  for (auto& e : filter_envelope) e.Prepare(oversampled_rate);
  for (auto& f : main_filter) f.Prepare(oversampled_rate);
  for (auto& f : source_filter_left) f.Prepare(oversampled_rate);
  for (auto& f : source_filter_right) f.Prepare(oversampled_rate);
  wavetable.Prepare(oversampled_rate, sample_rate);
  decimator.Prepare(oversampling);

  wavetable_pitch.coefficient = PoleCoefficient(0.005, oversampled_rate);
  cutoff_smoother.coefficient = PoleCoefficient(0.004, oversampled_rate);
  resonance_smoother.coefficient = cutoff_smoother.coefficient;
  drive_smoother.coefficient = cutoff_smoother.coefficient;
  bend_smoother.coefficient = PoleCoefficient(0.0025, oversampled_rate);
  pressure_smoother.coefficient = PoleCoefficient(0.006, oversampled_rate);
  timbre_smoother.coefficient = PoleCoefficient(0.008, oversampled_rate);
  pan_smoother.coefficient = timbre_smoother.coefficient;

  // The vibrato coefficient has a time constant of 0.008/16 s, which is 0.5 ms; the follower's
  // time constant is 4 ms. Both are per oversampled sample.
  vibrato_coefficient = static_cast<float>(1.0 - std::exp(-16.0 / (oversampled_rate * 0.008)));
  follower_coefficient = static_cast<float>(1.0 - std::exp(-1.0 / (oversampled_rate * 0.004)));
  // Prepare ends by clearing the voice, so any note in progress is dropped without a crossfade.
  Reset();
}

void Voice::Reset() {
  note = 0;
  voice_id = 0;
  velocity = 0.0f;
  note_hz = hz = 440.0f;
  timbre = pan = pressure = last_bend = 0.0f;
  bend_ratio = 1.0f;
  tuning_valid = additive_valid = additive_plain = false;

  sources_used = 0;
  tail = 0;
  start_order = 0;
  released = retired = false;
  peak_level = 0.0f;
  transition_remaining = 0;
  last_frame = transition_frame = StereoFrame{};
  transition_sends.fill(0.0f);

  generation = 0;
  filter_counter = modulation_counter = 0;
  has_modulation = needs_clock = has_typed_routes = false;
  typed_controls_read_fm = false;
  elapsed_seconds = elapsed_beats = 0.0;
  route_output.fill(0.0f);
  expression_base.fill(ExpressionBase{});
  envelope_value = 0.0f;

  wave_normaliser = velocity_gain = 1.0f;
  keytrack_octaves = 0.0f;
  unison_count = 1;
  unison_gain = 1.0f;
  unison_detune.fill(1.0f);
  unison_spread.fill(0.0f);

  envelope.Reset();
  for (auto& e : operator_envelope) e.Reset();
  for (auto& e : amp_envelope) e.Reset();
  for (auto& e : filter_envelope) e.Reset();
  for (auto& o : osc1) o.Reset(0.0);
  for (auto& o : osc2) o.Reset(0.0);
  decimator.Reset();
  mirrored_sends = kDecimatorMaxTaps;  // an empty line is the same for both pairs
  for (auto& f : main_filter) f.Reset(FilterModel::StateVariable, FilterMode::LowPass);
  for (auto& f : source_filter_left) f.Reset(FilterModel::StateVariable, FilterMode::LowPass);
  for (auto& f : source_filter_right) f.Reset(FilterModel::StateVariable, FilterMode::LowPass);

  operator_phase.fill(0.0);
  operator_output.fill(0.0f);
  partial_phase.fill(0.0);
  additive_increments = 0;
  additive_sampled = false;
  lane_steps_owed = 0;
  lane_pairs_valid = false;
  partial_ratio.fill(1.0);
  partial_amplitude.fill(0.0f);
  partial_sum.fill(0.0);
  norm_count = kPartials + 1;
  lfo_phase.fill(0.0f);
  vibrato_counter = 0;
  vibrato_phase.fill(0.0);
  vibrato_depth.fill(0.0f);
  vibrato_ratio.fill(1.0f);

  route_value.fill(0.0f);
  typed_value.fill(0.0f);
  typed_hold.fill(0.0f);
  source_follower.fill(0.0f);
  source_signal.fill(0.0f);
  tone_low_left.fill(0.0f);
  tone_low_right.fill(0.0f);
  insert_mono.fill(1);
  send_sum.fill(0.0f);
  sends.fill(0.0f);

  // With generation back at 0, the next Start copies the patch itself only when the patch's
  // generation is also 0.
  working = Patch{};

  // Only these four smoothers jump here; Start jumps the filter and wavetable smoothers to the
  // patch's values.
  for (Smoother* s : {&bend_smoother, &pressure_smoother, &timbre_smoother, &pan_smoother}) {
    s->Jump(0.0f);
  }
}

void Voice::Start(std::uint8_t new_note, float new_hz, float new_velocity, const Patch& patch,
                  std::uint64_t new_start_order, std::uint64_t new_generation,
                  std::uint32_t new_voice_id, VoiceExpression expression) {
  // A voice that is still sounding or still fading hands its last frame and sends to the crossfade
  // before its state is overwritten.
  if (Active() || transition_remaining > 0) BeginTransition();
  // -1 means nothing is held. Release stores a non-negative level here for each stage whose
  // release is off.
  held_level.fill(-1.0f);

  velocity = ClampFinite(new_velocity, 0.0f, 1.0f, 0.0f);
  const float limit = static_cast<float>(0.45 * oversampled_rate);
  // NaN counts as the lowest frequency: the note still starts.
  const float f = !(new_hz >= 5.0f) ? 5.0f : std::min(new_hz, limit);

  released = retired = false;
  peak_level = 0.0f;
  note = new_note;
  voice_id = new_voice_id;
  start_order = new_start_order;
  sources_used = 0;
  tail = 0;

  // The random draw times drift_cents is the detune in cents. A drift of 10 with a draw of 0.5
  // raises the note by 5 cents, a ratio of 2^(5/1200). A non-finite result falls back to the
  // undrifted frequency.
  const float r = random.Bipolar();
  note_hz = f * std::exp2(patch.osc.drift_cents * r / 1200.0f);
  if (!std::isfinite(note_hz)) note_hz = f;
  hz = note_hz;

  envelope.SetParameters(patch.env);
  envelope.Reset();
  envelope.NoteOn();
  // Every envelope is given the patch's parameters, reset and restarted, so none keeps the
  // previous note's stage.
  for (std::size_t n = 0; n < operator_envelope.size(); ++n) {
    operator_envelope[n].SetParameters(patch.fm.op[n].env);
    operator_envelope[n].Reset();
    operator_envelope[n].NoteOn();
  }

  wavetable.Reset(patch.wavetable.table, patch.wavetable.position);
  wavetable_pitch.Jump(patch.wavetable.pitch);
  last_wavetable_pitch = patch.wavetable.pitch;
  // Semitones become a ratio, so a pitch of 12 doubles the wavetable's frequency.
  wavetable_ratio = std::exp2(last_wavetable_pitch / 12.0f);

  for (std::size_t s = 0; s < kSourceCount; ++s) {
    const EngineMix& m = patch.mix.engine[s];
    amp_envelope[s].SetParameters(m.amp_env);
    amp_envelope[s].Reset();
    amp_envelope[s].NoteOn();
    filter_envelope[s].SetParameters(m.filter_env);
    filter_envelope[s].Reset();
    filter_envelope[s].NoteOn();
    // Each source filter starts with that source's own model and mode, not the main filter's.
    source_filter_left[s].Reset(m.filter_model, m.filter_mode);
    source_filter_right[s].Reset(m.filter_model, m.filter_mode);
  }

  operator_phase.fill(0.0);
  operator_output.fill(0.0f);
  partial_phase.fill(0.0);
  additive_increments = 0;
  additive_sampled = false;
  lane_steps_owed = 0;
  lane_pairs_valid = false;
  tone_low_left.fill(0.0f);
  tone_low_right.fill(0.0f);
  insert_mono.fill(1);

  for (auto& filter : main_filter) filter.Reset(patch.filter.model, patch.filter.mode);

  cutoff_smoother.Jump(patch.filter.cutoff);
  resonance_smoother.Jump(patch.filter.resonance);
  drive_smoother.Jump(patch.filter.drive);
  bend_smoother.Jump(ClampFinite(expression.bend, -96.0f, 96.0f, 0.0f));
  pressure_smoother.Jump(ClampFinite(expression.pressure, 0.0f, 1.0f, 0.0f));
  timbre_smoother.Jump(ClampFinite(expression.timbre, -1.0f, 1.0f, 0.0f));
  pan_smoother.Jump(ClampFinite(expression.pan, -1.0f, 1.0f, 0.0f));

  // Zeroing the generation makes RefreshStatic below run for any nonzero patch generation, even
  // one equal to the previous note's.
  generation = 0;
  filter_counter = 0;
  modulation_counter = 0;
  route_output.fill(0.0f);
  elapsed_seconds = elapsed_beats = 0.0;
  expression_base.fill(ExpressionBase{});
  vibrato_counter = 0;
  vibrato_phase.fill(0.0);
  vibrato_depth.fill(0.0f);
  vibrato_ratio.fill(1.0f);

  // RefreshStatic copies the patch itself whenever the generation moves; copy it here only when
  // it will not (the engine's generation 0), so a note start copies the patch once.
  if (new_generation == generation) working = patch;
  RefreshStatic(patch, new_generation);

  // Unison positions spread over -1..1 and their start phases over 0..unison_phase, wrapped into
  // 0..1; osc2 starts 0.23 of a cycle later. Three voices with phase 1 start osc1 at 0, 0.5 and 0.
  // The loop uses the unison_count that RefreshUnison in RefreshStatic leaves.
  const float unison_phase = ClampFinite(patch.unison.phase, 0.0f, 1.0f, 0.0f);
  for (std::size_t i = 0; i < kUnison; ++i) {
    const float position =
        unison_count < 2
            ? 0.0f
            : 2.0f * static_cast<float>(i) / static_cast<float>(unison_count - 1) - 1.0f;
    const double p = (static_cast<double>(position) + 1.0) * unison_phase * 0.5;
    osc1[i].Reset(p - std::floor(p));
    const double p2 = p + 0.23;
    osc2[i].Reset(p2 - std::floor(p2));
    osc1[i].SetPulseWidth(patch.osc.pulse_width);
  }

  // Draws and discards voice_random_skips values, advancing this voice's random sequence beyond
  // the draw used for drift.
  for (std::uint8_t i = 0; i < patch.voice_random_skips; ++i) random.Bipolar();
}

// Only the targets move here, so the smoothers glide to the new values, unlike Start, which jumps
// them. The clamping ranges match Start's.
void Voice::SetExpression(VoiceExpression expression) {
  bend_smoother.target = ClampFinite(expression.bend, -96.0f, 96.0f, 0.0f);
  pressure_smoother.target = ClampFinite(expression.pressure, 0.0f, 1.0f, 0.0f);
  timbre_smoother.target = ClampFinite(expression.timbre, -1.0f, 1.0f, 0.0f);
  pan_smoother.target = ClampFinite(expression.pan, -1.0f, 1.0f, 0.0f);
}

void Voice::RefreshStatic(const Patch& patch, std::uint64_t new_generation) {
  // Only the generation number is compared, not the patch contents.
  if (new_generation == generation) return;
  generation = new_generation;
  working = patch;

  needs_clock = false;
  bool voice_level_route = false;
  active_route_count = 0;
  lfo_needed = 0;
  // Builds the compact list of mod routes the per-sample code walks. Disabled and engine-wide
  // routes are skipped with their output zeroed. A route whose destination has no descriptor still
  // counts as voice-level but is left off the list.
  for (std::size_t k = 0; k < kModRouteCount; ++k) {
    const ModRoute& route = patch.mod.route[k];
    const ControlId target = route.destination;
    ExpressionBase& base = expression_base[k];
    if (!route.enabled || IsEngineWideControl(target)) {
      route_output[k] = 0.0f;
      base.valid = false;
      continue;
    }
    voice_level_route = true;
    const ControlDescriptor* descriptor = DescriptorFor(target);
    if (route.source == ModSourceKind::Expression && route.expression.valid &&
        route.expression.returns_shape && descriptor != nullptr) {
      // A base survives a refresh while the same expression, by hash, still drives the same
      // control, so its base value and start times are kept. Otherwise the base is read again from
      // the patch and the route value starts there.
      const bool reuse = base.valid && base.hash == route.expression.hash && base.control == target;
      if (!reuse) {
        base = {ReadControl(patch, target), elapsed_seconds, elapsed_beats,
                route.expression.hash,      target,          true};
        route_value[k] = base.base;
      }
      needs_clock = true;
    } else {
      base.valid = false;
    }
    if (descriptor == nullptr) continue;
    active_routes[active_route_count++] = k;
    // Bit 1 asks for LFO 1 and bit 2 for LFO 2; an expression route asks for both.
    if (route.source == ModSourceKind::Lfo1) lfo_needed |= 1;
    if (route.source == ModSourceKind::Lfo2) lfo_needed |= 2;
    if (route.source == ModSourceKind::Expression) lfo_needed |= 3;
    route_coefficient[k] = SlewCoefficient(route.slew, oversampled_rate);
  }

  envelope.SetParameters(patch.env);
  for (std::size_t n = 0; n < operator_envelope.size(); ++n) {
    operator_envelope[n].SetParameters(patch.fm.op[n].env);
  }
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    amp_envelope[s].SetParameters(patch.mix.engine[s].amp_env);
    filter_envelope[s].SetParameters(patch.mix.engine[s].filter_env);
  }

  // has_typed_routes counts every enabled engine route, audio targets included. Only
  // control-target routes whose control has a descriptor go into active_typed. A route reading FM
  // audio sets typed_controls_read_fm even when its control has no descriptor.
  has_typed_routes = false;
  typed_controls_read_fm = false;
  bool typed_control_route = false;
  active_typed_count = 0;
  needs_pitch = false;
  for (std::size_t j = 0; j < kEngineRouteCount; ++j) {
    const EngineRoute& route = patch.route.engine[j];
    if (!route.enabled) continue;
    has_typed_routes = true;
    if (route.target != EngineRouteTarget::Control) continue;
    if (route.source == EngineSignalSource::FmAudio) typed_controls_read_fm = true;
    typed_control_route = true;
    if (DescriptorFor(route.control) == nullptr) continue;
    active_typed[active_typed_count++] = j;
    if (route.source == EngineSignalSource::NotePitch) needs_pitch = true;
    typed_coefficient[j] = SlewCoefficient(route.slew, oversampled_rate);
  }
  has_modulation = voice_level_route || typed_control_route;

  UpdateOscillatorTuning(patch);
  for (auto& o : osc1) o.SetPulseWidth(patch.osc.pulse_width);

  const OscParams& o = patch.osc;
  // The waveform mix is normalised by the root of its summed squares. Sine and saw both at 1 give
  // q = 2 and a normaliser of about 0.707; an all-zero mix keeps 1 and avoids a division by zero.
  const float q = o.sine * o.sine + o.saw * o.saw + o.square * o.square + o.triangle * o.triangle +
                  o.noise * o.noise;
  wave_normaliser = q > 0.000001f ? 1.0f / std::sqrt(q) : 1.0f;

  RefreshVelocityGain(patch);
  RefreshKeytrack(patch);
  RefreshUnison(patch);
  UpdateAdditive(patch, true);
}

// Sensitivity s blends a fixed gain with the velocity: s = 0 ignores velocity, and s = 1 gives a
// gain equal to the velocity. s = 0.5 with velocity 0.2 gives 0.6.
void Voice::RefreshVelocityGain(const Patch& p) {
  const float s = p.velocity_sensitivity;
  velocity_gain = 1.0f - s + s * velocity;
}

// The note's distance from 440 Hz in octaves, scaled by keytrack, with the note floored at 20 Hz.
// 880 Hz with keytrack 1 gives +1.
void Voice::RefreshKeytrack(const Patch& p) {
  keytrack_octaves = p.filter.keytrack * std::log2(std::max(note_hz, 20.0f) / 440.0f);
}

// The voice count is clamped to 1..kUnison, and a gain of 1/sqrt(n) keeps the summed power steady,
// so 4 voices give 0.5. Positions are bent by |x|^1.18 with their sign kept, then scaled by detune
// in cents and by width. With n = 3 and detune 20 the outer ratios are 2^(±20/1200) and the middle
// ratio is 1; unused slots get ratio 1 and no spread.
void Voice::RefreshUnison(const Patch& p) {
  const std::uint32_t n = std::clamp<std::uint32_t>(p.unison.voices, 1, kUnison);
  unison_count = n;
  unison_gain = 1.0f / std::sqrt(static_cast<float>(n));
  const float detune = ClampFinite(p.unison.detune, 0.0f, 80.0f, 0.0f);
  const float width = ClampFinite(p.unison.width, 0.0f, 1.0f, 0.0f);
  for (std::size_t i = 0; i < kUnison; ++i) {
    if (i >= n) {
      unison_detune[i] = 1.0f;
      unison_spread[i] = 0.0f;
      continue;
    }
    const float x = n < 2 ? 0.0f : 2.0f * static_cast<float>(i) / static_cast<float>(n - 1) - 1.0f;
    const float y = (x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f)) * std::pow(std::fabs(x), 1.18f);
    unison_detune[i] = std::exp2(y * detune / 1200.0f);
    unison_spread[i] = y * width;
  }
}

// Each oscillator's ratio is recomputed only on the first call or when its tune or fine value
// changes; fine is in cents. Tune 7 with fine 50 gives 2^(7.5/12).
void Voice::UpdateOscillatorTuning(const Patch& patch) {
  const ClassicParams& c = patch.classic;
  const std::array<float, 4> now = {c.osc1Tune, c.osc1Fine, c.osc2Tune, c.osc2Fine};
  if (!tuning_valid || now[0] != tuning[0] || now[1] != tuning[1]) {
    osc1_ratio = std::exp2((now[0] + 0.01f * now[1]) / 12.0f);
  }
  if (!tuning_valid || now[2] != tuning[2] || now[3] != tuning[3]) {
    osc2_ratio = std::exp2((now[2] + 0.01f * now[3]) / 12.0f);
  }
  tuning = now;
  tuning_valid = true;
}

void Voice::UpdateAdditive(const Patch& patch, bool with_shimmer) {
  const float slope = patch.add.slope;
  const float stretch = patch.add.stretch;
  const float odd_even = patch.add.odd_even;
  const float shimmer = patch.add.shimmer;
  const bool slope_changed = !additive_valid || slope != additive_slope;
  const bool stretch_changed = !additive_valid || stretch != additive_stretch;

  // Partial n+1 sits at (n+1)(1 + 0.0008·stretch·n²) times the fundamental. With stretch 1 the
  // tenth partial (n = 9) lands at 10.648.
  const auto rebuild_ratios = [&] {
    for (std::size_t n = 0; n < kPartials; ++n) {
      const double h = static_cast<double>(n + 1);
      const double nn = static_cast<double>(n);
      partial_ratio[n] = h * (1.0 + 0.0008 * stretch * nn * nn);
    }
  };

  // Fast path: no shimmer, unchanged slope and odd/even, and amplitudes last built plain. Only the
  // ratios may need rebuilding then; the amplitudes and sums stay.
  if (!with_shimmer && !slope_changed && additive_plain && odd_even == additive_odd_even) {
    if (stretch_changed) rebuild_ratios();
  } else {
    if (stretch_changed) rebuild_ratios();
    // The shimmer phase varies with the start order modulo 997 and stays fixed for the whole note.
    const double shimmer_offset = static_cast<double>(start_order % 997);
    for (std::size_t n = 0; n < kPartials; ++n) {
      const double h = static_cast<double>(n + 1);
      // A partial's amplitude is divided by h^slope, with slope floored at 0.05, so slope 1 gives
      // the 1/h fall of a saw.
      if (slope_changed) partial_slope[n] = std::pow(h, std::max<double>(slope, 0.05));
      const bool odd = (n + 1) % 2 == 1;
      // An odd/even value of +1 gives odd partials 1.75 and even partials 0.25 before the slope.
      double a = odd ? 1.0 + 0.75 * odd_even : 1.0 - 0.75 * odd_even;
      if (with_shimmer) a *= 1.0 + 0.18 * shimmer * std::sin(12.9898 * h + shimmer_offset);
      partial_amplitude[n] = static_cast<float>(a / partial_slope[n]);
    }
    // partial_sum[k] is the sum of the absolute amplitudes of the first k partials, so
    // partial_sum[kPartials] is the total.
    partial_sum[0] = 0.0;
    for (std::size_t k = 1; k <= kPartials; ++k) {
      partial_sum[k] = partial_sum[k - 1] + std::fabs(partial_amplitude[k - 1]);
    }
    norm_count = kPartials + 1;
    // The chunked bank's pairs carry the old amplitudes: restart them from the phases.
    phasor_steps_left = 0;
  }
  additive_slope = slope;
  additive_stretch = stretch;
  additive_odd_even = odd_even;
  additive_valid = true;
  additive_plain = !with_shimmer;
  // Only a new stretch moves the ratios and so the partials' steps. Keeping the steps otherwise
  // lets a note whose amplitudes are modulated (an LFO on the shimmer) keep running its partials
  // a chunk at a time instead of a sub-sample at a time after every update.
  if (stretch_changed) additive_increments = 0;
}

void Voice::Release() {
  // A second call does nothing.
  if (released) return;
  released = true;
  // Entry 0 is the main envelope's release switch and entry 1 + s each source's. With stage 0 off,
  // the main level is held and EnvelopesActive stops counting the main envelope.
  const auto& stages = working.release_enabled;
  if (!stages[0]) held_level[0] = envelope.level;
  envelope.NoteOff();
  for (auto& e : operator_envelope) e.NoteOff();
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    CurvedAdsr& amp = amp_envelope[s];
    // A source with its own release on releases normally. With only the main release on, it holds
    // its level and takes the main envelope's timing. With neither on, it fades out in 4 ms.
    if (stages[1 + s]) {
      amp.NoteOff();
    } else if (stages[0]) {
      // The source keeps its level; its envelope only times the voice's life by the main release.
      held_level[1 + s] = amp.level;
      amp.SetParameters(working.env);
      amp.NoteOff();
    } else {
      EnvelopeParams fade = working.mix.engine[s].amp_env;
      fade.release = 0.004f;
      fade.release_curve = 0.0f;
      amp.SetParameters(fade);
      amp.NoteOff();
    }
  }
  for (auto& e : filter_envelope) e.NoteOff();
}

void Voice::BeginTransition() {
  // Captures the last output and sends for the crossfade and restarts its length, even if a fade
  // is already running.
  transition_frame = last_frame;
  transition_sends = sends;
  transition_remaining = transition_length;
}

void Voice::Retire() {
  BeginTransition();
  // retired makes Active false at once, whatever the envelopes and tail say.
  released = retired = true;
  voice_id = 0;
}

StereoFrame Voice::FadeStep() {
  // Sends and source levels are zeroed, and SmoothTransition gets a silent frame, so only the
  // fading transition is heard.
  sends.fill(0.0f);
  source_level.fill(0.0f);
  return SmoothTransition(StereoFrame{});
}

bool Voice::Active() const {
  if (retired) return false;
  // A nonzero tail keeps the voice alive after its envelopes have ended.
  if (tail > 0) return true;
  return EnvelopesActive();
}

bool Voice::EnvelopesActive() const {
  // The main envelope counts only while no level is held for it after release. A source counts
  // only if its bit in sources_used is set, so an unused source's envelope never keeps the voice
  // alive.
  if (envelope.Active() && !(released && held_level[0] >= 0.0f)) return true;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    if ((sources_used >> s & 1u) != 0 && amp_envelope[s].Active()) return true;
  }
  return false;
}

}  // namespace vantorel::dsp
