// Every factory sound as a musician first plays it: 16 notes held at 48 kHz in 256-sample blocks
// at the plug-in's 2x, the sound keeping its own voice limit (later notes take over voices), and
// again with the voice limit raised so all 16 sound. "engine_realtime" is the whole engine as a
// fraction of real time; the budget is 0.10 as played and 0.20 with 16 voices.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dsp/factory_reference.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

namespace {

using vantorel::bench::EngineRig;
using vantorel::dsp::Patch;

constexpr int kNotes = 16;

void PlaySound(benchmark::State& state, const std::filesystem::path& file, bool sixteen_voices) {
  Patch p = vantorel::dsp::reference::LoadSound(file);
  if (sixteen_voices) p.performance.voice_limit = kNotes;
  EngineRig rig(p);
  rig.HoldNotes(kNotes, 40, 0.8f);
  // The attacks and the first decays pass; what follows is the held chord's steady cost.
  rig.RenderSeconds(1.0);
  rig.Measure(state);
  state.counters["voices"] = static_cast<double>(rig.engine().ActiveVoiceCount());
  state.counters["engine_realtime"] = vantorel::bench::RealtimeFraction();
}

// A factory-like patch (the starting sound) with four typed routes and a rhythm link (argument 3),
// against the same patch without them (0), with the link alone (1) and with the routes alone (2):
// the routes render their voices a sub-sample at a time and the link moves every frame.
void BM_EngineTypedRoutesAndRhythmLink(benchmark::State& state) {
  using namespace vantorel::dsp;
  Patch p = vantorel::bench::StartingSound();
  const bool link = (state.range(0) & 1) != 0;
  const bool routes = (state.range(0) & 2) != 0;
  if (routes) {
    const EngineRoute typed[] = {
        {true, EngineSignalSource::FmAudio, EngineRouteTarget::FilterBus, kControlCutoff,
         EngineRouteAdapter::Direct, 0.3f, 0.0f, 0.012f, 0},
        {true, EngineSignalSource::AdditiveAudio, EngineRouteTarget::MasterAudio, kControlCutoff,
         EngineRouteAdapter::Direct, 0.25f, 0.0f, 0.012f, 0},
        {true, EngineSignalSource::SubtractiveAudio, EngineRouteTarget::Control, kControlCutoff,
         EngineRouteAdapter::EnvelopeFollower, 0.35f, 0.0f, 0.012f, 0},
        {true, EngineSignalSource::WavetableAudio, EngineRouteTarget::Control, kControlGain,
         EngineRouteAdapter::SampleHold, 0.2f, 0.0f, 0.012f, 0},
    };
    for (std::size_t i = 0; i < std::size(typed); ++i) p.route.engine[i] = typed[i];
  }
  if (link) {
    p.rhythm.modules[0].present = true;
    p.rhythm.modules[0].route[0] =
        RhythmRoute{true, kControlCutoff, RhythmRouteMode::Multiply, 0.5f};
  }
  SanitizePatch(p);
  EngineRig rig(p);
  // The module plays, so the link glides as it does in a song.
  RhythmFrame frame;
  frame.running[0] = true;
  frame.value[0] = 0.6f;
  rig.engine().SetRhythmFrame(frame);
  rig.HoldNotes(kNotes, 40, 0.8f);
  rig.RenderSeconds(1.0);
  rig.Measure(state);
  state.counters["engine_realtime"] = vantorel::bench::RealtimeFraction();
}
BENCHMARK(BM_EngineTypedRoutesAndRhythmLink)->ArgName("with")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// One benchmark per factory sound and voice count, named after the sound's file.
const bool kRegistered = [] {
  for (const auto& file : vantorel::dsp::reference::FactorySounds(VANTOREL_SOURCE_DIR)) {
    const std::string name = file.stem().string();
    for (const bool sixteen : {false, true}) {
      benchmark::RegisterBenchmark(
          ("BM_Factory/" + name + (sixteen ? "/16voices" : "/16notes")).c_str(),
          [file, sixteen](benchmark::State& state) { PlaySound(state, file, sixteen); });
    }
  }
  return true;
}();

}  // namespace
