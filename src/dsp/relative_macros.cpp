/*
 * Keeps relative macros: each has a name, an amount between -1 and 1, and target slots. Each
 * target moves one control by an offset, a fraction of the control's range, or by a scale in
 * octaves. CreateRelativeMacro fills the first absent macro, and SanitizeRelativeMacros clamps
 * amounts and depths and clears bad or repeated targets. RelativeValue folds every acting macro,
 * in patch order, into a base value, clamping after each one. ApplyRelativeMacros writes that
 * result into each targeted control.
 */
#include "dsp/relative_macros.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/control_access.h"
#include "dsp/fixed_text.h"

namespace vantorel::dsp {
namespace {

float FiniteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

// UTF-8 continuation bytes have the form 10xxxxxx, which is 0x80 to 0xBF.
bool IsContinuationByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte <= 0xBF;
}

void ResetMacro(RelativeMacro& macro) {
  macro.present = false;
  std::memset(macro.name, 0, sizeof macro.name);
  macro.amount = 0.0f;
  macro.target.fill(kEmptyRelativeTarget);
}

// Copies at most 47 bytes, never ending inside a UTF-8 character, and zero-terminates.
void CopyName(RelativeMacro& macro, std::string_view name) {
  // When the name is cut, n backs up until name[n] is not a continuation byte. This drops a
  // character that would be split, for example a three-byte character that starts two bytes before
  // the limit.
  std::size_t n = std::min(name.size(), kMacroNameBytes - 1);
  if (n < name.size()) {
    while (n > 0 && IsContinuationByte(name[n])) --n;
  }
  std::memcpy(macro.name, name.data(), n);
  macro.name[n] = '\0';
}

// An amount of exactly zero leaves every target untouched, so such a macro is skipped like an
// absent one.
bool MacroActs(const RelativeMacro& macro) {
  return macro.present && macro.amount != 0.0f;
}

}  // namespace

std::string_view RelativeModeLabel(RelativeMode mode) {
  return mode == RelativeMode::scale ? kRelativeScaleLabel : kRelativeOffsetLabel;
}

std::string_view RelativeDirectionLabel(float depth) {
  return depth < 0.0f ? kRelativeDownLabel : kRelativeUpLabel;
}

// Macro controls are refused, so no macro can drive a macro.
bool CanMapRelative(ControlId id) {
  return DescriptorFor(id) != nullptr && !IsMacroControl(id);
}

RelativeTarget DefaultRelativeTarget(ControlId id) {
  if (!CanMapRelative(id)) return kEmptyRelativeTarget;
  const ControlDescriptor& d = *DescriptorFor(id);
  const bool log_scale = d.scale == ControlScale::Log || d.scale == ControlScale::LogRatio;
  // Scale mode only multiplies; a positive minimum keeps the clamped value above zero, where
  // multiplying can still move it.
  if (log_scale && d.minimum > 0.0f) return {id, RelativeMode::scale, kRelativeScaleDepth};
  return {id, RelativeMode::offset, kRelativeOffsetDepth};
}

// Returns true when the control is already a target, leaving it as it is. Returns false when the
// id cannot be mapped or every slot is taken.
bool AddRelativeTarget(RelativeMacro& macro, ControlId id) {
  if (!CanMapRelative(id)) return false;
  for (const RelativeTarget& t : macro.target) {
    if (t.control == id) return true;
  }
  for (RelativeTarget& t : macro.target) {
    if (t.control == kNoControl) {
      t = DefaultRelativeTarget(id);
      return true;
    }
  }
  return false;
}

// Returns the macro's index, or -1. Every id is checked before any macro is touched, and a failed
// add resets the half-filled macro. Repeated ids take one slot.
int CreateRelativeMacro(Patch& patch, std::span<const ControlId> ids, std::string_view name) {
  if (ids.empty() || ids.size() > kMacroTargetCount) return -1;
  for (ControlId id : ids) {
    if (!CanMapRelative(id)) return -1;
  }
  for (std::size_t m = 0; m < kMacroCount; ++m) {
    RelativeMacro& macro = patch.macro[m];
    if (macro.present) continue;
    ResetMacro(macro);
    macro.present = true;
    CopyName(macro, name);
    for (ControlId id : ids) {
      if (!AddRelativeTarget(macro, id)) {
        ResetMacro(macro);
        return -1;
      }
    }
    return static_cast<int>(m);
  }
  return -1;
}

void SanitizeRelativeMacros(Patch& patch) {
  for (RelativeMacro& macro : patch.macro) {
    SanitizeFixedText(macro.name, kMacroNameBytes);
    macro.amount = std::clamp(FiniteOrZero(macro.amount), -1.0f, 1.0f);
    std::array<bool, kControlCount> seen{};
    for (RelativeTarget& t : macro.target) {
      // The mapping check runs first, so seen is indexed only by valid ids. A repeated control
      // keeps its first slot and clears the later ones.
      if (!CanMapRelative(t.control) || seen[t.control]) {
        t = kEmptyRelativeTarget;
        continue;
      }
      seen[t.control] = true;
      if (static_cast<std::uint8_t>(t.mode) > 1) t.mode = RelativeMode::offset;
      t.depth = std::clamp(FiniteOrZero(t.depth), -kRelativeDepthLimit, kRelativeDepthLimit);
    }
  }
}

// With an amount of 0.5, an offset depth of 0.25 on a control ranging 0–100 adds 12.5. A scale
// depth of 1 at amount -1 halves the value. The clamp and integer rounding run after each macro,
// so the macro order can change the result.
float RelativeValue(const Patch& patch, ControlId id, float base) {
  if (!CanMapRelative(id)) return base;
  const ControlDescriptor& d = *DescriptorFor(id);
  float v = base;
  for (const RelativeMacro& macro : patch.macro) {
    if (!MacroActs(macro)) continue;
    const float p = std::clamp(FiniteOrZero(macro.amount), -1.0f, 1.0f);
    const RelativeTarget* slot = nullptr;
    for (const RelativeTarget& t : macro.target) {
      if (t.control == id) {
        slot = &t;
        break;
      }
    }
    if (slot == nullptr) continue;
    const float depth =
        std::clamp(FiniteOrZero(slot->depth), -kRelativeDepthLimit, kRelativeDepthLimit);
    if (slot->mode == RelativeMode::scale) {
      v = v * std::exp2(p * depth);
    } else {
      v = std::fma(p * depth, d.maximum - d.minimum, v);
    }
    v = std::clamp(v, d.minimum, d.maximum);
    if (d.scale == ControlScale::Integer) v = std::round(v);
  }
  return v;
}

void ApplyRelativeMacros(Patch& patch) {
  // Marks first, so each targeted control is written once even when several macros share it.
  std::array<bool, kControlCount> marked{};
  for (const RelativeMacro& macro : patch.macro) {
    if (!MacroActs(macro)) continue;
    for (const RelativeTarget& t : macro.target) {
      if (CanMapRelative(t.control)) marked[t.control] = true;
    }
  }
  for (int i = 0; i < kControlCount; ++i) {
    if (!marked[i]) continue;
    const auto id = static_cast<ControlId>(i);
    WriteControlUnchecked(patch, id, RelativeValue(patch, id, ReadControl(patch, id)));
  }
}

}  // namespace vantorel::dsp
