// Paints every registered editor view off screen into PNG files, one per view, theme, size and
// (for views that show the patch) gallery sound, so views can be looked at without a host.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/host/factory_bank.h"
#include "tools/gallery/gallery.h"

namespace vantorel::gallery {
namespace {

// Bank positions of the sounds painted besides the starting sound: an FM sound with a pair, a
// pad and a bass, so views meet different engines.
constexpr std::size_t kGallerySounds[] = {2, 9, 15};

struct Sound {
  std::string name;
  const dsp::Patch* patch;
};

std::string FileSafe(const std::string& text) {
  std::string safe;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      safe += static_cast<char>(c - 'A' + 'a');
    } else {
      safe += keep ? c : '-';
    }
  }
  return safe;
}

bool WritePng(const juce::Image& image, const juce::File& file) {
  file.deleteFile();
  juce::FileOutputStream out(file);
  if (out.failedToOpen()) return false;
  juce::PNGImageFormat png;
  return png.writeImageToStream(image, out);
}

bool Paint(const GalleryView& view, const GallerySize& size, const Sound& sound,
           ui::SurfaceTheme theme, const juce::File& folder, bool withSoundName) {
  const GalleryContext context{*sound.patch, sound.name, theme};
  std::unique_ptr<juce::Component> component = view.make(context);
  const int width = size.width > 0 ? size.width : component->getWidth();
  const int height = size.height > 0 ? size.height : component->getHeight();
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "%s has no size\n", view.name);
    return false;
  }
  // In the editor every view sits inside the window and draws with its look and feel; a view
  // painted alone would fall back to JUCE's own buttons, boxes and icons.
  if (&component->getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel())
    component->setLookAndFeel(&desktop::SharedLookAndFeel());
  component->setSize(width, height);
  juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
  {
    juce::Graphics g(image);
    g.fillAll(desktop::PaletteColour(theme, ui::PaletteRole::Window));
    component->paintEntireComponent(g, true);
  }
  std::string name = std::string(view.name) + "-" +
                     desktop::visual_v2::ThemeName(theme).toStdString() + "-" + size.label;
  if (withSoundName) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "-" + std::string here.
    name += '-';
    name += FileSafe(sound.name);
  }
  const juce::File file = folder.getChildFile(name + ".png");
  if (!WritePng(image, file)) {
    std::fprintf(stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
    return false;
  }
  std::printf("%s\n", file.getFullPathName().toRawUTF8());
  return true;
}

int Run(const juce::File& folder, const juce::String& only) {
  if (!folder.createDirectory().wasOk()) {
    std::fprintf(stderr, "could not create %s\n", folder.getFullPathName().toRawUTF8());
    return 1;
  }
  std::vector<Sound> sounds = {{desktop::StartingSound().name, &desktop::StartingSound().patch}};
  for (std::size_t index : kGallerySounds) {
    const auto& document = desktop::FactoryBankDocuments().at(index);
    sounds.push_back({document.name, &document.patch});
  }
  bool ok = true;
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    desktop::visual_v2::SetActiveTheme(theme);
    desktop::SharedLookAndFeel().ApplySurfaceTheme();
    for (const GalleryView& view : GalleryViews()) {
      if (only.isNotEmpty() && !juce::String(view.name).contains(only)) continue;
      for (const GallerySize& size : view.sizes) {
        const bool perSound = view.shows_patch && juce::String(size.label) == "natural";
        const std::size_t count = perSound ? sounds.size() : 1;
        for (std::size_t s = 0; s < count; ++s) {
          ok = Paint(view, size, sounds[s], theme, folder, perSound) && ok;
        }
      }
    }
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vantorel::gallery

int main(int argc, char** argv) {
  juce::ScopedJuceInitialiser_GUI juce;
  // Choosing each theme writes the theme file: keep that away from the user's preferences.
  const juce::File preferences = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                     .getNonexistentChildFile("vantorel-gallery", "", false);
  int result = 0;
  {
    vantorel::desktop::ScopedPreferencesDirectoryOverride override(preferences);
    const juce::File folder(argc > 1 ? juce::String(argv[1]) : juce::String(VANTOREL_GALLERY_DIR));
    result = vantorel::gallery::Run(folder, argc > 2 ? juce::String(argv[2]) : juce::String());
  }
  preferences.deleteRecursively();
  return result;
}
