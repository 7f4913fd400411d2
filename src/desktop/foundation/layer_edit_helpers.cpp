#include "desktop/foundation/layer_edit_helpers.h"

#include <algorithm>
#include <cmath>

namespace vantorel::desktop::performance {

void SelectFilter(dsp::Patch& patch, std::size_t source, dsp::FilterType type, bool bus) {
  const dsp::FilterModel model = dsp::FilterModelFor(type);
  const dsp::FilterMode mode = dsp::FilterModeFor(type);
  if (bus) {
    patch.filter.model = model;
    patch.filter.mode = mode;
    return;
  }
  // The index comes from the views' own tables, but a wrong one must not write past the mixes.
  if (source >= patch.mix.engine.size()) return;
  dsp::EngineMix& mix = patch.mix.engine[source];
  mix.filter_model = model;
  mix.filter_mode = mode;
  mix.filter_enabled = true;
}

float FilterCurveY(dsp::FilterType type, float cutoff, float resonance, float x) {
  const float d = x - cutoff;
  // The ladder's 24 dB slope falls more steeply than the 12 dB state-variable responses.
  const float k = type == dsp::FilterType::Ladder ? 36.0f : 22.0f;
  const float falling = 1.0f / (1.0f + std::exp(k * d));
  const float width = (10.0f * resonance + 8.0f) * d;
  const float bump = std::exp(-(width * width));
  float response = falling;
  switch (type) {
    case dsp::FilterType::BandPass:
      response = bump;
      break;
    case dsp::FilterType::HighPass:
      response = 1.0f - falling;
      break;
    case dsp::FilterType::Notch:
      response = 1.0f - bump;
      break;
    default:
      break;
  }
  // A notch has no resonant peak to draw.
  const float peak = type == dsp::FilterType::Notch ? 0.0f : 0.25f * resonance * bump;
  const float y = 0.9f - 0.55f * response - peak;
  return std::max(std::min(y, 0.97f), 0.03f);
}

}  // namespace vantorel::desktop::performance
