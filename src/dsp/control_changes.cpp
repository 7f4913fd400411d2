#include "dsp/control_changes.h"

#include <cstring>

#include "dsp/control_access.h"

namespace vantorel::dsp {
namespace {

bool Described(unsigned id) {
  // The bound is checked before the cast. Retired ids fail because DescriptorFor gives null for
  // them, so they are never reported.
  return id < kControlCount && DescriptorFor(static_cast<ControlId>(id)) != nullptr;
}

// Exact comparisons throughout: a NaN never equals anything, so it always counts as a change.
bool SameModRoute(const ModRoute& a, const ModRoute& b) {
  // The memcmp covers the whole expression buffer, bytes after the text's end included.
  return a.enabled == b.enabled && a.Assigned() == b.Assigned() && a.source == b.source &&
         a.destination == b.destination && a.mode == b.mode && a.curve == b.curve && a.cc == b.cc &&
         a.depth == b.depth && a.bias == b.bias && a.slew == b.slew &&
         a.slew_division == b.slew_division &&
         std::memcmp(a.expression.text, b.expression.text, sizeof(a.expression.text)) == 0;
}

bool SameEngineRoute(const EngineRoute& a, const EngineRoute& b) {
  return a.enabled == b.enabled && a.source == b.source && a.target == b.target &&
         a.control == b.control && a.adapter == b.adapter && a.amount == b.amount &&
         a.bias == b.bias && a.slew == b.slew && a.slew_division == b.slew_division;
}

// The control an engine route shows up under: its own control, or GAIN for the audio targets.
unsigned EngineRouteControl(const EngineRoute& route) {
  // These two targets carry audio rather than a control, so their route.control is ignored and
  // GAIN (id 0) stands in for them.
  const bool audio_target = route.target == EngineRouteTarget::FilterBus ||
                            route.target == EngineRouteTarget::MasterAudio;
  return audio_target ? static_cast<unsigned>(kControlGain) : static_cast<unsigned>(route.control);
}

}  // namespace

ControlChanges ChangedControls(const Patch& before, const Patch& after) {
  ControlChanges changes;
  // add_if_described tests Described before setting a bit, so only ids below kControlCount are
  // ever set.
  std::bitset<256> changed;
  auto add_if_described = [&changed](unsigned id) {
    if (!Described(id)) return false;
    changed.set(id);
    return true;
  };

  for (unsigned id = 0; id < kControlCount; ++id) {
    if (!Described(id)) continue;
    const auto control = static_cast<ControlId>(id);
    // A difference in either the read value or the tempo.control entry marks the id.
    if (ReadControl(before, control) != ReadControl(after, control) ||
        before.tempo.control[id] != after.tempo.control[id]) {
      changed.set(id);
    }
  }

  for (std::size_t slot = 0; slot < kModRouteCount; ++slot) {
    const ModRoute& a = before.mod.route[slot];
    const ModRoute& b = after.mod.route[slot];
    const bool a_assigned = a.Assigned();
    const bool b_assigned = b.Assigned();
    // Two unassigned slots are skipped whatever else differs in them.
    if (!a_assigned && !b_assigned) continue;
    if (SameModRoute(a, b)) continue;
    // Both sides are reported, so a route moved from destination 9 to 58 reports both CUTOFF and
    // PARTIALS.
    if (a_assigned && add_if_described(a.destination)) changes.modulated.set(a.destination);
    if (b_assigned && add_if_described(b.destination)) changes.modulated.set(b.destination);
  }

  bool routes_restructured = false;
  for (std::size_t slot = 0; slot < kEngineRouteCount; ++slot) {
    const EngineRoute& a = before.route.engine[slot];
    const EngineRoute& b = after.route.engine[slot];
    // A slot disabled on both sides is skipped even if its other fields differ.
    if (!a.enabled && !b.enabled) continue;
    if (SameEngineRoute(a, b)) continue;
    if (a.enabled) {
      const unsigned id = EngineRouteControl(a);
      if (add_if_described(id)) changes.modulated.set(id);
    }
    // after_shown stays false when the route is disabled afterwards or aims at a control without a
    // descriptor.
    bool after_shown = false;
    if (b.enabled) {
      const unsigned id = EngineRouteControl(b);
      after_shown = add_if_described(id);
      if (after_shown) changes.modulated.set(id);
    }
    // A route that went away or lost its control leaves no control value that shows it.
    if (!after_shown) routes_restructured = true;
  }

  bool fields_restructured = false;
  // Filter model and mode have no control of their own; CUTOFF (9) stands in for them.
  if (before.filter.model != after.filter.model || before.filter.mode != after.filter.mode) {
    add_if_described(kControlCutoff);
    fields_restructured = true;
  }
  // Sources 0..3 switch and pick their filter type outside the controls; the wavetable source's
  // switch and filter type are controls of their own, and source 3's representatives are retired.
  constexpr unsigned kEnabledControl[4] = {73, 74, 75, 76};
  constexpr unsigned kFilterControl[4] = {89, 100, 111, 122};
  for (std::size_t source = 0; source < 4; ++source) {
    const EngineMix& a = before.mix.engine[source];
    const EngineMix& b = after.mix.engine[source];
    // For source 3 both representatives are retired, so nothing is added and only
    // structure_changed reports the change.
    if (a.enabled != b.enabled) {
      add_if_described(kEnabledControl[source]);
      fields_restructured = true;
    }
    if (a.filter_enabled != b.filter_enabled || a.filter_model != b.filter_model ||
        a.filter_mode != b.filter_mode) {
      add_if_described(kFilterControl[source]);
      fields_restructured = true;
    }
  }

  // Architecture and osc2_wave changes only raise the flag; they add no id.
  changes.structure_changed = routes_restructured || fields_restructured ||
                              before.architecture != after.architecture ||
                              before.classic.osc2_wave != after.classic.osc2_wave;

  // Walking the set upward gives the sorted, duplicate-free list that ControlChanges promises.
  for (unsigned id = 0; id < kControlCount; ++id) {
    if (changed.test(id)) changes.ids.push_back(static_cast<ControlId>(id));
  }
  return changes;
}

}  // namespace vantorel::dsp
