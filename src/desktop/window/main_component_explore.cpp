// The main window's exploration commands (randomise, mutate, the sound field's nudge), the A/B
// morph endpoints, design variations and the performance strip with the arpeggiator conversion.
#include <algorithm>
#include <exception>
#include <optional>

#include "desktop/design/weave_model.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/window/main_component.h"
#include "dsp/control_changes.h"
#include "dsp/rhythm_rules.h"
#include "io/patch_file.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {

namespace {

// The default-name suffixes of the sounds the morph and variation menus save.
constexpr const char* kPairCopySuffix = "A-B pair";
constexpr const char* kBlendCopySuffix = "blend";
constexpr const char* kVariationCopySuffix = "variation";

// Builds a popup menu from command entries, where an entry whose id is 0 becomes a separator. No
// selectable item ever has id 0, and 0 is also what an asynchronous JUCE menu reports when it is
// dismissed, so the handler switches below send it to their default branches.
juce::PopupMenu MenuOf(const std::vector<commands::MenuEntry>& entries) {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  for (const auto& entry : entries) {
    if (entry.id == 0)
      menu.addSeparator();
    else
      menu.addItem(entry.id, entry.text);
  }
  return menu;
}

}  // namespace

// ---- wiring -------------------------------------------------------------------------------

void MainComponent::ConfigureCommands() {
  random_button_.onClick = [this] {
    RandomizePatch();
    RestoreKeyboardFocus();
  };
  mutate_button_.onClick = [this] {
    MutatePatch();
    RestoreKeyboardFocus();
  };

  // A click on A or B moves the rail without notification, so the blend is published once.
  for (const bool b : {false, true}) {
    VantorelContextButton& button = b ? morph_b_button_ : morph_a_button_;
    button.onClick = [this, b] {
      BeginUndoAction(kMorphLabel);
      morph_slider_.setValue(b ? 1.0 : 0.0, juce::dontSendNotification);
      ApplyMorph();
      RestoreKeyboardFocus();
    };
    // Passing kNoControl makes BuildMorphMenu ask MorphMenuEntries for the entries that need no
    // control.
    button.onContextClick = [this, &button] { ShowMorphMenu(&button, dsp::kNoControl); };
  }
  // ShowMorphMenu falls back to more_button_ as the anchor whenever the target is null, so this
  // call anchors there too.
  more_button_.onClick = [this] { ShowMorphMenu(nullptr, dsp::kNoControl); };
  morph_slider_.onContextClick = [this](const juce::MouseEvent&) {
    ShowMorphMenu(&morph_slider_, dsp::kNoControl);
  };
  // Rail moves made while syncing_inspector_ is set (RandomizePatch and MutatePatch hold it
  // through a Suppression) do not morph the sound again.
  morph_slider_.onValueChange = [this] {
    if (!syncing_inspector_) ApplyMorph();
  };
  // A drag opens the morph undo action once, and onDragEnd ends it, so the whole drag lands in a
  // single action. The sound is morphed at drag start only when morphPreview is set. Otherwise the
  // first value change does it.
  morph_slider_.onDragStart = [this] {
    BeginUndoAction(kMorphLabel);
    if (edit_session_.morphPreview) ApplyMorph();
  };
  morph_slider_.onDragEnd = [this] { edit_session_.EndAction(); };

  // Poly becomes Solo, and every other voice mode becomes Poly.
  poly_button_.onClick = [this] {
    SetVoiceMode(patch_.performance.voice_mode == dsp::VoiceMode::Poly ? dsp::VoiceMode::Solo
                                                                       : dsp::VoiceMode::Poly);
  };
  bars_button_.onClick = [this] { CycleSequenceBars(); };
  // The page can step past either end here, because SetSequencePage clamps it to the patch's bars.
  page_back_button_.onClick = [this] { SetSequencePage(sequence_page_ - 1); };
  page_forward_button_.onClick = [this] { SetSequencePage(sequence_page_ + 1); };
  // Each step button captures its own index. ToggleSequenceStep reads the button's new toggle
  // state rather than flipping the step itself.
  for (std::size_t i = 0; i < step_buttons_.size(); ++i)
    step_buttons_[i].onClick = [this, i] { ToggleSequenceStep(i); };

  // A context click on inspector slot i opens the modulation menu for that slot index.
  for (int i = 0; i < kInspectorSlotCount; ++i)
    control_slots_[static_cast<std::size_t>(i)].slider.onContextClick =
        [this, i](const juce::MouseEvent&) { ShowModulationMenu(i); };
}

// A status with empty text is dropped, so whatever is already shown stays.
void MainComponent::ShowStatusMessage(const modulation::Status& status) {
  if (status.text.isNotEmpty()) ShowStatus(status.text, status.ticks);
}

// ---- randomise, mutate and reveal ---------------------------------------------------------

void MainComponent::RandomizePatch() {
  // The order matters. SetPair runs while patch_ still holds the old sound, and RevealChanges
  // later compares edit_session_.current.a with patch_ to find what changed. Deselecting the
  // preset uses id 0 without notification, so no preset load is triggered.
  BeginUndoAction(kRandomizeLabel);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  // Bumping the seed on every press makes repeated randomising give a different sound each time.
  ++variation_seed_;
  const dsp::Patch sound =
      commands::RandomizedSound(randomizer_, patch_, variation_seed_, classic_shown_);
  edit_session_.SetPair(patch_, sound);
  edit_session_.StoreEndpoint(sound, true);
  patch_ = sound;
  patch_name_ = commands::kRandomNamePrefix + ArchitectureLabel(patch_.architecture);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  {
    const EditSession::Suppression syncing(syncing_inspector_);
    // The rail goes to 1.0, the end where the new sound was stored as B, so A stays as the way
    // back to the previous sound.
    morph_slider_.setValue(1.0, juce::dontSendNotification);
  }
  PublishPatch(true);
  RevealChanges(commands::DiscoveryMode::Replace);
  CommitUndoCapture();
}

// Follows the same steps as RandomizePatch, but the new sound comes from MutatedSound, which takes
// no classic-view flag. The changes are revealed in Accumulate mode rather than Replace.
void MainComponent::MutatePatch() {
  BeginUndoAction(kMutateLabel);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  ++variation_seed_;
  const dsp::Patch sound = commands::MutatedSound(randomizer_, patch_, variation_seed_);
  edit_session_.SetPair(patch_, sound);
  edit_session_.StoreEndpoint(sound, true);
  patch_ = sound;
  patch_name_ = commands::kMutationName;
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  {
    const EditSession::Suppression syncing(syncing_inspector_);
    morph_slider_.setValue(1.0, juce::dontSendNotification);
  }
  PublishPatch(true);
  RevealChanges(commands::DiscoveryMode::Accumulate);
  CommitUndoCapture();
}

void MainComponent::RevealChanges(commands::DiscoveryMode mode) {
  // The changed ids are taken first, before the views are reset and laid out. Later they select
  // which control views the layout editor restores.
  const dsp::ControlChanges changes = dsp::ChangedControls(edit_session_.current.a, patch_);
  inspector_shown_ = false;
  routing_requested_ = false;
  // The learn page closes through its own switch, so LEARN goes out and any learn stops.
  if (learn_mode_) SetLearnMode(false);
  layout_editor_.ResetTools();
  // The command's DiscoveryMode is passed to the board's creative::DiscoveryMode through its
  // integer value, so the two enums must keep matching values.
  workspace_.board.ExposeChanges(edit_session_.current.a, patch_,
                                 static_cast<creative::DiscoveryMode>(static_cast<int>(mode)));
  // Outside design mode the workspace first switches to "your controls" and lays itself out. Only
  // then does this window run resized() and collect the board's control views.
  if (!workspace_.DesignMode()) {
    workspace_.Navigation().ShowYourControls(true);
    workspace_.resized();
  }
  resized();
  std::vector<juce::Component*> shown;
  // Changed ids that have no view on the board are skipped, so the status count can be larger than
  // the number of views restored.
  for (const dsp::ControlId id : changes.ids)
    if (juce::Component* view = workspace_.board.ControlView(id)) shown.push_back(view);
  layout_editor_.RestoreElements(shown);
  layout_editor_.SelectArea({}, false);
  ShowStatus(commands::RevealStatus(changes.ids.size(), performance_shown_ || classic_shown_),
             commands::kRevealTicks);
}

// Nudges the current patch in place along a perceptual force by amount. It opens no undo action,
// and the sound is renamed with the field prefix and its architecture label.
void MainComponent::ApplyForce(dsp::PerceptualForce force, float amount) {
  dsp::ApplyPerceptualForce(patch_, force, amount);
  patch_name_ = commands::kFieldNamePrefix + ArchitectureLabel(patch_.architecture);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  PublishPatch(true);
  RestoreKeyboardFocus();
}

// ---- morph endpoints ----------------------------------------------------------------------

void MainComponent::ApplyMorph() {
  // The morph requests its capture rather than beginning an action, so it joins whatever action
  // the button or the drag has opened. The sound is always rebuilt from the session's endpoints at
  // the rail position, not from the current patch_.
  RequestUndoCapture(kMorphLabel);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  patch_ = edit_session_.Morph(static_cast<float>(morph_slider_.getValue()));
  patch_name_ = commands::kMorphName;
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  PublishPatch(false);
}

void MainComponent::CaptureA() {
  CaptureEndpoint(false);
}

void MainComponent::CaptureB() {
  CaptureEndpoint(true);
}

// Stores the current sound as one end and puts the rail at that end without notification, so no
// morph is applied. RequestUndoCapture followed by CommitUndoCapture records the stored endpoint
// as one undo step.
void MainComponent::CaptureEndpoint(bool toB) {
  BeginUndoAction(toB ? kStoreBLabel : kStoreALabel);
  edit_session_.StoreEndpoint(patch_, toB);
  morph_slider_.setValue(toB ? 1.0 : 0.0, juce::dontSendNotification);
  UpdateMorphState();
  PersistHostedSession();
  RequestUndoCapture(kSoundEditLabel);
  CommitUndoCapture();
  ShowStatus(toB ? commands::kStoredInBStatus : commands::kStoredInAStatus, commands::kStoredTicks);
}

// After storing, both the sound and the rail position are read back from the session's current
// state rather than from the argument. If publishing fails, the method returns false before the
// commit, the status and the focus change.
bool MainComponent::SetMorphEndpoint(const dsp::Patch& sound, bool toB,
                                     const juce::String& caption) {
  BeginUndoAction(caption + (toB ? commands::kAsBSuffix : commands::kAsASuffix));
  edit_session_.StoreEndpoint(sound, toB);
  patch_ = edit_session_.current.patch;
  morph_slider_.setValue(edit_session_.current.morph, juce::dontSendNotification);
  if (!PublishPatch(false)) return false;
  CommitUndoCapture();
  ShowStatus(caption + (toB ? commands::kStoredAsBSuffix : commands::kStoredAsASuffix),
             commands::kStoredTicks);
  RestoreKeyboardFocus();
  return true;
}

void MainComponent::LoadMorphEndpoint(bool toB) {
  // The epoch is taken before the chooser opens. The file callback compares it again, so a sound
  // loaded in the meantime cancels the endpoint load.
  const std::uint64_t epoch = edit_session_.patchEpoch;
  // Through the window's one chooser, so that it replaces (and closes) any other still open.
  juce::Component::SafePointer<MainComponent> window(this);
  file_dialogs_->Choose({toB ? commands::kLoadIntoBTitle : commands::kLoadIntoATitle, juce::File(),
                         commands::kPatchPattern, false},
                        [window, toB, epoch](const juce::File& file) {
                          // The SafePointer turns a callback that arrives after the window is gone
                          // into a no-op.
                          if (window != nullptr) window->LoadMorphEndpointFile(file, toB, epoch);
                        });
}

void MainComponent::LoadMorphEndpointFile(const juce::File& file, bool toB, std::uint64_t epoch) {
  // A chooser that returns no existing file, such as a cancelled one, does nothing.
  if (!file.existsAsFile()) return;
  // The hosted session is pulled before the epoch check, so a sound loaded through the host also
  // counts as a newer load.
  PullHostedSession();
  // A sound loaded while the chooser was open owns the pair now.
  if (edit_session_.patchEpoch != epoch) return;
  try {
    // PatchFile::Read reports failure by throwing. The message then shows as the load error status
    // and leaves the endpoints untouched.
    LoadMorphEndpointDocument(io::PatchFile::Read(file.getFullPathName().toStdString()), toB);
  } catch (const std::exception& error) {
    ShowStatus(commands::kEndpointLoadErrorStatus + juce::String::fromUTF8(error.what()),
               commands::kEndpointLoadErrorTicks);
  }
}

void MainComponent::LoadMorphEndpointDocument(io::PatchDocument document, bool toB) {
  const juce::String caption =
      commands::kLoadCaptionPrefix + juce::String::fromUTF8(document.name.c_str());
  // A plain sound file becomes the endpoint directly. A file that carries its own A/B snapshots
  // first asks which of the two to use.
  if (document.snapshots == nullptr) {
    SetMorphEndpoint(document.patch, toB, caption);
    return;
  }
  const std::uint64_t epoch = edit_session_.patchEpoch;
  // The dialog is created with new. Because the last argument to enterModalState is true, JUCE
  // deletes it when it is dismissed.
  auto* dialog = new juce::AlertWindow(commands::kEndpointChoiceTitle,
                                       commands::EndpointChoiceMessage(document.name, toB),
                                       juce::MessageBoxIconType::NoIcon);
  dialog->setComponentID(commands::kEndpointChoiceId);
  dialog->setLookAndFeel(&SharedLookAndFeel());
  // Cancel and Escape return 0, "use A" returns 1 and "use B" returns 2. These are the values
  // ChooseMorphEndpoint checks.
  dialog->addButton(commands::kCancel, 0, juce::KeyPress(juce::KeyPress::escapeKey));
  dialog->addButton(commands::kUseA, 1);
  dialog->addButton(commands::kUseB, 2);
  juce::Component::SafePointer<MainComponent> window(this);
  dialog->enterModalState(
      true, juce::ModalCallbackFunction::create([window, document, toB, epoch](int result) {
        if (window != nullptr) window->ChooseMorphEndpoint(document, toB, epoch, result);
      }),
      true);
}

void MainComponent::ChooseMorphEndpoint(const io::PatchDocument& document, bool toB,
                                        std::uint64_t epoch, int choice) {
  // Any result other than 1 or 2, including Cancel and Escape, is ignored. The epoch is checked
  // again after the dialog, just as it is after the chooser.
  if (choice != 1 && choice != 2) return;
  if (document.snapshots == nullptr) return;
  PullHostedSession();
  if (edit_session_.patchEpoch != epoch) return;
  SetMorphEndpoint(choice == 1 ? document.snapshots->a : document.snapshots->b, toB,
                   commands::kLoadCaptionPrefix + juce::String::fromUTF8(document.name.c_str()));
}

void MainComponent::AssignDesignMorphEndpoint(std::uint64_t node, bool toB) {
  // Any pending capture is committed first, so the endpoint change begins a fresh undo action.
  CommitUndoCapture();
  const DesignHistory::Node* found = edit_session_.design.Find(node);
  if (found == nullptr) return;
  try {
    // A variation whose stored text fails to parse leaves the endpoints as they were and shows the
    // error instead.
    const plugin::Session variation = plugin::ParseSession(found->state);
    SetMorphEndpoint(variation.patch, toB, commands::kSetVariationCaption);
  } catch (const std::exception& error) {
    ShowStatus(commands::kVariationErrorStatus + juce::String::fromUTF8(error.what()),
               commands::kVariationErrorTicks);
  }
}

juce::PopupMenu MainComponent::BuildMorphMenu(dsp::ControlId control) const {
  return MenuOf(commands::MorphMenuEntries(control != dsp::kNoControl));
}

void MainComponent::ShowMorphMenu(juce::Component* target, dsp::ControlId control) {
  // The pair and blend documents are built when the menu opens and copied into its callback. A
  // save therefore writes the sound as it was when the menu appeared, not when the item was
  // picked.
  const plugin::Session session = CaptureHostedSession();
  const io::PatchDocument pair = design::PairDocument(session);
  const io::PatchDocument blend = commands::SoundOnlyDocument(session);
  juce::Component::SafePointer<MainComponent> window(this);
  BuildMorphMenu(control).showMenuAsync(
      juce::PopupMenu::Options().withTargetComponent(target != nullptr ? target : &more_button_),
      [window, pair, blend, control](int choice) {
        if (window != nullptr) window->HandleMorphMenu(choice, pair, blend, control);
      });
}

void MainComponent::HandleMorphMenu(int choice, const io::PatchDocument& pair,
                                    const io::PatchDocument& blend, dsp::ControlId control) {
  switch (choice) {
    case commands::kMorphSavePair:
      SaveSoundCopy(pair, kPairCopySuffix, false);
      break;
    case commands::kMorphSpawnBlend:
      SaveSoundCopy(blend, kBlendCopySuffix, true);
      break;
    case commands::kMorphStoreA:
      CaptureA();
      break;
    case commands::kMorphStoreB:
      CaptureB();
      break;
    // Swapping the ends and mirroring the rail keeps the same blend. A rail at 0.3 measured from
    // the old A sits at 0.7 once that sound has become B.
    case commands::kMorphSwap: {
      BeginUndoAction(kSwapLabel);
      edit_session_.SwapEndpoints();
      morph_slider_.setValue(1.0 - morph_slider_.getValue(), juce::dontSendNotification);
      UpdateMorphState();
      PersistHostedSession();
      RequestUndoCapture(kSoundEditLabel);
      CommitUndoCapture();
      break;
    }
    case commands::kMorphLoadA:
    case commands::kMorphLoadB:
      LoadMorphEndpoint(choice == commands::kMorphLoadB);
      break;
    case commands::kMorphModulate:
      ShowModulationMenuFor(control, &workspace_);
      break;
    default:
      break;
  }
  // Runs for every result, including a dismissed menu.
  RestoreKeyboardFocus();
}

// ---- design variations --------------------------------------------------------------------

void MainComponent::RecallDesignVariation(std::uint64_t node) {
  // The state and label are copied out of the node, so nothing after this reads through the found
  // pointer. Parsing happens before BeginUndoAction, so a variation that does not read opens no
  // undo action.
  CommitUndoCapture();
  const DesignHistory::Node* found = edit_session_.design.Find(node);
  if (found == nullptr) return;
  const std::string state = found->state;
  const std::string label = found->label;
  try {
    const plugin::Session variation = plugin::ParseSession(state);
    BeginUndoAction(commands::kRecallVariationLabel);
    // The recall moves to an existing variation: it records none and leaves A and B alone.
    const EditSession::Suppression recording(edit_session_.designCaptureSuppressed);
    // Held computer keys, the chord keyboard and the running sequence are all stopped before the
    // sound is swapped.
    ReleaseComputerKeys();
    chord_keyboard_.Stop();
    audio_->sequenceRunning.store(0, std::memory_order_release);
    patch_ = variation.patch;
    patch_name_ = juce::String::fromUTF8(variation.name.c_str());
    patch_tags_ = variation.tags;
    host_tempo_sync_ = variation.hostSync;
    latch_button_.setToggleState(variation.latch, juce::dontSendNotification);
    // When bridge_ is null, the audio side's latch flag is also written directly with release
    // ordering.
    if (bridge_ == nullptr) audio_->latch.store(variation.latch ? 1 : 0, std::memory_order_release);
    SetPerformanceOctave(variation.octave);
    // The rail is placed where the session's PositionPreview puts the recalled patch, while A and
    // B are left as they are.
    morph_slider_.setValue(edit_session_.PositionPreview(patch_), juce::dontSendNotification);
    // The recalled sound is tied to no file.
    patch_file_ = juce::File();
    patch_name_label_.setText(patch_name_, juce::dontSendNotification);
    preset_box_.setSelectedId(0, juce::dontSendNotification);
    expression_edit_.Cancel();
    // The marks and the sequence view described the sound before; the variation is a new one.
    workspace_.board.ClearChanges();
    workspace_.sequenceCanvas.ForgetView();
    edit_session_.SelectDesign(node);
    PublishPatch(true);
    CommitUndoCapture();
    // The launchpad gets the history again after SelectDesign, so it can show the newly selected
    // node.
    workspace_.designLaunchpad.SetHistory(edit_session_.design);
    ShowStatus(commands::VariationRecallStatus(node, label), commands::kVariationRecallTicks);
    resized();
    RestoreKeyboardFocus();
  } catch (const std::exception& error) {
    ShowStatus(commands::kVariationErrorStatus + juce::String::fromUTF8(error.what()),
               commands::kVariationErrorTicks);
  }
}

juce::PopupMenu MainComponent::BuildDesignVariationMenu(std::uint64_t node) const {
  // A missing node and a node whose state fails to parse both give parsed false, and that leaves
  // out the items that need the variation's sound.
  bool parsed = false;
  if (const DesignHistory::Node* found = edit_session_.design.Find(node)) {
    try {
      plugin::ParseSession(found->state);
      parsed = true;
    } catch (const std::exception&) {
      // An unreadable variation only hides the items that need its sound.
    }
  }
  return MenuOf(commands::VariationMenuEntries(parsed));
}

void MainComponent::ShowDesignVariationMenu(std::uint64_t node, juce::Component* owner) {
  juce::Component::SafePointer<MainComponent> window(this);
  BuildDesignVariationMenu(node).showMenuAsync(
      juce::PopupMenu::Options().withTargetComponent(owner).withMousePosition(),
      [window, node](int choice) {
        if (window != nullptr) window->HandleDesignVariationMenu(node, choice);
      });
}

void MainComponent::HandleDesignVariationMenu(std::uint64_t node, int choice) {
  switch (choice) {
    case commands::kVariationSave:
      // The variation's own sound as a new sound with a pair of its own; a variation whose
      // text no longer reads offers no save.
      if (const DesignHistory::Node* found = edit_session_.design.Find(node)) {
        try {
          SaveSoundCopy(commands::SoundOnlyDocument(plugin::ParseSession(found->state)),
                        kVariationCopySuffix, false);
        } catch (const std::exception& error) {
          ShowStatus(commands::kVariationErrorStatus + juce::String::fromUTF8(error.what()),
                     commands::kVariationErrorTicks);
        }
      }
      break;
    case commands::kVariationSavePair:
      // The pair save writes the current hosted session, not the clicked variation.
      SaveSoundCopy(design::PairDocument(CaptureHostedSession()), kPairCopySuffix, false);
      break;
    case commands::kVariationSetA:
    case commands::kVariationSetB:
      AssignDesignMorphEndpoint(node, choice == commands::kVariationSetB);
      break;
    case commands::kVariationRecall:
      RecallDesignVariation(node);
      break;
    case commands::kVariationModulateFilter: {
      // Recalling first makes patch_ the variation's sound before the control is looked up. The
      // shown source is then clamped to the last source: with kSourceCount 4, a source of 6
      // becomes 3.
      RecallDesignVariation(node);
      // The control the weave's cutoff handle drives for the source the workspace shows.
      const std::size_t source = std::min<std::size_t>(
          static_cast<std::size_t>(workspace_.Navigation().State().source), dsp::kSourceCount - 1);
      ShowModulationMenuFor(woven::GestureControl(patch_, source, false, woven::Handle::Cutoff),
                            &workspace_);
      break;
    }
    default:
      break;
  }
}

// ---- performance controls -----------------------------------------------------------------

std::size_t MainComponent::PerformanceEngineIndex() const {
  return commands::PerformanceEngineIndex(inspector_surface_);
}

void MainComponent::SetVoiceMode(dsp::VoiceMode mode) {
  patch_.performance.voice_mode = mode;
  PublishPatch(true);
  ShowStatus(mode == dsp::VoiceMode::Solo ? commands::kSoloStatus : commands::kPolyStatus,
             commands::kVoiceModeTicks);
  RestoreKeyboardFocus();
}

void MainComponent::CycleSequenceBars() {
  sequence_page_ = commands::CycleSequenceBars(patch_, sequence_page_);
  PublishPatch(true);
  RestoreKeyboardFocus();
}

void MainComponent::SetSequencePage(int page) {
  // The page is view state only, so it is clamped and shown but not published.
  sequence_page_ = commands::ClampSequencePage(page, patch_.performance.bars);
  UpdatePerformanceUi();
  RestoreKeyboardFocus();
}

void MainComponent::ToggleSequenceStep(std::size_t button) {
  // An index outside the buttons is ignored. The patch is published only when SetSequenceStep
  // reports that it changed a step.
  if (button < step_buttons_.size() &&
      commands::SetSequenceStep(patch_, sequence_page_, button,
                                step_buttons_[button].getToggleState()))
    PublishPatch(true);
  RestoreKeyboardFocus();
}

// Every toggle here is set without notification, so refreshing the strip never runs the buttons'
// click handlers or the filter box's change handler.
void MainComponent::RefreshPerformanceStrip() {
  filter_type_box_.setSelectedId(commands::FilterTypeId(patch_, inspector_surface_),
                                 juce::dontSendNotification);
  arp_button_.setToggleState(dsp::HasNoteArp(patch_.rhythm), juce::dontSendNotification);
  seq_button_.setToggleState(patch_.performance.mode == dsp::PerformanceMode::Sequence,
                             juce::dontSendNotification);
  bars_button_.setButtonText(commands::BarsCaption(patch_));
  for (std::size_t s = 0; s < source_buttons_.size(); ++s)
    source_buttons_[s].setToggleState(patch_.mix.engine[s].enabled, juce::dontSendNotification);
  // The layer switches show the engine chosen by the inspector surface, the same index the deck's
  // FILTER, DLY SEND and VERB SEND handlers write to.
  const dsp::EngineMix& layer = patch_.mix.engine[PerformanceEngineIndex()];
  filter_button_.setToggleState(layer.filter_enabled, juce::dontSendNotification);
  delay_send_button_.setToggleState(layer.delay_send_enabled, juce::dontSendNotification);
  reverb_send_button_.setToggleState(layer.reverb_send_enabled, juce::dontSendNotification);
  const dsp::EffectsParams& fx = patch_.fx;
  // This order (saturation, tone, chorus, delay, reverb) matches the field list the deck handlers
  // bind to effect_buttons_.
  const std::array<bool, 5> effects = {fx.saturation_enabled, fx.tone_enabled, fx.chorus_enabled,
                                       fx.delay_enabled, fx.reverb_enabled};
  for (std::size_t e = 0; e < effect_buttons_.size(); ++e)
    effect_buttons_[e].setToggleState(effects[e], juce::dontSendNotification);
  const int bars = patch_.performance.bars;
  // The page is clamped again because the bar count may have shrunk since the page was chosen.
  sequence_page_ = commands::ClampSequencePage(sequence_page_, bars);
  for (std::size_t i = 0; i < step_buttons_.size(); ++i)
    step_buttons_[i].setToggleState(commands::SequenceStepShown(patch_, sequence_page_, i),
                                    juce::dontSendNotification);
  page_back_button_.setButtonText(
      juce::CharPointer_UTF8(sequence_page_ > 0 ? commands::kPageBackText : commands::kNoPageText));
  // The forward arrow appears only while a later page exists. With 4 bars and page 3, page 3 + 1 <
  // 4 is false, so no arrow is shown.
  page_forward_button_.setButtonText(juce::CharPointer_UTF8(
      sequence_page_ + 1 < bars ? commands::kPageForwardText : commands::kNoPageText));
}

// ---- the arpeggiator conversion -------------------------------------------------------------

void MainComponent::RequestArpConversion(std::size_t module) {
  // A module out of range, or a capture still pending (a nonzero request id), makes the request do
  // nothing. Modules set to ChordRepeat are refused with a status.
  if (module >= dsp::kRhythmModuleCount || arp_capture_request_ != 0) return;
  if (patch_.rhythm.modules[module].note_direction == dsp::NoteDirection::ChordRepeat) {
    ShowStatus(commands::kChordRepeatStatus, commands::kChordRepeatTicks);
    return;
  }
  arp_capture_module_ = module;
  arp_capture_request_ = audio_->RequestArpCapture(module);
  // The tick budget is counted down by PollArpCapture, once for each call while the request is
  // pending.
  arp_capture_ticks_ = commands::kCaptureWaitTicks;
  ShowStatus(commands::kCapturingStatus, commands::kCapturingTicks);
}

void MainComponent::PollArpCapture() {
  if (arp_capture_request_ == 0) return;
  // A capture counts only when the fetched front entry carries this window's request id.
  if (audio_->arpCaptures.Fetch() && audio_->arpCaptures.Front().request == arp_capture_request_) {
    const dsp::ArpCapture capture = audio_->arpCaptures.Front().capture;
    arp_capture_request_ = 0;
    FinishArpConversion(static_cast<std::size_t>(arp_capture_module_), capture, false);
    return;
  }
  // When the budget runs out, the request is dropped with a timeout status, and a later request
  // can start again.
  if (--arp_capture_ticks_ <= 0) {
    arp_capture_request_ = 0;
    ShowStatus(commands::kCaptureTimeoutStatus, commands::kCaptureTimeoutTicks);
  }
}

void MainComponent::FinishArpConversion(std::size_t module, const dsp::ArpCapture& capture,
                                        bool confirmed) {
  // The capture is applied to a copy, so a capture that yields nothing leaves patch_ unchanged.
  dsp::Patch converted = patch_;
  if (!dsp::ApplyArpCapture(converted, module, capture)) {
    ShowStatus(commands::kNothingCapturedStatus, commands::kNothingCapturedTicks);
    return;
  }
  // If the patch already has sequence steps, the method asks before replacing them. Only item 1
  // calls back with confirmed true. Keeping the sequence or dismissing the menu drops the
  // conversion.
  if (!confirmed && commands::HasSequenceSteps(patch_)) {
    juce::PopupMenu question;
    question.setLookAndFeel(&SharedLookAndFeel());
    question.addSectionHeader(commands::CapturedHeader(capture));
    question.addItem(1, commands::kReplaceSequence);
    question.addItem(2, commands::kKeepSequence);
    juce::Component::SafePointer<MainComponent> window(this);
    question.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&seq_button_),
                           [window, module, capture](int choice) {
                             if (choice == 1 && window != nullptr)
                               window->FinishArpConversion(module, capture, true);
                           });
    return;
  }
  patch_ = converted;
  patch_name_ = commands::CapturedName(capture);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  PublishPatch(true);
  workspace_.ShowSequence();
  ShowStatus(commands::ConversionStatus(capture), commands::kConversionTicks);
  resized();
  RestoreKeyboardFocus();
}

}  // namespace vantorel::desktop
