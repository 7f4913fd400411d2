// Paints the main window off-screen at its reference sizes in every surface theme, with the
// inspector page open and closed, into build/gallery/window-*.png, so the window can be looked at
// without a display.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

#include "desktop/foundation/surface_palette.h"
#include "desktop/host/preferences_directory.h"
#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"

namespace {

// Width and height pairs in pixels.
constexpr int kSizes[][2] = {{1280, 800}, {1920, 1200}, {2400, 1600}};

// The old file is deleted first because FileOutputStream appends to an existing file rather than
// replacing it.
bool WritePng(const juce::Image& image, const juce::File& file) {
  file.deleteFile();
  juce::FileOutputStream out(file);
  juce::PNGImageFormat png;
  return out.openedOk() && png.writeImageToStream(image, out);
}

}  // namespace

int main(int argc, char** argv) {
  // Sets up the message manager that components need before any editor can be built.
  juce::ScopedJuceInitialiser_GUI juce;
  const juce::File folder =
      juce::File::getCurrentWorkingDirectory().getChildFile(argc > 1 ? argv[1] : "build/gallery");
  folder.createDirectory();
  // The gallery reads no user preferences.
  const juce::File preferences = juce::File::createTempFile("vantorel-gallery-prefs");
  vantorel::desktop::ScopedPreferencesDirectoryOverride preferencesOverride(preferences);

  vantorel::plugin::Processor processor;
  // No inputs, stereo out, 48 kHz and 256-sample blocks.
  processor.setPlayConfigDetails(0, 2, 48000.0, 256);
  processor.prepareToPlay(48000.0, 256);

  int failures = 0;
  for (auto theme : vantorel::ui::kChoosableSurfaceThemes) {
    vantorel::desktop::visual_v2::SetActiveTheme(theme);
    const juce::String themeName = vantorel::desktop::visual_v2::ThemeName(theme);
    for (const auto& size : kSizes) {
      for (bool inspector : {false, true}) {
        // A fresh editor for each image, so inspector state never carries into the next shot.
        vantorel::plugin::Editor editor(processor);
        editor.setSize(size[0], size[1]);
        auto& window = editor.Window();
        if (inspector) {
          window.ShowInspector(true);
          window.SetInspectorSurface(vantorel::dsp::ControlSurface::Subtractive);
        }
        // No message loop runs here, so the window's timer is driven by hand twice before the
        // snapshot is taken.
        for (int tick = 0; tick < 2; ++tick) window.timerCallback();
        const juce::Image image = editor.createComponentSnapshot(editor.getLocalBounds(), true);
        const juce::String name = "window-" + themeName + "-" + juce::String(size[0]) + "x" +
                                  juce::String(size[1]) + (inspector ? "-inspector" : "") + ".png";
        const juce::File file = folder.getChildFile(name);
        if (WritePng(image, file))
          std::cout << file.getFullPathName() << "\n";
        else
          ++failures;
      }
    }
  }
  processor.releaseResources();
  preferences.deleteRecursively();
  return failures == 0 ? 0 : 1;
}
