// The engine's budget: 16 voices of the heaviest architecture at 48 kHz with the plug-in's 2x
// oversampling and every effect on must stay under 10 % of one core. The "voice_realtime" counter
// is the cost of one voice as a fraction of real time (seconds of work per second of audio / 16).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

namespace {

using vantorel::bench::EngineRig;
using vantorel::dsp::Architecture;
using vantorel::dsp::Patch;

constexpr int kVoices = 16;

Patch BusyPatch(Architecture architecture, bool wavetable_layer) {
  Patch p;
  p.architecture = architecture;
  p.performance.voice_limit = kVoices;
  p.fx.saturation = 0.3f;
  p.fx.tone = 0.2f;
  p.fx.chorus_mix = 0.4f;
  p.fx.delay_mix = 0.3f;
  p.fx.reverb_mix = 0.35f;
  p.fx.warmth = 0.4f;
  p.fx.brightness = 12000.0f;
  p.fx.postTone = 0.2f;
  if (wavetable_layer) p.hybrid.wavetable = 0.4f;
  vantorel::dsp::SanitizePatch(p);
  return p;
}

void RenderVoices(benchmark::State& state, Architecture architecture, bool wavetable_layer) {
  EngineRig rig(BusyPatch(architecture, wavetable_layer));
  rig.HoldNotes(kVoices, 40, 0.8f);
  // Held chords are the steady cost: let the attacks and decays settle first.
  rig.RenderSeconds(1.0);
  rig.MeasureHeldNotes(state, kVoices);
}

void BM_EngineSubtractive16Voices(benchmark::State& state) {
  RenderVoices(state, Architecture::Subtractive, false);
}
void BM_EngineFm16Voices(benchmark::State& state) {
  RenderVoices(state, Architecture::Fm, false);
}
void BM_EngineAdditive16Voices(benchmark::State& state) {
  RenderVoices(state, Architecture::Additive, false);
}
void BM_EngineHybrid16Voices(benchmark::State& state) {
  RenderVoices(state, Architecture::Hybrid, false);
}
// Hybrid with the wavetable layer added to the three default sources: every source runs.
void BM_EngineHybridWithWavetable16Voices(benchmark::State& state) {
  RenderVoices(state, Architecture::Hybrid, true);
}

// The starting sound (the first factory sound) with 16 notes held, as the plug-in plays it: the
// sound keeps its own voice limit, so later notes take over voices. "engine_realtime" is the
// whole engine as a fraction of real time.
void RenderStartingSound(benchmark::State& state, bool sixteen_voices) {
  Patch p = vantorel::bench::StartingSound();
  if (sixteen_voices) p.performance.voice_limit = kVoices;
  EngineRig rig(p);
  rig.HoldNotes(kVoices, 40, 0.8f);
  rig.RenderSeconds(1.0);
  rig.Measure(state);
  state.counters["voices"] = static_cast<double>(rig.engine().ActiveVoiceCount());
  state.counters["engine_realtime"] = vantorel::bench::RealtimeFraction();
}

void BM_EngineStartingSound16Notes(benchmark::State& state) {
  RenderStartingSound(state, false);
}
// The same with the voice limit raised so all 16 notes sound.
void BM_EngineStartingSound16Voices(benchmark::State& state) {
  RenderStartingSound(state, true);
}

// A long tail after every note has ended: the effects decay towards silence. If any state decayed
// into subnormal numbers this would cost many times what a silent engine costs.
void RenderTail(benchmark::State& state, bool played) {
  Patch p = BusyPatch(Architecture::Hybrid, true);
  p.fx.delay_feedback = 0.9f;
  p.fx.reverb_decay = 4.0f;
  EngineRig rig(p);
  if (played) {
    rig.HoldNotes(kVoices, 40, 1.0f);
    rig.RenderSeconds(0.5);
    rig.engine().AllNotesOff();
  }
  rig.RenderSeconds(static_cast<double>(state.range(0)));
  rig.Measure(state);
  state.counters["engine_realtime"] = vantorel::bench::RealtimeFraction();
}

// Seconds after the release (argument): the tail passes through the range where its states would
// turn subnormal and on to silence.
void BM_EngineDecayingTail(benchmark::State& state) {
  RenderTail(state, true);
}
// The same engine that never played: the floor the tail must come back to.
void BM_EngineSilence(benchmark::State& state) {
  RenderTail(state, false);
}

BENCHMARK(BM_EngineSubtractive16Voices);
BENCHMARK(BM_EngineFm16Voices);
BENCHMARK(BM_EngineAdditive16Voices);
BENCHMARK(BM_EngineHybrid16Voices);
BENCHMARK(BM_EngineHybridWithWavetable16Voices);
BENCHMARK(BM_EngineStartingSound16Notes);
BENCHMARK(BM_EngineStartingSound16Voices);
BENCHMARK(BM_EngineDecayingTail)->Arg(2)->Arg(20)->Arg(60)->Arg(120);
BENCHMARK(BM_EngineSilence)->Arg(1);

}  // namespace
