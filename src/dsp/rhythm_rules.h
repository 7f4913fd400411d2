#pragma once

#include <cstdint>

#include "dsp/patch.h"

namespace vantorel::dsp {

// Ids of present modules stay within 1..kRhythmIdMax.
inline constexpr std::uint32_t kRhythmIdMax = 1000000;

// What a new module holds.
inline constexpr float kRhythmNoteLevel = 0.82f;
inline constexpr float kRhythmControlLevel = 1.0f;
inline constexpr float kRhythmDefaultGate = 0.72f;
inline constexpr float kRhythmDefaultSwing = 0.0f;
inline constexpr float kRhythmDefaultSmooth = 0.003f;
inline constexpr float kRhythmDefaultStepValue = 1.0f;
inline constexpr float kRhythmDefaultRouteDepth = 0.5f;

// Fills the first free module with the defaults; its index, or -1 when all 32 are present.
int AddRhythmModule(RhythmParams& bank, bool notes);

// Clamps every present module into range and makes their ids unique.
void SanitizeRhythm(RhythmParams& bank);

// Whether a present, enabled module plays notes.
bool HasNoteArp(const RhythmParams& bank);

}  // namespace vantorel::dsp
