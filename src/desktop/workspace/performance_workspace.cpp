/*
 * Builds and wires the Perform workspace: a source editor inside a backdrop, a playing surface,
 * full-area views inside viewports, the board and boxes, a toolbar and three drag handles. The
 * constructor creates the children and controls, applies stored preferences and layout keys, then
 * wires design, mixers, handlers and navigation. The navigation listener is attached last. Most
 * edits copy patch, change the copy and pass it to Submit or SubmitLabelled. Owner callbacks are
 * checked before each call, and several fall back to doing the work locally when unset. The
 * destructor saves with tearingDown raised, and ClearOwnerCallbacks empties the owner-facing
 * callbacks it names.
 */
#include "desktop/workspace/performance_workspace.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

// In the hybrid architecture, a layer's weight must exceed this to count as present.
constexpr float kHybridAudible = 0.00001f;

void MakeQuiet(juce::Component& c) {
  c.getProperties().set(kQuietProperty, true);
}
void MakeNavigation(juce::Component& c) {
  c.getProperties().set(layout_property::kNavigation, true);
}
void MakeLegacySibling(juce::Component& c) {
  c.getProperties().set(layout_property::kLegacySibling, true);
}
// Clearing both flags means neither tabbing nor clicking moves keyboard focus onto the component.
void NoFocus(juce::Component& c) {
  c.setWantsKeyboardFocus(false);
  c.setMouseClickGrabsKeyboardFocus(false);
}

// The whole-sound dials: control, caption, detail and category colour.
struct WholeSoundDial {
  dsp::ControlId id;
  const char* caption;
  const char* detail;
  unsigned colour;
};
// Entry i sets up wholeSoundControls[i] in BuildControls; colour is an index passed to
// visual::Colour.
constexpr std::array<WholeSoundDial, 3> kWholeSoundDials = {{
    {dsp::ControlId{185}, "CUTOFF", "WHOLE SOUND / OUTPUT", 0},
    {dsp::ControlId{176}, "WARMTH", "WHOLE SOUND / COLOR", 4},
    {dsp::ControlId{149}, "SPACE", "WHOLE SOUND / REVERB", 2},
}};
// Moving the dial with this id also switches the reverb on before its value is written.
constexpr dsp::ControlId kSpaceControl{149};
// Macro k, counting from 0, is control kFirstMacro + k; the macro dials and newly pinned macros
// both use this mapping.
constexpr dsp::ControlId kFirstMacro{177};

constexpr std::array<const char*, 6> kAreaTexts = {"MATERIAL", "FILTER", "CONTOUR",
                                                   "SPACE",    "MOTION", "MIX"};
// kJumpTexts[k] labels the button that focuses workbench group kJumpGroups[k], and that button's
// id is "jump-" followed by the group.
constexpr std::array<const char*, 3> kJumpTexts = {"CHORUS", "DELAY", "REVERB"};
constexpr std::array<const char*, 3> kJumpGroups = {"fx-chorus", "fx-delay", "fx-reverb"};

}  // namespace

// Source 3 and indices above 4 are never present. Outside the hybrid architecture, the
// architecture's enum value must equal the source. In hybrid, the source's weight must exceed
// 0.00001, so a wavetable weight of 0 hides source 4.
bool WorkspaceSourcePresent(const dsp::Patch& patch, std::size_t source) {
  if (source == 3 || source > 4) return false;
  if (patch.architecture != dsp::Architecture::Hybrid)
    return static_cast<std::size_t>(patch.architecture) == source;
  const float weights[5] = {patch.hybrid.subtractive, patch.hybrid.fm, patch.hybrid.additive, 0.0f,
                            patch.hybrid.wavetable};
  return weights[source] > kHybridAudible;
}

// ---- nested types ------------------------------------------------------------------------------

void PerformanceWorkspace::Backdrop::mouseWheelMove(const juce::MouseEvent& e,
                                                    const juce::MouseWheelDetails& wheel) {
  // Wheel events are only forwarded; with no onWheel set, they are dropped.
  if (onWheel) onWheel(e, wheel);
}

void PerformanceWorkspace::Backdrop::paint(juce::Graphics& g) {
  visual::Panel(g, getLocalBounds().toFloat().reduced(0.5f), accent);
}

void PerformanceWorkspace::Backdrop::resized() {
  // Every resize of the backdrop re-runs the source editor layout through onLayout.
  if (onLayout) onLayout();
}

void PerformanceWorkspace::Dial::mouseDown(const juce::MouseEvent& e) {
  // A context click opens the popup and never reaches the slider, so the value does not move.
  if (IsContextClick(e.mods)) {
    if (onPopup) onPopup();
    return;
  }
  juce::Slider::mouseDown(e);
}

void PerformanceWorkspace::DesignOverlay::mouseDown(const juce::MouseEvent& e) {
  // Only a press in the title band (the top 26 pixels when compact, 36 otherwise) starts a move.
  // dragStart records the overlay's position in its parent.
  dragging = e.y < (compact ? 26 : 36);
  dragStart = getPosition();
}

void PerformanceWorkspace::DesignOverlay::mouseDrag(const juce::MouseEvent& e) {
  // The new position is the overlay's start position plus the mouse offset; onMoved stores it and
  // lays out again.
  if (dragging && onMoved) onMoved(dragStart + e.getOffsetFromDragStart());
}

void PerformanceWorkspace::DesignOverlay::paint(juce::Graphics& g) {
  visual::Panel(g, getLocalBounds().toFloat().reduced(1.0f), accent);
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(typography::Font(compact ? 11.0f : 13.0f, true));
  // The title leaves the right 260 pixels free, and its width never drops below 1.
  g.drawText(
      title,
      juce::Rectangle<int>(16, compact ? 2 : 4, std::max(getWidth() - 260, 1), compact ? 22 : 30),
      juce::Justification::centredLeft, true);
}

PerformanceWorkspace::MixDisclosure::MixDisclosure() : juce::Button(workspace_text::kShowMixer) {
  setComponentID("perform-inline-mix-toggle");
  setTooltip(workspace_text::kMixDisclosureTip);
  getProperties().set(layout_property::kNavigation, true);
  getProperties().set(layout_property::kManagedGeometry, true);
  NoFocus(*this);
}

void PerformanceWorkspace::MixDisclosure::paintButton(juce::Graphics& g, bool highlighted,
                                                      bool down) {
  const auto bounds = getLocalBounds().toFloat();
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  const juce::Colour accent = PaletteColour(PaletteRole::Accent);
  // Hover and press fill a rounded background, more opaque while pressed.
  if (highlighted || down) {
    g.setColour(PaletteColour(PaletteRole::Field).withAlpha(down ? 0.95f : 0.65f));
    g.fillRoundedRectangle(bounds.reduced(0.5f), 5.0f);
  }
  g.setColour(PaletteColour(PaletteRole::Line).withAlpha(0.34f));
  g.fillRect(8.0f, 0.0f, std::max(bounds.getWidth() - 16.0f, 0.0f), 1.0f);
  const float cy = bounds.getCentreY();
  juce::Path chevron;
  const bool open = getToggleState();
  // When open the chevron points down; when closed it points right.
  if (open) {
    chevron.startNewSubPath(12.0f, cy - 2.0f);
    chevron.lineTo(16.0f, cy + 2.0f);
    chevron.lineTo(20.0f, cy - 2.0f);
  } else {
    chevron.startNewSubPath(14.0f, cy - 4.0f);
    chevron.lineTo(18.0f, cy);
    chevron.lineTo(14.0f, cy + 4.0f);
  }
  g.setColour(open || highlighted ? accent : muted);
  g.strokePath(chevron, juce::PathStrokeType(1.4f));
  const int h = getHeight();
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(typography::Font(11.0f, true));
  g.drawText(workspace_text::kMixerTitle, 30, 0, 86, h, juce::Justification::centredLeft, false);
  // The detail text appears only when the button is wider than 420 pixels.
  if (getWidth() > 420) {
    g.setColour(muted);
    g.setFont(WorkspaceFont(10.0f));
    g.drawText(workspace_text::kMixerDetail, 112, 0, std::max(getWidth() - 220, 1), h,
               juce::Justification::centredLeft, true);
  }
  g.setColour(highlighted ? accent : muted);
  g.setFont(WorkspaceFont(10.0f));
  // The right edge shows the hide or show word according to the toggle state.
  g.drawText(open ? workspace_text::kHide : workspace_text::kShow, getWidth() - 65, 0, 51, h,
             juce::Justification::centredRight, false);
}

// ---- construction ------------------------------------------------------------------------------

PerformanceWorkspace::PerformanceWorkspace() {
  setComponentID(workspace_text::kComponentId);
  // The housing covers every pixel, so nothing behind the workspace needs painting.
  setOpaque(true);
  NoFocus(*this);
  // Children must exist before the controls are configured, and before stored preferences focus a
  // source or set a section.
  BuildChildren();
  BuildControls();

  preferencesFile = PreferenceFileOr(juce::File(), kWorkspacePreferencesFileName);
  const WorkspacePreferences stored = LoadWorkspacePreferences(preferencesFile);
  // The stored source and section apply only when the file loaded, but sizes and the default flag
  // are taken either way.
  if (stored.loaded) {
    navigation.FocusSource(static_cast<unsigned long>(stored.source));
    visualSection.SetArea(stored.section);
  }
  ApplySizes(stored.Sizes());
  isDefault = stored.isDefault;

  // Layout identities: every direct child without an id or a control gets a stable key by its
  // place among the workspace's children, so an arrangement finds it again.
  for (int i = 0; i < getNumChildComponents(); ++i) {
    juce::Component* child = getChildComponent(i);
    if (child->getComponentID().isEmpty() &&
        !child->getProperties().contains(layout_property::kControl))
      child->getProperties().set(layout_property::kLayoutKey, "item-" + juce::String(i));
  }
  RegisterLayoutElement(backdrop, {kLayoutBoxKind, "Source editor", 320, 220, false});
  RegisterLayoutElement(wovenCanvas, {1, "Wave strip", 220, 160, true});
  // toBack places the backdrop behind every other direct child, so the playing surface draws over
  // it where they overlap.
  backdrop.toBack();

  BuildDesign();
  BuildMixers();
  WireHandlers();

  BindNavigation();
  // The listener is attached only after all wiring, so the FocusSource call made while loading
  // preferences does not run UpdateEditorNavigation.
  ready = true;
  navigation.listener = [this](const WorkspaceNavigationState&, const WorkspaceNavigationState&) {
    UpdateEditorNavigation();
  };
  UpdateContext();
}

PerformanceWorkspace::~PerformanceWorkspace() {
  // The owner may already be half torn down: save quietly, raising no callback into it.
  tearingDown = true;
  Save();
  // Each viewport lets go of its content before the members are destroyed, so no viewport is left
  // holding a destroyed view.
  mixerViewport.setViewedComponent(nullptr, false);
  classicViewport.setViewedComponent(nullptr, false);
  rhythmViewport.setViewedComponent(nullptr, false);
}

// After this, the local fallbacks take over where they exist: SetLayoutEditing, AddAllControls,
// and the mixers' own control writes.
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
  // The source editor: workbench, header, DICE and LOCK strip and source buttons in the backdrop.
  backdrop.owner = this;
  NoFocus(backdrop);
  // The backdrop accepts clicks both on itself and on its children.
  backdrop.setInterceptsMouseClicks(true, true);
  backdrop.getProperties().set(layout_property::kScrollOwner, true);
  addAndMakeVisible(backdrop);
  // These join the backdrop hidden, through addChildComponent.
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &panelActions, &workbench, &editorCaption, &closeButton, &sourceButton, &muteButton,
           &removeButton, &lockButton, &panelHandle}) {
    MakeLegacySibling(*c);
    backdrop.addChildComponent(*c);
  }
  editorCaption.setFont(WorkspaceFont(11.0f));
  editorCaption.getProperties().set(layout_property::kBackgroundOwner, true);
  // The caption ignores clicks, so they fall through to the backdrop beneath.
  editorCaption.setInterceptsMouseClicks(false, false);
  lockButton.setTooltip(workspace_text::kLockTip);
  sourceButton.setButtonText(workspace_text::kSource);
  MakeQuiet(sourceButton);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &closeButton, &sourceButton, &muteButton, &removeButton, &lockButton})
    NoFocus(*c);
  MakeNavigation(closeButton);
  panelHandle.setMouseCursor(juce::MouseCursor::BottomLeftCornerResizeCursor);
  for (std::size_t k = 0; k < areaButtons.size(); ++k) {
    auto& b = areaButtons[k];
    b.setButtonText(kAreaTexts[k]);
    MakeQuiet(b);
    MakeNavigation(b);
    MakeLegacySibling(b);
    NoFocus(b);
    backdrop.addChildComponent(b);
    // Each area button opens the area with its own index, 0 to 5 in kAreaTexts order.
    b.onClick = [this, k] { ShowArea(static_cast<int>(k)); };
  }
  editorSourceButton.setComponentID("editor-open-source");
  editorFxButton.setComponentID("editor-open-fx");
  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&editorSourceButton, &editorFxButton}) {
    MakeNavigation(*c);
    NoFocus(*c);
    backdrop.addChildComponent(*c);
  }
  for (std::size_t k = 0; k < jumpButtons.size(); ++k) {
    auto& b = jumpButtons[k];
    b.setButtonText(kJumpTexts[k]);
    b.setComponentID(juce::String("jump-") + kJumpGroups[k]);
    MakeNavigation(b);
    NoFocus(b);
    backdrop.addChildComponent(b);
    // A jump button asks the workbench to focus its effect group; UpdateEditorNavigation shows
    // these buttons only while the effects page is open.
    b.onClick = [this, k] { workbench.FocusGroup(kJumpGroups[k]); };
  }

  // The playing surface.
  NoFocus(wovenCanvas);
  addAndMakeVisible(wovenCanvas);
  addAndMakeVisible(wholeSoundStrip);
  addAndMakeVisible(motionRack);
  addAndMakeVisible(mixDisclosure);
  addAndMakeVisible(visualSection);
  visualSection.onEdit = [this](const dsp::Patch& edited) { Submit(edited); };
  visualSection.onControlMenu = [this](dsp::ControlId id, juce::Component* view) {
    if (onControlMenu) onControlMenu(id, view);
  };
  // The inline mixer starts hidden; SetInlineMixerExpanded is reached through the disclosure
  // button.
  addChildComponent(inlineMixer);
  inlineMixer.getProperties().set(layout_property::kControlContainer, true);
  outputMeter.setComponentID("perform-output-meter");
  outputMeter.stereo = true;
  addAndMakeVisible(outputMeter);

  // The full-area views scroll in their own viewports.
  for (const auto& [viewport, view] :
       std::initializer_list<std::pair<juce::Viewport*, juce::Component*>>{
           {&classicViewport, &classicView}, {&rhythmViewport, &rhythmEditor}}) {
    // Each viewport shows only a vertical bar and never scrolls on drag, so drags reach the
    // controls inside.
    viewport->setViewedComponent(view, false);
    viewport->setScrollBarsShown(true, false);
    viewport->setScrollBarThickness(12);
    viewport->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
    NoFocus(*viewport);
    addChildComponent(*viewport);
  }

  // The main board and the boxes.
  NoFocus(board);
  // The board starts hidden, while the boxes start visible.
  addChildComponent(board);
  addAndMakeVisible(boxes);

  // Toolbar.
  arrangeButton.setComponentID("edit-layout");
  arrangeButton.setTooltip("Arrange or customise the Perform layout");
  arrangeButton.getProperties().set(layout_property::kProtected, true);
  // Clicking does not flip its toggle state; the click only asks for arrange mode to change.
  arrangeButton.setClickingTogglesState(false);
  addBoxButton.setComponentID("add-box");
  addBoxButton.setTooltip("Add a named box, then choose its controls. Arrange it in Edit Layout.");
  addMacroButton.setComponentID("performance-create-macro");
  addMacroButton.setTooltip(workspace_text::kAddMacroTip);
  addAllButton.setComponentID("add-all-controls");
  addAllButton.getProperties().set(layout_property::kProtected, true);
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
    shellTabs[i].getProperties().set(kShellTabProperty, true);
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
           &shellTabs[2], &addMacroButton}) {
    NoFocus(*c);
    addAndMakeVisible(*c);
  }
  // The macro button is added visible with the other toolbar controls, then hidden at once.
  addMacroButton.setVisible(false);
  visual::Tint(arpsButton, visual::Colour(0));
  visual::Tint(sequenceButton, visual::Colour(2));
  visual::Tint(yourControlsButton, visual::Colour(3));
  visual::Tint(shellTabs[2], visual::Colour(4));

  levelLabel.setText(workspace_text::kLevel, juce::dontSendNotification);
  levelLabel.setFont(WorkspaceFont(10.0f));
  levelSlider.setSliderStyle(juce::Slider::LinearHorizontal);
  levelSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 50, 22);
  // Level runs from 0 to 2 in steps of 0.001 and is shown with two decimals.
  levelSlider.setRange(0.0, 2.0, 0.001);
  levelSlider.setNumDecimalPlacesToDisplay(2);
  ReadTypedNumbers(levelSlider);
  NoFocus(levelSlider);
  addChildComponent(levelLabel);
  addChildComponent(levelSlider);
  LinkLayoutControl(levelSlider, {&levelLabel});

  addChildComponent(railHandle);
  addChildComponent(drawerHandle);

  // The sequencer: its edits are the workspace's, its transport is the owner's.
  sequenceCanvas.getProperties().set("layoutLegacySibling", true);
  sequenceCanvas.getProperties().set("layoutProtected", true);
  designOverlay.addAndMakeVisible(sequenceCanvas);
  // Sequencer edits go through Submit, while play-loop and key-trigger requests only reach the
  // owner.
  sequenceCanvas.onChange = [this](const dsp::Patch& edited) { Submit(edited); };
  sequenceCanvas.onPlayLoop = [this](bool run) {
    if (onPlayLoop) onPlayLoop(run);
  };
  sequenceCanvas.onKeyTrigger = [this](bool keyed) {
    if (onKeyTrigger) onKeyTrigger(keyed);
  };
}

void PerformanceWorkspace::BuildControls() {
  const auto theme = visual_v2::ThemeStorage();
  const juce::Colour ink = PaletteColour(theme, PaletteRole::Ink);
  const juce::Colour muted = PaletteColour(theme, PaletteRole::MutedInk);
  // style adds a control's dial, caption and detail, visible or hidden, and links caption and
  // detail to the dial for layout. It also gives both labels themed colours and makes them ignore
  // clicks.
  const auto style = [&](Control& c, bool shown) {
    for (juce::Component* part :
         std::initializer_list<juce::Component*>{&c.dial, &c.caption, &c.detail}) {
      NoFocus(*part);
      if (shown)
        addAndMakeVisible(*part);
      else
        addChildComponent(*part);
    }
    LinkLayoutControl(c.dial, {&c.caption, &c.detail});
    c.caption.setFont(WorkspaceFont(12.0f));
    c.detail.setFont(WorkspaceFont(10.0f));
    c.caption.setColour(juce::Label::textColourId, ink);
    c.detail.setColour(juce::Label::textColourId, muted);
    c.caption.setJustificationType(juce::Justification::centred);
    c.detail.setJustificationType(juce::Justification::centred);
    c.caption.setInterceptsMouseClicks(false, false);
    c.detail.setInterceptsMouseClicks(false, false);
  };
  // Whole-sound and context controls are both styled visible, but only whole-sound controls get a
  // fixed control, colour and size floor below.
  for (auto& c : wholeSoundControls) style(c, true);
  for (auto& c : contextControls) style(c, true);
  // Index i reads both wholeSoundControls and kWholeSoundDials, so it must be valid in both.
  for (std::size_t i = 0; i < wholeSoundControls.size(); ++i) {
    Control& c = wholeSoundControls[i];
    const WholeSoundDial& entry = kWholeSoundDials[i];
    Configure(c, entry.id, entry.caption, entry.detail);
    const juce::Colour colour = visual::Colour(entry.colour);
    visual::Tint(c.dial, colour);
    c.caption.setColour(juce::Label::textColourId, colour.brighter(0.25f));
    c.dial.getProperties().set(layout_property::kMinWidth, 104);
    c.dial.getProperties().set(layout_property::kMinHeight, 120);
    // Whole-sound dials edit the patch itself, so the reverb can be switched on with SPACE.
    c.dial.onValueChange = [this, &c] {
      // The copy carries both the reverb switch and the new value, so a single Submit applies both
      // together.
      dsp::Patch copy = patch;
      if (c.id == kSpaceControl) copy.fx.reverb_enabled = true;
      dsp::WriteControl(copy, c.id, static_cast<float>(c.dial.getValue()));
      Submit(copy);
    };
  }
}

void PerformanceWorkspace::BuildDesign() {
  addAndMakeVisible(designLaunchpad);
  designOverlay.owner = this;
  designOverlay.setComponentID("design-editor-overlay");
  addChildComponent(designOverlay);
  closeEditorButton.setComponentID("design-close-editor");
  MakeNavigation(closeEditorButton);
  NoFocus(closeEditorButton);
  designOverlay.addAndMakeVisible(closeEditorButton);
  // The sequence canvas joins the overlay here, placed at SequencerContentBounds().
  designOverlay.onMoved = [this](juce::Point<int> at) {
    // The overlay keeps two remembered positions: slot 1 while the sequence is shown and slot 0
    // otherwise.
    overlayPositions[navigation.State().sequence ? 1 : 0] = at;
    resized();
  };

  for (std::size_t k = 0; k < macroControls.size(); ++k) {
    Control& c = macroControls[k];
    const juce::String n(static_cast<int>(k + 1));
    for (juce::Component* part :
         std::initializer_list<juce::Component*>{&c.dial, &c.caption, &c.detail}) {
      NoFocus(*part);
      addChildComponent(*part);
    }
    LinkLayoutControl(c.dial, {&c.caption, &c.detail});
    // Ids and captions count from 1: k = 0 becomes "perform-macro-1" and "MACRO 1".
    c.dial.setComponentID("perform-macro-" + n);
    c.caption.setComponentID("perform-macro-label-" + n);
    c.detail.setComponentID("perform-macro-detail-" + n);
    const auto id = static_cast<dsp::ControlId>(kFirstMacro + k);
    c.dial.getProperties().set(layout_property::kControl, static_cast<int>(id));
    c.caption.setFont(WorkspaceFont(12.0f));
    c.detail.setFont(WorkspaceFont(10.0f));
    for (juce::Label* l : {&c.caption, &c.detail}) {
      l->setJustificationType(juce::Justification::centred);
      l->setInterceptsMouseClicks(false, false);
    }
    c.detail.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
    Configure(c, id, "MACRO " + n, workspace_text::kMacroDetail);
    // Colours start at index 3, so macro 1 uses colour 3.
    const juce::Colour colour = visual::Colour(static_cast<unsigned>(k + 3));
    visual::Tint(c.dial, colour);
    c.caption.setColour(juce::Label::textColourId, colour.brighter(0.25f));
  }
}

void PerformanceWorkspace::BuildMixers() {
  mixerViewport.setComponentID("source-mixer-scroll");
  mixerViewport.setViewedComponent(&mixer, false);
  mixerViewport.setScrollBarsShown(true, false);
  mixerViewport.setScrollBarThickness(12);
  mixerViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  NoFocus(mixerViewport);
  // The mixer viewport lives inside the backdrop, hidden at first, unlike the two full-area
  // viewports, which are direct children of the workspace.
  backdrop.addChildComponent(mixerViewport);
}

// ---- handlers ----------------------------------------------------------------------------------

void PerformanceWorkspace::WireHandlers() {
  // These lambdas are shared by several children, so every route reaches the owner the same way.
  const auto controlMenu = [this](dsp::ControlId id, juce::Component* view) {
    if (onControlMenu) onControlMenu(id, view);
  };
  const auto gesture = [this](bool begin) {
    if (onGesture) onGesture(begin);
  };
  const auto edit = [this](const dsp::Patch& edited) { Submit(edited); };
  const auto layoutEdit = [this] {
    if (onLayoutEdit) onLayoutEdit();
  };
  const auto controlChange = [this](dsp::ControlId id, float value) {
    if (onControlChange) onControlChange(id, value);
  };
  // Flips the control's lock flag on a copy and submits the copy.
  const auto toggleLock = [this](dsp::ControlId id) {
    dsp::Patch copy = patch;
    copy.lock.control[id] = !copy.lock.control[id];
    Submit(copy);
  };
  // Returns CreateRelativeMacro's index and submits only when it is 0 or more; a negative result
  // leaves the patch unchanged.
  const auto newMacro = [this](dsp::ControlId id) {
    dsp::Patch copy = patch;
    const std::array<dsp::ControlId, 1> targets = {id};
    const int r = dsp::CreateRelativeMacro(copy, targets, ControlName(patch, id).toStdString());
    if (r >= 0) Submit(copy);
    return r;
  };

  // The source workbench.
  workbench.onLayoutChange = layoutEdit;
  workbench.onPatchEdit = edit;
  workbench.onGesture = gesture;
  workbench.onLabelledEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    SubmitLabelled(edited, label);
  };
  workbench.onControlContext = controlMenu;

  // The main board and the boxes.
  board.onLayoutEdit = layoutEdit;
  board.onResetPositions = [this](const std::vector<juce::Component*>& elements) {
    if (onResetPositions) onResetPositions(elements);
  };
  board.onControlChange = controlChange;
  board.onPatchEdit = edit;
  board.onComponentEdit = [this](const dsp::Patch& edited, const juce::String& label) {
    SubmitLabelled(edited, label);
  };
  board.onControlMenu = controlMenu;
  board.onControlsChanged = [this] { resized(); };
  board.onToggleLock = toggleLock;
  // A macro created from the board is also pinned there and laid out, whereas onMakeMacro from the
  // boxes only submits.
  board.onNewMacro = [this, newMacro](dsp::ControlId id) {
    const int r = newMacro(id);
    if (r < 0) return;
    board.Pin(static_cast<dsp::ControlId>(kFirstMacro + r));
    resized();
  };
  board.onSelectLayer = [this](unsigned long layer) { SelectLayer(layer); };
  boxes.onChanged = layoutEdit;
  boxes.onControlChange = controlChange;
  boxes.onControlEdit = controlMenu;
  boxes.onToggleLock = toggleLock;
  boxes.onMakeMacro = newMacro;
  boxes.onBoxAdded = [this](juce::Component* box) {
    if (onSelectElement) onSelectElement(box);
  };

  // The woven canvas.
  wovenCanvas.onPatchChange = edit;
  wovenCanvas.onGesture = gesture;
  wovenCanvas.onControlMenu = controlMenu;
  // The fallback prefers onMorphMenu and uses the generic control menu only when onMorphMenu is
  // unset.
  wovenCanvas.onControlMenuFallback = [this](dsp::ControlId id, juce::Component* view) {
    if (onMorphMenu)
      onMorphMenu(id, view);
    else if (onControlMenu)
      onControlMenu(id, view);
  };
  wovenCanvas.onMapToMacro = [this](woven::Handle h) { MapWeaveMacro(h); };

  // The full-area views.
  rhythmEditor.onChange = edit;
  rhythmEditor.onConvert = [this](std::size_t module) {
    if (onArpConversion) onArpConversion(static_cast<unsigned long>(module));
  };
  classicView.onChange = edit;
  classicView.onControlMenu = controlMenu;

  // The design view.
  designLaunchpad.onRandomize = [this] {
    if (onRandomize) onRandomize();
  };
  designLaunchpad.onMutate = [this] {
    if (onMutate) onMutate();
  };
  designLaunchpad.onExpression = [this] {
    if (onExpressionPicker) onExpressionPicker();
  };
  designLaunchpad.onMix = [this] { ShowSharedArea(WorkspacePage::Mix); };
  designLaunchpad.onAddSource = [this] { AddLayer(); };
  designLaunchpad.onSelect = [this](std::uint64_t node) {
    if (onRecallVariation) onRecallVariation(node);
  };
  designLaunchpad.onNodeMenu = [this](std::uint64_t node, juce::Component* anchor) {
    if (onVariationMenu) onVariationMenu(node, anchor);
  };
  designLaunchpad.onEditText = [this](std::uint64_t node, const std::string& text, bool notes) {
    if (onEditDesignText) onEditDesignText(node, text, notes);
  };
  designLaunchpad.onPatch = edit;
  designLaunchpad.onControlMenu = controlMenu;
  // Folding the tools rail moves the canvas the floating ARP panel sits on; the layout pass
  // places it again and then lets the owner re-fit the workspace.
  designLaunchpad.onLayoutRequest = [this] { resized(); };
  // The matrix opens over the canvas; the owner takes keyboard focus back so the computer
  // keyboard keeps playing notes.
  designLaunchpad.onMatrixRequest = [this] {
    designLaunchpad.ShowMatrix(true);
    if (onMatrixShown) onMatrixShown();
  };

  // The whole-sound strip and both mixers.
  wholeSoundStrip.onChange = edit;
  wholeSoundStrip.onGesture = gesture;
  wholeSoundStrip.onControlMenu = controlMenu;
  for (SourceMixerPanel* m : {&mixer, &inlineMixer}) {
    m->onControlChange = [this](dsp::ControlId id, float value) {
      if (onControlChange) {
        onControlChange(id, value);
        return;
      }
      // Without an owner the workspace writes the control itself; moving a layer's cutoff or
      // resonance switches that layer's filter on, as the owner does.
      dsp::Patch copy = patch;
      for (std::size_t s : {0u, 1u, 2u, 4u}) {
        const dsp::ControlId cutoff = performance::kFilterStarts[s];
        if (id == cutoff || id == cutoff + 1) copy.mix.engine[s].filter_enabled = true;
      }
      dsp::WriteControl(copy, id, value);
      Submit(copy);
    };
    m->onGesture = gesture;
    m->onChange = edit;
    m->onControlMenu = controlMenu;
    m->onOpenSource = [this](std::size_t layer) { SelectLayer(layer); };
    m->onOpenEffects = [this] { ShowSharedArea(WorkspacePage::Fx); };
  }
  // The backdrop mixer re-lays out only the source editor, while the inline mixer re-lays out the
  // whole workspace.
  mixer.onLayoutChange = [this] { LayoutSourceEditor(); };
  inlineMixer.onLayoutChange = [this] { resized(); };
  mixDisclosure.onClick = [this] { SetInlineMixerExpanded(!inlineMixerExpanded); };

  // The motion rack.
  motionRack.onOpen = [this](int kind) {
    // Kind 0 opens area 2 (CONTOUR in kAreaTexts), kind 1 toggles the owner's inspector, kind 2
    // the sequence, and kind 3 the rhythm editor with -1; any other kind does nothing.
    switch (kind) {
      case 0:
        ShowArea(2);
        break;
      case 1:
        if (onToggleInspector) onToggleInspector();
        break;
      case 2:
        ShowSequence();
        break;
      case 3:
        ShowRhythm(-1);
        break;
      default:
        break;
    }
  };

  // The source editor.
  backdrop.onLayout = [this] { LayoutSourceEditor(); };
  backdrop.onWheel = [this](const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
    // On the mixer page the wheel scrolls the mixer viewport, with the event converted into its
    // coordinates; on other pages the workbench scrolls.
    if (navigation.State().page == WorkspacePage::Mix)
      mixerViewport.useMouseWheelMoveIfNeeded(e.getEventRelativeTo(&mixerViewport), wheel);
    else
      workbench.ScrollFromPanel(e, wheel);
  };
  panelActions.onChange = edit;
  lockButton.onClick = [this] {
    dsp::Patch copy = patch;
    const int area = VisualArea();
    // Area 5 (MIX) toggles the mixer lock. Other areas toggle the focused source's section lock,
    // taken as a reference into the copy, so flipping it changes the copy that is submitted.
    bool& lock =
        area == 5 ? copy.lock.mixer
                  : dsp::SectionRandomLock(copy, static_cast<unsigned>(navigation.State().source),
                                           area, FilterBusScope());
    lock = !lock;
    Submit(copy);
  };
  muteButton.onClick = [this] {
    const std::size_t s = navigation.State().source;
    // If the focused source has no engine mix entry, the button does nothing.
    if (s >= patch.mix.engine.size()) return;
    dsp::Patch copy = patch;
    copy.mix.engine[s].enabled = !copy.mix.engine[s].enabled;
    Submit(copy);
  };
  removeButton.onClick = [this] {
    dsp::Patch copy = patch;
    // The copy is submitted only when RemoveLayer reports a change.
    if (performance::RemoveLayer(copy, navigation.State().source)) Submit(copy);
  };
  levelSlider.onValueChange = [this] {
    const std::size_t s = navigation.State().source;
    // The level goes only to the owner: without onControlChange, or with a source past kLevels,
    // moving the slider changes nothing in the patch.
    if (onControlChange && s < performance::kLevels.size())
      onControlChange(performance::kLevels[s], static_cast<float>(levelSlider.getValue()));
  };
  addMacroButton.onClick = [this] { board.ShowPicker(true); };

  // Handles.
  drawerHandle.onBegin = [this] {
    // Every handle clears isDefault when a drag begins and records its starting size, so each move
    // measures from that size.
    isDefault = false;
    drawerDragStart = mainBounds.getHeight();
  };
  drawerHandle.onDrag = [this](juce::Point<int> offset) {
    // Dragging up, with a negative offset.y, grows the drawer: a start of 200 with offset -50
    // gives 250, held between the drawer limits.
    drawer = std::clamp(drawerDragStart - offset.y, kWorkspaceDrawerMin, kWorkspaceDrawerMax);
    resized();
  };
  railHandle.onBegin = [this] {
    isDefault = false;
    railDragStart = railBounds.getHeight();
  };
  railHandle.onDrag = [this](juce::Point<int> offset) {
    rail = std::clamp(railDragStart - offset.y, kWorkspaceRailMin, kWorkspaceRailMax);
    resized();
  };
  panelHandle.onBegin = [this] {
    isDefault = false;
    panelDragStart = {backdrop.getWidth(), backdrop.getHeight()};
  };
  panelHandle.onDrag = [this](juce::Point<int> offset) {
    // The panel widens as the corner handle moves left and grows taller as it moves down; its
    // height never drops below 220.
    panelWidth =
        std::clamp(panelDragStart.x - offset.x, kWorkspacePanelWidthMin, kWorkspacePanelSizeMax);
    panelHeight = std::clamp(panelDragStart.y + offset.y, 220, kWorkspacePanelSizeMax);
    resized();
  };
  // Saving happens once, when a drag ends, not on every move.
  const auto endDrag = [this] { Save(); };
  drawerHandle.onEnd = endDrag;
  railHandle.onEnd = endDrag;
  panelHandle.onEnd = endDrag;
}

void PerformanceWorkspace::MapWeaveMacro(woven::Handle handle) {
  const woven::RelativeSelection selection = woven::GetRelativeSelection(patch, handle);
  dsp::Patch copy = patch;
  // An existing macro for the same selection is reused before a new one is made. If both give a
  // negative index, a message is shown and the patch stays unchanged.
  int index = woven::FindRelativeMacro(copy, selection);
  if (index < 0)
    index = dsp::CreateRelativeMacro(copy, std::span(selection.ids.data(), selection.count),
                                     selection.caption);
  if (index < 0) {
    ShowThemedMessage(juce::MessageBoxIconType::InfoIcon, workspace_text::kMacrosFullTitle,
                      workspace_text::kMacrosFull);
    return;
  }
  Submit(copy);
  // Only after a successful mapping does the canvas switch to whole-sound view and the macro get
  // pinned on the board.
  wovenCanvas.SetWholeSound(true);
  board.Pin(static_cast<dsp::ControlId>(kFirstMacro + index));
  resized();
}

// ---- navigation --------------------------------------------------------------------------------

void PerformanceWorkspace::LeaveArrangeMode() {
  // Does nothing outside arrange mode. Otherwise the owner ends it when onLayoutEditing is set,
  // and the workspace ends it directly when it is not.
  if (!layoutEditing) return;
  if (onLayoutEditing)
    onLayoutEditing(false);
  else
    SetLayoutEditing(false);
}

void PerformanceWorkspace::RefreshVisualScope() {
  // Another source's filter opens on its own layer filter, not on the bus.
  visualSection.ShowLayerScope();
  UpdateContext();
}

void PerformanceWorkspace::RunNavigationButton(juce::Button& button) {
  // Calls the button's click handler directly, so launchpad shortcuts behave exactly like the
  // toolbar buttons; onClick must be set.
  button.onClick();
}

void PerformanceWorkspace::ShowSequence() {
  // Until the sequence canvas sits in the floating panel there is nothing to open.
  if (!SequencerAvailable()) return;
  // Arrange mode ends first. Navigation then switches and open editors refresh before the canvas
  // reveals the current notes and the layout runs.
  LeaveArrangeMode();
  navigation.ShowSequence();
  RefreshOpenEditors();
  sequenceCanvas.RevealCurrentNotes();
  resized();
}

void PerformanceWorkspace::BindNavigation() {
  wovenCanvas.onOpenSource = [this](std::size_t source) { SelectLayer(source); };
  wovenCanvas.onSelectSource = [this](std::size_t source) {
    // Selecting on the canvas leaves whole-sound view, focuses the source and re-binds the scope
    // and context. It also re-applies the current patch to every view and saves the choice.
    wovenCanvas.SetWholeSound(false);
    navigation.FocusSource(static_cast<unsigned long>(source));
    RefreshVisualScope();
    UpdateContext();
    SetPatch(patch);
    Save();
  };
  wovenCanvas.onAddSource = [this](std::size_t source) { AddLayer(source); };
  wovenCanvas.onShowArea = [this](int area) { ShowArea(area); };
  // Another area or filter scope chosen in the visual section re-binds the context dials.
  visualSection.onSelectionChange = [this] {
    UpdateContext();
    resized();
    Save();
  };
  wovenCanvas.onFilterClick = [this] {
    RefreshVisualScope();
    ShowArea(1);
  };
  arpsButton.onClick = [this] {
    // The same button closes the rhythm editor when it is open and opens it otherwise.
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
  sourceButton.onClick = [this] { ShowArea(0); };
  yourControlsButton.onClick = [this] { ToggleYourControls(); };
  addControlButton.onClick = [this] { ShowPicker(); };
  sequenceButton.onClick = [this] {
    if (navigation.State().sequence) {
      navigation.CloseSequence();
      resized();
    } else {
      ShowSequence();
    }
  };
  designLaunchpad.onSource = [this](std::size_t layer) {
    // Example: an enabled layer 1 that is present or routed opens for editing. Layer 3, a layer
    // without a mix entry, or a disabled layer goes to AddLayer instead.
    const bool on = layer < patch.mix.engine.size() && patch.mix.engine[layer].enabled;
    if (layer != 3 && (WorkspaceSourcePresent(patch, layer) || performance::Routed(patch, layer)) &&
        on)
      SelectLayer(layer);
    else
      AddLayer(layer);
  };
  designLaunchpad.onFx = [this] { ShowSharedArea(WorkspacePage::Fx); };
  designLaunchpad.onArp = [this] { RunNavigationButton(arpsButton); };
  designLaunchpad.onSeq = [this] { RunNavigationButton(sequenceButton); };
  designLaunchpad.onYourControls = [this] { RunNavigationButton(yourControlsButton); };
  closeEditorButton.onClick = [this] {
    navigation.CloseDesignEditors(false);
    resized();
  };
  shellTabs[0].onClick = [this] { ShowArea(0); };
  shellTabs[1].onClick = [this] { ShowSharedArea(WorkspacePage::Mix); };
  shellTabs[2].onClick = [this] { ShowSharedArea(WorkspacePage::Fx); };
  editorSourceButton.onClick = [this] { ShowArea(0); };
  editorFxButton.onClick = [this] { ShowSharedArea(WorkspacePage::Fx); };
  arrangeButton.onClick = [this] {
    // The owner decides arrange mode when onLayoutEditing is set; otherwise the workspace switches
    // it directly.
    const bool on = !layoutEditing;
    if (onLayoutEditing)
      onLayoutEditing(on);
    else
      SetLayoutEditing(on);
  };
  addBoxButton.onClick = [this] {
    // Adding a box turns arrange mode on first when it is off.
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
}

void PerformanceWorkspace::UpdateEditorNavigation() {
  const auto& s = navigation.State();
  // A shell tab is lit only while the editor is open on its page, whereas the two editor buttons
  // follow the page alone.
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
  // On the source page the caption names the focused source's engine, with any source above 4 read
  // as 4; other pages use their own caption.
  const juce::String caption =
      s.page == WorkspacePage::Source
          ? juce::String(performance::kEngineNames[std::min<std::size_t>(s.source, 4)]) +
                workspace_text::kMaterialSuffix
          : juce::String(WorkspacePageCaption(s.page));
  editorCaption.setText(caption, juce::dontSendNotification);
  // Area buttons are hidden on every update, and jump buttons show only while the effects page is
  // open.
  for (auto& b : areaButtons) b.setVisible(false);
  const bool jumps = s.editorOpen && s.page == WorkspacePage::Fx;
  for (auto& b : jumpButtons) b.setVisible(jumps);
}

}  // namespace vantorel::desktop
