/*
 * Decides which controls of a list the dice may move, and moves them. Eligible combines the range,
 * lock, tempo and macro checks. Randomize runs one whole-patch exploration of a hybrid copy. It
 * then gives each eligible control either its explored value or a seeded step from LocalVariation,
 * clamped to the control's range. ToggleLock and AllLocked share one rule: they skip controls
 * without a usable range, so a list's lock state depends only on its ranged controls.
 */
#include "desktop/design/component_random.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dsp/control_access.h"
#include "dsp/random_locks.h"
#include "learn/patch_randomiser.h"

namespace vantorel::desktop::component_random {

namespace {

// An id minus this constant gives the macro's index in patch.macro: 0 for this id, 7 for
// kLastMacroControl.
constexpr dsp::ControlId kFirstMacroControl = static_cast<dsp::ControlId>(177);
constexpr dsp::ControlId kLastMacroControl = static_cast<dsp::ControlId>(184);
// How far the exploration behind the dice wanders from the current sound.
constexpr float kExploreAmount = 0.72f;
// The widest local step, as a fraction of the normalised range.
constexpr float kLocalStep = 0.18f;

// Returns null both for an unknown id and for a control whose minimum is not below its maximum, so
// every later check treats a fixed range as nothing the dice could move.
const dsp::ControlDescriptor* RangedDescriptor(dsp::ControlId id) {
  const auto* descriptor = dsp::DescriptorFor(id);
  return descriptor != nullptr && descriptor->minimum < descriptor->maximum ? descriptor : nullptr;
}

// Only reached for ids in the macro range, which keeps the index into patch.macro within 0..7.
bool MacroMayMove(const dsp::Patch& patch, dsp::ControlId id) {
  const auto& macro = patch.macro[static_cast<std::size_t>(id - kFirstMacroControl)];
  if (!macro.present) return false;
  // A macro is not rolled while any control it moves is protected.
  return std::none_of(macro.target.begin(), macro.target.end(), [&](const auto& target) {
    // A target id at or past kControlCount is treated as unlocked and is not passed to
    // IsRandomLocked.
    return target.control < dsp::kControlCount && dsp::IsRandomLocked(patch, target.control);
  });
}

}  // namespace

bool Meaningful(std::span<const dsp::ControlId> controls) {
  return std::any_of(controls.begin(), controls.end(),
                     [](dsp::ControlId id) { return RangedDescriptor(id) != nullptr; });
}

bool Eligible(const dsp::Patch& patch, dsp::ControlId id) {
  // Each test is a veto: the control is eligible only when the macro, range, lock and tempo tests
  // all pass.
  if (id >= kFirstMacroControl && id <= kLastMacroControl && !MacroMayMove(patch, id)) return false;
  if (RangedDescriptor(id) == nullptr) return false;
  if (dsp::IsRandomLocked(patch, id)) return false;
  // A control that follows the host tempo keeps its division.
  return patch.tempo.control[id] == 0;
}

// An empty list, or one with only unranged controls, gives false, so ToggleLock then locks rather
// than unlocks.
bool AllLocked(const dsp::Patch& patch, std::span<const dsp::ControlId> controls) {
  bool seen_ranged = false;
  for (const auto id : controls) {
    if (RangedDescriptor(id) == nullptr) continue;
    if (!dsp::IsRandomLocked(patch, id)) return false;
    seen_ranged = true;
  }
  return seen_ranged;
}

dsp::Patch ToggleLock(const dsp::Patch& patch, std::span<const dsp::ControlId> controls) {
  dsp::Patch result = patch;
  // Example: with three ranged controls of which one is locked, unlock is false and the other two
  // get their own lock bytes. Pressing again finds all three locked and clears all three bytes. A
  // control already held by another lock is not given its own byte.
  const bool unlock = AllLocked(patch, controls);
  for (const auto id : controls) {
    if (RangedDescriptor(id) == nullptr) continue;
    if (unlock) {
      result.lock.control[id] = false;
    } else if (!dsp::IsRandomLocked(patch, id)) {
      result.lock.control[id] = true;
    }
  }
  return result;
}

dsp::Patch Randomize(const dsp::Patch& patch, std::span<const dsp::ControlId> controls,
                     std::uint64_t seed) {
  dsp::Patch result = patch;
  // Both early returns give back an unchanged copy without running the exploration.
  if (!Meaningful(controls)) return result;
  const bool any_eligible = std::any_of(controls.begin(), controls.end(),
                                        [&](dsp::ControlId id) { return Eligible(patch, id); });
  if (!any_eligible) return result;

  // Exploring as a hybrid varies every engine's controls, whatever the patch's own engine.
  dsp::Patch hybrid = patch;
  hybrid.architecture = dsp::Architecture::Hybrid;
  // Explore runs once for the whole list; only controls that detail::Explored selects read from
  // it, and the rest take a local step.
  const dsp::Patch explored = learn::PatchRandomizer{}.Explore(hybrid, seed, kExploreAmount);

  std::optional<dsp::ControlId> first_eligible;
  bool changed = false;
  for (const auto id : controls) {
    if (!Eligible(patch, id)) continue;
    if (!first_eligible) first_eligible = id;
    const float candidate = detail::Explored(id) ? dsp::ReadControl(explored, id)
                                                 : detail::LocalVariation(patch, id, seed);
    // A non-finite candidate leaves the control at its copied value instead of being clamped into
    // range.
    if (!std::isfinite(candidate)) continue;
    const auto* descriptor = RangedDescriptor(id);
    const float value = std::clamp(candidate, descriptor->minimum, descriptor->maximum);
    dsp::WriteControlUnchecked(result, id, value);
    // Compared with the original patch, so a clamp that lands back on the current value does not
    // count as a change.
    changed = changed || value != dsp::ReadControl(patch, id);
  }
  // One press of the dice changes at least one control where it can.
  if (!changed && first_eligible) {
    // The fallback takes the first eligible control in list order.
    dsp::WriteControlUnchecked(result, *first_eligible,
                               detail::LocalVariation(patch, *first_eligible, seed));
  }
  return result;
}

namespace detail {

bool Explored(dsp::ControlId id) {
  const auto in = [id](int first, int last) { return id >= first && id <= last; };
  return id == 0 || in(2, 7) || in(9, 11) || id == 13 || in(14, 62) || in(69, 135) ||
         in(137, 139) || in(141, 142) || in(146, 148) || id == 149 || in(151, 152);
}

float LocalVariation(const dsp::Patch& patch, dsp::ControlId id, std::uint64_t seed) {
  const float current = dsp::ReadControl(patch, id);
  // Works in normalised position, so the step is the same fraction of the range for any scale.
  // With position 0.95 and draw 0.5 the step reaches 1.04 and reflects to 0.96.
  const float position = dsp::ControlToNormalized(id, current);

  // SplitMix64 over the seed and the id: every control of one list gets its own draw.
  std::uint64_t z = seed + (static_cast<std::uint64_t>(id) + 1u) * 0x9E3779B97F4A7C15ull;
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBull;
  // z >> 40 keeps the top 24 bits, 0 to 16777215; scaled by 1 / 2^23 and shifted down by one, draw
  // lies in [-1, 1).
  const auto top = static_cast<std::uint32_t>(z >> 40);
  const float draw = static_cast<float>(top) * (1.0f / 8388608.0f) - 1.0f;

  // Reflect at the ends instead of sticking to them.
  float stepped = position + kLocalStep * draw;
  if (stepped < 0.0f) stepped = -stepped;
  if (stepped > 1.0f) stepped = 2.0f - stepped;
  // A step is at most 0.18, so one reflection brings it back inside; the clamp only catches
  // rounding.
  stepped = std::clamp(stepped, 0.0f, 1.0f);
  float value = dsp::ControlFromNormalized(id, stepped);

  const auto* descriptor = dsp::DescriptorFor(id);
  // An integer control can map back to its own value after a small step. It then moves one unit in
  // the draw's direction, or the other way when that would leave the range: at the maximum with a
  // positive draw it steps down by one.
  if (descriptor != nullptr && value == current &&
      descriptor->scale == dsp::ControlScale::Integer) {
    const float step = draw < 0.0f ? -1.0f : 1.0f;
    value = current + step;
    if (value < descriptor->minimum || value > descriptor->maximum) value = current - step;
    value = std::clamp(value, descriptor->minimum, descriptor->maximum);
  }
  return value;
}

}  // namespace detail

}  // namespace vantorel::desktop::component_random
