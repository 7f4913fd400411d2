#pragma once

#include <filesystem>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

// The patch folder as the browser shows it: a background scan builds an index of folders and
// patch files with their tags, and a tree view shows it on the message thread.
namespace vantorel::desktop {

inline constexpr const char* kFolderUnavailableMessage = "Folder is unavailable";
inline constexpr const char* kPatchFileExtension = ".vantorel";
inline constexpr const char* kBrowserDateFormat = "%d %b '%y %H:%M";
inline constexpr const char* kUnusedBrowserRowModelThreadName = "Unused browser row model";
// Folders at this depth below the scanned one (which is depth 0) are not read, so a deep or
// looping tree cannot make a scan run away.
inline constexpr int kBrowserMaxDepth = 64;
// The quick tag read looks at this many lines of a file at most; patches keep their tags near
// the top, and reading further would make a scan of thousands of files slow.
inline constexpr int kBrowserTagLineLimit = 8;
inline constexpr std::int64_t kBrowserMaxPatchBytes = std::int64_t{4} * 1024 * 1024;
inline constexpr int kBrowserTreeRowHeight = 22;

// One folder or patch file of the tree.
struct BrowserNode {
  juce::File file;
  bool isDirectory = false;
  juce::String sizeText;
  juce::String dateText;
  std::vector<BrowserNode> children;
};

// One row of the browser's list: a patch file (index -1) or a factory preset (its position).
struct BrowserEntry {
  std::string name;
  juce::File file;
  std::vector<std::string> tags;
  std::int32_t index = -1;
};

// What a scan found.
struct BrowserIndex {
  juce::File folder;
  BrowserNode root;
  std::vector<BrowserEntry> entries;
  bool tooDeep = false;
};

// The scan function the browser is given, so tests can put another one in its place.
using BrowserIndexReader =
    std::function<BrowserIndex(const juce::File&, const juce::File&, bool, std::stop_token)>;

// Walks a patch folder and reads the tags of its patches. `baseFolder` stands in for the
// preferences folder (and the documents folder as fallback) when it is not empty; an empty
// `folder` means the remembered one. With `remember` the scanned folder becomes the remembered
// one. Raises "Folder is unavailable" when no folder can be scanned and the shared cancellation
// error when `stop` is set. Any thread; it touches only the file system.
BrowserIndex ReadBrowserIndex(const juce::File& baseFolder, const juce::File& folder, bool remember,
                              std::stop_token stop);

// A file's path for the standard library, its UTF-8 name kept whole.
std::filesystem::path PathOf(const juce::File& file);

// The tags of a patch file read from its first lines only (empty when it has none there).
std::vector<std::string> QuickReadTags(const juce::File& file, const std::stop_token& stop);

namespace detail {
// The list the tree's display base requires. It is never filled, so its thread never runs; it
// is a base of the tree so that it exists before the display base takes a reference to it.
struct BrowserTreeEmptyList {
  BrowserTreeEmptyList();
  ~BrowserTreeEmptyList();
  juce::TimeSliceThread thread;
  juce::DirectoryContentsList list;
};
struct BrowserTreeListOwner {
  BrowserTreeEmptyList emptyList;
};
}  // namespace detail

// The folder tree of an index. Rows are made when a folder is opened; the tree keeps the index
// alive while any row shows it.
class BrowserTree : private detail::BrowserTreeListOwner,
                    public juce::TreeView,
                    public juce::DirectoryContentsDisplayComponent {
 public:
  using EmptyList = detail::BrowserTreeEmptyList;

  class Item : public juce::TreeViewItem {
   public:
    Item(BrowserTree& tree, std::shared_ptr<const BrowserIndex> index, const BrowserNode* node);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    void itemOpennessChanged(bool isNowOpen) override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemClicked(const juce::MouseEvent& event) override;
    void itemDoubleClicked(const juce::MouseEvent& event) override;
    void itemSelectionChanged(bool isNowSelected) override;

    const BrowserNode& Node() const { return *node_; }

   private:
    BrowserTree& tree_;
    std::shared_ptr<const BrowserIndex> index_;
    const BrowserNode* node_;
  };

  BrowserTree();
  ~BrowserTree() override;

  void SetIndex(std::shared_ptr<const BrowserIndex> index);
  // Tells every listener that the file was clicked; stops if a listener deletes the tree.
  void ActivateFile(const juce::File& file, const juce::MouseEvent& event);

  int getNumSelectedFiles() const override;
  juce::File getSelectedFile(int index) const override;
  void deselectAllFiles() override;
  void scrollToTop() override;
  void setSelectedFile(const juce::File& file) override;

 private:
  std::unique_ptr<Item> root_;
  std::shared_ptr<const BrowserIndex> index_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrowserTree)
};

}  // namespace vantorel::desktop
