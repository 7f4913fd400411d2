/*
 * Says where preference files live and reads or writes them whole. A process-wide override,
 * guarded by one mutex, lets a scope object redirect PreferencesDirectory; otherwise the folder is
 * derived from the user's application data location on every call. Writes create the parent
 * folder, then go through io::ReplaceFileWithBytes.
 */
#include "desktop/foundation/preferences_directory.h"

#include <filesystem>
#include <mutex>

#include "io/atomic_file.h"

namespace vantorel::desktop {
namespace {

// The mutex guards `folder`, which every reader and both scope ends touch.
struct DirectoryOverride {
  std::mutex mutex;
  juce::File folder;  // empty: no override
};

DirectoryOverride& Override() {
  // A function-local static is initialised once on first use, even when several threads arrive
  // together.
  static DirectoryOverride instance;
  return instance;
}

}  // namespace

juce::File PreferencesDirectory() {
  {
    DirectoryOverride& current = Override();
    std::lock_guard<std::mutex> lock(current.mutex);
    if (current.folder != juce::File()) return current.folder;
  }
  return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
      .getChildFile(kPreferencesFolderName);
}

juce::File PreferencesDirectoryOverride() {
  DirectoryOverride& current = Override();
  std::lock_guard<std::mutex> lock(current.mutex);
  return current.folder;
}

juce::File PreferenceFileOr(const juce::File& given, const char* fileName) {
  // An explicitly given file wins; only an empty one falls back to the preferences folder.
  if (given != juce::File()) return given;
  return PreferencesDirectory().getChildFile(fileName);
}

juce::File ElementLayoutItemsFile(const juce::File& layoutFile) {
  // For example, element-layout-v1.txt gives element-layout-v1-items.txt in the same folder.
  return layoutFile.getSiblingFile(layoutFile.getFileNameWithoutExtension() +
                                   kElementLayoutItemsSuffix);
}

std::optional<juce::String> ReadPreferenceText(const juce::File& file) {
  if (!file.existsAsFile()) return std::nullopt;
  juce::FileInputStream stream(file);
  if (stream.failedToOpen()) return std::nullopt;
  return stream.readEntireStreamAsString();
}

bool WritePreferenceText(const juce::File& file, const juce::String& text) {
  // An empty file, or a parent folder that cannot be created, fails before any bytes are written.
  if (file == juce::File() || !file.getParentDirectory().createDirectory().wasOk()) return false;
  const std::filesystem::path path(file.getFullPathName().toStdString());
  const std::string bytes = text.toStdString();
  return io::ReplaceFileWithBytes(path, bytes) == io::AtomicWriteStatus::Written;
}

ScopedPreferencesDirectoryOverride::ScopedPreferencesDirectoryOverride(const juce::File& folder) {
  DirectoryOverride& current = Override();
  std::lock_guard<std::mutex> lock(current.mutex);
  // The previous folder is saved under the lock. Each destructor restores it, so nested scopes
  // unwind in reverse order.
  previous_ = current.folder;
  current.folder = folder;
}

ScopedPreferencesDirectoryOverride::~ScopedPreferencesDirectoryOverride() {
  DirectoryOverride& current = Override();
  std::lock_guard<std::mutex> lock(current.mutex);
  current.folder = previous_;
}

}  // namespace vantorel::desktop
