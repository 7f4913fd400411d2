#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/typed_routes.h"
#include "dsp/voice.h"
#include "dsp/voice_math.h"

namespace vantorel::dsp {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Equal-power normalisation of the source weights: one source alone plays at full level.
HybridWeights WeighSources(const HybridParams& h) {
  HybridWeights w;
  w.subtractive = std::max(0.0f, h.subtractive);
  w.fm = std::max(0.0f, h.fm);
  w.additive = std::max(0.0f, h.additive);
  w.wavetable = std::max(0.0f, h.wavetable);
  float q = w.subtractive * w.subtractive + w.fm * w.fm + w.additive * w.additive;
  if (h.wavetable > 0.0f) q += w.wavetable * w.wavetable;
  w.norm = std::sqrt(q);
  return w;
}

constexpr float kSourceRunsAbove = 0.0001f;

StereoFrame operator+(StereoFrame a, StereoFrame b) {
  return {a.left + b.left, a.right + b.right};
}
StereoFrame operator*(StereoFrame a, float g) {
  return {a.left * g, a.right * g};
}
StereoFrame operator/(StereoFrame a, float d) {
  return {a.left / d, a.right / d};
}

}  // namespace

void Voice::BeginEngineBuses() {
  sources_used = 0;
  send_sum.fill(0.0f);
}

void Voice::PushSends(float gain) {
  float frame[kSends];
  for (std::size_t i = 0; i < kSends; ++i) frame[i] = gain * send_sum[i];
  // With equal delay and reverb sends (the default) the two pairs carry the same signal.
  if (frame[2] == frame[0] && frame[3] == frame[1]) {
    if (mirrored_sends < kDecimatorMaxTaps) ++mirrored_sends;
  } else {
    mirrored_sends = 0;
  }
  send_decimator.Push(frame);
}

template <Architecture A>
StereoFrame Voice::ProcessArchitecture(const Patch& patch, const MidiControls& controllers,
                                       const RhythmControls& rhythm,
                                       const RouteValues& engine_values) {
  source_level.fill(0.0f);
  const bool modulates = has_modulation || rhythm.count > 0;
  for (std::uint32_t sub = 0; sub < oversampling; ++sub) {
    BeginEngineBuses();
    const float e = envelope.Next();
    envelope_value = e;

    bend_smoother.Step();
    pressure_smoother.Step();
    timbre_smoother.Step();
    pan_smoother.Step();
    timbre = timbre_smoother.current;
    pan = pan_smoother.current;
    pressure = pressure_smoother.current;
    note_pan.Set(std::clamp(pan, -1.0f, 1.0f));

    if (modulates) StepModulationSchedule(patch, controllers, e, rhythm, engine_values);

    if (bend_smoother.current != last_bend) {
      last_bend = bend_smoother.current;
      bend_ratio = std::exp2(last_bend / 12.0f);
    }
    hz = note_hz * bend_ratio;
    UpdateVibrato(working);

    StereoFrame out;
    if (has_typed_routes) {
      out = ProcessRouted(working, e, A);
    } else if constexpr (A == Architecture::Subtractive) {
      out = ApplyEngineInsert(working, 0, Subtractive(working, e));
    } else if constexpr (A == Architecture::Fm) {
      out = ApplyEngineInsert(working, 1, PanMono(Fm(working, e)));
    } else if constexpr (A == Architecture::Additive) {
      out = ApplyEngineInsert(working, 2, PanMono(Additive(working, e)));
    } else {
      out = Hybrid(working, e);
    }

    const float g = velocity_gain * (1.0f + 0.22f * pressure);
    const float a = held_level[0] >= 0.0f ? held_level[0] : e;
    const float frame[2] = {g * (out.left * a), g * (out.right * a)};
    output_decimator.Push(frame);
    // The sends carry each source's own amplitude envelope already, so no main envelope here.
    PushSends(g);
  }
  float frame[2];
  float sent[kSends];
  if (mirrored_sends >= send_decimator.taps) {
    // Equal inputs over the whole window give equal sums: the reverb pair copies the delay pair.
    OutputInStep<2>(output_decimator, send_decimator, frame, sent);
    sent[2] = sent[0];
    sent[3] = sent[1];
  } else {
    OutputInStep<kSends>(output_decimator, send_decimator, frame, sent);
  }
  for (std::size_t i = 0; i < kSends; ++i) sends[i] = sent[i];
  if (EnvelopesActive()) {
    tail = kTailSamples;
  } else if (tail > 0) {
    --tail;
  }
  return SmoothTransition({frame[0], frame[1]});
}

template StereoFrame Voice::ProcessArchitecture<Architecture::Subtractive>(const Patch&,
                                                                           const MidiControls&,
                                                                           const RhythmControls&,
                                                                           const RouteValues&);
template StereoFrame Voice::ProcessArchitecture<Architecture::Fm>(const Patch&, const MidiControls&,
                                                                  const RhythmControls&,
                                                                  const RouteValues&);
template StereoFrame Voice::ProcessArchitecture<Architecture::Additive>(const Patch&,
                                                                        const MidiControls&,
                                                                        const RhythmControls&,
                                                                        const RouteValues&);
template StereoFrame Voice::ProcessArchitecture<Architecture::Hybrid>(const Patch&,
                                                                      const MidiControls&,
                                                                      const RhythmControls&,
                                                                      const RouteValues&);

void Voice::UpdateVibrato(const Patch& p) {
  if (vibrato_counter++ % 16 != 0) return;
  const double step = 16.0 / oversampled_rate;
  for (std::size_t s = 0; s < kSourceCount; ++s) {
    const EngineMix& m = p.mix.engine[s];
    const float target = m.vibrato_depth;
    vibrato_depth[s] += vibrato_coefficient * (target - vibrato_depth[s]);
    if (vibrato_depth[s] < 0.000001f && target == 0.0f) {
      vibrato_depth[s] = 0.0f;
      vibrato_ratio[s] = 1.0f;
      continue;
    }
    const float wobble = static_cast<float>(SineOfCycles(vibrato_phase[s]));
    vibrato_ratio[s] = std::exp2(vibrato_depth[s] * wobble / 1200.0f);
    if (!std::isfinite(vibrato_ratio[s])) vibrato_ratio[s] = 1.0f;
    vibrato_phase[s] = WrapPhase(vibrato_phase[s] + static_cast<double>(m.vibrato_rate) * step);
  }
}

StereoFrame Voice::SubtractiveSource(const Patch& p) {
  const OscParams& o = p.osc;
  const ClassicParams& c = p.classic;
  const float base_hz = hz * vibrato_ratio[0];
  const float wave_scale = wave_normaliser * c.osc1Level;
  const bool odd = (unison_count & 1u) != 0;
  const std::uint32_t centre = unison_count / 2;
  const float centre_gain = ClampFinite(p.unison.center, 0.0f, 1.5f, 1.0f);
  float left = 0.0f;
  float right = 0.0f;
  for (std::uint32_t u = 0; u < unison_count; ++u) {
    BandlimitedOscillator& first = osc1[u];
    BandlimitedOscillator& second = osc2[u];
    const double detuned = static_cast<double>(base_hz) * unison_detune[u];
    first.SetFrequency(detuned * osc1_ratio);
    first.SetPulseWidth(o.pulse_width);
    const float s = o.sine != 0.0f ? o.sine * first.Sine() : 0.0f;
    const float w = o.saw != 0.0f ? o.saw * first.Saw() : 0.0f;
    const float pulse = first.Pulse();
    const float t = first.Triangle(pulse);

    second.SetFrequency(detuned * osc2_ratio);
    second.SetPulseWidth(c.osc2PulseWidth);
    float other = 0.0f;
    switch (c.osc2_wave) {
      case ClassicWave::Saw:
        other = second.Saw();
        break;
      case ClassicWave::Pulse:
        other = second.Pulse();
        break;
      case ClassicWave::Triangle:
        other = second.Triangle();
        break;
      case ClassicWave::Sine:
        other = second.Sine();
        break;
      default:
        break;
    }
    float x = other * c.osc2Level + (s + w + o.square * pulse + o.triangle * t) * wave_scale;
    second.Advance();
    if (odd && u == centre) x *= centre_gain;
    first.Advance();

    PanGains& gains = unison_pan[u];
    gains.Set(std::clamp(unison_spread[u] + pan, -1.0f, 1.0f));
    left += x * gains.left;
    right += x * gains.right;
  }
  if (o.noise > 0.0f) {
    const float n = random.Bipolar() * o.noise * wave_normaliser;
    left += n * note_pan.left;
    right += n * note_pan.right;
  }
  return {left * unison_gain, right * unison_gain};
}

void Voice::UpdateFilter(const Patch& p, float envelope_level, float timbre_value) {
  const FilterParams& f = p.filter;
  const float octaves =
      keytrack_octaves + (envelope_level - p.env.sustain) * f.env * 5.0f + timbre_value * 2.25f;
  cutoff_smoother.target = f.cutoff * cutoff_octaves(octaves);
  resonance_smoother.target = f.resonance;
  drive_smoother.target = f.drive;
  cutoff_smoother.Step();
  resonance_smoother.Step();
  drive_smoother.Step();
  // Coefficients follow every 4th sub-sample (every 2nd at 4x); the smoothers glide in between.
  const std::uint32_t mask = oversampling == 4 ? 1u : 3u;
  if ((filter_counter++ & mask) != 0) return;
  // Like the source pairs, the two main filters always carry the same settings.
  if (main_filter[0].Set(cutoff_smoother.current, resonance_smoother.current,
                         drive_smoother.current, f.model, f.mode, nullptr)) {
    main_filter[1].Set(cutoff_smoother.current, resonance_smoother.current, drive_smoother.current,
                       f.model, f.mode, &main_filter[0]);
  }
}

StereoFrame Voice::FilterStereo(const Patch& p, StereoFrame frame, float envelope_level) {
  drive_stage.Process(frame.left, frame.right, p.filter.drive * 0.45f);
  UpdateFilter(p, held_level[0] >= 0.0f ? held_level[0] : envelope_level, timbre);
  return {main_filter[0].Process(frame.left), main_filter[1].Process(frame.right)};
}

StereoFrame Voice::Subtractive(const Patch& p, float envelope_level) {
  return FilterStereo(p, SubtractiveSource(p), envelope_level);
}

float Voice::Fm(const Patch& p, float /*unused*/) {
  const FmParams& fm = p.fm;
  const float base_hz = hz * vibrato_ratio[1];
  std::array<float, 4> y{};
  // Operators 4 to 1: a higher operator feeds a lower one in the same sub-sample, a lower one
  // feeds a higher one with one sub-sample of delay.
  for (int j = 3; j >= 0; --j) {
    const FmOperator& op = fm.op[static_cast<std::size_t>(j)];
    double input = static_cast<double>(operator_output[static_cast<std::size_t>(j)] * op.feedback);
    for (int m = 0; m < 4; ++m) {
      if (m == j) continue;
      const std::size_t mi = static_cast<std::size_t>(m);
      const float source = m > j && y[mi] != 0.0f ? y[mi] : operator_output[mi];
      input += static_cast<double>(fm.matrix[static_cast<std::size_t>(4 * j + m)]) * source;
    }
    const std::size_t ji = static_cast<std::size_t>(j);
    const float env = operator_envelope[ji].Next();
    y[ji] = static_cast<float>(SineOfCycles(operator_phase[ji] + input / kTwoPi) * op.level * env);
    operator_phase[ji] =
        WrapPhase(operator_phase[ji] + static_cast<double>(base_hz * op.ratio) / oversampled_rate);
  }
  operator_output = y;
  float sum = 0.0f;
  for (std::size_t n = 0; n < 4; ++n) {
    if (fm.output[n]) sum += y[n];
  }
  return sum;
}

float Voice::Additive(const Patch& p, float /*unused*/) {
  const std::uint32_t count = std::clamp<std::uint32_t>(p.add.partials, 1, kPartials);
  const double f0 = static_cast<double>(hz * vibrato_ratio[2]);
  const double limit = 0.475 * oversampled_rate;
  // Partials from the first one at or above the limit on are dropped, so the count is known
  // before the bank runs.
  std::size_t k = additive_count;
  const bool pitch_moved =
      !(f0 == additive_f0) || count != additive_partials || additive_increments == 0;
  if (pitch_moved) {
    k = 0;
    while (k < count && partial_ratio[k] * f0 < limit) ++k;
    additive_count = k;
    additive_partials = count;
    for (std::size_t n = 0; n < k; ++n)
      partial_increment[n] = partial_ratio[n] * f0 / oversampled_rate;
    additive_f0 = f0;
    additive_increments = k;
    partial_turns_valid = false;
    phasor_steps_left = 0;
  }

  double sum = 0.0;
  if (p.mix.engine[2].enabled) {
    std::array<double, kPartials> sines;
    if (pitch_moved) {
      // While the pitch glides a turn would serve a single step: evaluate the sines directly.
      for (std::size_t n = 0; n < k; ++n) sines[n] = SineOfUnitPhase(partial_phase[n]);
    } else {
      // A steady pitch turns each partial's (sin, cos) pair by a fixed rotation: a few
      // multiplications instead of a polynomial. Restarting from the exact phases every
      // kPhasorRun steps keeps the rounding drift near 1e-14.
      if (!partial_turns_valid) {
        for (std::size_t n = 0; n < k; ++n) {
          partial_turn_sin[n] = SineOfUnitPhase(partial_increment[n]);
          partial_turn_cos[n] = CosineOfUnitPhase(partial_increment[n]);
        }
        partial_turns_valid = true;
      }
      if (phasor_steps_left == 0) {
        for (std::size_t n = 0; n < k; ++n) {
          partial_sin[n] = SineOfUnitPhase(partial_phase[n]);
          partial_cos[n] = CosineOfUnitPhase(partial_phase[n]);
        }
        phasor_steps_left = kPhasorRun;
      }
      --phasor_steps_left;
      for (std::size_t n = 0; n < k; ++n) {
        const double s = partial_sin[n];
        const double c = partial_cos[n];
        sines[n] = s;
        partial_sin[n] = s * partial_turn_cos[n] + c * partial_turn_sin[n];
        partial_cos[n] = c * partial_turn_cos[n] - s * partial_turn_sin[n];
      }
    }
    // Two interleaved running sums, so the sum is one vector accumulation.
    double even = 0.0;
    double odd = 0.0;
    std::size_t n = 0;
    for (; n + 1 < k; n += 2) {
      even += partial_amplitude[n] * sines[n];
      odd += partial_amplitude[n + 1] * sines[n + 1];
    }
    if (n < k) even += partial_amplitude[n] * sines[n];
    sum = even + odd;
  } else {
    phasor_steps_left = 0;  // the phases run on alone; restart the pairs from them
  }
  // A silent source keeps its partials turning, so it comes back in phase. Every partial that
  // runs lies below 0.475 of the rate, so a phase moves by less than half a cycle.
  for (std::size_t n = 0; n < k; ++n) {
    partial_phase[n] = AdvanceUnitPhase(partial_phase[n], partial_increment[n]);
  }

  if (k != norm_count) {
    norm = partial_sum[k] > 0.000000001 ? std::sqrt(0.65 * partial_sum[k]) : 0.0;
    norm_count = k;
  }
  return norm > 0.0 ? static_cast<float>(sum / norm) : 0.0f;
}

float Voice::Wavetable(const Patch& p) {
  wavetable_pitch.target = p.wavetable.pitch;
  wavetable_pitch.Step();
  if (wavetable_pitch.current != last_wavetable_pitch) {
    last_wavetable_pitch = wavetable_pitch.current;
    wavetable_ratio = std::exp2(last_wavetable_pitch / 12.0f);
  }
  const float x = wavetable.Next(p.wavetable.table, p.wavetable.position,
                                 hz * vibrato_ratio[4] * wavetable_ratio);
  return p.mix.engine[4].enabled ? x : 0.0f;
}

const HybridWeights& Voice::HybridWeighting(const HybridParams& h) {
  // The weights hold still between modulation updates; equal values weigh the same (a NaN never
  // compares equal, so it is weighed every time).
  if (!weighting_valid || !(h == weighted_hybrid)) {
    hybrid_weights = WeighSources(h);
    weighted_hybrid = h;
    weighting_valid = true;
  }
  return hybrid_weights;
}

StereoFrame Voice::Hybrid(const Patch& p, float envelope_level) {
  const HybridWeights& w = HybridWeighting(p.hybrid);
  if (w.norm < 0.000001f) return {};
  StereoFrame sum;
  if (w.subtractive > kSourceRunsAbove) {
    sum = sum + ApplyEngineInsert(p, 0, Subtractive(p, envelope_level)) * w.subtractive;
  }
  if (w.fm > kSourceRunsAbove) {
    sum = sum + ApplyEngineInsert(p, 1, PanMono(Fm(p, envelope_level))) * w.fm;
  }
  if (w.additive > kSourceRunsAbove) {
    sum = sum + ApplyEngineInsert(p, 2, PanMono(Additive(p, envelope_level))) * w.additive;
  }
  if (w.wavetable > kSourceRunsAbove) {
    sum = sum + ApplyEngineInsert(p, 4, PanMono(Wavetable(p))) * w.wavetable;
  }
  return sum / w.norm;
}

StereoFrame Voice::ApplyEngineInsert(const Patch& p, std::uint64_t source, StereoFrame frame) {
  if (source >= kSourceCount) return frame;
  const EngineMix& m = p.mix.engine[source];
  if (!m.enabled) return {};
  sources_used = static_cast<std::uint8_t>(sources_used | (1u << source));

  const float fe = filter_envelope[source].Next();
  if (m.filter_enabled) {
    float c = m.filter_cutoff *
              source_cutoff_octaves[source]((fe - m.filter_env.sustain) * m.filter_amount * 6.0f);
    const float highest = source_cutoff_limit;
    if (!(c >= 18.0f)) c = 18.0f;
    if (c > highest) c = highest;
    SelectableFilter& left_filter = source_filter_left[source];
    SelectableFilter& right_filter = source_filter_right[source];
    // The pair is prepared, reset and set only together and with the same values, so the right
    // filter holds exactly the left one's settings: when the left one is unchanged, so is it.
    if (left_filter.Set(c, m.filter_resonance, 0.0f, m.filter_model, m.filter_mode, nullptr)) {
      right_filter.Set(c, m.filter_resonance, 0.0f, m.filter_model, m.filter_mode, &left_filter);
    }
    frame.left = left_filter.Process(frame.left);
    frame.right = right_filter.Process(frame.right);
  }

  const float t = ClampFinite(m.tone, -1.0f, 1.0f, 0.0f);
  if (std::fabs(t) > 0.00001f) {
    const float lift = t < 0.0f ? 1.0f + t : 1.0f + 1.35f * t;
    float& low_left = tone_low_left[source];
    float& low_right = tone_low_right[source];
    low_left = FlushTiny(low_left + tone_coefficient * (frame.left - low_left));
    low_right = FlushTiny(low_right + tone_coefficient * (frame.right - low_right));
    frame.left = low_left + (frame.left - low_left) * lift;
    frame.right = low_right + (frame.right - low_right) * lift;
  }

  source_drive[source].Process(frame.left, frame.right, m.drive);

  const float a = amp_envelope[source].Next();
  const float level = ClampFinite(m.level, 0.0f, 2.0f, 0.0f);
  const StereoFrame out = {frame.left * (a * level), frame.right * (a * level)};
  source_level[source] =
      std::max({source_level[source], std::fabs(out.left), std::fabs(out.right)});

  if (m.delay_send_enabled) {
    const float amount = ClampFinite(m.delay_send, 0.0f, 1.0f, 0.0f);
    send_sum[0] += out.left * amount;
    send_sum[1] += out.right * amount;
  }
  if (m.reverb_send_enabled) {
    const float amount = ClampFinite(m.reverb_send, 0.0f, 1.0f, 0.0f);
    send_sum[2] += out.left * amount;
    send_sum[3] += out.right * amount;
  }

  const float held = held_level[1 + source];
  if (held >= 0.0f) return {frame.left * (level * held), frame.right * (level * held)};
  return out;
}

StereoFrame Voice::ProcessRouted(const Patch& p, float envelope_level, Architecture architecture) {
  // Each source's audio is computed at most once per sub-sample, however many routes read it.
  std::array<StereoFrame, kSourceCount> audio{};
  std::uint8_t computed = 0;
  const auto source_audio = [&](std::size_t slot) -> StereoFrame {
    if ((computed >> slot & 1u) != 0) return audio[slot];
    computed = static_cast<std::uint8_t>(computed | (1u << slot));
    switch (slot) {
      case 0:
        audio[0] = ApplyEngineInsert(p, 0, SubtractiveSource(p));
        break;
      case 1:
        audio[1] = ApplyEngineInsert(p, 1, PanMono(Fm(p, envelope_level)));
        break;
      case 2:
        audio[2] = ApplyEngineInsert(p, 2, PanMono(Additive(p, envelope_level)));
        break;
      case 4:
        audio[4] = ApplyEngineInsert(p, 4, PanMono(Wavetable(p)));
        break;
      default:
        break;
    }
    return audio[slot];
  };
  // Slot of an audio source in the per-source signal and follower arrays; kSourceCount for none.
  const auto slot_of = [](EngineSignalSource source) -> std::size_t {
    switch (source) {
      case EngineSignalSource::SubtractiveAudio:
        return 0;
      case EngineSignalSource::FmAudio:
        return 1;
      case EngineSignalSource::AdditiveAudio:
        return 2;
      case EngineSignalSource::WavetableAudio:
        return 4;
      default:
        return kSourceCount;
    }
  };
  const auto follow = [&](std::size_t slot, StereoFrame x) {
    source_signal[slot] = (x.left + x.right) * 0.5f;
    const float level = std::min((std::fabs(x.left) + std::fabs(x.right)) * 0.5f, 2.0f);
    source_follower[slot] =
        FlushTiny(source_follower[slot] + follower_coefficient * (level - source_follower[slot]));
  };

  StereoFrame bus;
  StereoFrame master;
  std::array<bool, kSourceCount> routed{};
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || GetSignalKind(route.source) != SignalKind::Audio) continue;
    const std::size_t slot = slot_of(route.source);
    StereoFrame x;
    if (slot < kSourceCount) {
      x = source_audio(slot);
      follow(slot, x);
    }
    if (route.target == EngineRouteTarget::MasterAudio) {
      master = master + x * route.amount;
    } else if (route.target == EngineRouteTarget::FilterBus) {
      if (slot < kSourceCount && std::fabs(route.amount) > 0.000001f) routed[slot] = true;
      bus = bus + x * route.amount;
    }
  }
  // A control route from an audio source moves its follower a second time per sub-sample.
  for (const EngineRoute& route : p.route.engine) {
    if (!route.enabled || route.target != EngineRouteTarget::Control) continue;
    if (GetSignalKind(route.source) != SignalKind::Audio) continue;
    const std::size_t slot = slot_of(route.source);
    if (slot < kSourceCount) follow(slot, source_audio(slot));
  }

  switch (architecture) {
    case Architecture::Subtractive: {
      if (!routed[0]) bus = bus + source_audio(0);
      return master + FilterStereo(p, bus, envelope_level);
    }
    case Architecture::Fm:
    case Architecture::Additive: {
      const std::size_t slot = architecture == Architecture::Fm ? 1 : 2;
      const StereoFrame direct = routed[slot] ? StereoFrame{} : source_audio(slot);
      if (std::fabs(bus.left) + std::fabs(bus.right) > 0.00000001f) {
        return master + (direct + FilterStereo(p, bus, envelope_level));
      }
      return master + direct;
    }
    case Architecture::Hybrid: {
      const HybridWeights& w = HybridWeighting(p.hybrid);
      if (w.norm <= 0.000001f) return master;
      bus = bus + source_audio(0) * w.subtractive;
      const StereoFrame filtered = FilterStereo(p, bus, envelope_level);
      const StereoFrame fm = source_audio(1);
      const StereoFrame additive = source_audio(2);
      StereoFrame direct;
      if (!routed[1]) direct = direct + fm * w.fm;
      if (!routed[2]) direct = direct + additive * w.additive;
      if (w.wavetable > kSourceRunsAbove && !routed[4]) {
        direct = direct + source_audio(4) * w.wavetable;
      }
      return master + (filtered + direct) / w.norm;
    }
    default:
      return master;
  }
}

}  // namespace vantorel::dsp
