#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

// The source workbench's memory of dragged group and tile sizes and of folded groups, with its
// preference-file text form and the XML element that whole-editor layouts embed.
// Message thread only.
namespace vantorel::desktop {

// The element a layout capture carries, and its children.
inline constexpr const char* kWorkbenchElement = "Workbench";
inline constexpr const char* kWorkbenchSizeElement = "Size";
inline constexpr const char* kWorkbenchFoldElement = "Fold";

// The largest width and the height range a stored size may hold. Outside input (a shared layout
// file, a hand-edited preference file) never makes a group wider than the editor can ever be.
inline constexpr std::int32_t kWorkbenchMaxSide = 2400;
inline constexpr std::int32_t kWorkbenchMinHeight = 32;

// A size in pixels; 0 in a field means "not set" in that direction.
struct WorkbenchSize {
  std::int32_t w = 0;
  std::int32_t h = 0;

  friend bool operator==(const WorkbenchSize&, const WorkbenchSize&) = default;
};

// A stored size brought into range the way the preference file holds it: w 0..2400, h 32..2400.
WorkbenchSize ClampStoredSize(long long w, long long h);

// The same range for a size that arrives in a layout element, except that 0 keeps meaning "not
// set" in either field.
WorkbenchSize ClampRestoredSize(long long w, long long h);

// Whether a key may be stored: the subtractive source keeps a fixed layout outside its effect
// groups, so "0/..." keys are refused unless they begin with "0/fx-".
bool WorkbenchKeyStorable(const std::string& key);

class WorkbenchLayoutState {
 public:
  WorkbenchSize size(const std::string& key, WorkbenchSize fallback = {}) const;
  bool HasSize(const std::string& key) const;
  void SetSize(const std::string& key, WorkbenchSize value);
  bool Fold(const std::string& key, bool fallback) const;
  void SetFold(const std::string& key, bool open);
  void ResetSizes();

  // Adds the entries of the text form; reading stops silently at the first malformed line and
  // keeps what it read before.
  void ReadPreferences(std::istream& in);
  void WritePreferences(std::ostream& out) const;

  std::unique_ptr<juce::XmlElement> Capture() const;
  void Restore(const juce::XmlElement& element);

  // Carries a tile size stored under an old group id of `layer` to the new one; a size already
  // stored under the new key wins, and the old entry goes in any case.
  void MigrateSize(int layer, const std::string& oldGroup, const std::string& newGroup,
                   const std::string& tile);
  // Gives a group without a fold of its own the fold stored for its old key.
  void InheritFold(const std::string& oldKey, const std::string& newKey);

  const std::map<std::string, WorkbenchSize>& Sizes() const { return sizes_; }
  const std::map<std::string, bool>& Folds() const { return folds_; }

 private:
  std::map<std::string, WorkbenchSize> sizes_;
  std::map<std::string, bool> folds_;
};

// The text form of a key: between double quotes, with a double quote or backslash escaped.
std::string QuoteWorkbenchKey(const std::string& key);

// Reads the state from a file; a missing or unreadable file leaves it empty.
void ReadWorkbenchLayoutFile(WorkbenchLayoutState& state, const juce::File& file);
// Rewrites the whole file from the state, creating its folder; a failed write keeps the old file.
bool WriteWorkbenchLayoutFile(const WorkbenchLayoutState& state, const juce::File& file);

}  // namespace vantorel::desktop
