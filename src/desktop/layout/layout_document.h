#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// What the element layout keeps besides per-element placements: the musician's free text labels,
// the elements removed from the layout and the groups that select and move together, and the
// small line-oriented text ("VANTOREL_LAYOUT_ITEMS 1 ...") they are stored in, both as a
// preference file and inside layout files and undo snapshots. Also the geometry that moves or
// scales a multiple selection.
namespace vantorel::desktop {

inline constexpr const char* kLayoutItemsWord = "VANTOREL_LAYOUT_ITEMS";
inline constexpr int kLayoutItemsVersion = 1;
// A label's key is its parent's key, this infix and a suffix (the editor uses nextLabel).
inline constexpr const char* kLayoutLabelInfix = "/layout-label-";

// Limits a stored document keeps; reading drops whatever goes beyond them.
inline constexpr std::size_t kMaxLayoutLabels = 512;
inline constexpr std::size_t kMaxLayoutDeleted = 2048;
inline constexpr std::size_t kMaxLayoutGroups = 512;
inline constexpr std::size_t kMaxLayoutGroupKeys = 512;
inline constexpr std::uint32_t kMaxLayoutNextLabel = 1000000;
inline constexpr std::size_t kMaxLayoutItemsLines = 4096;
inline constexpr std::size_t kMaxLayoutItemsLineBytes = 16384;

struct LayoutLabel {
  std::string parent;  // key of the element the label is placed in
  std::string text;    // the caption, at most kLayoutTextLimit bytes once stored
  // Left and top edge as fractions of the parent's width and height (0 to 1), and the size as
  // fractions of it (0.01 to 1).
  float x = 0.1f;
  float y = 0.1f;
  float width = 0.22f;
  float height = 0.07f;

  LayoutLabel() = default;
  LayoutLabel(const LayoutLabel&) = default;
  LayoutLabel(LayoutLabel&&) = default;
  LayoutLabel& operator=(const LayoutLabel&) = default;
  // Moves both strings, leaving the source's empty, and copies the numbers.
  LayoutLabel& operator=(LayoutLabel&& other) noexcept;
  bool operator==(const LayoutLabel&) const = default;
};

struct LayoutDocument {
  // Keys are layout identity keys as UTF-8 bytes, ordered byte-wise.
  std::map<std::string, LayoutLabel> labels;   // by the label's own key
  std::map<std::string, std::string> deleted;  // element key to its description
  std::vector<std::set<std::string>> groups;   // each at least two keys; no key in two
  std::uint32_t nextLabel = 1;                 // 1 to 1,000,000 once read

  // Adds the keys as one group, merging every group that shares a key with it; the merged group
  // goes to the end of the list. False, and nothing changes, for fewer than two keys.
  bool AddGroup(std::set<std::string> keys);

  // Writes the items text and returns how many items (labels, removed elements, group members)
  // it had to shorten or leave out so that every line stays within what the reader takes: a key
  // or text far too long, or full of bytes that are escaped, and a group beyond its size limit.
  std::size_t Write(std::ostream& out) const;
  // Reads an items text. Never fails: a bad header gives the empty document, a bad line is
  // skipped, and values are clamped into their ranges.
  static LayoutDocument Read(std::istream& in);

  bool operator==(const LayoutDocument&) const = default;
};

// Reads the start of an items text: the word, the version and the label number. Gives the
// label number as read when the word and version are this format's, nothing otherwise.
std::optional<std::uint32_t> ReadLayoutItemsHeader(std::istream& in);

// One selected element as a drag of the selection sees it, in editor coordinates.
struct LayoutSelectionItem {
  juce::Rectangle<int> bounds;      // at the start of the drag
  juce::Rectangle<int> parentArea;  // the element must stay inside it
  std::int32_t minimumWidth = 40;
  std::int32_t minimumHeight = 32;
};

// The new bounds of every item, in item order, when the selection is moved by (dx, dy) or, with
// `scale`, scaled by dragging its bottom-right corner by (dx, dy). Every item stays inside its
// parent area and above its minimum size on every axis where all of them can; on an axis where
// they cannot, the selection keeps its place or size.
std::vector<juce::Rectangle<int>> TransformLayoutSelection(
    const std::vector<LayoutSelectionItem>& items, int dx, int dy, bool scale);

}  // namespace vantorel::desktop
