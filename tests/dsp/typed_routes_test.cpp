/*
 * Tests the typed routing layer from four sides. They cover the AdapterRegistry's table of
 * seventeen kind-to-kind adapter steps and the chains its Plan search finds between signal kinds,
 * and the ToString and GetSignalKind mappings of the engine route enums. They also check
 * PlanTypedRoute, which resolves a route's auto adapter and refuses some source and target pairs,
 * and ValidRealtimeRoute, a stricter check on the same routes. Whole chains are compared by step
 * name, so the registry's table order is part of the expected behaviour: it decides which chain
 * wins when two of equal length exist.
 */
#include "dsp/typed_routes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantorel::dsp {
namespace {

using K = SignalKind;

// Flattens a plan into its steps' names in chain order, so a whole chain can be checked against a
// list of strings in one comparison; a direct plan gives an empty vector.
std::vector<std::string> Names(const AdapterPlan& plan) {
  std::vector<std::string> names;
  for (const auto& step : plan.steps) names.push_back(step.name);
  return names;
}

// Builds an enabled route from raw integers cast into the enum and id types, so tests can reach
// values past the named enumerators, such as source 10 or adapter 9, as well as the named ones;
// amount and slew keep their defaults.
EngineRoute Route(int source, int target, int control, int adapter) {
  EngineRoute route;
  route.enabled = true;
  route.source = EngineSignalSource(source);
  route.target = EngineRouteTarget(target);
  route.control = ControlId(control);
  route.adapter = EngineRouteAdapter(adapter);
  return route;
}

TEST(AdapterRegistry, HoldsTheSeventeenAdaptersInTableOrder) {
  const AdapterRegistry registry;
  const auto& steps = registry.Steps();
  // ASSERT rather than EXPECT because the loop below indexes the fixed-size names array by row and
  // would read past it if the registry held more steps.
  ASSERT_EQ(steps.size(), 17u);
  const char* names[] = {"control_to_audio",    "audio_to_control",     "pitch_to_control",
                         "pitch_to_audio",      "gate_to_control",      "trigger_to_gate",
                         "clock_to_trigger",    "audio_to_pitch",       "audio_to_spectrum",
                         "spectrum_to_control", "event_to_trigger",     "audio_to_envelope",
                         "envelope_to_control", "audio_to_analysis",    "spectrum_to_analysis",
                         "analysis_to_control", "expression_to_control"};
  const char* kinds[] = {"audio", "control",  "gate",     "trigger",  "pitch",     "clock",
                         "event", "spectrum", "envelope", "analysis", "expression"};
  // Each name must match the table and also be rebuilt from the kind words, which relies on
  // kinds[] following SignalKind's numeric order: row 2 has from Pitch (4) and to Control (1),
  // giving "pitch" + "_to_" + "control".
  for (std::size_t row = 0; row < steps.size(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(steps[row].name, names[row]);
    // A name is made of its kinds' words.
    EXPECT_EQ(steps[row].name, std::string(kinds[static_cast<int>(steps[row].from)]) + "_to_" +
                                   kinds[static_cast<int>(steps[row].to)]);
    // Descriptions are only required to be non-empty sentences ending in a full stop; just the
    // first and last are pinned word for word below.
    EXPECT_FALSE(steps[row].description.empty());
    EXPECT_EQ(steps[row].description.back(), '.');
  }
  // Only the adapters that need analysis latency are off the realtime path.
  for (int row : {7, 8, 9, 13, 14}) EXPECT_FALSE(steps[row].realtime) << row;
  EXPECT_EQ(steps[0].description,
            "Upsample and smooth a control signal into an audio-rate signal.");
  EXPECT_EQ(steps[16].description, "Evaluate a bounded compiled expression as a control signal.");
}

// Every pair of kinds: the chain of adapter names the planner returns, or none.
TEST(AdapterRegistry, PlansTheShortestEarliestChainForEveryPairOfKinds) {
  // One expectation per pair of kinds; when chain is nullopt, Plan must return nothing and
  // realtime is never read, because the loop skips to the next case.
  struct Case {
    K from;
    K to;
    std::optional<std::vector<std::string>> chain;  // empty optional: no plan
    bool realtime;
  };
  using Chain = std::vector<std::string>;
  const std::nullopt_t none = std::nullopt;
  // The chains show the search rule: fewest steps first, then earlier table rows. For Pitch to
  // Spectrum, pitch_to_audio then audio_to_spectrum (2 steps) beats pitch_to_control,
  // control_to_audio, audio_to_spectrum (3 steps). Any chain that passes through audio_to_pitch,
  // audio_to_spectrum, spectrum_to_control or audio_to_analysis is not realtime.
  const Case cases[] = {
      // audio
      {K::Audio, K::Control, Chain{"audio_to_control"}, true},
      {K::Audio, K::Gate, none, true},
      {K::Audio, K::Trigger, none, true},
      {K::Audio, K::Pitch, Chain{"audio_to_pitch"}, false},
      {K::Audio, K::Clock, none, true},
      {K::Audio, K::Event, none, true},
      {K::Audio, K::Spectrum, Chain{"audio_to_spectrum"}, false},
      {K::Audio, K::Envelope, Chain{"audio_to_envelope"}, true},
      {K::Audio, K::Analysis, Chain{"audio_to_analysis"}, false},
      {K::Audio, K::Expression, none, true},
      // control
      {K::Control, K::Audio, Chain{"control_to_audio"}, true},
      {K::Control, K::Gate, none, true},
      {K::Control, K::Trigger, none, true},
      {K::Control, K::Pitch, Chain{"control_to_audio", "audio_to_pitch"}, false},
      {K::Control, K::Clock, none, true},
      {K::Control, K::Event, none, true},
      {K::Control, K::Spectrum, Chain{"control_to_audio", "audio_to_spectrum"}, false},
      {K::Control, K::Envelope, Chain{"control_to_audio", "audio_to_envelope"}, true},
      {K::Control, K::Analysis, Chain{"control_to_audio", "audio_to_analysis"}, false},
      {K::Control, K::Expression, none, true},
      // gate
      {K::Gate, K::Audio, Chain{"gate_to_control", "control_to_audio"}, true},
      {K::Gate, K::Control, Chain{"gate_to_control"}, true},
      {K::Gate, K::Trigger, none, true},
      {K::Gate, K::Pitch, Chain{"gate_to_control", "control_to_audio", "audio_to_pitch"}, false},
      {K::Gate, K::Clock, none, true},
      {K::Gate, K::Event, none, true},
      {K::Gate, K::Spectrum, Chain{"gate_to_control", "control_to_audio", "audio_to_spectrum"},
       false},
      {K::Gate, K::Envelope, Chain{"gate_to_control", "control_to_audio", "audio_to_envelope"},
       true},
      {K::Gate, K::Analysis, Chain{"gate_to_control", "control_to_audio", "audio_to_analysis"},
       false},
      {K::Gate, K::Expression, none, true},
      // trigger
      {K::Trigger, K::Audio, Chain{"trigger_to_gate", "gate_to_control", "control_to_audio"}, true},
      {K::Trigger, K::Control, Chain{"trigger_to_gate", "gate_to_control"}, true},
      {K::Trigger, K::Gate, Chain{"trigger_to_gate"}, true},
      {K::Trigger, K::Pitch,
       Chain{"trigger_to_gate", "gate_to_control", "control_to_audio", "audio_to_pitch"}, false},
      {K::Trigger, K::Clock, none, true},
      {K::Trigger, K::Event, none, true},
      {K::Trigger, K::Expression, none, true},
      // pitch: its own adapter to audio is met before the detour through control
      {K::Pitch, K::Audio, Chain{"pitch_to_audio"}, true},
      {K::Pitch, K::Control, Chain{"pitch_to_control"}, true},
      {K::Pitch, K::Gate, none, true},
      {K::Pitch, K::Spectrum, Chain{"pitch_to_audio", "audio_to_spectrum"}, false},
      {K::Pitch, K::Envelope, Chain{"pitch_to_audio", "audio_to_envelope"}, true},
      {K::Pitch, K::Analysis, Chain{"pitch_to_audio", "audio_to_analysis"}, false},
      {K::Pitch, K::Expression, none, true},
      // clock
      {K::Clock, K::Control, Chain{"clock_to_trigger", "trigger_to_gate", "gate_to_control"}, true},
      {K::Clock, K::Trigger, Chain{"clock_to_trigger"}, true},
      {K::Clock, K::Gate, Chain{"clock_to_trigger", "trigger_to_gate"}, true},
      {K::Clock, K::Audio,
       Chain{"clock_to_trigger", "trigger_to_gate", "gate_to_control", "control_to_audio"}, true},
      {K::Clock, K::Event, none, true},
      // event
      {K::Event, K::Trigger, Chain{"event_to_trigger"}, true},
      {K::Event, K::Control, Chain{"event_to_trigger", "trigger_to_gate", "gate_to_control"}, true},
      {K::Event, K::Clock, none, true},
      // spectrum: control before analysis, so the analysis chain is never the one found
      {K::Spectrum, K::Control, Chain{"spectrum_to_control"}, false},
      {K::Spectrum, K::Audio, Chain{"spectrum_to_control", "control_to_audio"}, false},
      {K::Spectrum, K::Analysis, Chain{"spectrum_to_analysis"}, false},
      {K::Spectrum, K::Pitch, Chain{"spectrum_to_control", "control_to_audio", "audio_to_pitch"},
       false},
      {K::Spectrum, K::Envelope,
       Chain{"spectrum_to_control", "control_to_audio", "audio_to_envelope"}, false},
      {K::Spectrum, K::Gate, none, true},
      // envelope
      {K::Envelope, K::Control, Chain{"envelope_to_control"}, true},
      {K::Envelope, K::Audio, Chain{"envelope_to_control", "control_to_audio"}, true},
      {K::Envelope, K::Spectrum,
       Chain{"envelope_to_control", "control_to_audio", "audio_to_spectrum"}, false},
      {K::Envelope, K::Trigger, none, true},
      // analysis
      {K::Analysis, K::Control, Chain{"analysis_to_control"}, true},
      {K::Analysis, K::Audio, Chain{"analysis_to_control", "control_to_audio"}, true},
      {K::Analysis, K::Spectrum,
       Chain{"analysis_to_control", "control_to_audio", "audio_to_spectrum"}, false},
      {K::Analysis, K::Expression, none, true},
      // expression
      {K::Expression, K::Control, Chain{"expression_to_control"}, true},
      {K::Expression, K::Audio, Chain{"expression_to_control", "control_to_audio"}, true},
      {K::Expression, K::Envelope,
       Chain{"expression_to_control", "control_to_audio", "audio_to_envelope"}, true},
      {K::Expression, K::Gate, none, true},
      {K::Expression, K::Clock, none, true},
  };
  const AdapterRegistry registry;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
    const auto plan = registry.Plan(c.from, c.to);
    // Stops at the first pair whose plan presence disagrees, since the lines below dereference
    // both optionals.
    ASSERT_EQ(plan.has_value(), c.chain.has_value());
    if (!plan) continue;
    // A plan between two different kinds is never direct, even when its chain has a single step.
    EXPECT_FALSE(plan->direct);
    EXPECT_EQ(Names(*plan), *c.chain);
    EXPECT_EQ(plan->realtime, c.realtime);
  }
}

// For every kind from 0 to kSignalKindCount - 1, a kind planned to itself is direct and realtime
// and has no steps.
TEST(AdapterRegistry, EqualKindsNeedNoAdapter) {
  const AdapterRegistry registry;
  for (int kind = 0; kind < static_cast<int>(kSignalKindCount); ++kind) {
    const auto plan = registry.Plan(K(kind), K(kind));
    ASSERT_TRUE(plan.has_value()) << kind;
    EXPECT_TRUE(plan->direct);
    EXPECT_TRUE(plan->realtime);
    EXPECT_TRUE(plan->steps.empty());
  }
}

// What the table allows: every kind reaches control and audio; nothing reaches clock, event or
// expression from another kind; gate and trigger only from upstream of them.
TEST(AdapterRegistry, ReachabilityFollowsTheTable) {
  const AdapterRegistry registry;
  for (int from = 0; from < static_cast<int>(kSignalKindCount); ++from) {
    SCOPED_TRACE(from);
    EXPECT_TRUE(registry.Plan(K(from), K::Control).has_value());
    EXPECT_TRUE(registry.Plan(K(from), K::Audio).has_value());
    // Clock, event and expression only ever appear as the source side of a table row, so the only
    // plan that reaches them is the direct one from the same kind.
    for (K unreachable : {K::Clock, K::Event, K::Expression}) {
      EXPECT_EQ(registry.Plan(K(from), unreachable).has_value(), K(from) == unreachable);
    }
    // Trigger is entered only by clock_to_trigger and event_to_trigger, and gate only by
    // trigger_to_gate, so gate is reachable from those three kinds plus gate itself.
    const bool feeds_trigger = K(from) == K::Clock || K(from) == K::Event || K(from) == K::Trigger;
    EXPECT_EQ(registry.Plan(K(from), K::Trigger).has_value(), feeds_trigger);
    EXPECT_EQ(registry.Plan(K(from), K::Gate).has_value(), feeds_trigger || K(from) == K::Gate);
  }
}

// Each step of a chain starts where the previous one ended.
TEST(AdapterRegistry, ChainsAreConnected) {
  // Walks every non-direct plan for all kind pairs, tracking where the previous step ended.
  const AdapterRegistry registry;
  for (int from = 0; from < static_cast<int>(kSignalKindCount); ++from) {
    for (int to = 0; to < static_cast<int>(kSignalKindCount); ++to) {
      const auto plan = registry.Plan(K(from), K(to));
      if (!plan || plan->direct) continue;
      K at = K(from);
      // A plan's realtime flag must be the AND of its steps' flags, so one analysis step makes the
      // whole chain non-realtime.
      bool realtime = true;
      for (const auto& step : plan->steps) {
        EXPECT_EQ(step.from, at);
        at = step.to;
        realtime = realtime && step.realtime;
      }
      // The walk must end on the requested kind, so a chain cannot stop short or overshoot.
      EXPECT_EQ(at, K(to));
      EXPECT_EQ(plan->realtime, realtime);
    }
  }
}

TEST(TypedRouteNames, NameEveryValueAndUnknownPastTheTables) {
  const char* sources[] = {
      "subtractive audio", "fm audio", "additive audio", "retired", "amp envelope",
      "note pitch",        "velocity", "pressure",       "timbre",  "wavetable audio"};
  // Sources 0 to 9 each have a name; index 3 is named "retired" yet still has a name here.
  for (int s = 0; s < 10; ++s) EXPECT_EQ(ToString(EngineSignalSource(s)), sources[s]);
  EXPECT_EQ(ToString(EngineRouteTarget(0)), "control");
  EXPECT_EQ(ToString(EngineRouteTarget(1)), "filter bus");
  EXPECT_EQ(ToString(EngineRouteTarget(2)), "master audio");
  EXPECT_EQ(ToString(EngineRouteAdapter(0)), "auto");
  EXPECT_EQ(ToString(EngineRouteAdapter(1)), "direct");
  EXPECT_EQ(ToString(EngineRouteAdapter(2)), "envelope follower");
  EXPECT_EQ(ToString(EngineRouteAdapter(3)), "rectify");
  EXPECT_EQ(ToString(EngineRouteAdapter(4)), "sample/hold");
  // The first value past each table, and a far value like 255, all name as "unknown".
  EXPECT_EQ(ToString(EngineSignalSource(10)), "unknown");
  EXPECT_EQ(ToString(EngineRouteTarget(3)), "unknown");
  EXPECT_EQ(ToString(EngineRouteAdapter(5)), "unknown");
  EXPECT_EQ(ToString(EngineSignalSource(255)), "unknown");
}

TEST(TypedRouteKinds, SourcesAndTargetsHaveTheirKinds) {
  const K sources[] = {K::Audio, K::Audio,   K::Audio,   K::Control, K::Envelope,
                       K::Pitch, K::Control, K::Control, K::Control, K::Audio};
  for (int s = 0; s < 10; ++s) EXPECT_EQ(GetSignalKind(EngineSignalSource(s)), sources[s]) << s;
  // Out-of-range sources and targets fall back to the Control kind instead of failing, which is
  // why later tests can plan routes with target 7 or source 10.
  EXPECT_EQ(GetSignalKind(EngineSignalSource(200)), K::Control);
  EXPECT_EQ(GetSignalKind(EngineRouteTarget(0)), K::Control);
  EXPECT_EQ(GetSignalKind(EngineRouteTarget(1)), K::Audio);
  EXPECT_EQ(GetSignalKind(EngineRouteTarget(2)), K::Audio);
  EXPECT_EQ(GetSignalKind(EngineRouteTarget(7)), K::Control);
}

// Checks the resolved adapter and chain that PlanTypedRoute returns for each source, target,
// control and adapter combination.
TEST(PlanTypedRoute, ResolvesTheAutoAdapter) {
  struct Case {
    int source, target, control, adapter;
    bool ok;
    bool direct;
    EngineRouteAdapter resolved;
    std::vector<std::string> chain;
  };
  using A = EngineRouteAdapter;
  // For source 0 (Audio) to target 0 (Control) with adapter 0, the planner needs audio_to_control
  // and resolves auto to EnvelopeFollower. Envelope and pitch sources resolve to Direct even
  // though a one-step chain is planned. Equal kinds give an empty direct plan.
  const Case cases[] = {
      {0, 0, 9, 0, true, false, A::EnvelopeFollower, {"audio_to_control"}},
      {9, 0, 9, 0, true, false, A::EnvelopeFollower, {"audio_to_control"}},
      {4, 0, 9, 0, true, false, A::Direct, {"envelope_to_control"}},
      {5, 0, 9, 0, true, false, A::Direct, {"pitch_to_control"}},
      {6, 0, 9, 0, true, true, A::Direct, {}},
      {1, 1, 9, 0, true, true, A::Direct, {}},
      {2, 2, 0, 0, true, true, A::Direct, {}},
      // A chosen adapter stays whatever the kinds.
      {0, 0, 9, 3, true, false, A::Rectify, {"audio_to_control"}},
      {7, 0, 9, 3, true, true, A::Rectify, {}},
      {1, 2, 0, 4, true, true, A::SampleHold, {}},
      {0, 0, 9, 9, true, false, A(9), {"audio_to_control"}},
  };
  const AdapterRegistry registry;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << "/" << c.target << "/" << c.adapter);
    const TypedRoutePlan plan =
        PlanTypedRoute(Route(c.source, c.target, c.control, c.adapter), registry);
    EXPECT_EQ(plan.ok, c.ok);
    EXPECT_EQ(plan.plan.direct, c.direct);
    EXPECT_EQ(plan.adapter, c.resolved);
    EXPECT_EQ(Names(plan.plan), c.chain);
  }
}

// Every non-audio source (envelope 4, pitch 5, the control sources 6 to 8, and unknown 10, which
// counts as Control) is refused for the filter bus (1) and master audio (2).
TEST(PlanTypedRoute, OnlyAudioMayFeedTheFilterBusOrMasterAudio) {
  const AdapterRegistry registry;
  for (int source : {4, 5, 6, 7, 8, 10}) {
    for (int target : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << source << " -> " << target);
      const TypedRoutePlan plan = PlanTypedRoute(Route(source, target, 9, 0), registry);
      EXPECT_FALSE(plan.ok);
      // The refusal leaves the adapter unresolved at Auto, so callers must check ok before using
      // it.
      EXPECT_EQ(plan.target, K::Audio);  // the kinds are filled before the refusal
      EXPECT_EQ(plan.adapter, EngineRouteAdapter::Auto);
    }
  }
  // The registry has pitch_to_audio, but a note pitch never drives the master audio.
  EXPECT_TRUE(registry.Plan(K::Pitch, K::Audio).has_value());
  // The refusal depends on the source kind, not on whether the registry can find a chain.
  EXPECT_FALSE(PlanTypedRoute(Route(5, 2, 9, 0), registry).ok);
}

// A refused retired source or control returns a plan equal to a default TypedRoutePlan, whose
// defaults are pinned below.
TEST(PlanTypedRoute, RefusesRetiredSourcesAndControlsWithTheInitialPlan) {
  const AdapterRegistry registry;
  const TypedRoutePlan initial;
  EXPECT_EQ(PlanTypedRoute(Route(3, 0, 9, 0), registry), initial);
  EXPECT_EQ(PlanTypedRoute(Route(3, 2, 0, 1), registry), initial);
  EXPECT_EQ(PlanTypedRoute(Route(0, 0, 63, 0), registry), initial);
  EXPECT_FALSE(initial.ok);
  EXPECT_EQ(initial.source, K::Audio);
  EXPECT_EQ(initial.target, K::Control);
  EXPECT_FALSE(initial.plan.direct);
  EXPECT_TRUE(initial.plan.realtime);
  // A retired control only matters for a control target.
  EXPECT_TRUE(PlanTypedRoute(Route(0, 1, 63, 0), registry).ok);
}

// Each of these routes plans successfully but fails the realtime check: control ids 226 and 500,
// unknown target 7 (planned as Control), and adapter 5 past the named ones.
TEST(PlanTypedRoute, IsMoreLenientThanTheRealtimeTest) {
  const AdapterRegistry registry;
  for (const EngineRoute& route :
       {Route(0, 0, 226, 0), Route(6, 0, 500, 0), Route(0, 7, 9, 0), Route(6, 0, 9, 5)}) {
    EXPECT_TRUE(PlanTypedRoute(route, registry).ok);
    EXPECT_FALSE(ValidRealtimeRoute(route));
  }
}

// Control ids up to 225 pass and 226 fails, but only for target 0: {0, 1, 226, 0} is valid.
// Retired source 3, retired control 63, and unknown source, target or adapter values all fail, as
// do non-audio sources feeding the filter bus or master audio.
TEST(ValidRealtimeRoute, AcceptsOnlyRoutesTheEngineCanRun) {
  struct Case {
    int source, target, control, adapter;
    bool valid;
  };
  const Case cases[] = {
      {0, 0, 9, 0, true},   {9, 0, 225, 4, true},  {4, 0, 0, 1, true},      {8, 0, 9, 2, true},
      {0, 1, 226, 0, true}, {9, 2, 63, 3, true},   {3, 0, 9, 0, false},     {0, 0, 63, 0, false},
      {10, 0, 9, 0, false}, {0, 3, 9, 0, false},   {0, 0, 9, 5, false},     {4, 1, 9, 0, false},
      {5, 2, 9, 0, false},  {6, 0, 226, 0, false}, {6, 0, 60000, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.source << "/" << c.target << "/" << c.control << "/" << c.adapter);
    EXPECT_EQ(ValidRealtimeRoute(Route(c.source, c.target, c.control, c.adapter)), c.valid);
  }
  // Nothing but the four route fields counts.
  EngineRoute route = Route(0, 0, 9, 0);
  // Disabling the route and giving amount and slew out-of-range values still leaves it valid.
  route.enabled = false;
  route.amount = 100.0f;
  route.slew = -3.0f;
  EXPECT_TRUE(ValidRealtimeRoute(route));
}

}  // namespace
}  // namespace vantorel::dsp
