// What the exploration commands show after they change the sound: MUTATE and RANDOM reveal the
// changes in Your Controls, a recalled variation starts the board and the sequence view afresh,
// and a converted arpeggio opens the sequence. Through the real window and processor.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/design/design_launchpad.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "dsp/rhythm_rules.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

class WindowExploreTest : public ::testing::Test {
 protected:
  MainComponent& Open() {
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    window->setSize(1600, 1000);
    return *window;
  }
  dsp::Patch HostPatch() const { return host.processor->GetHostedSnapshot().session.patch; }
  // A sound whose sequence has two pages, so that the canvas can be on its second.
  static io::PatchDocument TwoBarSound() {
    io::PatchDocument document;
    document.name = "TWO BARS";
    document.patch.performance.bars = 2;
    return document;
  }
  // Leaves the sequence canvas on page 2, not following, with a wheel movement half spent.
  static void BrowseSequence(SequenceCanvas& canvas) {
    canvas.ShowPage(1);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.1f;
    wheel.isSmooth = true;
    ASSERT_FALSE(canvas.Grid().isEmpty());
    canvas.mouseWheelMove(synthetic::MouseAt(canvas, canvas.Grid().getCentre().toFloat()), wheel);
    ASSERT_EQ(canvas.Page(), 1);
    ASSERT_FALSE(canvas.Following());
    ASSERT_NE(canvas.WheelRemainder(), 0.0f);
  }
  static void ExpectSequenceViewStartsAfresh(const SequenceCanvas& canvas,
                                             const dsp::Patch& patch) {
    EXPECT_EQ(canvas.Page(), 0);
    EXPECT_TRUE(canvas.Following());
    EXPECT_TRUE(canvas.followButton.getToggleState());
    EXPECT_EQ(canvas.WheelRemainder(), 0.0f);
    EXPECT_EQ(canvas.ViewLowNote(), SequencePlacedLowNote(patch));
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  test::HostedProcessor host;
  std::unique_ptr<MainComponent> window;
};

TEST_F(WindowExploreTest, MutateOpensYourControlsOnThePerformScreen) {
  auto& w = Open();
  const auto& navigation = w.Workspace().Navigation();
  ASSERT_FALSE(navigation.State().yourControls);
  // Clicking MUTATE changes the sound and must switch navigation to Your Controls without opening
  // the editor. The status line must name Your Controls, and the board must carry marks for what
  // changed.
  test::Click(w.MutateButton());
  EXPECT_TRUE(navigation.State().yourControls);
  EXPECT_FALSE(navigation.State().editorOpen);
  EXPECT_TRUE(w.StatusText().startsWith("YOUR CONTROLS / ")) << w.StatusText();
  EXPECT_FALSE(w.Board().Changes().empty());
}

// The whole-sound dials stay above the controls MUTATE pinned until the musician makes a box of
// their own; arranging the board hides them while it lasts.
TEST_F(WindowExploreTest, TheDialStripStaysAboveThePinnedControlsUntilABoxExists) {
  auto& w = Open();
  PerformanceWorkspace& workspace = w.Workspace();
  test::Click(w.MutateButton());
  ASSERT_TRUE(workspace.Navigation().State().yourControls);
  ASSERT_FALSE(workspace.board.Controls().empty());
  ASSERT_TRUE(workspace.boxes.Boxes().empty());
  // Checks the layout for one state. When shown, the strip is the top 132 pixels of the main area
  // and the board gets the rest. When hidden, the rail is an empty rectangle and the board takes
  // the whole main area. For example, a main area 900 high leaves the board 768 while the strip
  // shows.
  const auto expectStrip = [&workspace](bool shown) {
    const juce::Rectangle<int> main = workspace.MainBounds();
    ASSERT_FALSE(main.isEmpty());
    const juce::Rectangle<int> strip = shown ? main.withHeight(132) : juce::Rectangle<int>();
    EXPECT_EQ(workspace.RailBounds(), strip);
    EXPECT_EQ(workspace.board.getBounds(), main.withTrimmedTop(strip.getHeight()));
    for (const auto& c : workspace.wholeSoundControls) {
      // Names the failing dial by its caption in any failure message from this loop.
      SCOPED_TRACE(c.caption.getText());
      EXPECT_EQ(c.dial.isVisible(), shown);
      EXPECT_EQ(c.caption.isVisible(), shown);
      if (shown) {
        EXPECT_TRUE(strip.contains(c.dial.getBounds()));
      }
    }
  };
  {
    SCOPED_TRACE("after MUTATE, no box");
    expectStrip(true);
    EXPECT_EQ(workspace.wholeSoundControls[0].caption.getText(), "CUTOFF");
  }
  {
    SCOPED_TRACE("arranging");
    // Arranging hides the strip even though no box exists yet.
    w.SetLayoutEditing(true);
    ASSERT_TRUE(workspace.LayoutEditing());
    expectStrip(false);
  }
  {
    SCOPED_TRACE("arranging ended, still no box");
    w.SetLayoutEditing(false);
    expectStrip(true);
  }
  {
    SCOPED_TRACE("a box made while arranging");
    w.SetLayoutEditing(true);
    // The box is made while arranging. After arranging ends the strip stays hidden because a box
    // now exists, while Your Controls is still open.
    test::Click(workspace.addBoxButton);
    ASSERT_EQ(workspace.boxes.Boxes().size(), 1u);
    w.SetLayoutEditing(false);
    ASSERT_TRUE(workspace.Navigation().State().yourControls);
    expectStrip(false);
  }
}

TEST_F(WindowExploreTest, AMutationAskedForByTheDesignViewStaysInTheDesignView) {
  auto& w = Open();
  // Calls the button's click handler directly to enter design mode.
  w.DesignButton().onClick();
  ASSERT_TRUE(w.Workspace().DesignMode());
  ASSERT_TRUE(w.Workspace().designLaunchpad.onMutate);
  // Calls the launchpad's mutate callback as the design view would. The window must stay in design
  // mode, leave Your Controls closed, and report a variation in the status line.
  w.Workspace().designLaunchpad.onMutate();
  EXPECT_FALSE(w.Workspace().Navigation().State().yourControls);
  EXPECT_TRUE(w.Workspace().DesignMode());
  EXPECT_TRUE(w.StatusText().startsWith("VARIATION / ")) << w.StatusText();
}

TEST_F(WindowExploreTest, RandomEndsLearnModeAndAnyLayoutToolInUse) {
  auto& w = Open();
  w.SetLearnMode(true);
  ASSERT_TRUE(w.LearnZone().isVisible());
  w.SetLayoutEditing(true);
  ElementLayoutEditor& editor = w.LayoutEditor();
  // Both the button's toggle and the editor's flag are set by hand, without notification, so the
  // test can see RANDOM clear each of them.
  editor.selectAreaButton.setToggleState(true, juce::dontSendNotification);
  editor.selectAreaMode = true;
  test::Click(w.RandomButton());
  EXPECT_FALSE(w.LearnMode());
  EXPECT_FALSE(w.LearnZone().isVisible());
  EXPECT_FALSE(editor.selectAreaMode);
  EXPECT_FALSE(editor.selectAreaButton.getToggleState());
  // Arranging itself goes on; only the tool in hand was put down.
  EXPECT_TRUE(w.LayoutEditing());
  EXPECT_TRUE(w.Workspace().LayoutEditing());
}

TEST_F(WindowExploreTest, ALoadStartsTheSequenceViewAfresh) {
  auto& w = Open();
  // The two-bar sound is loaded first so the canvas has a second page to browse to.
  ASSERT_TRUE(w.LoadPatchDocument(TwoBarSound(), juce::File()));
  w.Workspace().ShowSequence();
  SequenceCanvas& canvas = w.Workspace().sequenceCanvas;
  ASSERT_NO_FATAL_FAILURE(BrowseSequence(canvas));
  // The second load differs in name and in a sequence root of 72. The expected low note is
  // computed from w.Patch(), so it belongs to the new patch.
  io::PatchDocument next = TwoBarSound();
  next.name = "HIGHER";
  next.patch.performance.sequence_root = 72;
  ASSERT_TRUE(w.LoadPatchDocument(next, juce::File()));
  ExpectSequenceViewStartsAfresh(canvas, w.Patch());
}

TEST_F(WindowExploreTest, ARecalledVariationClearsTheChangeMarksAndTheSequenceView) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(TwoBarSound(), juce::File()));
  // Once the capture is committed, design.current holds a nonzero id for the loaded sound; that id
  // is the variation recalled later.
  w.CommitUndoCapture();
  const std::uint64_t first = w.Session().design.current;
  ASSERT_NE(first, 0u);
  test::Click(w.MutateButton());
  ASSERT_NE(w.Session().design.current, first);
  ASSERT_FALSE(w.Board().Changes().empty());
  w.Workspace().ShowSequence();
  SequenceCanvas& canvas = w.Workspace().sequenceCanvas;
  ASSERT_NO_FATAL_FAILURE(BrowseSequence(canvas));

  // Selecting the first id through the launchpad callback recalls it. The checks below expect the
  // marks cleared, the sequence view reset and the processor's hosted patch equal to the window's.
  w.Workspace().designLaunchpad.onSelect(first);
  EXPECT_EQ(w.Session().design.current, first);
  EXPECT_TRUE(w.Board().Changes().empty());
  ExpectSequenceViewStartsAfresh(canvas, w.Patch());
  EXPECT_EQ(HostPatch(), w.Patch());
}

TEST_F(WindowExploreTest, DisplayModulateThisSoundsFilterRecallsAndOpensTheModulationMenu) {
  test::PrepareBareDisplay();
  auto& w = Open();
  w.addToDesktop(0);
  w.setVisible(true);
  w.CommitUndoCapture();
  const std::uint64_t first = w.Session().design.current;
  ASSERT_NE(first, 0u);
  const dsp::Patch before = w.Patch();
  test::Click(w.MutateButton());
  ASSERT_NE(w.Patch(), before);
  // dismissAllActiveMenus returns whether any menu was open. False here shows no menu is open
  // before the command, so the later true comes from the command.
  ASSERT_FALSE(juce::PopupMenu::dismissAllActiveMenus());

  w.HandleDesignVariationMenu(first, commands::kVariationModulateFilter);
  EXPECT_EQ(w.Session().design.current, first);
  EXPECT_EQ(HostPatch(), before);
  // Pumping messages before the check gives a menu opened through the message loop time to appear.
  // The second pump lets the dismissed menu close before the window leaves the desktop.
  test::PumpMessages(100);
  EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "no modulation menu opened";
  test::PumpMessages(50);
  w.removeFromDesktop();
}

TEST_F(WindowExploreTest, ConvertToSequenceShowsTheSequence) {
  auto& w = Open();
  io::PatchDocument document;
  // A negative index means no module was added, so the test stops there.
  const int arp = dsp::AddRhythmModule(document.patch.rhythm, true);
  ASSERT_GE(arp, 0);
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  const auto module = static_cast<std::size_t>(arp);
  dsp::ArpCapture capture = test::TwoStepCapture(w.Patch().rhythm.modules[module].id, 64);
  ASSERT_FALSE(w.Workspace().Navigation().State().sequence);
  // Converting the captured arpeggio must put the hosted patch in sequence mode and open the
  // sequence view.
  w.FinishArpConversion(module, capture, false);
  EXPECT_EQ(HostPatch().performance.mode, dsp::PerformanceMode::Sequence);
  EXPECT_TRUE(w.Workspace().Navigation().State().sequence);
  EXPECT_TRUE(w.Workspace().sequenceCanvas.isVisible());
}

}  // namespace
}  // namespace vantorel::desktop
