/*
 * Declares the patch browser panel, its layout rule, its status-text rule and the captions the
 * musician sees. `LayoutPatchBrowser` gives every rectangle. `PatchBrowser` keeps three lists of
 * entries (factory, files, visible) and three background requests: the tag index, a patch load and
 * a tag save. Each request has its own busy flag, and the timer poll reads the results. Results go
 * to the owner through the `on...` callbacks, so the panel itself changes no patch.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/browser/browser_index.h"
#include "desktop/host/factory_bank.h"
#include "desktop/host/jobs.h"
#include "io/patch_document.h"

// The side panel in which the musician finds and opens sounds: the patch folder as a tree or as
// a list filtered by tag, and the factory sounds. Reading, loading and tag saving run on the
// shared background executors; a 20 Hz poll collects their results. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kPatchBrowserId = "patch-browser";
inline constexpr const char* kBrowserFolderCaption = "FOLDER...";
inline constexpr const char* kBrowserRefreshCaption = "REFRESH";
inline constexpr const char* kBrowserCloseCaption = "X";
// The files button shows "-" while the folder controls are shown (pressing hides them) and "+"
// while they are hidden.
inline constexpr const char* kBrowserFilesShownCaption = "FILES / FOLDERS  -";
inline constexpr const char* kBrowserFilesHiddenCaption = "FILES / FOLDERS  +";
inline constexpr const char* kBrowserFilesId = "browser-files";
inline constexpr const char* kBrowserFirstStatus = "CLICK TO LOAD\n.vantorel = patch";
inline constexpr const char* kBrowserMyFiles = "MY FILES";
inline constexpr const char* kBrowserFactorySounds = "FACTORY SOUNDS";
inline constexpr const char* kBrowserAllTags = "ALL TAGS";
inline constexpr const char* kBrowserTagsCaption = "TAGS...";
inline constexpr const char* kBrowserTagsTooltip =
    "Edit comma-separated tags on the selected saved patch";
inline constexpr const char* kBrowserSavePresetCaption = "SAVE AS NEW PRESET...";
inline constexpr const char* kBrowserSavePresetId = "browser-save-preset";
inline constexpr const char* kBrowserListName = "Tagged sounds";
inline constexpr const char* kBrowserFactoryStatusSuffix = " SOUNDS / CLICK TO LOAD";
inline constexpr const char* kBrowserScanningStatus = "READING PATCH TAGS...";
inline constexpr const char* kBrowserTooDeepStatus =
    "Some folders are too deeply nested.\nChoose a deeper folder to include them.";
inline constexpr const char* kBrowserMatchesSuffix = " MATCHES / INCLUDING SUBFOLDERS";
inline constexpr const char* kBrowserIdleStatus = "CLICK TO LOAD / RIGHT-CLICK PATCH TO TAG";
inline constexpr const char* kBrowserReadingPrefix = "READING / ";
inline constexpr const char* kBrowserReadCancelled = "READ CANCELLED";
inline constexpr const char* kBrowserFolderErrorPrefix = "FOLDER ERROR / ";
inline constexpr const char* kBrowserOpenErrorPrefix = "OPEN ERROR / ";
inline constexpr const char* kBrowserTagsErrorPrefix = "TAGS ERROR / ";
inline constexpr const char* kBrowserChooserTitle = "Choose your patches folder";
inline constexpr const char* kTagEditorTitle = "Patch tags";
inline constexpr const char* kTagEditorMessageSuffix = " / comma-separated tags";
inline constexpr const char* kTagEditorField = "tags";
inline constexpr const char* kTagEditorLabel = "Tags";
inline constexpr const char* kTagEditorSave = "SAVE TAGS";
inline constexpr const char* kTagEditorCancel = "CANCEL";
inline constexpr const char* kTagsChangedMessage =
    "Patch tags changed while the tag editor was open; reopen it to edit the latest tags";
// Followed by the system's text for why the patch file could not be replaced.
inline constexpr const char* kTagsNotReplacedPrefix = "Could not replace patch tags: ";
// At 20 polls a second a finished job waits at most about 50 ms before the panel collects its
// result.
inline constexpr int kBrowserPollHz = 20;
// Height in pixels of each row of the tag-filtered list.
inline constexpr int kBrowserListRowHeight = 48;

// The panel's rectangles for a size; painting, hit tests and `resized` all use this one rule.
struct PatchBrowserLayout {
  juce::Rectangle<int> source;
  juce::Rectangle<int> close;
  juce::Rectangle<int> files;  // empty unless shown
  juce::Rectangle<int> folder;
  juce::Rectangle<int> refresh;
  juce::Rectangle<int> folderLabel;
  juce::Rectangle<int> tagBox;
  juce::Rectangle<int> tagsButton;
  juce::Rectangle<int> savePreset;
  juce::Rectangle<int> status;
  juce::Rectangle<int> content;  // the tree or the list
};
// `factory` and `showFolderControls` choose which controls get space; `files` stays empty while
// the controls are hidden.
PatchBrowserLayout LayoutPatchBrowser(int width, int height, bool factory, bool showFolderControls);

// The status text a filter shows (the job texts are set by the jobs themselves).
juce::String BrowserFilterStatus(bool factory, bool scanning, bool tooDeep, bool tagChosen,
                                 int rows);

// Every distinct tag of the entries, sorted ignoring case.
std::vector<std::string> CollectBrowserTags(const std::vector<BrowserEntry>& entries);

// The tree reports clicks through `FileBrowserListener`, the tag-filtered list draws and takes
// clicks through `ListBoxModel`, and `Timer` drives the poll that collects job results.
class PatchBrowser : public juce::Component,
                     public juce::FileBrowserListener,
                     public juce::ListBoxModel,
                     public juce::Timer {
 public:
  // Result of a tag save job: the file with its tags before and after, the same three values
  // `onTagsSaved` receives.
  struct TagChange {
    juce::File file;
    std::vector<std::string> before;
    std::vector<std::string> after;
  };

  // The reader is kept in `indexReader` for later tag scans.
  explicit PatchBrowser(BrowserIndexReader reader);
  ~PatchBrowser() override;

  // Called with the file and its parsed document once a load finishes.
  std::function<void(const juce::File&, const io::PatchDocument&)> onPatchLoaded;
  std::function<void()> onClose;
  std::function<void()> onSavePreset;
  std::function<void()> onTagJobChanged;
  std::function<void()> onLoadStarted;
  // Receives the chosen factory sound by its number rather than as a document.
  std::function<void(int)> onFactoryPreset;
  std::function<void(const juce::File&, const std::vector<std::string>&,
                     const std::vector<std::string>&)>
      onTagsSaved;

  void SetFactoryPresets(const std::vector<FactoryPreset>& presets);
  void ChooseFolder();
  void SetFolder(const juce::File& newFolder);
  void EditTags();
  void RebuildFilters();
  void ApplyFilter();

  void ScanTags();
  void CancelPendingLoad();
  // `forTags` is kept in `pendingForTags` beside `pendingFile` while the load runs, so the
  // finished document can go to the tag editor instead of the window.
  void LoadFile(const juce::File& file, bool forTags);
  void ShowTagEditor(const juce::File& file, const io::PatchDocument& document);
  // `expected` holds the tags the editor opened with; `kTagsChangedMessage` is the text for a file
  // whose tags no longer match them.
  bool SaveTags(const juce::File& file, const std::vector<std::string>& tags,
                const std::vector<std::string>& expected);

  // While true the window begins no undo action.
  bool IsSavingTags() const { return savingTags; }
  // True while any of the three jobs (index scan, load, tag save) is running.
  bool IsBusy() const { return scanning || loading || savingTags; }

  // For tests and the gallery: the children as the musician sees them.
  juce::String StatusText() const { return statusLabel.getText(); }
  const std::vector<BrowserEntry>& VisibleEntries() const { return visibleEntries; }
  const juce::File& Folder() const { return folder; }
  BrowserTree& Tree() { return tree; }
  juce::ListBox& List() { return list; }
  juce::ComboBox& SourceBox() { return sourceBox; }
  juce::ComboBox& TagBox() { return tagBox; }
  juce::TextButton& TagsButton() { return tagsButton; }
  juce::TextButton& FilesButton() { return filesButton; }
  juce::TextButton& CloseButton() { return closeButton; }
  juce::TextButton& RefreshButton() { return refreshButton; }
  juce::TextButton& SavePresetButton() { return savePresetButton; }
  juce::Label& FolderLabel() { return folderLabel; }
  // Null once the editor window has been deleted, because the pointer is a `SafePointer`.
  juce::AlertWindow* TagEditor() { return tagEditor.getComponent(); }

  void selectionChanged() override {}
  void fileClicked(const juce::File& file, const juce::MouseEvent& event) override;
  // Empty, so a double click does no more than the `fileClicked` of its first click.
  void fileDoubleClicked(const juce::File&) override {}
  void browserRootChanged(const juce::File&) override {}

  int getNumRows() override;
  void paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                        bool rowIsSelected) override;
  void listBoxItemClicked(int row, const juce::MouseEvent& event) override;

  void paint(juce::Graphics& g) override;
  void resized() override;
  void timerCallback() override;

 private:
  bool IsFactorySource() const;
  juce::String ChosenTag() const;
  void SetStatus(const juce::String& text);
  void UpdateTagsButton();
  void StartPoll();

  BrowserTree tree;
  juce::TextButton folderButton{kBrowserFolderCaption};
  juce::TextButton refreshButton{kBrowserRefreshCaption};
  juce::TextButton closeButton{kBrowserCloseCaption};
  // Starts with the hidden caption, matching `showFolderControls` being false.
  juce::TextButton filesButton{kBrowserFilesHiddenCaption};
  juce::Label folderLabel;
  juce::Label statusLabel;
  juce::ComboBox sourceBox;
  juce::ComboBox tagBox;
  juce::TextButton tagsButton{kBrowserTagsCaption};
  juce::TextButton savePresetButton{kBrowserSavePresetCaption};
  juce::ListBox list{kBrowserListName};

  juce::File folder;
  bool showFolderControls = false;
  std::vector<BrowserEntry> factoryEntries;
  std::vector<BrowserEntry> fileEntries;
  // What the list shows: the file entries after the chosen tag's filter, or the factory entries.
  std::vector<BrowserEntry> visibleEntries;
  juce::File selectedFile;
  BrowserIndexReader indexReader;
  // Shared and const, so a finished scan can be installed without copying its entries.
  std::shared_ptr<const BrowserIndex> index;
  jobs::Request<BrowserIndex> indexRequest;
  jobs::Request<io::PatchDocument> loadRequest;
  jobs::Request<TagChange> tagRequest;
  // The file of the load in flight, kept with `pendingForTags` so the result can be matched to its
  // purpose.
  juce::File pendingFile;
  bool pendingForTags = false;
  bool scanning = false;
  bool loading = false;
  bool savingTags = false;
  // Set when a scan met folders nested too deeply; `BrowserFilterStatus` then shows
  // `kBrowserTooDeepStatus`.
  bool tooDeep = false;
  // Owned by the panel so a chooser outlives the call that opened it.
  std::unique_ptr<juce::FileChooser> chooser;
  // Becomes null when the alert window is deleted, so the panel never keeps a dangling pointer to
  // it.
  juce::Component::SafePointer<juce::AlertWindow> tagEditor;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchBrowser)
};

}  // namespace vantorel::desktop
