#include <gtest/gtest.h>

#include "desktop/design/design_launchpad.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/modulation/modulation_feedback.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/random_locks.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using test::HostedProcessor;

// The top bar's mode buttons carry no id; they are found by their captions.
juce::TextButton* ButtonNamed(juce::Component& root, const juce::String& text) {
  for (int i = 0; i < root.getNumChildComponents(); ++i)
    if (auto* b = dynamic_cast<juce::TextButton*>(root.getChildComponent(i)))
      if (b->getButtonText() == text) return b;
  return nullptr;
}

// Visible itself and through every parent up to the window, with a size.
bool ShownIn(const juce::Component& component, const juce::Component& window) {
  if (component.getWidth() <= 0 || component.getHeight() <= 0) return false;
  for (const juce::Component* c = &component; c != &window; c = c->getParentComponent())
    if (c == nullptr || !c->isVisible()) return false;
  return true;
}

class MainComponentWorkspaceTest : public ::testing::Test {
 protected:
  MainComponent& Open() {
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    window->setSize(1600, 1000);
    return *window;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  HostedProcessor host;
  std::unique_ptr<MainComponent> window;
};

TEST_F(MainComponentWorkspaceTest, DesignAndPerformSwitchTheWorkspacesMainSurface) {
  auto& w = Open();
  juce::TextButton* design = ButtonNamed(w, "DESIGN");
  juce::TextButton* perform = ButtonNamed(w, "PERFORM");
  ASSERT_NE(design, nullptr);
  ASSERT_NE(perform, nullptr);
  PerformanceWorkspace& workspace = w.Workspace();

  design->onClick();
  EXPECT_TRUE(workspace.DesignMode());
  EXPECT_TRUE(workspace.isVisible());
  EXPECT_TRUE(workspace.designLaunchpad.isVisible());
  EXPECT_FALSE(workspace.wovenCanvas.isVisible());
  EXPECT_EQ(workspace.designLaunchpad.getBounds(), workspace.getLocalBounds());

  // Arranging the layout ends when the design view takes over again.
  perform->onClick();
  w.SetLayoutEditing(true);
  ASSERT_TRUE(workspace.LayoutEditing());
  design->onClick();
  EXPECT_TRUE(workspace.DesignMode());
  EXPECT_FALSE(workspace.LayoutEditing());

  perform->onClick();
  EXPECT_FALSE(workspace.DesignMode());
  EXPECT_FALSE(workspace.designLaunchpad.isVisible());
  EXPECT_TRUE(workspace.wovenCanvas.isVisible());
  EXPECT_TRUE(workspace.wholeSoundStrip.isVisible());
  EXPECT_TRUE(workspace.motionRack.isVisible());
  // The full Perform screen: its toolbar and playing surface.
  for (const juce::Component* shown : std::initializer_list<const juce::Component*>{
           &workspace.arpsButton, &workspace.yourControlsButton, &workspace.shellTabs[1],
           &workspace.outputMeter, &workspace.mixDisclosure})
    EXPECT_TRUE(shown->isVisible() && workspace.isParentOf(shown));
}

TEST_F(MainComponentWorkspaceTest, WorkspaceEditsReachTheHostAndComeBack) {
  auto& w = Open();
  PerformanceWorkspace& workspace = w.Workspace();
  ButtonNamed(w, "PERFORM")->onClick();
  // SPACE on the dial strip is a whole-sound edit: it reaches the host's session and the
  // workspace's copy returns with it.
  auto& space = workspace.wholeSoundControls[2];
  const double target =
      space.dial.getValue() > (space.dial.getMinimum() + space.dial.getMaximum()) / 2.0
          ? space.dial.getMinimum()
          : space.dial.getMaximum();
  space.dial.setValue(target, juce::sendNotificationSync);
  const dsp::Patch hosted = host.processor->GetHostedSnapshot().session.patch;
  EXPECT_FLOAT_EQ(dsp::ReadControl(hosted, space.id), static_cast<float>(target));
  EXPECT_TRUE(hosted.fx.reverb_enabled);
  EXPECT_TRUE(workspace.Patch() == w.Patch());

  // MUTE of the selected layer goes the same way.
  workspace.ShowArea(0);
  const bool on = w.Patch().mix.engine[0].enabled;
  synthetic::Click(workspace.muteButton);
  EXPECT_NE(host.processor->GetHostedSnapshot().session.patch.mix.engine[0].enabled, on);
  EXPECT_NE(workspace.Patch().mix.engine[0].enabled, on);
}

// Arranging over the source editor, the LAYOUT tab at the window's left covers nothing of the
// editor's header, at the window's smallest and largest sizes and on each of its pages.
TEST_F(MainComponentWorkspaceTest, TheLayoutTabLeavesTheSourceEditorsHeaderClear) {
  auto& w = Open();
  PerformanceWorkspace& workspace = w.Workspace();
  for (const juce::Point<int> size : {juce::Point<int>(1280, 800), juce::Point<int>(2400, 1600)})
    for (const int area : {0, 1}) {
      w.SetLayoutEditing(false);
      w.setSize(size.x, size.y);
      workspace.ShowArea(area);
      ASSERT_TRUE(workspace.Navigation().State().editorOpen);
      w.SetLayoutEditing(true);
      const juce::Component& tab = w.LayoutEditor().layoutTab;
      ASSERT_TRUE(ShownIn(tab, w));
      const juce::Rectangle<int> tabArea = w.getLocalArea(&tab, tab.getLocalBounds());
      for (const juce::Component* header : std::initializer_list<const juce::Component*>{
               &workspace.editorCaption, &workspace.closeButton, &workspace.editorSourceButton,
               &workspace.editorFxButton}) {
        SCOPED_TRACE(testing::Message() << header->getComponentID() << " of area " << area
                                        << " in a window " << size.x << " x " << size.y);
        ASSERT_TRUE(ShownIn(*header, w));
        EXPECT_FALSE(tabArea.intersects(w.getLocalArea(header, header->getLocalBounds())))
            << "tab " << tabArea.toString() << ", header child "
            << w.getLocalArea(header, header->getLocalBounds()).toString();
      }
    }
}

TEST_F(MainComponentWorkspaceTest, TheInspectorsLockActsOnTheControlsItShows) {
  auto& w = Open();
  w.ShowInspector(true);
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  auto* strip = w.findChildWithID("inspector-actions");
  ASSERT_NE(strip, nullptr);
  auto* lock = dynamic_cast<juce::TextButton*>(strip->findChildWithID("inspector-lock"));
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(w.Slot(0).shown);
  const dsp::ControlId first = w.Slot(0).control;
  ASSERT_FALSE(dsp::IsRandomLocked(w.Patch(), first));
  lock->onClick();
  // The lock reaches the host as one undoable step and covers the shown controls.
  EXPECT_TRUE(dsp::IsRandomLocked(host.processor->GetHostedSnapshot().session.patch, first));
  EXPECT_TRUE(dsp::IsRandomLocked(w.Patch(), first));
  ASSERT_FALSE(w.Session().undo.entries.empty());
  EXPECT_EQ(w.Session().undo.entries.back().label, "Panel variation / lock");
}

// A dial drag passes through many values; the musician undoes it in one step, whether the dial
// sits on the main board or on the rack of the source workbench.
TEST_F(MainComponentWorkspaceTest, ADialDragOnABoardOrTheWorkbenchRackIsOneUndoStep) {
  auto& w = Open();
  PerformanceWorkspace& workspace = w.Workspace();
  constexpr dsp::ControlId kSubtractiveLevel{69};
  struct Case {
    const char* where;
    bool rack;
    dsp::ControlId control;
  };
  const Case cases[] = {{"main board", false, dsp::kControlCutoff},
                        {"workbench rack", true, kSubtractiveLevel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    juce::Slider* dial = nullptr;
    if (c.rack) {
      ButtonNamed(w, "PERFORM")->onClick();
      synthetic::Click(workspace.shellTabs[0]);
      ASSERT_TRUE(workspace.workbench.isVisible());
      ASSERT_EQ(workspace.workbench.ShownSource(), 0u);
      ASSERT_NE(workspace.workbench.Rack(), nullptr);
      dial = dynamic_cast<juce::Slider*>(workspace.workbench.Rack()->ControlView(c.control));
    } else {
      ButtonNamed(w, "PERFORM")->onClick();
      synthetic::Click(workspace.yourControlsButton);
      w.Board().Pin(c.control);
      workspace.SetPatch(w.Patch());
      w.resized();
      dial = dynamic_cast<juce::Slider*>(w.Board().ControlView(c.control));
    }
    ASSERT_NE(dial, nullptr);
    for (juce::Component* shown = dial; shown != &w; shown = shown->getParentComponent()) {
      ASSERT_NE(shown, nullptr);
      ASSERT_TRUE(shown->isVisible()) << shown->getComponentID();
    }
    ASSERT_GT(dial->getWidth(), 0);
    w.CommitUndoCapture();
    const std::size_t cursor = w.Session().undo.cursor;
    const float before = dsp::ReadControl(w.Patch(), c.control);

    test::DragSliderBy(*dial, {-6.0f, 6.0f}, 10);
    w.CommitUndoCapture();
    const float after = dsp::ReadControl(w.Patch(), c.control);
    ASSERT_NE(after, before);
    EXPECT_FLOAT_EQ(dsp::ReadControl(host.processor->GetHostedSnapshot().session.patch, c.control),
                    after);
    // Exactly one new step, and it is the newest.
    EXPECT_EQ(w.Session().undo.cursor, cursor + 1);
    EXPECT_EQ(w.Session().undo.Count(), cursor + 2);

    w.UndoEdit(false);
    EXPECT_FLOAT_EQ(dsp::ReadControl(w.Patch(), c.control), before);
    EXPECT_FLOAT_EQ(dsp::ReadControl(host.processor->GetHostedSnapshot().session.patch, c.control),
                    before);
  }
}

// Each motion preview opens its full editor in the window.
TEST_F(MainComponentWorkspaceTest, MotionPreviewsOpenTheirEditors) {
  auto& w = Open();
  PerformanceWorkspace& workspace = w.Workspace();
  ButtonNamed(w, "PERFORM")->onClick();
  ASSERT_TRUE(workspace.motionRack.isVisible());
  auto& previews = workspace.motionRack.previews;

  synthetic::Click(*previews[0]);
  EXPECT_EQ(workspace.visualSection.area, 2);
  EXPECT_EQ(workspace.visualSection.editor.area, 2);

  const bool routing = w.RoutingRequested();
  synthetic::Click(*previews[1]);
  EXPECT_NE(w.RoutingRequested(), routing);
  synthetic::Click(*previews[1]);
  EXPECT_EQ(w.RoutingRequested(), routing);

  synthetic::Click(*previews[2]);
  EXPECT_TRUE(workspace.Navigation().State().sequence);
  EXPECT_TRUE(ShownIn(workspace.sequenceCanvas, w));

  synthetic::Click(*previews[3]);
  EXPECT_TRUE(workspace.Navigation().State().rhythm);
  EXPECT_TRUE(ShownIn(workspace.rhythmEditor, w));
}

TEST_F(MainComponentWorkspaceTest, TheSourceEditorAndTheSequencerFloatOverTheWindow) {
  auto& w = Open();
  PerformanceWorkspace& workspace = w.Workspace();
  ButtonNamed(w, "PERFORM")->onClick();
  ASSERT_FALSE(workspace.DesignMode());
  EXPECT_EQ(workspace.backdrop.getParentComponent(), &w);

  // MIX sizes its panel from the window's workspace viewport, not from the workspace alone.
  juce::Component* scroll = w.findChildWithID("performance-scroll");
  ASSERT_NE(scroll, nullptr);
  synthetic::Click(workspace.shellTabs[1]);
  ASSERT_EQ(workspace.Navigation().State().page, WorkspacePage::Mix);
  EXPECT_TRUE(workspace.backdrop.isVisible());
  const juce::Rectangle<int> mixArea = scroll->getBounds().reduced(12);
  EXPECT_TRUE(mixArea.contains(workspace.backdrop.getBounds()));
  EXPECT_EQ(workspace.backdrop.getHeight(), mixArea.getHeight());
  EXPECT_EQ(workspace.backdrop.getBounds().getCentreX(), mixArea.getCentreX());
  synthetic::Click(workspace.closeButton);
  EXPECT_FALSE(workspace.backdrop.isVisible());

  // In a short window the sequencer grows down over the status line, to at most 414 pixels,
  // and never over the keyboard.
  w.setSize(1600, 520);
  const juce::Rectangle<int> viewport = scroll->getBounds();
  ASSERT_LT(viewport.getHeight() + 18, 414);
  ASSERT_TRUE(workspace.sequenceButton.isVisible());
  synthetic::Click(workspace.sequenceButton);
  ASSERT_TRUE(workspace.Navigation().State().sequence);
  EXPECT_EQ(workspace.designOverlay.getParentComponent(), &w);
  EXPECT_TRUE(workspace.designOverlay.isVisible());
  EXPECT_EQ(workspace.designOverlay.getHeight(), viewport.getHeight() + 18 - 8);
  EXPECT_LE(workspace.designOverlay.getBottom(), viewport.getBottom() + 18);
  EXPECT_GT(workspace.designOverlay.getBottom(), viewport.getBottom());
  synthetic::Click(workspace.sequenceButton);
  EXPECT_FALSE(workspace.designOverlay.isVisible());
}

// Over the design view the floating panel carries the sequencer or the rhythm editor, never both:
// once it carries the rhythm editor no part of the sequencer shows or takes a click there, and
// SEQ brings the sequencer back whole.
TEST_F(MainComponentWorkspaceTest, TheRhythmPanelHidesTheSequencerAndSeqShowsItAgain) {
  auto& w = Open();
  w.setVisible(true);  // hit tests answer only for a shown window
  PerformanceWorkspace& workspace = w.Workspace();
  DesignLaunchpad& rail = workspace.designLaunchpad;
  synthetic::Click(*ButtonNamed(w, "DESIGN"));
  ASSERT_TRUE(rail.isVisible());
  synthetic::Click(rail.SeqButton());
  ASSERT_TRUE(workspace.Navigation().State().sequence);
  ASSERT_TRUE(ShownIn(workspace.sequenceCanvas, w));
  synthetic::Click(workspace.closeEditorButton);
  ASSERT_FALSE(workspace.Navigation().State().sequence);
  synthetic::Click(rail.ArpButton());
  ASSERT_TRUE(workspace.Navigation().State().rhythm);
  const juce::Component& panel = workspace.designOverlay;
  ASSERT_TRUE(ShownIn(workspace.rhythmEditor, w));
  ASSERT_TRUE(ShownIn(panel, w));

  EXPECT_FALSE(ShownIn(workspace.sequenceCanvas, w));
  // Every pixel of the panel, edges included, belongs to something other than the sequencer.
  const juce::Rectangle<int> area = w.getLocalArea(panel.getParentComponent(), panel.getBounds());
  for (int y = area.getY(); y < area.getBottom(); y += 2)
    for (int x = area.getX(); x < area.getRight(); x += 2) {
      const juce::Component* hit = w.getComponentAt(x, y);
      ASSERT_FALSE(hit == &workspace.sequenceCanvas || workspace.sequenceCanvas.isParentOf(hit))
          << "the hidden sequencer takes a click at " << x << ", " << y;
    }

  synthetic::Click(rail.SeqButton());
  ASSERT_TRUE(workspace.Navigation().State().sequence);
  EXPECT_FALSE(ShownIn(workspace.rhythmEditor, w));
  EXPECT_TRUE(ShownIn(workspace.sequenceCanvas, w));
  EXPECT_EQ(workspace.sequenceCanvas.getBounds(), workspace.SequencerContentBounds());
  EXPECT_TRUE(panel.getLocalBounds().contains(workspace.sequenceCanvas.getBounds()));
}

// The routing grid's cells tell what they route and how to edit it, and the window's live
// feedback, tick after tick, keeps that text and only adds its own lines to it.
TEST_F(MainComponentWorkspaceTest, DisplayHoveredRoutingCellsKeepTheirOwnTooltipsThroughTicks) {
  test::PrepareBareDisplay();
  auto& w = Open();
  // Within the virtual display's screen, so the pointer can reach every cell.
  w.setSize(1100, 800);
  w.addToDesktop(0);
  w.setVisible(true);
  test::PumpMessages(100);
  PerformanceWorkspace& workspace = w.Workspace();
  synthetic::Click(*ButtonNamed(w, "PERFORM"));
  // The FM source's editor; once an operator control leaves its rack, the compact operator rack
  // gives way and the routing shows as the grid.
  workspace.wovenCanvas.onOpenSource(1);
  ASSERT_EQ(workspace.workbench.ShownSource(), 1u);
  PerformanceBoard* rack = workspace.workbench.Rack();
  ASSERT_NE(rack, nullptr);
  rack->HandleMenuResult(dsp::ControlId{18}, board_menu::kRemove);
  // One cell carries a modulation route, so the feedback has something to add to its text.
  constexpr int kLfo1Item = 2;
  MainComponent::ModulationMenuContext context;
  w.BuildModulationMenu(FmRoutingCellControl(2, 3), context);
  w.HandleModulationMenu(context, kLfo1Item);
  test::PumpMessages(50);
  rack = workspace.workbench.Rack();
  ASSERT_NE(rack, nullptr);
  const PerformanceBoard::VisualModule* module = rack->FindVisualModule("FM / Operator routing");
  ASSERT_NE(module, nullptr);
  ASSERT_NE(module->fmRouting, nullptr);

  struct Case {
    int from, to;
    bool mapped;
  };
  for (const Case c : {Case{2, 3, true}, Case{4, 1, false}}) {
    SCOPED_TRACE(juce::String(c.from) + " to " + juce::String(c.to));
    FmRoutingControl::Cell* cell = module->fmRouting->CellFor(c.from, c.to);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(ShownIn(*cell, w));
    // Every view that holds the grid scrolls to it, as the musician would.
    for (auto* view = cell->findParentComponentOfClass<juce::Viewport>(); view != nullptr;
         view = view->findParentComponentOfClass<juce::Viewport>()) {
      const juce::Point<int> top =
          view->getViewedComponent()->getLocalPoint(cell, juce::Point<int>());
      view->setViewPosition(top.x - 8, top.y - 8);
    }
    const juce::Point<int> at = w.getLocalPoint(cell, cell->getLocalBounds().getCentre());
    ASSERT_EQ(w.getComponentAt(at), cell);
    // The pointer moves over the cell, and the window hears of it as from the display.
    const juce::Point<int> onScreen = w.localPointToGlobal(at);
    const juce::Displays::Display* screen =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_TRUE(screen != nullptr && screen->totalArea.contains(onScreen));
    juce::Desktop::setMousePosition(onScreen);
    test::PumpMessages(30);
    w.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), {},
                                  juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation,
                                  juce::Time::currentTimeMillis());
    ASSERT_TRUE(cell->isMouseOver(true));
    const juce::String own = "Operator " + juce::String(c.from) + " to operator " +
                             juce::String(c.to) + ". Drag to change amount.";
    for (int tick = 0; tick < 4; ++tick) {
      w.timerCallback();
      const juce::String tip = cell->getTooltip();
      EXPECT_TRUE(tip.startsWith(own)) << tip;
      EXPECT_EQ(tip.contains(kMappedTooltip), c.mapped) << tip;
      EXPECT_EQ(tip.endsWith(kDspNoteTooltip), c.mapped) << tip;
    }
  }
  w.removeFromDesktop();
}

}  // namespace
}  // namespace vantorel::desktop
