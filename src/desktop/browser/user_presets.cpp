#include "desktop/browser/user_presets.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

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

// Strict RFC 4648 text: whole groups of four from the standard alphabet, with "=" fill only at
// the very end. The framework's decoder alone would also take fill in the middle of a group.
bool IsStrictBase64(const juce::String& text) {
  // Walks the UTF-8 bytes once: indexing a framework string is linear per call.
  const char* bytes = text.toRawUTF8();
  const std::size_t length = text.getNumBytesAsUTF8();
  if (length % 4 != 0) return false;
  std::size_t fill = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = bytes[i];
    if (c == '=') {
      ++fill;
      continue;
    }
    if (fill > 0) return false;
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet) return false;
  }
  return fill <= 2;
}

// The name's file, or the first of "name (2)", "name (3)", ... that does not exist: a new preset
// never replaces an earlier one. Spelled out rather than left to the framework, whose bracketed
// numbering puts no space before the bracket.
juce::File FreePresetFile(const juce::File& folder, const juce::String& name) {
  juce::File file = folder.getChildFile(name + text::kPresetExtension);
  for (int number = 2; file.exists(); ++number)
    file = folder.getChildFile(name + " (" + juce::String(number) + ")" + text::kPresetExtension);
  return file;
}

}  // namespace

juce::File Folder(const juce::String& kind) {
  return PreferencesDirectory().getChildFile(kPresetsFolderName).getChildFile(kind);
}

juce::String CleanPresetName(const juce::String& name) {
  // The name comes from a text prompt: besides the framework's rule, control characters go
  // (a line break in a file name breaks every list that shows it).
  juce::String legal;
  for (const juce::juce_wchar c : juce::File::createLegalFileName(name.trim()))
    if (c >= 0x20 && c != 0x7f) legal += juce::String::charToString(c);
  return legal.trim().substring(0, kMaxNameCharacters);
}

juce::Array<juce::File> List(const juce::String& kind) {
  const juce::File folder = Folder(kind);
  if (!folder.isDirectory()) return {};
  juce::Array<juce::File> files = folder.findChildFiles(
      juce::File::findFiles, false, text::kPresetPattern, juce::File::FollowSymlinks::no);
  std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
    return a.getFullPathName().compareIgnoreCase(b.getFullPathName()) < 0;
  });
  return files;
}

juce::String Read(const juce::File& file, const juce::String& kind) {
  const std::optional<std::string> content = ReadBoundedFile(file, kMaxPresetFileBytes);
  if (!content) throw std::runtime_error(text::kMissingOrTooLarge);
  const std::unique_ptr<juce::XmlElement> root = ParseGuardedXml(*content);
  if (root == nullptr || !root->hasTagName(text::kPresetTag) ||
      ReadWholeAttribute(*root, text::kVersionAttribute, 0) != kPresetVersion ||
      root->getStringAttribute(text::kKindAttribute) != kind)
    throw std::runtime_error(text::kWrongSection);
  const juce::String encoded = root->getAllSubText().trim();
  if (!IsStrictBase64(encoded)) throw std::runtime_error(text::kInvalidData);
  juce::MemoryOutputStream decoded;
  if (!juce::Base64::convertFromBase64(decoded, encoded) || decoded.getDataSize() > kMaxDataBytes)
    throw std::runtime_error(text::kInvalidData);
  // The data becomes a framework string, whose decoder would step past its end after a lead byte
  // without its continuation; a zero byte would end the text early and lose the rest.
  const std::string_view data(static_cast<const char*>(decoded.getData()), decoded.getDataSize());
  if (!IsStrictUtf8(data) || data.find('\0') != std::string_view::npos)
    throw std::runtime_error(text::kInvalidData);
  return juce::String::fromUTF8(data.data(), static_cast<int>(data.size()));
}

juce::File Write(const juce::String& kind, const juce::String& name, const juce::String& data) {
  const juce::String clean = CleanPresetName(name);
  if (clean.isEmpty() || data.getNumBytesAsUTF8() > kMaxDataBytes)
    throw std::runtime_error(text::kNameMessage);
  const juce::File folder = Folder(kind);
  if (!folder.createDirectory().wasOk()) throw std::runtime_error(text::kCouldNotCreateFolder);

  const juce::File target = FreePresetFile(folder, clean);
  // The cleaned name holds no separator, so this only fails for a name the file system itself
  // resolves elsewhere; such a name is refused rather than written outside the kind's folder.
  if (target.getParentDirectory() != folder || !target.isAChildOf(folder))
    throw std::runtime_error(text::kNameMessage);

  juce::XmlElement root(text::kPresetTag);
  root.setAttribute(text::kVersionAttribute, kPresetVersion);
  root.setAttribute(text::kKindAttribute, kind);
  const char* utf8 = data.toRawUTF8();
  root.addTextElement(juce::Base64::toBase64(utf8, data.getNumBytesAsUTF8()));
  if (!WritePreferenceText(target, root.toString())) throw std::runtime_error(text::kCouldNotSave);
  return target;
}

juce::AlertWindow* AskName(juce::Component* parent, const juce::String& title,
                           const juce::String& defaultName,
                           std::function<void(const juce::String&)> onName) {
  auto* window =
      new juce::AlertWindow(title, text::kPromptMessage, juce::MessageBoxIconType::NoIcon, parent);
  window->setLookAndFeel(&SharedLookAndFeel());
  window->addTextEditor(text::kNameEditor, defaultName, text::kNameLabel);
  window->addButton(text::kSaveButton, 1, juce::KeyPress(juce::KeyPress::returnKey));
  window->addButton(text::kCancelButton, 0, juce::KeyPress(juce::KeyPress::escapeKey));
  const juce::Component::SafePointer<juce::Component> owner(parent);
  window->enterModalState(
      true,
      juce::ModalCallbackFunction::create([window, owner, onName = std::move(onName)](int result) {
        if (result != 1 || owner == nullptr || !onName) return;
        const juce::String entered = window->getTextEditorContents(text::kNameEditor);
        try {
          onName(entered);
        } catch (const std::exception& error) {
          ShowThemedMessage(juce::MessageBoxIconType::WarningIcon, text::kSaveFailedTitle,
                            error.what());
        }
      }),
      true);
  return window;
}

juce::Array<juce::File> Locations(const juce::String& kind) {
  juce::Array<juce::File> files;
  const std::optional<std::string> content =
      ReadBoundedFile(LocationsFile(kind), kMaxLocationsBytes);
  if (!content) return files;
  const std::unique_ptr<juce::XmlElement> root = ParseGuardedXml(*content);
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
  if (HoldsOnlyXmlCharacters(file.getFullPathName())) files.insert(0, file);
  if (files.size() > kMaxRemembered) files.removeRange(kMaxRemembered, files.size());

  juce::XmlElement root(text::kLocationsTag);
  for (const juce::File& entry : files)
    root.createNewChildElement(text::kFileTag)
        ->setAttribute(text::kPathAttribute, entry.getFullPathName());
  if (!WritePreferenceText(LocationsFile(kind), root.toString()))
    throw std::runtime_error(text::kCouldNotUpdateList);
}

}  // namespace vantorel::desktop::UserPresets
