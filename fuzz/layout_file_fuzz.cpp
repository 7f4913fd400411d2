// Feeds arbitrary bytes to the layout file reader the way a musician's file reaches it: written to
// a file and read with the reader's bounded read, which refuses an empty file and reads past a
// zero byte. A file it refuses must leave the window's layout as it was. A file it accepts is
// applied to the main window, which restores it into its own sizes and slot order, the perform
// workspace (board, boxes, source workbench) and the element layout editor; the window must then
// hold exactly the sizes and order the check read, and its next capture must pass the check,
// store as a file that reads back the same, and apply again as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/window/main_component.h"
#include "plugin/plugin_processor.h"

namespace {

using namespace vantorel;
using namespace vantorel::desktop;

// Names the broken promise before stopping, so a finding says which one it is.
void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "layout_file_fuzz: check on line %d failed\n", line);
  std::abort();
}

juce::String LayoutText(const MainComponent& window) {
  return window.CaptureLayoutState()->toString(juce::XmlElement::TextFormat().singleLine());
}

// Every apply replaces the window's preference files: in memory where the system offers a folder
// there, so the run spends its time in the code rather than on the disk.
juce::File ScratchFolder() {
  const juce::File memory("/dev/shm");
  const juce::File parent = memory.isDirectory() && memory.hasWriteAccess()
                                ? memory
                                : juce::File::getSpecialLocation(juce::File::tempDirectory);
  return parent.getNonexistentChildFile("vantorel-layout-fuzz", "", false);
}

// One window on a prepared processor for the whole run, its preferences in a temporary folder:
// building a window per input would leave no time for the inputs. Every accepted file replaces
// the whole arrangement, so what an input leaves behind is an arrangement that passed the check.
struct Stage {
  Stage() : folder(ScratchFolder()), preferencesOverride(folder) {
    folder.createDirectory();
    processor = std::make_unique<plugin::Processor>();
    processor->setPlayConfigDetails(0, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);
    window = std::make_unique<MainComponent>(&processor->Audio(), processor.get());
    window->setSize(1280, 800);
    settled = LayoutText(*window);
  }

  juce::ScopedJuceInitialiser_GUI gui;
  juce::File folder;
  ScopedPreferencesDirectoryOverride preferencesOverride;
  std::unique_ptr<plugin::Processor> processor;
  std::unique_ptr<MainComponent> window;
  juce::File input = folder.getChildFile("input.vantorel-layout");
  juce::File stored = folder.getChildFile("stored.vantorel-layout");
  // The window's layout as the last input left it.
  juce::String settled;
};

// The scratch folder's path, removed when the run ends.
std::filesystem::path& ScratchPath() {
  static std::filesystem::path path;
  return path;
}

Stage& TheStage() {
  // Never destroyed: the framework's singletons it relies on go away at exit in their own order.
  // Only its folder is removed then.
  static Stage* stage = [] {
    auto* made = new Stage();
    ScratchPath() = made->folder.getFullPathName().toStdString();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchPath(), ignored);
    });
    return made;
  }();
  return *stage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Stage& stage = TheStage();
  MainComponent& window = *stage.window;
  {
    std::ofstream out(stage.input.getFullPathName().toStdString(),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(out.good());
  }

  std::unique_ptr<juce::XmlElement> document;
  try {
    document = LayoutPreset::Read(stage.input);
  } catch (const std::runtime_error&) {
  }
  if (document == nullptr) {
    // Refused: applying the file shows the refusal and changes nothing.
    window.ApplyLayoutFile(stage.input);
    Check(window.StatusText().startsWith("LAYOUT LOAD ERROR / "));
    Check(LayoutText(window) == stage.settled);
    return 0;
  }
  Check(document->getTagName() == "VantorelLayout" && document->getNumChildElements() == 1);
  const juce::XmlElement& layout = *document->getChildElement(0);
  LayoutPreset::Validate(layout);  // a throw escapes: accepted once, refused now

  window.ApplyLayoutFile(stage.input);
  Check(window.StatusText().startsWith("LAYOUT LOADED / "));
  // The window holds the numbers the check read, in their ranges.
  const LayoutSizes sizes = window.Sizes();
  Check(ReadWholeAttribute(layout, "keyHeight", -1) == sizes.keyHeight);
  Check(ReadWholeAttribute(layout, "browser", -1) == sizes.browserWidth);
  Check(ReadWholeAttribute(layout, "inspector", -1) == sizes.inspectorRowHeight);
  Check(sizes.keyHeight >= 80 && sizes.keyHeight <= 480);
  Check(sizes.browserWidth >= 180 && sizes.browserWidth <= 480);
  Check(sizes.inspectorRowHeight >= 112 && sizes.inspectorRowHeight <= 300);
  const std::vector<int> order = LayoutPreset::ReadSlotOrder(layout.getStringAttribute("order"));
  Check(order.size() == window.SlotOrder().size() &&
        std::equal(order.begin(), order.end(), window.SlotOrder().begin()));

  // What the window captures next passes the check, is stored as a file that reads back the same,
  // and that file applies as itself (stored, a control marked as a recent change is an ordinary
  // one).
  const std::unique_ptr<juce::XmlElement> capture = window.CaptureLayoutState();
  LayoutPreset::Validate(*capture);
  LayoutPreset::Write(stage.stored, *capture);
  const std::unique_ptr<juce::XmlElement> reread = LayoutPreset::Read(stage.stored);
  const std::unique_ptr<juce::XmlElement> expected = LayoutPreset::Document(*capture, "stored");
  Check(reread->isEquivalentTo(expected.get(), false));
  window.ApplyLayoutFile(stage.stored);
  Check(window.StatusText().startsWith("LAYOUT LOADED / "));
  stage.settled = LayoutText(window);
  Check(stage.settled ==
        expected->getChildElement(0)->toString(juce::XmlElement::TextFormat().singleLine()));
  return 0;
}
