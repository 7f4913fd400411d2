// Layout files applied to the main window.
#include "desktop/layout/layout_preset.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kLoadLayoutLabel = "Load layout";
constexpr const char* kLayoutLoadedStatus = "LAYOUT LOADED / ";
constexpr const char* kLayoutLoadErrorStatus = "LAYOUT LOAD ERROR / ";
constexpr int kLayoutLoadedTicks = 120;
constexpr int kLayoutErrorTicks = 180;

}  // namespace

void MainComponent::ApplyLayoutFile(const juce::File& file) {
  try {
    // Reading validates the whole file first, so a bad file changes nothing.
    const auto document = LayoutPreset::Read(file);
    const juce::XmlElement* layout = document->getChildByName("Layout");
    if (layout == nullptr) throw std::runtime_error(layout_preset_message::kContentsMissing);
    const auto previous = CaptureLayoutState();
    const juce::File previousFile = layout_file_;
    BeginUndoAction(kLoadLayoutLabel);
    try {
      layout_file_ = file;
      RestoreLayoutState(*layout);
    } catch (...) {
      layout_file_ = previousFile;
      RestoreLayoutState(*previous);
      throw;
    }
    if (layout->hasAttribute("presentation"))
      SelectPerformanceLayout(layout->getIntAttribute("presentation"));
    RequestUndoCapture(kLoadLayoutLabel);
    ShowStatus(kLayoutLoadedStatus + file.getFileNameWithoutExtension(), kLayoutLoadedTicks);
    RestoreKeyboardFocus();
  } catch (const std::exception& error) {
    ShowStatus(kLayoutLoadErrorStatus + juce::String::fromUTF8(error.what()), kLayoutErrorTicks);
  }
}

}  // namespace vantorel::desktop
