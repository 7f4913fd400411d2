// The design launchpad's modulation matrix through the main window with the real processor: the
// "Connections" command, matrix edits reaching the sound, and Escape closing the design editors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/design/design_launchpad.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/test_control_ids.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"

namespace vantorel::desktop {
namespace {

using test::HostedProcessor;

using test::kResonance;
constexpr int kConnectionsItem = 13;
constexpr int kLfo1Item = 2;
constexpr int kVelocityItem = 4;

class WindowDesignMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    window->setSize(1600, 1000);
    // The workspace that shows the launchpad wires it when the window is built; without one
    // the test's own launchpad stands in.
    launchpad = window->DesignPad();
    if (launchpad == nullptr) {
      own = std::make_unique<DesignLaunchpad>();
      own->setBounds(0, 0, 1200, 800);
      window->AttachDesignLaunchpad(*own);
      launchpad = own.get();
    }
    ASSERT_EQ(window->DesignPad(), launchpad);
  }
  void TearDown() override { window.reset(); }

  MainComponent::ModulationMenuContext MenuFor(dsp::ControlId control) {
    MainComponent::ModulationMenuContext context;
    window->BuildModulationMenu(control, context);
    return context;
  }
  // The window's sound hands itself to the launchpad as the workspace does.
  void Present() { launchpad->SetPatch(window->Patch(), 0); }
  dsp::Patch HostPatch() const { return host.processor->GetHostedSnapshot().session.patch; }
  std::string LastUndoLabel() const {
    const auto& undo = window->Session().undo;
    return undo.entries.empty() ? std::string() : undo.entries[undo.cursor].label;
  }
  static int RoutesTo(const dsp::Patch& patch, dsp::ControlId control) {
    int count = 0;
    for (const dsp::ModRoute& route : patch.mod.route)
      count += route.Assigned() && route.destination == control ? 1 : 0;
    return count;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  HostedProcessor host;
  std::unique_ptr<DesignLaunchpad> own;
  std::unique_ptr<MainComponent> window;
  DesignLaunchpad* launchpad = nullptr;
};

TEST_F(WindowDesignMatrixTest, ConnectionsOpensTheMatrixOnTheControlsRows) {
  // Two more routes to the resonance and one to another control, which the focus must hide.
  const int before = RoutesTo(window->Patch(), kResonance);
  window->HandleModulationMenu(MenuFor(kResonance), kLfo1Item);
  window->HandleModulationMenu(MenuFor(kResonance), kVelocityItem);
  const dsp::ControlId other{9};
  window->HandleModulationMenu(MenuFor(other), kLfo1Item);
  ASSERT_EQ(RoutesTo(window->Patch(), kResonance), before + 2);
  ASSERT_GE(RoutesTo(window->Patch(), other), 1);
  ModulationMatrix& matrix = launchpad->Matrix();
  ASSERT_FALSE(launchpad->MatrixShown());

  window->HandleModulationMenu(MenuFor(kResonance), kConnectionsItem);
  EXPECT_TRUE(window->DesignButton().getToggleState());
  EXPECT_FALSE(window->Workspace().Navigation().State().editorOpen);
  EXPECT_TRUE(launchpad->MatrixShown());
  EXPECT_TRUE(launchpad->MatrixButton().getToggleState());
  EXPECT_TRUE(matrix.isVisible());
  EXPECT_FALSE(matrix.IsCompact());
  EXPECT_TRUE(matrix.FocusActive());
  EXPECT_EQ(matrix.Search().getText(), ControlName(window->Patch(), kResonance));
  ASSERT_EQ(matrix.Rows().size(), static_cast<std::size_t>(before + 2));
  for (int slot : matrix.Rows())
    EXPECT_EQ(window->Patch().mod.route[static_cast<std::size_t>(slot)].destination, kResonance);
  ASSERT_GE(matrix.SelectedSlot(), 0);
  EXPECT_EQ(window->Patch().mod.route[static_cast<std::size_t>(matrix.SelectedSlot())].destination,
            kResonance);

  // A control without routes: an empty list whose add button targets it.
  const dsp::ControlId bare{11};
  ASSERT_EQ(RoutesTo(window->Patch(), bare), 0);
  window->HandleModulationMenu(MenuFor(bare), kConnectionsItem);
  EXPECT_TRUE(matrix.Rows().empty());
  EXPECT_EQ(matrix.SelectedSlot(), -1);
  test::Click(matrix.AddButton());
  EXPECT_EQ(RoutesTo(window->Patch(), bare), 1);
}

TEST_F(WindowDesignMatrixTest, MatrixEditsReachTheSoundAsUndoSteps) {
  const int before = RoutesTo(window->Patch(), kResonance);
  window->HandleModulationMenu(MenuFor(kResonance), kLfo1Item);
  Present();
  window->HandleModulationMenu(MenuFor(kResonance), kConnectionsItem);
  ModulationMatrix& matrix = launchpad->Matrix();
  const int slot = matrix.SelectedSlot();
  ASSERT_GE(slot, 0);
  const auto index = static_cast<std::size_t>(slot);
  ASSERT_TRUE(window->Patch().mod.route[index].enabled);

  // A labelled edit: bypass becomes its own undo step and reaches the processor.
  matrix.ToggleBypass(slot);
  EXPECT_FALSE(window->Patch().mod.route[index].enabled);
  EXPECT_FALSE(HostPatch().mod.route[index].enabled);
  EXPECT_EQ(LastUndoLabel(), "Bypass modulation connection");

  // An unlabelled edit: adding a connection to the focused control.
  test::Click(matrix.AddButton());
  EXPECT_EQ(RoutesTo(window->Patch(), kResonance), before + 2);
  EXPECT_EQ(RoutesTo(HostPatch(), kResonance), before + 2);

  // The expression button of a plain route starts an expression on its target.
  ASSERT_TRUE(matrix.onEditExpression);
  matrix.onEditExpression(index);
  EXPECT_EQ(window->ExpressionEditState().control, kResonance);
}

TEST_F(WindowDesignMatrixTest, EscapeClosesTheDesignEditorsAndTheExpressionEdit) {
  window->HandleModulationMenu(MenuFor(kResonance), kLfo1Item);
  std::size_t slot = 0;
  while (slot < dsp::kModRouteCount && window->Patch().mod.route[slot].destination != kResonance)
    ++slot;
  ASSERT_LT(slot, dsp::kModRouteCount);
  window->ExpressionForRoute(slot);
  ASSERT_EQ(window->ExpressionEditState().control, kResonance);
  WorkspaceNavigation& navigation = window->Workspace().Navigation();
  navigation.ShowSequence();
  ASSERT_TRUE(navigation.State().sequence);
  EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(navigation.State().sequence);
  EXPECT_FALSE(navigation.State().rhythm);
  EXPECT_FALSE(navigation.State().yourControls);
  EXPECT_FALSE(navigation.State().editorOpen);
  EXPECT_EQ(window->ExpressionEditState().control, dsp::kNoControl);
  EXPECT_FALSE(window->Expression().isVisible());

  navigation.ShowYourControls(false);
  ASSERT_TRUE(navigation.State().yourControls);
  EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(navigation.State().yourControls);
}

}  // namespace
}  // namespace vantorel::desktop
