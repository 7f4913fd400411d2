#include "desktop/design/source_presence.h"

#include "dsp/control_access.h"

namespace vantorel::desktop {

namespace performance {

bool Routed(const dsp::Patch& patch, std::size_t source) {
  dsp::EngineSignalSource signal;
  switch (source) {
    case 0:
      signal = dsp::EngineSignalSource::SubtractiveAudio;
      break;
    case 1:
      signal = dsp::EngineSignalSource::FmAudio;
      break;
    case 2:
      signal = dsp::EngineSignalSource::AdditiveAudio;
      break;
    case 4:
      signal = dsp::EngineSignalSource::WavetableAudio;
      break;
    default:
      return false;
  }
  for (const dsp::EngineRoute& route : patch.route.engine)
    if (route.enabled && route.source == signal) return true;
  return false;
}

}  // namespace performance

namespace woven {

namespace {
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
  if (source == 3 || source >= dsp::kSourceCount) return false;
  if (patch.architecture == dsp::Architecture::Hybrid) {
    if (dsp::ReadControl(patch, WeightControl(source)) > kPresentWeight) return true;
  } else if (static_cast<std::size_t>(patch.architecture) == source) {
    return true;
  }
  return performance::Routed(patch, source);
}

}  // namespace woven

}  // namespace vantorel::desktop
