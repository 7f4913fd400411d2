// Filling a patch from raw bytes for the sanitiser's fuzz target and tests, and visiting every
// float and bool field of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/patch.h"

namespace vantorel::fuzz {

// Calls f on every bool field. A bool object holding a byte other than 0 or 1 is undefined
// behaviour, so bytes copied into a patch are normalised through this before anything reads it.
template <typename F>
void ForEachBool(dsp::Patch& p, F&& f) {
  for (bool& b : p.lock.panel) f(b);
  for (bool& b : p.lock.control) f(b);
  for (bool& b : p.lock.source) f(b);
  for (bool& b : p.lock.filter) f(b);
  for (bool& b : p.lock.shape) f(b);
  for (bool& b : p.lock.mix) f(b);
  f(p.lock.space);
  f(p.lock.motion);
  f(p.lock.voice);
  f(p.lock.bus_filter);
  f(p.lock.mixer);
  for (bool& b : p.fm.output) f(b);
  for (dsp::EngineMix& m : p.mix.engine) {
    f(m.enabled);
    f(m.filter_enabled);
    f(m.delay_send_enabled);
    f(m.reverb_send_enabled);
  }
  f(p.fx.saturation_enabled);
  f(p.fx.tone_enabled);
  f(p.fx.chorus_enabled);
  f(p.fx.delay_enabled);
  f(p.fx.reverb_enabled);
  for (dsp::RelativeMacro& m : p.macro) f(m.present);
  f(p.performance.keyboard.enabled);
  for (dsp::SequenceStep& s : p.performance.step) f(s.enabled);
  f(p.performance.sequence_long_first);
  for (dsp::RhythmModule& m : p.rhythm.modules) {
    f(m.present);
    f(m.enabled);
    f(m.notes);
    f(m.random_locked);
    for (dsp::RhythmStep& s : m.step) f(s.enabled);
    for (dsp::RhythmRoute& r : m.route) f(r.enabled);
  }
  for (dsp::ModRoute& r : p.mod.route) {
    f(r.enabled);
    for (dsp::ExprInstruction& i : r.expression.instructions) f(i.beats);
    f(r.expression.valid);
    f(r.expression.returns_shape);
    f(r.expression.has_oscillator);
    f(r.expression.has_loop);
    f(r.random_locked);
    f(r.bypassed);
  }
  for (dsp::EngineRoute& r : p.route.engine) f(r.enabled);
  for (bool& b : p.release_enabled) f(b);
  f(p.release_stages_resolved);
}

template <typename F>
void ForEachEnvelopeFloat(dsp::EnvelopeParams& e, F&& f) {
  f(e.attack);
  f(e.decay);
  f(e.sustain);
  f(e.release);
  f(e.attack_curve);
  f(e.decay_curve);
  f(e.release_curve);
}

// Calls f on every float field, the compiled expressions' included.
template <typename F>
void ForEachFloat(dsp::Patch& p, F&& f) {
  f(p.fundamental_hz);
  f(p.gain);
  f(p.velocity_sensitivity);
  for (float* x : {&p.osc.sine, &p.osc.saw, &p.osc.square, &p.osc.triangle, &p.osc.noise,
                   &p.osc.pulse_width, &p.osc.drift_cents}) {
    f(*x);
  }
  for (float* x :
       {&p.classic.osc1Level, &p.classic.osc1Tune, &p.classic.osc1Fine, &p.classic.osc2Level,
        &p.classic.osc2Tune, &p.classic.osc2Fine, &p.classic.osc2PulseWidth}) {
    f(*x);
  }
  for (float* x : {&p.filter.cutoff, &p.filter.resonance, &p.filter.drive, &p.filter.keytrack,
                   &p.filter.env}) {
    f(*x);
  }
  for (dsp::FmOperator& op : p.fm.op) {
    f(op.ratio);
    f(op.level);
    f(op.feedback);
    ForEachEnvelopeFloat(op.env, f);
  }
  for (float& x : p.fm.matrix) f(x);
  for (float* x : {&p.add.slope, &p.add.odd_even, &p.add.stretch, &p.add.shimmer}) f(*x);
  f(p.wavetable.position);
  f(p.wavetable.pitch);
  for (float* x : {&p.hybrid.subtractive, &p.hybrid.fm, &p.hybrid.additive, &p.hybrid.wavetable}) {
    f(*x);
  }
  for (dsp::EngineMix& m : p.mix.engine) {
    for (float* x :
         {&m.vibrato_rate, &m.vibrato_depth, &m.level, &m.drive, &m.tone, &m.filter_cutoff,
          &m.filter_resonance, &m.filter_amount, &m.delay_send, &m.reverb_send}) {
      f(*x);
    }
    ForEachEnvelopeFloat(m.amp_env, f);
    ForEachEnvelopeFloat(m.filter_env, f);
  }
  for (float* x : {&p.unison.detune, &p.unison.width, &p.unison.phase, &p.unison.center}) f(*x);
  dsp::EffectsParams& fx = p.fx;
  for (float* x :
       {&fx.saturation, &fx.tone, &fx.chorus_mix, &fx.chorus_rate, &fx.chorus_depth, &fx.delay_mix,
        &fx.delay_time, &fx.delay_feedback, &fx.reverb_mix, &fx.reverb_size, &fx.reverb_decay,
        &fx.reverb_damping, &fx.reverb_width, &fx.warmth, &fx.trim, &fx.resonance, &fx.postTone,
        &fx.stereoWidth, &fx.brightness}) {
    f(*x);
  }
  for (dsp::RelativeMacro& m : p.macro) {
    f(m.amount);
    for (dsp::RelativeTarget& t : m.target) f(t.depth);
  }
  f(p.performance.bpm);
  f(p.performance.gate);
  f(p.performance.swing);
  for (dsp::RhythmModule& m : p.rhythm.modules) {
    for (float* x : {&m.level, &m.gate, &m.swing, &m.smooth}) f(*x);
    for (dsp::RhythmStep& s : m.step) f(s.value);
    for (dsp::RhythmRoute& r : m.route) f(r.depth);
  }
  ForEachEnvelopeFloat(p.env, f);
  for (dsp::LfoParams& lfo : p.mod.lfo) {
    f(lfo.rate);
    f(lfo.depth);
    f(lfo.phase);
  }
  for (dsp::ModRoute& r : p.mod.route) {
    f(r.depth);
    f(r.bias);
    f(r.slew);
    for (dsp::ExprInstruction& i : r.expression.instructions) {
      f(i.value);
      f(i.loop_beats);
    }
    f(r.expression.seconds);
    f(r.expression.beats);
  }
  for (dsp::EngineRoute& r : p.route.engine) {
    f(r.amount);
    f(r.bias);
    f(r.slew);
  }
}

// Overwrites the bytes of the patch with the input. The first byte chooses how: an odd byte
// repeats the rest over the whole patch, an even one copies it once at the offset the next two
// bytes give (so short inputs still reach every part of the record). Bools are then normalised
// to 0 or 1, as the patch stores them.
inline void FillPatchBytes(dsp::Patch& patch, const std::uint8_t* data, std::size_t size) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&patch);
  constexpr std::size_t kPatchBytes = sizeof(dsp::Patch);
  if (size >= 1 && (data[0] & 1) != 0 && size >= 2) {
    const std::uint8_t* body = data + 1;
    const std::size_t body_size = size - 1;
    for (std::size_t at = 0; at < kPatchBytes; at += body_size) {
      std::memcpy(bytes + at, body, std::min(body_size, kPatchBytes - at));
    }
  } else if (size >= 3) {
    std::size_t at = (static_cast<std::size_t>(data[1]) << 8 | data[2]) * 8 % kPatchBytes;
    for (std::size_t i = 3; i < size; ++i) {
      bytes[at] = data[i];
      at = (at + 1) % kPatchBytes;
    }
  } else if (size > 0) {
    std::memcpy(bytes, data, size);
  }
  // Read as a byte, never as a bool: any non-zero byte counts as set.
  ForEachBool(patch, [](bool& b) {
    auto* raw = reinterpret_cast<std::uint8_t*>(&b);
    *raw = *raw != 0 ? 1 : 0;
  });
}

}  // namespace vantorel::fuzz
