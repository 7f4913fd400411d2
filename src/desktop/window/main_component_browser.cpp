#include <string>
#include <vector>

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
    SaveSoundCopy(design::PairDocument(CaptureHostedSession()), kPresetCopySuffix, false);
  };
  patch_browser_.onTagJobChanged = [this] { UpdateUndoButtons(); };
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
    const juce::String label = view == &modelling_view_ ? kModelControlLabel : kLayoutControlLabel;
    view->onControl = [this, label](dsp::ControlId id, float value) {
      RequestUndoCapture(label);
      dsp::WriteControl(patch_, id, value);
      preset_box_.setSelectedId(0, juce::dontSendNotification);
      PublishPatch(true);
      RestoreKeyboardFocus();
    };
    view->onChange = [this](const dsp::Patch& patch) {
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
    if (!LoadPatchDocument(document, juce::File())) return;
    CommitUndoCapture();
    ShowStatus(kInstrumentStatus + juce::String::fromUTF8(document.name.c_str()), kInstrumentTicks);
    RestoreKeyboardFocus();
  };
  SyncModellingViews();
}

void MainComponent::SyncModellingViews() {
  modelling_view_.SetPatch(patch_, patch_name_);
  heritage_view_.SetPatch(patch_, patch_name_);
}

void MainComponent::SelectPreset(int index) {
  if (index < 0 || index >= static_cast<int>(factory_presets_.size())) return;
  const FactoryPreset& preset = factory_presets_[static_cast<std::size_t>(index)];
  io::PatchDocument document;
  document.patch = preset.patch;
  document.name = preset.name;
  document.tags = preset.tags;
  document.snapshots = preset.snapshots;
  if (!LoadPatchDocument(document, juce::File())) return;
  preset_box_.setSelectedId(index + 1, juce::dontSendNotification);
  preset_box_.setTooltip(juce::String::fromUTF8(preset.description.data(),
                                                static_cast<int>(preset.description.size())));
}

}  // namespace vantorel::desktop
