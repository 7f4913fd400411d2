/*
 * Reads and writes the items text and computes the new bounds of a dragged multiple selection.
 * Read takes the header, then dispatches each line by its first character to a label,
 * removed-element or group reader. Each reader drops a line it cannot parse and clamps values into
 * range. Write mirrors that format and shortens or drops items so that the reader accepts every
 * line. TransformLayoutSelection splits the items into horizontal and vertical spans, moves or
 * scales each axis on its own and joins the results.
 */
#include "desktop/layout/layout_document.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "core/number_text.h"
#include "desktop/layout/layout_text.h"

namespace vantorel::desktop {
namespace {

constexpr float kLabelMinSize = 0.01f;
// Nine significant digits give every float back exactly.
constexpr int kFloatDigits = 9;

void ReadLabelLine(std::istream& line, LayoutDocument& document) {
  std::string key, parent, text;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  if (!ReadLayoutQuoted(line, key) || !ReadLayoutQuoted(line, parent) ||
      !ReadLayoutQuoted(line, text) || !core::ReadNumberField(line, x) ||
      !core::ReadNumberField(line, y) || !core::ReadNumberField(line, width) ||
      !core::ReadNumberField(line, height))
    return;
  // Once the limit is reached, even a line that would replace an existing key is dropped.
  if (document.labels.size() >= kMaxLayoutLabels || parent.empty()) return;
  // A label belongs inside its parent: parent "rack/a" accepts key "rack/a/layout-label-3" and
  // nothing else.
  if (!key.starts_with(parent + kLayoutLabelInfix)) return;
  // One test covers all four: any NaN or infinity makes the sum non-finite, as does a sum of huge
  // values that overflows.
  if (!std::isfinite(x + y + width + height)) return;
  LayoutLabel label;
  label.parent = std::move(parent);
  label.text = LimitLayoutText(text);
  label.x = std::clamp(x, 0.0f, 1.0f);
  label.y = std::clamp(y, 0.0f, 1.0f);
  label.width = std::clamp(width, kLabelMinSize, 1.0f);
  label.height = std::clamp(height, kLabelMinSize, 1.0f);
  // A later line with the same key replaces the earlier one.
  document.labels.insert_or_assign(std::move(key), std::move(label));
}

void ReadDeletedLine(std::istream& line, LayoutDocument& document) {
  std::string key, description;
  if (!ReadLayoutQuoted(line, key) || !ReadLayoutQuoted(line, description)) return;
  if (key.empty() || document.deleted.size() >= kMaxLayoutDeleted) return;
  document.deleted.insert_or_assign(std::move(key), LimitLayoutText(description));
}

void ReadGroupLine(std::istream& line, LayoutDocument& document) {
  unsigned count = 0;
  if (!core::ReadNumberField(line, count)) return;
  if (count < 2 || count > kMaxLayoutGroupKeys || document.groups.size() >= kMaxLayoutGroups)
    return;
  std::set<std::string> keys;
  for (unsigned i = 0; i < count; ++i) {
    std::string key;
    // One unreadable or empty key drops the whole group line.
    if (!ReadLayoutQuoted(line, key) || key.empty()) return;
    keys.insert(std::move(key));
  }
  // Repeated keys collapse in the set, so "2" followed by the same key twice leaves one key, which
  // AddGroup refuses.
  document.AddGroup(std::move(keys));
}

// Reads the lines after the header into the document, skipping what it cannot use.
void ReadItemLines(std::istream& in, LayoutDocument& document) {
  std::string text;
  // Skipped lines count too, so at most 4096 lines after the header are looked at.
  for (std::size_t n = 0; n < kMaxLayoutItemsLines && std::getline(in, text); ++n) {
    std::istringstream line(text);
    // The classic locale keeps '.' as the decimal point whatever the user's locale is.
    line.imbue(std::locale::classic());
    char kind = 0;
    // A blank line has no kind character, and a line over the byte limit is ignored whole.
    if (!(line >> kind) || text.size() > kMaxLayoutItemsLineBytes) continue;
    switch (kind) {
      case 'L':
        ReadLabelLine(line, document);
        break;
      case 'D':
        ReadDeletedLine(line, document);
        break;
      case 'G':
        ReadGroupLine(line, document);
        break;
      default:
        break;
    }
  }
}

// N: the nearest integer, halves away from zero.
int Nearest(float value) {
  // 2.5 gives 3 and -2.5 gives -3.
  return static_cast<int>(std::lround(value));
}

// One axis of a selection: where each item starts and ends, its minimum size and its parent's
// extent along that axis.
struct Span {
  int start;
  int end;
  int minimum;
  int parentStart;
  int parentEnd;
};

std::vector<std::pair<int, int>> MoveAxis(const std::vector<Span>& spans, int delta) {
  // `largest` ends as the smallest room any item has toward its parent's far edge and `smallest`
  // as the tightest room toward the near edge; the million bounds only cap the shift.
  int largest = 1000000;
  int smallest = -1000000;
  for (const Span& s : spans) {
    largest = std::min(largest, s.parentEnd - s.end);
    smallest = std::max(smallest, s.parentStart - s.start);
  }
  // An item spanning 10 to 50 inside 0 to 100 allows shifts from -10 to 50, so a delta of 80
  // becomes 50; when some item already lies outside its parent the bounds cross and the selection
  // stays put.
  const int shift = largest < smallest ? 0 : std::clamp(delta, smallest, largest);
  std::vector<std::pair<int, int>> result;
  result.reserve(spans.size());
  for (const Span& s : spans) result.emplace_back(s.start + shift, s.end - s.start);
  return result;
}

std::vector<std::pair<int, int>> ScaleAxis(const std::vector<Span>& spans, int delta) {
  int origin = spans.front().start;
  int far = spans.front().end;
  for (const Span& s : spans) {
    origin = std::min(origin, s.start);
    far = std::max(far, s.end);
  }
  const float whole = static_cast<float>(far - origin);
  float lower = 0.0f;
  float upper = 1000.0f;
  for (const Span& s : spans) {
    const float size = static_cast<float>(s.end - s.start);
    // The factor must keep every item at its minimum size; an item already under its minimum gives
    // a bound of 1, so it cannot shrink further.
    lower = std::max(lower, std::min(size, static_cast<float>(s.minimum)) / std::max(size, 1.0f));
    // The scaled start, origin + factor * (start - origin), must not pass the parent's near edge,
    // and the scaled end must not pass its far edge.
    if (s.start > origin)
      lower = std::max(
          lower, static_cast<float>(s.parentStart - origin) / static_cast<float>(s.start - origin));
    upper = std::min(upper, static_cast<float>(s.parentEnd - origin) /
                                std::max(static_cast<float>(s.end - origin), 1.0f));
  }
  const float factor =
      lower > upper
          ? 1.0f
          : std::clamp((whole + static_cast<float>(delta)) / std::max(whole, 1.0f), lower, upper);
  std::vector<std::pair<int, int>> result;
  result.reserve(spans.size());
  for (const Span& s : spans) {
    const int start = Nearest(factor * static_cast<float>(s.start - origin));
    const int end = Nearest(factor * static_cast<float>(s.end - origin));
    // Start and end are rounded separately, so an item's end and a neighbour's start at the same
    // coordinate round alike and touching items stay touching.
    result.emplace_back(origin + start, end - start);
  }
  return result;
}

}  // namespace

LayoutLabel& LayoutLabel::operator=(LayoutLabel&& other) noexcept {
  parent = std::move(other.parent);
  text = std::move(other.text);
  // A moved-from string is only valid, not guaranteed empty, so both are cleared.
  other.parent.clear();
  other.text.clear();
  x = other.x;
  y = other.y;
  width = other.width;
  height = other.height;
  return *this;
}

bool LayoutDocument::AddGroup(std::set<std::string> keys) {
  if (keys.size() < 2) return false;
  std::vector<std::set<std::string>> kept;
  kept.reserve(groups.size() + 1);
  // Existing groups never share keys with one another, so one pass finds every group that touches
  // the new keys and no merge can create a further overlap.
  for (auto& group : groups) {
    const bool shares = std::any_of(group.begin(), group.end(),
                                    [&keys](const std::string& k) { return keys.contains(k); });
    if (shares)
      keys.merge(group);
    else
      kept.push_back(std::move(group));
  }
  kept.push_back(std::move(keys));
  groups = std::move(kept);
  return true;
}

std::size_t LayoutDocument::Write(std::ostream& out) const {
  // The reader skips a line longer than its limit, and escaping can make a line up to four times
  // the bytes it holds: whatever would not fit is shortened or left out here, so the writer never
  // produces a line the reader refuses.
  const auto fits = [](const std::string& line) { return line.size() <= kMaxLayoutItemsLineBytes; };
  const auto quoted = [](std::string_view bytes) {
    std::ostringstream field;
    WriteLayoutQuoted(field, bytes);
    return field.str();
  };
  std::size_t changed = 0;
  std::ostringstream text;
  text.imbue(std::locale::classic());
  // Nine digits let every float read back exactly.
  text << std::setprecision(kFloatDigits);
  text << kLayoutItemsWord << ' ' << kLayoutItemsVersion << ' ' << nextLabel << '\n';

  std::ostringstream numbers;
  numbers.imbue(std::locale::classic());
  numbers << std::setprecision(kFloatDigits);
  for (const auto& [key, label] : labels) {
    // Empties the buffer that is reused for each label.
    numbers.str({});
    numbers << ' ' << label.x << ' ' << label.y << ' ' << label.width << ' ' << label.height;
    const std::string head = "L " + quoted(key) + ' ' + quoted(label.parent) + ' ';
    std::string line = head + quoted(label.text) + numbers.str();
    if (!fits(line)) {
      ++changed;
      // A label whose key or parent alone overflows the line is still too long after shortening
      // and is left out; either way it is counted once.
      line = head + quoted(LimitLayoutText(label.text)) + numbers.str();
      if (!fits(line)) continue;
    }
    text << line << '\n';
  }
  for (const auto& [key, description] : deleted) {
    const std::string head = "D " + quoted(key) + ' ';
    std::string line = head + quoted(description);
    if (!fits(line)) {
      ++changed;
      line = head + quoted(LimitLayoutText(description));
      if (!fits(line)) continue;
    }
    text << line << '\n';
  }
  for (const auto& group : groups) {
    // Room for "G ", the count of at most kMaxLayoutGroupKeys and the keys.
    const std::size_t room =
        kMaxLayoutItemsLineBytes - 2 - std::to_string(kMaxLayoutGroupKeys).size();
    std::string keys;
    std::size_t count = 0;
    for (const auto& key : group) {
      const std::string field = ' ' + quoted(key);
      // A key that does not fit is skipped and counted, and the loop goes on, so a shorter key
      // later in the group may still fit.
      if (count == kMaxLayoutGroupKeys || keys.size() + field.size() > room) {
        ++changed;
        continue;
      }
      keys += field;
      ++count;
    }
    // A group left with fewer than two keys is dropped, and the keys it kept are counted as well.
    if (count < 2) {
      changed += count;
      continue;
    }
    text << "G " << count << keys << '\n';
  }
  // The whole text is built first and reaches `out` in one write.
  out << text.str();
  return changed;
}

std::optional<std::uint32_t> ReadLayoutItemsHeader(std::istream& in) {
  in.imbue(std::locale::classic());
  std::string word;
  int version = 0;
  std::uint32_t next = 0;
  if (!(in >> word) || !core::ReadNumberField(in, version) || !core::ReadNumberField(in, next))
    return std::nullopt;
  if (word != kLayoutItemsWord || version != kLayoutItemsVersion) return std::nullopt;
  return next;
}

LayoutDocument LayoutDocument::Read(std::istream& in) {
  LayoutDocument document;
  const std::optional<std::uint32_t> next = ReadLayoutItemsHeader(in);
  // With a bad header the lines are not read, and the document stays empty with nextLabel 1.
  if (!next) return document;
  // A read value of 0 becomes 1, and 2,000,000 becomes 1,000,000.
  document.nextLabel = std::clamp<std::uint32_t>(*next, 1, kMaxLayoutNextLabel);
  ReadItemLines(in, document);
  return document;
}

std::vector<juce::Rectangle<int>> TransformLayoutSelection(
    const std::vector<LayoutSelectionItem>& items, int dx, int dy, bool scale) {
  std::vector<juce::Rectangle<int>> result;
  if (items.empty()) return result;
  std::vector<Span> horizontal, vertical;
  horizontal.reserve(items.size());
  vertical.reserve(items.size());
  for (const LayoutSelectionItem& item : items) {
    horizontal.push_back({item.bounds.getX(), item.bounds.getRight(), item.minimumWidth,
                          item.parentArea.getX(), item.parentArea.getRight()});
    vertical.push_back({item.bounds.getY(), item.bounds.getBottom(), item.minimumHeight,
                        item.parentArea.getY(), item.parentArea.getBottom()});
  }
  const auto xs = scale ? ScaleAxis(horizontal, dx) : MoveAxis(horizontal, dx);
  const auto ys = scale ? ScaleAxis(vertical, dy) : MoveAxis(vertical, dy);
  result.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    result.emplace_back(xs[i].first, ys[i].first, xs[i].second, ys[i].second);
  return result;
}

}  // namespace vantorel::desktop
