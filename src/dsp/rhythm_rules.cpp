#include "dsp/rhythm_rules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dsp/control_catalogue.h"

namespace vantorel::dsp {
namespace {

constexpr std::uint8_t kMaxLength = 64;
constexpr std::uint8_t kMaxOctaves = 4;

// A non-finite value takes the fallback; any other is clamped.
float ClampFinite(float value, float lo, float hi, float fallback) {
  return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

float FiniteOr(float value, float fallback) {
  return std::isfinite(value) ? value : fallback;
}

bool IdTakenBefore(const RhythmParams& bank, std::size_t index, std::uint32_t id) {
  for (std::size_t j = 0; j < index; ++j) {
    if (bank.modules[j].present && bank.modules[j].id == id) return true;
  }
  return false;
}

void SanitizePresentModule(RhythmParams& bank, std::size_t index) {
  RhythmModule& m = bank.modules[index];
  if (m.id == 0 || m.id > kRhythmIdMax) m.id = static_cast<std::uint32_t>(index + 1);
  // Past the largest id the search wraps to 1 instead of leaving the range: an id above it would
  // be renumbered by the next sanitising, which must change nothing. 32 modules always leave a
  // free id, so the search ends.
  while (IdTakenBefore(bank, index, m.id)) m.id = m.id >= kRhythmIdMax ? 1 : m.id + 1;

  m.length = std::clamp<std::uint8_t>(m.length, 1, kMaxLength);
  if (m.rate != 1 && m.rate != 2 && m.rate != 4 && m.rate != 8) m.rate = 4;
  m.octaves = std::clamp<std::uint8_t>(m.octaves, 1, kMaxOctaves);
  if (static_cast<std::uint8_t>(m.pattern_direction) > 3) {
    m.pattern_direction = PatternDirection::Forward;
  }
  if (static_cast<std::uint8_t>(m.note_direction) > 5) m.note_direction = NoteDirection::Up;

  m.level = ClampFinite(m.level, 0.0f, 1.0f, kRhythmNoteLevel);
  m.gate = ClampFinite(m.gate, 0.05f, 1.0f, kRhythmDefaultGate);
  m.swing = ClampFinite(m.swing, 0.0f, 0.49f, kRhythmDefaultSwing);
  m.smooth = ClampFinite(m.smooth, 0.001f, 0.1f, kRhythmDefaultSmooth);
  for (RhythmStep& step : m.step) {
    step.value = ClampFinite(step.value, 0.0f, 1.0f, kRhythmDefaultStepValue);
  }
  for (RhythmRoute& route : m.route) {
    if (route.destination > kControlWavetablePitch || DescriptorFor(route.destination) == nullptr) {
      route.enabled = false;
      route.destination = kControlCutoff;
    }
    if (static_cast<std::uint8_t>(route.mode) >= 2) route.mode = RhythmRouteMode::Add;
    const float lower = route.mode == RhythmRouteMode::Multiply ? 0.0f : -1.0f;
    route.depth = ClampFinite(route.depth, lower, 1.0f, kRhythmDefaultRouteDepth);
  }
}

// A module that is not present keeps its settings however far out of range, but no NaN or
// infinity: a saved patch with one could not be read back.
void ReplaceNonFinite(RhythmModule& m) {
  m.level = FiniteOr(m.level, kRhythmNoteLevel);
  m.gate = FiniteOr(m.gate, kRhythmDefaultGate);
  m.swing = FiniteOr(m.swing, kRhythmDefaultSwing);
  m.smooth = FiniteOr(m.smooth, kRhythmDefaultSmooth);
  for (RhythmStep& step : m.step) step.value = FiniteOr(step.value, kRhythmDefaultStepValue);
  for (RhythmRoute& route : m.route) route.depth = FiniteOr(route.depth, kRhythmDefaultRouteDepth);
}

}  // namespace

int AddRhythmModule(RhythmParams& bank, bool notes) {
  std::uint32_t largest = 0;
  for (const RhythmModule& m : bank.modules) {
    if (m.present) largest = std::max(largest, m.id);
  }
  // Unsigned arithmetic on purpose: the sanitiser brings an id past the range back.
  const std::uint32_t next_id = std::max<std::uint32_t>(largest + 1u, 1u);
  for (std::size_t i = 0; i < kRhythmModuleCount; ++i) {
    RhythmModule& m = bank.modules[i];
    if (m.present) continue;
    m = RhythmModule{};
    m.present = true;
    m.enabled = true;
    m.random_locked = false;
    m.id = next_id;
    m.notes = notes;
    m.level = notes ? kRhythmNoteLevel : kRhythmControlLevel;
    return static_cast<int>(i);
  }
  return -1;
}

void SanitizeRhythm(RhythmParams& bank) {
  for (std::size_t i = 0; i < kRhythmModuleCount; ++i) {
    if (bank.modules[i].present) {
      SanitizePresentModule(bank, i);
    } else {
      ReplaceNonFinite(bank.modules[i]);
    }
  }
}

bool HasNoteArp(const RhythmParams& bank) {
  for (const RhythmModule& m : bank.modules) {
    if (m.present && m.enabled && m.notes) return true;
  }
  return false;
}

}  // namespace vantorel::dsp
