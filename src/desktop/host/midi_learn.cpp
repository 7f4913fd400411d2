#include "desktop/host/midi_learn.h"

namespace vantorel::desktop::midi_learn {

bool Assign(dsp::Patch& patch, dsp::ControlId control, int controller) {
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
  if (descriptor == nullptr || !descriptor->learnable) return false;
  if (controller < 0 || controller > kLastLearnableController) return false;
  const auto number = static_cast<std::uint8_t>(controller);

  auto& routes = patch.mod.route;
  // A control keeps one controller: learning again moves the binding and keeps the amounts the
  // musician may have tuned in the matrix since.
  for (dsp::ModRoute& route : routes) {
    if (route.source == dsp::ModSourceKind::MidiCc && route.destination == control) {
      route.cc = number;
      return true;
    }
  }
  for (dsp::ModRoute& route : routes) {
    if (route.random_locked || route.Assigned()) continue;
    route = dsp::ModRoute{};
    route.enabled = true;
    route.source = dsp::ModSourceKind::MidiCc;
    route.destination = control;
    route.mode = dsp::ModMode::Absolute;
    route.cc = number;
    route.depth = 1.0f;
    route.bias = 0.0f;
    return true;
  }
  return false;
}

}  // namespace vantorel::desktop::midi_learn
