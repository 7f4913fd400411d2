#include "desktop/browser/user_presets.h"

#include <stdexcept>

#include "desktop/host/preferences_directory.h"

namespace vantorel::desktop::UserPresets {

namespace text = user_presets_text;

namespace {

juce::File LocationsFile(const juce::String& kind) {
  return Folder(kind).getChildFile(kPresetLocationsFileName);
}

// The list holds each file once, whatever the case of its path.
bool SamePath(const juce::File& a, const juce::File& b) {
  return a.getFullPathName().equalsIgnoreCase(b.getFullPathName());
}

bool Holds(const juce::Array<juce::File>& files, const juce::File& file) {
  for (const juce::File& held : files)
    if (SamePath(held, file)) return true;
  return false;
}

}  // namespace

juce::File Folder(const juce::String& kind) {
  return PreferencesDirectory().getChildFile(kPresetsFolderName).getChildFile(kind);
}

juce::Array<juce::File> Locations(const juce::String& kind) {
  juce::Array<juce::File> files;
  const juce::File list = LocationsFile(kind);
  if (!list.existsAsFile() || list.getSize() > kMaxLocationsBytes) return files;
  const std::unique_ptr<juce::XmlElement> root = juce::parseXML(list);
  if (root == nullptr) return files;
  for (const auto* entry : root->getChildWithTagNameIterator(text::kFileTag)) {
    const juce::String path = entry->getStringAttribute(text::kPathAttribute);
    if (!juce::File::isAbsolutePath(path)) continue;
    const juce::File file(path);
    if (file.existsAsFile() && !Holds(files, file)) files.add(file);
  }
  return files;
}

void Remember(const juce::String& kind, const juce::File& file) {
  juce::Array<juce::File> files = Locations(kind);
  files.removeIf([&file](const juce::File& held) { return SamePath(held, file); });
  files.insert(0, file);
  if (files.size() > kMaxRemembered) files.removeRange(kMaxRemembered, files.size());

  juce::XmlElement root(text::kLocationsTag);
  for (const juce::File& entry : files)
    root.createNewChildElement(text::kFileTag)
        ->setAttribute(text::kPathAttribute, entry.getFullPathName());
  if (!WritePreferenceText(LocationsFile(kind), root.toString()))
    throw std::runtime_error(text::kCouldNotUpdateList);
}

}  // namespace vantorel::desktop::UserPresets
