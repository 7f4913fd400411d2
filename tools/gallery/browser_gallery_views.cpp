/*
 * Builds gallery views of the patch browser and the modelling view. A sample folder of tagged
 * patch files is written once under the temp directory. A browser pointed at that folder is polled
 * until its scan finishes. Each view then picks files, a tag, a source or modelling sections, and
 * pumps the message queue so that asynchronous layout settles before the component is returned.
 */
#include "tools/gallery/browser_gallery_views.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "desktop/browser/factory_presets.h"
#include "desktop/browser/modelling_instruments.h"
#include "desktop/browser/modelling_view.h"
#include "desktop/browser/patch_browser.h"
#include "io/patch_file.h"

namespace juce {
// The framework's own step of its message loop; the gallery pumps it because the build forbids
// modal loops and the tree lays out its rows asynchronously.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace vantorel::gallery {
namespace {

void PumpMessages() {
  // Stops after 200 messages or as soon as the queue is empty, because passing true makes the
  // dispatch return false when nothing is pending.
  for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
  }
}

// A small patch folder written once per run into the gallery's own temporary folder.
class SampleFolder {
 public:
  SampleFolder()
      : root_(juce::File::createTempFile("vantorel-gallery")),
        folder_(root_.getChildFile("My Patches")) {
    struct Sample {
      const char* path;
      std::vector<std::string> tags;
    };
    const Sample samples[] = {
        {"Basses/Deep Rubber.vantorel", {"bass", "warm"}},
        {"Basses/Square Pocket.vantorel", {"bass", "mono"}},
        {"Pads/Glass Choir.vantorel", {"pad", "slow", "bright"}},
        {"Pads/Evening/Low Tide.vantorel", {"pad", "slow"}},
        {"Keys/Velvet Tines.vantorel", {"keys", "soft"}},
        {"Bell Garden.vantorel", {"bell", "bright"}},
        {"Night Reed.vantorel", {"lead"}},
    };
    for (const auto& s : samples) {
      const juce::File file = folder_.getChildFile(s.path);
      // Creating the parent first is needed for nested paths such as Pads/Evening; top-level files
      // just reuse My Patches.
      file.getParentDirectory().createDirectory();
      io::PatchDocument document;
      // The patch name is the file name without its extension, so Pads/Evening/Low Tide.vantorel
      // is named Low Tide.
      document.name = file.getFileNameWithoutExtension().toStdString();
      document.tags = s.tags;
      io::PatchFile::Write(file.getFullPathName().toStdString(), document);
    }
  }
  ~SampleFolder() { root_.deleteRecursively(); }
  const juce::File& Folder() const { return folder_; }

 private:
  juce::File root_;
  juce::File folder_;
};

const juce::File& Samples() {
  // A function-local static, so the files are written on the first call only and removed when the
  // program exits.
  static const SampleFolder folder;
  return folder.Folder();
}

std::unique_ptr<desktop::PatchBrowser> ScannedBrowser() {
  const juce::File folder = Samples();
  auto browser = std::make_unique<desktop::PatchBrowser>(
      [folder](const juce::File&, const juce::File&, bool, std::stop_token stop) {
        return desktop::ReadBrowserIndex(folder, folder, false, stop);
      });
  browser->setSize(300, 640);
  browser->SetFactoryPresets(desktop::MakeBundledPresets());
  // No message loop runs the browser's timer here, so it is driven by hand: up to 5000 polls 2 ms
  // apart, about ten seconds at most, until IsBusy clears.
  for (int i = 0; i < 5000 && browser->IsBusy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    browser->timerCallback();
  }
  return browser;
}

}  // namespace

std::unique_ptr<juce::Component> MakePatchBrowserTree(const GalleryContext&) {
  auto browser = ScannedBrowser();
  browser->FilesButton().onClick();
  juce::TreeViewItem* root = browser->Tree().getRootItem();
  for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i) {
    root->getSubItem(i)->setOpen(true);
  }
  if (root != nullptr && root->getNumSubItems() > 0) root->getSubItem(1)->setSelected(true, true);
  PumpMessages();
  return browser;
}

std::unique_ptr<juce::Component> MakePatchBrowserTagged(const GalleryContext&) {
  auto browser = ScannedBrowser();
  juce::ComboBox& tags = browser->TagBox();
  for (int i = 0; i < tags.getNumItems(); ++i) {
    // The synchronous notification applies the tag filter before the first row of the filtered
    // list is selected below.
    if (tags.getItemText(i) == "pad")
      tags.setSelectedId(tags.getItemId(i), juce::sendNotificationSync);
  }
  browser->List().selectRow(0);
  PumpMessages();
  return browser;
}

std::unique_ptr<juce::Component> MakePatchBrowserFactory(const GalleryContext&) {
  auto browser = ScannedBrowser();
  // Sent synchronously, as in the tagged view, so the browser reacts to the new source before
  // messages are pumped.
  browser->SourceBox().setSelectedId(2, juce::sendNotificationSync);
  PumpMessages();
  return browser;
}

std::unique_ptr<juce::Component> MakeModellingInstrument(const GalleryContext&) {
  auto view = std::make_unique<desktop::ModellingView>(true);
  view->setSize(1100, 760);
  // The instrument is taken and selected by the same index 2, so the patch set below matches the
  // selection.
  const auto& cello = desktop::modelling::FactoryInstruments()[2];
  view->SelectInstrument(2);
  view->StartButton().onClick();
  view->SetPatch(cello.document.patch, juce::String::fromUTF8(cello.name.c_str()));
  // Toggles the second section and opens the info panel, and only then pumps messages so both
  // changes are laid out.
  view->Sections()[1]->toggle.onClick();
  view->InfoButton().onClick();
  PumpMessages();
  return view;
}

std::unique_ptr<juce::Component> MakeModellingHeritage(const GalleryContext& context) {
  auto view = std::make_unique<desktop::ModellingView>(false);
  view->setSize(1300, 820);
  view->SetPatch(context.patch, juce::String(context.patch_name));
  view->SetHeritageLayout(0);
  PumpMessages();
  return view;
}

// Two columns, one panel collapsed by its header beside an open one of the same row: the row
// keeps its height, and the panel still shows "+" and hides its sliders.
std::unique_ptr<juce::Component> MakeModellingHeritageCollapsed(const GalleryContext& context) {
  auto view = std::make_unique<desktop::ModellingView>(false);
  // The same setup as the heritage view, but 900 wide rather than 1300, with the second section
  // toggled afterwards.
  view->setSize(900, 820);
  view->SetPatch(context.patch, juce::String(context.patch_name));
  view->SetHeritageLayout(0);
  view->Sections()[1]->toggle.onClick();
  PumpMessages();
  return view;
}

}  // namespace vantorel::gallery
