#include "dsp/patch.h"

namespace vantorel::dsp {

bool ModRoute::Assigned() const {
  if (static_cast<std::uint8_t>(source) > static_cast<std::uint8_t>(ModSourceKind::Expression) ||
      destination >= kControlCount) {
    return false;
  }
  if (enabled || bypassed) return true;
  if (destination != kControlCutoff || source != ModSourceKind::Lfo1) return true;
  // Exact comparisons: anything but the untouched default counts as a user's setting.
  if (random_locked || mode != ModMode::Add || curve != ModCurve::Linear || depth != 0.25f ||
      bias != 0.0f || slew != 0.0f || slew_division != 0 || cc != 1) {
    return true;
  }
  return expression.text[0] != '\0';
}

}  // namespace vantorel::dsp
