// Feeds arbitrary bytes to the user preset reader as the content of a preset file: it must either
// refuse them with one of its messages or return text, and text it accepts must come back the
// same after being saved as a new preset and read again. The text then goes to the chord preset
// reader, as when a shared chord preset is picked. The same bytes as the kind's location list
// must give only absolute paths of existing files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/harmony/chord_preset.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr const char* kKind = "Chords";

// One temporary preferences folder for the whole run, so no input touches the user's presets.
struct Scratch {
  Scratch()
      : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("vantorel-preset-fuzz", "")),
        redirect(folder) {
    folder.createDirectory();
  }
  ~Scratch() { folder.deleteRecursively(); }
  juce::File folder;
  vantorel::desktop::ScopedPreferencesDirectoryOverride redirect;
};

bool KnownMessage(const std::string& message) {
  namespace text = vantorel::desktop::user_presets_text;
  return message == text::kMissingOrTooLarge || message == text::kWrongSection ||
         message == text::kInvalidData;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorel::desktop;
  static Scratch scratch;
  const juce::File list = UserPresets::Folder(kKind).getChildFile(kPresetLocationsFileName);
  Check(list.getParentDirectory().createDirectory().wasOk());
  Check(list.replaceWithData(data, size));
  for (const juce::File& file : UserPresets::Locations(kKind))
    Check(juce::File::isAbsolutePath(file.getFullPathName()) && file.existsAsFile());

  const juce::File input = scratch.folder.getChildFile("input.vantorel-preset");
  Check(input.replaceWithData(data, size));

  juce::String text;
  try {
    text = UserPresets::Read(input, kKind);
  } catch (const std::runtime_error& error) {
    Check(KnownMessage(error.what()));
    return 0;
  }
  Check(text.getNumBytesAsUTF8() <= UserPresets::kMaxDataBytes);
  try {
    Check(ChordPreset::Decode(text).enabled);
  } catch (const std::runtime_error& error) {
    Check(error.what()[0] != '\0');
  }

  const juce::File saved = UserPresets::Write(kKind, "fuzz", text);
  Check(saved.getParentDirectory() == UserPresets::Folder(kKind));
  Check(UserPresets::Read(saved, kKind) == text);
  saved.deleteFile();
  return 0;
}
