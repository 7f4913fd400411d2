/*
 * Drives a DesignLaunchpad through a fixture that holds a branching history and records every id
 * sent to onSelect and the last patch sent to onPatch. Buttons are pressed by calling their
 * onClick directly. The fixture's Recall plays the owner's part: it makes a node current and
 * passes the history back, which is what refreshes navigation state. The tests cover button
 * identities, callbacks, zoom and fit limits, tree navigation, source toggles, tempo handling,
 * layout arithmetic, the modulation matrix panel, view keeping across prunes, panning shared with
 * the mini map, and the rename and notes dialogs.
 */
#include "desktop/design/design_launchpad.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/design/design_test_support.h"
#include "desktop/design/weave_model.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

using synthetic::MouseAt;

// Calls the click handler without a mouse event; a button with no handler does nothing.
void Press(juce::Button& button) {
  if (button.onClick) button.onClick();
}

// A Hybrid patch with every active source weighted 0.5, so every source takes part.
dsp::Patch AllSources() {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  for (std::size_t s : dsp::kActiveSourceIndices)
    dsp::WriteControlUnchecked(patch, woven::WeightControl(s), 0.5f);
  return patch;
}

struct LaunchpadFixture : ::testing::Test {
  LaunchpadFixture() {
    history = test::BranchingHistory(24);
    pad.setBounds(0, 0, 1200, 720);
    pad.SetHistory(history);
    // Every selection request is appended, so tests can check both the count and the latest id.
    pad.onSelect = [this](std::uint64_t id) { selected.push_back(id); };
    // Keeps only the most recent patch; tests reset it to detect that no edit was sent.
    pad.onPatch = [this](const dsp::Patch& p) { edited = p; };
  }
  // What an owner does with a selection: make it current and hand the history back.
  void Recall(std::uint64_t id) {
    history.current = id;
    pad.SetHistory(history);
  }

  DesignHistory history;
  DesignLaunchpad pad;
  std::vector<std::uint64_t> selected;
  std::optional<dsp::Patch> edited;
};

TEST_F(LaunchpadFixture, ButtonsCarryTheirIdsAndTooltips) {
  EXPECT_EQ(pad.getComponentID(), "creative-design");
  // The property, cast to bool, marks the launchpad as owner of its layout background.
  EXPECT_TRUE(static_cast<bool>(pad.getProperties()["layoutBackgroundOwner"]));
  struct Case {
    juce::Button* button;
    const char* caption;
    const char* id;
  };
  const std::vector<Case> cases = {
      {&pad.RandomizeButton(), "Randomize", "design-randomize"},
      {&pad.MutateButton(), "Mutate", "design-mutate"},
      {&pad.PreviousButton(), "<", "design-previous"},
      {&pad.NextButton(), ">", "design-next"},
      {&pad.MatrixButton(), "MATRIX", "design-modulations"},
      {&pad.ExpressionButton(), "EXPRESSION", "design-expressions"},
      {&pad.FxButton(), "FX", "design-fx"},
      {&pad.NotesButton(), "NOTES", "design-notes"},
      {&pad.ArpButton(), "ARP", "design-arp"},
      {&pad.SeqButton(), "SEQ", "design-sequence"},
      {&pad.MixButton(), "MIX", "design-add-source"},
      {&pad.AddSourceButton(), "+ SOURCE", "design-new-source"},
      {&pad.ToolsToggle(), "TOOLS <", "design-tools-toggle"},
      {&pad.ZoomOutButton(), "-", "design-zoom-out"},
      {&pad.ZoomInButton(), "+", "design-zoom-in"},
      {&pad.FitButton(), "FIT", "design-fit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.button->getButtonText(), c.caption);
    EXPECT_EQ(c.button->getComponentID(), c.id);
    EXPECT_FALSE(c.button->getTooltip().isEmpty()) << c.id;
    // No button takes keyboard focus.
    EXPECT_FALSE(c.button->getWantsKeyboardFocus()) << c.id;
    EXPECT_TRUE(c.button->isVisible()) << c.id;
  }
  // Source buttons are addressed 0 to 3 but carry engine indices in their ids, and the fourth maps
  // to index 4, skipping 3.
  const std::vector<std::pair<const char*, const char*>> sources = {
      {"SUBTRACTIVE", "design-source-0"},
      {"FM", "design-source-1"},
      {"ADDITIVE", "design-source-2"},
      {"WAVETABLE", "design-source-4"}};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(pad.Source(i).getButtonText(), sources[i].first);
    EXPECT_EQ(pad.Source(i).getComponentID(), sources[i].second);
    // Source buttons, unlike the others, have no tooltip.
    EXPECT_TRUE(pad.Source(i).getTooltip().isEmpty());
  }
  EXPECT_EQ(pad.BpmField().getTextValueSuffix(), " BPM");
  EXPECT_EQ(pad.BpmField().getMinimum(), 30.0);
  EXPECT_EQ(pad.BpmField().getMaximum(), 300.0);
}

TEST_F(LaunchpadFixture, CallbacksFireFromTheirButtons) {
  std::vector<std::string> fired;
  pad.onRandomize = [&] { fired.push_back("randomize"); };
  pad.onMutate = [&] { fired.push_back("mutate"); };
  pad.onFx = [&] { fired.push_back("fx"); };
  pad.onArp = [&] { fired.push_back("arp"); };
  pad.onSeq = [&] { fired.push_back("seq"); };
  pad.onMix = [&] { fired.push_back("mix"); };
  pad.onAddSource = [&] { fired.push_back("add"); };
  pad.onSource = [&](std::size_t s) { fired.push_back("source" + std::to_string(s)); };
  for (juce::Button* b : std::initializer_list<juce::Button*>{
           &pad.RandomizeButton(), &pad.MutateButton(), &pad.FxButton(), &pad.ArpButton(),
           &pad.SeqButton(), &pad.MixButton(), &pad.AddSourceButton(), &pad.Source(3)})
    Press(*b);
  // Pressing Source(3) reports engine 4, matching its component id.
  EXPECT_EQ(fired, (std::vector<std::string>{"randomize", "mutate", "fx", "arp", "seq", "mix",
                                             "add", "source4"}));
}

TEST_F(LaunchpadFixture, ZoomStepsStopAtTheirLimits) {
  EXPECT_EQ(pad.ZoomText(), "100%");
  // From 100%, four zoom-in steps reach 244% and the fifth is clamped to the 2.5 maximum; further
  // presses leave both the pad and canvas zoom at 2.5.
  for (int i = 0; i < 4; ++i) Press(pad.ZoomInButton());
  EXPECT_EQ(pad.ZoomText(), "244%");
  Press(pad.ZoomInButton());
  EXPECT_EQ(pad.Zoom(), 2.5f);
  EXPECT_EQ(pad.ZoomText(), "250%");
  Press(pad.ZoomInButton());
  EXPECT_EQ(pad.Zoom(), 2.5f);
  EXPECT_EQ(pad.Canvas().Zoom(), 2.5f);
  // Forty zoom-out steps are more than enough to reach the 0.02 floor from 2.5.
  for (int i = 0; i < 40; ++i) Press(pad.ZoomOutButton());
  EXPECT_EQ(pad.Zoom(), 0.02f);
  EXPECT_EQ(pad.ZoomText(), "2%");
}

TEST_F(LaunchpadFixture, FitShowsEverythingOrStaysAtOne) {
  Press(pad.ZoomInButton());
  Press(pad.FitButton());
  // Fit zooms out until the whole world fits, resets the pan and makes the visible fraction 1 on
  // both axes.
  EXPECT_LT(pad.Zoom(), 1.0f);
  EXPECT_EQ(pad.Pan(), juce::Point<float>());
  EXPECT_EQ(pad.Canvas().VisibleFraction(), juce::Point<float>(1.0f, 1.0f));

  DesignHistory single;
  single.Reset("one", design::Preview(dsp::Patch{}));
  pad.SetHistory(single);
  // The canvas needs a graph area of 540 x 88, so a canvas of 608 x 162.
  pad.setSize(608 + 184, 162 + 188);
  // The pad adds 184 px across and 188 px down around the canvas.
  ASSERT_EQ(pad.Canvas().getWidth(), 608);
  ASSERT_EQ(pad.Canvas().getHeight(), 162);
  // At exactly the needed width, fit stays at 1 rather than zooming in; one pixel narrower, it
  // must zoom below 1.
  Press(pad.FitButton());
  EXPECT_EQ(pad.Zoom(), 1.0f);
  pad.setSize(607 + 184, 162 + 188);
  Press(pad.FitButton());
  EXPECT_LT(pad.Zoom(), 1.0f);
}

TEST_F(LaunchpadFixture, NavigationFollowsTheTree) {
  const std::uint64_t root = history.nodes.front().id;
  // The root has no parent, so previous is off; next is on because the root has children.
  Recall(root);
  EXPECT_FALSE(pad.PreviousButton().isEnabled());
  EXPECT_TRUE(pad.NextButton().isEnabled());
  Press(pad.NextButton());
  ASSERT_EQ(selected.size(), 1u);
  // The newest child of the root.
  std::uint64_t newest = 0;
  // Nodes are in creation order, so the last child of root found is the newest.
  for (const auto& node : history.nodes)
    if (node.parent == root) newest = node.id;
  EXPECT_EQ(selected.back(), newest);
  // Recall is needed before the buttons reflect the new current node.
  Recall(newest);
  EXPECT_TRUE(pad.PreviousButton().isEnabled());
  Press(pad.PreviousButton());
  // Previous goes to the parent.
  EXPECT_EQ(selected.back(), root);

  // A leaf has no next; after a prune that made a node a root, there is no previous either.
  const std::uint64_t leaf = history.nodes.back().id;
  Recall(leaf);
  EXPECT_FALSE(pad.NextButton().isEnabled());
  const std::uint64_t orphan = history.nodes[1].id;
  // Erasing the root, as a prune would, leaves nodes[1] with a parent id that no longer exists.
  history.nodes.erase(history.nodes.begin());
  Recall(orphan);
  EXPECT_FALSE(pad.PreviousButton().isEnabled());
}

TEST_F(LaunchpadFixture, SourcesAndAddSourceFollowThePatch) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Fm;
  // Engine 1 is switched off in an FM patch, while source 1 is the selected one.
  patch.mix.engine[1].enabled = false;
  pad.SetPatch(patch, 1);
  EXPECT_TRUE(pad.AddSourceButton().isEnabled());
  // Selection and toggle state are separate: the selected source is marked even though its engine
  // is off, and its toggle stays off.
  EXPECT_FALSE(pad.Source(1).getToggleState());
  EXPECT_TRUE(pad.Source(1).selected);
  EXPECT_FALSE(pad.Source(0).selected);
  EXPECT_FALSE(pad.Source(0).getToggleState());
  // All four stay clickable whatever the patch holds.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(pad.Source(i).isEnabled());

  dsp::Patch all = AllSources();
  pad.SetPatch(all, 4);
  // With every source taking part, there is none left to add.
  EXPECT_FALSE(pad.AddSourceButton().isEnabled());
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(pad.Source(i).getToggleState());
  // Selected index 4 marks the fourth button, Source(3).
  EXPECT_TRUE(pad.Source(3).selected);
  // A selected source that does not take part is not marked.
  pad.SetPatch(patch, 2);
  EXPECT_FALSE(pad.Source(2).selected);
}

TEST_F(LaunchpadFixture, TheBpmFieldFollowsHostOrPatch) {
  dsp::Patch patch;
  patch.performance.bpm = 96.0f;
  pad.SetPatch(patch, 0);
  EXPECT_EQ(pad.BpmField().getValue(), 96.0);
  EXPECT_TRUE(pad.BpmField().isEnabled());
  // A synchronous value change sends a copy of the patch with the new tempo through onPatch.
  pad.BpmField().setValue(140.0, juce::sendNotificationSync);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->performance.bpm, 140.0f);

  edited.reset();
  // A positive host tempo takes over: the field shows it and is disabled, later patch tempos are
  // ignored, and edits are not passed on.
  pad.SetHostTempo(120.0);
  EXPECT_EQ(pad.BpmField().getValue(), 120.0);
  EXPECT_FALSE(pad.BpmField().isEnabled());
  EXPECT_EQ(pad.BpmField().getTextFromValue(120.0), "120 BPM");
  patch.performance.bpm = 80.0f;
  pad.SetPatch(patch, 0);
  EXPECT_EQ(pad.BpmField().getValue(), 120.0);
  pad.BpmField().setValue(150.0, juce::sendNotificationSync);
  EXPECT_FALSE(edited.has_value());
  // Zero releases host control, and the field returns to the last patch tempo, 80.
  pad.SetHostTempo(0.0);
  EXPECT_EQ(pad.BpmField().getValue(), 80.0);
}

TEST_F(LaunchpadFixture, LayoutAtTheCaptionThresholdAndWithToolsCollapsed) {
  // At 1051 px wide the four source buttons, each counted with an 8 px gap, take 103 px less in
  // total than at 1050, and the first one starts at 120, which is 12 + 104 + 4.
  pad.setSize(1050, 700);
  int total1050 = 0;
  for (std::size_t i = 0; i < 4; ++i) total1050 += pad.Source(i).getWidth() + 8;
  pad.setSize(1051, 700);
  int total1051 = 0;
  for (std::size_t i = 0; i < 4; ++i) total1051 += pad.Source(i).getWidth() + 8;
  EXPECT_EQ(total1050 - total1051, 104 - 1);
  EXPECT_EQ(pad.Source(0).getX(), 12 + 104 + 4);

  const int canvasWidth = pad.Canvas().getWidth();
  // Collapsing the tools hides the tool buttons, flips the caption to TOOLS > and gives the canvas
  // 80 px more width.
  Press(pad.ToolsToggle());
  EXPECT_FALSE(pad.ToolsExpanded());
  EXPECT_EQ(pad.ToolsToggle().getButtonText(), "TOOLS >");
  EXPECT_FALSE(pad.ArpButton().isVisible());
  EXPECT_EQ(pad.Canvas().getWidth(), canvasWidth + 80);
  pad.SetToolsExpanded(true);
  EXPECT_EQ(pad.ToolsToggle().getButtonText(), "TOOLS <");
  EXPECT_TRUE(pad.SeqButton().isVisible());

  // Rails: three 76 px tools from y = 20 with room to spare.
  EXPECT_EQ(pad.MatrixButton().getBounds(), juce::Rectangle<int>(15, 20, 62, 76));
  // Each tool after the first starts 12 px below the one before: 20 + 76 + 12 = 108, then 108 + 76
  // + 12 = 196.
  EXPECT_EQ(pad.ExpressionButton().getY(), 108);
  EXPECT_EQ(pad.NotesButton().getY(), 196);
  EXPECT_EQ(pad.Canvas().getY(), 76);
  // The canvas starts 76 px down and is 512 px tall, 188 px less than the pad, the same vertical
  // margin the fit test relies on.
  EXPECT_EQ(pad.Canvas().getHeight(), 700 - 124 - 64);
  // HintWidth gives 168 for 500 in an 800 px pad and 308 for 700 in a 1200 px pad; with 300 in
  // 1300 it yields 0.
  EXPECT_EQ(DesignLaunchpad::HintWidth(500, 800), 500 - 324 - 8);
  EXPECT_EQ(DesignLaunchpad::HintWidth(700, 1200), 700 - 200 - 184 - 8);
  EXPECT_EQ(DesignLaunchpad::HintWidth(300, 1300), 0);
}

TEST_F(LaunchpadFixture, ExpressionClosesTheMatrixFirst) {
  ModulationMatrix& matrix = pad.Matrix();
  EXPECT_EQ(matrix.getComponentID(), "design-matrix-panel");
  // The matrix panel is a child of the launchpad itself and stays hidden until asked for.
  EXPECT_EQ(matrix.getParentComponent(), &pad);
  EXPECT_FALSE(matrix.isVisible());
  Press(pad.MatrixButton());
  EXPECT_TRUE(pad.MatrixShown());
  EXPECT_TRUE(pad.MatrixButton().getToggleState());
  EXPECT_TRUE(matrix.isVisible());
  // When opened, the panel sits 8 px in from the canvas's top-left corner.
  EXPECT_EQ(matrix.getPosition(), pad.Canvas().getPosition().translated(8, 8));
  bool shownWhenAsked = true;
  // Captures the matrix state when the request arrives, so the check proves the matrix was closed
  // before onExpression ran.
  pad.onExpression = [&] { shownWhenAsked = pad.MatrixShown() || matrix.isVisible(); };
  Press(pad.ExpressionButton());
  EXPECT_FALSE(shownWhenAsked);
  EXPECT_FALSE(pad.MatrixButton().getToggleState());
  EXPECT_FALSE(matrix.isVisible());
}

TEST_F(LaunchpadFixture, TheMatrixOpensFullOverTheCanvasAndItsEditsGoUp) {
  ModulationMatrix& matrix = pad.Matrix();
  // Compact mode is set first to show that opening through ShowMatrix turns it off.
  matrix.SetCompact(true);
  pad.ShowMatrix(true);
  EXPECT_FALSE(matrix.IsCompact());
  EXPECT_TRUE(matrix.isVisible());
  // At most 840 x 400 over the canvas, never wider than the centre allows.
  EXPECT_EQ(matrix.getWidth(), std::min(pad.Canvas().getWidth(), 856) - 16);
  EXPECT_EQ(matrix.getHeight(), std::min(720 - pad.Canvas().getY(), 416) - 16);
  // The panel is the last child, so it is drawn over the canvas and the other children.
  EXPECT_EQ(pad.getIndexOfChildComponent(&matrix), pad.getNumChildComponents() - 1);

  // The matrix works on the launchpad's copy of the patch and hands every edit up.
  dsp::Patch patch = AllSources();
  pad.SetPatch(patch, 1);
  // The matrix receives the same patch that was passed to SetPatch.
  EXPECT_EQ(matrix.Patch(), patch);
  const int before = matrix.AssignedCount();
  // Adding a route reports the whole patch upward, with exactly one more assigned route than
  // before.
  Press(matrix.AddButton());
  ASSERT_TRUE(edited.has_value());
  int assigned = 0;
  for (const dsp::ModRoute& route : edited->mod.route) assigned += route.Assigned() ? 1 : 0;
  EXPECT_EQ(assigned, before + 1);
  EXPECT_NE(*edited, patch);

  // Asking for an expression on a route reaches the owner's expression request.
  int asked = 0;
  pad.onExpression = [&] { ++asked; };
  ASSERT_TRUE(matrix.onEditExpression);
  matrix.onEditExpression(0);
  EXPECT_EQ(asked, 1);

  pad.ShowMatrix(false);
  EXPECT_FALSE(matrix.isVisible());
  // Hiding the panel also shrinks its bounds to empty.
  EXPECT_TRUE(matrix.getBounds().isEmpty());
}

TEST_F(LaunchpadFixture, PrunesKeepTheViewAndResetsRestoreIt) {
  // Asking for 140 nodes leaves 128, so the history keeps at most that many; each further Append
  // drops the oldest node, as the front-id check confirms.
  DesignHistory full = test::BranchingHistory(140, 5);
  ASSERT_EQ(full.nodes.size(), 128u);
  pad.SetHistory(full);
  Press(pad.ZoomInButton());
  Press(pad.ZoomInButton());
  const float zoom = pad.Zoom();
  ASSERT_NE(zoom, 1.0f);
  for (int i = 0; i < 5; ++i) {
    const std::uint64_t first = full.nodes.front().id;
    full.Append(test::Numbered("more", i), "Mutate", design::Preview(dsp::Patch{}), false);
    ASSERT_NE(full.nodes.front().id, first);
    // Each prune hands over a history with a new front node, yet the zoom carries over.
    pad.SetHistory(full);
    EXPECT_EQ(pad.Zoom(), zoom) << i;
  }
  // A reset starts a new tree, and the view returns to zoom 1 and zero pan.
  full.Reset("fresh", design::Preview(dsp::Patch{}));
  pad.SetHistory(full);
  EXPECT_EQ(pad.Zoom(), 1.0f);
  EXPECT_EQ(pad.Pan(), juce::Point<float>());

  Press(pad.ZoomInButton());
  // ResetView does the same on demand.
  pad.ResetView();
  EXPECT_EQ(pad.Zoom(), 1.0f);
}

TEST_F(LaunchpadFixture, CanvasAndMapPanTogether) {
  // Five zoom-in steps go far enough that the map shows only part of the world across.
  for (int i = 0; i < 5; ++i) Press(pad.ZoomInButton());
  DesignMiniMap& map = pad.MiniMap();
  const juce::Point<float> visible = map.VisibleFraction();
  ASSERT_LT(visible.x, 1.0f);
  // A press 10 px from the map's right edge, at its inner right bound, pans fully right on both
  // the pad and the canvas.
  map.mouseDown(MouseAt(map, {static_cast<float>(map.getWidth()) - 10.0f, 10.0f}));
  EXPECT_EQ(pad.Pan().x, 1.0f);
  EXPECT_EQ(pad.Canvas().PanX(), 1.0f);

  // Dragging empty canvas space pans back and the map follows.
  DesignSoundCanvas& canvas = pad.Canvas();
  // A point near the left of the graph area where no node sits, as the Hit check confirms, so the
  // press starts a pan rather than a selection.
  const juce::Point<float> start{canvas.GraphBounds().getX() + 3.0f, 26.0f};
  ASSERT_EQ(canvas.Hit(start), 0u);
  canvas.mouseDown(MouseAt(canvas, start));
  canvas.mouseDrag(MouseAt(canvas, start.translated(40.0f, 0.0f)));
  // Dragging right by 40 px moves the view back, so the pan drops below 1; the canvas and the pad
  // agree exactly.
  canvas.mouseUp(MouseAt(canvas, start, {}));
  EXPECT_LT(pad.Pan().x, 1.0f);
  EXPECT_EQ(canvas.PanX(), pad.Pan().x);
  // The map mark starts at the 10 px inset and travels over the unseen share of the inset width,
  // scaled by the pan.
  EXPECT_FLOAT_EQ(map.ViewMark().getX(),
                  10.0f + (1.0f - visible.x) * pad.Pan().x * (map.getWidth() - 20.0f));

  // Clicking a node recalls it through onSelect.
  const std::uint64_t id = history.nodes[3].id;
  // Fitting first ensures that the chosen node is on screen.
  pad.FitButton().onClick();
  canvas.mouseDown(MouseAt(canvas, canvas.NodePosition(id)));
  EXPECT_EQ(selected.back(), id);
}

// Opens the real modal editor, so it runs on a display.
TEST_F(LaunchpadFixture, DisplayDoubleClickRenamesTheNodeCurrentThen) {
  // Holds the id, text and notes flag of the one save.
  std::optional<std::tuple<std::uint64_t, std::string, bool>> saved;
  pad.onEditText = [&](std::uint64_t id, const std::string& text, bool notes) {
    saved.emplace(id, text, notes);
  };
  // Recalls on selection, so the current node changes before the dialog opens.
  pad.onSelect = [this](std::uint64_t id) { Recall(id); };
  DesignSoundCanvas& canvas = pad.Canvas();
  pad.FitButton().onClick();
  const std::uint64_t id = history.nodes[2].id;
  canvas.mouseDoubleClick(MouseAt(canvas, canvas.NodePosition(id)));
  // Double-clicking selects the node first.
  EXPECT_EQ(history.current, id);
  // The dialog is modal, so it is found as the current modal component.
  auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getName(), "Rename variation");
  ASSERT_NE(box->getTextEditor("text"), nullptr);
  EXPECT_EQ(box->getTextEditorContents("text"), juce::String(history.Find(id)->label));
  // The text is only spaces, so the saved text is trimmed to empty.
  box->getTextEditor("text")->setText("   ");
  box->exitModalState(1);
  // The dialog's result is handled through the message queue, so the queue must be pumped before
  // checking.
  synthetic::DeliverPendingMessages();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(std::get<0>(*saved), id);
  EXPECT_EQ(std::get<1>(*saved), "");
  // False means the label, not the notes, was edited.
  EXPECT_FALSE(std::get<2>(*saved));

  saved.reset();
  history.Find(id)->notes = "bright pad";
  // The notes dialog opens for the current node, filled with its notes.
  Press(pad.NotesButton());
  box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getName(), "Variation notes");
  EXPECT_EQ(box->getTextEditorContents("text"), "bright pad");
  box->getTextEditor("text")->setText("  darker  ");
  // Exit code 0 cancels, so nothing is saved.
  box->exitModalState(0);
  synthetic::DeliverPendingMessages();
  EXPECT_FALSE(saved.has_value());
}

}  // namespace
}  // namespace vantorel::desktop
