/*
 * Connects the patch browser, the modelling and heritage views and the sound preset box to the
 * current sound. Loads from the browser, the modelling view and the preset box all go through
 * LoadPatchDocument, and a refused load ends the handler without status or selection changes. The
 * preset box uses separate id ranges for factory presets, user presets and the save item.
 * RefreshSoundPresets builds those ids and SoundPresetChosen decodes them, both against
 * user_sound_presets_. Both save routes store the hosted session as a document that keeps its A/B
 * pair.
 */
#include <string>
#include <string_view>
#include <vector>

#include "desktop/browser/user_presets.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_commands.h"
#include "dsp/patch_sanitize.h"

// The window's side of the patch browser and the factory list: what a load, a tag edit, a
// factory row click or the save button in the browser does to the current sound.
namespace vantorel::desktop {
namespace {

constexpr const char* kBrowserOpenStatus = "OPEN / ";
constexpr int kBrowserOpenTicks = 100;
constexpr const char* kPresetCopySuffix = "Preset";
constexpr const char* kMyPresetsHeading = "MY PRESETS";
constexpr const char* kSaveSoundPresetItem = "Save as new sound preset...";
// Factory ids run from 1 to the preset count. Id 0 is left free because setting a JUCE combo box
// to 0 clears its selection.
constexpr int kFactoryPresetFirstId = 1;
// User preset ids start here, one per entry of user_sound_presets_, in list order.
constexpr int kUserSoundPresetFirstId = 1000;
constexpr int kSaveSoundPresetId = 10000;
constexpr const char* kModelControlLabel = "Model control";
constexpr const char* kLayoutControlLabel = "Layout control";
constexpr const char* kPanelVariationLabel = "Panel variation or lock";
constexpr const char* kInstrumentStatus = "INSTRUMENT / ";
constexpr int kInstrumentTicks = 120;

}  // namespace

void MainComponent::ConfigureBrowser() {
  patch_browser_.SetFactoryPresets(factory_presets_);
  patch_browser_.onPatchLoaded = [this](const juce::File& file, const io::PatchDocument& document) {
    // A load the host refused (it changed the session meanwhile) says nothing here.
    if (!LoadPatchDocument(document, file)) return;
    ShowStatus(kBrowserOpenStatus + file.getFileName(), kBrowserOpenTicks);
    RestoreKeyboardFocus();
  };
  patch_browser_.onClose = [this] {
    browser_shown_ = false;
    resized();
    RestoreKeyboardFocus();
  };
  patch_browser_.onSavePreset = [this] {
    // The copy is taken from the hosted session, so its A, B and morph position are saved with the
    // sound.
    SaveSoundCopy(design::PairDocument(CaptureHostedSession()), kPresetCopySuffix, false);
  };
  patch_browser_.onTagJobChanged = [this] { UpdateUndoButtons(); };
  // Learning is cancelled as soon as a load begins, before the document arrives.
  patch_browser_.onLoadStarted = [this] { CancelLearn(); };
  patch_browser_.onFactoryPreset = [this](int index) {
    SelectPreset(index);
    RestoreKeyboardFocus();
  };
  patch_browser_.onTagsSaved =
      [this](const juce::File& file, const std::vector<std::string>& before,
             const std::vector<std::string>& after) { EditPatchTags(file, before, after); };
}

void MainComponent::ConfigureModelling() {
  for (ModellingView* view : {&modelling_view_, &heritage_view_}) {
    // Both views are wired the same way; only the undo label of a single control change differs.
    const juce::String label = view == &modelling_view_ ? kModelControlLabel : kLayoutControlLabel;
    view->onControl = [this, label](dsp::ControlId id, float value) {
      // The capture is requested before the write. The box is then set to 0 without notification,
      // so it no longer names a preset the sound has left.
      RequestUndoCapture(label);
      dsp::WriteControl(patch_, id, value);
      preset_box_.setSelectedId(0, juce::dontSendNotification);
      PublishPatch(true);
      RestoreKeyboardFocus();
    };
    view->onChange = [this](const dsp::Patch& patch) {
      // A whole-patch change from a view is one undo step: the action opens before the patch is
      // replaced and commits after it is published.
      BeginUndoAction(kPanelVariationLabel);
      patch_ = patch;
      PublishPatch(true);
      CommitUndoCapture();
    };
    view->onControlMenu = [this](dsp::ControlId id, juce::Component* anchor) {
      ShowModulationMenuFor(id, anchor);
    };
    view->onSavePatch = [this] { SavePatch(); };
  }
  modelling_view_.onDocument = [this](const io::PatchDocument& document) {
    // The document comes from the view rather than a file, so an empty File is passed. It is
    // committed only if the load was accepted.
    if (!LoadPatchDocument(document, juce::File())) return;
    CommitUndoCapture();
    ShowStatus(kInstrumentStatus + juce::String::fromUTF8(document.name.c_str()), kInstrumentTicks);
    RestoreKeyboardFocus();
  };
  // Brings both views to the current patch once they are wired.
  SyncModellingViews();
}

void MainComponent::SyncModellingViews() {
  modelling_view_.SetPatch(patch_, patch_name_);
  heritage_view_.SetPatch(patch_, patch_name_);
}

void MainComponent::RefreshSoundPresets() {
  preset_box_.clear(juce::dontSendNotification);
  std::string_view category;
  for (std::size_t i = 0; i < factory_presets_.size(); ++i) {
    const FactoryPreset& preset = factory_presets_[i];
    // A heading wherever the category changes, so a category that comes back after another
    // gets a heading of its own again.
    if (i == 0 || preset.category != category) {
      preset_box_.addSectionHeading(
          juce::String::fromUTF8(preset.category.data(), static_cast<int>(preset.category.size())));
      category = preset.category;
    }
    preset_box_.addItem(juce::String::fromUTF8(preset.name.c_str()),
                        static_cast<int>(i) + kFactoryPresetFirstId);
  }
  // The user list is fetched again on each refresh. SoundPresetChosen indexes this same list, so
  // the ids stay in step with it until the next refresh.
  user_sound_presets_ = UserPresets::Locations(user_presets_text::kSoundsKind);
  if (!user_sound_presets_.isEmpty()) {
    preset_box_.addSectionHeading(kMyPresetsHeading);
    for (int i = 0; i < user_sound_presets_.size(); ++i)
      preset_box_.addItem(user_sound_presets_[i].getFileNameWithoutExtension(),
                          kUserSoundPresetFirstId + i);
  }
  preset_box_.addSeparator();
  preset_box_.addItem(kSaveSoundPresetItem, kSaveSoundPresetId);
}

void MainComponent::SoundPresetChosen(int id) {
  if (id == kSaveSoundPresetId) {
    // The selection is cleared so the save item does not stay shown as chosen.
    preset_box_.setSelectedId(0, juce::dontSendNotification);
    SaveSoundCopy(design::PairDocument(CaptureHostedSession()), kPresetCopySuffix, false);
  } else if (id >= kUserSoundPresetFirstId &&
             id - kUserSoundPresetFirstId < user_sound_presets_.size()) {
    // A user preset is opened through the same route as a file dropped on the window, at position
    // 0, 0.
    filesDropped(
        juce::StringArray(user_sound_presets_[id - kUserSoundPresetFirstId].getFullPathName()), 0,
        0);
  } else if (id >= kFactoryPresetFirstId && id <= static_cast<int>(factory_presets_.size())) {
    // For example, id 3 loads factory preset index 2.
    SelectPreset(id - kFactoryPresetFirstId);
  }
  RestoreKeyboardFocus();
}

void MainComponent::SelectPreset(int index) {
  // An out-of-range index loads nothing.
  if (index < 0 || index >= static_cast<int>(factory_presets_.size())) return;
  const FactoryPreset& preset = factory_presets_[static_cast<std::size_t>(index)];
  io::PatchDocument document;
  document.patch = preset.patch;
  document.name = preset.name;
  document.tags = preset.tags;
  document.snapshots = preset.snapshots;
  // A refused load leaves the box's selection and tooltip as they were.
  if (!LoadPatchDocument(document, juce::File())) return;
  // The selection is set without notifying the box's listeners.
  preset_box_.setSelectedId(index + kFactoryPresetFirstId, juce::dontSendNotification);
  preset_box_.setTooltip(juce::String::fromUTF8(preset.description.data(),
                                                static_cast<int>(preset.description.size())));
}

}  // namespace vantorel::desktop
