/*
 * Keeps two string-keyed maps, one of sizes and one of fold states, and moves them between three
 * forms: lookups with fallbacks, a whitespace-separated text form of S and F records, and an XML
 * element of Size and Fold children. ReadPreferences, Restore and the direct setters all store
 * through SetSize or SetFold, so WorkbenchKeyStorable filters what they bring in, while
 * MigrateSize and InheritFold write the maps directly. Text sizes are clamped by ClampStoredSize
 * and XML sizes by ClampRestoredSize. Restore replaces the whole state, but ReadPreferences only
 * adds to it. Both writers emit sizes first, then folds, each in the maps' key order.
 */
#include "desktop/workbench/workbench_layout_state.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/number_text.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

// Each text record opens with one of these tags: S is followed by a quoted key and two integers, F
// by a quoted key and one integer.
constexpr char kSizeTag = 'S';
constexpr char kFoldTag = 'F';

// The clamp happens in long long before narrowing, so 5000000000 with a high of 2400 becomes 2400
// rather than a wrapped int32.
std::int32_t Clamp(long long value, std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::clamp<long long>(value, low, high));
}

// Undoes QuoteWorkbenchKey: a backslash makes the next character literal, so the text "a\"b" gives
// the key a"b. It fails if the opening quote is missing or the stream ends before the closing
// quote.
bool ReadQuoted(std::istream& in, std::string& key) {
  in >> std::ws;
  if (in.get() != '"') return false;
  key.clear();
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '"') return true;
    if (c == '\\') {
      c = in.get();
      // A backslash as the last character leaves the key unterminated, so the read fails.
      if (c == std::char_traits<char>::eof()) return false;
    }
    key.push_back(static_cast<char>(c));
  }
  return false;
}

bool ReadInteger(std::istream& in, long long& value) {
  return static_cast<bool>(core::ReadNumberField(in, value));
}

}  // namespace

// Height can never be 0 here: (0, 0) gives (0, 32), and (3000, 3000) gives (2400, 2400).
WorkbenchSize ClampStoredSize(long long w, long long h) {
  return {Clamp(w, 0, kWorkbenchMaxSide), Clamp(h, kWorkbenchMinHeight, kWorkbenchMaxSide)};
}

// Unlike ClampStoredSize, h = 0 stays 0, but a negative height still rises to the minimum: (-5,
// -5) gives (0, 32).
WorkbenchSize ClampRestoredSize(long long w, long long h) {
  return {Clamp(w, 0, kWorkbenchMaxSide),
          h == 0 ? 0 : Clamp(h, kWorkbenchMinHeight, kWorkbenchMaxSide)};
}

// Examples: "0/osc/a" is refused, while "0/fx-delay/a" and "1/osc/a" are both accepted.
bool WorkbenchKeyStorable(const std::string& key) {
  return !key.starts_with("0/") || key.starts_with("0/fx-");
}

// A missing key returns the fallback and inserts nothing.
WorkbenchSize WorkbenchLayoutState::size(const std::string& key, WorkbenchSize fallback) const {
  const auto found = sizes_.find(key);
  return found == sizes_.end() ? fallback : found->second;
}

bool WorkbenchLayoutState::HasSize(const std::string& key) const {
  return sizes_.contains(key);
}

// A refused key is dropped silently, so a later size() call returns the fallback for it.
void WorkbenchLayoutState::SetSize(const std::string& key, WorkbenchSize value) {
  if (WorkbenchKeyStorable(key)) sizes_[key] = value;
}

bool WorkbenchLayoutState::Fold(const std::string& key, bool fallback) const {
  const auto found = folds_.find(key);
  return found == folds_.end() ? fallback : found->second;
}

void WorkbenchLayoutState::SetFold(const std::string& key, bool open) {
  if (WorkbenchKeyStorable(key)) folds_[key] = open;
}

// Only sizes go; fold states survive a reset.
void WorkbenchLayoutState::ResetSizes() {
  sizes_.clear();
}

// Records are separated only by whitespace, so a newline is not required between them. An end of
// stream where a tag is expected is the normal way out of the loop.
void WorkbenchLayoutState::ReadPreferences(std::istream& in) {
  for (;;) {
    in >> std::ws;
    const int tag = in.get();
    if (tag == std::char_traits<char>::eof()) return;
    std::string key;
    long long first = 0;
    // The key and first integer are read before the tag is checked, so an unknown tag still
    // consumes them before the early return.
    if (!ReadQuoted(in, key) || !ReadInteger(in, first)) return;
    if (tag == kSizeTag) {
      long long second = 0;
      if (!ReadInteger(in, second)) return;
      SetSize(key, ClampStoredSize(first, second));
    } else if (tag == kFoldTag) {
      // Any nonzero integer counts as open: F "g" 7 stores true.
      SetFold(key, first != 0);
    } else {
      return;
    }
  }
}

// Example: the key a"b\c becomes "a\"b\\c", and ReadQuoted turns that back into a"b\c.
std::string QuoteWorkbenchKey(const std::string& key) {
  std::string quoted = "\"";
  for (const char c : key) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// Output looks like S "1/osc/a" 200 96 and F "1/osc" 1, one record per line, with every size
// record before every fold record.
void WorkbenchLayoutState::WritePreferences(std::ostream& out) const {
  for (const auto& [key, value] : sizes_)
    out << kSizeTag << ' ' << QuoteWorkbenchKey(key) << ' ' << value.w << ' ' << value.h << '\n';
  for (const auto& [key, open] : folds_)
    out << kFoldTag << ' ' << QuoteWorkbenchKey(key) << ' ' << (open ? 1 : 0) << '\n';
}

std::unique_ptr<juce::XmlElement> WorkbenchLayoutState::Capture() const {
  // A layout holds thousands of entries at most, captured on every undo step: their names are
  // made once, not looked up in the framework's pool of names for each one.
  static const juce::Identifier kKey("key"), kW("w"), kH("h"), kOpen("open");
  // Every size becomes a Size child with key, w and h attributes, and every fold a Fold child with
  // key and open 0 or 1; Restore reads the same attribute names.
  auto element = std::make_unique<juce::XmlElement>(kWorkbenchElement);
  std::vector<std::unique_ptr<juce::XmlElement>> children;
  for (const auto& [key, value] : sizes_) {
    auto& child = children.emplace_back(std::make_unique<juce::XmlElement>(kWorkbenchSizeElement));
    child->setAttribute(kKey, juce::String::fromUTF8(key.c_str()));
    child->setAttribute(kW, value.w);
    child->setAttribute(kH, value.h);
  }
  for (const auto& [key, open] : folds_) {
    auto& child = children.emplace_back(std::make_unique<juce::XmlElement>(kWorkbenchFoldElement));
    child->setAttribute(kKey, juce::String::fromUTF8(key.c_str()));
    child->setAttribute(kOpen, open ? 1 : 0);
  }
  // Linked last first: the framework appends a child by walking the children before it.
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    element->prependChildElement(child->release());
  return element;
}

// Both maps are cleared first, so entries absent from the element are gone afterwards. Children
// with any other tag name are ignored.
void WorkbenchLayoutState::Restore(const juce::XmlElement& element) {
  sizes_.clear();
  folds_.clear();
  for (const auto* child : element.getChildIterator()) {
    const std::string key = child->getStringAttribute("key").toStdString();
    if (child->hasTagName(kWorkbenchSizeElement)) {
      // Layout files travel between users: a size is held to what the editor can show, so a
      // hostile or damaged value cannot overflow the arrangement's sums. It is read as the
      // layout file's check reads it, so a checked file applies the size checked.
      SetSize(key, ClampRestoredSize(ReadWholeAttribute(*child, "w", 0).value_or(0),
                                     ReadWholeAttribute(*child, "h", 0).value_or(0)));
    } else if (child->hasTagName(kWorkbenchFoldElement)) {
      // A missing open attribute reads as closed.
      SetFold(key, child->getBoolAttribute("open", false));
    }
  }
}

// Keys take the form "<layer>/<group>/<tile>": layer 2, old group "a", new group "b" and tile "t"
// move "2/a/t" to "2/b/t". The new entry is placed with try_emplace, not SetSize, so
// WorkbenchKeyStorable is not consulted.
void WorkbenchLayoutState::MigrateSize(int layer, const std::string& oldGroup,
                                       const std::string& newGroup, const std::string& tile) {
  const std::string prefix = std::to_string(layer) + "/";
  const auto found = sizes_.find(prefix + oldGroup + "/" + tile);
  if (found == sizes_.end()) return;
  const WorkbenchSize moved = found->second;
  sizes_.erase(found);
  sizes_.try_emplace(prefix + newGroup + "/" + tile, moved);
}

// Nothing happens when newKey already has a fold or oldKey has none; the old entry is kept either
// way.
void WorkbenchLayoutState::InheritFold(const std::string& oldKey, const std::string& newKey) {
  if (folds_.contains(newKey)) return;
  const auto found = folds_.find(oldKey);
  if (found != folds_.end()) folds_.emplace(newKey, found->second);
}

// ReadPreferences adds entries, so entries already in state stay unless the file sets the same
// key.
void ReadWorkbenchLayoutFile(WorkbenchLayoutState& state, const juce::File& file) {
  const std::optional<juce::String> text = ReadPreferenceText(file);
  if (!text) return;
  std::istringstream in(text->toStdString());
  state.ReadPreferences(in);
}

// The whole text is built in memory before the single write call, and the result is whatever
// WritePreferenceText returns.
bool WriteWorkbenchLayoutFile(const WorkbenchLayoutState& state, const juce::File& file) {
  std::ostringstream out;
  state.WritePreferences(out);
  return WritePreferenceText(file, juce::String::fromUTF8(out.str().c_str()));
}

}  // namespace vantorel::desktop
