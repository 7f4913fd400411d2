// Set-up the voice and engine benchmarks share: one voice holding a note, rendered block by block
// as the engine runs it, and an engine holding a chord past its attacks, so that every benchmark
// measures the same steady state the same way.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "dsp/voice.h"
#include "io/patch_file.h"

namespace vantorel::bench {

constexpr double kHostRate = 48000.0;
constexpr std::size_t kHostBlock = 256;
constexpr double kHostBlockSeconds = static_cast<double>(kHostBlock) / kHostRate;

// The starting sound (the first factory sound) as the plug-in loads it.
inline dsp::Patch StartingSound() {
  return io::PatchFile::Read(std::filesystem::path(VANTOREL_SOURCE_DIR) /
                             "resources/factory/Glass-morph.vantorel")
      .patch;
}

// A counter of the work per iteration as a fraction of real time, where one iteration stands for
// `seconds` of audio (one block, or one block times the notes sharing it).
inline benchmark::Counter RealtimeFraction(double seconds = kHostBlockSeconds) {
  return benchmark::Counter(
      seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One voice holding middle C at the plug-in's 2x, rendered into its own block in the runs the
// voice asks for, as the engine does. The patch is taken as given (sanitised by the caller).
template <dsp::Architecture A>
class HeldVoice {
 public:
  explicit HeldVoice(const dsp::Patch& patch)
      : patch_(patch), voice_(std::make_unique<dsp::Voice>()), buffers_(6 * kHostBlock, 0.0f) {
    voice_->Prepare(kHostRate, 2);
    voice_->Start(60, 261.6f, 0.8f, patch_, 1, 1, 1, {});
  }

  void RenderBlock() {
    float* const b = buffers_.data();
    for (std::size_t done = 0; done < kHostBlock;) {
      const std::size_t frames = voice_->RunLength(kHostBlock - done);
      const dsp::VoiceOutput at{b + done,
                                b + kHostBlock + done,
                                {b + 2 * kHostBlock + done, b + 3 * kHostBlock + done,
                                 b + 4 * kHostBlock + done, b + 5 * kHostBlock + done}};
      voice_->template RenderRun<A>(patch_, controllers_, rhythm_, engine_values_, frames, at);
      done += frames;
    }
  }

  // Past the attacks and decays: what follows is the held note's steady cost.
  void Settle() {
    for (std::size_t i = 0; i < static_cast<std::size_t>(kHostRate) / kHostBlock; ++i) {
      RenderBlock();
    }
  }

  dsp::Voice& voice() { return *voice_; }
  float* output() { return buffers_.data(); }

 private:
  dsp::Patch patch_;
  std::unique_ptr<dsp::Voice> voice_;
  dsp::MidiControls controllers_{};
  dsp::RhythmControls rhythm_;
  dsp::RouteValues engine_values_{};
  std::vector<float> buffers_;
};

// Renders one block per iteration, after `before_block` (a change the benchmark makes every
// block), and reports the voice's work as "voice_realtime".
template <dsp::Architecture A, typename BeforeBlock>
void MeasureHeldVoice(benchmark::State& state, HeldVoice<A>& held, BeforeBlock before_block) {
  for (auto _ : state) {
    before_block();
    held.RenderBlock();
    benchmark::DoNotOptimize(held.output());
    benchmark::ClobberMemory();
  }
  if (!held.voice().Active()) state.SkipWithError("the voice stopped sounding");
  state.counters["voice_realtime"] = RealtimeFraction();
}

template <dsp::Architecture A>
void MeasureHeldVoice(benchmark::State& state, HeldVoice<A>& held) {
  MeasureHeldVoice(state, held, [] {});
}

// An engine at the plug-in's 2x with a patch set and a stereo block of its own.
class EngineRig {
 public:
  explicit EngineRig(const dsp::Patch& patch)
      : engine_(std::make_unique<dsp::InstrumentEngine>()), left_(kHostBlock), right_(kHostBlock) {
    engine_->Prepare(kHostRate, kHostBlock, dsp::Quality::Oversampling2x);
    engine_->SetPatch(patch);
  }

  // `count` notes a minor third apart from `lowest` up.
  void HoldNotes(int count, int lowest, float velocity) {
    for (int v = 0; v < count; ++v) {
      engine_->NoteOn(static_cast<std::uint8_t>(lowest + 3 * v), velocity);
    }
  }

  void RenderBlock() {
    engine_->Process({{left_.data(), kHostBlock}, {right_.data(), kHostBlock}});
  }

  // Whole blocks for about `seconds` of audio (held notes settle over the first second).
  void RenderSeconds(double seconds) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * kHostRate) / kHostBlock; ++i) {
      RenderBlock();
    }
  }

  // Renders one block per iteration.
  void Measure(benchmark::State& state) {
    for (auto _ : state) {
      RenderBlock();
      benchmark::ClobberMemory();
    }
  }

  // Measure() for notes held from the start: fails the benchmark if any of the `notes` stopped
  // sounding and reports one note's work as "voice_realtime".
  void MeasureHeldNotes(benchmark::State& state, int notes) {
    Measure(state);
    if (engine_->ActiveVoiceCount() != static_cast<std::uint64_t>(notes)) {
      state.SkipWithError("notes stopped sounding");
    }
    state.counters["voice_realtime"] = RealtimeFraction(kHostBlockSeconds * notes);
  }

  dsp::InstrumentEngine& engine() { return *engine_; }

 private:
  std::unique_ptr<dsp::InstrumentEngine> engine_;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace vantorel::bench
