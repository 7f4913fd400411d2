#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/patch.h"

namespace vantorel::plugin {

inline constexpr const char* kDefaultSessionName = "UNTITLED";

// What the audio thread runs: the sound and the two performance flags that the host also sees
// as parameters.
struct Configuration {
  dsp::Patch patch{};
  bool hostSync = true;
  bool latch = false;
};

// The whole editable state that the host stores, undo snapshots hold and the editor edits.
// Ranges are enforced when a session is read from text; the record itself does not clamp.
struct Session : Configuration {
  dsp::Patch a{};
  dsp::Patch b{};
  std::string name = kDefaultSessionName;
  std::vector<std::string> tags;
  float morph = 0.0f;
  std::int32_t view = 1;
  std::int32_t width = 1280;
  std::int32_t height = 800;
  std::int32_t octave = 4;
  bool keyboardShown = false;
};

}  // namespace vantorel::plugin
