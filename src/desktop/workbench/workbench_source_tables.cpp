/*
 * Reports whether the patch routes a source's audio: sources 0, 1, 2 and 4 map to their engine
 * audio signal, any other index gives false, and the result is true as soon as one enabled route
 * has that signal as its source.
 */
#include "desktop/workbench/workbench_source_tables.h"

namespace vantorel::desktop::performance {

bool Routed(const dsp::Patch& patch, std::size_t source) {
  dsp::EngineSignalSource audio{};
  switch (source) {
    case 0:
      audio = dsp::EngineSignalSource::SubtractiveAudio;
      break;
    case 1:
      audio = dsp::EngineSignalSource::FmAudio;
      break;
    case 2:
      audio = dsp::EngineSignalSource::AdditiveAudio;
      break;
    case 4:
      audio = dsp::EngineSignalSource::WavetableAudio;
      break;
    default:
      return false;
  }
  for (const dsp::EngineRoute& route : patch.route.engine)
    if (route.enabled && route.source == audio) return true;
  return false;
}

}  // namespace vantorel::desktop::performance
