#include "dsp/renderer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/operation_cancelled.h"
#include "dsp/instrument_engine.h"

namespace vantorel::dsp {
namespace renderer_detail {
namespace {

constexpr const char* kRenderTooLongMessage = "Render length cannot be held in memory";

using core::ThrowIfStopped;

// A sample count from rate x seconds, truncated. NaN and negative products give 0; a product
// beyond what an index can count would make the conversion undefined, so it is refused as the
// array itself would refuse it.
std::size_t TruncatedFrames(double product) {
  if (!(product >= 1.0)) return 0;
  // On 64-bit systems the limit rounds up to 2^64, the first value the conversion cannot take.
  constexpr double kBeyondAnyCount = static_cast<double>(std::numeric_limits<std::size_t>::max());
  if (product >= kBeyondAnyCount) throw std::length_error(kRenderTooLongMessage);
  return static_cast<std::size_t>(product);
}

}  // namespace
}  // namespace renderer_detail

StereoAudio Renderer::RenderStereo(const Patch& patch, double sample_rate, double seconds,
                                   double note_seconds, std::stop_token stop) const {
  renderer_detail::ThrowIfStopped(stop);
  const std::size_t frames = renderer_detail::TruncatedFrames(sample_rate * std::max(seconds, 0.0));
  StereoAudio audio;
  if (frames == 0) return audio;
  audio.left.assign(frames, 0.0f);
  audio.right.assign(frames, 0.0f);
  if (!(sample_rate > 1.0)) return audio;
  // Filling a long buffer and preparing the engine take a while on a busy machine; a stop asked
  // for meanwhile is honoured before any sound is rendered.
  renderer_detail::ThrowIfStopped(stop);

  // The engine is far too large for a worker thread's stack, and a private one per render keeps
  // parallel renders from sharing any state.
  const auto engine = std::make_unique<InstrumentEngine>();
  engine->Prepare(sample_rate, kRenderBlockFrames, patch.quality);
  engine->SetPatch(patch);
  renderer_detail::ThrowIfStopped(stop);

  if (!(note_seconds > 0.0)) {
    // Release early enough for the tail to ring out inside the buffer.
    note_seconds = std::max(seconds - static_cast<double>(engine->PreviewReleaseSeconds()),
                            kShortestChosenNoteSeconds);
  }
  engine->NoteOnHz(patch.fundamental_hz, 1.0f);
  const std::size_t note_frames =
      renderer_detail::TruncatedFrames(sample_rate * std::min(seconds, note_seconds));

  // The arrays start silent and the engine adds into its spans, so each block is rendered in
  // place. A release inside a block splits it, so the note ends on its exact sample whatever the
  // block grid.
  bool held = true;
  for (std::size_t start = 0; start < frames; start += kRenderBlockFrames) {
    renderer_detail::ThrowIfStopped(stop);
    const std::size_t count = std::min(frames - start, kRenderBlockFrames);
    float* left = audio.left.data() + start;
    float* right = audio.right.data() + start;
    std::size_t held_count = 0;
    if (held && note_frames < start + count) {
      held_count = note_frames > start ? note_frames - start : 0;
      if (held_count > 0) engine->Process({{left, held_count}, {right, held_count}});
      engine->AllNotesOff();
      held = false;
    }
    const std::size_t rest = count - held_count;
    engine->Process({{left + held_count, rest}, {right + held_count, rest}});
  }
  return audio;
}

std::vector<float> Renderer::Render(const Patch& patch, double sample_rate, double seconds,
                                    double note_seconds, std::stop_token stop) const {
  renderer_detail::ThrowIfStopped(stop);
  const StereoAudio stereo = RenderStereo(patch, sample_rate, seconds, note_seconds, stop);
  std::vector<float> mono(stereo.left.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    if (i % kMixdownFramesPerStopCheck == 0) renderer_detail::ThrowIfStopped(stop);
    mono[i] = (stereo.left[i] + stereo.right[i]) * kMixdownGain;
  }
  return mono;
}

}  // namespace vantorel::dsp
