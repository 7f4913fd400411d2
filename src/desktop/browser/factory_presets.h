#pragma once

#include <vector>

#include "desktop/host/factory_bank.h"

// The factory list: the bank's sounds and the sounds built here in code, each the default patch
// with a few dozen values written over it.
namespace vantorel::desktop {

inline constexpr const char* kOriginalsCategory = "ORIGINALS";
inline constexpr const char* kFmCategory = "FM";
inline constexpr const char* kLadderBassesCategory = "LADDER BASSES";
inline constexpr const char* kEvolvingCategory = "EVOLVING";
inline constexpr const char* kAtmospheresCategory = "ATMOSPHERES";
inline constexpr std::size_t kCodeBuiltPresetCount = 28;

// The 28 code-built sounds, built afresh on each call.
std::vector<FactoryPreset> MakeFactoryPresets();

// The whole factory list: the 23 bank sounds in bank order, then the code-built ones.
std::vector<FactoryPreset> MakeBundledPresets();

}  // namespace vantorel::desktop
