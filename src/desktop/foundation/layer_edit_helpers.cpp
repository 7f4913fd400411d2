/*
 * Edits and queries the per-source layers of a patch for the desktop views. SelectFilter writes
 * either the bus filter or one source's engine mix. The curve and drag helpers turn 0..1 plot
 * positions into response heights and control writes. A layer's presence is read from the hybrid
 * weights and the architecture, and its routing from the typed engine routes; AddLayer and
 * RemoveLayer check both before they change weights, mixes and routes. ComponentFor and
 * MacroComponent map control ids to captions by fixed id ranges.
 */
#include "desktop/foundation/layer_edit_helpers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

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
  // d is the signed distance from the cutoff in plot units. A logistic curve on d gives the
  // low-pass fall, and a Gaussian on d gives the band-pass bump.
  const float d = x - cutoff;
  // The ladder's 24 dB slope falls more steeply than the 12 dB state-variable responses.
  const float k = type == dsp::FilterType::Ladder ? 36.0f : 22.0f;
  // Example: 0.1 past the cutoff, the ladder gives 1/(1+e^3.6) ≈ 0.027 and the other types give
  // 1/(1+e^2.2) ≈ 0.10. At the cutoff, both give 0.5.
  const float falling = 1.0f / (1.0f + std::exp(k * d));
  // Higher resonance narrows the bump: it falls to half height about 0.046 from the cutoff at
  // resonance 1, and about 0.104 from it at resonance 0.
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
  // Larger responses draw higher. Worked example: a low-pass at its cutoff with resonance 1 has
  // response 0.5 and peak 0.25, so y = 0.9 - 0.275 - 0.25 = 0.375. Far below the cutoff y tends to
  // 0.35, and far above it to 0.9.
  const float y = 0.9f - 0.55f * response - peak;
  return std::max(std::min(y, 0.97f), 0.03f);
}

// Any index other than 1, 2 and 4 gets the subtractive pair, including the retired 3 and indices
// past the wavetable.
SourceDragControls SourceDragControlsFor(std::size_t source) {
  switch (source) {
    case 1:
      return {dsp::ControlId{46}, dsp::ControlId{25}};
    case 2:
      return {dsp::ControlId{58}, dsp::ControlId{59}};
    case 4:
      return {dsp::ControlId{203}, dsp::ControlId{202}};
    default:
      return {dsp::ControlId{3}, dsp::ControlId{7}};
  }
}

void DragSource(dsp::Patch& patch, std::size_t source, Point p) {
  const SourceDragControls controls = SourceDragControlsFor(source);
  const float x = std::clamp(p.x, 0.0f, 1.0f);
  const float height = std::clamp(1.0f - p.y, 0.0f, 1.0f);
  dsp::WriteControl(patch, controls.horizontal, dsp::ControlFromNormalized(controls.horizontal, x));
  dsp::WriteControl(patch, controls.vertical,
                    dsp::ControlFromNormalized(controls.vertical, height));
  if (source == 0) {
    constexpr dsp::ControlId kSine{2};
    // SINE is derived from SAW as stored after the write above. It is read back rather than taken
    // from x, so it follows whatever value the patch kept.
    dsp::WriteControl(patch, kSine, 1.0f - dsp::ReadControl(patch, controls.horizontal));
  }
}

namespace {

constexpr float kAudibleWeight = 0.00001f;

// The hybrid weight of a layer, const or not with the patch; none for the retired source.
template <typename P>
auto LayerWeight(P& patch, std::size_t source) -> decltype(&patch.hybrid.fm) {
  switch (source) {
    case 0:
      return &patch.hybrid.subtractive;
    case 1:
      return &patch.hybrid.fm;
    case 2:
      return &patch.hybrid.additive;
    case 4:
      return &patch.hybrid.wavetable;
    default:
      return nullptr;
  }
}

std::optional<dsp::EngineSignalSource> LayerSignal(std::size_t source) {
  switch (source) {
    case 0:
      return dsp::EngineSignalSource::SubtractiveAudio;
    case 1:
      return dsp::EngineSignalSource::FmAudio;
    case 2:
      return dsp::EngineSignalSource::AdditiveAudio;
    case 4:
      return dsp::EngineSignalSource::WavetableAudio;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool LayerPresent(const dsp::Patch& patch, std::size_t source) {
  const float* weight = LayerWeight(patch, source);
  if (weight == nullptr) return false;
  // In a hybrid, any of the four layers can sound at once. Otherwise the architecture's enum value
  // is taken as the one source index that sounds.
  if (patch.architecture == dsp::Architecture::Hybrid) return *weight > kAudibleWeight;
  return static_cast<std::size_t>(patch.architecture) == source;
}

void AddLayer(dsp::Patch& patch, std::size_t source) {
  float* weight = LayerWeight(patch, source);
  if (weight == nullptr || LayerPresent(patch, source) || Routed(patch, source)) return;
  if (patch.architecture != dsp::Architecture::Hybrid) {
    // The sound that was playing keeps full weight beside the new layer.
    const auto playing = static_cast<std::size_t>(patch.architecture);
    // All four weights are cleared first, since a non-hybrid patch ignores them and they may hold
    // any values. The playing sound's weight is then set to 1 when it is source 0, 1 or 2.
    patch.hybrid.subtractive = 0.0f;
    patch.hybrid.fm = 0.0f;
    patch.hybrid.additive = 0.0f;
    patch.hybrid.wavetable = 0.0f;
    if (float* kept = playing <= 2 ? LayerWeight(patch, playing) : nullptr) *kept = 1.0f;
  }
  *weight = 0.5f;
  patch.architecture = dsp::Architecture::Hybrid;
  dsp::EngineMix& mix = patch.mix.engine[source];
  mix.enabled = true;
  if (mix.level < 0.001f) mix.level = 1.0f;
}

bool RemoveLayer(dsp::Patch& patch, std::size_t source) {
  float* weight = LayerWeight(patch, source);
  if (weight == nullptr) return false;
  const bool present = LayerPresent(patch, source);
  if (!present && !Routed(patch, source)) return false;
  if (patch.architecture != dsp::Architecture::Hybrid) {
    if (static_cast<std::size_t>(patch.architecture) == source) return false;
  } else {
    const std::array<float, 4> weights = {patch.hybrid.subtractive, patch.hybrid.fm,
                                          patch.hybrid.additive, patch.hybrid.wavetable};
    const auto audible =
        std::count_if(weights.begin(), weights.end(), [](float w) { return w > kAudibleWeight; });
    // Example: weights {1, 0, 0.5, 0} give two audible layers, so either may go; after that the
    // remaining one is refused. A layer already at or below the threshold is still zeroed and
    // unrouted.
    if (*weight > kAudibleWeight && audible < 2) return false;
    *weight = 0.0f;
  }
  // signal always has a value here, because a non-null weight limits source to 0, 1, 2 or 4.
  const auto signal = LayerSignal(source);
  for (dsp::EngineRoute& route : patch.route.engine)
    if (route.source == *signal) route.enabled = false;
  return true;
}

}  // namespace vantorel::desktop::performance

namespace vantorel::desktop::performance {

bool Routed(const dsp::Patch& patch, std::size_t source) {
  dsp::EngineSignalSource signal{};
  switch (source) {
    case 0: signal = dsp::EngineSignalSource::SubtractiveAudio; break;
    case 1: signal = dsp::EngineSignalSource::FmAudio; break;
    case 2: signal = dsp::EngineSignalSource::AdditiveAudio; break;
    case 4: signal = dsp::EngineSignalSource::WavetableAudio; break;
    default: return false;
  }
  return std::any_of(patch.route.engine.begin(), patch.route.engine.end(),
                     [signal](const dsp::EngineRoute& r) { return r.enabled && r.source == signal; });
}

}  // namespace vantorel::desktop::performance

namespace vantorel::desktop::creative {
namespace {

constexpr std::string_view kWholeSound = "WHOLE SOUND";

// The range arithmetic below only ever passes 0..2, so the retired source's empty caption is never
// returned.
std::string_view Engine(std::size_t index) {
  return performance::kEngineNames[index];
}

}  // namespace

std::string_view ComponentFor(dsp::ControlId id) {
  const unsigned c = id;
  if (c >= 202 && c <= 225) return "WAVETABLE";
  // Each engine has eleven ids: 99 gives (99 - 85) / 11 = 1, FM, and 117 gives 2, ADDITIVE.
  if (c >= 85 && c <= 117) return Engine((c - 85) / 11);
  // Each block holds one id per engine, in order: 75 is 73 + 2, ADDITIVE. The id at first + 3 is
  // not matched here and falls through to the later checks.
  for (const unsigned first : {69u, 73u, 77u, 81u, 129u, 133u})
    if (c >= first && c <= first + 2) return Engine(c - first);
  if (c >= 186 && c <= 191) return Engine((c - 186) / 2);
  if ((c >= 2 && c <= 7) || (c >= 158 && c <= 164)) return "SUBTRACTIVE";
  if ((c >= 18 && c <= 57) || (c >= 198 && c <= 201)) return "FM";
  if (c >= 58 && c <= 62) return "ADDITIVE";
  if (c >= 154 && c <= 157) return "MODULATION";
  if (c >= 143 && c <= 153) return "FX";
  if (c == 8 || (c >= 137 && c <= 140)) return "VOICE";
  return kWholeSound;
}

std::string_view MacroComponent(const dsp::Patch& patch, dsp::ControlId id) {
  if (!dsp::IsMacroControl(id)) return ComponentFor(id);
  const dsp::RelativeMacro& macro = patch.macro[static_cast<std::size_t>(id - 177)];
  std::string_view shared;
  bool any = false;
  for (const dsp::RelativeTarget& target : macro.target) {
    if (!dsp::CanMapRelative(target.control)) continue;
    const std::string_view component = ComponentFor(target.control);
    if (!any) {
      shared = component;
      any = true;
    } else if (component != shared) {
      return kWholeSound;
    }
  }
  return any ? shared : kWholeSound;
}

}  // namespace vantorel::desktop::creative
