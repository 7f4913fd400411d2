#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/patch.h"

namespace vantorel {

// What kind of signal an engine signal or a route destination carries. The kind words are the
// words the adapter names are made of ("audio_to_control").
enum class SignalKind : std::uint8_t {
  Audio = 0,
  Control = 1,
  Gate = 2,
  Trigger = 3,
  Pitch = 4,
  Clock = 5,
  Event = 6,
  Spectrum = 7,
  Envelope = 8,
  Analysis = 9,
  Expression = 10,
};

inline constexpr std::size_t kSignalKindCount = 11;

// One named conversion from one kind of signal into another. Descriptive only: what a route does
// to its signal is chosen by its EngineRouteAdapter and carried out by the engine.
struct AdapterStep {
  std::string name;  // "<from>_to_<to>"
  SignalKind from = SignalKind::Audio;
  SignalKind to = SignalKind::Audio;
  bool realtime = true;  // false for the adapters that need analysis latency
  std::string description;

  friend bool operator==(const AdapterStep&, const AdapterStep&) = default;
};

// A chain of adapters from one kind to another, in the order of application.
struct AdapterPlan {
  bool direct = false;   // the kinds are equal: no adapter at all
  bool realtime = true;  // every step is realtime (true for the empty chain)
  std::vector<AdapterStep> steps;

  friend bool operator==(const AdapterPlan&, const AdapterPlan&) = default;
};

// The fixed table of the 17 adapters. Immutable after construction; each caller builds its own
// (it allocates, so never on the audio thread).
class AdapterRegistry {
 public:
  AdapterRegistry();

  // The shortest chain of adapters from `from` to `to`; among equally short chains the first one
  // met in table order. Empty when no chain exists.
  std::optional<AdapterPlan> Plan(SignalKind from, SignalKind to) const;

  const std::vector<AdapterStep>& Steps() const { return steps_; }

 private:
  std::vector<AdapterStep> steps_;
};

}  // namespace vantorel

namespace vantorel::dsp {

// An engine route judged against the adapter registry, with its "auto" adapter resolved.
struct TypedRoutePlan {
  SignalKind source = SignalKind::Audio;
  SignalKind target = SignalKind::Control;
  AdapterPlan plan;
  EngineRouteAdapter adapter = EngineRouteAdapter::Auto;
  bool ok = false;  // the route is acceptable and a chain exists

  friend bool operator==(const TypedRoutePlan&, const TypedRoutePlan&) = default;
};

// Kinds of route ends; values past the tables count as control. Safe on the audio thread.
SignalKind GetSignalKind(EngineSignalSource source);
SignalKind GetSignalKind(EngineRouteTarget target);

// The names the editors show; "unknown" past each table. The texts live for the process.
std::string_view ToString(EngineSignalSource source);
std::string_view ToString(EngineRouteTarget target);
std::string_view ToString(EngineRouteAdapter adapter);

// Whether the engine can run the route as it stands (source, target, control and adapter only).
// The sanitiser switches off every enabled route that fails it. Allocates nothing.
bool ValidRealtimeRoute(const EngineRoute& route);

// Plans the route's chain of adapters and resolves its "auto" adapter; `ok` false refuses it.
TypedRoutePlan PlanTypedRoute(const EngineRoute& route, const AdapterRegistry& registry);

}  // namespace vantorel::dsp
