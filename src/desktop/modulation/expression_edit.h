#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

inline constexpr const char* kAssignmentChangedMessage =
    "Assignment changed. Close and reopen this expression.";
inline constexpr const char* kAllRoutesInUseMessage =
    "All 24 routes are in use. Remove an assignment first.";

// The transaction behind the expression editor: which control an expression is written for,
// which route slot it lands in, and a copy of the route as it was when the edit began, so that
// applying never overwrites a route that changed under the open editor. Message thread only.
struct ExpressionEdit {
  enum Status : int {
    kReady = 0,
    kNoEdit = 1,
    kCompileError = 2,
    kRouteChanged = 3,
    kNoFreeSlot = 4,
  };

  struct Result {
    int status = kNoEdit;
    std::string message;
    int slot = -1;
    dsp::ModRoute route{};
  };

  dsp::ControlId control = dsp::kNoControl;
  int slot = -1;
  std::optional<dsp::ModRoute> route;

  // Starts an edit for the control. Slot -1 captures the control's first expression route, 0..23
  // exactly that slot when it is one, anything else nothing (a new route).
  void Begin(const dsp::Patch& patch, dsp::ControlId id, int slotArgument);
  void Cancel();
  // Compiles the text and says which slot receives which route, or why none can.
  Result Prepare(const dsp::Patch& patch, std::string_view text) const;
};

// Whether the route in the patch is still the one the edit captured. Locking and bypassing are
// the musician's own moves in the matrix while the editor is open and do not make the edit stale.
bool SameCapturedRoute(const dsp::ModRoute& now, const dsp::ModRoute& captured);

}  // namespace vantorel::desktop
