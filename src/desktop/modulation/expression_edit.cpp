/*
 * Decides where an edited expression lands in the patch's route table. Begin records the control
 * and, when one exists, a copy of its expression route together with that route's slot. Prepare
 * later compiles the draft. It reuses the captured slot if the patch still holds the same route;
 * with no capture, it claims the first free unlocked slot for a new transform route. Begin always
 * calls Cancel first, so nothing from an earlier edit carries into a new one.
 */
#include "desktop/modulation/expression_edit.h"

#include <cstring>

#include "dsp/expression.h"

namespace vantorel::desktop {

namespace {

// A slot counts only if it is assigned, fed by an expression and aimed at this control.
bool IsExpressionRouteOn(const dsp::ModRoute& route, dsp::ControlId id) {
  return route.Assigned() && route.source == dsp::ModSourceKind::Expression &&
         route.destination == id;
}

// Locked slots are never claimed, even when they are empty.
bool IsFreeSlot(const dsp::ModRoute& route) {
  return !route.random_locked && !route.Assigned();
}

}  // namespace

bool SameCapturedRoute(const dsp::ModRoute& now, const dsp::ModRoute& captured) {
  // `enabled` is left out on purpose: bypass flips it, and a bypassed route stays the same route.
  return now.source == captured.source && now.destination == captured.destination &&
         now.mode == captured.mode && now.curve == captured.curve && now.cc == captured.cc &&
         now.depth == captured.depth && now.bias == captured.bias && now.slew == captured.slew &&
         now.slew_division == captured.slew_division &&
         std::strcmp(now.expression.text, captured.expression.text) == 0 &&
         now.expression.hash == captured.expression.hash;
}

void ExpressionEdit::Begin(const dsp::Patch& patch, dsp::ControlId id, int slotArgument) {
  Cancel();
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  // A missing or non-learnable control leaves the edit cancelled, so Prepare returns kNoEdit.
  if (descriptor == nullptr || !descriptor->learnable) return;
  control = id;
  if (slotArgument == -1) {
    for (std::size_t s = 0; s < dsp::kModRouteCount; ++s) {
      if (!IsExpressionRouteOn(patch.mod.route[s], id)) continue;
      slot = static_cast<int>(s);
      route = patch.mod.route[s];
      return;
    }
    return;
  }
  // An out-of-range or non-matching slot falls back to a new route for this control.
  if (slotArgument >= 0 && slotArgument < static_cast<int>(dsp::kModRouteCount) &&
      IsExpressionRouteOn(patch.mod.route[static_cast<std::size_t>(slotArgument)], id)) {
    slot = slotArgument;
    route = patch.mod.route[static_cast<std::size_t>(slotArgument)];
  }
}

void ExpressionEdit::Cancel() {
  control = dsp::kNoControl;
  slot = -1;
  route.reset();
}

ExpressionEdit::Result ExpressionEdit::Prepare(const dsp::Patch& patch,
                                               std::string_view text) const {
  Result result;
  if (control == dsp::kNoControl) return result;
  const dsp::ExpressionCompileResult compiled = dsp::CompileExpression(text);
  if (!compiled.valid) {
    result.status = kCompileError;
    result.message = compiled.error;
    return result;
  }
  dsp::ModRoute next;
  if (route.has_value()) {
    // A captured edit never falls back to a free slot: if its route changed or the slot is out of
    // range, the result is kRouteChanged.
    if (slot < 0 || slot >= static_cast<int>(dsp::kModRouteCount) ||
        !SameCapturedRoute(patch.mod.route[static_cast<std::size_t>(slot)], *route)) {
      result.status = kRouteChanged;
      result.message = kAssignmentChangedMessage;
      return result;
    }
    result.slot = slot;
    next = patch.mod.route[static_cast<std::size_t>(slot)];
  } else {
    // The loop stops at the first free slot, because result.slot then becomes non-negative.
    for (std::size_t s = 0; s < dsp::kModRouteCount && result.slot < 0; ++s)
      if (IsFreeSlot(patch.mod.route[s])) result.slot = static_cast<int>(s);
    if (result.slot < 0) {
      result.status = kNoFreeSlot;
      result.message = kAllRoutesInUseMessage;
      return result;
    }
    next.mode = dsp::ModMode::Transform;
    next.depth = 1.0f;
    next.enabled = true;
  }
  // A shape program forces Transform, even on an existing ADD or ABSOLUTE route.
  if (compiled.returns_shape) next.mode = dsp::ModMode::Transform;
  next.source = dsp::ModSourceKind::Expression;
  next.destination = control;
  next.expression = static_cast<const dsp::ExpressionProgram&>(compiled);
  result.status = kReady;
  result.route = next;
  return result;
}

}  // namespace vantorel::desktop
