// Patch commands of the main window: new sound, open, save and saving a copy of another sound.
#include "desktop/window/main_component_files.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "desktop/browser/user_presets.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_keyboard.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_file.h"
#include "io/patch_keys.h"

namespace vantorel::desktop {

namespace {

// The chooser's filter; kPatchExtensionName is the bare extension that PatchFileFor tests chosen
// files against.
constexpr const char* kPatchPattern = "*.vantorel";
constexpr const char* kPatchExtensionName = "vantorel";
constexpr const char* kOpenTitle = "Open Vantorel patch";
constexpr const char* kSaveTitle = "Save Vantorel patch";
constexpr const char* kSaveCopyTitle = "Save a new Vantorel sound";
constexpr const char* kDefaultPatchName = "Vantorel Patch";
constexpr const char* kDefaultCopyName = "Vantorel sound";
constexpr const char* kNewSoundName = "NEW / BASIC";
constexpr const char* kNewPatchLabel = "New patch";
// Reported as a save error when the forced extension would write over an existing file that the
// chooser never asked about.
constexpr const char* kReplaceRefusal = "Choose the .vantorel filename to confirm replacement";

constexpr const char* kNewStatus = "NEW / BASIC PATCH";
constexpr const char* kSavedStatus = "SAVED / ";
constexpr const char* kSaveErrorStatus = "SAVE ERROR / ";
constexpr const char* kCopySavedStatus = "NEW SOUND SAVED / ";
constexpr const char* kSpawnedStatus = "SPAWNED SOUND / ";
constexpr const char* kContinuingStatus = "SOUND SAVED / CONTINUING THIS EXPLORATION";
// Status durations in ticks of the window's status countdown; errors and copy saves stay up
// longest.
constexpr int kNewTicks = 60;
constexpr int kSavedTicks = 90;
constexpr int kErrorTicks = 120;
constexpr int kCopyTicks = 120;

constexpr const char* kOfferTitle = "New sound saved";
constexpr const char* kOfferMessage =
    " is saved. Switch to it, or stay with the current A/B exploration?";
constexpr const char* kStayButton = "Stay here";
constexpr const char* kSwitchButton = "Switch to new sound";

// The NEW sound's values by their patch keys; the engine blocks follow below.
constexpr std::pair<const char*, const char*> kNewSoundValues[] = {
    {"architecture", "0"},        {"quality", "1"},
    {"osc.sine", "0.18"},         {"osc.saw", "0.72"},
    {"osc.square", "0.1"},        {"osc.triangle", "0"},
    {"osc.noise", "0"},           {"filter.model", "1"},
    {"filter.cutoff", "6800"},    {"filter.resonance", "0.14"},
    {"filter.drive", "0.05"},     {"filter.env", "0.32"},
    {"env.attack", "0.0001"},     {"env.decay", "0.0001"},
    {"env.sustain", "1"},         {"env.release", "0.0001"},
    {"env.attack_curve", "0"},    {"env.decay_curve", "0"},
    {"env.release_curve", "0"},   {"fx.saturation", "0.02"},
    {"fx.chorus_mix", "0"},       {"fx.delay_mix", "0"},
    {"fx.reverb_mix", "0"},       {"performance.voice_mode", "0"},
    {"performance.mode", "0"},    {"performance.bars", "1"},
    {"performance.bpm", "120"},   {"performance.gate", "0.72"},
    {"env.release_enabled", "0"},
};

// NewSoundDocument applies these to every active engine slot under that slot's own mix.engineN.
// prefix, and then overrides a few of them for single slots.
constexpr std::pair<const char*, const char*> kNewEngineValues[] = {
    {"enabled", "1"},
    {"level", "1"},
    {"drive", "0"},
    {"tone", "0"},
    {"amp_env.attack", "0.006"},
    {"amp_env.decay", "0.22"},
    {"amp_env.sustain", "0.72"},
    {"amp_env.release", "0.34"},
    {"amp_env.attack_curve", "-0.38"},
    {"amp_env.decay_curve", "-0.52"},
    {"amp_env.release_curve", "-0.48"},
    {"filter_env.attack", "0.002"},
    {"filter_env.decay", "0.24"},
    {"filter_env.sustain", "0.05"},
    {"filter_env.release", "0.22"},
    {"filter_env.attack_curve", "-0.45"},
    {"filter_env.decay_curve", "-0.45"},
    {"filter_env.release_curve", "-0.45"},
    {"filter_enabled", "1"},
    {"filter_cutoff", "18000"},
    {"filter_resonance", "0.06"},
    {"filter_amount", "0.18"},
    {"delay_send", "1"},
    {"reverb_send", "1"},
};

// Every modulation route and engine route is switched off in the NEW sound; a count beyond the
// keys the table knows would make SetKey throw.
constexpr int kModRouteCount = 24;
constexpr int kEngineRouteCount = 12;

// Writes one patch field by its key name through the binding, which parses the text value. The
// name index is built once, on the first call; an unknown key makes at() throw std::out_of_range,
// so a misspelt key in the tables above fails NewSoundDocument instead of being skipped.
void SetKey(dsp::Patch& patch, const std::string& key, std::string_view value) {
  static const auto index = [] {
    std::unordered_map<std::string, const io::Binding*> byName;
    for (const auto& binding : io::PatchKeyTable()) byName.emplace(binding.name, &binding);
    return byName;
  }();
  index.at(key)->set(patch, value);
}

// Shows JUCE's native choosers and alert windows for the owner component and reports the answers
// through the callbacks.
class SystemFileDialogs final : public FileDialogs {
 public:
  explicit SystemFileDialogs(juce::Component& owner) : owner_(owner) {}

  void Choose(const FileChoice& choice, std::function<void(juce::File)> done) override {
    // One chooser at a time: a new one replaces (and so closes) the one still open.
    chooser_ =
        std::make_unique<juce::FileChooser>(choice.title, choice.initialFile, choice.pattern);
    // Only save mode asks JUCE to warn about overwriting, and that warning covers the name as
    // typed, not the extension PatchFileFor may add.
    const int flags =
        choice.save
            ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                  juce::FileBrowserComponent::warnAboutOverwriting
            : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The chooser calls back after the user closes it; getResult() is an empty File on cancel,
    // which the callers check for.
    chooser_->launchAsync(flags, [done = std::move(done)](const juce::FileChooser& chooser) {
      done(chooser.getResult());
    });
  }

  // The alert is handed to the modal system with deleteWhenDismissed set, so it frees itself once
  // answered; Escape picks result 0 and Return picks result 1.
  void Ask(const FileQuestion& question, std::function<void(int)> done) override {
    auto* alert = new juce::AlertWindow(question.title, question.message,
                                        juce::MessageBoxIconType::NoIcon, &owner_);
    alert->setLookAndFeel(&owner_.getLookAndFeel());
    alert->addButton(question.keepButton, 0, juce::KeyPress(juce::KeyPress::escapeKey));
    alert->addButton(question.actButton, 1, juce::KeyPress(juce::KeyPress::returnKey));
    alert->enterModalState(true, juce::ModalCallbackFunction::create(std::move(done)), true);
  }

 private:
  // Parents the alert windows and lends them its look-and-feel; it must outlive this object.
  juce::Component& owner_;
  // Keeps the running chooser alive until the next Choose or until this object is destroyed.
  std::unique_ptr<juce::FileChooser> chooser_;
};

}  // namespace

std::unique_ptr<FileDialogs> MakeSystemFileDialogs(juce::Component& owner) {
  return std::make_unique<SystemFileDialogs>(owner);
}

// Builds on a default patch in order: flat values, all routes off, an engine block per active
// source, then single-slot overrides. Later SetKey calls win, so engine0's cutoff of 15000
// replaces the 18000 from kNewEngineValues.
io::PatchDocument NewSoundDocument() {
  io::PatchDocument document;
  dsp::Patch& patch = document.patch;
  for (const auto& [key, value] : kNewSoundValues) SetKey(patch, key, value);
  for (int r = 0; r < kModRouteCount; ++r)
    SetKey(patch, "mod.route" + std::to_string(r) + ".enabled", "0");
  for (int r = 0; r < kEngineRouteCount; ++r)
    SetKey(patch, "route.engine" + std::to_string(r) + ".enabled", "0");
  for (const std::size_t s : dsp::kActiveSourceIndices) {
    const std::string prefix = "mix.engine" + std::to_string(s) + ".";
    for (const auto& [key, value] : kNewEngineValues) SetKey(patch, prefix + key, value);
    // Among the active slots, only slot 4 gets its amp release stage switched off.
    SetKey(patch, prefix + "amp_env.release_enabled", s == 4 ? "0" : "1");
  }
  SetKey(patch, "mix.engine0.filter_cutoff", "15000");
  SetKey(patch, "mix.engine0.filter_amount", "0.28");
  // The retired slot has no keys; it carries the same block as its neighbours.
  patch.mix.engine[3] = patch.mix.engine[1];
  patch.release_enabled[1 + 3] = true;
  patch.release_stages_resolved = true;
  document.name = kNewSoundName;
  return document;
}

// A file that already has the patch extension is kept. Otherwise withFileExtension replaces or
// appends the extension, so 'lead' and 'lead.txt' both become lead with the patch extension.
juce::File PatchFileFor(const juce::File& chosen) {
  return chosen.hasFileExtension(kPatchExtensionName) ? chosen
                                                      : chosen.withFileExtension(kPatchExtension);
}

// Choosing 'lead' while lead.vantorel exists gives true, because the chooser only checked 'lead'.
// Choosing an existing lead.vantorel gives false: the target equals the chosen file, and the
// chooser already asked about it.
bool ReplacesUnaskedFile(const juce::File& chosen, const juce::File& target) {
  return target != chosen && target.existsAsFile();
}

juce::String SaveTargetRefusal(const juce::File& chosen) {
  if (ReplacesUnaskedFile(chosen, PatchFileFor(chosen))) return kReplaceRefusal;
  return {};
}

juce::String DefaultPatchFileName(const juce::String& patchName) {
  // createLegalFileName strips characters that file systems reject; if nothing is left, the
  // default name is used.
  const juce::String name = juce::File::createLegalFileName(patchName);
  return name.isEmpty() ? juce::String(kDefaultPatchName) : name;
}

juce::File DefaultSoundCopyFile(const juce::File& folder, const juce::String& name,
                                const juce::String& suffix) {
  // Name 'Pad' with suffix 'B' proposes 'Pad - B'; if that file exists, getNonexistentChildFile
  // numbers it in brackets, as 'Pad - B (2)'.
  juce::String base = juce::File::createLegalFileName(name + " - " + suffix);
  if (base.isEmpty()) base = kDefaultCopyName;
  return folder.getNonexistentChildFile(base, kPatchExtension, true);
}

// ---- commands --------------------------------------------------------------------------------

void MainComponent::SetFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
  // Destroys the dialogs installed before, together with any chooser they still hold open.
  file_dialogs_ = std::move(dialogs);
}

void MainComponent::NewPatch() {
  // The undo action opens before loading so the replacement is one step; a failed load returns
  // before the pending label and status are set.
  BeginUndoAction(kNewPatchLabel);
  if (!LoadPatchDocument(NewSoundDocument(), juce::File())) return;
  edit_session_.SetPendingLabel(kNewPatchLabel);
  SetInspectorSurface(dsp::PerformanceSurface(patch_.architecture));
  ShowStatus(kNewStatus, kNewTicks);
}

void MainComponent::LoadPatch() {
  // The chooser answers later, when the window may be gone and the SafePointer null; existsAsFile
  // also rejects the empty file of a cancel.
  juce::Component::SafePointer<MainComponent> window(this);
  file_dialogs_->Choose({kOpenTitle, juce::File(), kPatchPattern, false},
                        [window](const juce::File& file) {
                          if (window == nullptr || !file.existsAsFile()) return;
                          window->OpenPatchFile(file);
                        });
}

void MainComponent::SavePatch() {
  // While learn_busy_ is set, Save does nothing.
  if (learn_busy_) return;
  const juce::File initial = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                 .getChildFile(DefaultPatchFileName(patch_name_) + kPatchExtension);
  juce::Component::SafePointer<MainComponent> window(this);
  file_dialogs_->Choose({kSaveTitle, initial, kPatchPattern, true},
                        [window](const juce::File& chosen) {
                          if (window == nullptr || chosen == juce::File()) return;
                          window->WritePatchFile(chosen);
                        });
}

void MainComponent::WritePatchFile(const juce::File& chosen) {
  // The sound takes the name of the file actually written, so typing 'Bass.txt' names it 'Bass'.
  const juce::File file = PatchFileFor(chosen);
  const juce::String name = file.getFileNameWithoutExtension();
  try {
    // The refusal is thrown so it reaches the same error status as a failed write.
    if (const juce::String refusal = SaveTargetRefusal(chosen); refusal.isNotEmpty())
      throw std::runtime_error(refusal.toStdString());
    io::PatchDocument document;
    document.patch = patch_;
    document.name = name.toStdString();
    document.tags = patch_tags_;
    // The A/B snapshots and the morph position are saved with the patch.
    auto pair = std::make_shared<io::PatchSnapshots>();
    pair->a = edit_session_.current.a;
    pair->b = edit_session_.current.b;
    pair->position = static_cast<float>(morph_slider_.getValue());
    document.snapshots = std::move(pair);
    io::PatchFile::Write(file.getFullPathName().toStdString(), document);
    // Window state changes only after Write returns; a write that throws leaves the previous file,
    // name and label in place.
    patch_file_ = file;
    patch_name_ = name;
    edit_session_.SavedAs(name.toStdString());
    patch_name_label_.setText(patch_name_, juce::dontSendNotification);
    ShowStatus(kSavedStatus + file.getFileName(), kSavedTicks);
    // After the saved status, so a list that could not be updated is what the musician reads.
    RememberSavedSound(file);
  } catch (const std::exception& error) {
    ShowStatus(juce::String(kSaveErrorStatus) + juce::String::fromUTF8(error.what()), kErrorTicks);
  }
  // Runs after success and after error alike.
  RestoreKeyboardFocus();
}

// Remembering is apart from the save: a list that cannot be written must not undo a sound that
// is safely on disk, but the musician hears about it.
void MainComponent::RememberSavedSound(const juce::File& file) {
  // An error here replaces the SAVED status, while the file stays written.
  try {
    UserPresets::Remember(user_presets_text::kSoundsKind, file);
  } catch (const std::exception& error) {
    ShowStatus(juce::String(kSaveErrorStatus) + juce::String::fromUTF8(error.what()), kErrorTicks);
  }
  // Runs even when remembering failed.
  RefreshSoundPresets();
  patch_browser_.ScanTags();
}

void MainComponent::SaveSoundCopy(io::PatchDocument document, juce::String suffix, bool offer) {
  // A copy goes beside the current patch file when that file exists, otherwise into Documents.
  const juce::File folder =
      patch_file_.existsAsFile()
          ? patch_file_.getParentDirectory()
          : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
  const juce::File initial =
      DefaultSoundCopyFile(folder, juce::String::fromUTF8(document.name.c_str()), suffix);
  juce::Component::SafePointer<MainComponent> window(this);
  // std::function needs a copyable callable, so the moved document is held through a shared_ptr
  // that the lambda can copy.
  auto owned = std::make_shared<io::PatchDocument>(std::move(document));
  file_dialogs_->Choose(
      {kSaveCopyTitle, initial, kPatchPattern, true},
      [window, owned, offer](const juce::File& chosen) {
        if (window == nullptr || chosen == juce::File()) return;
        const juce::File file = PatchFileFor(chosen);
        try {
          if (const juce::String refusal = SaveTargetRefusal(chosen); refusal.isNotEmpty())
            throw std::runtime_error(refusal.toStdString());
          // Only the copy is renamed and written; patch_file_, patch_name_ and the open sound stay
          // as they are.
          owned->name = file.getFileNameWithoutExtension().toStdString();
          io::PatchFile::Write(file.getFullPathName().toStdString(), *owned);
          window->ShowStatus(kCopySavedStatus + file.getFileName(), kCopyTicks);
          window->RememberSavedSound(file);
          if (offer) window->OfferSpawnedSound(*owned, file);
          // Set after RememberSavedSound and the offer, so whatever status stands then gets the
          // full copy duration.
          window->status_ticks_ = kCopyTicks;
        } catch (const std::exception& error) {
          window->ShowStatus(juce::String(kSaveErrorStatus) + juce::String::fromUTF8(error.what()),
                             kErrorTicks);
        }
        window->RestoreKeyboardFocus();
      });
}

// The document is kept in the callback, so switching to it needs no re-read of the file.
void MainComponent::OfferSpawnedSound(io::PatchDocument document, juce::File file) {
  const juce::String name = juce::String::fromUTF8(document.name.c_str());
  juce::Component::SafePointer<MainComponent> window(this);
  auto owned = std::make_shared<io::PatchDocument>(std::move(document));
  file_dialogs_->Ask({kOfferTitle, name + kOfferMessage, kStayButton, kSwitchButton},
                     [window, owned, file, name](int result) {
                       if (window == nullptr) return;
                       // 1 is the Switch button (Return); 0, from Stay or Escape, keeps the
                       // current exploration.
                       if (result == 1) {
                         // A failed load leaves the current sound and skips the status and focus
                         // restore.
                         if (!window->LoadPatchDocument(*owned, file)) return;
                         window->edit_session_.Commit();
                         window->ShowStatus(kSpawnedStatus + name, kCopyTicks);
                       } else {
                         window->ShowStatus(kContinuingStatus, kCopyTicks);
                       }
                       window->RestoreKeyboardFocus();
                     });
}

void MainComponent::ConfigureFileCommands() {
  // Installs the system dialogs; SetFileDialogs can swap them afterwards.
  file_dialogs_ = MakeSystemFileDialogs(*this);
  // NEW restores the focus itself; for a chosen file, open and save leave this to OpenPatchFile
  // and WritePatchFile.
  new_button_.onClick = [this] {
    NewPatch();
    RestoreKeyboardFocus();
  };
  open_button_.onClick = [this] { LoadPatch(); };
  save_button_.onClick = [this] { SavePatch(); };
  // Learn follows the toggle state that the click has just set.
  learn_button_.onClick = [this] {
    SetLearnMode(learn_button_.getToggleState());
    RestoreKeyboardFocus();
  };
}

}  // namespace vantorel::desktop
