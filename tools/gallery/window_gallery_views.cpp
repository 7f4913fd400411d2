#include "tools/gallery/window_gallery_views.h"

#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"

namespace vantorel::gallery {
namespace {

// The window needs its processor: this holds both, gives the editor the gallery's size and lets
// the window's timer settle the status line and the host link before the picture is taken.
class WindowInHost : public juce::Component {
 public:
  explicit WindowInHost(bool inspector) {
    processor_.setPlayConfigDetails(0, 2, 48000.0, 256);
    processor_.prepareToPlay(48000.0, 256);
    editor_ = std::make_unique<plugin::Editor>(processor_);
    addAndMakeVisible(*editor_);
    if (inspector) {
      editor_->Window().ShowInspector(true);
      editor_->Window().SetInspectorSurface(dsp::ControlSurface::Subtractive);
    }
    setSize(1280, 800);
  }

  ~WindowInHost() override {
    editor_.reset();
    processor_.releaseResources();
  }

  void resized() override {
    editor_->setBounds(getLocalBounds());
    for (int tick = 0; tick < 2; ++tick) editor_->Window().timerCallback();
  }

 private:
  plugin::Processor processor_;
  std::unique_ptr<plugin::Editor> editor_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeMainWindow(const GalleryContext&) {
  return std::make_unique<WindowInHost>(false);
}

std::unique_ptr<juce::Component> MakeMainWindowWithInspector(const GalleryContext&) {
  return std::make_unique<WindowInHost>(true);
}

}  // namespace vantorel::gallery
