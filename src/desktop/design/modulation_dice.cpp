/*
 * Adds one or two new modulation routes to a patch, and draws fresh settings for the routes it may
 * replace, from a seed. ActiveSources and ActiveTargets pick what is sounding and unlocked.
 * CandidatePairs crosses them into source-target pairs that no assigned route already joins.
 * GetSlotUse sorts each route slot as Free, Reroll or Keep. A slot whose index an expression reads
 * through a Sent instruction, or that is random-locked, is always kept. CanRollMatrix answers
 * whether RollMatrix would change anything, using the same lock check, slot sort and candidate
 * list.
 */
#include "desktop/design/modulation_dice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "desktop/design/design_random.h"
#include "desktop/design/source_presence.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "dsp/control_access.h"
#include "dsp/expression_program.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop::modulation_dice {

namespace {

// An LFO counts as a modulation source only when its depth control reads above this threshold.
constexpr float kLfoActiveDepth = 0.001f;
constexpr dsp::ControlId kLfo1Depth{155};
constexpr dsp::ControlId kLfo2Depth{157};
constexpr dsp::ControlId kWarmth{176};
constexpr dsp::ControlId kSaturation{141};
constexpr dsp::ControlId kChorus{143};
constexpr dsp::ControlId kChorusDepth{145};
constexpr dsp::ControlId kDelay{146};
constexpr dsp::ControlId kFeedback{148};
constexpr dsp::ControlId kSpace{149};
constexpr dsp::ControlId kReverbSize{150};
constexpr dsp::ControlId kDamping{152};

// A rolled depth has magnitude kDepthBase + kDepthSpan × a unit draw, so a draw of 0.5 gives
// 0.395. Slew is built the same way from its own pair.
constexpr float kDepthBase = 0.12f;
constexpr float kDepthSpan = 0.55f;
constexpr float kSlewBase = 0.005f;
constexpr float kSlewSpan = 0.08f;

// One source-target pairing that a rolled route may take.
struct Candidate {
  dsp::ModSourceKind source;
  dsp::ControlId target;
};

// The colour controls of each sounding source: what gives the source its character.
std::span<const dsp::ControlId> ColourControls(std::size_t source) {
  static constexpr std::array<dsp::ControlId, 2> kSubtractive = {dsp::ControlId{7},
                                                                 dsp::ControlId{8}};
  static constexpr std::array<dsp::ControlId, 4> kFm = {dsp::ControlId{19}, dsp::ControlId{26},
                                                        dsp::ControlId{33}, dsp::ControlId{40}};
  static constexpr std::array<dsp::ControlId, 3> kAdditive = {
      dsp::ControlId{59}, dsp::ControlId{60}, dsp::ControlId{62}};
  static constexpr std::array<dsp::ControlId, 1> kWavetable = {dsp::ControlId{203}};
  // Index 3 and any unlisted index yield an empty span, so such a source adds only its filter
  // controls.
  switch (source) {
    case 0:
      return kSubtractive;
    case 1:
      return kFm;
    case 2:
      return kAdditive;
    case 4:
      return kWavetable;
    default:
      return {};
  }
}

bool MatrixLocked(const dsp::Patch& patch) {
  constexpr auto kPanel = dsp::RandomPanel::Modulation;
  // The matrix counts as locked by its own panel flag or by a lock it inherits.
  return patch.lock.panel[static_cast<std::size_t>(kPanel)] ||
         dsp::PanelInheritedLock(patch, kPanel);
}

std::array<bool, dsp::kModRouteCount> ReferencedSlots(const dsp::Patch& patch) {
  std::array<bool, dsp::kModRouteCount> referenced{};
  for (const dsp::ModRoute& route : patch.mod.route) {
    const dsp::ExpressionProgram& program = route.expression;
    // The count is clamped so that no more than the instruction array holds is read.
    const int count = std::min<int>(program.count, dsp::kMaxExpressionInstructions);
    for (int i = 0; i < count; ++i) {
      const dsp::ExprInstruction& instruction = program.instructions[i];
      if (instruction.opcode != dsp::ExprOpcode::Sent) continue;
      const float slot = instruction.value;
      // Only a whole, in-range operand names a slot; anything else reads nothing.
      if (std::isfinite(slot) && slot == std::floor(slot) && slot >= 0.0f &&
          slot < static_cast<float>(dsp::kModRouteCount))
        referenced[static_cast<std::size_t>(slot)] = true;
    }
  }
  return referenced;
}

std::vector<Candidate> CandidatePairs(const dsp::Patch& patch) {
  // Pairs come target by target, each target with every active source. A pair already joined by an
  // assigned route is left out, so a roll never duplicates a route.
  const std::vector<dsp::ModSourceKind> sources = ActiveSources(patch);
  std::vector<Candidate> pairs;
  for (const dsp::ControlId target : ActiveTargets(patch)) {
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(target);
    if (descriptor == nullptr || !descriptor->learnable) continue;
    for (const dsp::ModSourceKind source : sources) {
      const bool taken = std::any_of(
          patch.mod.route.begin(), patch.mod.route.end(), [&](const dsp::ModRoute& route) {
            return route.Assigned() && route.source == source && route.destination == target;
          });
      if (!taken) pairs.push_back({source, target});
    }
  }
  return pairs;
}

// A uniform whole number in [0, max]: the fewest low bits that can hold max, drawn again while
// the result lies above it, so every value is equally likely.
std::uint64_t UniformUpTo(std::mt19937_64& random, std::uint64_t max) {
  // Smearing the high bit down fills every lower bit. For max 5 (binary 101) the mask is 7, so 6
  // and 7 are drawn again. A max of 0 gives mask 0 and always 0.
  std::uint64_t mask = max;
  for (int shift = 1; shift < 64; shift *= 2) mask |= mask >> shift;
  std::uint64_t value = random() & mask;
  while (value > max) value = random() & mask;
  return value;
}

}  // namespace

std::vector<dsp::ModSourceKind> ActiveSources(const dsp::Patch& patch) {
  std::vector<dsp::ModSourceKind> sources = {
      dsp::ModSourceKind::Envelope, dsp::ModSourceKind::Velocity, dsp::ModSourceKind::Random};
  if (dsp::ReadControl(patch, kLfo1Depth) > kLfoActiveDepth)
    sources.push_back(dsp::ModSourceKind::Lfo1);
  if (dsp::ReadControl(patch, kLfo2Depth) > kLfoActiveDepth)
    sources.push_back(dsp::ModSourceKind::Lfo2);
  return sources;
}

std::vector<dsp::ControlId> ActiveTargets(const dsp::Patch& patch) {
  std::vector<dsp::ControlId> targets;
  const auto add = [&](dsp::ControlId id) {
    // Locked controls are skipped, and an id already listed is not added twice.
    if (dsp::IsRandomLocked(patch, id)) return;
    if (std::find(targets.begin(), targets.end(), id) == targets.end()) targets.push_back(id);
  };
  for (const std::size_t source : dsp::kActiveSourceIndices) {
    if (!woven::Present(patch, source)) continue;
    const dsp::EngineMix& mix = patch.mix.engine[source];
    if (!mix.enabled) continue;
    if (mix.filter_enabled) {
      // A filtered source contributes its cutoff id and the id right after it.
      const dsp::ControlId cutoff = performance::kFilterStarts[source];
      add(cutoff);
      add(static_cast<dsp::ControlId>(cutoff + 1));
    }
    for (const dsp::ControlId id : ColourControls(source)) add(id);
  }
  // Warmth and brightness are targets whenever they are not locked. Effect controls join only
  // while their effect is enabled and, for chorus, delay and reverb, its amount reads above zero.
  add(kWarmth);
  add(dsp::kControlBright);
  if (patch.fx.saturation_enabled) add(kSaturation);
  if (patch.fx.chorus_enabled && dsp::ReadControl(patch, kChorus) > 0.0f) add(kChorusDepth);
  if (patch.fx.delay_enabled && dsp::ReadControl(patch, kDelay) > 0.0f) add(kFeedback);
  if (patch.fx.reverb_enabled && dsp::ReadControl(patch, kSpace) > 0.0f) {
    add(kReverbSize);
    add(kDamping);
  }
  return targets;
}

bool IsReferenced(const dsp::Patch& patch, std::size_t index) {
  return index < dsp::kModRouteCount && ReferencedSlots(patch)[index];
}

SlotUse GetSlotUse(const dsp::Patch& patch, const dsp::ModRoute& route, bool referenced) {
  if (referenced || route.random_locked) return SlotUse::Keep;
  // An assigned route is rerolled only when it is enabled and driven by neither MIDI CC nor an
  // expression. Its expression text must also be empty, and its destination must not be locked.
  // Every other assigned route is kept.
  if (!route.Assigned()) return SlotUse::Free;
  const bool rerollable = route.enabled && route.source != dsp::ModSourceKind::MidiCc &&
                          route.source != dsp::ModSourceKind::Expression &&
                          route.expression.text[0] == '\0' &&
                          !dsp::IsRandomLocked(patch, route.destination);
  return rerollable ? SlotUse::Reroll : SlotUse::Keep;
}

bool CanRollMatrix(const dsp::Patch& patch) {
  if (MatrixLocked(patch)) return false;
  const auto referenced = ReferencedSlots(patch);
  bool any_free = false;
  for (std::size_t i = 0; i < dsp::kModRouteCount; ++i) {
    const SlotUse use = GetSlotUse(patch, patch.mod.route[i], referenced[i]);
    if (use == SlotUse::Reroll) return true;
    any_free = any_free || use == SlotUse::Free;
  }
  // With nothing to reroll, a roll needs both a free slot and an unused pair.
  return any_free && !CandidatePairs(patch).empty();
}

void RollMatrix(dsp::Patch& patch, std::uint64_t seed) {
  if (MatrixLocked(patch)) return;
  const auto referenced = ReferencedSlots(patch);
  std::vector<std::size_t> free_slots;
  std::vector<std::size_t> reroll_slots;
  for (std::size_t i = 0; i < dsp::kModRouteCount; ++i) {
    const SlotUse use = GetSlotUse(patch, patch.mod.route[i], referenced[i]);
    if (use == SlotUse::Free) free_slots.push_back(i);
    if (use == SlotUse::Reroll) reroll_slots.push_back(i);
  }
  // Only kept slots remain, so the patch is left untouched and no draw is made.
  if (free_slots.empty() && reroll_slots.empty()) return;

  std::vector<Candidate> candidates = CandidatePairs(patch);
  std::mt19937_64 random(seed);
  const std::size_t n = candidates.size();
  // Fisher-Yates: position i swaps with i + j, with j uniform in [0, n-1-i]. For n = 3 the draws
  // span [0, 2] and then [0, 1]. Fewer than two candidates are left in order.
  for (std::size_t i = 0; n >= 2 && i + 1 < n; ++i) {
    const std::size_t j = static_cast<std::size_t>(UniformUpTo(random, n - 1 - i));
    if (j != 0) std::swap(candidates[i], candidates[i + j]);
  }
  // The low bit picks one or two new routes, further capped by free slots and candidates.
  const std::size_t wanted = static_cast<std::size_t>(random() & 1u) + 1;
  const std::size_t added = std::min({wanted, free_slots.size(), candidates.size()});

  const auto roll = [&](dsp::ModRoute& route) {
    route.enabled = true;
    // When the candidates run out, a rerolled route keeps its source and destination and only its
    // depth, sign and slew are drawn again.
    if (!candidates.empty()) {
      route.source = candidates.back().source;
      route.destination = candidates.back().target;
      candidates.pop_back();
    }
    const float magnitude = kDepthBase + kDepthSpan * UnitDraw(random);
    route.depth = (random() & 1u) != 0 ? magnitude : -magnitude;
    // Slew is redrawn only when slew_division is 0; otherwise the existing slew stays.
    if (route.slew_division == 0) route.slew = kSlewBase + kSlewSpan * UnitDraw(random);
  };
  // Free slots draw their pairs first, so reroll slots take what remains. The order of draws fixes
  // what a given seed produces.
  for (std::size_t i = 0; i < added; ++i) roll(patch.mod.route[free_slots[i]]);
  for (const std::size_t slot : reroll_slots) roll(patch.mod.route[slot]);
}

}  // namespace vantorel::desktop::modulation_dice
