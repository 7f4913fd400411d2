/*
 * Rewrites saved placements of the FM rack's cards to fit its current arrangement, then snaps
 * nearly aligned cards onto shared columns. Both entry points collect the showing source-utilities
 * panels and look up sibling cards under each panel's key prefix. ApplySavedLayoutPolicy converts
 * the panel's placement, moves a level-and-sends placement over from the older key, and then runs
 * the same alignment that AlignFinalColumns runs alone. The backup callback fires at most once per
 * call, before the first conversion or move.
 */
#include "desktop/layout/fm_layout_policy.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop::fm {

namespace {

constexpr float kUtilitiesAboveFilter = 84.0f;
constexpr float kUtilitiesTopMinimum = 216.0f;
constexpr float kUtilitiesHeight = 72.0f;
constexpr float kLevelGap = 12.0f;
constexpr float kLevelHeightOnMove = 100.0f;
constexpr float kLevelMinimumHeight = 112.0f;
constexpr float kMoveTolerance = 0.02f;
constexpr float kAlignTolerance = 0.02f;
// Version 1 marks a converted or moved placement and version 2 an aligned one; alignment skips
// followers above 1, so later runs here leave a snapped follower alone.
constexpr int kConvertedVersion = 1;
constexpr int kAlignedVersion = 2;

// The panel's key up to and including its last slash: the prefix of its sibling cards.
juce::String SiblingPrefix(const std::string& key) {
  // For "a/b/fm-source-utilities" this gives "a/b/"; a key without a slash gives the empty prefix,
  // so siblings are looked up by their bare ids.
  const auto slash = key.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : key.substr(0, slash + 1);
  return juce::String::fromUTF8(prefix.data(), static_cast<int>(prefix.size()));
}

LayoutAdjustment* Find(LayoutAdjustments& adjustments, const juce::String& key) {
  const auto found = adjustments.find(key);
  return found == adjustments.end() ? nullptr : &found->second;
}

LayoutAdjustment* SourceRelative(LayoutAdjustments& adjustments, const juce::String& key) {
  auto* a = Find(adjustments, key);
  // Any adjustment that is not source-relative is treated as absent.
  return a != nullptr && a->sourceRelative ? a : nullptr;
}

using PanelList = std::vector<std::pair<std::string, juce::Component*>>;

// Source-utilities panels of the index in key order, with their keys, that show on screen.
PanelList Panels(LayoutIdentityRegistry& registry) {
  PanelList panels;
  for (const auto& [key, pointer] : registry.index) {
    auto* c = pointer.getComponent();
    if (c != nullptr && c->getComponentID() == kSourceUtilitiesId && c->isShowing())
      panels.emplace_back(key, c);
  }
  return panels;
}

bool AlignColumnsOf(LayoutAdjustments& adjustments, const PanelList& panels);

}  // namespace

bool ApplySavedLayoutPolicy(LayoutAdjustmentPolicyContext& context) {
  if (context.registry == nullptr || context.adjustments == nullptr) return false;
  auto& adjustments = *context.adjustments;
  bool changed = false;
  // Runs only while nothing has changed yet, so the backup is taken once and before the first
  // rewrite.
  const auto backupOnce = [&] {
    if (!changed && context.backup) context.backup(kElementLayoutBeforeFmArrangeDoneFileName);
  };
  const auto forget = [&](const juce::String& key) {
    if (context.forget) context.forget(key);
  };

  // One look at the index serves both passes: each shown panel asks the display server.
  const PanelList panels = Panels(*context.registry);
  for (const auto& [keyBytes, panel] : panels) {
    // A panel without width has no size to scale the saved width by.
    if (panel->getWidth() <= 0) continue;
    const juce::String key =
        juce::String::fromUTF8(keyBytes.data(), static_cast<int>(keyBytes.size()));
    const juce::String prefix = SiblingPrefix(keyBytes);
    const LayoutAdjustment* filterPointer = SourceRelative(adjustments, prefix + kFilterId);
    if (filterPointer == nullptr) continue;
    const LayoutAdjustment filter = *filterPointer;

    if (auto* s = Find(adjustments, key); s != nullptr && !s->sourceRelative) {
      backupOnce();
      const auto* parent = panel->getParentComponent();
      // At least 1 so the division never divides by zero; a panel without a parent divides by 1.
      const float pw = static_cast<float>(std::max(parent != nullptr ? parent->getWidth() : 1, 1));
      s->x = s->x + static_cast<float>(panel->getX()) / pw;
      // A filter at 400 gives 316; a filter at 250 gives 166, which is raised to 216.
      s->y = std::max(filter.y - kUtilitiesAboveFilter, kUtilitiesTopMinimum);
      s->w = s->w * static_cast<float>(panel->getWidth()) / pw;
      s->h = kUtilitiesHeight;
      s->sourceRelative = true;
      s->compositionVersion = kConvertedVersion;
      forget(key);
      changed = true;
    }

    const juce::String olderKey = prefix + kOlderLevelAndSendsId;
    const juce::String levelKey = prefix + kLevelAndSendsId;
    const auto* older = Find(adjustments, olderKey);
    auto* level = Find(adjustments, levelKey);
    // Moves only a source-relative older card lying below the filter's bottom and within 0.02 of
    // the filter's left edge and width, and only into a level card never composed (version 0).
    if (older != nullptr && level != nullptr && older->sourceRelative &&
        level->compositionVersion == 0 && older->y > filter.y + filter.h &&
        std::abs(older->x - filter.x) < kMoveTolerance &&
        std::abs(older->w - filter.w) < kMoveTolerance) {
      backupOnce();
      LayoutAdjustment moved;
      moved.x = older->x;
      moved.y = filter.y + filter.h + kLevelGap;
      moved.w = older->w;
      moved.h = std::max(older->h, kLevelHeightOnMove);
      moved.sourceRelative = true;
      moved.compositionVersion = kConvertedVersion;
      *level = moved;
      // With the older entry gone, a later run finds nothing to move.
      adjustments.erase(olderKey);
      forget(olderKey);
      forget(levelKey);
      changed = true;
    }
  }

  // Alignment comes first so that it always runs; with `changed` first, the short-circuit would
  // skip it.
  return AlignColumnsOf(adjustments, panels) || changed;
}

bool AlignFinalColumns(LayoutAdjustmentPolicyContext& context) {
  if (context.registry == nullptr || context.adjustments == nullptr) return false;
  return AlignColumnsOf(*context.adjustments, Panels(*context.registry));
}

namespace {

bool AlignColumnsOf(LayoutAdjustments& adjustments, const PanelList& panels) {
  // Each pair is a leader and a follower that takes the leader's left edge and width.
  static constexpr std::pair<const char*, const char*> kPairs[] = {
      {kOperator1Id, kOperator3Id},        {kOperator2Id, kOperator4Id},
      {kFilterId, kSourceUtilitiesId},     {kFilterId, kLevelAndSendsId},
      {kAmpEnvelopeId, kFilterEnvelopeId},
  };
  bool changed = false;
  for (const auto& [keyBytes, panel] : panels) {
    const juce::String prefix = SiblingPrefix(keyBytes);
    for (const auto& [leaderId, followerId] : kPairs) {
      const auto* leader = SourceRelative(adjustments, prefix + leaderId);
      auto* follower = SourceRelative(adjustments, prefix + followerId);
      if (leader == nullptr || follower == nullptr || follower->compositionVersion > 1) continue;
      // A follower further than 0.02 from its leader in left edge or width keeps its own column.
      if (std::abs(leader->x - follower->x) > kAlignTolerance ||
          std::abs(leader->w - follower->w) > kAlignTolerance)
        continue;
      follower->x = leader->x;
      follower->w = leader->w;
      follower->compositionVersion = kAlignedVersion;
      changed = true;
    }
    // For example, a level card moved in at 100 high is raised here to 112.
    if (auto* level = SourceRelative(adjustments, prefix + kLevelAndSendsId);
        level != nullptr && level->h < kLevelMinimumHeight) {
      level->h = kLevelMinimumHeight;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

}  // namespace vantorel::desktop::fm
