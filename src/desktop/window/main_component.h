#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/board/performance_board.h"
#include "desktop/board/performance_boxes.h"
#include "desktop/browser/factory_presets.h"
#include "desktop/browser/modelling_view.h"
#include "desktop/browser/patch_browser.h"
#include "desktop/design/panel_actions_rules.h"
#include "desktop/foundation/learn_drop_zone.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/foundation/visual_performance.h"
#include "desktop/harmony/chord_keyboard_view.h"
#include "desktop/harmony/chord_sketchpad.h"
#include "desktop/host/jobs.h"
#include "desktop/host/vantorel_audio.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_handle.h"
#include "desktop/modulation/expression_edit.h"
#include "desktop/modulation/expression_window.h"
#include "desktop/modulation/macro_mapping_selection.h"
#include "desktop/panels/graph_view.h"
#include "desktop/panels/routing_deck.h"
#include "desktop/panels/sound_field.h"
#include "desktop/session/edit_session.h"
#include "desktop/session/hosted_bridge.h"
#include "desktop/window/main_component_commands.h"
#include "desktop/window/main_component_files.h"
#include "desktop/window/main_component_layout.h"
#include "desktop/window/main_component_modulation.h"
#include "desktop/window/main_component_tools.h"
#include "desktop/window/main_component_widgets.h"
#include "desktop/window/timer_pace.h"
#include "desktop/workspace/performance_workspace.h"
#include "dsp/control_catalogue.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "dsp/perceptual_forces.h"
#include "io/patch_document.h"
#include "learn/patch_randomiser.h"
#include "plugin/session.h"

namespace vantorel::learn {
struct LearnResult;
}  // namespace vantorel::learn

namespace vantorel::desktop {

class DesignLaunchpad;

// What a learning job hands back: shared and never changed after the job made it.
using LearnOutcome = std::shared_ptr<const learn::LearnResult>;
// How many samples of a recording the learner hears: its first four seconds.
std::size_t LearnSampleCount(double sampleRate, std::size_t available);
// "SUBTRACTIVE / loss 0.1234 / 144 renders".
juce::String LearnSummary(dsp::Architecture architecture, double loss, std::uint64_t renders);

// The three sizes the musician drags: keyboard height, browser width, inspector row height.
struct LayoutSizes {
  int keyHeight = 162;
  int browserWidth = 258;
  int inspectorRowHeight = 136;
};
// The sizes from the preference file's text, else from the older file's, else `sizes` unchanged.
LayoutSizes ReadLayoutSizes(const std::string& current, const std::string& older,
                            LayoutSizes sizes);
// Takes the text's 12 numbers as the slot order only when they are a permutation of 0..11.
bool ReadSlotOrder(const std::string& text, std::array<int, 12>& order);
// Each entry followed by one blank, no line end.
std::string SlotOrderText(const std::array<int, 12>& order);
// The perform workspace's layout section as a workspace with default sizes and no boxes, pinned
// controls or workbench entries writes it.
std::unique_ptr<juce::XmlElement> DefaultWorkspaceLayout();
// Where a layout save proposes to write: beside the current layout file under its name, else in
// `documents` as "My Layout"; a copy adds " Copy"; an existing name gets a number in brackets.
juce::File ProposedLayoutFile(const juce::File& current, bool copy, const juce::File& documents);
// A board of pinned controls as a macro mapping sees it; the board is held weakly.
MacroMappingBoard MacroBoardFor(PerformanceBoard& board);

// The undo step any change of the arrangement makes, from the window or the element layout editor.
inline constexpr const char* kLayoutEditLabel = "Layout edit";

// Status line captions and how many 30 Hz ticks each stays.
inline constexpr const char* kHostSessionRestoredStatus = "HOST SESSION RESTORED / ";
inline constexpr int kHostSessionRestoredTicks = 90;
inline constexpr const char* kLatchOnStatus = "LATCH / NOTES HELD UNTIL RELEASED";
inline constexpr const char* kLatchOffStatus = "LATCH OFF";
inline constexpr int kLatchStatusTicks = 60;
inline constexpr const char* kUndoStatus = "UNDO / ";
inline constexpr const char* kRedoStatus = "REDO / ";
inline constexpr const char* kUndoErrorStatus = "UNDO ERROR / ";
inline constexpr int kUndoStatusTicks = 100;
inline constexpr const char* kCustomNamePrefix = "CUSTOM / ";
inline constexpr const char* kCustomNameSuffix = " / CUSTOM";
inline constexpr const char* kChangeReleaseStageLabel = "Change release stage";
inline constexpr const char* kLatchLabel = "Latch";

inline constexpr int kTimerHz = 30;
// A tooltip appears after the pointer rests this long; the tooltip window goes after this long
// without input (a tip on show goes with it).
inline constexpr int kTooltipDelayMs = 650;
inline constexpr double kTooltipRestMs = 8000.0;
inline constexpr int kInspectorSlotCount = 12;
inline constexpr int kReleaseStageButtonCount = 5;
inline constexpr int kComputerKeyCount = 17;
inline constexpr std::uint16_t kNoControlArmed = 226;

// The idle status line: host tempo, load and voices.
struct IdleSummaryInput {
  bool hostTempoSync = true;
  double hostTempo = 0.0;
  bool callbackLive = false;
  float averageLoad = 0.0f;
  std::uint32_t voiceWord = 0;  // in use bits 0..4, release tails 5..9, limit from bit 10
  bool reducedVisuals = false;
};
juce::String IdleSummary(const IdleSummaryInput& input);

// The inspector's caption for a control surface; empty for surfaces without a panel.
juce::String InspectorTitle(dsp::ControlSurface surface);
// The name of a surface in the inspector surface box; empty for surfaces it does not list.
juce::String InspectorSurfaceName(int surface);
// The A/B morph rail's text for position x: only the exact ends read 0 and 100.
juce::String MorphText(double x, bool preview);
// The session's view number for the window's view flags, and back.
int ViewNumber(bool performanceShown, bool classicShown, bool modellingShown,
               int performanceLayout);

// The editor's root component: owns every child view, turns every edit into a published session
// for the host, presents what the host changes, and runs the 30 Hz timer that brings audio
// feedback and host changes into the editor. Message thread only.
class MainComponent : public juce::Component,
                      public juce::Timer,
                      public juce::AsyncUpdater,
                      public EditSession::Client,
                      public juce::FileDragAndDropTarget {
 public:
  // One inspector slot: a knob or fader with its caption.
  struct ControlSlot {
    VantorelSlider slider;
    juce::Label label;
    dsp::ControlId control = dsp::kControlGain;
    bool shown = false;
  };

  // Scrolls the perform workspace; tells its owner when the visible area moved.
  class PerformanceViewport : public juce::Viewport {
   public:
    using juce::Viewport::Viewport;
    ~PerformanceViewport() override;
    std::function<void()> onVisibleAreaChanged;
    void visibleAreaChanged(const juce::Rectangle<int>&) override;
  };

  MainComponent(VantorelAudio* audio, HostedBridge* bridge);
  ~MainComponent() override;
  MainComponent(const MainComponent&) = delete;
  MainComponent& operator=(const MainComponent&) = delete;

  // ---- juce::Component ----
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
  void mouseMove(const juce::MouseEvent& event) override;
  void mouseEnter(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;
  void lookAndFeelChanged() override;
  // The accent of the mode buttons, the A/B strip and the ARPS, SEQ and CHORDS buttons.
  void ApplyAccentTints();
  // ---- juce::Timer, juce::AsyncUpdater ----
  void timerCallback() override;
  void handleAsyncUpdate() override;

  // ---- EditSession::Client ----
  plugin::Session CaptureSession() const override;
  std::string CaptureUndoState() const override;
  void RestoreUndoState(const std::string& state) override;
  DesignHistory::Preview DesignPreview(const dsp::Patch& patch) const override;
  void PresentSession(const plugin::Session& session,
                      EditSession::Presentation presentation) override;
  void PublishStandalone(const dsp::Patch& patch) override;
  void DesignHistoryChanged() override;
  void UndoHistoryChanged() override;
  void ScheduleUndoCapture() override;

  // ---- juce::FileDragAndDropTarget ----
  bool isInterestedInFileDrag(const juce::StringArray& files) override;
  void filesDropped(const juce::StringArray& files, int x, int y) override;

  // ---- computer keyboard and focus ----
  bool keyStateChanged(bool isKeyDown) override;
  bool keyPressed(const juce::KeyPress& key) override;
  void focusLost(FocusChangeType cause) override;
  // The window holds the keys: it shows, no modal blocks it, and the focus is inside it but not
  // in a text field.
  bool HoldsKeys() const;
  // Which computer keys are down: the framework's answer unless a test supplies its own.
  std::function<bool(int keyCode)> keyDownQuery;

  // ---- patch commands ----
  void NewPatch();
  void LoadPatch();
  void SavePatch();
  void SaveSoundCopy(io::PatchDocument document, juce::String suffix, bool offer);
  void OfferSpawnedSound(io::PatchDocument document, juce::File file);
  // Reads a patch file and loads it; a reader's failure shows in the status line.
  void OpenPatchFile(const juce::File& file);
  // Tests hand in their own choosers and questions.
  void SetFileDialogs(std::unique_ptr<FileDialogs> dialogs);

  // ---- layout state and layout preferences ----
  void LoadLayoutPreferences();
  void SaveLayoutPreferences();
  std::unique_ptr<juce::XmlElement> CaptureLayoutState() const;
  void RestoreLayoutState(const juce::XmlElement& layout);
  void LayoutDrag(std::size_t slot, juce::Point<int> position);
  void SetLayoutEditing(bool on);
  void SetVisualMode(VisualMode mode);
  // ---- layout files and the layout menu ----
  juce::PopupMenu MakeLayoutMenu();
  void SaveLayoutFile(bool copy);
  void LoadLayoutFile();
  // Reads, validates and applies a layout file; every failure shows in the status line.
  void ApplyLayoutFile(const juce::File& file);
  // Back to the default keyboard, browser and inspector sizes and the default element layout;
  // the slot order and the layout file stay.
  void ResetLayoutSizes();
  bool LayoutEditing() const { return layout_editing_; }
  const juce::File& LayoutFile() const { return layout_file_; }
  ElementLayoutEditor& LayoutEditor() { return layout_editor_; }
  LayoutSizes Sizes() const { return {key_height_, browser_width_, inspector_row_height_}; }
  const std::array<int, kInspectorSlotCount>& SlotOrder() const { return slot_order_; }

  // ---- sound learning ----
  void SetLearnMode(bool on);
  void ChooseLearnFile();
  void BeginLearn(const juce::File& recording);
  void CancelLearn();
  void FailLearn(juce::String message);
  void CompleteLearn(LearnOutcome result, const juce::String& fileName);
  bool LearnMode() const { return learn_mode_; }
  bool LearnBusy() const { return learn_busy_; }
  const juce::String& LearnText() const { return learn_text_; }
  // The renders a learning job may spend; tests learn with fewer.
  void SetLearnBudget(std::size_t renders) { learn_budget_ = renders; }

  // ---- edit publishing and the hosted session ----
  bool PublishPatch(bool followEndpoint);
  plugin::Session CaptureHostedSession() const;
  bool PersistHostedSession();
  void PullHostedSession();
  void UpdateMorphState();
  void PreparePatchDocument(const io::PatchDocument& document);
  bool LoadPatchDocument(const io::PatchDocument& document, const juce::File& file);
  // Loads factory preset `index` of factory_presets_; other indices are ignored.
  void SelectPreset(int index);
  // Refills preset_box_: the factory list under its categories, the remembered sound files and
  // the save item.
  void RefreshSoundPresets();
  // What choosing an item of preset_box_ does.
  void SoundPresetChosen(int id);
  // After a sound was written: remember the file among the sound presets, refill the box and
  // let the browser see the file.
  void RememberSavedSound(const juce::File& file);
  // Sets the patch browser's factory list and handlers.
  void ConfigureBrowser();
  // Sets both modelling views' handlers.
  void ConfigureModelling();
  // Hands the current sound to both modelling views.
  void SyncModellingViews();
  void SetArchitecture(dsp::Architecture architecture);
  void SelectPerformanceLayout(int index);

  // ---- undo capture ----
  void BeginUndoAction(const juce::String& label);
  void RequestUndoCapture(const juce::String& label);
  void CommitUndoCapture();
  void UndoEdit(bool redo);
  // Brings the tags stored in patch files to those of an undo snapshot; throws on failure.
  void RestoreTagEdits(const juce::XmlElement& root);
  // A tag edit of a saved patch file, undoable: remembers the file's first tags and its latest.
  void EditPatchTags(const juce::File& file, const std::vector<std::string>& oldTags,
                     const std::vector<std::string>& newTags);

  // ---- inspector ----
  void SetInspectorSurface(dsp::ControlSurface surface);
  void SyncInspector();
  // Binds the inspector's dice and lock strip to the controls its slots show.
  void BindInspectorActions();
  // Hands the learning state to the drop zone.
  void ShowLearnState();
  void ControlChanged(int slot);
  void ToggleReleaseStage(int stage);
  static juce::String ArchitectureLabel(dsp::Architecture architecture);

  // ---- layout ----
  void LayoutTopBar(juce::Rectangle<int>& area);
  void LayoutKeyboard(juce::Rectangle<int> strip);
  // While the layout is arranged, hides each deck control the layout tools reach where the
  // element layout has put it, and shows again one they no longer reach. Runs after every
  // application of the element layout.
  void HideDeckUnderLayoutTools();
  // The A/B morph row's controls together; its pill is painted around them.
  juce::Rectangle<int> MorphRowBounds() const;
  // True while the layout is arranged and its tools reach the morph row's pill, which is then
  // not painted.
  bool MorphRowUnderLayoutTools() const;
  void LayoutPerformanceCanvas();
  void LayoutInspector(juce::Rectangle<int> area);
  int KeyboardDeckHeight() const;

  // ---- status line, keys, pop-ups ----
  void ShowStatus(const juce::String& text, int ticks);
  void ShowStatusText(const juce::String& text);
  // Brings the timer back to its full rate.
  void WakeTimer();
  // Runs the timer at its full rate, or, idle, leaves the ticks to the vertical blank.
  void ApplyTimerPace();
  // At the display's vertical blank: an idle tick when one is due.
  void IdleTick();
  // The musician touched the window: tooltips come back and the timer runs at its full rate.
  void NoteInput();
  void CloseSettings();
  // ---- the Tools menu and the settings pop-ups ----
  tools::ToolsMenuState ToolsState() const;
  void ShowToolsMenu();
  // What choosing item `id` of the Tools menu does; 0 (dismissed) and unknown ids do nothing.
  void HandleToolsChoice(int id);
  void SetVoiceBudget(int voices);
  void SetSurfaceTheme(ui::SurfaceTheme theme);
  // Shows `content` in a call-out box pointing at `anchor` (screen coordinates); the window owns
  // both until the box is dismissed or replaced.
  void ShowSettings(std::unique_ptr<juce::Component> content, juce::Rectangle<int> anchor);
  void ShowMidiSettings();
  tools::PerformanceDetailsInput PerformanceDetails() const;
  void ShowPerformanceDetails();
  void ShowAudioSettings();
  juce::Component* SettingsContent() const { return settings_content_.get(); }
  juce::CallOutBox* SettingsCallout() const { return settings_callout_.get(); }
  bool HostTempoSync() const { return host_tempo_sync_; }
  bool RoutingRequested() const { return routing_requested_; }
  juce::TextButton& ToolsButton() { return tools_button_; }
  juce::TextButton& AudioButton() { return audio_button_; }
  LearnDropZone& LearnZone() { return learn_drop_zone_; }
  juce::TextButton& OctaveButton(bool up) { return up ? octave_up_button_ : octave_down_button_; }
  juce::TextButton& EffectButton(std::size_t e) { return effect_buttons_[e]; }
  // 0 FILTER, 1 DLY SEND, 2 VERB SEND.
  juce::TextButton& LayerSwitch(int i) {
    return i == 0 ? filter_button_ : i == 1 ? delay_send_button_ : reverb_send_button_;
  }
  juce::ComboBox& FilterTypeBox() { return filter_type_box_; }
  PerformanceKeyboard& Keyboard() { return keyboard_; }
  juce::TextButton& SaveButton() { return save_button_; }
  PanelActions& InspectorActions() { return panel_actions_; }
  void ReleaseComputerKeys();
  void RestoreKeyboardFocus();

  // ---- randomise, mutate, morph endpoints, variations (main_component_explore.cpp) ----
  void RandomizePatch();
  void MutatePatch();
  void RevealChanges(commands::DiscoveryMode mode);
  // ---- pickers the window opens for its views (main_component_pickers.cpp) ----
  void ShowDesignExpressionPicker();
  // What a result of the expression picker does: 0 and results outside the menu do nothing.
  void PickExpressionTarget(int result);
  // The inspector's group panels behind its control slots, in `theme`: a group without width or
  // height paints nothing.
  static void PaintInspectorGroups(juce::Graphics& g, ui::SurfaceTheme theme,
                                   std::span<const juce::Rectangle<int>> groups,
                                   std::span<const juce::String> captions);
  // ---- the main board and the boxes (main_component_board.cpp) ----
  void WireBoard();
  void BoardControlChange(dsp::ControlId id, float value);
  void BoardPatchEdit(const dsp::Patch& edited, const juce::String& label);
  void PinToBoard(dsp::ControlId id);
  void WireLayoutHandles();
  // Finds the workspace's design launchpad (when it has one) and attaches it.
  void WireDesignLaunchpad();
  void AddAllControlsToBoard();
  // The sequencer's transport: run or stop the loop, or leave it waiting for held keys.
  void SwitchSequenceRun(bool running);
  void SwitchSequenceMode(bool keyTriggered);
  void ApplyForce(dsp::PerceptualForce force, float amount);
  void ApplyMorph();
  void CaptureA();
  void CaptureB();
  void ShowMorphMenu(juce::Component* target, dsp::ControlId control);
  juce::PopupMenu BuildMorphMenu(dsp::ControlId control) const;
  void HandleMorphMenu(int choice, const io::PatchDocument& pair, const io::PatchDocument& blend,
                       dsp::ControlId control);
  bool SetMorphEndpoint(const dsp::Patch& sound, bool toB, const juce::String& caption);
  void LoadMorphEndpoint(bool toB);
  void LoadMorphEndpointFile(const juce::File& file, bool toB, std::uint64_t epoch);
  void LoadMorphEndpointDocument(io::PatchDocument document, bool toB);
  void ChooseMorphEndpoint(const io::PatchDocument& document, bool toB, std::uint64_t epoch,
                           int choice);
  void AssignDesignMorphEndpoint(std::uint64_t node, bool toB);
  void RecallDesignVariation(std::uint64_t node);
  void ShowDesignVariationMenu(std::uint64_t node, juce::Component* owner);
  juce::PopupMenu BuildDesignVariationMenu(std::uint64_t node) const;
  void HandleDesignVariationMenu(std::uint64_t node, int choice);

  // ---- performance controls and the arpeggiator conversion (main_component_explore.cpp) ----
  void SetVoiceMode(dsp::VoiceMode mode);
  void CycleSequenceBars();
  void SetSequencePage(int page);
  void ToggleSequenceStep(std::size_t button);
  std::size_t PerformanceEngineIndex() const;
  void RequestArpConversion(std::size_t module);
  void FinishArpConversion(std::size_t module, const dsp::ArpCapture& capture, bool confirmed);

  // ---- modulation, macro and typed route commands (main_component_routes.cpp) ----
  // What a control's menu needs to act on its choice after it closed.
  struct ModulationMenuContext {
    dsp::ControlId control = dsp::kNoControl;
    int releasePosition = -1;
    std::vector<std::size_t> slots;
  };
  void ShowModulationMenu(int slot);
  void ShowModulationMenuFor(dsp::ControlId control, juce::Component* clicked);
  juce::PopupMenu BuildModulationMenu(dsp::ControlId control, ModulationMenuContext& context);
  void HandleModulationMenu(const ModulationMenuContext& context, int choice);
  void AddModulationRoute(dsp::ControlId control, dsp::ModSourceKind kind);
  void ArmMidiLearn(dsp::ControlId control);
  // Binds the controller the audio host captured since arming to the armed control.
  void PollMidiLearn();
  void ClearModulation(dsp::ControlId control);
  void UpdateModulationBadges();
  void ShowRelativeMacroMenu(dsp::ControlId macro, juce::Component* clicked);
  // Opens the expression window on the control's expression route (slot -1), on that slot, or
  // (slot -2) on a new route beside an existing one; a non-empty text replaces the draft.
  void AddExpressionRoute(dsp::ControlId control, int slot, const juce::String& text);
  void ApplyExpressionRoute(const std::string& text);
  // A modulation matrix's expression button on route slot 0..23: edits that route's expression,
  // or starts a new expression on its destination that reads the route's send.
  void ExpressionForRoute(std::size_t slot);
  // Wires the design launchpad's modulation matrix: its edits become undo steps of the window's
  // sound and its expression button opens the expression window.
  void AttachDesignLaunchpad(DesignLaunchpad& launchpad);
  DesignLaunchpad* DesignPad() { return design_launchpad_; }
  // Toggled while the window shows the design workspace.
  const juce::TextButton& DesignButton() const { return design_button_; }
  juce::TextButton& DesignButton() { return design_button_; }
  juce::TextButton& PerformButton() { return performance_button_; }
  // A control's connections: the design view with the launchpad's matrix focused on the control.
  void ShowConnections(dsp::ControlId control);
  void EditRelativeMacro(dsp::ControlId macro);
  // The controls selected in the element layout editor, on the boards that show them.
  MacroMappingSelection MacroSelection() const;
  bool CanMapMacro() const;
  // The workspace's boards a selection can be mapped on: the main board, then each box's.
  std::vector<MacroMappingBoard> WorkspaceMacroBoards() const;
  void CreateMacroFromSelection();
  // Boards beyond the workspace's own that a selection may be mapped on (a view that shows
  // pinned controls elsewhere); the workspace's boards are always offered first.
  void SetMacroBoards(std::vector<MacroMappingBoard> boards) { macro_boards_ = std::move(boards); }
  juce::PopupMenu BuildRelativeMacroMenu(dsp::ControlId macro) const;
  void HandleRelativeMacroMenu(dsp::ControlId macro, int choice);
  void AddTypedRoute(dsp::EngineRoute route);
  void UpdateTypedRoute(std::size_t slot, dsp::EngineRoute route);
  void AddEngineControlRoute(dsp::ControlId control, dsp::EngineSignalSource source);
  void RemoveTypedRoute(std::size_t slot);
  void ClearTypedRoutes();

  // ---- read access for the editor, tests and benchmarks ----
  const dsp::Patch& Patch() const { return patch_; }
  const juce::String& PatchName() const { return patch_name_; }
  const EditSession& Session() const { return edit_session_; }
  juce::String StatusText() const { return status_label_.getText(); }
  PatchBrowser& Browser() { return patch_browser_; }
  ModellingView& Modelling() { return modelling_view_; }
  ModellingView& Heritage() { return heritage_view_; }
  juce::TextButton& BrowseButton() { return browse_button_; }
  juce::ComboBox& PresetBox() { return preset_box_; }
  int StatusTicks() const { return status_ticks_; }
  bool TimerIdle() const { return timer_pace_.idle; }
  bool TooltipsShown() const { return tooltip_window_ != nullptr; }
  ControlSlot& Slot(int index) { return control_slots_[static_cast<std::size_t>(index)]; }
  dsp::ControlSurface InspectorSurface() const { return inspector_surface_; }
  juce::Label& InspectorTitleLabel() { return inspector_title_label_; }
  juce::TextButton& LatchButton() { return latch_button_; }
  ChordKeyboardView& ChordKeys() { return chord_keyboard_; }
  juce::TextButton& ChordsButton() { return chords_button_; }
  ChordSketchpad& Sketchpad() { return chord_sketchpad_; }
  bool SketchpadShown() const { return sketchpad_shown_; }
  juce::TextButton& KeysButton() { return keys_button_; }
  VantorelSlider& MorphSlider() { return morph_slider_; }
  juce::Viewport& InspectorViewport() { return inspector_viewport_; }
  juce::Label& StatusLabel() { return status_label_; }
  bool InspectorShown() const { return inspector_shown_; }
  void ShowInspector(bool shown);
  juce::Rectangle<int> InspectorCaptionRect() const { return inspector_caption_rect_; }
  int TopBarHeight() const { return top_bar_height_; }
  int InspectorGroupCount() const { return inspector_group_count_; }
  const juce::Rectangle<int>& InspectorGroupRect(int index) const {
    return inspector_group_rects_[static_cast<std::size_t>(index)];
  }
  const juce::String& InspectorGroupCaption(int index) const {
    return inspector_group_captions_[static_cast<std::size_t>(index)];
  }
  int FeedbackAge() const { return feedback_age_; }
  ExpressionWindow& Expression() { return expression_window_; }
  const ExpressionEdit& ExpressionEditState() const { return expression_edit_; }
  // The last snapshot while it is fresh (under 6 ticks old), else null.
  const dsp::ControlFeedback* LiveFeedback() const {
    return feedback_age_ < 6 ? &control_feedback_ : nullptr;
  }
  std::uint64_t VariationSeed() const { return variation_seed_; }
  int SequencePage() const { return sequence_page_; }
  std::uint64_t PendingArpCapture() const { return arp_capture_request_; }
  std::uint16_t MidiLearnControl() const { return midi_learn_control_; }
  juce::TextButton& RandomButton() { return random_button_; }
  juce::TextButton& MutateButton() { return mutate_button_; }
  juce::TextButton& MorphButton(bool b) { return b ? morph_b_button_ : morph_a_button_; }
  juce::TextButton& PolyButton() { return poly_button_; }
  juce::TextButton& ArpsButton() { return arp_button_; }
  juce::TextButton& SeqButton() { return seq_button_; }
  juce::TextButton& DetailsButton() { return details_button_; }
  juce::TextButton& UndoButton() { return undo_button_; }
  juce::TextButton& BackToSoundButton() { return back_to_sound_button_; }
  RoutingDeck& Routing() { return routing_deck_; }
  juce::TextButton& BarsButton() { return bars_button_; }
  juce::TextButton& StepButton(std::size_t i) { return step_buttons_[i]; }
  const VisualPerformance& Visuals() const { return visual_performance_; }
  PerformanceBoard& Board() { return workspace_.board; }
  PerformanceBoxes& Boxes() { return workspace_.boxes; }
  PerformanceWorkspace& Workspace() { return workspace_; }
  LayoutHandle& BrowserHandle() { return browser_handle_; }
  LayoutHandle& KeyHeightHandle() { return key_height_handle_; }
  LayoutHandle& InspectorHandle() { return inspector_handle_; }

 private:
  void ConfigureUi();
  void ConfigureFileCommands();
  void ConfigureLayoutCommands();
  // Octave steps, effect and layer switches, filter type and latch clicks of the deck.
  void ConfigureDeckHandlers();
  void WriteLayoutFile(const juce::File& chosen, const juce::File& source, bool copy);
  // Empties the element layout: no adjustments, labels, deletions or groups.
  void ResetElementLayout();
  void WritePatchFile(const juce::File& chosen);
  void PlayChordPadKey(int pad, bool down);
  // Wires the chord keyboard and the chord sketchpad; hands them each new patch.
  void ConfigureHarmonyViews();
  void RefreshChordViews();
  void ShowChordSketchpad();
  void PollLearn();
  void ConfigureControlSlot(int index);
  void ApplyViewNumber(int view, bool viewChanged);
  void MarkCustom();
  void SetPerformanceOctave(int octave);
  void UpdateUndoButtons();
  void UpdateArchitectureButtons();
  void UpdatePerformanceUi();
  bool DesignMode() const;
  bool PerformanceMode() const;
  void PaintCaption(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const;
  // What the window's own background depends on: its size, the theme and where its bands, pills
  // and caption lie. The background is painted into a picture once per key.
  struct ShellPictureKey {
    int width = 0;
    int height = 0;
    ui::SurfaceTheme theme{};
    int top_bar_height = 0;
    int deck_height = 0;
    juce::Rectangle<int> modes;
    juce::Rectangle<int> morph;
    juce::Rectangle<int> caption;
    bool layout_editing = false;
    float scale = 1.0f;  // physical pixels per unit of the graphics it is drawn on
    bool operator==(const ShellPictureKey&) const = default;
  };
  ShellPictureKey CurrentShellPictureKey() const;
  void PaintShell(juce::Graphics& g, const ShellPictureKey& key) const;
  // Installs the handlers of the exploration, morph, modulation and performance commands.
  void ConfigureCommands();
  void CaptureEndpoint(bool toB);
  void RefreshPerformanceStrip();
  void PollArpCapture();
  void ShowStatusMessage(const modulation::Status& status);

  // Members in the order they are built; the order matters only where construction relies on
  // it (children before the wiring, patch and document facts before the first publish).
  EditSession edit_session_;
  double undo_capture_due_ms_ = 0.0;
  juce::TextButton undo_button_{"Undo"};
  juce::TextButton redo_button_{"Redo"};
  HostedBridge* bridge_;
  bool host_tempo_sync_ = true;
  int performance_layout_ = 0;
  juce::File layout_file_;
  // The layout state an action captured for its own rollback, set only while that action starts
  // its undo step: nothing changes in between, so the step's snapshot carries this element
  // instead of capturing the same state a second time.
  juce::XmlElement* captured_layout_ = nullptr;
  VantorelLookAndFeel look_and_feel_;
  PerformanceViewport performance_viewport_;
  // The Perform screen: it owns the main board, the boxes, the source editor and the rhythm
  // editor, and reaches the window only through the callbacks WireBoard sets.
  PerformanceWorkspace workspace_;
  bool canvas_layout_busy_ = false;
  ChordKeyboardView chord_keyboard_;
  ChordSketchpad chord_sketchpad_;
  bool sketchpad_shown_ = false;
  PatchBrowser patch_browser_{ReadBrowserIndex};
  juce::TextButton chords_button_{"CHORDS"};
  juce::TextButton browse_button_{"BROWSE"};
  bool browser_shown_ = false;
  std::uint32_t held_notes_clear_serial_ = 0;
  bool chord_keys_mode_ = false;
  bool classic_shown_ = false;
  juce::TextButton classic_button_{"CLASSIC"};
  bool performance_shown_ = true;
  bool inspector_shown_ = false;
  bool routing_requested_ = false;
  bool keyboard_deck_shown_ = false;
  // Deck controls hidden because the layout tools cover them in part (HideDeckUnderLayoutTools);
  // each comes back when the tools no longer reach it, and all at the start of the next layout.
  std::vector<juce::Component*> deck_under_layout_tools_;
  std::array<bool, kComputerKeyCount> held_keys_{};
  juce::TextButton keys_button_{"KEYS +"};
  juce::TextButton details_button_{"DETAILS"};
  juce::TextButton back_to_sound_button_{"BACK TO SOUND"};
  juce::ComboBox source_box_;
  // Made at the first input and dropped after a rest: while it lives, it and the framework poll
  // the pointer several times a second even when nothing moves.
  std::unique_ptr<juce::TooltipWindow> tooltip_window_;
  TimerPace timer_pace_;
  double last_input_ms_ = 0.0;
  double last_tick_ms_ = 0.0;
  juce::TextButton tools_button_{"TOOLS"};
  juce::TextButton performance_button_{"PERFORMANCE"};
  juce::TextButton design_button_{"DESIGN"};
  juce::TextButton add_control_button_{"+ ADD CONTROL"};
  ControlCanvas inspector_canvas_;
  juce::Viewport inspector_viewport_;
  std::unique_ptr<juce::Component> settings_content_;
  std::unique_ptr<juce::CallOutBox> settings_callout_;
  VantorelAudio* audio_;
  juce::MidiKeyboardState* audio_keyboard_state_;
  PerformanceKeyboard keyboard_;
  SoundField sound_field_{*audio_};
  GraphView graph_view_;
  RoutingDeck routing_deck_;
  LearnDropZone learn_drop_zone_;
  PanelActions panel_actions_{kPanelActionsRules};
  std::array<juce::TextButton, kReleaseStageButtonCount> release_stage_buttons_;
  juce::Label brand_title_label_;
  juce::Label subtitle_label_;
  juce::Label patch_name_label_;
  juce::Label status_label_;
  juce::Label inspector_title_label_;
  juce::Label octave_label_;
  juce::ImageComponent brand_icon_;
  juce::ComboBox filter_type_box_;
  juce::ComboBox preset_box_;
  // The factory list, fixed for the window's life.
  std::vector<FactoryPreset> factory_presets_ = MakeBundledPresets();
  juce::Array<juce::File> user_sound_presets_;  // as RefreshSoundPresets last listed them
  juce::TextButton new_button_{"NEW"};
  juce::TextButton random_button_{"RANDOM"};
  juce::TextButton mutate_button_{"MUTATE"};
  juce::TextButton learn_button_{"LEARN"};
  juce::TextButton audio_button_{"AUDIO"};
  juce::TextButton save_button_{"SAVE"};
  juce::TextButton open_button_{"OPEN"};
  juce::TextButton edit_layout_button_{"EDIT LAYOUT"};
  VantorelContextButton morph_a_button_{"A"};
  VantorelContextButton morph_b_button_{"B"};
  juce::TextButton more_button_{"..."};
  juce::TextButton octave_down_button_{"OCT -"};
  juce::TextButton octave_up_button_{"OCT +"};
  juce::TextButton latch_button_{"LATCH"};
  juce::TextButton poly_button_{"POLY"};
  juce::TextButton arp_button_{"ARP"};
  juce::TextButton seq_button_{"SEQ"};
  juce::TextButton bars_button_{"1 BAR"};
  juce::TextButton page_back_button_{juce::CharPointer_UTF8(commands::kPageBackText)};
  juce::TextButton page_forward_button_{juce::CharPointer_UTF8(commands::kPageForwardText)};
  juce::TextButton source_button_{"SOURCE"};
  juce::TextButton shape_button_{"SHAPE"};
  juce::TextButton mix_button_{"MIX"};
  juce::TextButton env_button_{"ENV"};
  juce::TextButton voice_button_{"VOICE"};
  juce::TextButton space_button_{"SPACE"};
  juce::TextButton motion_button_{"MOTION"};
  VantorelSlider morph_slider_;
  juce::Label morph_label_;
  std::array<juce::String, dsp::kControlCount> modulation_descriptions_;
  dsp::ControlFeedback control_feedback_{};
  int feedback_age_ = 100;
  ExpressionWindow expression_window_;
  ExpressionEdit expression_edit_;
  // The launchpad the workspace shows in DESIGN mode, found when the window wires its children.
  DesignLaunchpad* design_launchpad_ = nullptr;
  // The boards a layout selection can be mapped on; the perform workspace provides them.
  std::vector<MacroMappingBoard> macro_boards_;
  ElementLayoutEditor layout_editor_{*this, juce::File()};
  std::array<juce::TextButton, 5> architecture_buttons_;
  std::array<ControlSlot, kInspectorSlotCount> control_slots_;
  std::array<juce::TextButton, 16> step_buttons_;
  std::array<juce::TextButton, 5> source_buttons_;
  std::array<juce::TextButton, 5> effect_buttons_;
  juce::TextButton filter_button_{"FILTER"};
  juce::TextButton delay_send_button_{"DLY SEND"};
  juce::TextButton reverb_send_button_{"VERB SEND"};
  dsp::Patch patch_{};
  dsp::ControlSurface inspector_surface_ = dsp::ControlSurface::Subtractive;
  bool syncing_inspector_ = false;
  bool learn_mode_ = false;
  std::vector<std::string> patch_tags_;
  juce::File patch_file_;
  juce::String patch_name_;
  int keyboard_octave_ = 4;
  int sequence_page_ = 0;
  bool layout_editing_ = false;
  int key_height_ = 162;
  int browser_width_ = 258;
  int inspector_row_height_ = 136;
  // The three size grips of arrange mode, and the size a grip's drag began from.
  LayoutHandle key_height_handle_;
  LayoutHandle browser_handle_;
  LayoutHandle inspector_handle_;
  int drag_start_size_ = 0;
  std::array<int, kInspectorSlotCount> slot_order_{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  juce::Rectangle<int> inspector_reorder_area_;
  std::array<juce::Rectangle<int>, kMaxControlGroups> inspector_group_rects_{};
  std::array<juce::String, kMaxControlGroups> inspector_group_captions_;
  int inspector_group_count_ = 0;
  std::uint16_t midi_learn_control_ = kNoControlArmed;
  std::uint64_t midi_learn_serial_ = 0;
  int status_ticks_ = 0;
  juce::Rectangle<int> inspector_caption_rect_;
  int top_bar_height_ = 64;
  ShellPictureKey shell_picture_key_;
  juce::Image shell_picture_;
  VisualPerformance visual_performance_;
  double last_frame_ms_ = 0.0;
  double last_scope_ms_ = 0.0;
  ModellingView modelling_view_{true};
  ModellingView heritage_view_{false};
  juce::TextButton model_button_{"MODEL"};
  bool modelling_shown_ = false;
  std::unique_ptr<FileDialogs> file_dialogs_;
  // Tags of patch files as they were before this window first edited them, and as last given.
  std::map<juce::String, std::vector<std::string>> tag_originals_;
  std::map<juce::String, std::vector<std::string>> tag_edits_;
  bool learn_busy_ = false;  // a learning job runs
  jobs::Request<LearnOutcome> learn_request_;
  juce::String learn_file_;
  juce::String learned_name_;
  juce::String learn_text_;  // the learn page's progress or outcome
  // The drop zone's busy animation phase.
  float learn_pulse_ = 0.0f;
  std::size_t learn_budget_ = 144;

  learn::PatchRandomizer randomizer_;
  std::uint64_t variation_seed_ = commands::kFirstVariationSeed;
  std::uint64_t arp_capture_request_ = 0;
  std::uint64_t arp_capture_module_ = 0;
  int arp_capture_ticks_ = 0;

  // The idle summary as last shown, so that a tick rebuilds the text only when it changes.
  IdleSummaryInput shown_summary_{};
  bool summary_shown_ = false;

  // Last, so it goes first: its callback reaches every member above.
  juce::VBlankAttachment idle_ticks_{this, [this] { IdleTick(); }};

  JUCE_DECLARE_WEAK_REFERENCEABLE(MainComponent)
};

}  // namespace vantorel::desktop
