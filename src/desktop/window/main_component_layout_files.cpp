// Layout files and the layout menu of the main window: saving the whole arrangement, saving a
// copy to edit, opening and applying a file, the built-in performance layouts and the remembered
// layout files; and the wiring of the element layout editor's own commands.
#include <filesystem>
#include <sstream>
#include <system_error>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kLayoutPattern = "*.vantorel-layout";
constexpr const char* kMainComponentLayoutFilesSaveTitle = "Save Vantorel layout";
constexpr const char* kCopyTitle = "Save a separate layout copy to edit";
constexpr const char* kMainComponentLayoutFilesOpenTitle = "Load Vantorel layout";
constexpr const char* kDefaultLayoutName = "My Layout";
constexpr const char* kCopySuffix = " Copy";

constexpr const char* kSaveLayoutLabel = "Save layout";
constexpr const char* kEditLayoutCopyLabel = "Edit layout copy";
constexpr const char* kLoadLayoutLabel = "Load layout";

constexpr const char* kLayoutSavedStatus = "LAYOUT SAVED / ";
constexpr const char* kEditingCopyStatus = "EDITING COPY / ";
constexpr const char* kEditingCopySuffix = " / SAVE LAYOUT TO KEEP YOUR EDITS";
constexpr const char* kLayoutLoadedStatus = "LAYOUT LOADED / ";
constexpr const char* kLayoutSaveErrorStatus = "LAYOUT SAVE ERROR / ";
constexpr const char* kLayoutNotRememberedStatus = " / NOT ADDED TO MY LAYOUTS / ";
constexpr const char* kLayoutItemsCutStatus = " / ITEMS TOO LONG TO STORE, SHORTENED OR LEFT OUT: ";
constexpr const char* kLayoutLoadErrorStatus = "LAYOUT LOAD ERROR / ";
constexpr const char* kEditingToolsStatus = "EDIT / LAYOUT";
constexpr const char* kReadyStatus = "READY";
constexpr int kLayoutSavedTicks = 180;
constexpr int kLayoutLoadedTicks = 120;
constexpr int kLayoutErrorTicks = 180;

// The chooser's overwrite question covered only the name as typed, not the name with the layout
// extension put on it; and a copy written over its own source would lose the layout it copies.
constexpr const char* kReplaceGuard = "Choose the .vantorel-layout filename to confirm replacement";
constexpr const char* kCopyGuard = "Choose a different filename for the copy";

constexpr const char* kPresetsHeader = "LAYOUT PRESETS";
constexpr const char* kHeritageHeader = "CLASSIC-INSPIRED LAYOUTS";
constexpr const char* kMyLayoutsHeader = "MY LAYOUTS";
constexpr const char* kSaveItem = "Save as new layout preset...";
constexpr const char* kOpenItem = "Open layout preset...";
constexpr const char* kEditItem = "Edit layout";
constexpr const char* kCopyItem = "Edit a copy...";
constexpr const char* kResetItem = "Reset layout sizes";

struct BuiltInLayout {
  const char* text;
  int index;
};
constexpr BuiltInLayout kPresetLayouts[] = {{"Woven", 0}, {"Classic", 1}, {"Model", 2}};
constexpr BuiltInLayout kHeritageLayouts[] = {{"Heritage / slider panel", 3},
                                              {"Heritage / dual oscillator", 4},
                                              {"Heritage / signal flow", 5}};

// Whether two paths name one file, following links on the way; a path that does not exist yet
// is compared as far as it resolves.
bool SameFile(const juce::File& a, const juce::File& b) {
  std::error_code error;
  const auto resolvedA =
      std::filesystem::weakly_canonical(a.getFullPathName().toStdString(), error);
  if (error) return a == b;
  const auto resolvedB =
      std::filesystem::weakly_canonical(b.getFullPathName().toStdString(), error);
  if (error) return a == b;
  return resolvedA == resolvedB;
}

}  // namespace

juce::File ProposedLayoutFile(const juce::File& current, bool copy, const juce::File& documents) {
  const bool none = current == juce::File();
  const juce::File folder = none ? documents : current.getParentDirectory();
  juce::String base =
      none ? juce::String(kDefaultLayoutName) : current.getFileNameWithoutExtension();
  if (copy) base += kCopySuffix;
  // "Name (2)", "Name (3)", ...: spelled out here, as the framework's own rule leaves out the
  // blank before the bracket.
  juce::File proposed = folder.getChildFile(base + kLayoutFileExtension);
  for (int number = 2; proposed.exists(); ++number)
    proposed = folder.getChildFile(base + " (" + juce::String(number) + ")" + kLayoutFileExtension);
  return proposed;
}

// ---- the layout menu --------------------------------------------------------------------------

juce::PopupMenu MainComponent::MakeLayoutMenu() {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  juce::Component::SafePointer<MainComponent> window(this);
  auto addBuiltIn = [&](const BuiltInLayout& layout) {
    const int index = layout.index;
    menu.addItem(layout.text, true, layout_file_ == juce::File() && performance_layout_ == index,
                 [window, index] {
                   if (window == nullptr) return;
                   window->layout_file_ = juce::File();
                   window->SelectPerformanceLayout(index);
                 });
  };

  menu.addSectionHeader(kPresetsHeader);
  for (const auto& layout : kPresetLayouts) addBuiltIn(layout);
  menu.addSeparator();
  menu.addSectionHeader(kHeritageHeader);
  for (const auto& layout : kHeritageLayouts) addBuiltIn(layout);

  const juce::Array<juce::File> remembered =
      UserPresets::Locations(user_presets_text::kLayoutsKind);
  if (!remembered.isEmpty()) {
    menu.addSeparator();
    menu.addSectionHeader(kMyLayoutsHeader);
    for (const juce::File& file : remembered)
      menu.addItem(file.getFileNameWithoutExtension(), true, file == layout_file_, [window, file] {
        if (window != nullptr) window->ApplyLayoutFile(file);
      });
  }

  menu.addSeparator();
  menu.addItem(kSaveItem, [window] {
    if (window != nullptr) window->SaveLayoutFile(false);
  });
  menu.addItem(kOpenItem, [window] {
    if (window != nullptr) window->LoadLayoutFile();
  });
  menu.addItem(kEditItem, true, layout_editing_, [window] {
    if (window != nullptr) window->SetLayoutEditing(!window->layout_editing_);
  });
  menu.addItem(kCopyItem, [window] {
    if (window != nullptr) window->SaveLayoutFile(true);
  });
  menu.addItem(kResetItem, [window] {
    if (window != nullptr) window->ResetLayoutSizes();
  });
  return menu;
}

void MainComponent::ResetLayoutSizes() {
  const LayoutSizes defaults;
  key_height_ = defaults.keyHeight;
  browser_width_ = defaults.browserWidth;
  inspector_row_height_ = defaults.inspectorRowHeight;
  workspace_.ResetLayout();
  layout_editor_.ResetAll();
  resized();
  SaveLayoutPreferences();
}

// ---- saving -----------------------------------------------------------------------------------

void MainComponent::SaveLayoutFile(bool copy) {
  const juce::File proposed = ProposedLayoutFile(
      layout_file_, copy, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
  juce::Component::SafePointer<MainComponent> window(this);
  const juce::File source = layout_file_;
  file_dialogs_->Choose(
      {copy ? kCopyTitle : kMainComponentLayoutFilesSaveTitle, proposed, kLayoutPattern, true},
      [window, source, copy](const juce::File& chosen) {
        if (window == nullptr || chosen == juce::File()) return;
        window->WriteLayoutFile(chosen, source, copy);
      });
}

void MainComponent::WriteLayoutFile(const juce::File& chosen, const juce::File& source, bool copy) {
  try {
    const juce::File target = chosen.withFileExtension(kLayoutFileExtension);
    if (ReplacesUnaskedFile(chosen, target)) throw std::runtime_error(kReplaceGuard);
    if (copy && source != juce::File() && SameFile(target, source))
      throw std::runtime_error(kCopyGuard);
    LayoutPreset::Write(target, *CaptureLayoutState());
    std::ostringstream itemsText;
    const std::size_t itemsCut = layout_editor_.document.Write(itemsText);
    // The file is written: a remembered-files list that cannot be updated does not undo that, so
    // it is told as its own message after the save's.
    juce::String notRemembered;
    try {
      UserPresets::Remember(user_presets_text::kLayoutsKind, target);
    } catch (const std::exception& error) {
      notRemembered = kLayoutNotRememberedStatus + juce::String::fromUTF8(error.what());
    }
    BeginUndoAction(copy ? kEditLayoutCopyLabel : kSaveLayoutLabel);
    layout_file_ = target;
    SaveLayoutPreferences();
    if (copy) SetLayoutEditing(true);
    const juce::String name = target.getFileNameWithoutExtension();
    juce::String status =
        copy ? kEditingCopyStatus + name + kEditingCopySuffix : kLayoutSavedStatus + name;
    if (itemsCut > 0) status << kLayoutItemsCutStatus << static_cast<int>(itemsCut);
    ShowStatus(status + notRemembered, kLayoutSavedTicks);
    RestoreKeyboardFocus();
  } catch (const std::exception& error) {
    ShowStatus(kLayoutSaveErrorStatus + juce::String::fromUTF8(error.what()), kLayoutErrorTicks);
  }
}

// ---- opening ----------------------------------------------------------------------------------

void MainComponent::LoadLayoutFile() {
  juce::Component::SafePointer<MainComponent> window(this);
  file_dialogs_->Choose({kMainComponentLayoutFilesOpenTitle, layout_file_, kLayoutPattern, false},
                        [window](const juce::File& file) {
                          if (window == nullptr || file == juce::File()) return;
                          window->ApplyLayoutFile(file);
                        });
}

void MainComponent::ApplyLayoutFile(const juce::File& file) {
  try {
    // Reading validates the whole file first, so a bad file changes nothing.
    const auto document = LayoutPreset::Read(file);
    const juce::XmlElement* layout = document->getChildByName("Layout");
    if (layout == nullptr) throw std::runtime_error(layout_preset_message::kContentsMissing);
    const auto previous = CaptureLayoutState();
    const juce::File previousFile = layout_file_;
    {
      // The step's snapshot of the state before the load is the one just captured.
      captured_layout_ = previous.get();
      const juce::ScopeGuard lend{[this] { captured_layout_ = nullptr; }};
      BeginUndoAction(kLoadLayoutLabel);
    }
    try {
      layout_file_ = file;
      RestoreLayoutState(*layout);
    } catch (...) {
      layout_file_ = previousFile;
      RestoreLayoutState(*previous);
      throw;
    }
    if (layout->hasAttribute("presentation")) {
      // Read as the check read it: the number checked is the layout shown.
      performance_layout_ = ReadWholeAttribute(*layout, "presentation", performance_layout_)
                                .value_or(performance_layout_);
      if (layout->getStringAttribute("mode") == "design") {
        if (design_button_.onClick) design_button_.onClick();
      } else {
        SelectPerformanceLayout(performance_layout_);
      }
    }
    UserPresets::Remember(user_presets_text::kLayoutsKind, file);
    RequestUndoCapture(kLoadLayoutLabel);
    ShowStatus(kLayoutLoadedStatus + file.getFileNameWithoutExtension(), kLayoutLoadedTicks);
    RestoreKeyboardFocus();
  } catch (const std::exception& error) {
    ShowStatus(kLayoutLoadErrorStatus + juce::String::fromUTF8(error.what()), kLayoutErrorTicks);
  }
}

// ---- the element layout editor's commands ------------------------------------------------------

void MainComponent::ConfigureLayoutCommands() {
  layout_editor_.onDone = [this] { SetLayoutEditing(false); };
  layout_editor_.onLayoutChanged = [this] { RequestUndoCapture(kLayoutEditLabel); };
  // The tools' cover is judged where the arrangement puts the deck's controls, so after it.
  layout_editor_.onApplied = [this] { HideDeckUnderLayoutTools(); };
  layout_editor_.onSaveLayout = [this] { SaveLayoutFile(false); };
  layout_editor_.onLoadLayout = [this] { LoadLayoutFile(); };
  layout_editor_.onEditLayoutCopy = [this] { SaveLayoutFile(true); };
  layout_editor_.onMapMacro = [this] { CreateMacroFromSelection(); };
  layout_editor_.canMapMacro = [this] { return CanMapMacro(); };
  layout_editor_.onToolsReset = [this] {
    // Only a change is handed over: the workspace saves its layout whenever editing ends.
    if (workspace_.LayoutEditing() != layout_editing_) workspace_.SetLayoutEditing(layout_editing_);
    ShowStatusText(layout_editing_ ? kEditingToolsStatus : kReadyStatus);
  };
  edit_layout_button_.onClick = [this] { SetLayoutEditing(edit_layout_button_.getToggleState()); };
}

}  // namespace vantorel::desktop
