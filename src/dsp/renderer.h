#pragma once

#include <cstddef>
#include <stop_token>
#include <vector>

#include "dsp/patch.h"

namespace vantorel::dsp {

// Samples per engine call: a stop request waits at most this long to be seen.
inline constexpr std::size_t kRenderBlockFrames = 128;
// The mono mix-down looks for a stop request this often.
inline constexpr std::size_t kMixdownFramesPerStopCheck = 4096;
// Equal-power mix-down: a centred sound keeps its level in mono.
inline constexpr float kMixdownGain = 0.70710677f;
// A chosen note lasts at least this long, so a patch with a long tail still sounds.
inline constexpr double kShortestChosenNoteSeconds = 0.03;

struct StereoAudio {
  std::vector<float> left;
  std::vector<float> right;
};

// Renders one note of a patch at its audition pitch offline, for sound learning. Each call builds
// its own engine, so any number of renders may run at once on different threads; they share only
// the wavetable bank. A note length of 0 or below (or NaN) lets the renderer choose one that
// leaves room for the patch's release tail.
//
// Throws core::OperationCancelled once `stop` is requested (checked before every block), and
// std::length_error or std::bad_alloc when the buffers cannot be held.
class Renderer {
 public:
  StereoAudio RenderStereo(const Patch& patch, double sample_rate, double seconds,
                           double note_seconds, std::stop_token stop = {}) const;
  // The stereo render mixed to mono.
  std::vector<float> Render(const Patch& patch, double sample_rate, double seconds,
                            double note_seconds, std::stop_token stop = {}) const;
};

}  // namespace vantorel::dsp
