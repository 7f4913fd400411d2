#include "desktop/workspace/performance_workspace.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/host/preferences_directory.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop {
namespace {

constexpr int kMargin = 12;
constexpr int kHandleSize = 20;
constexpr float kHybridAudible = 0.00001f;
constexpr std::string_view kSubtractiveComponent = "SUBTRACTIVE";

juce::Font WorkspaceFont(float height) {
  return MakeUiFont(height, false);
}

void MakeQuiet(juce::Component& c) {
  c.getProperties().set("quiet", true);
}
void MakeNavigation(juce::Component& c) {
  c.getProperties().set("layoutNavigation", true);
}

}  // namespace

bool WorkspaceSourcePresent(const dsp::Patch& patch, std::size_t source) {
  if (source == 3 || source > 4) return false;
  if (patch.architecture != dsp::Architecture::Hybrid)
    return static_cast<std::size_t>(patch.architecture) == source;
  const float weights[5] = {patch.hybrid.subtractive, patch.hybrid.fm, patch.hybrid.additive, 0.0f,
                            patch.hybrid.wavetable};
  return weights[source] > kHybridAudible;
}

// ---- Backdrop ----------------------------------------------------------------------------------

void PerformanceWorkspace::Backdrop::mouseWheelMove(const juce::MouseEvent& e,
                                                    const juce::MouseWheelDetails& wheel) {
  if (onWheel) onWheel(e, wheel);
}

void PerformanceWorkspace::Backdrop::paint(juce::Graphics& g) {
  visual::Panel(g, getLocalBounds().toFloat().reduced(0.5f), accent);
}

void PerformanceWorkspace::Backdrop::resized() {
  if (onLayout) onLayout();
}

// ---- construction ------------------------------------------------------------------------------

PerformanceWorkspace::PerformanceWorkspace() {
  setComponentID(workspace_text::kComponentId);
  // The housing covers every pixel, so nothing behind the workspace needs painting.
  setOpaque(true);
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  BuildChildren();

  preferencesFile = PreferenceFileOr(juce::File(), kWorkspacePreferencesFileName);
  const WorkspacePreferences stored = LoadWorkspacePreferences(preferencesFile);
  if (stored.loaded) {
    navigation.FocusSource(static_cast<unsigned long>(stored.source));
    section = stored.section;
    visualSection.SetArea(section);
    section = visualSection.area;
  }
  ApplySizes(stored.Sizes());
  isDefault = stored.isDefault;

  BindNavigation();
  ready = true;
  navigation.listener = [this](const WorkspaceNavigationState&, const WorkspaceNavigationState&) {
    UpdateEditorNavigation();
  };
}

PerformanceWorkspace::~PerformanceWorkspace() {
  // The owner may already be half torn down: save quietly, raising no callback into it.
  tearingDown = true;
  Save();
  rhythmViewport.setViewedComponent(nullptr, false);
}

void PerformanceWorkspace::ClearOwnerCallbacks() {
  onCanvasLayout = {};
  onRandomize = {};
  onMutate = {};
  onMatrixShown = {};
  onExpressionPicker = {};
  onRecallVariation = {};
  onVariationMenu = {};
  onMorphMenu = {};
  onEditDesignText = {};
  onLayoutEdit = {};
  onResetPositions = {};
  isRemovedFromLayout = {};
  onAddAllControls = {};
  onLayoutEditing = {};
  onSelectElement = {};
  onPlayLoop = {};
  onKeyTrigger = {};
  onApplyElementLayout = {};
  onPatchEdit = {};
  onComponentEdit = {};
  onArpConversion = {};
  onControlChange = {};
  onGesture = {};
  onControlMenu = {};
  onInspectSource = {};
  onToggleInspector = {};
  onChooseReference = {};
}

void PerformanceWorkspace::BuildChildren() {
  // The source editor: workbench and header inside the backdrop.
  backdrop.owner = this;
  backdrop.setWantsKeyboardFocus(false);
  backdrop.setMouseClickGrabsKeyboardFocus(false);
  backdrop.getProperties().set("layoutScrollOwner", true);
  addChildComponent(backdrop);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &workbench, &editorCaption, &closeButton, &editorSourceButton, &editorFxButton,
           &panelHandle}) {
    c->getProperties().set("layoutLegacySibling", true);
    backdrop.addChildComponent(*c);
  }
  editorCaption.setFont(WorkspaceFont(11.0f));
  editorCaption.getProperties().set("layoutBackgroundOwner", true);
  editorCaption.setInterceptsMouseClicks(false, false);
  editorSourceButton.setComponentID("editor-open-source");
  editorFxButton.setComponentID("editor-open-fx");
  for (juce::Component* c : {static_cast<juce::Component*>(&closeButton),
                             static_cast<juce::Component*>(&editorSourceButton),
                             static_cast<juce::Component*>(&editorFxButton)})
    MakeNavigation(*c);
  panelHandle.setMouseCursor(juce::MouseCursor::BottomLeftCornerResizeCursor);
  backdrop.onLayout = [this] { LayoutSourceEditor(); };
  backdrop.onWheel = [this](const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
    workbench.ScrollFromPanel(e, wheel);
  };

  workbench.onLayoutChange = [this] {
    if (onLayoutEdit) onLayoutEdit();
  };
  workbench.onPatchEdit = [this](const dsp::Patch& edited) { Submit(edited); };
  workbench.onGesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  workbench.onLabelledEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    SubmitLabelled(edited, label);
  };
  workbench.onControlContext = [this](dsp::ControlId id, juce::Component* view) {
    if (onControlMenu) onControlMenu(id, view);
  };

  // The playing surface.
  addAndMakeVisible(wovenCanvas);
  wovenCanvas.onPatchChange = [this](const dsp::Patch& edited) { Submit(edited); };
  wovenCanvas.onGesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  wovenCanvas.onControlMenu = [this](dsp::ControlId id, juce::Component* view) {
    if (onControlMenu) onControlMenu(id, view);
  };
  wovenCanvas.onSelectSource = [this](std::size_t source) {
    navigation.SelectSource(static_cast<unsigned long>(source), false);
    wovenCanvas.SetPatch(patch, source, false);
    UpdateEditorNavigation();
  };
  wovenCanvas.onOpenSource = [this](std::size_t source) {
    navigation.SelectSource(static_cast<unsigned long>(source), true);
    // Another source's filter opens on its own layer filter, not on the bus.
    visualSection.ShowLayerScope();
    visualSection.SetPatch(patch, static_cast<std::size_t>(navigation.State().source));
    RefreshOpenEditors();
    UpdateEditorNavigation();
    resized();
  };
  wovenCanvas.onShowArea = [this](int area) { ShowArea(area); };
  wovenCanvas.onFilterClick = [this] {
    visualSection.ShowLayerScope();
    ShowArea(1);
  };
  addAndMakeVisible(visualSection);
  visualSection.onEdit = [this](const dsp::Patch& edited) { Submit(edited); };
  visualSection.onControlMenu = [this](dsp::ControlId id, juce::Component* view) {
    if (onControlMenu) onControlMenu(id, view);
  };
  visualSection.onSelectionChange = [this] {
    resized();
    Save();
  };
  addAndMakeVisible(motionRack);
  motionRack.onOpen = [this](int kind) {
    switch (kind) {
      case 0:
        ShowArea(2);
        break;
      case 1:
        if (onToggleInspector) onToggleInspector();
        break;
      case 3:
        ShowRhythm(-1);
        break;
      case 2:
        ShowSequence();
        break;
      default:
        break;
    }
  };
  outputMeter.setComponentID("perform-output-meter");
  outputMeter.stereo = true;
  addAndMakeVisible(outputMeter);

  // The rhythm editor scrolls in its own viewport.
  rhythmViewport.setViewedComponent(&rhythmEditor, false);
  rhythmViewport.setScrollBarsShown(true, false);
  rhythmViewport.setScrollBarThickness(12);
  rhythmViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  addChildComponent(rhythmViewport);
  rhythmEditor.onChange = [this](const dsp::Patch& edited) { Submit(edited); };
  rhythmEditor.onConvert = [this](std::size_t module) {
    if (onArpConversion) onArpConversion(static_cast<unsigned long>(module));
  };

  // The main board and the boxes.
  board.setWantsKeyboardFocus(false);
  addChildComponent(board);
  addAndMakeVisible(boxes);
  board.onLayoutEdit = [this] {
    if (onLayoutEdit) onLayoutEdit();
  };
  board.onResetPositions = [this](const std::vector<juce::Component*>& elements) {
    if (onResetPositions) onResetPositions(elements);
  };
  board.onControlChange = [this](dsp::ControlId id, float value) {
    if (onControlChange) onControlChange(id, value);
  };
  board.onPatchEdit = [this](const dsp::Patch& edited) { Submit(edited); };
  board.onComponentEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    SubmitLabelled(edited, label);
  };
  board.onControlMenu = [this](dsp::ControlId id, juce::Component* view) {
    if (onControlMenu) onControlMenu(id, view);
  };
  board.onControlsChanged = [this] { resized(); };
  board.onToggleLock = [this](dsp::ControlId id) {
    dsp::Patch copy = patch;
    copy.lock.control[id] = !copy.lock.control[id];
    Submit(copy);
  };
  board.onSelectLayer = [this](unsigned long layer) {
    navigation.SelectSource(layer, true);
    RefreshOpenEditors();
    resized();
  };
  boxes.onChanged = board.onLayoutEdit;
  boxes.onControlChange = board.onControlChange;
  boxes.onControlEdit = board.onControlMenu;
  boxes.onToggleLock = board.onToggleLock;
  boxes.onBoxAdded = [this](juce::Component* box) {
    if (onSelectElement) onSelectElement(box);
  };

  // Toolbar.
  arrangeButton.setComponentID("edit-layout");
  arrangeButton.setTooltip("Arrange or customise the Perform layout");
  arrangeButton.getProperties().set("layoutProtected", true);
  arrangeButton.setClickingTogglesState(false);
  addBoxButton.setComponentID("add-box");
  addBoxButton.setTooltip("Add a named box, then choose its controls. Arrange it in Edit Layout.");
  addAllButton.setComponentID("add-all-controls");
  addAllButton.getProperties().set("layoutProtected", true);
  addAllButton.setTooltip(
      "Add the remaining components as racks. Open Subtractive from Perform. Existing controls "
      "and custom boxes stay in place.");
  referenceButton.setTooltip(
      "Choose a reference WAV to learn an editable patch. You can also drop a WAV onto Vantorel.");
  constexpr std::array<const char*, 3> kTabTexts = {workspace_text::kSource, workspace_text::kMix,
                                                    workspace_text::kFx};
  constexpr std::array<const char*, 3> kTabIds = {"open-source", "open-mix", "open-fx"};
  for (std::size_t i = 0; i < shellTabs.size(); ++i) {
    shellTabs[i].setButtonText(kTabTexts[i]);
    shellTabs[i].setComponentID(kTabIds[i]);
    shellTabs[i].getProperties().set("shellTab", true);
    MakeQuiet(shellTabs[i]);
    MakeNavigation(shellTabs[i]);
  }
  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&arrangeButton, &arpsButton, &yourControlsButton,
                                               &sequenceButton, &addBoxButton, &addAllButton})
    MakeNavigation(*c);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &yourControlsButton, &referenceButton, &sequenceButton})
    MakeQuiet(*c);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &arrangeButton, &arpsButton, &yourControlsButton, &addControlButton, &referenceButton,
           &sequenceButton, &addBoxButton, &addAllButton, &shellTabs[0], &shellTabs[1],
           &shellTabs[2]}) {
    c->setWantsKeyboardFocus(false);
    c->setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(*c);
  }
  visual::Tint(arpsButton, visual::Colour(0));
  visual::Tint(sequenceButton, visual::Colour(2));
  visual::Tint(yourControlsButton, visual::Colour(3));
  visual::Tint(shellTabs[2], visual::Colour(4));

  addChildComponent(railHandle);
  addChildComponent(drawerHandle);

  // The sequencer: its edits are the workspace's, its transport is the owner's.
  sequenceCanvas.getProperties().set("layoutLegacySibling", true);
  sequenceCanvas.getProperties().set("layoutProtected", true);
  addChildComponent(sequenceCanvas);
  sequenceCanvas.onChange = [this](const dsp::Patch& edited) { Submit(edited); };
  sequenceCanvas.onPlayLoop = [this](bool run) {
    if (onPlayLoop) onPlayLoop(run);
  };
  sequenceCanvas.onKeyTrigger = [this](bool keyed) {
    if (onKeyTrigger) onKeyTrigger(keyed);
  };
}

// ---- navigation --------------------------------------------------------------------------------

void PerformanceWorkspace::LeaveArrangeMode() {
  if (!layoutEditing) return;
  if (onLayoutEditing)
    onLayoutEditing(false);
  else
    SetLayoutEditing(false);
}

void PerformanceWorkspace::BindNavigation() {
  arpsButton.onClick = [this] {
    if (navigation.State().rhythm) {
      navigation.CloseRhythm();
      resized();
    } else {
      ShowRhythm(-1);
    }
  };
  closeButton.onClick = [this] {
    navigation.CloseEditor();
    resized();
  };
  yourControlsButton.onClick = [this] { ToggleYourControls(); };
  addControlButton.onClick = [this] {
    navigation.ShowYourControls(false);
    resized();
    board.ShowPicker(false);
  };
  sequenceButton.onClick = [this] { ToggleSequence(); };
  shellTabs[0].onClick = [this] { ShowSourceArea(); };
  shellTabs[1].onClick = [this] { ShowSharedArea(WorkspacePage::Mix); };
  shellTabs[2].onClick = [this] { ShowSharedArea(WorkspacePage::Fx); };
  editorSourceButton.onClick = [this] { ShowSourceArea(); };
  editorFxButton.onClick = [this] { ShowSharedArea(WorkspacePage::Fx); };
  arrangeButton.onClick = [this] {
    const bool on = !layoutEditing;
    if (onLayoutEditing)
      onLayoutEditing(on);
    else
      SetLayoutEditing(on);
  };
  addBoxButton.onClick = [this] {
    if (!layoutEditing) {
      if (onLayoutEditing)
        onLayoutEditing(true);
      else
        SetLayoutEditing(true);
    }
    boxes.AddBox({});
    resized();
  };
  addAllButton.onClick = [this] {
    if (onAddAllControls)
      onAddAllControls();
    else
      AddAllControls();
  };
  referenceButton.onClick = [this] {
    if (onChooseReference) onChooseReference();
  };

  drawerHandle.onBegin = [this] { drawerDragStart = mainBounds.getHeight(); };
  drawerHandle.onDrag = [this](juce::Point<int> offset) {
    drawer = std::clamp(drawerDragStart - offset.y, kWorkspaceDrawerMin, kWorkspaceDrawerMax);
    resized();
  };
  railHandle.onBegin = [this] { railDragStart = railBounds.getHeight(); };
  railHandle.onDrag = [this](juce::Point<int> offset) {
    rail = std::clamp(railDragStart - offset.y, kWorkspaceRailMin, kWorkspaceRailMax);
    resized();
  };
  panelHandle.onBegin = [this] { panelDragStart = {backdrop.getWidth(), backdrop.getHeight()}; };
  panelHandle.onDrag = [this](juce::Point<int> offset) {
    panelWidth =
        std::clamp(panelDragStart.x - offset.x, kWorkspacePanelWidthMin, kWorkspacePanelSizeMax);
    panelHeight = std::clamp(panelDragStart.y + offset.y, 220, kWorkspacePanelSizeMax);
    resized();
  };
  const auto endDrag = [this] {
    isDefault = false;
    Save();
  };
  drawerHandle.onEnd = endDrag;
  railHandle.onEnd = endDrag;
  panelHandle.onEnd = endDrag;
}

void PerformanceWorkspace::UpdateEditorNavigation() {
  const auto& s = navigation.State();
  const juce::Colour accent = visual::Colour(static_cast<unsigned>(WorkspaceAccentIndex(s)));
  backdrop.accent = accent;
  visual::Tint(workbench, accent);
  editorCaption.setColour(juce::Label::textColourId, accent.brighter(0.3f));
  backdrop.repaint();
  shellTabs[0].setToggleState(s.editorOpen && s.page == WorkspacePage::Source,
                              juce::dontSendNotification);
  shellTabs[1].setToggleState(s.editorOpen && s.page == WorkspacePage::Mix,
                              juce::dontSendNotification);
  shellTabs[2].setToggleState(s.editorOpen && s.page == WorkspacePage::Fx,
                              juce::dontSendNotification);
  editorSourceButton.setToggleState(s.page == WorkspacePage::Source, juce::dontSendNotification);
  editorFxButton.setToggleState(s.page == WorkspacePage::Fx, juce::dontSendNotification);
  const juce::String caption =
      s.page == WorkspacePage::Source
          ? juce::String(performance::kEngineNames[std::min<std::size_t>(s.source, 4)]) +
                workspace_text::kMaterialSuffix
          : juce::String(WorkspacePageCaption(s.page));
  editorCaption.setText(caption, juce::dontSendNotification);
}

// ---- patch flow --------------------------------------------------------------------------------

void PerformanceWorkspace::SetPatch(const dsp::Patch& next) {
  patch = next;
  std::array<bool, 5> active{};
  for (std::size_t s = 0; s < active.size(); ++s) active[s] = WorkspaceSourcePresent(patch, s);
  navigation.ReconcileSources(active);

  staleViews = 31;
  const std::uint64_t source = navigation.State().source;
  if (workbenchSource != source) {
    staleViews = 30;
    workbenchSource = source;
    workbench.SetPatch(patch, static_cast<std::size_t>(source));
  } else {
    workbench.ObservePatch(patch);
  }
  rhythmEditor.SetPatch(patch);
  sequenceCanvas.SetPatch(patch);
  wovenCanvas.SetPatch(patch, static_cast<std::size_t>(navigation.State().source), false);
  visualSection.SetPatch(patch, static_cast<std::size_t>(navigation.State().source));
  motionRack.patch = patch;
  for (auto& preview : motionRack.previews) preview->repaint();
  board.SetPatch(patch);
  boxes.SetPatch(patch);
  RefreshOpenEditors();
  UpdateEditorNavigation();
}

double PerformanceWorkspace::TakeVisualPaintMilliseconds() {
  const double milliseconds = wovenCanvas.TakePaintMilliseconds();
  return wovenCanvas.isShowing() ? milliseconds : 0.0;
}

void PerformanceWorkspace::RefreshOpenEditors() {
  if (!ready) return;
  const auto& s = navigation.State();
  if (s.editorOpen && s.page != WorkspacePage::Mix && (staleViews & 2) != 0) {
    staleViews &= ~2;
    workbenchSource = s.source;
    workbench.SetPatch(patch, static_cast<std::size_t>(s.source));
  }
}

void PerformanceWorkspace::Submit(const dsp::Patch& edited) {
  if (onPatchEdit)
    onPatchEdit(edited);
  else
    SetPatch(edited);
}

void PerformanceWorkspace::SubmitLabelled(const dsp::Patch& edited, const juce::String& label) {
  if (onComponentEdit)
    onComponentEdit(edited, label);
  else
    Submit(edited);
}

// ---- commands ----------------------------------------------------------------------------------

void PerformanceWorkspace::ShowSharedArea(WorkspacePage page) {
  LeaveArrangeMode();
  navigation.ShowShared(page);
  RefreshOpenEditors();
  if (navigation.State().page == WorkspacePage::Fx) workbench.FocusArea(kWorkbenchEffectsArea);
  UpdateEditorNavigation();
  resized();
}

void PerformanceWorkspace::ShowSourceArea() {
  ShowArea(0);
}

void PerformanceWorkspace::ShowArea(int area) {
  LeaveArrangeMode();
  if (area == 5 || area == 6) {
    ShowSharedArea(WorkspacePage::Mix);
    return;
  }
  navigation.ShowSource();
  section = area;
  visualSection.SetArea(section);
  section = visualSection.area;
  UpdateEditorNavigation();
  RefreshOpenEditors();
  if (area == 0)
    workbench.ShowInstrument();
  else
    workbench.FocusArea(area);
  resized();
  Save();
}

void PerformanceWorkspace::ShowRhythm(int module) {
  LeaveArrangeMode();
  navigation.CloseEditor();
  const bool anyPresent = std::any_of(patch.rhythm.modules.begin(), patch.rhythm.modules.end(),
                                      [](const dsp::RhythmModule& m) { return m.present; });
  if (!anyPresent) {
    // An empty arpeggiator opens on a new module rather than on nothing to edit.
    dsp::Patch copy = patch;
    module = dsp::AddRhythmModule(copy.rhythm, true);
    Submit(copy);
  }
  navigation.ShowRhythm();
  RefreshOpenEditors();
  if (module >= 0) rhythmEditor.Select(module);
  resized();
}

void PerformanceWorkspace::ToggleYourControls() {
  navigation.ToggleYourControls();
  if (!navigation.State().yourControls) LeaveArrangeMode();
  resized();
  Save();
}

void PerformanceWorkspace::ToggleSequence() {
  if (!navigation.State().sequence) {
    ShowSequence();
    return;
  }
  navigation.CloseSequence();
  resized();
}

void PerformanceWorkspace::ShowSequence() {
  LeaveArrangeMode();
  navigation.ShowSequence();
  RefreshOpenEditors();
  sequenceCanvas.RevealCurrentNotes();
  resized();
}

void PerformanceWorkspace::Pin(dsp::ControlId id) {
  board.Pin(id);
  // A relative macro joins the dial strip without taking the user away from the surface.
  if (!dsp::IsMacroControl(id)) navigation.ShowYourControls(false);
  resized();
}

std::vector<dsp::ControlId> WorkspaceAddAllSkipList(const PerformanceBoxes& boxes) {
  // The control with id 0, the four source levels and the additive and wavetable sends have
  // their own homes; the subtractive rack is opened from Perform instead.
  constexpr std::array<int, 9> kFixed = {0, 73, 74, 75, 131, 135, 205, 219, 220};
  std::vector<dsp::ControlId> skipped;
  for (int c = 0; c < dsp::kControlCount; ++c) {
    const auto id = static_cast<dsp::ControlId>(c);
    if (boxes.ContainsControl(id) || std::find(kFixed.begin(), kFixed.end(), c) != kFixed.end() ||
        creative::ComponentFor(id) == kSubtractiveComponent)
      skipped.push_back(id);
  }
  return skipped;
}

int PerformanceWorkspace::AddAllControls() {
  const int added = board.AddAllControls(WorkspaceAddAllSkipList(boxes));
  navigation.ShowYourControls(true);
  resized();
  return added;
}

void PerformanceWorkspace::SetHostTempo(double bpm) {
  // The window feeds the tempo on every tick; only a change reaches the children.
  if (bpm == hostTempo) return;
  hostTempo = bpm;
  rhythmEditor.hostTempo = static_cast<float>(bpm);
  workbench.SetHostTempo(bpm);
  sequenceCanvas.SetHostTempo(bpm);
}

void PerformanceWorkspace::SetRhythmPlayheads(
    const std::array<int, dsp::kRhythmModuleCount>& playheads) {
  if (navigation.State().rhythm) rhythmEditor.SetPlayheads(playheads);
}

float WorkspacePeakDecibels(float peak) {
  return std::isfinite(peak) && peak > 1e-7f ? 20.0f * std::log10(peak) : -60.0f;
}

juce::String WorkspaceMeterCaption(float leftPeak, float rightPeak, bool clipped) {
  const float loudest = std::max(WorkspacePeakDecibels(leftPeak), WorkspacePeakDecibels(rightPeak));
  return juce::String(clipped ? "CLIP " : "Peak ") + juce::String(loudest, 1) + " dBFS";
}

void PerformanceWorkspace::SetSignalPeaks(const dsp::SignalPeaks& peaks) {
  // The window passes the peaks on every tick the audio posts; unchanged peaks (silence above
  // all) build no caption and repaint nothing.
  if (peaks.left == shownPeaks.left && peaks.right == shownPeaks.right &&
      peaks.clipped == shownPeaks.clipped && peaks.sources == shownPeaks.sources)
    return;
  shownPeaks = peaks;
  const float left = WorkspacePeakDecibels(peaks.left);
  const float right = WorkspacePeakDecibels(peaks.right);
  outputMeter.SetLevels(left, right, std::max(left, right));
  outputMeter.clipped = peaks.clipped;
  outputMeter.caption = WorkspaceMeterCaption(peaks.left, peaks.right, peaks.clipped);
  outputMeter.repaint();
  workbench.SetSignalPeaks(peaks);
}

void PerformanceWorkspace::SetViewportHeight(int height) {
  viewportHeight = height;
}

// ---- layout ------------------------------------------------------------------------------------

int PerformanceWorkspace::PreferredHeight(int width, int minimumHeight) const {
  const auto& s = navigation.State();
  WorkspaceHeightInputs in;
  in.classic = s.classic;
  in.rhythm = s.rhythm;
  in.yourControls = s.yourControls;
  in.hasBox = !boxes.Boxes().empty();
  in.wave = wave;
  in.rail = rail;
  in.drawer = drawer;
  return WorkspacePreferredHeight(width, minimumHeight, in);
}

void PerformanceWorkspace::resized() {
  RefreshOpenEditors();
  const auto& s = navigation.State();
  const int width = getWidth();
  const bool hasBox = !boxes.Boxes().empty();

  addAllButton.setVisible(s.yourControls && !s.classic && layoutEditing);
  addBoxButton.setVisible(layoutEditing);
  referenceButton.setVisible(!layoutEditing);
  arrangeButton.setVisible(s.yourControls && !s.classic && !s.editorOpen);
  addControlButton.setVisible(s.yourControls);

  const int H = PreferredHeight(width, getHeight());
  const WorkspaceToolbarLayout bar = LayoutWorkspaceToolbar(width, s.yourControls, s.rhythm);
  addAllButton.setBounds(bar.slots[0]);
  arrangeButton.setBounds(bar.slots[1]);
  for (std::size_t i = 0; i < shellTabs.size(); ++i) shellTabs[i].setBounds(bar.slots[2 + i]);
  addBoxButton.setBounds(bar.slots[5]);
  referenceButton.setBounds(bar.slots[5]);
  addControlButton.setBounds(bar.slots[6]);
  yourControlsButton.setBounds(bar.slots[7]);
  sequenceButton.setBounds(bar.slots[8]);
  arpsButton.setBounds(bar.slots[9]);
  yourControlsButton.setButtonText(s.yourControls ? workspace_text::kBackToWave
                                                  : workspace_text::kYourControls);

  const int top = std::min(H, bar.height);
  const juce::Rectangle<int> content(kMargin, top, std::max(width - 2 * kMargin, 0),
                                     std::max(H - top - kMargin, 0));
  railBounds = {};
  mainBounds = {};
  surfaceBounds = {};
  const int V = viewportHeight > 0 ? viewportHeight : getHeight();
  const int boxesHeight = std::max(V - bar.height - kMargin, wave + rail + kMargin);

  visualSection.setVisible(false);
  const bool surface = !s.yourControls && !s.classic && !s.rhythm;
  wovenCanvas.setVisible(surface);
  outputMeter.setVisible(surface);
  motionRack.setVisible(surface);
  if (surface) {
    const int m = std::min(content.getWidth(), 92);
    const int t = std::min(content.getHeight(), static_cast<int>(wave));
    wovenCanvas.setBounds(content.getX(), content.getY(), content.getWidth() - m, t);
    outputMeter.setBounds(content.getX() + content.getWidth() - m + 6, content.getY() + 28,
                          std::max(m - 12, 0), std::max(t - 56, 0));
    int y = content.getY() + t;
    int left = content.getBottom() - y;
    // The whole-sound strip, the motion rack and the mixer disclosure keep their rows.
    const std::array<int, 3> rows = {124, WorkspaceMotionRackHeight(content.getWidth()), 28};
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const int gap = std::min(8, std::max(left, 0));
      y += gap;
      left -= gap;
      const int h = std::min(rows[row], std::max(left, 0));
      if (row == 1) motionRack.setBounds(content.getX(), y, content.getWidth(), h);
      y += h;
      left -= h;
    }
    surfaceBounds = {content.getX(), content.getY(), content.getWidth(), y - content.getY()};
    if (hasBox) {
      const int gap = std::min(12, std::max(left, 0));
      y += gap;
      left -= gap;
      railBounds = {content.getX(), y, content.getWidth(),
                    std::min(std::max(left, 0), static_cast<int>(rail))};
    }
  }
  boxes.setVisible(surface);
  boxes.setBounds(content.getX(), content.getY(), content.getWidth(), boxesHeight);
  if (surface && hasBox) boxes.toFront(false);

  if (s.yourControls || s.rhythm || s.classic) mainBounds = content;
  board.SetInline(false);
  board.setVisible(s.yourControls);
  board.setBounds(mainBounds);

  rhythmViewport.setVisible(s.rhythm);
  rhythmViewport.setBounds(mainBounds);
  rhythmViewport.setScrollBarsShown(true, true);
  rhythmEditor.setBounds(0, 0, std::max(mainBounds.getWidth(), 714) - 14,
                         std::max(mainBounds.getHeight(), 460));

  yourControlsButton.setToggleState(s.yourControls, juce::dontSendNotification);
  sequenceButton.setToggleState(s.sequence, juce::dontSendNotification);
  arpsButton.setToggleState(s.rhythm, juce::dontSendNotification);
  arpsButton.setButtonText(s.rhythm ? workspace_text::kBackToPlay : workspace_text::kArps);
  arpsButton.setTooltip(s.rhythm ? "Return to the playing surface" : "Open the arpeggiator");

  sourceEditorBounds = {};
  if (s.editorOpen) {
    const int h = std::min(std::max(V - bar.height, 13) - kMargin, content.getHeight());
    sourceEditorBounds =
        WorkspacePanelBounds({content.getX(), content.getY(), content.getWidth(), h}, s,
                             workbench.Area(), panelWidth, panelHeight);
  }
  UpdateSourceOverlay();
  PlaceHandles();
  PlaceSequencer();
  repaint();
  if (onCanvasLayout) onCanvasLayout();
}

void PerformanceWorkspace::PlaceSequencer() {
  const bool open = navigation.State().sequence;
  sequenceCanvas.setVisible(open);
  if (!open) return;
  // The panel floats over the part of the workspace the window's viewport shows, below the
  // toolbar, so that SEQUENCE stays in reach to close it again.
  juce::Rectangle<int> visible = getLocalBounds();
  if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    visible = getLocalArea(viewport, viewport->getLocalBounds()).getIntersection(visible);
  else if (viewportHeight > 0)
    visible.setHeight(std::min(viewportHeight, getHeight()));
  const auto& s = navigation.State();
  const int toolbar = LayoutWorkspaceToolbar(getWidth(), s.yourControls, s.rhythm).height;
  if (visible.getY() < toolbar) visible.setTop(std::min(toolbar, visible.getBottom()));
  sequenceCanvas.setBounds(SequencePanelBounds(visible));
  sequenceCanvas.toFront(false);
}

void PerformanceWorkspace::PlaceHandles() {
  const auto& s = navigation.State();
  const bool drawerShown =
      layoutEditing && !s.yourControls && (s.rhythm || s.classic) && !mainBounds.isEmpty();
  drawerHandle.setVisible(drawerShown);
  drawerHandle.setBounds(mainBounds.getRight() - 22, mainBounds.getY() - 8, kHandleSize,
                         kHandleSize);
  const bool surface = !s.yourControls && !s.classic && !s.rhythm;
  railHandle.setVisible(layoutEditing && surface && !railBounds.isEmpty());
  railHandle.setBounds(getWidth() - 30, railBounds.getY() - 8, kHandleSize, kHandleSize);
  drawerHandle.toFront(false);
  railHandle.toFront(false);
}

void PerformanceWorkspace::UpdateSourceOverlay() {
  const auto& s = navigation.State();
  backdrop.setBounds(sourceEditorBounds);
  backdrop.setVisible(s.editorOpen);
  workbench.setVisible(s.editorOpen && s.page != WorkspacePage::Mix);
  LayoutSourceEditor();
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &editorCaption, &closeButton, &editorSourceButton, &editorFxButton})
    c->setVisible(s.editorOpen);
  UpdateEditorNavigation();
  panelHandle.setVisible(layoutEditing && s.editorOpen &&
                         (s.page != WorkspacePage::Source || s.source != 0));
  if (s.editorOpen) backdrop.toFront(false);
}

void PerformanceWorkspace::LayoutSourceEditor() {
  const auto& s = navigation.State();
  const auto bounds = backdrop.getLocalBounds();
  backdrop.getProperties().set("fixedInstrumentLayout",
                               s.page == WorkspacePage::Source && s.source == 0);
  const int e = std::max(bounds.getWidth() - 16, 0);
  const int f = bounds.getX() + 8;
  const int y = bounds.getY();
  const int b = std::min(std::max(bounds.getHeight() - 16, 0), 40);
  int right = f + e;
  const int closeWidth = std::min(e, 72);
  closeButton.setBounds(right - closeWidth, y + 10, closeWidth, std::max(b - 4, 0));
  right -= closeWidth + 6 + 90 + 6;  // the dice and lock strip keeps its slot
  const int rest = std::max(right - f, 0);
  const int l = std::min(rest / 2, 160);
  editorSourceButton.setBounds(right - l, y + 11, l / 2 - 2, std::max(b - 6, 0));
  editorFxButton.setBounds(right - l + l / 2, y + 11, l - l / 2 - 2, std::max(b - 6, 0));
  editorCaption.setBounds(f, y + 8, std::max(right - l - f, 0), b);
  const int bodyTop = y + 8 + b + 4;
  const int bodyHeight = std::max(bounds.getBottom() - 8 - bodyTop, 0);
  workbench.setBounds(f, bodyTop, e, bodyHeight);
  panelHandle.setBounds(0, std::max(bounds.getHeight() - kHandleSize, 0), kHandleSize, kHandleSize);
  panelHandle.toFront(false);
}

juce::Component* PerformanceWorkspace::GetLayoutIdentityOwner() const {
  return identityOwner.get();
}

void PerformanceWorkspace::paint(juce::Graphics& g) {
  // The housing changes only with the size, the theme and the layout; it is painted once into
  // an image and blitted on every frame after.
  const bool glass = wovenCanvas.isVisible() && !surfaceBounds.isEmpty();
  const juce::Rectangle<int> tabs =
      shellTabs[0].isVisible() ? shellTabs[0].getBounds().getUnion(shellTabs[2].getBounds())
                               : juce::Rectangle<int>();
  const HousingKey key{getWidth(),
                       getHeight(),
                       visual_v2::ThemeStorage(),
                       glass ? surfaceBounds : juce::Rectangle<int>(),
                       tabs,
                       shellTabs[1].getX(),
                       shellTabs[2].getX()};
  if (!housing.isValid() || !(key == housingKey)) {
    housingKey = key;
    housing =
        juce::Image(juce::Image::RGB, std::max(getWidth(), 1), std::max(getHeight(), 1), false);
    juce::Graphics h(housing);
    PaintHousing(h, key);
  }
  g.drawImageAt(housing, 0, 0);
}

void PerformanceWorkspace::PaintHousing(juce::Graphics& g, const HousingKey& key) const {
  visual::FillMetallicShell(g, juce::Rectangle<int>(key.width, key.height).toFloat());
  if (!key.surface.isEmpty()) {
    const juce::Colour card = PaletteColour(ui::PaletteRole::Surface);
    const auto area = key.surface.toFloat().expanded(0.0f, 5.0f);
    juce::ColourGradient glass(card.withAlpha(0.78f), area.getX(), area.getY(),
                               card.darker(0.35f).withAlpha(0.94f), area.getX(), area.getBottom(),
                               false);
    glass.addColour(0.38, card.darker(0.35f).withAlpha(0.72f));
    g.setGradientFill(glass);
    g.fillRoundedRectangle(area, 9.0f);
    g.setColour(PaletteColour(ui::PaletteRole::Line).withAlpha(0.22f));
    g.drawRoundedRectangle(area.reduced(0.5f), 9.0f, 0.75f);
  }
  if (!key.tabs.isEmpty()) {
    const auto tabs = key.tabs.toFloat();
    g.setColour(PaletteColour(ui::PaletteRole::Ink).withAlpha(0.12f));
    g.drawRoundedRectangle(tabs, 6.0f, 1.0f);
    for (const int x : {key.mixX, key.fxX})
      g.fillRect(static_cast<float>(x), tabs.getY() + 10.0f, 1.0f,
                 std::max(tabs.getHeight() - 20.0f, 0.0f));
  }
}

// ---- preferences and saved layout --------------------------------------------------------------

WorkspacePreferences PerformanceWorkspace::CurrentPreferences() const {
  WorkspacePreferences p;
  p.panelWidth = panelWidth;
  p.panelHeight = panelHeight;
  p.wave = wave;
  p.rail = rail;
  p.drawer = drawer;
  p.source = navigation.State().source;
  p.section = section;
  p.isDefault = isDefault;
  return p;
}

void PerformanceWorkspace::ApplySizes(const WorkspaceSizes& sizes) {
  panelWidth = sizes.panelWidth;
  panelHeight = sizes.panelHeight;
  wave = sizes.wave;
  rail = sizes.rail;
  drawer = sizes.drawer;
}

void PerformanceWorkspace::Save() const {
  if (!ready) return;
  if (!tearingDown && onLayoutEdit) onLayoutEdit();
  // A preference that cannot be written costs only the remembered sizes; nothing to report.
  SaveWorkspacePreferences(preferencesFile, CurrentPreferences());
}

std::unique_ptr<juce::XmlElement> PerformanceWorkspace::CaptureLayout() const {
  auto element = std::make_unique<juce::XmlElement>(workspace_text::kWorkspaceElement);
  element->setAttribute("panelWidth", static_cast<int>(panelWidth));
  element->setAttribute("panelHeight", static_cast<int>(panelHeight));
  element->setAttribute("wave", static_cast<int>(wave));
  element->setAttribute("rail", static_cast<int>(rail));
  element->setAttribute("drawer", static_cast<int>(drawer));
  element->addChildElement(board.CaptureLayout().release());
  element->addChildElement(boxes.CaptureLayout().release());
  element->addChildElement(workbench.CaptureLayout().release());
  return element;
}

void PerformanceWorkspace::RestoreLayout(const juce::XmlElement& element) {
  isDefault = false;
  WorkspaceSizes sizes;
  sizes.panelWidth = element.getIntAttribute("panelWidth", 0);
  sizes.panelHeight = element.getIntAttribute("panelHeight", 0);
  sizes.wave = element.getIntAttribute("wave", 360);
  sizes.rail = element.getIntAttribute("rail", 184);
  sizes.drawer = element.getIntAttribute("drawer", 320);
  ApplySizes(ClampWorkspaceSizes(sizes));
  if (const auto* controls = element.getChildByName("Controls")) board.RestoreLayout(*controls);
  if (const auto* stored = element.getChildByName("Boxes")) boxes.RestoreLayout(*stored);
  if (const auto* stored = element.getChildByName("Workbench")) workbench.RestoreLayout(*stored);
  resized();
  Save();
}

void PerformanceWorkspace::SetLayoutEditing(bool on) {
  layoutEditing = on;
  arrangeButton.setButtonText(on ? workspace_text::kDone : workspace_text::kArrange);
  arrangeButton.setToggleState(on, juce::dontSendNotification);
  board.SetLayoutEditing(on);
  boxes.SetLayoutEditing(on);
  workbench.SetLayoutEditing(on);
  resized();
  if (!on) Save();
}

void PerformanceWorkspace::ResetLayout() {
  isDefault = false;
  ApplySizes(WorkspaceSizes{});
  board.ResetLayout();
  workbench.ResetLayout();
  resized();
  Save();
}

bool PerformanceWorkspace::MigrateUnmodifiedDefault() {
  if (!isDefault || !boxes.Boxes().empty()) return false;
  isDefault = false;
  wave = 224;
  rail = 128;
  resized();
  Save();
  return true;
}

}  // namespace vantorel::desktop
