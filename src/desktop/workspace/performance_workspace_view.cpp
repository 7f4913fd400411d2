// The workspace's layout, painting, preferences and saved layout.
#include <algorithm>

#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/housing_pieces.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/workspace/performance_workspace.h"

namespace vantorel::desktop {
namespace {

// Size of the square drawer, rail and panel resize handles.
constexpr int kHandleSize = 20;
constexpr int kStripHeight = 124;
constexpr int kDisclosureHeight = 28;
constexpr int kDialStripHeight = 132;
// The floating panel's caps and the height below which its header is compact.
constexpr int kOverlayMaxWidth = 1200;
constexpr int kOverlayMaxHeight = 760;
constexpr int kOverlayCompactBelow = 450;
// Caps for the floating arpeggiator panel in the design view.
constexpr int kRhythmPanelMaxWidth = 936;
constexpr int kRhythmPanelMaxHeight = 580;

// Sets one visibility on every listed component. Each pointer is dereferenced, so none may be
// null.
void Show(std::initializer_list<juce::Component*> components, bool shown) {
  for (juce::Component* c : components) c->setVisible(shown);
}

}  // namespace

// ---- layout ------------------------------------------------------------------------------------

int PerformanceWorkspace::PreferredHeight(int width, int minimumHeight) const {
  const auto& s = navigation.State();
  WorkspaceHeightInputs in;
  in.designMode = designMode;
  in.classic = s.classic;
  in.rhythm = s.rhythm;
  in.yourControls = s.yourControls;
  in.hasBox = !boxes.Boxes().empty();
  in.wave = wave;
  in.rail = rail;
  in.drawer = drawer;
  // The mixer is measured at the content width, which is the width less both 12-pixel margins.
  // Flooring width at 25 keeps that argument at 1 or more.
  in.inlineMixer = inlineMixerExpanded ? inlineMixer.PreferredHeight(std::max(width, 25) - 24) : 0;
  return WorkspacePreferredHeight(width, minimumHeight, in);
}

bool PerformanceWorkspace::LiveHost() const {
  // True once SetSourceOverlayHost has stored a host, for as long as that pointer stays non-null.
  return sourceOverlayHost.get() != nullptr;
}

void PerformanceWorkspace::resized() {
  // Open editors are refreshed before any bounds are computed, so the layout below sees their
  // current state.
  RefreshOpenEditors();
  // The visual section is kept for its editors' state; no page shows it.
  visualSection.setVisible(false);
  const auto& s = navigation.State();
  // While the sequencer shows, an arrangement never moves, selects or hides its panel.
  designOverlay.getProperties().set(layout_property::kProtected, s.sequence);
  // The floating panel lives in the overlay host only while the sequencer shows in it.
  if (!s.sequence && designOverlay.getParentComponent() != this) {
    // Reparents the overlay back into the workspace, hidden, so the design view's rhythm panel can
    // reuse it.
    addChildComponent(designOverlay);
    designOverlay.setVisible(false);
  }
  // This is the same test that gives WorkspacePreferredHeight its fixed design height, so the
  // height asked for matches the layout chosen.
  if (designMode && !s.classic && !s.yourControls)
    LayoutDesign();
  else
    LayoutShell();
  // Runs after either layout path, so both get the same final pass over child bounds.
  KeepChildrenInside(*this);
}

void PerformanceWorkspace::LayoutShell() {
  const auto& s = navigation.State();
  const int width = getWidth();
  const bool hasBox = !boxes.Boxes().empty();

  designOverlay.setVisible(false);
  designLaunchpad.setVisible(false);
  Show({&arpsButton, &yourControlsButton, &shellTabs[0], &shellTabs[1], &shellTabs[2]}, true);
  // The sequencer panel needs the sequence canvas; its button joins the toolbar with it.
  sequenceButton.setVisible(SequencerAvailable());
  // Board-only buttons appear just for the your-controls board outside the classic view.
  const bool yourBoard = s.yourControls && !s.classic;
  addAllButton.setVisible(yourBoard && layoutEditing);
  addMacroButton.setVisible(yourBoard && !layoutEditing);
  addBoxButton.setVisible(layoutEditing);
  referenceButton.setVisible(!layoutEditing);
  // Arranging belongs to the playing surface's board; over the design view there is nothing the
  // musician could arrange.
  arrangeButton.setVisible(yourBoard && !s.editorOpen && !designMode);
  addControlButton.setVisible(s.yourControls);

  // Preferred height, never less than the current height, so H can exceed what the window shows.
  const int H = PreferredHeight(width, getHeight());
  // Slot indices follow the comment on WorkspaceToolbarLayout. Slots 0 and 5 each hold two
  // buttons, of which the visibility settings above show one.
  const WorkspaceToolbarLayout bar = LayoutWorkspaceToolbar(width, s.yourControls, s.rhythm);
  addAllButton.setBounds(bar.slots[0]);
  addMacroButton.setBounds(bar.slots[0]);
  arrangeButton.setBounds(bar.slots[1]);
  for (std::size_t i = 0; i < shellTabs.size(); ++i) shellTabs[i].setBounds(bar.slots[2 + i]);
  addBoxButton.setBounds(bar.slots[5]);
  referenceButton.setBounds(bar.slots[5]);
  addControlButton.setBounds(bar.slots[6]);
  yourControlsButton.setBounds(bar.slots[7]);
  sequenceButton.setBounds(bar.slots[8]);
  arpsButton.setBounds(bar.slots[9]);
  yourControlsButton.setButtonText(!s.yourControls ? workspace_text::kYourControls
                                   : designMode    ? workspace_text::kBackToDesign
                                                   : workspace_text::kBackToWave);

  // If the preferred height is shorter than the toolbar, content starts at H and gets zero height.
  const int top = std::min(H, bar.height);
  const juce::Rectangle<int> content(kWorkspaceMargin, top,
                                     std::max(width - 2 * kWorkspaceMargin, 0),
                                     std::max(H - top - kWorkspaceMargin, 0));
  Show({&levelSlider, &levelLabel, &classicViewport, &rhythmViewport}, false);
  for (Control& c : contextControls) Show({&c.dial, &c.caption, &c.detail}, false);
  railBounds = {};
  mainBounds = {};
  surfaceBounds = {};
  // The visible height when a viewport height has been set, else the workspace's own height.
  const int V = viewportHeight > 0 ? viewportHeight : getHeight();
  // The boxes area fills the visible height below the toolbar but is never shorter than wave +
  // rail + margin. With 224 and 128 that is 364.
  const int boxesHeight =
      std::max(V - bar.height - kWorkspaceMargin, wave + rail + kWorkspaceMargin);

  // The playing surface shows only outside design mode, the board, the classic view and the
  // arpeggiator. PlaceHandles repeats this test.
  const bool surface = !designMode && !s.yourControls && !s.classic && !s.rhythm;
  Show({&wovenCanvas, &outputMeter, &wholeSoundStrip, &motionRack, &mixDisclosure}, surface);
  inlineMixer.setVisible(surface && inlineMixerExpanded);
  if (surface) {
    // Up to 92 pixels at the right of the wave canvas go to the output meter.
    const int m = std::min(content.getWidth(), 92);
    const int t = std::min(content.getHeight(), static_cast<int>(wave));
    wovenCanvas.setBounds(content.getX(), content.getY(), content.getWidth() - m, t);
    // The meter sits 6 pixels into its column and 28 pixels from the top and bottom.
    outputMeter.setBounds(content.getX() + content.getWidth() - m + 6, content.getY() + 28,
                          std::max(m - 12, 0), std::max(t - 56, 0));
    int y = content.getY() + t;
    int left = content.getBottom() - y;
    // Hands out rows downward from y. Both the gap and the height are clipped to what is left, so
    // late rows shrink to zero height rather than spill. For example, with 20 left, take(8, 124)
    // gives a gap of 8 and a row 12 high, after which nothing is left.
    const auto take = [&](int gap, int height) {
      const int g = std::min(gap, std::max(left, 0));
      y += g;
      left -= g;
      const int h = std::min(height, std::max(left, 0));
      const juce::Rectangle<int> row(content.getX(), y, content.getWidth(), h);
      y += h;
      left -= h;
      return row;
    };
    wholeSoundStrip.setBounds(take(8, kStripHeight));
    motionRack.setBounds(take(8, WorkspaceMotionRackHeight(content.getWidth())));
    mixDisclosure.setBounds(take(8, kDisclosureHeight));
    if (inlineMixerExpanded)
      inlineMixer.setBounds(take(12, inlineMixer.PreferredHeight(content.getWidth())));
    else
      inlineMixer.setBounds({});
    // paint draws the glass behind this union when both pieces are visible.
    surfaceBounds = wovenCanvas.getBounds().getUnion(wholeSoundStrip.getBounds());
    // The shift mark is fed from the key state on the next scope tick; a new layout starts clear.
    wovenCanvas.shiftHeld = false;
    wovenCanvas.repaint();
    // The rail is taken last, so it sits below the inline mixer when that is open.
    if (hasBox) railBounds = take(12, static_cast<int>(rail));
  }
  boxes.setVisible(surface);
  boxes.setBounds(content.getX(), content.getY(), content.getWidth(), boxesHeight);
  // Boxes go above the surface rows only when there is a box to show.
  if (surface && hasBox) boxes.toFront(false);

  // The board, the arpeggiator and the classic view each take the whole content area. On the
  // surface, mainBounds stays empty.
  if (s.yourControls || s.rhythm || s.classic) mainBounds = content;
  board.SetInline(false);
  board.setVisible(s.yourControls);
  juce::Rectangle<int> boardArea = mainBounds;
  // On the board with no boxes and no arranging, the top 132 pixels become the dial strip.
  // railBounds then marks the strip rather than a box rail.
  if (ShowsDialStrip())
    railBounds = boardArea.removeFromTop(std::min(boardArea.getHeight(), kDialStripHeight));
  board.setBounds(boardArea);

  // The sequencer shows only in the floating panel, which places and shows it when it is open.
  sequenceCanvas.setVisible(false);
  classicViewport.setVisible(s.classic);
  classicViewport.setBounds(mainBounds);
  classicViewport.setScrollBarsShown(true, true);
  // The classic view keeps at least 760x450. A smaller viewport scrolls it.
  classicView.setBounds(0, 0, std::max(mainBounds.getWidth(), 760),
                        std::max(mainBounds.getHeight(), 450));
  rhythmViewport.setVisible(s.rhythm);
  rhythmViewport.setBounds(mainBounds);
  rhythmViewport.setScrollBarsShown(true, true);
  // At least 714 wide before 14 pixels are taken off, presumably leaving room for the vertical
  // scroll bar.
  rhythmEditor.setBounds(0, 0, std::max(mainBounds.getWidth(), 714) - 14,
                         std::max(mainBounds.getHeight(), 460));
  // Must follow the railBounds assignments above, because the strip is laid into railBounds.
  LayoutDialStrip();

  yourControlsButton.setToggleState(s.yourControls, juce::dontSendNotification);
  sequenceButton.setToggleState(s.sequence, juce::dontSendNotification);
  arpsButton.setToggleState(s.rhythm, juce::dontSendNotification);
  arpsButton.setButtonText(s.rhythm ? workspace_text::kBackToPlay : workspace_text::kArps);
  arpsButton.setTooltip(s.rhythm ? "Return to the playing surface" : "Open the arpeggiator");

  sourceEditorBounds = {};
  if (s.editorOpen) {
    // The editor's height is the visible height below the toolbar, less the margin and never below
    // 1, and no taller than the content.
    const int h = std::min(std::max(V - bar.height, 13) - kWorkspaceMargin, content.getHeight());
    sourceEditorBounds =
        WorkspacePanelBounds({content.getX(), content.getY(), content.getWidth(), h}, s,
                             workbench.Area(), panelWidth, panelHeight);
  }
  // Must come after sourceEditorBounds is set, because without a host the overlay uses those
  // bounds as they stand.
  UpdateSourceOverlay();
  PlaceHandles();
  // The floating sequencer stays above the resize handles it may cover.
  if (s.sequence && designOverlay.getParentComponent() == this) designOverlay.toFront(false);
  repaint();
  // Listeners learn of the new layout only after every child is placed.
  if (onCanvasLayout) onCanvasLayout();
}

bool PerformanceWorkspace::ShowsDialStrip() const {
  // The dial strip replaces an empty box area on the board while arranging is off.
  return navigation.State().yourControls && boxes.Boxes().empty() && !layoutEditing;
}

void PerformanceWorkspace::LayoutDialStrip() {
  std::vector<Control*> members;
  for (Control& c : wholeSoundControls) members.push_back(&c);
  // Macros join the strip only while the patch marks them present. paint's backing panels filter
  // the same way.
  for (std::size_t k = 0; k < macroControls.size(); ++k)
    if (patch.macro[k].present) members.push_back(&macroControls[k]);
  // Everything is hidden first, so absent macros and an empty strip leave nothing behind.
  for (Control& c : wholeSoundControls) Show({&c.dial, &c.caption, &c.detail}, false);
  for (Control& c : macroControls) Show({&c.dial, &c.caption, &c.detail}, false);
  if (railBounds.isEmpty() || !navigation.State().yourControls) return;
  juce::Rectangle<int> strip = railBounds.reduced(4);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const int remaining = static_cast<int>(members.size() - i);
    // Each member takes the remaining width divided by the remaining count, so rounding leftovers
    // drift to the last members. A 302-pixel strip over 3 members gives 100, 101 and 101.
    juce::Rectangle<int> share = strip.removeFromLeft(strip.getWidth() / remaining).reduced(3);
    Control& c = *members[i];
    // Up to 19 pixels go to the caption at the top and 17 to the detail at the bottom. The dial
    // keeps the middle.
    c.caption.setBounds(share.removeFromTop(std::min(std::max(share.getHeight(), 0), 19)));
    c.detail.setBounds(share.removeFromBottom(std::min(std::max(share.getHeight(), 0), 17)));
    c.dial.setBounds(share);
    for (juce::Component* part :
         std::initializer_list<juce::Component*>{&c.dial, &c.caption, &c.detail})
      part->setVisible(!(isRemovedFromLayout && isRemovedFromLayout(*part)));
  }
}

void PerformanceWorkspace::LayoutDesign() {
  const auto& s = navigation.State();
  for (juce::Component* c : std::initializer_list<juce::Component*>{&arrangeButton,
                                                                    &addBoxButton,
                                                                    &referenceButton,
                                                                    &arpsButton,
                                                                    &sequenceButton,
                                                                    &yourControlsButton,
                                                                    &addControlButton,
                                                                    &addAllButton,
                                                                    &addMacroButton,
                                                                    &shellTabs[0],
                                                                    &shellTabs[1],
                                                                    &shellTabs[2],
                                                                    &wovenCanvas,
                                                                    &outputMeter,
                                                                    &wholeSoundStrip,
                                                                    &motionRack,
                                                                    &inlineMixer,
                                                                    &mixDisclosure,
                                                                    &boxes,
                                                                    &levelSlider,
                                                                    &levelLabel,
                                                                    &classicViewport,
                                                                    &rhythmViewport,
                                                                    &board,
                                                                    &sequenceCanvas,
                                                                    &drawerHandle,
                                                                    &railHandle})
    c->setVisible(false);
  // Hides every control group's dial, caption and detail. The design view shows none of them.
  for (auto* group : {&contextControls, &wholeSoundControls})
    for (Control& c : *group) Show({&c.dial, &c.caption, &c.detail}, false);
  for (Control& c : macroControls) Show({&c.dial, &c.caption, &c.detail}, false);
  sourceEditorBounds = {};
  railBounds = {};
  mainBounds = {};
  surfaceBounds = {};
  // Cleared so the sequencer and arpeggiator overlays start from the full header height.
  designOverlay.compact = false;

  designLaunchpad.setBounds(getLocalBounds());
  designLaunchpad.setVisible(true);
  designLaunchpad.ArpButton().setToggleState(s.rhythm, juce::dontSendNotification);
  designLaunchpad.SeqButton().setToggleState(s.sequence, juce::dontSendNotification);
  // The launchpad canvas is converted into workspace coordinates, because the panels placed in it
  // are workspace children.
  const juce::Rectangle<int> canvas =
      getLocalArea(&designLaunchpad, designLaunchpad.Canvas().getBounds());
  // The arpeggiator gets its floating panel. Otherwise the overlay is hidden unless the sequencer
  // owns it.
  if (s.rhythm && !s.yourControls)
    LayoutRhythmPanel(canvas.reduced(4));
  else if (!s.sequence)
    designOverlay.setVisible(false);
  if (s.editorOpen)
    sourceEditorBounds = WorkspacePanelBounds(canvas, s, workbench.Area(), panelWidth, panelHeight);
  UpdateSourceOverlay();
  repaint();
  if (onCanvasLayout) onCanvasLayout();
}

void PerformanceWorkspace::LayoutRhythmPanel(juce::Rectangle<int> area) {
  // The overlay may have been moved into the overlay host by LayoutSequencerPanel, so it is
  // reclaimed here.
  if (designOverlay.getParentComponent() != this) addChildComponent(designOverlay);
  // The area's width is clamped to 16..936 and then reduced by 16. A 600-pixel canvas gives 584.
  const int width = std::min(std::max(area.getWidth(), 16), kRhythmPanelMaxWidth) - 16;
  // Available height, clipped to the visible viewport when one is set, with 6 pixels kept free at
  // the bottom.
  int a = viewportHeight > 0 ? std::min(viewportHeight, getHeight()) : getHeight();
  a -= 6;
  const int top = std::min(a, 6);
  const int height = std::max(std::min(a - top, kRhythmPanelMaxHeight), 0);
  // By default the panel sits 8 pixels in from the area's left, with its bottom at `a`.
  juce::Point<int> at(area.getX() + 8, a - height);
  // A negative stored x means no position was stored. A stored position is clamped so the panel
  // stays within the area's width and between `top` and `a`.
  if (const auto stored = overlayPositions[0]; stored.x >= 0) {
    at.x = std::clamp(stored.x, area.getX(),
                      std::max(area.getX(), area.getX() + area.getWidth() - width));
    at.y = std::clamp(stored.y, top, std::max(a - height, top));
  }
  designOverlay.title = workspace_text::kArpTitle;
  designOverlay.accent = visual::Colour(0);
  visual::Tint(designOverlay, designOverlay.accent);
  designOverlay.setBounds(at.x, at.y, std::max(width, 0), height);
  // The close button is up to 72 wide and 6 pixels from the right edge. Below a 42-pixel panel its
  // height shrinks with the panel.
  const int c = std::min(std::max(designOverlay.getWidth() - 12, 0), 72);
  const int b = height < 42 ? height - 6 : 36;
  closeEditorButton.setBounds(designOverlay.getWidth() - 12 - c + 6, 3, c, std::max(b, 0));
  // Content starts below a 46-pixel header, inset 10 at each side. Its height is height − 56, or
  // zero unless the panel is taller than 56.
  const juce::Rectangle<int> inner(10, 46, std::max(designOverlay.getWidth() - 20, 0),
                                   height - 20 > 36 ? height - 56 : 0);
  // Converted back to workspace coordinates, because rhythmViewport is placed over the overlay
  // rather than inside it.
  mainBounds = getLocalArea(&designOverlay, inner);
  designOverlay.setVisible(true);
  designOverlay.toFront(false);
  rhythmViewport.setBounds(mainBounds);
  rhythmViewport.setScrollBarsShown(false, false);
  rhythmViewport.setViewPosition(0, 0);
  rhythmEditor.setBounds(0, 0, mainBounds.getWidth(), mainBounds.getHeight());
  rhythmViewport.setVisible(true);
  // Raised after the overlay, so the editor paints above the panel's body.
  rhythmViewport.toFront(false);
}

void PerformanceWorkspace::PlaceHandles() {
  const auto& s = navigation.State();
  const bool drawerShown =
      layoutEditing && !s.yourControls && (s.rhythm || s.classic) && !mainBounds.isEmpty();
  drawerHandle.setVisible(drawerShown);
  // The handle sits near the top-right corner of mainBounds, 8 pixels above its top edge.
  drawerHandle.setBounds(mainBounds.getRight() - 22, mainBounds.getY() - 8, kHandleSize,
                         kHandleSize);
  const bool surface = !designMode && !s.yourControls && !s.classic && !s.rhythm;
  railHandle.setVisible(layoutEditing && surface && !railBounds.isEmpty());
  // Pinned 30 pixels from the workspace's right edge, 8 pixels above the rail.
  railHandle.setBounds(getWidth() - 30, railBounds.getY() - 8, kHandleSize, kHandleSize);
  drawerHandle.toFront(false);
  railHandle.toFront(false);
}

void PerformanceWorkspace::SetSourceOverlayHost(juce::Component& host) {
  // Re-adding to the same host is skipped. A new host takes the backdrop as a hidden child.
  if (sourceOverlayHost.get() == &host) return;
  sourceOverlayHost = &host;
  host.addChildComponent(backdrop);
  UpdateSourceOverlay();
}

void PerformanceWorkspace::UpdateSourceOverlay() {
  const auto& s = navigation.State();
  // Same test as WorkspacePanelBounds' first case, so with a host the whole reserved area is used.
  const bool wholeArea =
      s.page == WorkspacePage::Source && (s.source == 0 || workbench.Area() == 0);
  // Without a host, the bounds computed by the layout pass are used unchanged.
  juce::Rectangle<int> bounds = sourceEditorBounds;
  juce::Component* host = sourceOverlayHost.get();
  if (host != nullptr) {
    juce::Rectangle<int> area = host->getLocalBounds();
    if (s.page == WorkspacePage::Mix) {
      // The mixer page fills the host's performance scroll child, inset 12, when that child
      // exists.
      if (juce::Component* scroll = host->findChildWithID("performance-scroll"))
        area = scroll->getBounds().reduced(12);
    } else {
      area = area.reduced(18);
      // While arranging, the window keeps a column at its left for the LAYOUT tab and starts the
      // workspace after it; the editor starts there too, so the tab never covers its caption.
      if (layoutEditing)
        if (juce::Component* scroll = host->findChildWithID("performance-scroll"))
          area.setLeft(std::max(area.getX(), scroll->getX()));
      // The top loses a sixth of the height beyond 36 and the bottom a sixth of the rest, each
      // capped at 64. At 600 pixels high, both take 64. At 300, the top takes 44 and the bottom
      // 42.
      area.removeFromTop(std::min((area.getHeight() - 36) / 6, 64));
      area.removeFromBottom(std::min(area.getHeight() / 6, 64));
    }
    bounds =
        wholeArea ? area : WorkspacePanelBounds(area, s, workbench.Area(), panelWidth, panelHeight);
  }
  backdrop.setBounds(bounds);
  // Inside a host, the backdrop follows the workspace's own visibility, since the host does not
  // hide it with the workspace.
  backdrop.setVisible(s.editorOpen && (host == nullptr || isVisible()));
  workbench.setVisible(s.editorOpen && s.page != WorkspacePage::Mix);
  mixerViewport.setVisible(s.editorOpen && s.page == WorkspacePage::Mix);
  // Reads the backdrop's bounds, so it must run after setBounds above.
  LayoutSourceEditor();
  Show({&editorCaption, &closeButton, &editorSourceButton, &editorFxButton}, s.editorOpen);
  Show({&sourceButton, &muteButton, &removeButton},
       s.editorOpen && s.page == WorkspacePage::Source);
  UpdateEditorNavigation();
  panelActions.Identify("source-editor");
  panelActions.SetPatch(patch, EditorPanel());
  panelActions.setVisible(s.editorOpen);
  lockButton.setVisible(false);
  // The panel resize handle is withheld exactly when the editor fills the whole area for the first
  // source.
  panelHandle.setVisible(layoutEditing && s.editorOpen &&
                         (s.page != WorkspacePage::Source || s.source != 0));
  if (s.editorOpen) {
    backdrop.toFront(false);
    // Lets stored element positions override the bounds just set, once the editor is visible in
    // the host.
    if (host != nullptr && onApplyElementLayout) onApplyElementLayout();
  }
  // The sequencer overlay is laid out after the editor, so it ends up above the backdrop raised
  // just before.
  if (s.sequence) LayoutSequencerPanel();
}

void PerformanceWorkspace::LayoutSequencerPanel() {
  juce::Component* host = sourceOverlayHost.get();
  // With a host, the overlay moves into it so it can float over the whole window rather than just
  // the workspace.
  if (host != nullptr && designOverlay.getParentComponent() != host)
    host->addChildComponent(designOverlay);
  juce::Component* parent = designOverlay.getParentComponent();
  // The overlay cannot be laid out until it has a parent.
  if (parent == nullptr) return;
  const int ownHeight = viewportHeight > 0 ? std::min(viewportHeight, getHeight()) : getHeight();
  juce::Rectangle<int> area;
  // The area is the part of the enclosing viewport's visible region that falls inside the parent,
  // in the parent's coordinates.
  if (auto* viewport = findParentComponentOfClass<juce::Viewport>()) {
    area = parent->getLocalArea(viewport, viewport->getLocalBounds())
               .getIntersection(parent->getLocalBounds());
  } else if (parent == host) {
    area = parent->getLocalArea(getParentComponent(), getBounds().withHeight(ownHeight))
               .getIntersection(parent->getLocalBounds());
  } else {
    area = parent->getLocalBounds().withHeight(std::min(ownHeight, parent->getHeight()));
  }
  // A host area shorter than 414 pixels is stretched down toward 414, limited by hostBottom and
  // the parent's height. A negative hostBottom turns this off.
  if (parent == host && area.getHeight() < 414 && hostBottom >= 0 && area.getBottom() < hostBottom)
    area.setBottom(std::min({parent->getHeight(), hostBottom, area.getY() + 414}));

  // The panel keeps 12 pixels at each side and 4 at top and bottom, up to 1200x760. It is centred
  // in the inset area.
  const int width = std::min(std::max(area.getWidth() - 24, 0), kOverlayMaxWidth);
  const int height = std::min(std::max(area.getHeight() - 8, 0), kOverlayMaxHeight);
  const juce::Rectangle<int> inset = area.reduced(12, 4);
  juce::Point<int> at(inset.getX() + (inset.getWidth() - width) / 2,
                      inset.getY() + (inset.getHeight() - height) / 2);
  // A stored position, marked by a non-negative x, is clamped into the same inset rectangle so the
  // whole panel stays reachable.
  if (const auto stored = overlayPositions[1]; stored.x >= 0) {
    at.x = std::clamp(stored.x, area.getX() + 12,
                      std::max(area.getX() + 12, area.getX() + 12 + area.getWidth() - 24 - width));
    at.y = std::clamp(stored.y, area.getY() + 4,
                      std::max(area.getY() + 4, area.getY() + 4 + area.getHeight() - 8 - height));
  }
  designOverlay.title = workspace_text::kSequencerTitle;
  designOverlay.accent = visual::Colour(2);
  visual::Tint(designOverlay, designOverlay.accent);
  // Below 450 pixels of usable height, the header drops its top padding and shrinks from 34 to 26
  // pixels.
  designOverlay.compact = area.getHeight() - 8 < kOverlayCompactBelow;
  designOverlay.setBounds(at.x, at.y, width, height);

  const auto local = designOverlay.getLocalBounds();
  // The panel's content is inset 8 at each side.
  const int inner = std::max(local.getWidth() - 16, 0);
  const int headerTop = designOverlay.compact ? local.getY() : local.getY() + 8;
  const int headerHeight = designOverlay.compact
                               ? std::min(std::max(local.getHeight(), 0), 26)
                               : std::min(std::max(local.getHeight() - 16, 0), 34);
  const int closeWidth = std::min(inner, 76);
  closeEditorButton.setBounds(local.getX() + 8 + inner - closeWidth, headerTop + 2, closeWidth,
                              std::max(headerHeight - 4, 0));
  // The sequencer content fills everything below the header. sequencerContentBounds keeps those
  // bounds.
  const int contentTop = headerTop + headerHeight;
  sequencerContentBounds = {local.getX() + 8, contentTop, inner,
                            std::max(local.getBottom() - contentTop, 0)};
  // The sequence canvas, the overlay's child beside CLOSE, fills the content area.
  for (int i = 0; i < designOverlay.getNumChildComponents(); ++i)
    if (juce::Component* child = designOverlay.getChildComponent(i); child != &closeEditorButton)
      child->setBounds(sequencerContentBounds);
  sequenceCanvas.setVisible(true);
  // Inside a host, the overlay follows the workspace's visibility. Without one, it is always shown
  // here.
  designOverlay.setVisible(host == nullptr || isVisible());
  designOverlay.toFront(false);
  designOverlay.repaint();
  // Lets stored element positions override the bounds just set.
  if (host != nullptr && onApplyElementLayout) onApplyElementLayout();
}

void PerformanceWorkspace::LayoutSourceEditor() {
  const auto& s = navigation.State();
  const auto bounds = backdrop.getLocalBounds();
  backdrop.getProperties().set(layout_property::kFixedInstrumentLayout,
                               s.page == WorkspacePage::Source && s.source == 0);
  const int e = std::max(bounds.getWidth() - 16, 0);
  const int f = bounds.getX() + 8;
  const int y = bounds.getY();
  // The header row is up to 40 pixels, inset 8 from the backdrop's sides and top.
  const int b = std::min(std::max(bounds.getHeight() - 16, 0), 40);
  int right = f + e;
  const int closeWidth = std::min(e, 72);
  // Right-to-left: CLOSE, then the 90-pixel panel actions, each followed by a 6-pixel gap, then
  // the SOURCE/FX pair.
  closeButton.setBounds(right - closeWidth, y + 10, closeWidth, std::max(b - 4, 0));
  right -= closeWidth + 6;
  // Centred vertically in the header: with b = 40 it sits at y + 16.
  panelActions.setBounds(right - 90, y + 8 + (b - 24) / 2, 90, 24);
  right -= 90 + 6;
  const int rest = std::max(right - f, 0);
  // The SOURCE/FX pair takes half of what remains, up to 160, split between its two buttons. The
  // caption gets the rest on the left.
  const int l = std::min(rest / 2, 160);
  editorSourceButton.setBounds(right - l, y + 11, std::max(l / 2 - 2, 0), std::max(b - 6, 0));
  editorFxButton.setBounds(right - l + l / 2, y + 11, std::max(l - l / 2 - 2, 0),
                           std::max(b - 6, 0));
  editorCaption.setBounds(f, y + 8, std::max(right - l - f, 0), b);
  // Area buttons get empty bounds, because this panel lays out no area row.
  for (auto& button : areaButtons) button.setBounds({});

  int bodyTop = y + 8 + b + 4;
  int bodyBottom = bounds.getBottom() - 8;
  if (s.page == WorkspacePage::Fx) {
    const int row = std::min(std::max(bodyBottom - bodyTop, 0), 32);
    int x = f;
    // Three shares that always sum to e. With e = 100 they are 33, 33 and 34.
    const std::array<int, 3> shares = {e / 3, (e - e / 3) / 2, e - e / 3 - (e - e / 3) / 2};
    for (std::size_t i = 0; i < jumpButtons.size(); ++i) {
      jumpButtons[i].setBounds(x + 1, bodyTop + 1, std::max(shares[i] - 2, 0),
                               std::max(row - 2, 0));
      x += shares[i];
    }
    bodyTop += row;
  }
  if (s.page == WorkspacePage::Source) {
    const int row = std::min(std::max(bodyBottom - bodyTop, 0), 36);
    const int rowY = bodyBottom - row;
    int x = f;
    int left = e;
    // SOURCE, MUTE and REMOVE run left to right along a bottom row of up to 36 pixels. Each is
    // trimmed to the width still left, so a narrow panel cuts the last ones.
    for (const auto& [button, wanted] : std::initializer_list<std::pair<juce::TextButton*, int>>{
             {&sourceButton, 80}, {&muteButton, 64}, {&removeButton, 74}}) {
      const int w = std::min(left, wanted);
      button->setBounds(x, rowY + 4, std::max(w - 4, 0), std::max(row - 8, 0));
      button->toFront(false);
      x += w;
      left -= w;
    }
    bodyBottom = rowY;
  }
  const int bodyHeight = std::max(bodyBottom - bodyTop, 0);
  workbench.setBounds(f, bodyTop, e, bodyHeight);
  mixerViewport.setBounds(f, bodyTop, e, bodyHeight);
  // The mixer keeps its preferred height and scrolls when the body is shorter. Its width then
  // gives up the scroll bar's thickness.
  const int preferred = mixer.PreferredHeight(e);
  const int mixerWidth = bodyHeight < preferred ? e - mixerViewport.getScrollBarThickness() : e;
  mixer.setSize(std::max(mixerWidth, 0), std::max(preferred, bodyHeight));
  // The panel handle sits in the backdrop's bottom-left corner.
  panelHandle.setBounds(0, std::max(bounds.getHeight() - kHandleSize, 0), kHandleSize, kHandleSize);
  panelHandle.toFront(false);
}

juce::Component* PerformanceWorkspace::GetLayoutIdentityOwner() const {
  return identityOwner.get();
}

void PerformanceWorkspace::visibilityChanged() {
  // Without a host, the backdrop and overlay are workspace children and hide with it. Inside a
  // host, their visibility is set here.
  if (!LiveHost()) return;
  const auto& s = navigation.State();
  backdrop.setVisible(s.editorOpen && isVisible());
  designOverlay.setVisible(isVisible() &&
                           (s.sequence || (designMode && s.rhythm && !s.yourControls)));
}

// ---- painting ----------------------------------------------------------------------------------

void PerformanceWorkspace::paint(juce::Graphics& g) {
  // Cleared first, so an early return below never leaves the mixer believing its cards were
  // painted.
  inlineMixer.SetCardsInBackdrop(false);
  // The design view covers the whole workspace and paints itself.
  if (designLaunchpad.isVisible()) return;
  // The housing changes only with the size, the theme, the layout and the display's density; it
  // is painted once into an image and blitted on every frame after. It is kept at the display's
  // pixel density, so the metal's fine lines and the glass outline stay as sharp as when painted
  // directly on a high-density display.
  const bool glass = wovenCanvas.isVisible() && wholeSoundStrip.isVisible();
  const juce::Rectangle<int> tabs =
      shellTabs[0].isVisible() ? shellTabs[0].getBounds().getUnion(shellTabs[2].getBounds())
                               : juce::Rectangle<int>();
  // Every input the housing depends on goes in the key, including the tab divider positions at the
  // MIX and FX tabs.
  const HousingKey shell{getWidth(),
                         getHeight(),
                         visual_v2::ThemeStorage(),
                         glass ? surfaceBounds : juce::Rectangle<int>(),
                         tabs,
                         shellTabs[1].getX(),
                         shellTabs[2].getX()};
  // The inline mixer's translucent strip cards cover a large area; blended over the housing on
  // every frame they cost more than the rest of the mixer, so they join the housing.
  HousingKey key = shell;
  // The density is part of the key, so moving to a display of another density repaints the image.
  key.scale = DisplayDensity(g);
  const bool cards = InlineMixerCardsInHousing();
  if (cards)
    for (std::size_t k = 0; k < kMixerStripSlots.size(); ++k)
      if (const auto* strip = inlineMixer.StripFor(kMixerStripSlots[k]);
          strip && strip->isVisible())
        key.cards[k] = strip->getBounds() + inlineMixer.getPosition();
  // The image is rebuilt only when it is missing or the key differs.
  if (!housing.isValid() || !(key == housingKey)) {
    housingKey = key;
    housing =
        PaintAtDensity(juce::Image::RGB, key.width, key.height, key.scale, [&](juce::Graphics& h) {
          PaintHousing(h, key);
          if (cards) {
            h.setOrigin(inlineMixer.getPosition());
            inlineMixer.PaintStripCards(h);
          }
        });
  }
  DrawAtDensity(g, housing, key.scale);
  // Set only after the housing is drawn, so the mixer skips its own cards on this frame alone.
  // paintOverChildren clears it again.
  inlineMixer.SetCardsInBackdrop(cards);

  // Behind each member of the dial strip, a panel in its dial's colour.
  if (railBounds.isEmpty() || !navigation.State().yourControls) return;
  // Each backing panel extends 12 by 6 pixels beyond its control's parts.
  // InlineMixerCardsInHousing tests the same margin.
  const auto backing = [&g](const Control& c) {
    if (!c.dial.isVisible() && !c.caption.isVisible() && !c.detail.isVisible()) return;
    const auto area = c.dial.getBounds()
                          .getUnion(c.caption.getBounds())
                          .getUnion(c.detail.getBounds())
                          .expanded(12, 6)
                          .toFloat();
    visual::Panel(g, area, c.dial.findColour(juce::Slider::rotarySliderFillColourId));
  };
  for (const Control& c : wholeSoundControls) backing(c);
  for (std::size_t k = 0; k < macroControls.size(); ++k)
    if (patch.macro[k].present) backing(macroControls[k]);
}

void PerformanceWorkspace::paintOverChildren(juce::Graphics&) {
  // The composited cards hold only for the frame just painted: a strip painted on its own later
  // (a snapshot, another owner) draws its card itself.
  inlineMixer.SetCardsInBackdrop(false);
}

bool PerformanceWorkspace::InlineMixerCardsInHousing() const {
  // The housing is kept at the display's density, so the cards composited into it are as sharp
  // as the strips' own at any scale.
  if (!inlineMixer.isVisible()) return false;
  const juce::Rectangle<int> area = inlineMixer.getBounds();
  if (area.isEmpty()) return false;
  // Anything painted between the housing and the mixer would end up above the cards.
  if (navigation.State().yourControls && railBounds.expanded(12, 6).intersects(area)) return false;
  // Children before the mixer in z-order paint between the housing and the mixer. Any visible one
  // overlapping it rules out baking the cards.
  const int index = getIndexOfChildComponent(&inlineMixer);
  for (int i = 0; i < index; ++i)
    if (const auto* child = getChildComponent(i);
        child->isVisible() && child->getBounds().intersects(area))
      return false;
  return true;
}

void PerformanceWorkspace::PaintHousing(juce::Graphics& g, const HousingKey& key) const {
  visual::FillMetallicShell(g, juce::Rectangle<int>(key.width, key.height).toFloat());
  if (!key.surface.isEmpty()) PaintPlayingSurfaceGlass(g, key.surface);
  if (!key.tabs.isEmpty()) {
    const auto tabs = key.tabs.toFloat();
    g.setColour(PaletteColour(ui::PaletteRole::Ink).withAlpha(0.12f));
    g.drawRoundedRectangle(tabs, 6.0f, 1.0f);
    // A thin divider at the MIX and FX tabs' left edges, inset 10 from the tab frame's top and
    // bottom.
    for (const int x : {key.mixX, key.fxX})
      g.fillRect(static_cast<float>(x), tabs.getY() + 10.0f, 1.0f,
                 std::max(tabs.getHeight() - 20.0f, 0.0f));
  }
}

void PaintPlayingSurfaceGlass(juce::Graphics& g, juce::Rectangle<int> surface) {
  const juce::Colour card = PaletteColour(ui::PaletteRole::Field);
  // The glass extends 5 pixels above and below the surface. Its gradient moves from 0.78 alpha to
  // 0.72 at 38% of the height, then 0.94 at the bottom.
  const auto area = surface.toFloat().expanded(0.0f, 5.0f);
  juce::ColourGradient glass(card.withAlpha(0.78f), area.getX(), area.getY(),
                             card.darker(0.35f).withAlpha(0.94f), area.getX(), area.getBottom(),
                             false);
  glass.addColour(0.38, card.darker(0.35f).withAlpha(0.72f));
  g.setGradientFill(glass);
  g.fillRoundedRectangle(area, 9.0f);
  g.setColour(PaletteColour(ui::PaletteRole::Line).withAlpha(0.22f));
  g.drawRoundedRectangle(area.reduced(0.5f), 9.0f, 0.75f);
}

// ---- preferences and saved layout --------------------------------------------------------------

WorkspacePreferences PerformanceWorkspace::CurrentPreferences() const {
  WorkspacePreferences p;
  p.panelWidth = panelWidth;
  p.panelHeight = panelHeight;
  p.wave = wave;
  p.rail = rail;
  p.drawer = drawer;
  // The source and section are saved with the sizes, so the editor reopens where it was left.
  p.source = navigation.State().source;
  p.section = visualSection.area;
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
  // Nothing is saved before the workspace is ready. The edit callback is skipped while tearing
  // down.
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
  // Each child element is released into the XML tree, which then owns it.
  element->addChildElement(board.CaptureLayout().release());
  element->addChildElement(boxes.CaptureLayout().release());
  element->addChildElement(workbench.CaptureLayout().release());
  return element;
}

void PerformanceWorkspace::RestoreLayout(const juce::XmlElement& element) {
  // A restored layout no longer counts as the default, so MigrateUnmodifiedDefault leaves it
  // alone.
  isDefault = false;
  WorkspaceSizes sizes;
  // Read as the layout file's check reads them, so a checked file applies the sizes checked.
  const auto size = [&element](const char* name, int fallback) {
    return ReadWholeAttribute(element, name, fallback).value_or(fallback);
  };
  sizes.panelWidth = size("panelWidth", 0);
  sizes.panelHeight = size("panelHeight", 0);
  // Missing wave or rail values fall back to 360 and 184. All sizes are clamped before they apply.
  sizes.wave = size("wave", 360);
  sizes.rail = size("rail", 184);
  sizes.drawer = size("drawer", 320);
  ApplySizes(ClampWorkspaceSizes(sizes));
  // Children are restored only when their element is present. A missing one keeps its current
  // layout.
  if (const auto* controls = element.getChildByName("Controls")) board.RestoreLayout(*controls);
  if (const auto* stored = element.getChildByName("Boxes")) boxes.RestoreLayout(*stored);
  if (const auto* stored = element.getChildByName("Workbench")) workbench.RestoreLayout(*stored);
  // The new sizes are laid out before being saved.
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
  // Saved only when arranging ends, not on entry.
  if (!on) Save();
}

void PerformanceWorkspace::ResetLayout() {
  // Closes the inline mixer and resets its toggle, so the default layout starts with the mixer
  // hidden.
  inlineMixerExpanded = false;
  mixDisclosure.setToggleState(false, juce::dontSendNotification);
  mixDisclosure.setButtonText(workspace_text::kShowMixer);
  isDefault = false;
  ApplySizes(WorkspaceSizes{});
  board.ResetLayout();
  workbench.ResetLayout();
  resized();
  Save();
}

bool PerformanceWorkspace::MigrateUnmodifiedDefault() {
  // Applies only to an untouched default with no boxes. Once applied, isDefault is cleared so it
  // runs once.
  if (!isDefault || !boxes.Boxes().empty()) return false;
  isDefault = false;
  // These match the defaults in WorkspaceHeightInputs.
  wave = 224;
  rail = 128;
  resized();
  Save();
  return true;
}

}  // namespace vantorel::desktop
