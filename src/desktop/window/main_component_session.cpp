// Edit publishing and the hosted session: the one road from an edit to the host and back.
#include <algorithm>
#include <utility>

#include "desktop/design/design_graph.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/modulation/modulation_feedback.h"
#include "desktop/window/main_component.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {

namespace {

// Set again on every UpdateMorphState call, so each morph refresh puts this text back on the
// slider.
constexpr const char* kMorphTooltip =
    "A/B morph. A and B are complete snapshots; the rail ends and buttons recall the same "
    "sounds. Graph browsing keeps this pair. Edits at A or B update that endpoint. To keep "
    "edits to a blend, right-click and store it in A or B. Right-click also saves the pair or "
    "spawns this exact blend as a new sound. Different sources and assignments switch at the "
    "midpoint.";
constexpr const char* kLoadPatchLabel = "Load patch";
constexpr const char* kKeyboardOctaveLabel = "Keyboard octave";
constexpr const char* kOctaveCaption = "OCT ";
constexpr const char* kPolyCaption = "POLY";
constexpr const char* kSoloCaption = "SOLO";

// The patch name's colour per surface theme, a touch brighter than the theme's ink.
juce::Colour PatchNameColour(SurfaceTheme theme) {
  // Silver takes the first value, Obsidian the second, and any other theme the third;
  // brighter(0.1f) then lifts whichever one was chosen.
  const juce::uint32 base = theme == SurfaceTheme::Silver     ? 0xff14191d
                            : theme == SurfaceTheme::Obsidian ? 0xffecf0f2
                                                              : 0xffeef2f4;
  return juce::Colour(base).brighter(0.1f);
}

}  // namespace

// Forwards to CaptureHostedSession, so both calls report exactly the same fields.
plugin::Session MainComponent::CaptureSession() const {
  return CaptureHostedSession();
}

// Gathers several things into one session: the sound, the A/B pair held in edit_session_.current,
// the name and tags, and the window's own facts (view number, size, octave, keyboard deck, host
// sync, latch). The slider's double value is narrowed to float here.
plugin::Session MainComponent::CaptureHostedSession() const {
  plugin::Session session;
  session.patch = patch_;
  session.a = edit_session_.current.a;
  session.b = edit_session_.current.b;
  session.name = patch_name_.toStdString();
  session.tags = patch_tags_;
  session.morph = static_cast<float>(morph_slider_.getValue());
  // ViewNumber folds the four view fields into one int; ApplyViewNumber unfolds it again when a
  // session is presented.
  session.view =
      ViewNumber(performance_shown_, classic_shown_, modelling_shown_, performance_layout_);
  session.width = getWidth();
  session.height = getHeight();
  session.octave = keyboard_octave_;
  session.keyboardShown = keyboard_deck_shown_;
  session.hostSync = host_tempo_sync_;
  session.latch = latch_button_.getToggleState();
  return session;
}

// The one road for a sound edit. It cancels learning, resolves release stages and then publishes
// through edit_session_. followEndpoint is passed through unchanged. The result is Publish's own;
// LoadPatchDocument treats false as a host-restored load.
bool MainComponent::PublishPatch(bool followEndpoint) {
  // Editing the sound while a job learns it makes the job's answer stale.
  CancelLearn();
  // Resolved on patch_ itself before the capture, so the window's patch and the published session
  // carry the same stages.
  dsp::ResolveReleaseStages(patch_);
  return edit_session_.Publish(CaptureHostedSession(), followEndpoint);
}

// Unlike PublishPatch, this neither cancels learning nor resolves release stages;
// ShowAudioSettings uses it after flipping host tempo sync, which leaves the sound alone.
bool MainComponent::PersistHostedSession() {
  return edit_session_.Persist(CaptureHostedSession());
}

// Forwards to edit_session_.PullHost.
void MainComponent::PullHostedSession() {
  edit_session_.PullHost();
}

// Examples: view 0 gives performance with layout 0; view 1 hides performance and keeps the current
// layout; view 2 gives classic with layout 1; view 3 gives modelling with layout 2; view 5 gives
// modelling with layout 4 and heritage layout 1.
void MainComponent::ApplyViewNumber(int view, bool viewChanged) {
  classic_shown_ = view == 2;
  modelling_shown_ = view > 2;
  performance_shown_ = view != 1;
  // The layout is view-1, floored at 0, so 2→1 and 3→2; view 1 leaves performance_layout_ as it
  // was.
  if (view != 1) performance_layout_ = view >= 2 ? view - 1 : 0;
  // The heritage view keeps the recipe it shows unless the view number moved.
  if (view >= 4 && (viewChanged || heritage_view_.ShownRecipe().sections.empty()))
    heritage_view_.SetHeritageLayout(view - 4);
}

// Applies a session in layers chosen by presentation. freshDocument cancels work begun for the old
// document. hostFlags applies tempo sync and latch. sessionFields, honoured only inside hostFlags,
// applies the name, tags, morph, view and keyboard. Every view is then refreshed from patch_.
void MainComponent::PresentSession(const plugin::Session& session,
                                   EditSession::Presentation presentation) {
  patch_ = session.patch;
  // The same resolution that PublishPatch applies, so a presented patch matches one the window
  // would publish itself.
  dsp::ResolveReleaseStages(patch_);
  if (presentation.freshDocument) {
    // Another document took over: nothing started for the old one may land on it. A session
    // that only moved (automation, our own commit) leaves a pending browser load alone.
    CancelLearn();
    patch_browser_.CancelPendingLoad();
    // A new document has no file of its own until one is loaded or saved.
    patch_file_ = juce::File();
    expression_edit_.Cancel();
  }

  if (presentation.hostFlags) {
    host_tempo_sync_ = session.hostSync;
    latch_button_.setToggleState(session.latch, juce::dontSendNotification);
    // Name, tags, morph, view and keyboard apply only together with the host flags, never on their
    // own.
    if (presentation.sessionFields) {
      patch_name_ = juce::String::fromUTF8(session.name.c_str());
      patch_tags_ = session.tags;
      patch_name_label_.setText(patch_name_, juce::dontSendNotification);
      morph_slider_.setValue(session.morph, juce::dontSendNotification);
      // A preset entry whose text no longer matches the name is unselected, so the box shows the
      // new name instead.
      if (preset_box_.getText() != patch_name_)
        preset_box_.setSelectedId(0, juce::dontSendNotification);
      // Read before ApplyViewNumber changes the flags, so the comparison below sees the view that
      // was on screen.
      const int shownView =
          ViewNumber(performance_shown_, classic_shown_, modelling_shown_, performance_layout_);
      ApplyViewNumber(session.view, presentation.viewChanged);
      keyboard_deck_shown_ = session.keyboardShown;
      // Called only on a real change, because SetPerformanceOctave releases computer keys and
      // requests an undo capture.
      if (session.octave != keyboard_octave_) SetPerformanceOctave(session.octave);
      // A view the host moved takes the workspace's classic view along. Our own commit of a view
      // the window already shows moves nothing: the command that chose it has set the workspace,
      // and what the musician opened since (the mixer from the modelling view) stays open.
      if (presentation.viewChanged && session.view != shownView)
        workspace_.SetClassic(classic_shown_);
    }
  }

  // Runs after the morph value above may have moved, so the A/B buttons match the new position.
  UpdateMorphState();
  modulation_descriptions_ = BuildModulationDescriptions(patch_);
  preset_box_.setTextWhenNothingSelected(patch_name_);
  // Every view holds the new sound before the refreshes below lay anything out.
  sound_field_.SetPatch(patch_);
  graph_view_.SetPatch(patch_);
  routing_deck_.SetPatch(patch_);
  workspace_.SetPatch(patch_);
  SyncModellingViews();
  // Reapplied on each presentation, so a theme switch made since the last one is picked up here as
  // well.
  patch_name_label_.setColour(juce::Label::textColourId,
                              PatchNameColour(visual_v2::ThemeStorage()));
  UpdateArchitectureButtons();
  SyncInspector();
  UpdateModulationBadges();
  UpdatePerformanceUi();
  // A full layout pass only when view or keyboard fields may have changed.
  if (presentation.sessionFields) resized();
}

void MainComponent::UpdateMorphState() {
  const double x = morph_slider_.getValue();
  const bool auditioning = edit_session_.morphPreview;
  morph_a_button_.setToggleState(x == 0.0 && !auditioning, juce::dontSendNotification);
  morph_b_button_.setToggleState(x == 1.0 && !auditioning, juce::dontSendNotification);
  morph_slider_.getProperties().set(kMorphPreviewProperty, auditioning);
  morph_slider_.updateText();
  morph_slider_.repaint();
  morph_slider_.setTooltip(kMorphTooltip);
}

// Loads a document into the window without publishing it; the caller publishes afterwards. Board
// changes are cleared first. The patch is resolved and sanitised, the A/B pair is restored or
// reset, and the slider follows the pair's morph value.
void MainComponent::PreparePatchDocument(const io::PatchDocument& document) {
  workspace_.board.ClearChanges();
  patch_ = document.patch;
  dsp::ResolveReleaseStages(patch_);
  dsp::SanitizePatch(patch_);
  patch_name_ = juce::String::fromUTF8(document.name.c_str());
  patch_tags_ = document.tags;
  // A document without snapshots gets a fresh pair built from patch_ itself.
  if (document.snapshots != nullptr)
    edit_session_.RestoreSnapshots(patch_, *document.snapshots);
  else
    edit_session_.ResetPair(patch_);
  morph_slider_.setValue(edit_session_.current.morph, juce::dontSendNotification);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
}

// The order matters. First the pending browser load is dropped and the undo step begun. The board,
// sequence view, held keys and chord pads are then cleared before the document lands.
// FinishPatchLoad runs only if publishing succeeded; otherwise a status names the restored sound.
// Returns whether it was published.
bool MainComponent::LoadPatchDocument(const io::PatchDocument& document, const juce::File& file) {
  patch_browser_.CancelPendingLoad();
  BeginUndoAction(kLoadPatchLabel);
  edit_session_.BeginPatchLoad();
  patch_file_ = file;
  workspace_.board.ClearChanges();
  workspace_.sequenceCanvas.ForgetView();
  ReleaseComputerKeys();
  chord_keyboard_.Stop();
  // The shared sequencer flag is cleared, with release ordering, before the new patch is prepared.
  audio_->sequenceRunning.store(0, std::memory_order_release);
  PreparePatchDocument(document);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  SetInspectorSurface(dsp::PerformanceSurface(patch_.architecture));
  // Publishes with followEndpoint false.
  const bool published = PublishPatch(false);
  if (published)
    edit_session_.FinishPatchLoad();
  else
    ShowStatus(kHostSessionRestoredStatus + patch_name_, kHostSessionRestoredTicks);
  return published;
}

// The sound takes the new architecture and is renamed to its label plus the custom suffix. The
// preset selection is cleared, the inspector moves to that architecture's performance surface, and
// the result is published with followEndpoint true.
void MainComponent::SetArchitecture(dsp::Architecture architecture) {
  patch_.architecture = architecture;
  patch_name_ = ArchitectureLabel(architecture) + kCustomNameSuffix;
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  SetInspectorSurface(dsp::PerformanceSurface(architecture));
  PublishPatch(true);
}

// Forwards to design::Preview.
DesignHistory::Preview MainComponent::DesignPreview(const dsp::Patch& patch) const {
  return design::Preview(patch);
}

void MainComponent::PublishStandalone(const dsp::Patch& patch) {
  // Only a window without a host link reaches this; the plug-in always has one.
  juce::ignoreUnused(patch);
}

// Hands the launchpad the current design history from edit_session_.
void MainComponent::DesignHistoryChanged() {
  workspace_.designLaunchpad.SetHistory(edit_session_.design);
}

// ---- small refreshes ----------------------------------------------------------------------

void MainComponent::SetPerformanceOctave(int octave) {
  // Keys held under the old octave are released before the base octave moves.
  ReleaseComputerKeys();
  // Clamped to 1..7, and the label shows octave-1, so the caption reads OCT 0 to OCT 6.
  keyboard_octave_ = std::clamp(octave, 1, 7);
  keyboard_.setKeyPressBaseOctave(keyboard_octave_);
  // Example: octave 3 shows from key 24, while octave 7 would give 72 and is capped at 60.
  keyboard_.setLowestVisibleKey(std::min((keyboard_octave_ - 1) * 12, 60));
  octave_label_.setText(kOctaveCaption + juce::String(keyboard_octave_ - 1),
                        juce::dontSendNotification);
  // Every octave change, including one made from a presented session, asks for an undo capture.
  RequestUndoCapture(kKeyboardOctaveLabel);
  RestoreKeyboardFocus();
}

void MainComponent::UpdateArchitectureButtons() {
  // A button's index is compared with the architecture's enum value, so only the matching button
  // is toggled on.
  const auto current = static_cast<std::size_t>(patch_.architecture);
  for (std::size_t a = 0; a < architecture_buttons_.size(); ++a)
    architecture_buttons_[a].setToggleState(a == current, juce::dontSendNotification);
}

void MainComponent::UpdatePerformanceUi() {
  const bool chords = patch_.performance.keyboard.enabled;
  // Computed before the toggle is set; a layout pass runs only when the chords state actually
  // flipped.
  const bool chordsChanged = chords_button_.getToggleState() != chords;
  chords_button_.setToggleState(chords, juce::dontSendNotification);
  // Solo shows the SOLO caption; every other voice mode shows POLY.
  poly_button_.setButtonText(patch_.performance.voice_mode == dsp::VoiceMode::Solo ? kSoloCaption
                                                                                   : kPolyCaption);
  RefreshPerformanceStrip();
  RefreshChordViews();
  if (chordsChanged) resized();
}

}  // namespace vantorel::desktop
