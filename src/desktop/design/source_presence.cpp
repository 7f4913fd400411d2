/*
 * Decides whether a source sounds in a patch: by its hybrid weight, by the architecture, or by an
 * engine route. It also maps each source to its hybrid weight control.
 */
#include "desktop/design/source_presence.h"

#include "dsp/control_access.h"

namespace vantorel::desktop {

namespace woven {

namespace {
// A hybrid weight must exceed this value to count; a weight of exactly 0.00001 does not.
constexpr float kPresentWeight = 0.00001f;
}  // namespace

dsp::ControlId WeightControl(std::size_t source) {
  switch (source) {
    case 0:
      return static_cast<dsp::ControlId>(69);
    case 1:
      return static_cast<dsp::ControlId>(70);
    case 2:
      return static_cast<dsp::ControlId>(71);
    case 4:
      return static_cast<dsp::ControlId>(204);
    default:
      return dsp::kNoControl;
  }
}

bool Present(const dsp::Patch& patch, std::size_t source) {
  // Source 3 and out-of-range indices are never present, even when routed.
  if (source == 3 || source >= dsp::kSourceCount) return false;
  // A hybrid patch whose weight is too low still falls through to the route test. In other
  // architectures the enum's value is compared with the source index.
  if (patch.architecture == dsp::Architecture::Hybrid) {
    if (dsp::ReadControl(patch, WeightControl(source)) > kPresentWeight) return true;
  } else if (static_cast<std::size_t>(patch.architecture) == source) {
    return true;
  }
  return performance::Routed(patch, source);
}

}  // namespace woven

}  // namespace vantorel::desktop
