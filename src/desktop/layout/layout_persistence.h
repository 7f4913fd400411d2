#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>

#include "desktop/layout/layout_document.h"

// The musician's placements of editor elements, one record per element identity key, and the
// element layout preference file that keeps them ("element-layout-v1.txt", one line an element)
// beside the items file of the layout document.
namespace vantorel::desktop {

struct LayoutAdjustment {
  // Plain: x and y are offsets from the element's baseline position as fractions of its identity
  // parent's width and height; w and h are factors of the baseline size.
  // Source-relative: x and w are fractions of the identity parent's width from its left edge;
  // y is the top in pixels below the element's source origin; h is the height in pixels.
  float x = 0.0f;
  float y = 0.0f;
  float w = 1.0f;
  float h = 1.0f;
  bool sourceRelative = false;
  // The element's composition version when the adjustment was made or migrated; 0 for none.
  std::int32_t compositionVersion = 0;

  bool operator==(const LayoutAdjustment&) const = default;
};

// Ordered by the framework's string comparison (by code point).
using LayoutAdjustments = std::map<juce::String, LayoutAdjustment>;

// Ranges a stored adjustment is clamped into when read from the preference file.
inline constexpr float kAdjustmentMaxX = 2.0f;
inline constexpr float kAdjustmentMaxY = 20000.0f;
inline constexpr float kAdjustmentMinSize = 0.001f;
inline constexpr float kAdjustmentMaxFactor = 10.0f;
inline constexpr float kAdjustmentMaxPixels = 20000.0f;

// A layout file is stricter than the preference file: a plain vertical offset stays within two
// identity-parent heights, and composition versions stop at 10,000.
inline constexpr float kAdjustmentMaxPlainY = 2.0f;
inline constexpr std::int32_t kAdjustmentMaxCompositionVersion = 10000;

// The adjustment brought into the ranges a layout file accepts, so that one odd placement can
// never make every later layout save fail; nothing when a value is not a finite number.
std::optional<LayoutAdjustment> StorableAdjustment(const LayoutAdjustment& a);

// Both preference texts at once, and the adjustments they were made from, so that a save can
// tell whether anything changed since the last one.
struct LayoutPersistenceSnapshot {
  std::string itemsText;        // LayoutDocument::Write of the document
  std::string adjustmentsText;  // one line per adjustment, LF line endings
  LayoutAdjustments adjustments;

  // Texts byte for byte, and every adjustment field exactly.
  bool operator==(const LayoutPersistenceSnapshot& other) const;
};

namespace LayoutPersistence {

LayoutPersistenceSnapshot Encode(const LayoutDocument& document,
                                 const LayoutAdjustments& adjustments);

// Reads adjustment lines. Never fails: bad lines are skipped, values are clamped into range, and
// the last line of a key wins.
LayoutAdjustments ReadAdjustments(std::istream& in);

// The two preference files read as the editor starts: a file that is missing or unreadable reads
// as empty (no adjustments, the empty document).
LayoutAdjustments ReadAdjustmentsFile(const juce::File& file);
LayoutDocument ReadItemsFile(const juce::File& itemsFile);

// Saves both texts of `snapshot`: the items text into the items file beside `file`, with CR LF
// line endings, and the adjustment lines into `file` unchanged. Both are written even when only
// one changed, so that two editors open at once never leave one's items beside the other's
// adjustments. Each file is replaced whole or not at all, so a crash or a full disk never leaves
// half a file. True when both writes succeeded; the caller keeps what it saved last otherwise,
// so that the next save tries again.
bool Save(const juce::File& file, const LayoutPersistenceSnapshot& snapshot);

// Copies adjustment lines into a backup beside `file` before an automatic change. A name that is
// taken gets the first free numbered variant ("name(2).txt"), so no backup is overwritten. CR LF
// line endings; replaced whole or not at all. False when it could not be written.
bool WriteBackup(const juce::File& file, const juce::String& name,
                 const std::string& adjustmentsText);

}  // namespace LayoutPersistence

}  // namespace vantorel::desktop
