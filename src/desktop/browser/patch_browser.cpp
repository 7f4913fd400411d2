/*
 * Browses patches either as the user's folder, shown as a tree, or as factory presets, shown as a
 * flat list, with a tag box that filters either source. Three kinds of background work run through
 * request handles: the folder index scan, a patch read, and a tag save. A timer, started whenever
 * one is submitted, takes finished results on the message thread and stops once nothing is
 * pending. The scanning, loading and savingTags flags gate which actions may start. Tag editing
 * reads the file, shows a modal editor, then saves against the tags that were shown.
 */
#include "desktop/browser/patch_browser.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "core/operation_cancelled.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "io/atomic_file.h"
#include "io/patch_file.h"
#include "io/patch_tags.h"

namespace vantorel::desktop {
namespace {

// Item ids start at 1 because a JUCE combo box treats id 0 as no selection.
constexpr int kMyFilesId = 1;
constexpr int kFactoryId = 2;
// The "all tags" item keeps id 1, so real tags are numbered from 2 in RebuildFilters.
constexpr int kAllTagsId = 1;
constexpr unsigned kSavePresetAccent = 3;

// Rethrows the captured exception only to read its message; anything not derived from
// std::exception is reported as "Unknown error".
juce::String ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return juce::String::fromUTF8(e.what());
  } catch (...) {
    return "Unknown error";
  }
}

// Judges by extension only; neither existence nor content is checked here.
bool IsPatchFile(const juce::File& file) {
  return file.hasFileExtension(kPatchFileExtension);
}

// The tag-save job: it compares against the tags the editor showed, so an edit made meanwhile by
// another program is refused rather than overwritten, and replaces the file in one step.
PatchBrowser::TagChange SaveTagsJob(const juce::File& file, const std::vector<std::string>& tags,
                                    const std::vector<std::string>& expected,
                                    const std::stop_token& stop) {
  // The file is read again inside the job, so the comparison below sees its current tags, not a
  // cached copy.
  const std::filesystem::path path = PathOf(file);
  io::PatchDocument document = io::PatchFile::Read(path);
  // Example: the editor showed {"bass"}, and the file now holds {"bass", "pad"}; the lists differ,
  // so the job throws and nothing is written.
  if (document.tags != expected) throw std::runtime_error(kTagsChangedMessage);
  // Records the file with its old and new tags; timerCallback passes these to onTagsSaved once the
  // job succeeds.
  PatchBrowser::TagChange change{file, document.tags, tags};
  document.tags = tags;
  // The last stop check before writing; from here on, only the callback given to the write checks
  // for a stop.
  core::ThrowIfStopped(stop);
  // Written in the current patch text through a temporary sibling that takes the file's place
  // only when complete, so a failed save never leaves a half-written patch. A stop that arrives
  // while the text is written still leaves the file as it was.
  const std::string text = io::PatchFile::Serialize(document);
  std::error_code reason;
  const io::AtomicWriteStatus status = io::ReplaceFileWithBytes(
      path, text, [&stop] { core::ThrowIfStopped(stop); }, &reason);
  // Any status other than Written becomes an error carrying the system reason text.
  if (status != io::AtomicWriteStatus::Written)
    throw std::runtime_error(kTagsNotReplacedPrefix + reason.message());
  return change;
}

}  // namespace

// Carves rectangles from an 8-pixel inset, top down and then bottom up, and content takes what
// remains. Example: at 300 by 600, the inset is 284 wide at x 8, close is the last 28 pixels (x
// 264), and source is the remaining 256 less 4, so 252 wide. The factory source skips the files
// and folder rows, so its content is taller. Folder rectangles stay empty unless folder controls
// are shown.
PatchBrowserLayout LayoutPatchBrowser(int width, int height, bool factory,
                                      bool showFolderControls) {
  PatchBrowserLayout layout;
  auto area = juce::Rectangle<int>(0, 0, std::max(0, width), std::max(0, height)).reduced(8);
  auto top = area.removeFromTop(32);
  layout.close = top.removeFromRight(28);
  layout.source = top.withTrimmedRight(4);
  if (!factory) {
    layout.files = area.removeFromTop(30).reduced(0, 2);
    if (showFolderControls) {
      auto row = area.removeFromTop(32);
      layout.refresh = row.removeFromRight(78).reduced(2);
      layout.folder = row.reduced(2);
      layout.folderLabel = area.removeFromTop(25);
    }
  }
  auto tagRow = area.removeFromTop(32);
  layout.tagsButton = tagRow.removeFromRight(68).reduced(1);
  layout.tagBox = tagRow.reduced(1);
  // Save preset is taken from the bottom first, so the 52-pixel status sits just above it.
  layout.savePreset = area.removeFromBottom(30).reduced(0, 2);
  layout.status = area.removeFromBottom(52);
  layout.content = area.reduced(0, 4);
  return layout;
}

// Precedence is factory, then scanning, then too deep, then a chosen tag. For example, the factory
// source with 12 rows reports its row count even while a folder scan runs.
juce::String BrowserFilterStatus(bool factory, bool scanning, bool tooDeep, bool tagChosen,
                                 int rows) {
  if (factory) return juce::String(rows) + kBrowserFactoryStatusSuffix;
  if (scanning) return kBrowserScanningStatus;
  if (tooDeep) return kBrowserTooDeepStatus;
  if (tagChosen) return juce::String(rows) + kBrowserMatchesSuffix;
  return kBrowserIdleStatus;
}

// The set removes exact duplicates only, so "Pad" and "pad" both stay. The stable case-insensitive
// sort then keeps them adjacent in the set's byte order, "Pad" first.
std::vector<std::string> CollectBrowserTags(const std::vector<BrowserEntry>& entries) {
  std::set<std::string> unique;
  for (const auto& entry : entries) unique.insert(entry.tags.begin(), entry.tags.end());
  std::vector<std::string> tags(unique.begin(), unique.end());
  std::stable_sort(tags.begin(), tags.end(), [](const std::string& a, const std::string& b) {
    return juce::String::fromUTF8(a.c_str()).compareIgnoreCase(juce::String::fromUTF8(b.c_str())) <
           0;
  });
  return tags;
}

// Builds the controls and starts the first index scan; the reader decides what to show when no
// folder has been chosen yet.
PatchBrowser::PatchBrowser(BrowserIndexReader reader) : indexReader(std::move(reader)) {
  setComponentID(kPatchBrowserId);
  addAndMakeVisible(tree);
  tree.setRootItemVisible(false);
  tree.addListener(this);
  addAndMakeVisible(folderButton);
  addAndMakeVisible(refreshButton);
  addAndMakeVisible(closeButton);
  addAndMakeVisible(filesButton);
  filesButton.setComponentID(kBrowserFilesId);
  filesButton.setWantsKeyboardFocus(false);
  filesButton.setMouseClickGrabsKeyboardFocus(false);
  addAndMakeVisible(folderLabel);
  folderLabel.setFont(typography::Font(11.0f, false));
  addAndMakeVisible(statusLabel);
  statusLabel.setFont(typography::Font(11.0f, false));
  statusLabel.setText(kBrowserFirstStatus, juce::dontSendNotification);
  statusLabel.setJustificationType(juce::Justification::topLeft);
  addAndMakeVisible(sourceBox);
  sourceBox.addItem(kBrowserMyFiles, kMyFilesId);
  sourceBox.addItem(kBrowserFactorySounds, kFactoryId);
  // Selections are set without notification, so none of the onChange handlers fire during
  // construction.
  sourceBox.setSelectedId(kMyFilesId, juce::dontSendNotification);
  addAndMakeVisible(tagBox);
  tagBox.addItem(kBrowserAllTags, kAllTagsId);
  tagBox.setSelectedId(kAllTagsId, juce::dontSendNotification);
  addAndMakeVisible(tagsButton);
  tagsButton.setEnabled(false);
  tagsButton.setTooltip(kBrowserTagsTooltip);
  addAndMakeVisible(savePresetButton);
  savePresetButton.setComponentID(kBrowserSavePresetId);
  visual::Tint(savePresetButton, visual::Colour(kSavePresetAccent));
  // The list starts hidden; ApplyFilter chooses between the list and the tree from then on.
  addChildComponent(list);
  list.setRowHeight(kBrowserListRowHeight);
  // The panel's own background shows through the tree and the list, so a selected row (painted
  // in the well colour) stands out in every theme.
  list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
  tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
  list.setModel(this);

  // The selection belongs to the old source, so it is dropped along with any pending read, and the
  // tag box is rebuilt for the new source's entries.
  sourceBox.onChange = [this] {
    CancelPendingLoad();
    selectedFile = juce::File();
    tagsButton.setEnabled(false);
    RebuildFilters();
  };
  tagBox.onChange = [this] { ApplyFilter(); };
  filesButton.onClick = [this] {
    showFolderControls = !showFolderControls;
    filesButton.setButtonText(showFolderControls ? kBrowserFilesShownCaption
                                                 : kBrowserFilesHiddenCaption);
    // The extra rows change the layout, so the component lays itself out again at once.
    resized();
  };
  folderButton.onClick = [this] { ChooseFolder(); };
  refreshButton.onClick = [this] { ScanTags(); };
  // A pending read is cancelled first, so its result can't reach the owner after the panel is
  // closed.
  closeButton.onClick = [this] {
    CancelPendingLoad();
    if (onClose) onClose();
  };
  savePresetButton.onClick = [this] {
    if (onSavePreset) onSavePreset();
  };
  tagsButton.onClick = [this] { EditTags(); };

  ScanTags();
}

PatchBrowser::~PatchBrowser() {
  // The timer stops first, so timerCallback can't run while the request handles and list model are
  // being torn down.
  stopTimer();
  indexRequest = {};
  loadRequest = {};
  tagRequest = {};
  list.setModel(nullptr);
  tree.removeListener(this);
}

bool PatchBrowser::IsFactorySource() const {
  return sourceBox.getSelectedId() == kFactoryId;
}

// An empty string stands for "all tags"; otherwise the box's shown text is the filter.
juce::String PatchBrowser::ChosenTag() const {
  return tagBox.getSelectedId() == kAllTagsId ? juce::String() : tagBox.getText();
}

void PatchBrowser::SetStatus(const juce::String& text) {
  statusLabel.setText(text, juce::dontSendNotification);
}

void PatchBrowser::UpdateTagsButton() {
  // Enabled only with no save running, the user's files as the source, and a patch file selected.
  tagsButton.setEnabled(!savingTags && !IsFactorySource() && IsPatchFile(selectedFile));
}

void PatchBrowser::StartPoll() {
  startTimerHz(kBrowserPollHz);
}

void PatchBrowser::SetFactoryPresets(const std::vector<FactoryPreset>& presets) {
  factoryEntries.clear();
  factoryEntries.reserve(presets.size());
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // Factory entries get an empty File and their position as index (0 and up); listBoxItemClicked
    // uses index below 0 to recognise file rows.
    factoryEntries.push_back(
        BrowserEntry{presets[i].name, juce::File(), presets[i].tags, static_cast<std::int32_t>(i)});
  }
  RebuildFilters();
}

// Keeps the chosen tag by name across the rebuild, and falls back to "all tags" if that tag no
// longer exists.
void PatchBrowser::RebuildFilters() {
  const juce::String remembered = ChosenTag();
  const auto tags = CollectBrowserTags(IsFactorySource() ? factoryEntries : fileEntries);
  tagBox.clear(juce::dontSendNotification);
  tagBox.addItem(kBrowserAllTags, kAllTagsId);
  int selected = kAllTagsId;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Example: tags {"bass", "pad"} get ids 2 and 3.
    const int id = static_cast<int>(i) + 2;
    const juce::String tag = juce::String::fromUTF8(tags[i].c_str());
    tagBox.addItem(tag, id);
    if (remembered.isNotEmpty() && tag == remembered) selected = id;
  }
  tagBox.setSelectedId(selected, juce::dontSendNotification);
  ApplyFilter();
}

void PatchBrowser::ApplyFilter() {
  const bool factory = IsFactorySource();
  const juce::String tag = ChosenTag();
  const std::string filter = tag.toStdString();
  visibleEntries.clear();
  for (const auto& entry : factory ? factoryEntries : fileEntries) {
    if (io::MatchesTag(entry.tags, filter)) visibleEntries.push_back(entry);
  }
  list.deselectAllRows();
  list.updateContent();
  list.repaint();
  // The flat list is used for factory presets or whenever a tag is chosen; otherwise the folder
  // tree is shown.
  const bool showList = factory || tag.isNotEmpty();
  list.setVisible(showList);
  tree.setVisible(!showList);
  UpdateTagsButton();
  SetStatus(BrowserFilterStatus(factory, scanning, tooDeep, tag.isNotEmpty(),
                                static_cast<int>(visibleEntries.size())));
  resized();
}

void PatchBrowser::EditTags() {
  if (!savingTags && IsPatchFile(selectedFile)) LoadFile(selectedFile, true);
}

void PatchBrowser::ChooseFolder() {
  // The chooser is kept in a member so it outlives this call while the dialog is open.
  chooser = std::make_unique<juce::FileChooser>(kBrowserChooserTitle, folder, juce::String(), true);
  juce::Component::SafePointer<PatchBrowser> self(this);
  chooser->launchAsync(
      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
      [self](const juce::FileChooser& done) {
        // The browser may be deleted before the dialog ends; the SafePointer then reads null and
        // the result is ignored.
        if (self == nullptr) return;
        const juce::File chosen = done.getResult();
        // A cancelled dialog returns an empty File, which leaves the folder unchanged.
        if (chosen != juce::File()) self->SetFolder(chosen);
      });
}

void PatchBrowser::SetFolder(const juce::File& newFolder) {
  CancelPendingLoad();
  sourceBox.setSelectedId(kMyFilesId, juce::dontSendNotification);
  selectedFile = juce::File();
  tagsButton.setEnabled(false);
  folder = newFolder;
  tooDeep = false;
  fileEntries.clear();
  // Until the scan finishes, the tree shows a placeholder index holding only the new folder as its
  // root.
  auto placeholder = std::make_shared<BrowserIndex>();
  placeholder->folder = folder;
  placeholder->root.file = folder;
  placeholder->root.isDirectory = true;
  tree.SetIndex(std::move(placeholder));
  folderLabel.setText(folder.getFileName(), juce::dontSendNotification);
  folderLabel.setTooltip(folder.getFullPathName());
  ScanTags();
}

// ---- jobs ---------------------------------------------------------------------------------

void PatchBrowser::ScanTags() {
  // The handle to any earlier scan is dropped, and scanning is set and shown before the new job is
  // submitted.
  indexRequest = {};
  scanning = true;
  ApplyFilter();
  indexRequest = jobs::BrowserExecutor().Submit<BrowserIndex>(
      [reader = indexReader, base = PreferencesDirectoryOverride(), chosen = folder,
       remember = folder != juce::File()](std::stop_token stop) {
        return reader(base, chosen, remember, stop);
      });
  StartPoll();
}

void PatchBrowser::CancelPendingLoad() {
  // Does nothing when no read is pending; otherwise drops the request and says so in the status.
  if (!loading) return;
  loadRequest = {};
  loading = false;
  SetStatus(kBrowserReadCancelled);
}

void PatchBrowser::LoadFile(const juce::File& file, bool forTags) {
  // A read for tag editing is refused while a save runs. Any earlier read is replaced, so only one
  // read is pending at a time.
  if (forTags && savingTags) return;
  CancelPendingLoad();
  if (!IsPatchFile(file)) return;
  if (!forTags && onLoadStarted) onLoadStarted();
  // pendingFile and pendingForTags tell timerCallback whether a finished read opens the editor or
  // goes to onPatchLoaded.
  pendingFile = file;
  pendingForTags = forTags;
  loading = true;
  SetStatus(kBrowserReadingPrefix + file.getFileName());
  loadRequest = jobs::FileExecutor().Submit<io::PatchDocument>([file](std::stop_token stop) {
    io::PatchDocument document = io::PatchFile::Read(PathOf(file));
    // The read itself isn't interrupted; a stop requested during it turns the finished result into
    // an error.
    core::ThrowIfStopped(stop);
    return document;
  });
  StartPoll();
}

void PatchBrowser::ShowTagEditor(const juce::File& file, const io::PatchDocument& document) {
  // No editor is opened while a save is running.
  if (savingTags) return;
  auto* window =
      new juce::AlertWindow(kTagEditorTitle, file.getFileName() + kTagEditorMessageSuffix,
                            juce::MessageBoxIconType::NoIcon, nullptr);
  window->setLookAndFeel(&SharedLookAndFeel());
  window->addTextEditor(kTagEditorField,
                        juce::String::fromUTF8(io::JoinTags(document.tags).c_str()),
                        kTagEditorLabel);
  // Result 1 means save and 0 means cancel, which Escape also gives.
  window->addButton(kTagEditorSave, 1);
  window->addButton(kTagEditorCancel, 0, juce::KeyPress(juce::KeyPress::escapeKey));
  tagEditor = window;
  juce::Component::SafePointer<PatchBrowser> self(this);
  juce::Component::SafePointer<juce::AlertWindow> safeWindow(window);
  // The final argument makes JUCE delete the window when it is dismissed, so the raw pointer from
  // new is not deleted here.
  window->enterModalState(
      true,
      juce::ModalCallbackFunction::create(
          [self, safeWindow, file, expected = document.tags](int result) {
            if (result != 1 || self == nullptr || safeWindow == nullptr) return;
            const auto tags =
                io::ParseTags(safeWindow->getTextEditorContents(kTagEditorField).toStdString());
            // The framework calls this from its message loop, which catches nothing: a failure
            // to start the save is shown rather than ending the process.
            try {
              self->SaveTags(file, tags, expected);
            } catch (...) {
              if (self != nullptr)
                self->SetStatus(kBrowserTagsErrorPrefix + ErrorText(std::current_exception()));
            }
          }),
      true);
}

bool PatchBrowser::SaveTags(const juce::File& file, const std::vector<std::string>& tags,
                            const std::vector<std::string>& expected) {
  // Returns false while a save runs. Otherwise the flag is set and the button disabled before
  // submitting.
  if (savingTags) return false;
  savingTags = true;
  tagsButton.setEnabled(false);
  try {
    if (onTagJobChanged) onTagJobChanged();
    tagRequest =
        jobs::FileExecutor().Submit<TagChange>([file, tags, expected](std::stop_token stop) {
          return SaveTagsJob(file, tags, expected, stop);
        });
  } catch (...) {
    savingTags = false;
    if (onTagJobChanged) onTagJobChanged();
    UpdateTagsButton();
    throw;
  }
  StartPoll();
  return true;
}

void PatchBrowser::timerCallback() {
  // Each tick takes whichever of the three requests has finished. Each handle is cleared after its
  // result is taken.
  if (auto outcome = indexRequest.Take()) {
    indexRequest = {};
    scanning = false;
    if (outcome->error) {
      SetStatus(kBrowserFolderErrorPrefix + ErrorText(outcome->error));
    } else {
      // The folder, the too-deep flag and the entries come from the finished index, not from what
      // was requested.
      index = std::make_shared<const BrowserIndex>(std::move(*outcome->value));
      folder = index->folder;
      tooDeep = index->tooDeep;
      folderLabel.setText(folder.getFileName(), juce::dontSendNotification);
      folderLabel.setTooltip(folder.getFullPathName());
      fileEntries = index->entries;
      tree.SetIndex(index);
      RebuildFilters();
    }
  }
  if (auto outcome = loadRequest.Take()) {
    loadRequest = {};
    loading = false;
    if (outcome->error) {
      SetStatus(kBrowserOpenErrorPrefix + ErrorText(outcome->error));
    } else if (pendingForTags) {
      ShowTagEditor(pendingFile, *outcome->value);
    } else if (onPatchLoaded) {
      onPatchLoaded(pendingFile, *outcome->value);
    }
  }
  if (auto outcome = tagRequest.Take()) {
    tagRequest = {};
    savingTags = false;
    if (outcome->error) {
      SetStatus(kBrowserTagsErrorPrefix + ErrorText(outcome->error));
    } else {
      const TagChange change = std::move(*outcome->value);
      if (onTagsSaved) onTagsSaved(change.file, change.before, change.after);
      // A successful save rescans the folder, so the tag box and the rows show the new tags.
      ScanTags();
    }
    if (onTagJobChanged) onTagJobChanged();
    UpdateTagsButton();
  }
  // The timer stops only when all three jobs are idle; StartPoll restarts it for the next job.
  if (!scanning && !loading && !savingTags) stopTimer();
}

// ---- clicks and painting -------------------------------------------------------------------

void PatchBrowser::fileClicked(const juce::File& file, const juce::MouseEvent& event) {
  // The selection is recorded first, so the tags button and EditTags refer to the clicked file.
  selectedFile = file;
  tagsButton.setEnabled(!savingTags && IsPatchFile(file));
  // A context click never loads the patch; it only opens the tag editor when tags are allowed.
  if (IsContextClick(event.mods)) {
    if (tagsButton.isEnabled()) LoadFile(file, true);
    return;
  }
  LoadFile(file, false);
}

int PatchBrowser::getNumRows() {
  return static_cast<int>(visibleEntries.size());
}

void PatchBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int,
                                    bool rowIsSelected) {
  // Rows outside the visible entries are skipped, since the list can ask after the filter shrinks.
  if (row < 0 || row >= getNumRows()) return;
  const BrowserEntry& entry = visibleEntries[static_cast<std::size_t>(row)];
  if (rowIsSelected) g.fillAll(PaletteColour(PaletteRole::Surface));
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(typography::Font(12.0f, false));
  // The name fills the upper 23 pixels and the joined tags a muted line below, both inset 7 pixels
  // from each side.
  g.drawFittedText(juce::String::fromUTF8(entry.name.c_str()), 7, 3, width - 14, 23,
                   juce::Justification::centredLeft, 1);
  g.setColour(PaletteColour(PaletteRole::MutedInk));
  g.setFont(typography::Font(10.0f, false));
  g.drawFittedText(juce::String::fromUTF8(io::JoinTags(entry.tags).c_str()), 7, 26, width - 14, 18,
                   juce::Justification::centredLeft, 1);
}

void PatchBrowser::listBoxItemClicked(int row, const juce::MouseEvent& event) {
  if (row < 0 || row >= getNumRows()) return;
  const BrowserEntry entry = visibleEntries[static_cast<std::size_t>(row)];
  // Factory entries carry an index of 0 or above, so a negative index marks a file row.
  const bool fileRow = entry.index < 0;
  selectedFile = entry.file;
  tagsButton.setEnabled(!savingTags && fileRow);
  if (IsContextClick(event.mods)) {
    if (fileRow && !savingTags && IsPatchFile(entry.file)) LoadFile(entry.file, true);
    return;
  }
  if (fileRow) {
    LoadFile(entry.file, false);
  } else if (onFactoryPreset) {
    // Factory rows are handed to the owner by index instead of being read from disk.
    onFactoryPreset(entry.index);
  }
}

void PatchBrowser::paint(juce::Graphics& g) {
  visual::Panel(g, getLocalBounds().toFloat(), PaletteColour(PaletteRole::Window));
  g.setColour(PaletteColour(PaletteRole::Line));
  // A one-pixel line at the right edge separates the panel from what lies beside it.
  g.fillRect(getWidth() - 1, 0, 1, getHeight());
}

void PatchBrowser::resized() {
  const bool factory = IsFactorySource();
  const PatchBrowserLayout layout =
      LayoutPatchBrowser(getWidth(), getHeight(), factory, showFolderControls);
  sourceBox.setBounds(layout.source);
  closeButton.setBounds(layout.close);
  filesButton.setVisible(!factory);
  filesButton.setBounds(layout.files);
  // Folder controls get bounds even while hidden, so showing them needs only the visibility
  // change.
  const bool folderControls = !factory && showFolderControls;
  folderButton.setVisible(folderControls);
  refreshButton.setVisible(folderControls);
  folderLabel.setVisible(folderControls);
  folderButton.setBounds(layout.folder);
  refreshButton.setBounds(layout.refresh);
  folderLabel.setBounds(layout.folderLabel);
  tagBox.setBounds(layout.tagBox);
  tagsButton.setBounds(layout.tagsButton);
  savePresetButton.setBounds(layout.savePreset);
  statusLabel.setBounds(layout.status);
  // The tree and the list share one rectangle; ApplyFilter makes only one of them visible.
  tree.setBounds(layout.content);
  list.setBounds(layout.content);
}

}  // namespace vantorel::desktop
