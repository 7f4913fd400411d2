// The window's side of the main board and the boxes, with the real processor (no display).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "desktop/board/board_files.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/control_changes.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using test::HostedProcessor;

constexpr dsp::ControlId kGain{0};
constexpr int kPinItem = 12;  // "Pin to Performance" in the control's menu

class WindowBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
  }
  dsp::Patch HostPatch() const { return host.processor->GetHostedSnapshot().session.patch; }
  // The peak of the last ten of `blocks` blocks, once any smoothing has settled.
  float SettledPeak(int blocks) {
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i) {
      const float block = host.Block();
      if (i >= blocks - 10) peak = std::max(peak, block);
    }
    return peak;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  HostedProcessor host;
  std::unique_ptr<MainComponent> window;
};

TEST_F(WindowBoardTest, AControlPinnedFromItsMenuPlaysFromTheBoard) {
  ASSERT_FALSE(window->Board().IsPinned(kGain));
  MainComponent::ModulationMenuContext context;
  window->BuildModulationMenu(kGain, context);
  window->HandleModulationMenu(context, kPinItem);
  ASSERT_TRUE(window->Board().IsPinned(kGain));
  // It shows in the perform area: a dial with room of its own on a board that fills the area.
  EXPECT_GT(window->Board().getWidth(), 0);
  EXPECT_TRUE(window->Board().isVisible());
  const auto& shown = window->Board().Controls()[0]->dial;
  EXPECT_TRUE(shown.isVisible());
  EXPECT_FALSE(shown.getBounds().isEmpty());

  host.Block(60);  // the note is held from here on
  const float loud = SettledPeak(30);
  ASSERT_GT(loud, 0.0f);
  auto& dial = window->Board().Controls()[0]->dial;
  dial.setValue(dial.getMinimum(), juce::sendNotificationSync);
  EXPECT_EQ(dsp::ReadControl(window->Patch(), kGain), static_cast<float>(dial.getMinimum()));
  EXPECT_EQ(dsp::ReadControl(HostPatch(), kGain), static_cast<float>(dial.getMinimum()));
  // The effects' tail rings on for a while after the gain closes.
  EXPECT_LT(SettledPeak(600), loud * 0.01f);
  // The pin outlives the window: the next one reads it from the board file.
  window.reset();
  window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
  EXPECT_TRUE(window->Board().IsPinned(kGain));
}

TEST_F(WindowBoardTest, RandomisingMarksTheChangedControlsOnTheBoard) {
  test::Click(window->RandomButton());
  const dsp::ControlChanges changes =
      dsp::ChangedControls(window->Session().current.a, window->Patch());
  ASSERT_FALSE(changes.ids.empty());
  for (const dsp::ControlId id : changes.ids) {
    if (dsp::DescriptorFor(id) == nullptr) continue;
    EXPECT_TRUE(window->Board().IsPinned(id)) << id;
    EXPECT_TRUE(window->Board().Changes().count(id) == 1) << id;
  }
}

TEST_F(WindowBoardTest, TheLayoutEditorsAddBoxMakesABox) {
  window->SetLayoutEditing(true);
  ASSERT_TRUE(window->Boxes().Boxes().empty());
  ASSERT_NE(window->LayoutEditor().onAddBox, nullptr);
  window->LayoutEditor().onAddBox();
  ASSERT_EQ(window->Boxes().Boxes().size(), 1u);
  EXPECT_EQ(window->Boxes().Boxes()[0]->name, "BOX 1");
  EXPECT_TRUE(window->Boxes().Boxes()[0]->board.IsLayoutEditing());
  window->SetLayoutEditing(false);
  EXPECT_FALSE(window->Board().IsLayoutEditing());
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// Finds a component of the window by its name, anywhere below it.
juce::Component* FindNamed(juce::Component& root, const juce::String& name) {
  if (root.getName() == name) return &root;
  for (auto* child : root.getChildren())
    if (auto* found = FindNamed(*child, name)) return found;
  return nullptr;
}

TEST_F(WindowBoardTest, ThePerformScreenIsTheWorkspaceWithNoPlaceholder) {
  window->setSize(1600, 1000);
  EXPECT_EQ(FindNamed(*window, "PERFORM WORKSPACE"), nullptr);
  PerformanceWorkspace& workspace = window->Workspace();
  EXPECT_TRUE(workspace.isVisible());
  EXPECT_GT(workspace.getWidth(), 1000);
  EXPECT_TRUE(workspace.outputMeter.isVisible());
  EXPECT_TRUE(workspace.arpsButton.isVisible());
  EXPECT_EQ(workspace.GetLayoutIdentityOwner(), window.get());

  // A workspace edit is published and comes back as the workspace's patch.
  const dsp::ControlId id{21};
  ASSERT_FALSE(window->Patch().lock.control[id]);
  workspace.board.onToggleLock(id);
  EXPECT_TRUE(window->Patch().lock.control[id]);
  EXPECT_TRUE(workspace.Patch().lock.control[id]);
  EXPECT_TRUE(HostPatch().lock.control[id]);

  // The source editor opens over the surface inside the window.
  test::Click(workspace.shellTabs[1]);
  EXPECT_TRUE(workspace.backdrop.isVisible());
  EXPECT_EQ(workspace.editorCaption.getText(), "MIX / ALL SOURCES");
  test::Click(workspace.closeButton);
  EXPECT_FALSE(workspace.backdrop.isVisible());

  // Your Controls shows the main board; arrange mode follows the window's.
  test::Click(workspace.yourControlsButton);
  EXPECT_TRUE(window->Board().isVisible());
  window->SetLayoutEditing(true);
  EXPECT_TRUE(workspace.LayoutEditing());
  EXPECT_EQ(workspace.arrangeButton.getButtonText(), "DONE");
  window->SetLayoutEditing(false);
  EXPECT_FALSE(workspace.LayoutEditing());

  // Escape closes whatever the workspace has open over its surface.
  test::Click(workspace.shellTabs[2]);
  ASSERT_TRUE(workspace.backdrop.isVisible());
  EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(workspace.backdrop.isVisible());
  EXPECT_FALSE(workspace.Navigation().State().yourControls);
  EXPECT_TRUE(workspace.outputMeter.isVisible());
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(WindowBoardTest, SizeGripsStayWithinTheirRanges) {
  window->setSize(1600, 1000);
  struct Case {
    const char* name;
    LayoutHandle& (MainComponent::*handle)();
    juce::Point<int> drag;
    int LayoutSizes::*size;
    int expected;
  };
  const Case cases[] = {
      {"browser right", &MainComponent::BrowserHandle, {400, 0}, &LayoutSizes::browserWidth, 480},
      {"browser left", &MainComponent::BrowserHandle, {-400, 0}, &LayoutSizes::browserWidth, 180},
      {"keys up", &MainComponent::KeyHeightHandle, {0, -1000}, &LayoutSizes::keyHeight, 480},
      {"keys down", &MainComponent::KeyHeightHandle, {0, 1000}, &LayoutSizes::keyHeight, 80},
      {"keys up a little", &MainComponent::KeyHeightHandle, {0, -20}, &LayoutSizes::keyHeight, 182},
      {"rows down",
       &MainComponent::InspectorHandle,
       {0, 1000},
       &LayoutSizes::inspectorRowHeight,
       300},
      {"rows up",
       &MainComponent::InspectorHandle,
       {0, -1000},
       &LayoutSizes::inspectorRowHeight,
       112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutHandle& grip = (window.get()->*c.handle)();
    window->ResetLayoutSizes();
    grip.onBegin();
    grip.onDrag(c.drag);
    EXPECT_EQ(window->Sizes().*c.size, c.expected);
    grip.onEnd();
  }
  // The grips show only in arrange mode, and the browser's only with the browser open.
  window->SetLayoutEditing(true);
  EXPECT_FALSE(window->BrowserHandle().isVisible());
  window->SetLayoutEditing(false);
  for (auto* grip :
       {&window->BrowserHandle(), &window->KeyHeightHandle(), &window->InspectorHandle()})
    EXPECT_FALSE(grip->isVisible());
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(WindowBoardTest, AddAllControlsKeepsAStepOnlyWhenItAddedSome) {
  PerformanceWorkspace& workspace = window->Workspace();
  ASSERT_TRUE(workspace.onAddAllControls);
  workspace.onAddAllControls();
  EXPECT_TRUE(window->StatusText().startsWith("RACKS / "));
  EXPECT_TRUE(window->StatusText().endsWith(" CONTROLS ADDED"));
  EXPECT_EQ(window->Session().undo.UndoLabel(), "Add all controls");
  EXPECT_FALSE(window->Board().Controls().empty());
  const std::size_t steps = window->Session().undo.Count();

  workspace.onAddAllControls();
  EXPECT_EQ(window->StatusText(), "RACKS / ALL CONTROLS ARE ALREADY AVAILABLE");
  window->timerCallback();
  EXPECT_EQ(window->Session().undo.Count(), steps);
}

TEST_F(WindowBoardTest, MovingALayersCutoffOrResonanceSwitchesOnThatLayersFilterOnly) {
  struct Case {
    int control;
    int layer;  // -1: no filter switches
  };
  const Case cases[] = {{89, 0},  {90, 0},  {100, 1}, {101, 1}, {111, 2},
                        {112, 2}, {212, 4}, {213, 4}, {0, -1},  {91, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    io::PatchDocument document;
    document.name = "FILTERS OFF";
    for (auto& layer : document.patch.mix.engine) layer.filter_enabled = false;
    ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));
    const dsp::Patch loaded = HostPatch();
    if (c.layer >= 0) {
      ASSERT_FALSE(loaded.mix.engine[static_cast<std::size_t>(c.layer)].filter_enabled);
    }
    const auto id = static_cast<dsp::ControlId>(c.control);
    const auto* descriptor = dsp::DescriptorFor(id);
    ASSERT_NE(descriptor, nullptr);
    const float value = (descriptor->minimum + descriptor->maximum) * 0.5f;
    // The workspace's mixer reports a moved control through its owner.
    window->Workspace().mixer.onControlChange(id, value);
    const dsp::Patch sounding = HostPatch();
    for (std::size_t s = 0; s < sounding.mix.engine.size(); ++s)
      EXPECT_EQ(sounding.mix.engine[s].filter_enabled,
                static_cast<int>(s) == c.layer || loaded.mix.engine[s].filter_enabled)
          << s;
    EXPECT_FLOAT_EQ(dsp::ReadControl(sounding, id), dsp::ReadControl(window->Patch(), id));
  }
}

TEST_F(WindowBoardTest, ALabelledWorkspaceEditIsOfferedAsAVariationToCompare) {
  io::PatchDocument document;
  document.name = "START";
  ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));
  window->CommitUndoCapture();
  ASSERT_EQ(window->MorphSlider().getValue(), 0.0);
  ASSERT_FALSE(window->Session().morphPreview);
  const dsp::Patch before = window->Patch();

  dsp::Patch edited = before;
  dsp::WriteControl(edited, kGain, 0.12f);
  window->Workspace().SubmitLabelled(edited, "Reset source");

  EXPECT_FLOAT_EQ(dsp::ReadControl(HostPatch(), kGain), 0.12f);
  EXPECT_TRUE(window->Session().morphPreview);
  EXPECT_EQ(window->MorphSlider().getTextFromValue(window->MorphSlider().getValue()),
            juce::String("VARIATION / A-B READY"));
  // At morph 0 a plain edit would rewrite A; a variation leaves both endpoints alone.
  EXPECT_EQ(window->Session().current.a, before);
  const auto& undo = window->Session().undo;
  ASSERT_FALSE(undo.entries.empty());
  EXPECT_EQ(undo.entries[undo.cursor].label, "Reset source");
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// A press at `from`, a drag to `to` in two steps and a release there, in window coordinates,
// delivered to the component the window's hit test finds under the press, as the display's
// mouse delivers them. Returns that component.
juce::Component* Gesture(MainComponent& w, juce::Point<int> from, juce::Point<int> to) {
  juce::Component* target = w.getComponentAt(from);
  if (target == nullptr) return nullptr;
  const auto source = juce::Desktop::getInstance().getMainMouseSource();
  const auto now = juce::Time::getCurrentTime();
  const auto down = target->getLocalPoint(&w, from).toFloat();
  const auto event = [&](juce::Point<int> at, juce::ModifierKeys mods, bool dragged) {
    return juce::MouseEvent(source, target->getLocalPoint(&w, at).toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, target,
                            target, now, down, now, 1, dragged);
  };
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  target->mouseDown(event(from, left, false));
  target->mouseDrag(event(from + (to - from) / 2, left, true));
  target->mouseDrag(event(to, left, true));
  target->mouseUp(event(to, {}, true));
  return target;
}

// The controls of a board file in file order, as (id, width, height).
std::vector<std::array<int, 3>> FileControls(const juce::File& file) {
  std::vector<std::array<int, 3>> out;
  for (const auto& item : board_files::ReadBoardText(file.loadFileAsString().toStdString()).items)
    if (item.tag == 'C') out.push_back({item.id, item.width, item.height});
  return out;
}

TEST_F(WindowBoardTest, ABoxArrangesItsControlsByDraggingInTheWindow) {
  window->setSize(1600, 1000);
  window->setVisible(true);  // hit tests answer only for a shown window
  PerformanceBoxes::Box* box = window->Boxes().AddBox({});
  ASSERT_NE(box, nullptr);
  PerformanceBoard& board = box->board;
  for (const int id : {9, 10, 11}) board.Pin(static_cast<dsp::ControlId>(id));
  // Room for the three controls and the section's grip without scrolling.
  box->fraction = {0.02f, 0.02f, 0.9f, 0.9f};
  window->Boxes().resized();
  window->SetLayoutEditing(true);  // what ARRANGE does
  ASSERT_TRUE(board.IsLayoutEditing());
  ElementLayoutEditor& editor = window->LayoutEditor();
  // The new box is the selection; the drags on its board leave the selection as it is.
  const std::set<std::string> selected = editor.SelectedKeys();
  juce::Component& canvas = board.GetCanvas();
  const auto inWindow = [&](juce::Point<int> onCanvas) {
    return window->getLocalPoint(&canvas, onCanvas);
  };
  const juce::File file = board.File();

  // The grip of the first control, dragged far up and right: the largest width, the least height.
  const juce::Rectangle<int> first = board.Controls()[0]->bounds;
  ASSERT_FALSE(first.isEmpty());
  const juce::Point<int> grip = inWindow(first.getBottomRight() - juce::Point<int>(4, 4));
  EXPECT_EQ(Gesture(*window, grip, grip + juce::Point<int>(1000, -1000)), &editor);
  using Row = std::array<int, 3>;
  EXPECT_EQ(FileControls(file), (std::vector<Row>{{9, 600, 112}, {10, 128, 148}, {11, 128, 148}}));
  EXPECT_TRUE(editor.adjustments.empty()) << "the tile was scaled as an element";

  // The first control dropped on the third: the two change places in the next save.
  const juce::Point<int> from = inWindow(board.Find(dsp::ControlId{9})->bounds.getCentre());
  const juce::Point<int> to = inWindow(board.Find(dsp::ControlId{11})->bounds.getCentre());
  EXPECT_EQ(Gesture(*window, from, to), &editor);
  EXPECT_EQ(FileControls(file), (std::vector<Row>{{11, 128, 148}, {10, 128, 148}, {9, 600, 112}}));
  EXPECT_TRUE(editor.adjustments.empty()) << "the tile was moved as an element";

  // The section's grip, dragged far left, narrows the section to its least width.
  ASSERT_EQ(board.PlacedSections().size(), 1u);
  const juce::Point<int> sectionGrip =
      inWindow(board.PlacedSections()[0].bounds.getBottomRight() - juce::Point<int>(2, 2));
  EXPECT_EQ(Gesture(*window, sectionGrip, sectionGrip - juce::Point<int>(5000, 0)), &editor);
  const auto sections = board_files::ReadBoardText(file.loadFileAsString().toStdString()).sections;
  ASSERT_EQ(sections.count(""), 1u);
  EXPECT_EQ(sections.at("").width, 120);
  EXPECT_TRUE(editor.adjustments.empty());
  EXPECT_EQ(editor.SelectedKeys(), selected);
}

TEST_F(WindowBoardTest, TheMainBoardAndSourceRacksArrangeAsElementsInTheWindow) {
  window->setSize(1600, 1000);
  window->setVisible(true);
  PerformanceWorkspace& workspace = window->Workspace();
  ElementLayoutEditor& editor = window->LayoutEditor();
  // A press on the middle of a board's first module panel selects it as an element, and the
  // board's own drag handling takes no part.
  const auto pressOnFirstModule = [&](PerformanceBoard& board, const char* which) {
    SCOPED_TRACE(which);
    ASSERT_FALSE(board.PlacedSections().empty());
    const PerformanceBoard::ModulePanel* panel =
        board.FindModulePanel(board.PlacedSections()[0].name);
    ASSERT_NE(panel, nullptr);
    const juce::Point<int> at = window->getLocalPoint(panel, panel->getLocalBounds().getCentre());
    editor.selection.clear();
    EXPECT_EQ(Gesture(*window, at, at), &editor);
    EXPECT_EQ(editor.arrangeTarget.getComponent(), nullptr);
    ASSERT_FALSE(editor.selection.empty());
    for (const auto& selected : editor.selection)
      EXPECT_TRUE(board.isParentOf(selected.getComponent()));
  };

  test::Click(workspace.yourControlsButton);
  for (const int id : {9, 10, 11}) window->Board().Pin(static_cast<dsp::ControlId>(id));
  window->SetLayoutEditing(true);
  pressOnFirstModule(window->Board(), "the main board");
  window->SetLayoutEditing(false);

  test::Click(workspace.yourControlsButton);
  // The subtractive source keeps its fixed layout; the additive one has a rack to arrange.
  workspace.wovenCanvas.onOpenSource(2);
  PerformanceBoard* rack = workspace.workbench.Rack();
  ASSERT_NE(rack, nullptr);
  window->SetLayoutEditing(true);
  ASSERT_TRUE(rack->IsLayoutEditing());
  for (const juce::Component* c = rack; c != window.get(); c = c->getParentComponent())
    ASSERT_TRUE(c != nullptr && c->isVisible()) << "the rack shows in the window";
  pressOnFirstModule(*rack, "the additive source rack");
}

}  // namespace
}  // namespace vantorel::desktop
