/*
 * Rolls one random panel of a patch from a 64-bit seed. Randomize checks CanRandomize, seeds one
 * std::mt19937_64 and passes it to the panel's roller. The roller edits a copy in a fixed order of
 * draws, so the same patch, panel and seed give the same result. The modulation panel goes
 * straight to modulation_dice and the whole-sound panel to the patch randomiser. Panels without a
 * roller of their own go to component_random over the controls they own. RandomizeArp rolls one
 * rhythm module in the same seeded way.
 */
#include "desktop/design/panel_random.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "desktop/design/component_random.h"
#include "desktop/design/design_random.h"
#include "desktop/design/modulation_dice.h"
#include "desktop/harmony/chord_progressions.h"
#include "dsp/control_catalogue.h"
#include "dsp/random_locks.h"
#include "dsp/rhythm_rules.h"
#include "dsp/typed_routes.h"
#include "learn/patch_randomiser.h"

namespace vantorel::desktop::panel_random {

namespace {

using dsp::RandomPanel;

// Minor-scale offsets above the sequence root: a random line that still sounds like a key.
constexpr std::array<int, 8> kMinorSteps = {0, 2, 3, 5, 7, 8, 10, 12};
constexpr int kVelocityBase = 75;
constexpr std::uint64_t kVelocitySpan = 38;  // velocities 75 to 112
constexpr float kStepChance = 0.22f;         // a step plays when the draw lies above it
// Gate runs from 0.45 to 0.85 and swing from 0 to 0.2; both sequences and rhythm modules use these
// ranges.
constexpr float kGateBase = 0.45f;
constexpr float kGateSpan = 0.4f;
constexpr float kSwingSpan = 0.2f;
constexpr int kDefaultSequenceSteps = 16;
// Together with kStepsPerBar, this caps a length taken from bars at 8 × 16 = 128 steps.
constexpr int kMaxSequenceBars = 8;
constexpr int kStepsPerBar = 16;

// A source is drawn as base plus random() % count, so its enum values run from 4 to 8.
constexpr std::uint64_t kRouteSourceBase = 4;   // amp envelope, note pitch, velocity, ...
constexpr std::uint64_t kRouteSourceCount = 5;  // ... pressure, timbre
// Redrawn routes get a magnitude from 0.08 to 0.50, and new routes one from 0.08 to 0.30, so fresh
// routes start gentler.
constexpr float kRedrawnAmountBase = 0.08f;
constexpr float kRedrawnAmountSpan = 0.42f;
constexpr float kNewAmountSpan = 0.22f;
// A redrawn route's free-running slew lands between 0.005 and 0.065; a new route starts at 0.012.
constexpr float kRouteSlewBase = 0.005f;
constexpr float kRouteSlewSpan = 0.06f;
constexpr float kNewRouteSlew = 0.012f;
constexpr int kRoutesToCreate = 3;

// Drawn as random() % 6 into dsp::NoteDirection, so only its first six values can come up.
constexpr std::uint64_t kNoteDirections = 6;
// Octaves are drawn as 1 + random() % 3, which gives 1 to 3.
constexpr std::uint64_t kArpOctaves = 3;
// Rhythm step values run from 0.4 to 1.0.
constexpr float kArpValueBase = 0.4f;
constexpr float kArpValueSpan = 0.6f;

constexpr int kChordBaseNote = 48;

// A panel whose index is at or above kRandomPanelLockCount has no lock byte and never counts as
// locked here.
bool OwnLock(const dsp::Patch& patch, RandomPanel panel) {
  const auto index = static_cast<std::size_t>(panel);
  return index < dsp::kRandomPanelLockCount && patch.lock.panel[index];
}

// Relies on the macro ids running contiguously from kControlMacro1 to kControlMacro8.
bool IsMacro(int id) {
  return id >= dsp::kControlMacro1 && id <= dsp::kControlMacro8;
}

// The controls a typed route may be aimed at: described, learnable, not a macro, not locked.
std::vector<dsp::ControlId> RouteTargets(const dsp::Patch& patch) {
  std::vector<dsp::ControlId> targets;
  for (int id = 0; id < dsp::kControlCount; ++id) {
    const auto control = static_cast<dsp::ControlId>(id);
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
    if (descriptor == nullptr || !descriptor->learnable || IsMacro(id) ||
        dsp::IsRandomLocked(patch, control))
      continue;
    targets.push_back(control);
  }
  return targets;
}

// The control a route's amount lands on.
dsp::ControlId RouteDestination(const dsp::EngineRoute& route) {
  switch (route.target) {
    case dsp::EngineRouteTarget::MasterAudio:
      return dsp::kControlGain;
    case dsp::EngineRouteTarget::FilterBus:
      return dsp::kControlCutoff;
    default:
      return route.control;
  }
}

bool AnyRouteEnabled(const dsp::Patch& patch) {
  return std::any_of(patch.route.engine.begin(), patch.route.engine.end(),
                     [](const dsp::EngineRoute& route) { return route.enabled; });
}

std::vector<dsp::ControlId> OwnedControls(RandomPanel panel) {
  std::vector<dsp::ControlId> owned;
  for (int id = 0; id < dsp::kControlCount; ++id)
    if (dsp::PanelOwnsControl(panel, static_cast<dsp::ControlId>(id)))
      owned.push_back(static_cast<dsp::ControlId>(id));
  return owned;
}

// The adapter registry is built once, on the first call, and shared by later calls. A route counts
// only when dsp::PlanTypedRoute reports ok.
bool PlanAccepted(const dsp::EngineRoute& route) {
  static const AdapterRegistry kRegistry;
  return dsp::PlanTypedRoute(route, kRegistry).ok;
}

// Works in two modes. If any route is enabled, it redraws those routes; if none is, it writes new
// ones. An enabled route whose destination is locked keeps all its fields.
void RollRoutes(dsp::Patch& patch, std::mt19937_64& random) {
  const std::vector<dsp::ControlId> targets = RouteTargets(patch);
  if (targets.empty()) return;
  // Each lambda call takes draws from the shared engine, so the order of the calls below fixes the
  // outcome for a given seed.
  const auto draw_target = [&] { return targets[random() % targets.size()]; };
  const auto draw_source = [&] {
    return static_cast<dsp::EngineSignalSource>(kRouteSourceBase + random() % kRouteSourceCount);
  };

  if (AnyRouteEnabled(patch)) {
    for (dsp::EngineRoute& route : patch.route.engine) {
      if (!route.enabled || dsp::IsRandomLocked(patch, RouteDestination(route))) continue;
      // Only routes aimed at a control get a new source and target. Master-audio and filter-bus
      // routes keep their wiring and have only their amount and slew redrawn.
      if (route.target == dsp::EngineRouteTarget::Control) {
        const dsp::EngineRoute remembered = route;
        route.source = draw_source();
        route.control = draw_target();
        route.adapter = dsp::EngineRouteAdapter::Auto;
        // A pairing the engine cannot run keeps the route as the user had it.
        if (!PlanAccepted(route)) route = remembered;
      }
      const float magnitude = kRedrawnAmountBase + kRedrawnAmountSpan * UnitDraw(random);
      // The old amount's sign survives, so an inverted route stays inverted. For example, an
      // amount of -0.3 with a draw of 0.5 gives -(0.08 + 0.21) = -0.29.
      route.amount = route.amount < 0.0f ? -magnitude : magnitude;
      // A route with a slew division keeps its slew; only routes with division 0 get a new value.
      if (route.slew_division == 0) route.slew = kRouteSlewBase + kRouteSlewSpan * UnitDraw(random);
    }
    return;
  }

  int created = 0;
  // Slots are overwritten from the first one on until three plans are accepted. Each rejected slot
  // is left disabled, and slots after the third success keep their contents. If the slots run out
  // first, fewer than three routes are made.
  for (dsp::EngineRoute& route : patch.route.engine) {
    if (created == kRoutesToCreate) break;
    route.bias = 0.0f;
    route.slew = kNewRouteSlew;
    route.slew_division = 0;
    route.enabled = true;
    route.source = draw_source();
    route.target = dsp::EngineRouteTarget::Control;
    route.control = draw_target();
    route.amount = kRedrawnAmountBase + kNewAmountSpan * UnitDraw(random);
    route.adapter = dsp::EngineRouteAdapter::Auto;
    if (PlanAccepted(route))
      ++created;
    else
      route.enabled = false;
  }
}

// Writes steps from the first one; steps beyond the chosen length keep their contents.
void RollSequence(dsp::Patch& patch, std::mt19937_64& random) {
  dsp::PerformanceParams& performance = patch.performance;
  // The length comes from sequence_length when it is set (capped at kSequenceStepCount), otherwise
  // from bars (at most 8, times 16), otherwise 16. For example, bars 2 gives 32 steps.
  int steps = kDefaultSequenceSteps;
  if (performance.sequence_length != 0)
    steps = std::min<int>(performance.sequence_length, dsp::kSequenceStepCount);
  else if (performance.bars != 0)
    steps = std::min<int>(performance.bars, kMaxSequenceBars) * kStepsPerBar;

  // A root near the top of the keyboard leaves less room above it; a root past the keyboard
  // leaves none rather than an offset below it.
  const int room = std::max(0, 127 - static_cast<int>(performance.sequence_root));
  for (int i = 0; i < steps; ++i) {
    dsp::SequenceStep& step = performance.step[static_cast<std::size_t>(i)];
    // The first step always plays, so a roll never leaves the sequence silent.
    step.enabled = i == 0 || UnitDraw(random) > kStepChance;
    // random() & 7u picks one of the eight offsets. With root 120 the room is 7, so offsets 8, 10
    // and 12 all become 7 and the line bunches at the top.
    step.note = static_cast<std::int8_t>(std::min(room, kMinorSteps[random() & 7u]));
    step.velocity = static_cast<std::uint8_t>(kVelocityBase + random() % kVelocitySpan);
  }
  performance.gate = kGateBase + kGateSpan * UnitDraw(random);
  performance.swing = kSwingSpan * UnitDraw(random);
}

void RollChordPads(dsp::Patch& patch, std::mt19937_64& random) {
  // Draws the progression, the voicing and the key (0 to 11) in that order, then builds the bank
  // with fixed options (inversion 0, bass -1, voices 0) from base note 48.
  const std::size_t progression = random() % harmony::Progressions().size();
  const auto voicing = static_cast<harmony::Voicing>(random() % harmony::kVoicingCount);
  const int key = static_cast<int>(random() % 12);
  harmony::VoicingOptions options;
  options.inversion = 0;
  options.bass = -1;
  options.voices = 0;
  const dsp::ChordKeyboard bank =
      harmony::BuildProgression(progression, key, voicing, true, options, kChordBaseNote);
  dsp::ChordKeyboard& pads = patch.performance.keyboard;
  // The whole label array is copied as raw bytes over its full size. Only the labels and the chord
  // field are taken from the built bank; the rest of the keyboard is kept.
  std::copy(&bank.label[0][0], &bank.label[0][0] + sizeof(bank.label), &pads.label[0][0]);
  pads.chord = bank.chord;  // the bank's switch stays where the user left it
}

}  // namespace

// A panel's own lock or an inherited one always blocks the roll. Otherwise each kind of roll
// reports whether it would find something to change.
bool CanRandomize(const dsp::Patch& patch, RandomPanel panel) {
  if (OwnLock(patch, panel) || dsp::PanelInheritedLock(patch, panel)) return false;
  switch (panel) {
    case RandomPanel::Sequence:
    case RandomPanel::ChordPads:
    case RandomPanel::WholeSound:
      return true;
    case RandomPanel::Modulation:
      return modulation_dice::CanRollMatrix(patch);
    case RandomPanel::Routes:
      // When routes are enabled the roll only redraws them, so one of them needs an unlocked
      // destination. When none is enabled the roll creates routes, which needs at least one free
      // target.
      if (AnyRouteEnabled(patch))
        return std::any_of(patch.route.engine.begin(), patch.route.engine.end(),
                           [&patch](const dsp::EngineRoute& route) {
                             return route.enabled &&
                                    !dsp::IsRandomLocked(patch, RouteDestination(route));
                           });
      return !RouteTargets(patch).empty();
    default: {
      // Falls back to the controls the panel owns and uses the same tests as a control-list strip.
      const std::vector<dsp::ControlId> owned = OwnedControls(panel);
      return component_random::Meaningful(owned) &&
             std::any_of(owned.begin(), owned.end(), [&patch](dsp::ControlId id) {
               return component_random::Eligible(patch, id);
             });
    }
  }
}

dsp::Patch Randomize(const dsp::Patch& patch, RandomPanel panel, std::uint64_t seed) {
  dsp::Patch result = patch;
  // The modulation panel skips CanRandomize here; RollMatrix applies the matrix lock and its own
  // slot rules.
  if (panel == RandomPanel::Modulation) {
    modulation_dice::RollMatrix(result, seed);
    return result;
  }
  if (!CanRandomize(patch, panel)) return result;
  std::mt19937_64 random(seed);
  switch (panel) {
    case RandomPanel::WholeSound: {
      // Builds a fresh patch from the seed and the current architecture, and
      // dsp::PreserveRandomLocks is given both patches. The generated patch is returned, not
      // result.
      dsp::Patch generated = learn::PatchRandomizer().Generate(seed, patch.architecture);
      dsp::PreserveRandomLocks(patch, generated);
      return generated;
    }
    case RandomPanel::ChordPads:
      RollChordPads(result, random);
      return result;
    case RandomPanel::Sequence:
      RollSequence(result, random);
      return result;
    case RandomPanel::Routes:
      RollRoutes(result, random);
      return result;
    default:
      // Passes the seed itself rather than the engine, so component_random makes its own draws.
      return component_random::Randomize(patch, OwnedControls(panel), seed);
  }
}

dsp::Patch RandomizeArp(const dsp::Patch& patch, int module, std::uint64_t seed) {
  dsp::Patch result = patch;
  // The motion lock blocks every module roll.
  if (result.lock.motion) return result;
  int index = -1;
  if (module >= 0 && module < static_cast<int>(dsp::kRhythmModuleCount)) {
    const dsp::RhythmModule& existing = result.rhythm.modules[static_cast<std::size_t>(module)];
    // A locked slot is left alone even when it is empty, so no module is added there.
    if (existing.random_locked) return result;
    if (existing.present) index = module;
  }
  // An empty slot or an out-of-range index gets a newly added module, which may sit at a different
  // index. A negative result means no slot was free, and the patch comes back unchanged.
  if (index < 0) index = dsp::AddRhythmModule(result.rhythm, true);
  if (index < 0) return result;

  std::mt19937_64 random(seed);
  dsp::RhythmModule& rolled = result.rhythm.modules[static_cast<std::size_t>(index)];
  rolled.note_direction = static_cast<dsp::NoteDirection>(random() % kNoteDirections);
  rolled.octaves = static_cast<std::uint8_t>(1 + random() % kArpOctaves);
  rolled.gate = kGateBase + kGateSpan * UnitDraw(random);
  rolled.swing = kSwingSpan * UnitDraw(random);
  // Only steps up to the module's length are rolled, capped at kRhythmStepCount. As in sequences,
  // the first step always plays.
  const int length = std::min<int>(rolled.length, dsp::kRhythmStepCount);
  for (int i = 0; i < length; ++i) {
    dsp::RhythmStep& step = rolled.step[static_cast<std::size_t>(i)];
    step.enabled = i == 0 || UnitDraw(random) > kStepChance;
    step.value = kArpValueBase + kArpValueSpan * UnitDraw(random);
  }
  return result;
}

}  // namespace vantorel::desktop::panel_random
