#pragma once

#include "dsp/expression.h"
#include "dsp/patch.h"

namespace vantorel::dsp::testing {

// Gives a patch one of every kind of modulation: an LFO, a random source, an expression shape,
// typed routes into the filter bus, the master and a sample-and-hold adapter, and rhythm links on
// a per-voice control and on the gain, with unison, the wavetable layer and every effect on.
// Renders of such a patch cross every path the engine can take.
inline void AddEveryKindOfRoute(Patch& p) {
  p.unison.voices = 3;
  p.hybrid.wavetable = 0.5f;
  p.fx.chorus_mix = 0.3f;
  p.fx.delay_mix = 0.3f;
  p.fx.reverb_mix = 0.3f;
  p.mod.route[0].enabled = true;
  p.mod.route[0].source = ModSourceKind::Lfo1;
  p.mod.route[1].enabled = true;
  p.mod.route[1].source = ModSourceKind::Random;
  p.mod.route[1].destination = static_cast<ControlId>(149);
  p.mod.route[2].enabled = true;
  p.mod.route[2].source = ModSourceKind::Expression;
  p.mod.route[2].destination = static_cast<ControlId>(10);
  p.mod.route[2].expression = CompileExpression("rampDown(0.5, 2s)");
  p.route.engine[0].enabled = true;
  p.route.engine[0].source = EngineSignalSource::FmAudio;
  p.route.engine[0].target = EngineRouteTarget::FilterBus;
  p.route.engine[1].enabled = true;
  p.route.engine[1].source = EngineSignalSource::AdditiveAudio;
  p.route.engine[1].target = EngineRouteTarget::MasterAudio;
  p.route.engine[2].enabled = true;
  p.route.engine[2].source = EngineSignalSource::SubtractiveAudio;
  p.route.engine[2].adapter = EngineRouteAdapter::SampleHold;
  p.rhythm.modules[0].present = true;
  p.rhythm.modules[0].route[0] = RhythmRoute{true, kControlCutoff, RhythmRouteMode::Multiply, 0.5f};
  p.rhythm.modules[0].route[1] = RhythmRoute{true, kControlGain, RhythmRouteMode::Add, 0.2f};
}

}  // namespace vantorel::dsp::testing
