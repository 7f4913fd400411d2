#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "desktop/harmony/chord_theory.h"
#include "dsp/patch.h"

// The built-in eight-chord progressions and the voicing of one of them into a whole chord-pad
// bank. Message thread only.
namespace vantorel::desktop::harmony {

inline constexpr std::size_t kProgressionCount = 54;
inline constexpr std::size_t kProgressionSteps = 8;

struct ProgressionStep {
  int root = 0;  // semitones 0..11 above the key
  Quality quality = 0;
};

struct Progression {
  std::string_view name;
  std::string_view description;
  std::array<ProgressionStep, kProgressionSteps> steps;
  std::string_view category;
};

// The 54 built-in progressions in table order; built once, never changed.
const std::vector<Progression>& Progressions();

// Voices progression `index` (past the end: the last one) in `key` from `baseNote` (clamped to
// 0..116), optionally leading each pad from the one before, and labels every pad with its chord
// symbol. The bank comes back enabled; a chord that cannot be built leaves its pad empty but
// labelled.
dsp::ChordKeyboard BuildProgression(std::size_t index, int key, Voicing voicing, bool voiceLead,
                                    VoicingOptions options, int baseNote);

}  // namespace vantorel::desktop::harmony
