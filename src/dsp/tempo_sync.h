#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::dsp {

// One note value a control, a rhythm smoothing or a route slew can follow.
struct TempoDivision {
  std::string_view label;
  float beats = 0.0f;  // a beat is a quarter note; 0 means free
};

inline constexpr std::size_t kTempoDivisionCount = 34;
inline constexpr std::uint8_t kLastTempoDivision = 33;

// Index 0 is free; 1..33 run through eleven note values from 1/128 to 8/1, each as triplet
// (2/3), plain and dotted (3/2).
inline constexpr std::array<TempoDivision, kTempoDivisionCount> kTempoDivisions = {{
    {"FREE", 0.0f},         {"1/128 T", 1.0f / 48.0f}, {"1/128", 0.03125f},
    {"1/128 D", 0.046875f}, {"1/64 T", 1.0f / 24.0f},  {"1/64", 0.0625f},
    {"1/64 D", 0.09375f},   {"1/32 T", 1.0f / 12.0f},  {"1/32", 0.125f},
    {"1/32 D", 0.1875f},    {"1/16 T", 1.0f / 6.0f},   {"1/16", 0.25f},
    {"1/16 D", 0.375f},     {"1/8 T", 1.0f / 3.0f},    {"1/8", 0.5f},
    {"1/8 D", 0.75f},       {"1/4 T", 2.0f / 3.0f},    {"1/4", 1.0f},
    {"1/4 D", 1.5f},        {"1/2 T", 4.0f / 3.0f},    {"1/2", 2.0f},
    {"1/2 D", 3.0f},        {"1/1 T", 8.0f / 3.0f},    {"1/1", 4.0f},
    {"1/1 D", 6.0f},        {"2/1 T", 16.0f / 3.0f},   {"2/1", 8.0f},
    {"2/1 D", 12.0f},       {"4/1 T", 32.0f / 3.0f},   {"4/1", 16.0f},
    {"4/1 D", 24.0f},       {"8/1 T", 64.0f / 3.0f},   {"8/1", 32.0f},
    {"8/1 D", 48.0f},
}};

// How a control's value relates to a tempo division.
enum TimingUnit : int {
  kTimingNone = 0,          // cannot follow the tempo
  kTimingSeconds = 1,       // the value is a time in seconds
  kTimingMilliseconds = 2,  // the value is a time in milliseconds
  kTimingRate = 3,          // the value is a rate in Hz: one cycle per division
};

inline constexpr std::string_view kTimingUnitSeconds = " s";
inline constexpr std::string_view kTimingUnitMilliseconds = " ms";

// Tempo divisions resolve against a sane tempo: a host can report 0 or NaN while stopped.
inline double EffectiveBpm(double bpm) {
  return std::isfinite(bpm) && bpm >= 1.0 && bpm <= 1000.0 ? bpm : 120.0;
}

// Whether a tempo change is worth re-deriving the synced values for.
bool TempoChanged(float a, float b);

int GetTimingUnit(ControlId id);

// Length of the division in seconds at the tempo; 0 for free or unknown divisions.
float TempoSeconds(std::uint8_t index, float bpm);

// The control's value on the division at the tempo, not clamped to the control's range.
float TempoControlValue(ControlId id, std::uint8_t index, float bpm);

bool TempoDivisionFits(ControlId id, std::uint8_t index, float bpm);

// The division whose value lies nearest (in ratio) to the value; 0 when none fits.
std::uint8_t NearestTempoDivision(ControlId id, float value, float bpm);

std::string_view TempoLabel(std::uint8_t index);

// Rewrites every synced control, rhythm smoothing and route slew for the tempo.
void ApplyTempoSync(Patch& patch, float bpm);

}  // namespace vantorel::dsp
