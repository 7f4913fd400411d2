/*
 * Answers whether a patch sends a given sound source's audio anywhere: the source index is mapped
 * to its engine signal, and the patch's engine routes are searched for an enabled route carrying
 * that signal.
 */
#include "desktop/design/design_random.h"

#include <algorithm>

namespace vantorel::desktop {

bool RoutesSourceAudio(const dsp::Patch& patch, std::size_t source) {
  dsp::EngineSignalSource signal{};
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
    // Index 3 and any index past 4 have no signal, so they never count as routed.
    default:
      return false;
  }
  return std::any_of(
      patch.route.engine.begin(), patch.route.engine.end(),
      [signal](const dsp::EngineRoute& route) { return route.enabled && route.source == signal; });
}

}  // namespace vantorel::desktop
