#include "desktop/window/main_component.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "desktop/design/design_launchpad.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/typography.h"
#include "desktop/host/factory_bank.h"
#include "desktop/layout/fm_layout_policy.h"
#include "desktop/modulation/modulation_feedback.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {

namespace {

// Whether a component of the window shows, given whether the window does: visible itself and
// through every parent up to the window. Each isShowing() asks the display server on Linux, so
// the timer asks it of the window once per tick and follows the flags below.
bool ShownInWindow(const juce::Component& component, const juce::Component& window,
                   bool windowShowing) {
  for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent()) {
    if (c == &window) return windowShowing;
    if (!c->isVisible()) return false;
  }
  return component.isShowing();
}

constexpr std::array<const char*, dsp::kControlSurfaceCount> kInspectorTitles = {
    "SUBTRACTIVE / ENGINE",
    "FM / OPERATORS",
    "FM / OPERATOR 1",
    "FM / OPERATOR 2",
    "FM / OPERATOR 3",
    "FM / OPERATOR 4",
    "FM / ROUTING MATRIX",
    "ADDITIVE / HARMONIC BODY",
    "",
    "HYBRID / SOURCE MIX",
    "",
    "",
    "PERFORMANCE / SUBTRACTIVE SHAPE",
    "PERFORMANCE / FM SHAPE",
    "PERFORMANCE / ADDITIVE SHAPE",
    "",
    "ENVELOPE / RELEASE STAGES AT KEY-UP",
    "VOICE / UNISON",
    "EFFECTS / SPACE",
    "MODULATION / LFO + ROUTES",
    "CLASSIC / OSCILLATORS",
    "LAYER VIBRATO",
    "WAVETABLE",
    "PERFORMANCE / WAVETABLE SHAPE",
};

// The surfaces the inspector surface box lists (0 to 20); the retired ones have no name.
constexpr std::array<const char*, 21> kSurfaceNames = {
    "SUB SOURCE",
    "FM SOURCE",
    "FM OP 1",
    "FM OP 2",
    "FM OP 3",
    "FM OP 4",
    "FM ROUTING",
    "ADDITIVE SOURCE",
    "",
    "LAYER BLEND",
    "MIXER",
    "BUS",
    "SUB SHAPE",
    "FM SHAPE",
    "ADD SHAPE",
    "",
    "MASTER ENVELOPE",
    "VOICE",
    "EFFECTS",
    "MODULATION",
    "CLASSIC OSCILLATORS",
};

constexpr std::array<const char*, 5> kArchitectureNames = {"subtractive", "fm", "additive",
                                                           "retired", "hybrid"};

// Release-stage button k stands for stage byte kReleaseStageBytes[k]; byte 4 belongs to the
// retired source and has no button.
constexpr std::array<int, kReleaseStageButtonCount> kReleaseStageBytes = {0, 1, 2, 3, 5};

bool IsRelativeMacro(std::uint32_t id) {
  return id >= dsp::kControlMacro1 && id <= dsp::kControlMacro8;
}

int RoundHalfAway(double value) {
  return static_cast<int>(std::round(value));
}

}  // namespace

// ---- free functions -------------------------------------------------------------------------

juce::String IdleSummary(const IdleSummaryInput& input) {
  juce::String text;
  if (input.hostTempoSync)
    text << "HOST / " << juce::String(input.hostTempo, 1) << " BPM";
  else
    text << "HOST / MANUAL TEMPO";
  if (input.callbackLive)
    text << "   CPU " << RoundHalfAway(static_cast<double>(input.averageLoad) * 100.0) << "%";
  const std::uint32_t used = input.voiceWord & 31u;
  const std::uint32_t tails = (input.voiceWord >> 5) & 31u;
  const std::uint32_t limit = (input.voiceWord >> 10) & 31u;
  text << "   VOICES " << static_cast<int>(used) << "/" << static_cast<int>(limit);
  if (tails != 0) text << " / " << static_cast<int>(tails) << " TAILS";
  if (input.reducedVisuals) text << "   VISUALS REDUCED";
  return text;
}

juce::String InspectorTitle(dsp::ControlSurface surface) {
  const auto index = static_cast<std::size_t>(surface);
  return index < kInspectorTitles.size() ? juce::String(kInspectorTitles[index]) : juce::String();
}

juce::String InspectorSurfaceName(int surface) {
  if (surface < 0 || surface >= static_cast<int>(kSurfaceNames.size())) return {};
  return kSurfaceNames[static_cast<std::size_t>(surface)];
}

int ViewNumber(bool performanceShown, bool classicShown, bool modellingShown,
               int performanceLayout) {
  if (!performanceShown) return 1;
  if (modellingShown) return performanceLayout + 1;
  if (classicShown) return 2;
  return 0;
}

// ---- PerformanceViewport --------------------------------------------------------------------

MainComponent::PerformanceViewport::~PerformanceViewport() {
  onVisibleAreaChanged = nullptr;
}

void MainComponent::PerformanceViewport::visibleAreaChanged(const juce::Rectangle<int>&) {
  if (onVisibleAreaChanged) onVisibleAreaChanged();
}

// ---- construction and teardown --------------------------------------------------------------

MainComponent::MainComponent(VantorelAudio* audio, HostedBridge* bridge)
    : edit_session_(*this, bridge),
      bridge_(bridge),
      audio_(audio),
      audio_keyboard_state_(&audio->keyboardState),
      keyboard_(audio->keyboardState) {
  layout_editor_.policy = fm::ApplySavedLayoutPolicy;
  setLookAndFeel(&look_and_feel_);
  setOpaque(true);
  setSize(1280, 800);
  setWantsKeyboardFocus(true);
  ConfigureUi();
  WireBoard();
  WireLayoutHandles();
  WireDesignLaunchpad();
  sendLookAndFeelChange();
  LoadLayoutPreferences();
  // Sizes left at an older version's untouched defaults move to the current defaults once; a
  // layout file or any arrangement of the musician's keeps the sizes it was made with.
  if (layout_file_ == juce::File() && layout_editor_.StoresNothing())
    workspace_.MigrateUnmodifiedDefault();

  PreparePatchDocument(StartingSound());
  SetInspectorSurface(dsp::PerformanceSurface(patch_.architecture));
  edit_session_.EnableHost();
  // The host's stored sound wins over the starting sound.
  PullHostedSession();
  resized();
  edit_session_.InitializeHistory();
  startTimerHz(kTimerHz);
}

MainComponent::~MainComponent() {
  // The workspace saves once more as it goes; nothing of it may call into a window being torn
  // down.
  workspace_.ClearOwnerCallbacks();
  CloseSettings();
  CancelLearn();
  performance_viewport_.onVisibleAreaChanged = nullptr;
  performance_viewport_.setViewedComponent(nullptr, false);
  edit_session_.StopHistory();
  cancelPendingUpdate();
  // The saves below are the window closing, not edits: they ask for no undo step.
  layout_editor_.onLayoutChanged = nullptr;
  layout_editor_.onApplied = nullptr;
  removeMouseListener(this);
  ReleaseComputerKeys();
  chord_keyboard_.Stop();
  audio_->sequenceRunning.store(0, std::memory_order_release);
  // The host keeps the window's last state: its size, view, keyboard and octave.
  PersistHostedSession();
  SaveLayoutPreferences();
  stopTimer();
  setLookAndFeel(nullptr);
}

void MainComponent::CloseSettings() {
  settings_callout_.reset();
  settings_content_.reset();
}

// ---- status line and timer ------------------------------------------------------------------

void MainComponent::ShowStatus(const juce::String& text, int ticks) {
  status_label_.setText(text, juce::dontSendNotification);
  status_ticks_ = ticks;
  summary_shown_ = false;
  // A message stays its ticks at the full rate.
  WakeTimer();
}

void MainComponent::WakeTimer() {
  if (timer_pace_.Wake()) ApplyTimerPace();
}

void MainComponent::ApplyTimerPace() {
  if (timer_pace_.idle)
    startTimer(kIdleFallbackMs);
  else
    startTimerHz(kTimerHz);
}

void MainComponent::IdleTick() {
  if (!timer_pace_.idle) return;
  if (juce::Time::getMillisecondCounterHiRes() - last_tick_ms_ < 1000.0 / kIdleTimerHz) return;
  timerCallback();
}

void MainComponent::NoteInput() {
  last_input_ms_ = juce::Time::getMillisecondCounterHiRes();
  if (tooltip_window_ == nullptr)
    tooltip_window_ = std::make_unique<juce::TooltipWindow>(this, kTooltipDelayMs);
  WakeTimer();
}

void MainComponent::ShowStatusText(const juce::String& text) {
  status_label_.setText(text, juce::dontSendNotification);
  summary_shown_ = false;
}

void MainComponent::timerCallback() {
  audio_->DispatchKeyboardFeedback();
  PollLearn();

  // Undo debounce: a capture waits for the mouse to let go and for the wheel gate.
  const double now = juce::Time::getMillisecondCounterHiRes();
  last_tick_ms_ = now;
  if (edit_session_.capturePending &&
      !juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown() &&
      now >= undo_capture_due_ms_)
    CommitUndoCapture();

  // Computer keys: typing into a text field, or focus elsewhere, lets go of every key.
  juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
  const bool showing = isShowing();
  const bool workspaceShowing = ShownInWindow(workspace_, *this, showing);
  const bool holdsKeys = showing && !isCurrentlyBlockedByAnotherModalComponent() &&
                         focused != nullptr && (focused == this || isParentOf(focused));
  bool typing = false;
  if (holdsKeys)
    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
      if (dynamic_cast<juce::TextEditor*>(c) != nullptr) typing = true;
  // A key going down reaches the window as an event; only keys already held need watching for a
  // release the window missed. (Reading the modifier keys asks the display server each time.)
  const bool anyKeyHeld =
      std::any_of(held_keys_.begin(), held_keys_.end(), [](bool held) { return held; });
  if (!holdsKeys || typing)
    ReleaseComputerKeys();
  else if (anyKeyHeld)
    keyStateChanged(false);

  // Meters and control feedback: the audio thread posts only while someone listens.
  audio_->peaksRequest.store(1, std::memory_order_release);
  bool moving = anyKeyHeld || edit_session_.capturePending;
  if (audio_->signalPeaks.Fetch()) {
    const dsp::SignalPeaks& peaks = audio_->signalPeaks.Front();
    if (workspaceShowing) workspace_.SetSignalPeaks(peaks);
    moving = moving || peaks.left > 0.0f || peaks.right > 0.0f ||
             std::any_of(peaks.sources.begin(), peaks.sources.end(),
                         [](float level) { return level > 0.0f; });
  }
  workspace_.sequenceCanvas.SetRunning(audio_->sequenceRunning.load(std::memory_order_acquire) !=
                                       0);
  if (workspaceShowing) {
    std::array<int, dsp::kRhythmModuleCount> playheads{};
    for (std::size_t m = 0; m < playheads.size(); ++m)
      playheads[m] = audio_->playheads[m].load(std::memory_order_relaxed);
    workspace_.SetRhythmPlayheads(playheads);
    workspace_.sequenceCanvas.SetPlayhead(
        audio_->playheads[dsp::kSequenceClockIndex].load(std::memory_order_relaxed));
    workspace_.SetHostTempo(host_tempo_sync_ ? audio_->hostTempo.load(std::memory_order_relaxed)
                                             : 0.0);
  }
  audio_->feedbackRequest.store(1, std::memory_order_release);
  if (audio_->controlFeedback.Fetch()) {
    const dsp::ControlFeedback& feedback = audio_->controlFeedback.Front();
    moving = moving || feedback.voice_sounding || feedback.live != control_feedback_.live;
    control_feedback_ = feedback;
    feedback_age_ = 0;
  } else {
    feedback_age_ = std::min(feedback_age_, 99) + 1;
  }
  UpdateControlFeedback(*this, modulation_descriptions_, LiveFeedback());
  if (expression_window_.isVisible()) {
    expression_window_.SetFeedback(LiveFeedback());
    expression_window_.SetReducedVisuals(visual_performance_.reduced);
  }
  if (design_launchpad_ != nullptr && DesignMode()) {
    design_launchpad_->Matrix().SetFeedback(LiveFeedback());
    design_launchpad_->Matrix().SetReducedVisuals(visual_performance_.reduced);
  }

  // Key marks: repaint the keyboard only when they change.
  const PerformanceKeyboard::NoteMarks held = {
      audio_->lightMask[0].load(std::memory_order_relaxed),
      audio_->lightMask[1].load(std::memory_order_relaxed)};
  const PerformanceKeyboard::NoteMarks sounding = {
      audio_->noteMask[0].load(std::memory_order_relaxed),
      audio_->noteMask[1].load(std::memory_order_relaxed)};
  const bool latch = audio_->latch.load(std::memory_order_acquire) != 0;
  moving = moving || held != PerformanceKeyboard::NoteMarks{} ||
           sounding != PerformanceKeyboard::NoteMarks{};
  if (held != keyboard_.held_marks || sounding != keyboard_.sounding_marks ||
      latch != keyboard_.latch) {
    moving = true;
    keyboard_.held_marks = held;
    keyboard_.sounding_marks = sounding;
    keyboard_.latch = latch;
    keyboard_.repaint();
  }

  const std::uint32_t clears = audio_->clearCounter.load(std::memory_order_acquire);
  if (clears != held_notes_clear_serial_) {
    held_notes_clear_serial_ = clears;
    chord_keyboard_.Stop();
  }

  // Host link: take what the host changed, then store what the window changed.
  if (bridge_ != nullptr) {
    if (bridge_->HostedRevision() != edit_session_.hostRevision) {
      PullHostedSession();
      moving = true;
    }
    const plugin::Session& current = edit_session_.current;
    const int view =
        ViewNumber(performance_shown_, classic_shown_, modelling_shown_, performance_layout_);
    if (current.width != getWidth() || current.height != getHeight() || current.view != view ||
        current.keyboardShown != keyboard_deck_shown_ || current.octave != keyboard_octave_ ||
        std::string_view(patch_name_.toRawUTF8()) != current.name || current.tags != patch_tags_)
      PersistHostedSession();
  }

  PollArpCapture();

  // Frame time and visual detail: heavy visuals step down under sustained load.
  const double dt = last_frame_ms_ > 0.0 ? (now - last_frame_ms_) / 1000.0 : 1.0 / kTimerHz;
  const PerformanceStats stats = audio_->GetPerformanceStats();
  if (showing) {
    last_frame_ms_ = now;
    visual_performance_.Update(dt, stats.callbackAlive ? stats.averageLoad : 0.0f,
                               stats.callbackAlive ? stats.peakLoad : 0.0f,
                               workspace_.TakeVisualPaintMilliseconds());
    workspace_.SetReducedVisuals(visual_performance_.reduced);
  }

  // Scope and animation: the sound body, the scope and the learn page's scan line refresh at
  // most 30 times a second, 15 with reduced visuals.
  if (showing) {
    const bool reduced = visual_performance_.reduced;
    if (now - last_scope_ms_ + 1.0 >= (reduced ? 2000.0 : 1000.0) / kTimerHz) {
      last_scope_ms_ = now;
      if (ShownInWindow(sound_field_, *this, showing)) sound_field_.repaint();
      if (ShownInWindow(workspace_, *this, showing))
        workspace_.FeedScope([this](std::span<float> left, std::span<float> right) {
          audio_->CopyScopeStereo(left, right);
        });
      if (learn_busy_ && ShownInWindow(learn_drop_zone_, *this, showing)) {
        learn_pulse_ += reduced ? 0.18f : 0.09f;
        learn_drop_zone_.SetPulse(learn_pulse_);
      }
    }
  }

  PollMidiLearn();

  // Status countdown: a message stays its ticks, then the idle summary takes over.
  if (status_ticks_ > 0) {
    --status_ticks_;
  } else if (midi_learn_control_ == kNoControlArmed &&
             expression_edit_.control == dsp::kNoControl && !layout_editing_ && !learn_busy_) {
    IdleSummaryInput summary;
    summary.hostTempoSync = host_tempo_sync_;
    summary.hostTempo = std::round(audio_->hostTempo.load(std::memory_order_relaxed) * 10.0) / 10.0;
    summary.callbackLive = stats.callbackAlive;
    summary.averageLoad =
        stats.callbackAlive ? static_cast<float>(RoundHalfAway(stats.averageLoad * 100.0)) : 0.0f;
    summary.voiceWord = audio_->voiceStatus.load(std::memory_order_relaxed);
    summary.reducedVisuals = visual_performance_.reduced;
    const bool same = summary_shown_ && summary.hostTempoSync == shown_summary_.hostTempoSync &&
                      summary.hostTempo == shown_summary_.hostTempo &&
                      summary.callbackLive == shown_summary_.callbackLive &&
                      summary.averageLoad == shown_summary_.averageLoad &&
                      summary.voiceWord == shown_summary_.voiceWord &&
                      summary.reducedVisuals == shown_summary_.reducedVisuals;
    if (!same) {
      shown_summary_ = summary;
      summary.averageLoad /= 100.0f;
      status_label_.setText(IdleSummary(summary), juce::dontSendNotification);
      summary_shown_ = true;
    }
  }

  // Panels lay themselves out as designed; the musician's arrangement is imposed again on top.
  layout_editor_.Apply();

  // Tooltips rest with the pointer; the timer slows while nothing moves or waits.
  if (tooltip_window_ != nullptr && now - last_input_ms_ > kTooltipRestMs) tooltip_window_.reset();
  const bool busy = moving || status_ticks_ > 0 || arp_capture_request_ != 0 || learn_busy_ ||
                    midi_learn_control_ != kNoControlArmed || layout_editing_;
  if (timer_pace_.AfterTick(busy)) ApplyTimerPace();
}

// ---- undo capture ---------------------------------------------------------------------------

void MainComponent::BeginUndoAction(const juce::String& label) {
  // While the browser rewrites a file's tags, the history stays still so that an undo step can
  // never restore tags under the running save.
  if (patch_browser_.IsSavingTags()) return;
  edit_session_.Begin(label.toStdString());
}

void MainComponent::RequestUndoCapture(const juce::String& label) {
  edit_session_.RequestCapture(label.toStdString());
}

void MainComponent::ScheduleUndoCapture() {
  triggerAsyncUpdate();
}

void MainComponent::handleAsyncUpdate() {
  if (patch_browser_.IsSavingTags()) return;
  if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown()) return;
  if (juce::Time::getMillisecondCounterHiRes() < undo_capture_due_ms_) return;
  edit_session_.Commit();
}

void MainComponent::CommitUndoCapture() {
  edit_session_.Commit();
}

void MainComponent::UndoHistoryChanged() {
  UpdateUndoButtons();
}

// ---- inspector ------------------------------------------------------------------------------

juce::String MainComponent::ArchitectureLabel(dsp::Architecture architecture) {
  const auto index = static_cast<std::size_t>(architecture);
  const char* name = index < kArchitectureNames.size() ? kArchitectureNames[index] : "unknown";
  return juce::String(name).toUpperCase();
}

void MainComponent::ConfigureControlSlot(int index) {
  ControlSlot& s = control_slots_[static_cast<std::size_t>(index)];
  inspector_canvas_.addAndMakeVisible(s.slider);
  inspector_canvas_.addAndMakeVisible(s.label);
  // In layout editing the caption moves with its knob.
  LinkLayoutControl(s.slider, {&s.label});
  s.slider.setWantsKeyboardFocus(false);
  s.slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
  s.slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 88, 20);
  s.slider.onValueChange = [this, index] {
    if (!syncing_inspector_) ControlChanged(index);
  };
  // One drag is one host gesture and one undo step, however many values it passes.
  s.slider.onDragStart = [this] {
    BeginUndoAction(kSoundEditLabel);
    if (bridge_ != nullptr) bridge_->BeginUiGesture();
  };
  s.slider.onDragEnd = [this] {
    edit_session_.EndAction();
    if (bridge_ != nullptr) bridge_->EndUiGesture();
  };
  // While layout editing is on, a drag on the slot moves it within the reorder grid.
  s.slider.onLayoutDrag = [this, index](juce::Point<int> position) {
    LayoutDrag(static_cast<std::size_t>(index), position);
  };
  s.label.setFont(typography::Font(11.5f, true));
  s.label.setColour(juce::Label::textColourId, juce::Colour(kWindowLabelColour));
  s.label.setJustificationType(juce::Justification::centred);
}

void MainComponent::SetInspectorSurface(dsp::ControlSurface surface) {
  using S = dsp::ControlSurface;
  if (surface == S::Mixer || surface == S::Bus) {
    learn_mode_ = false;
    inspector_shown_ = false;
    routing_requested_ = false;
    if (modelling_shown_) {
      modelling_shown_ = false;
      performance_shown_ = true;
    }
    // The mixer and the bus live on the workspace's mix page, not in the inspector.
    workspace_.ShowSharedArea(WorkspacePage::Mix);
    resized();
    RestoreKeyboardFocus();
    return;
  }
  if (surface != inspector_surface_) inspector_viewport_.setViewPosition(0, 0);
  inspector_surface_ = surface;

  const auto controls = dsp::ControlsFor(surface);
  {
    const EditSession::Suppression syncing(syncing_inspector_);
    for (std::size_t j = 0; j < control_slots_.size(); ++j) {
      ControlSlot& s = control_slots_[j];
      if (j >= controls.size() || IsRelativeMacro(controls[j].id)) {
        s.shown = false;
        s.slider.setVisible(false);
        s.label.setVisible(false);
        continue;
      }
      const dsp::ControlDescriptor& d = controls[j];
      const auto id = static_cast<dsp::ControlId>(d.id);
      s.shown = true;
      s.control = id;
      s.slider.setSliderStyle(dsp::IsLevelControl(id) ? juce::Slider::LinearVertical
                                                      : juce::Slider::RotaryHorizontalVerticalDrag);
      s.slider.setVisible(true);
      s.label.setVisible(true);
      s.label.setText(juce::String::fromUTF8(d.name.data(), static_cast<int>(d.name.size())),
                      juce::dontSendNotification);
      const double minimum = d.minimum;
      const double maximum = d.maximum;
      const bool integer = d.scale == dsp::ControlScale::Integer;
      s.slider.setNormalisableRange(juce::NormalisableRange<double>(
          minimum, maximum,
          [id](double, double, double x) {
            return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(x)));
          },
          [id](double, double, double value) {
            return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(value)));
          },
          [integer](double start, double end, double value) {
            const double clamped = value < start ? start : value > end ? end : value;
            return integer ? std::round(clamped) : clamped;
          }));
      s.slider.setMouseDragSensitivity(InspectorDragSensitivity(d.drag_speed));
      ConfigureTempoText(s.slider, patch_, id);
      s.slider.setValue(dsp::ReadControl(patch_, id), juce::dontSendNotification);
      s.slider.layoutDragging = layout_editing_;
    }
  }
  UpdateModulationBadges();
  BindInspectorActions();
  inspector_title_label_.setText(InspectorTitle(surface), juce::dontSendNotification);
  repaint();
  resized();
  RestoreKeyboardFocus();
}

void MainComponent::BindInspectorActions() {
  // The inspector's DICE and LOCK act on exactly the controls it shows.
  std::vector<dsp::ControlId> shown;
  for (const ControlSlot& s : control_slots_)
    if (s.shown) shown.push_back(s.control);
  panel_actions_.SetControls(patch_, std::move(shown));
}

void MainComponent::SyncInspector() {
  const auto stages = dsp::ReleaseStagesFor(patch_);
  for (std::size_t k = 0; k < release_stage_buttons_.size(); ++k)
    release_stage_buttons_[k].setToggleState(
        stages[static_cast<std::size_t>(kReleaseStageBytes[k])], juce::dontSendNotification);
  BindInspectorActions();
  const EditSession::Suppression syncing(syncing_inspector_);
  for (ControlSlot& s : control_slots_) {
    if (!s.shown) continue;
    s.slider.setValue(dsp::ReadControl(patch_, s.control), juce::dontSendNotification);
    s.slider.updateText();
  }
}

void MainComponent::ControlChanged(int index) {
  ControlSlot& s = control_slots_[static_cast<std::size_t>(index)];
  if (!s.shown) return;
  dsp::WriteControl(patch_, s.control, static_cast<float>(s.slider.getValue()));
  MarkCustom();
  PublishPatch(true);
  RestoreKeyboardFocus();
}

void MainComponent::MarkCustom() {
  patch_name_ = kCustomNamePrefix + ArchitectureLabel(patch_.architecture);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
}

void MainComponent::ToggleReleaseStage(int stage) {
  if (stage < 0 || stage >= kReleaseStageButtonCount) return;
  BeginUndoAction(kChangeReleaseStageLabel);
  dsp::ResolveReleaseStages(patch_);
  auto& enabled = patch_.release_enabled[static_cast<std::size_t>(
      kReleaseStageBytes[static_cast<std::size_t>(stage)])];
  enabled = !enabled;
  PublishPatch(true);
  CommitUndoCapture();
}

void MainComponent::ShowInspector(bool shown) {
  inspector_shown_ = shown;
  resized();
}

}  // namespace vantorel::desktop
