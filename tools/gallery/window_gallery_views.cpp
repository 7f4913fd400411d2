/*
 * Hosts the plug-in's main window in one of several preset states for the gallery. WindowInHost
 * prepares a processor for stereo output at 48 kHz in 256-sample blocks and builds the editor on
 * it. It then drives the window into the requested state through the same calls the window's
 * controls make. On resize it fits the editor, ticks the window's timer twice, and in layout
 * editing selects one slot. The Make functions differ only in the state they pass.
 */
#include "tools/gallery/window_gallery_views.h"

#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"

namespace vantorel::gallery {
namespace {

// The window needs its processor: this holds both, gives the editor the gallery's size and lets
// the window's timer settle the status line and the host link before the picture is taken.
enum class WindowState {
  Plain,
  Inspector,
  LayoutEditing,
  SourceLayoutEditing,
  Browser,
  Modelling,
  Learning,
  Design
};

class WindowInHost : public juce::Component {
 public:
  explicit WindowInHost(WindowState state) : state_(state) {
    // Zero inputs, two outputs; the play configuration is set first so prepareToPlay sees the same
    // rate and block size.
    processor_.setPlayConfigDetails(0, 2, 48000.0, 256);
    processor_.prepareToPlay(48000.0, 256);
    // The editor is built on processor_, which is declared before editor_ and so is constructed
    // first.
    editor_ = std::make_unique<plugin::Editor>(processor_);
    addAndMakeVisible(*editor_);
    // Opens the browser by invoking the browse button's click handler directly, as a click would.
    if (state_ == WindowState::Browser) editor_->Window().BrowseButton().onClick();
    if (state_ == WindowState::Modelling) editor_->Window().SelectPerformanceLayout(2);
    // Both the inspector and layout-editing states open the inspector on the subtractive surface;
    // layout editing is switched on a few steps later.
    if (state_ == WindowState::Inspector || state_ == WindowState::LayoutEditing) {
      editor_->Window().ShowInspector(true);
      editor_->Window().SetInspectorSurface(dsp::ControlSurface::Subtractive);
    }
    // Area 0 is shown before layout editing starts, so the editing applies over that area.
    if (state_ == WindowState::SourceLayoutEditing) editor_->Window().Workspace().ShowArea(0);
    if (state_ == WindowState::LayoutEditing || state_ == WindowState::SourceLayoutEditing)
      editor_->Window().SetLayoutEditing(true);
    if (state_ == WindowState::Learning) editor_->Window().SetLearnMode(true);
    if (state_ == WindowState::Design) PressDesign();
    setSize(1280, 800);
  }

  // The editor is destroyed first because it was built on the processor, and only then does the
  // processor release its resources.
  ~WindowInHost() override {
    editor_.reset();
    processor_.releaseResources();
  }

  void resized() override {
    editor_->setBounds(getLocalBounds());
    // The ticks run after the bounds are set, so they work at the final size.
    for (int tick = 0; tick < 2; ++tick) editor_->Window().timerCallback();
    // Selection waits until after layout, so the outline is drawn around the slider's final
    // bounds.
    if (state_ == WindowState::LayoutEditing) SelectInspectorSlot();
  }

 private:
  // One selected element, so the picture shows the selection outline and the enabled tools.
  void SelectInspectorSlot() {
    auto& window = editor_->Window();
    window.LayoutEditor().SelectElement(&window.Slot(6).slider, false, false, false);
    window.LayoutEditor().repaint();
  }

  // The top bar's DESIGN button, found by its caption.
  void PressDesign() {
    auto& window = editor_->Window();
    // Only the window's direct children are searched. A TextButton captioned "DESIGN" is pressed
    // only if it has a handler, so nothing happens when no such button exists.
    for (int i = 0; i < window.getNumChildComponents(); ++i)
      if (auto* b = dynamic_cast<juce::TextButton*>(window.getChildComponent(i)))
        if (b->getButtonText() == "DESIGN" && b->onClick) b->onClick();
  }

  WindowState state_;
  plugin::Processor processor_;
  std::unique_ptr<plugin::Editor> editor_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeMainWindow(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::Plain);
}

std::unique_ptr<juce::Component> MakeMainWindowWithInspector(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::Inspector);
}

std::unique_ptr<juce::Component> MakeMainWindowWithBrowser(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::Browser);
}

std::unique_ptr<juce::Component> MakeMainWindowModelling(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::Modelling);
}

std::unique_ptr<juce::Component> MakeMainWindowLearning(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::Learning);
}

std::unique_ptr<juce::Component> MakeMainWindowEditingLayout(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::LayoutEditing);
}

std::unique_ptr<juce::Component> MakeMainWindowSourceEditingLayout(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::SourceLayoutEditing);
}

std::unique_ptr<juce::Component> MakeMainWindowDesign(const GalleryContext&) {
  return std::make_unique<WindowInHost>(WindowState::Design);
}

}  // namespace vantorel::gallery
