#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/board/performance_board.h"
#include "desktop/board/performance_boxes.h"
#include "desktop/design/design_launchpad.h"
#include "desktop/design/panel_actions_rules.h"
#include "desktop/design/woven_canvas.h"
#include "desktop/foundation/level_meter.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/harmony/rhythm_editor.h"
#include "desktop/layout/layout_handle.h"
#include "desktop/layout/layout_identity_registry.h"
#include "desktop/panels/classic_view.h"
#include "desktop/panels/source_mixer_panel.h"
#include "desktop/panels/whole_sound_strip.h"
#include "desktop/workbench/source_workbench.h"
#include "desktop/workspace/perform_motion_rack.h"
#include "desktop/workspace/performance_workspace_layout.h"
#include "desktop/workspace/sequence_canvas.h"
#include "desktop/workspace/visual_section.h"
#include "desktop/workspace/workspace_navigation.h"
#include "desktop/workspace/workspace_preferences.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"

// The Perform screen: the playing surface (woven canvas, whole-sound strip, motion rack, inline
// mixer), the design view that replaces it in DESIGN mode, the classic view, the main board of
// pinned controls, the user's boxes, the source editor with its workbench and mixer, and the
// rhythm editor. It holds one whole copy of the sound, hands it to every child and passes every
// edit up to its owner, which publishes it and answers with SetPatch.
namespace vantorel::desktop {

namespace workspace_text {
inline constexpr const char* kComponentId = "workspace";
inline constexpr const char* kArrange = "ARRANGE";
inline constexpr const char* kDone = "DONE";
inline constexpr const char* kArps = "ARPS";
inline constexpr const char* kBackToPlay = "BACK TO PLAY";
inline constexpr const char* kYourControls = "YOUR CONTROLS";
inline constexpr const char* kBackToWave = "BACK TO WAVE";
inline constexpr const char* kAddControl = "+ CONTROL";
inline constexpr const char* kReference = "+ REFERENCE";
inline constexpr const char* kSequence = "SEQUENCE";
inline constexpr const char* kAddBox = "+ BOX";
inline constexpr const char* kAddAll = "ADD ALL CONTROLS";
inline constexpr const char* kClose = "CLOSE";
inline constexpr const char* kSource = "SOURCE";
inline constexpr const char* kMix = "MIX";
inline constexpr const char* kFx = "FX";
inline constexpr const char* kMaterialSuffix = " / MATERIAL";
inline constexpr const char* kWorkspaceElement = "Workspace";
inline constexpr const char* kBackToDesign = "BACK TO DESIGN";
inline constexpr const char* kLock = "LOCK";
inline constexpr const char* kLocked = "LOCKED";
inline constexpr const char* kLockTip =
    "Preserve this entire section during Randomize and Mutate. Right-click a dial to lock one "
    "control.";
inline constexpr const char* kMute = "MUTE";
inline constexpr const char* kUnmute = "UNMUTE";
inline constexpr const char* kRemove = "REMOVE";
inline constexpr const char* kDetails = "DETAILS";
inline constexpr const char* kLevel = "LEVEL";
inline constexpr const char* kAddMacro = "+ MACRO";
inline constexpr const char* kAddMacroTip =
    "Create a relative macro for a chosen target, or pin an existing macro.";
inline constexpr const char* kShowMixer = "Show mixer";
inline constexpr const char* kHideMixer = "Hide mixer";
inline constexpr const char* kMixDisclosureTip =
    "Show or hide the source mixer beneath the playing surface. The Mix editor is always "
    "available above.";
inline constexpr const char* kMixerTitle = "MIXER";
inline constexpr const char* kMixerDetail = "Sources, sends and output";
inline constexpr const char* kShow = "Show";
inline constexpr const char* kHide = "Hide";
inline constexpr const char* kSequencerTitle = "SEQUENCER";
inline constexpr const char* kArpTitle = "ARP";
inline constexpr const char* kAddSourceHeader = "ADD A SOURCE";
inline constexpr const char* kLockSuffix = " / LOCK";
inline constexpr const char* kMacroSuffix = " / MACRO";
inline constexpr const char* kMacroDetail = "RELATIVE / NEUTRAL = 0";
inline constexpr const char* kHostBpm = "HOST BPM";
inline constexpr const char* kBpm = "BPM";
inline constexpr const char* kMacrosFullTitle = "Relative macros";
inline constexpr const char* kMacrosFull =
    "All eight macro slots are in use. Remove a macro or add these controls to an existing one.";
}  // namespace workspace_text

class PerformanceWorkspace : public juce::Component, public LayoutIdentityOwner {
 public:
  // The source editor panel: the selected source's workbench under a header.
  class Backdrop : public juce::Component, public LayoutIdentityOwner {
   public:
    PerformanceWorkspace* owner = nullptr;
    std::function<void()> onLayout;
    std::function<void(const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;
    juce::Colour accent{0xff2597ff};

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    juce::Component* GetLayoutIdentityOwner() const override { return owner; }
  };

  // A workspace dial whose popup click (right button or Ctrl) asks for the control's menu
  // instead of starting a drag.
  class Dial : public juce::Slider {
   public:
    std::function<void()> onPopup;
    void mouseDown(const juce::MouseEvent& e) override;
  };

  // One labelled dial bound to a control by Configure.
  struct Control {
    Dial dial;
    juce::Label caption;
    juce::Label detail;
    dsp::ControlId id = dsp::ControlId{0};
  };

  // The floating panel that carries the sequencer, or the rhythm editor over the design view;
  // the user moves it by its title bar.
  class DesignOverlay : public juce::Component, public LayoutIdentityOwner {
   public:
    PerformanceWorkspace* owner = nullptr;
    std::function<void(juce::Point<int>)> onMoved;
    juce::String title;
    juce::Colour accent{0xff2597ff};
    bool compact = false;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    juce::Component* GetLayoutIdentityOwner() const override { return owner; }

   private:
    juce::Point<int> dragStart;
    bool dragging = false;
  };

  // "MIXER": opens and closes the inline mixer under the playing surface.
  class MixDisclosure : public juce::Button {
   public:
    MixDisclosure();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
  };

  PerformanceWorkspace();
  ~PerformanceWorkspace() override;

  // ---- owner callbacks: empty until the owner sets them ----
  std::function<void()> onCanvasLayout;
  std::function<void()> onRandomize;
  std::function<void()> onMutate;
  std::function<void()> onMatrixShown;
  std::function<void()> onExpressionPicker;
  std::function<void(std::uint64_t)> onRecallVariation;
  std::function<void(std::uint64_t, juce::Component*)> onVariationMenu;
  std::function<void(dsp::ControlId, juce::Component*)> onMorphMenu;
  std::function<void(std::uint64_t, const std::string&, bool)> onEditDesignText;
  std::function<void()> onLayoutEdit;
  std::function<void(const std::vector<juce::Component*>&)> onResetPositions;
  std::function<bool(juce::Component&)> isRemovedFromLayout;
  std::function<void()> onAddAllControls;
  std::function<void(bool)> onLayoutEditing;
  std::function<void(juce::Component*)> onSelectElement;
  std::function<void(bool)> onPlayLoop;
  std::function<void(bool)> onKeyTrigger;
  std::function<void()> onApplyElementLayout;
  std::function<void(const dsp::Patch&)> onPatchEdit;
  std::function<void(const dsp::Patch&, const juce::String&)> onComponentEdit;
  std::function<void(unsigned long)> onArpConversion;
  std::function<void(dsp::ControlId, float)> onControlChange;
  std::function<void(bool)> onGesture;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  std::function<void(unsigned long)> onInspectSource;
  std::function<void()> onToggleInspector;
  std::function<void()> onChooseReference;

  // ---- patch flow ----
  void SetPatch(const dsp::Patch& next);
  void SelectLayer(std::size_t layer);
  // The "ADD A SOURCE" menu of the absent layers, shown without blocking.
  void AddLayer();
  void AddLayer(std::size_t layer);
  void UpdateContext();
  void Configure(Control& control, dsp::ControlId id, const juce::String& caption,
                 const juce::String& detail);
  void SetInlineMixerExpanded(bool expanded);
  bool InlineMixerExpanded() const { return inlineMixerExpanded; }
  void Submit(const dsp::Patch& edited);
  void SubmitLabelled(const dsp::Patch& edited, const juce::String& label);
  void RefreshOpenEditors();
  const dsp::Patch& Patch() const { return patch; }

  // ---- commands ----
  void ShowSharedArea(WorkspacePage page);
  void ShowSourceArea();
  // Areas 0..4 open the selected source's material on that area; 5 and 6 open the mix.
  void ShowArea(int area);
  void ShowRhythm(int module);
  // The design view as the main surface (the window's DESIGN mode) or the playing surface.
  void SetDesign(bool design);
  bool DesignMode() const { return designMode; }
  void SetClassic(bool on);
  void ShowPicker();
  void ToggleYourControls();
  void ToggleSequence();
  void ShowSequence();
  void Pin(dsp::ControlId id);
  int AddAllControls();
  void SetHostTempo(double bpm);
  void SetRhythmPlayheads(const std::array<int, dsp::kRhythmModuleCount>& playheads);
  void SetSignalPeaks(const dsp::SignalPeaks& peaks);
  void SetScope(std::span<const float> left, std::span<const float> right);
  // Whether a canvas that draws the oscilloscope is showing.
  bool ScopeShowing() const { return wovenCanvas.isShowing() || designLaunchpad.isShowing(); }
  // Lets `copy` fill the workspace's own scope buffers with the newest samples and hands them to
  // the showing canvas; does nothing while none shows. Allocates nothing: the timer calls it.
  template <typename Copy>
  void FeedScope(Copy&& copy) {
    if (!ScopeShowing()) return;
    copy(std::span<float>(scopeLeft), std::span<float>(scopeRight));
    SetScope(scopeLeft, scopeRight);
  }
  void SetViewportHeight(int height);
  // The mean paint time of the showing visual canvas since the last call, 0 when none shows; the
  // window's visual-detail governor reads it once a tick.
  double TakeVisualPaintMilliseconds();
  void SetReducedVisuals(bool reduced) { wovenCanvas.SetReducedVisuals(reduced); }

  // ---- layout and painting ----
  void resized() override;
  void paint(juce::Graphics& g) override;
  void paintOverChildren(juce::Graphics& g) override;
  void visibilityChanged() override;
  int PreferredHeight(int width, int minimumHeight) const;
  void LayoutSourceEditor();
  // Moves the source editor (and the sequencer panel while open) into a host above the
  // workspace, so they can float over the window.
  void SetSourceOverlayHost(juce::Component& host);
  void SetHostBottom(int bottom) { hostBottom = bottom; }
  // Places and shows the source editor and, while open, the sequencer panel.
  void UpdateSourceOverlay();
  // Where the floating panel's content goes while it shows the sequencer, in its coordinates.
  juce::Rectangle<int> SequencerContentBounds() const { return sequencerContentBounds; }
  // The floating panel carries the sequence canvas beside its CLOSE button.
  bool SequencerAvailable() const { return designOverlay.getNumChildComponents() > 1; }
  juce::Component* GetLayoutIdentityOwner() const override;
  void SetIdentityOwner(juce::Component* owner) { identityOwner = owner; }

  // ---- preferences and saved layout ----
  void Save() const;
  std::unique_ptr<juce::XmlElement> CaptureLayout() const;
  void RestoreLayout(const juce::XmlElement& element);
  void SetLayoutEditing(bool on);
  void ResetLayout();
  bool MigrateUnmodifiedDefault();
  // Called by an owner that is being torn down: no callback may reach it any more.
  void ClearOwnerCallbacks();

  WorkspaceSizes Sizes() const { return {panelWidth, panelHeight, wave, rail, drawer}; }
  bool IsDefault() const { return isDefault; }
  bool LayoutEditing() const { return layoutEditing; }
  WorkspaceNavigation& Navigation() { return navigation; }
  const WorkspaceNavigation& Navigation() const { return navigation; }
  juce::Rectangle<int> SourceEditorBounds() const { return sourceEditorBounds; }
  juce::Rectangle<int> MainBounds() const { return mainBounds; }
  juce::Rectangle<int> RailBounds() const { return railBounds; }
  juce::Rectangle<int> PlayingSurfaceBounds() const { return surfaceBounds; }

  // ---- children, public so the owner can wire menus and tests can press them ----
  PanelActions panelActions{kPanelActionsRules};
  juce::Viewport classicViewport;
  juce::Viewport rhythmViewport;
  ClassicView classicView;
  RhythmEditor rhythmEditor;
  juce::TextButton arpsButton{workspace_text::kArps};
  juce::TextButton lockButton{workspace_text::kLock};
  juce::TextButton arrangeButton{workspace_text::kArrange};
  LayoutHandle panelHandle;
  LayoutHandle railHandle;
  LayoutHandle drawerHandle;
  // The playing surface's wave strip: the woven canvas of the sounding sources.
  WovenCanvas wovenCanvas;
  // The design view: the main surface in the window's DESIGN mode.
  DesignLaunchpad designLaunchpad;
  DesignOverlay designOverlay;
  juce::TextButton closeEditorButton{workspace_text::kClose};
  // Where the user dragged the floating panel: [0] for the rhythm editor over the design view,
  // [1] for the sequencer; (-1, -1) until moved.
  std::array<juce::Point<int>, 2> overlayPositions{juce::Point<int>(-1, -1),
                                                   juce::Point<int>(-1, -1)};
  std::array<Control, 8> macroControls;
  Backdrop backdrop;
  // The selected source's visual editor; the layout keeps it hidden on every page.
  VisualSection visualSection;
  SourceWorkbench workbench{juce::File()};
  SourceMixerPanel mixer{juce::String(), false};
  visual_v2::LevelMeter outputMeter;
  juce::Viewport mixerViewport;
  std::array<juce::TextButton, 6> areaButtons;
  std::array<Control, 3> wholeSoundControls;
  std::array<Control, 3> contextControls;
  juce::TextButton closeButton{workspace_text::kClose};
  juce::TextButton muteButton{workspace_text::kMute};
  juce::TextButton removeButton{workspace_text::kRemove};
  juce::TextButton sourceButton{workspace_text::kDetails};
  juce::TextButton yourControlsButton{workspace_text::kYourControls};
  juce::TextButton addControlButton{workspace_text::kAddControl};
  juce::TextButton referenceButton{workspace_text::kReference};
  juce::TextButton sequenceButton{workspace_text::kSequence};
  juce::Label editorCaption;
  juce::Label levelLabel;
  juce::Slider levelSlider;
  PerformanceBoard board{juce::File(), false, false, -1};
  PerformanceBoxes boxes{juce::File()};
  juce::TextButton addBoxButton{workspace_text::kAddBox};
  juce::TextButton addMacroButton{workspace_text::kAddMacro};
  std::array<juce::TextButton, 3> shellTabs;
  juce::TextButton addAllButton{workspace_text::kAddAll};
  juce::TextButton editorSourceButton{workspace_text::kSource};
  juce::TextButton editorFxButton{workspace_text::kFx};
  std::array<juce::TextButton, 3> jumpButtons;
  WholeSoundStrip wholeSoundStrip;
  PerformMotionRack motionRack;
  // The step sequencer, floating over the playing surface while it is open.
  SequenceCanvas sequenceCanvas;
  SourceMixerPanel inlineMixer{"perform-inline-", true};
  MixDisclosure mixDisclosure;

 private:
  struct HousingKey {
    int width = 0;
    int height = 0;
    ui::SurfaceTheme theme{};
    juce::Rectangle<int> surface;
    juce::Rectangle<int> tabs;
    int mixX = 0;
    int fxX = 0;
    // The inline mixer's strips whose cards are composited into the housing; empty when none.
    std::array<juce::Rectangle<int>, 5> cards{};
    float scale = 1.0f;  // physical pixels per unit of the graphics it is drawn on
    bool operator==(const HousingKey&) const = default;
  };
  void PaintHousing(juce::Graphics& g, const HousingKey& key) const;
  // Whether the inline mixer's strip cards can live in the cached housing for this frame.
  bool InlineMixerCardsInHousing() const;
  void BuildChildren();
  void BuildControls();
  void BuildDesign();
  void BuildMixers();
  void WireHandlers();
  void LayoutShell();
  void LayoutDesign();
  // The whole-sound and macro dials stay at hand in Your Controls until the musician has boxes of
  // their own; arranging hides them so the board can be arranged whole.
  bool ShowsDialStrip() const;
  void LayoutDialStrip();
  void LayoutSequencerPanel();
  void LayoutRhythmPanel(juce::Rectangle<int> area);
  bool LiveHost() const;
  void RefreshVisualScope();
  void UpdateLockButton();
  void MapWeaveMacro(woven::Handle handle);
  void RunNavigationButton(juce::Button& button);
  // The visual section's area (0 SOURCE .. 5 MIX) and whether its filter scope is the bus.
  int VisualArea() const { return visualSection.area; }
  bool FilterBusScope() const { return visualSection.BusScope(); }
  dsp::RandomPanel EditorPanel() const;
  void BindNavigation();
  void UpdateEditorNavigation();
  void LeaveArrangeMode();
  void PlaceHandles();
  WorkspacePreferences CurrentPreferences() const;
  void ApplySizes(const WorkspaceSizes& sizes);

  dsp::Patch patch;
  WorkspaceNavigation navigation;
  int staleViews = 31;
  std::uint64_t workbenchSource = 4;
  bool layoutEditing = false;
  std::int32_t panelWidth = 0, panelHeight = 0, wave = 224, rail = 128, drawer = 320;
  juce::Point<int> panelDragStart;
  int railDragStart = 0, drawerDragStart = 0;
  bool ready = false;
  bool isDefault = false;
  bool designMode = false;
  bool inlineMixerExpanded = false;
  bool tearingDown = false;
  int hostBottom = -1;
  juce::WeakReference<juce::Component> sourceOverlayHost;
  juce::Rectangle<int> sequencerContentBounds;
  std::array<float, 512> scopeLeft{};
  std::array<float, 512> scopeRight{};
  int viewportHeight = 0;
  double hostTempo = -1.0;
  // The peaks the meter shows; no peak is negative, so the first peaks always show.
  dsp::SignalPeaks shownPeaks{{}, -1.0f, -1.0f, false};
  juce::Rectangle<int> sourceEditorBounds, railBounds, mainBounds, surfaceBounds;
  juce::WeakReference<juce::Component> identityOwner;
  juce::File preferencesFile;
  juce::Image housing;
  HousingKey housingKey;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PerformanceWorkspace)
};

// The controls "ADD ALL CONTROLS" leaves off the main board: those on the user's boxes, the
// fixed-home controls and the subtractive rack's.
std::vector<dsp::ControlId> WorkspaceAddAllSkipList(const PerformanceBoxes& boxes);

// The glass behind the woven canvas and the whole-sound strip: a rounded pane in the theme's
// card colour over `surface` (the union of the two), reaching 5 above and below it.
void PaintPlayingSurfaceGlass(juce::Graphics& g, juce::Rectangle<int> surface);

// A linear peak in dBFS, with silence and nonsense at the meter's floor of -60.
float WorkspacePeakDecibels(float peak);
// "Peak -6.0 dBFS", or "CLIP " and the level while the output clipped.
juce::String WorkspaceMeterCaption(float leftPeak, float rightPeak, bool clipped);

// Whether a source sounds in a patch: it is the patch's engine, or a hybrid weighs it in.
bool WorkspaceSourcePresent(const dsp::Patch& patch, std::size_t source);

// Whether REMOVE may silence the layer: it sounds or is routed, and removing it leaves another
// layer audible. Never for the retired source or past the wavetable.
bool WorkspaceLayerRemovable(const dsp::Patch& patch, std::size_t source);

// The three controls the context dials show for a source, an area (the visual section's item id,
// 1 SOURCE .. 6 MIX, 0 none) and a filter scope on the bus.
std::array<dsp::ControlId, 3> WorkspaceContextControls(std::size_t source, int areaId,
                                                       bool busScope);

// One entry of the "ADD A SOURCE" menu: the engine's caption, the menu item id (the layer + 1)
// and the layer it adds.
struct WorkspaceSourceItem {
  const char* text;
  int id;
  std::size_t layer;
};
// The layers the menu offers: those neither sounding nor routed, in engine order.
std::vector<WorkspaceSourceItem> WorkspaceAddSourceItems(const dsp::Patch& patch);

// The random panel of the source editor's DICE and LOCK strip for a page and source.
dsp::RandomPanel WorkspaceEditorPanel(WorkspacePage page, std::size_t source);

}  // namespace vantorel::desktop
