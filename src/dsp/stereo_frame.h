#pragma once

namespace vantorel::dsp {

// One stereo sample: what a voice returns per base sample, and each send pair it hands on.
struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

}  // namespace vantorel::dsp
