/*
 * Builds the fixed table of signal adapters, searches it breadth-first for the shortest chain from
 * one signal kind to another, and uses that search to judge engine routes. PlanTypedRoute first
 * refuses routes that touch the retired source or a retired control, and audio targets fed by
 * non-audio sources. It then maps both route ends to a SignalKind, asks the registry for a chain,
 * and resolves an Auto adapter from the two kinds. ValidRealtimeRoute checks the same route fields
 * against bounds that match the name tables, without planning, so it allocates nothing. NameAt and
 * the name tables turn enum values into editor text.
 */
#include "dsp/typed_routes.h"

#include <array>
#include <deque>
#include <utility>

#include "dsp/control_catalogue.h"

namespace vantorel {

// Each row lists name, from, to, realtime and description in AdapterStep's field order. No row
// leads into Clock, Event or Expression. Those kinds can start a chain but can never be reached
// from another kind.
AdapterRegistry::AdapterRegistry() {
  // The order decides ties between equally short chains in Plan.
  using K = SignalKind;
  steps_ = {
      {"control_to_audio", K::Control, K::Audio, true,
       "Upsample and smooth a control signal into an audio-rate signal."},
      {"audio_to_control", K::Audio, K::Control, true,
       "Extract an envelope/RMS control signal from audio."},
      {"pitch_to_control", K::Pitch, K::Control, true,
       "Convert musical pitch into a normalized or Hz control signal."},
      {"pitch_to_audio", K::Pitch, K::Audio, true,
       "Convert pitch into an audio-rate frequency signal."},
      {"gate_to_control", K::Gate, K::Control, true,
       "Represent gate state as a continuous control value."},
      {"trigger_to_gate", K::Trigger, K::Gate, true, "Stretch an impulse into a short gate."},
      {"clock_to_trigger", K::Clock, K::Trigger, true,
       "Turn clock edges/divisions into trigger events."},
      {"audio_to_pitch", K::Audio, K::Pitch, false,
       "Track fundamental pitch from audio with analysis latency."},
      {"audio_to_spectrum", K::Audio, K::Spectrum, false, "Analyze audio into a spectral frame."},
      {"spectrum_to_control", K::Spectrum, K::Control, false,
       "Reduce spectral information to a scalar descriptor."},
      {"event_to_trigger", K::Event, K::Trigger, true, "Map selected events to trigger impulses."},
      {"audio_to_envelope", K::Audio, K::Envelope, true,
       "Follow audio amplitude as a realtime envelope."},
      {"envelope_to_control", K::Envelope, K::Control, true,
       "Use an envelope directly as a control signal."},
      {"audio_to_analysis", K::Audio, K::Analysis, false,
       "Analyze time/frequency descriptors outside the zero-latency path."},
      {"spectrum_to_analysis", K::Spectrum, K::Analysis, false,
       "Reduce a spectral frame to named analysis descriptors."},
      {"analysis_to_control", K::Analysis, K::Control, true,
       "Map an analysis descriptor to a normalized control signal."},
      {"expression_to_control", K::Expression, K::Control, true,
       "Evaluate a bounded compiled expression as a control signal."},
  };
}

std::optional<AdapterPlan> AdapterRegistry::Plan(SignalKind from, SignalKind to) const {
  // Equal kinds need no adapter. The result is a direct, realtime plan with no steps, even for a
  // kind that no row mentions.
  if (from == to) return AdapterPlan{true, true, {}};

  // Breadth-first: states leave the queue in the order they entered it and each state walks the
  // rows in table order, so the first chain that reaches `to` is the shortest and the earliest.
  struct State {
    SignalKind kind;
    std::vector<AdapterStep> chain;
  };
  // One flag per kind, set when the kind is first queued. Each kind is expanded at most once, so
  // the search ends after at most kSignalKindCount states.
  std::array<bool, kSignalKindCount> visited{};
  // The index is bounds-checked, so a value past the enum never writes past the array and never
  // counts as seen.
  auto mark = [&visited](SignalKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    if (index < visited.size()) visited[index] = true;
  };
  auto seen = [&visited](SignalKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < visited.size() && visited[index];
  };

  std::deque<State> queue;
  queue.push_back({from, {}});
  mark(from);
  while (!queue.empty()) {
    State state = std::move(queue.front());
    queue.pop_front();
    for (const AdapterStep& row : steps_) {
      if (row.from != state.kind) continue;
      // Each candidate copies its parent's chain, so every queued state owns its full path from
      // `from`.
      std::vector<AdapterStep> chain = state.chain;
      chain.push_back(row);
      // The goal is tested when a row is taken, not when a state leaves the queue. The result is
      // still the shortest chain, because every chain of one length is tried before any longer
      // one.
      if (row.to == to) {
        AdapterPlan plan;
        plan.direct = false;
        plan.realtime = true;
        // Realtime is the AND over the steps, so one analysis adapter anywhere makes the whole
        // chain non-realtime. Audio to Control returns the single realtime row audio_to_control.
        // Audio to Spectrum returns audio_to_spectrum with realtime false.
        for (const AdapterStep& step : chain) plan.realtime = plan.realtime && step.realtime;
        plan.steps = std::move(chain);
        return plan;
      }
      // A kind already queued is skipped, because a path to it at least as short and earlier in
      // table order is already queued.
      if (!seen(row.to)) {
        mark(row.to);
        queue.push_back({row.to, std::move(chain)});
      }
    }
  }
  // `to` is unreachable from `from`, as for any Clock, Event or Expression target when `from` is
  // another kind.
  return std::nullopt;
}

}  // namespace vantorel

namespace vantorel::dsp {
namespace {

// Only the four sound layers count; every other source, the retired one included, is not audio.
bool IsAudioSource(EngineSignalSource source) {
  return source == EngineSignalSource::SubtractiveAudio || source == EngineSignalSource::FmAudio ||
         source == EngineSignalSource::AdditiveAudio ||
         source == EngineSignalSource::WavetableAudio;
}

// Control, and any value past the enum, is not an audio target.
bool IsAudioTarget(EngineRouteTarget target) {
  return target == EngineRouteTarget::FilterBus || target == EngineRouteTarget::MasterAudio;
}

// A route from the retired source, or into a retired control, can never be planned or played.
bool TouchesRetired(const EngineRoute& route) {
  return route.source == EngineSignalSource::Retired ||
         (route.target == EngineRouteTarget::Control && IsRetiredControl(route.control));
}

// NameAt indexes these tables by the enums' underlying values, so each table's order must follow
// its enum's values.
constexpr std::array<std::string_view, 10> kSourceNames = {
    "subtractive audio", "fm audio", "additive audio", "retired", "amp envelope",
    "note pitch",        "velocity", "pressure",       "timbre",  "wavetable audio"};
constexpr std::array<std::string_view, 3> kTargetNames = {"control", "filter bus", "master audio"};
constexpr std::array<std::string_view, 5> kAdapterNames = {"auto", "direct", "envelope follower",
                                                           "rectify", "sample/hold"};
constexpr std::string_view kUnknownName = "unknown";

// A value at or past N gives "unknown" instead of reading past the array.
template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, std::uint8_t value) {
  return value < N ? names[value] : kUnknownName;
}

}  // namespace

// A Control-kind source into a control target plans as a direct, empty chain.
SignalKind GetSignalKind(EngineSignalSource source) {
  switch (source) {
    case EngineSignalSource::SubtractiveAudio:
    case EngineSignalSource::FmAudio:
    case EngineSignalSource::AdditiveAudio:
    case EngineSignalSource::WavetableAudio:
      return SignalKind::Audio;
    case EngineSignalSource::AmpEnvelope:
      return SignalKind::Envelope;
    case EngineSignalSource::NotePitch:
      return SignalKind::Pitch;
    default:
      // The retired source, the performance signals and any value past the table.
      return SignalKind::Control;
  }
}

SignalKind GetSignalKind(EngineRouteTarget target) {
  return IsAudioTarget(target) ? SignalKind::Audio : SignalKind::Control;
}

std::string_view ToString(EngineSignalSource source) {
  return NameAt(kSourceNames, static_cast<std::uint8_t>(source));
}

std::string_view ToString(EngineRouteTarget target) {
  return NameAt(kTargetNames, static_cast<std::uint8_t>(target));
}

std::string_view ToString(EngineRouteAdapter adapter) {
  return NameAt(kAdapterNames, static_cast<std::uint8_t>(adapter));
}

// The raw values are compared with the highest index of each name table: 9 for sources, 2 for
// targets and 4 for adapters.
bool ValidRealtimeRoute(const EngineRoute& route) {
  if (TouchesRetired(route)) return false;
  if (static_cast<std::uint8_t>(route.source) > 9) return false;
  if (static_cast<std::uint8_t>(route.target) > 2 || static_cast<std::uint8_t>(route.adapter) > 4) {
    return false;
  }
  // Only a sound layer may be patched into audio; any signal may feed a real control.
  if (IsAudioTarget(route.target)) return IsAudioSource(route.source);
  // Only control targets reach this line, so the control id is never looked at for audio targets.
  return route.control < kControlCount;
}

// GetSignalKind maps out-of-table source and target values to Control, so such values plan here
// instead of failing.
TypedRoutePlan PlanTypedRoute(const EngineRoute& route, const AdapterRegistry& registry) {
  TypedRoutePlan result;
  // A refused route keeps ok false and the default kinds, Audio and Control.
  if (TouchesRetired(route)) return result;
  result.source = GetSignalKind(route.source);
  result.target = GetSignalKind(route.target);
  // This runs before planning because the registry could convert such a source anyway, through
  // pitch_to_audio or control_to_audio.
  if (!IsAudioSource(route.source) && IsAudioTarget(route.target)) return result;

  std::optional<AdapterPlan> chain = registry.Plan(result.source, result.target);
  if (!chain) return result;
  result.plan = std::move(*chain);
  result.ok = true;

  // An explicit adapter is kept as set; only Auto is resolved. Audio into control gets the
  // envelope follower, and every other pair, equal kinds included, gets Direct. For example, FM
  // audio into a control plans Audio to Control and resolves to EnvelopeFollower.
  if (route.adapter != EngineRouteAdapter::Auto) {
    result.adapter = route.adapter;
  } else if (result.source == result.target) {
    result.adapter = EngineRouteAdapter::Direct;
  } else if (result.source == SignalKind::Audio && result.target == SignalKind::Control) {
    result.adapter = EngineRouteAdapter::EnvelopeFollower;
  } else {
    result.adapter = EngineRouteAdapter::Direct;
  }
  return result;
}

}  // namespace vantorel::dsp
