#include "dsp/tempo_sync.h"

#include <algorithm>
#include <cmath>

#include "dsp/control_access.h"

namespace vantorel::dsp {
namespace {

bool IsRateControl(ControlId id) {
  switch (static_cast<int>(id)) {
    case 144:  // chorus rate
    case 154:  // LFO 1 rate
    case 156:  // LFO 2 rate
    case 186:  // vibrato rates of the subtractive, FM, additive and wavetable sources
    case 188:
    case 190:
    case 221:
      return true;
    default:
      return false;
  }
}

bool IsDivision(std::uint8_t index) {
  return index >= 1 && index <= kLastTempoDivision;
}

// Smoothing and slew times of a division: beats at the effective tempo, clamped.
float DivisionSeconds(std::uint8_t index, float tempo, float lo, float hi) {
  return std::clamp(kTempoDivisions[index].beats * 60.0f / tempo, lo, hi);
}

constexpr float kRhythmSmoothMin = 0.001f;
constexpr float kRhythmSmoothMax = 0.1f;
constexpr float kRouteSlewMax = 5.0f;

// A modulation or engine route's slew follows its division; an unknown division is dropped.
template <typename Route>
void SyncRouteSlew(Route& route, float tempo) {
  if (route.slew_division > kLastTempoDivision) route.slew_division = 0;
  if (route.slew_division != 0) {
    route.slew = DivisionSeconds(route.slew_division, tempo, 0.0f, kRouteSlewMax);
  }
}

}  // namespace

bool TempoChanged(float a, float b) {
  if (a == b) return false;
  // A stopped host reports 0 (or garbage): any move to or from it counts as a change.
  if (!(a > 0.0f) || !(b > 0.0f)) return true;
  return std::fabs(a - b) >= 0.001f;
}

int GetTimingUnit(ControlId id) {
  const ControlDescriptor* d = DescriptorFor(id);
  if (d == nullptr) return kTimingNone;
  if (d->unit == kTimingUnitSeconds) return kTimingSeconds;
  if (d->unit == kTimingUnitMilliseconds) return kTimingMilliseconds;
  if (IsRateControl(id)) return kTimingRate;
  return kTimingNone;
}

float TempoSeconds(std::uint8_t index, float bpm) {
  if (!IsDivision(index)) return 0.0f;
  return kTempoDivisions[index].beats * 60.0f / static_cast<float>(EffectiveBpm(bpm));
}

float TempoControlValue(ControlId id, std::uint8_t index, float bpm) {
  if (!IsDivision(index)) return 0.0f;
  const float seconds = TempoSeconds(index, bpm);
  if (!(seconds > 0.0f)) return 0.0f;
  switch (GetTimingUnit(id)) {
    case kTimingSeconds:
      return seconds;
    case kTimingMilliseconds:
      return seconds * 1000.0f;
    case kTimingRate:
      return 1.0f / seconds;
    default:
      return 0.0f;
  }
}

bool TempoDivisionFits(ControlId id, std::uint8_t index, float bpm) {
  const ControlDescriptor* d = DescriptorFor(id);
  if (d == nullptr || GetTimingUnit(id) == kTimingNone || !IsDivision(index)) return false;
  const float value = TempoControlValue(id, index, bpm);
  return value >= d->minimum && value <= d->maximum;
}

std::uint8_t NearestTempoDivision(ControlId id, float value, float bpm) {
  if (!std::isfinite(value)) return 0;
  const float c = std::max(value, 0.000001f);
  std::uint8_t best = 0;
  float best_distance = 0.0f;
  for (std::uint8_t i = 1; i <= kLastTempoDivision; ++i) {
    if (!TempoDivisionFits(id, i, bpm)) continue;
    const float distance = std::fabs(std::log(c / TempoControlValue(id, i, bpm)));
    // Strictly nearer only: of equal distances the first (shorter) division wins.
    if (best == 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

std::string_view TempoLabel(std::uint8_t index) {
  return index < kTempoDivisionCount ? kTempoDivisions[index].label : kTempoDivisions[0].label;
}

void ApplyTempoSync(Patch& patch, float bpm) {
  const float tempo = static_cast<float>(EffectiveBpm(bpm));
  for (int i = 0; i < kControlCount; ++i) {
    const auto id = static_cast<ControlId>(i);
    std::uint8_t& division = patch.tempo.control[i];
    if (division == 0) continue;
    const ControlDescriptor* d = DescriptorFor(id);
    if (division > kLastTempoDivision || d == nullptr || GetTimingUnit(id) == kTimingNone) {
      division = 0;
      continue;
    }
    // A division whose value lies outside the range is kept: the control sits at the range end.
    const float value = std::clamp(TempoControlValue(id, division, tempo), d->minimum, d->maximum);
    WriteControlUnchecked(patch, id, value);
  }
  for (RhythmModule& module : patch.rhythm.modules) {
    if (module.smooth_division > kLastTempoDivision) module.smooth_division = 0;
    if (module.smooth_division != 0) {
      module.smooth =
          DivisionSeconds(module.smooth_division, tempo, kRhythmSmoothMin, kRhythmSmoothMax);
    }
  }
  for (ModRoute& route : patch.mod.route) SyncRouteSlew(route, tempo);
  for (EngineRoute& route : patch.route.engine) SyncRouteSlew(route, tempo);
}

}  // namespace vantorel::dsp
