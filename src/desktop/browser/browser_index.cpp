/*
 * Scans a patch folder into a BrowserIndex on any thread and shows the result in a tree view built
 * row by row. ReadBrowserIndex picks the folder (the one given, the remembered one or a fallback)
 * and resolves it to its real path. It then walks the folder depth first with an explicit stack:
 * ReadFolder lists each folder's visible subfolders and patch files as nodes, and turns each small
 * enough patch into a list entry whose tags QuickReadTags takes from its first lines. Nearly every
 * step checks the stop token, so a cancelled scan throws promptly. BrowserTree shares the finished
 * index with its rows and makes rows for a folder's children only when that folder first opens.
 */
#include "desktop/browser/browser_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <utility>

#include "core/operation_cancelled.h"
#include "desktop/foundation/preferences_directory.h"
#include "io/patch_file.h"

namespace vantorel::desktop {
namespace {

namespace fs = std::filesystem;

// The tag line is parsed inside a minimal patch text of the oldest version that has tags, so the
// reader's own tag rules apply without parsing the whole file.
constexpr const char* kQuickTagHeader = "VANTOREL_PATCH=14\n";
constexpr const char* kTagLinePrefix = "tags=";

// Goes through the path's UTF-8 form so non-ASCII names arrive whole; the explicit byte count
// means the conversion does not depend on a terminator.
juce::File FileOf(const fs::path& path) {
  const std::u8string text = path.u8string();
  return juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(text.c_str()),
                                           static_cast<int>(text.size())));
}

// macOS hands names back in decomposed form (an "e" and a combining accent), while a name typed
// in the window or the tag box is precomposed; converting them makes the two compare, sort and
// show alike. Other systems return names as they were written, and they stay so.
juce::File PrecomposedFileOf(const fs::path& path) {
  const juce::File file = FileOf(path);
#if JUCE_MAC || JUCE_IOS
  return juce::File(file.getFullPathName().convertToPrecomposedUnicode());
#else
  return file;
#endif
}

// Case is ignored when names are ordered, so "bass.vantorel" sorts before "Brass.vantorel".
bool LessIgnoringCase(const juce::String& a, const juce::String& b) {
  return a.compareIgnoreCase(b) < 0;
}

// Items the user hid from the system's file browser stay hidden here too. Only file systems with
// a hidden flag have one; elsewhere the leading "." rule is the whole test.
bool CarriesHiddenFlag(const fs::path& path) {
#if defined(UF_HIDDEN)
  struct stat info {};
  // lstat reads a link itself rather than its target; when even that fails, the entry counts as
  // hidden and is left out of the scan.
  if (::lstat(path.c_str(), &info) != 0) return true;
  return (info.st_flags & UF_HIDDEN) != 0;
#else
  (void)path;
  return false;
#endif
}

juce::String DateText(const juce::File& file) {
  const juce::Time modified = file.getLastModificationTime();
  // A time of zero means no date could be read, so the row shows no date instead of the epoch.
  if (modified.toMilliseconds() == 0) return {};
  return juce::Time(modified.toMilliseconds()).formatted(kBrowserDateFormat);
}

juce::File ChooseFolder(const juce::File& baseFolder, const juce::File& folder,
                        const std::stop_token& stop) {
  core::ThrowIfStopped(stop);
  // With an empty base folder, the remembered folder is read from the preferences directory and
  // the user's documents folder is the fallback; otherwise the base folder serves as both.
  const juce::File preferences = baseFolder != juce::File() ? baseFolder : PreferencesDirectory();
  const juce::File fallback =
      baseFolder != juce::File()
          ? baseFolder
          : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
  juce::File chosen = folder;
  // An empty folder means the remembered one. Remembered text that is empty or relative, or that
  // names a folder that is gone, gives way to the fallback.
  if (chosen == juce::File()) {
    const juce::File remembered = preferences.getChildFile(kBrowserFolderFileName);
    const juce::String text =
        remembered.existsAsFile() ? remembered.loadFileAsString().trim() : juce::String();
    chosen = text.isNotEmpty() && juce::File::isAbsolutePath(text) ? juce::File(text) : fallback;
    core::ThrowIfStopped(stop);
    if (!chosen.isDirectory()) chosen = fallback;
  }
  core::ThrowIfStopped(stop);
  // Reached when even the fallback is not a folder, or when a folder passed in explicitly does not
  // exist.
  if (!chosen.isDirectory()) throw std::runtime_error(kFolderUnavailableMessage);
  return chosen;
}

// The scanned folder itself may be a link (a patch folder kept on another disk, say): it is
// read through to its real folder, while links below it stay leaves.
juce::File RealFolder(const juce::File& folder) {
  std::error_code error;
  // When the real path cannot be found, the chosen folder is scanned as given.
  const fs::path real = fs::canonical(PathOf(folder), error);
  if (error) return folder;
  return FileOf(real);
}

void ReadFolder(BrowserNode& node, const fs::path& path, BrowserIndex& index,
                const std::stop_token& stop) {
  std::error_code error;
  // Skipping permission errors lets an unreadable subfolder list as empty instead of failing. A
  // folder that cannot be opened at all keeps no children.
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
  if (error) return;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    core::ThrowIfStopped(stop);
    // An error while stepping ends this folder's listing but keeps the children already read.
    if (error) break;
    const fs::path& entryPath = it->path();
    const juce::File file = PrecomposedFileOf(entryPath);
    // Names starting with "." are dropped before any file-system call is made on them.
    if (file.getFileName().startsWithChar('.')) continue;
    std::error_code typeError;
    // fs::status follows links, so a link to a folder lists as a folder and a link to a patch
    // lists as a file. A broken link fails the exists test and is skipped.
    const fs::file_status status = fs::status(entryPath, typeError);
    if (typeError || !fs::exists(status)) continue;
    const bool isDirectory = fs::is_directory(status);
    if (!isDirectory && !file.hasFileExtension(kPatchFileExtension)) continue;
    if (CarriesHiddenFlag(entryPath)) continue;
    BrowserNode child;
    child.file = file;
    child.isDirectory = isDirectory;
    std::int64_t size = -1;
    if (!isDirectory) {
      // A patch-named entry that is not a regular file, such as a pipe, is not listed.
      if (!fs::is_regular_file(status)) continue;
      std::error_code sizeError;
      const std::uintmax_t bytes = fs::file_size(entryPath, sizeError);
      if (sizeError) continue;
      size = static_cast<std::int64_t>(bytes);
      child.sizeText = juce::File::descriptionOfSizeInBytes(size);
    }
    child.dateText = DateText(file);
    node.children.push_back(std::move(child));
    // Files over the limit (4 MiB, 4194304 bytes) still show in the tree but get no list entry and
    // no tag read. Rows whose size could not be read were already skipped above.
    if (!isDirectory && size >= 0 && size <= kBrowserMaxPatchBytes) {
      BrowserEntry entry;
      entry.name = file.getFileNameWithoutExtension().toStdString();
      entry.file = file;
      entry.tags = QuickReadTags(file, stop);
      entry.index = -1;
      index.entries.push_back(std::move(entry));
    }
  }
}

}  // namespace

std::vector<std::string> QuickReadTags(const juce::File& file, const std::stop_token& stop) {
  std::ifstream in(PathOf(file), std::ios::binary);
  if (!in) return {};
  std::string line;
  // Only the first kBrowserTagLineLimit lines are looked at; a tag line below them is not seen.
  for (int count = 0; count < kBrowserTagLineLimit; ++count) {
    core::ThrowIfStopped(stop);
    // The file ends before any tag line is found, so there are no tags.
    if (!std::getline(in, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix must open the line, so "  tags=" with leading spaces does not count. Only the
    // first line that matches is used.
    if (line.rfind(kTagLinePrefix, 0) != 0) continue;
    try {
      // The version header makes the reader apply its tag rules to this one line. A parse failure
      // gives no tags instead of failing the whole scan, and cancellation still escapes because
      // the stop check sits outside the try.
      return io::PatchFile::Parse(std::string(kQuickTagHeader) + line + "\n").tags;
    } catch (const std::exception&) {
      return {};
    }
  }
  return {};
}

BrowserIndex ReadBrowserIndex(const juce::File& baseFolder, const juce::File& folder, bool remember,
                              std::stop_token stop) {
  BrowserIndex index;
  // The folder is chosen before it is resolved, so a remembered folder that is a link is scanned
  // through to its target.
  index.folder = RealFolder(ChooseFolder(baseFolder, folder, stop));
  index.root.file = index.folder;
  index.root.isDirectory = true;

  std::set<fs::path> visited;
  // Pointers into a node's children stay valid because that vector is complete and sorted before
  // any pointer into it is pushed, and it is never touched again. Reading a child later fills only
  // the child's own vector.
  std::vector<std::pair<BrowserNode*, int>> stack{{&index.root, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    core::ThrowIfStopped(stop);
    const fs::path path = PathOf(node->file);
    std::error_code error;
    // symlink_status does not follow links, so a linked folder below the root stays a leaf. The
    // root itself was already resolved by RealFolder.
    const fs::file_status own = fs::symlink_status(path, error);
    if (error || !fs::is_directory(own)) continue;
    const fs::path canonical = fs::canonical(path, error);
    core::ThrowIfStopped(stop);
    // A real folder reached by a second path is read only once; its second node stays empty.
    if (error || !visited.insert(canonical).second) continue;
    // The root is depth 0, so a folder 64 levels down is not read, and the index records that it
    // was cut short.
    if (depth >= kBrowserMaxDepth) {
      index.tooDeep = true;
      continue;
    }
    ReadFolder(*node, path, index, stop);
    core::ThrowIfStopped(stop);
    // A stable sort keeps names that differ only in case in the order they were listed.
    std::stable_sort(node->children.begin(), node->children.end(),
                     [](const BrowserNode& a, const BrowserNode& b) {
                       return LessIgnoringCase(a.file.getFileName(), b.file.getFileName());
                     });
    // Pushed in reverse so the walk reads folders in their shown order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      if (it->isDirectory) stack.emplace_back(&*it, depth + 1);
    }
  }

  core::ThrowIfStopped(stop);
  // The list is ordered by patch name alone, across every folder, ignoring case.
  std::sort(index.entries.begin(), index.entries.end(),
            [](const BrowserEntry& a, const BrowserEntry& b) {
              return LessIgnoringCase(juce::String::fromUTF8(a.name.c_str()),
                                      juce::String::fromUTF8(b.name.c_str()));
            });
  // The folder is remembered only after a scan that finished; a cancelled or failed scan leaves
  // the remembered folder unchanged.
  if (remember) {
    core::ThrowIfStopped(stop);
    const juce::File preferences = baseFolder != juce::File() ? baseFolder : PreferencesDirectory();
    // A folder that cannot be remembered is simply scanned again from the fallback next time.
    if (preferences.createDirectory().wasOk()) {
      // The path is written without a BOM and with CRLF line endings; ChooseFolder trims the text
      // when it reads it back.
      preferences.getChildFile(kBrowserFolderFileName)
          .replaceWithText(index.folder.getFullPathName(), false, false, "\r\n");
    }
  }
  return index;
}

// ---- the tree -----------------------------------------------------------------------------

std::filesystem::path PathOf(const juce::File& file) {
  // Built from the raw UTF-8 bytes so the standard library gets the same name on every platform,
  // whatever the narrow locale is.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(file.getFullPathName().toRawUTF8())));
}

namespace detail {
BrowserTreeEmptyList::BrowserTreeEmptyList()
    : thread(kUnusedBrowserRowModelThreadName), list(nullptr, thread) {}
BrowserTreeEmptyList::~BrowserTreeEmptyList() = default;
}  // namespace detail

// Holding the shared index keeps node_ valid for as long as the row exists, even after SetIndex
// swaps in a new index.
BrowserTree::Item::Item(BrowserTree& tree, std::shared_ptr<const BrowserIndex> index,
                        const BrowserNode* node)
    : tree_(tree), index_(std::move(index)), node_(node) {}

bool BrowserTree::Item::mightContainSubItems() {
  return node_->isDirectory;
}

juce::String BrowserTree::Item::getUniqueName() const {
  return node_->file.getFullPathName();
}

int BrowserTree::Item::getItemHeight() const {
  return kBrowserTreeRowHeight;
}

void BrowserTree::Item::itemOpennessChanged(bool isNowOpen) {
  // Children are made once, on the first opening; closing a folder and opening it again reuses the
  // rows already made.
  if (!isNowOpen || getNumSubItems() > 0) return;
  for (const BrowserNode& child : node_->children) {
    addSubItem(new Item(tree_, index_, &child));
  }
}

void BrowserTree::Item::paintItem(juce::Graphics& g, int width, int height) {
  // The file browser's row drawing is reused with no icon, so these rows match juce's own file
  // list.
  tree_.getLookAndFeel().drawFileBrowserRow(
      g, width, height, node_->file, node_->file.getFileName(), nullptr, node_->sizeText,
      node_->dateText, node_->isDirectory, isSelected(), getIndexInParent(), tree_);
}

void BrowserTree::Item::itemClicked(const juce::MouseEvent& event) {
  // A click on a file goes to the listeners at once, while a click on a folder does nothing; a
  // double-click opens or closes the folder instead.
  if (!node_->isDirectory) tree_.ActivateFile(node_->file, event);
}

void BrowserTree::Item::itemDoubleClicked(const juce::MouseEvent&) {
  if (node_->isDirectory) setOpen(!isOpen());
}

void BrowserTree::Item::itemSelectionChanged(bool) {
  tree_.sendSelectionChangeMessage();
}

// DirectoryContentsDisplayComponent takes a reference to the empty list, which exists by now
// because its owner is the first base class.
BrowserTree::BrowserTree() : juce::DirectoryContentsDisplayComponent(emptyList.list) {
  setRootItemVisible(false);
}

BrowserTree::~BrowserTree() {
  // The tree is detached from the root row before the row is freed, so it never holds a pointer to
  // a deleted item.
  setRootItem(nullptr);
  root_.reset();
}

void BrowserTree::SetIndex(std::shared_ptr<const BrowserIndex> index) {
  // Openness is saved by each row's unique name, its full path, so folders with the same path
  // reopen after a rescan.
  std::unique_ptr<juce::XmlElement> openness = getOpennessState(true);
  // The old rows are released before the new index replaces the old one, and they may still hold
  // it while they go.
  setRootItem(nullptr);
  root_.reset();
  index_ = std::move(index);
  if (index_ == nullptr) return;
  root_ = std::make_unique<Item>(*this, index_, &index_->root);
  setRootItem(root_.get());
  setRootItemVisible(false);
  // The hidden root must be open, or no top-level rows would show.
  root_->setOpen(true);
  if (openness != nullptr) restoreOpennessState(*openness, true);
}

void BrowserTree::ActivateFile(const juce::File& file, const juce::MouseEvent& event) {
  juce::Component::BailOutChecker checker(this);
  listeners.callChecked(checker, [&](juce::FileBrowserListener& l) { l.fileClicked(file, event); });
}

int BrowserTree::getNumSelectedFiles() const {
  return getNumSelectedItems();
}

juce::File BrowserTree::getSelectedFile(int index) const {
  if (auto* item = dynamic_cast<Item*>(getSelectedItem(index))) return item->Node().file;
  return {};
}

void BrowserTree::deselectAllFiles() {
  clearSelectedItems();
}

void BrowserTree::scrollToTop() {
  // Only the viewport moves; the selection stays as it is.
  getViewport()->setViewPosition(0, 0);
}

// Only rows already made are searched, so a file inside a folder never opened is not found and
// nothing stays selected. Every row that matches is selected without clearing the others.
void BrowserTree::setSelectedFile(const juce::File& file) {
  clearSelectedItems();
  if (root_ == nullptr) return;
  std::vector<juce::TreeViewItem*> pending{root_.get()};
  while (!pending.empty()) {
    juce::TreeViewItem* item = pending.back();
    pending.pop_back();
    if (auto* row = dynamic_cast<Item*>(item); row != nullptr && row->Node().file == file) {
      row->setSelected(true, false, juce::sendNotification);
    }
    // Children are pushed in reverse so they are checked in their shown order.
    for (int i = item->getNumSubItems(); i-- > 0;) pending.push_back(item->getSubItem(i));
  }
}

}  // namespace vantorel::desktop
