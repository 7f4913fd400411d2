// The design workspace's expression picker: what it offers, and its road through the real window
// from the design view's EXPRESSION tool to an expression route in the host's session.
#include "desktop/window/main_component_pickers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "desktop/design/design_launchpad.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/synthetic_events.h"
#include "desktop/test_control_ids.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using test::kResonance;

// Groups are sorted by category, and items within a group by id. Each item id is a control id plus
// one, so no control gets id 0. Each learnable control appears exactly once, under the group
// ComponentFor names and with its ControlName as text.
TEST(ExpressionPicker, OffersEveryLearnableControlOnceUnderItsComponent) {
  const dsp::Patch patch{};
  const auto groups = pickers::ExpressionPickerGroups(patch);
  ASSERT_FALSE(groups.empty());
  std::set<int> offered;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE(groups[g].category);
    if (g > 0) {
      EXPECT_LT(groups[g - 1].category, groups[g].category);
    }
    ASSERT_FALSE(groups[g].items.empty());
    for (std::size_t i = 0; i < groups[g].items.size(); ++i) {
      const pickers::PickerItem& item = groups[g].items[i];
      if (i > 0) {
        EXPECT_LT(groups[g].items[i - 1].id, item.id);
      }
      const auto control = static_cast<dsp::ControlId>(item.id - 1);
      // insert returning false means a control was offered twice.
      EXPECT_TRUE(offered.insert(item.id - 1).second) << item.id;
      const std::string_view component = creative::ComponentFor(control);
      EXPECT_EQ(groups[g].category, juce::String(std::string(component)));
      EXPECT_EQ(item.text, ControlName(patch, control));
    }
  }
  std::set<int> learnable;
  // Builds the expected set from the descriptor table: every id below kNoControl whose descriptor
  // is learnable.
  for (int id = 0; id < static_cast<int>(dsp::kNoControl); ++id)
    if (const auto* d = dsp::DescriptorFor(static_cast<dsp::ControlId>(id)); d && d->learnable)
      learnable.insert(id);
  EXPECT_EQ(offered, learnable);
  // The relative macros drive other controls; an expression never drives them.
  for (int macro = dsp::kControlMacro1; macro < dsp::kControlMacro1 + 8; ++macro)
    EXPECT_EQ(offered.count(macro), 0u) << macro;
}

TEST(ExpressionPicker, MarksAControlWhoseExpressionAlreadyExists) {
  dsp::Patch patch{};
  // A source and a destination are enough for HasExpression to see an expression on resonance.
  dsp::ModRoute& route = patch.mod.route[3];
  route.source = dsp::ModSourceKind::Expression;
  route.destination = kResonance;
  ASSERT_TRUE(HasExpression(patch, kResonance));
  int marked = 0;
  for (const auto& group : pickers::ExpressionPickerGroups(patch))
    for (const auto& item : group.items) {
      // Only the control that already has an expression carries the edit suffix, appended to its
      // plain name; exactly one item is marked.
      const bool edits = item.text.endsWith(pickers::kEditExistingSuffix);
      marked += edits ? 1 : 0;
      EXPECT_EQ(edits, item.id - 1 == static_cast<int>(kResonance)) << item.text;
      if (edits) {
        EXPECT_EQ(item.text,
                  ControlName(patch, kResonance) + juce::String(pickers::kEditExistingSuffix));
      }
    }
  EXPECT_EQ(marked, 1);
}

TEST(ExpressionPicker, ResultsOutsideTheMenuChooseNothing) {
  struct Case {
    int result;
    dsp::ControlId control;
  };
  // Results 1 to 226 map to control result - 1. Zero, negative values and 227 choose kNoControl.
  const Case cases[] = {{0, dsp::kNoControl}, {-4, dsp::kNoControl},      {1, dsp::ControlId{0}},
                        {11, kResonance},     {226, dsp::ControlId{225}}, {227, dsp::kNoControl}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(pickers::ExpressionPickerControl(c.result), c.control);
  }
}

class ExpressionPickerWindowTest : public ::testing::Test {
 protected:
  MainComponent& Open() {
    // The window runs on the hosted processor's audio, so edits it applies reach the host's
    // session snapshot.
    window = std::make_unique<MainComponent>(&host.processor->Audio(), host.processor.get());
    window->setSize(1600, 1000);
    return *window;
  }
  // Counts only assigned expression routes on the control, so an applied edit must add exactly
  // one.
  int ExpressionRoutesOn(const dsp::Patch& patch, dsp::ControlId control) const {
    int count = 0;
    for (const dsp::ModRoute& route : patch.mod.route)
      count += route.Assigned() && route.source == dsp::ModSourceKind::Expression &&
               route.destination == control;
    return count;
  }
  // The pop-up menus on screen, newest last.
  static std::vector<juce::Component*> Menus() {
    std::vector<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();
    // Pop-up menus are found among desktop components by their "menu" name.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
      if (juce::Component* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu")
        menus.push_back(c);
    return menus;
  }

  // Declared first, so it is destroyed last, after the window and the host have been torn down.
  juce::ScopedJuceInitialiser_GUI juce_;
  test::HostedProcessor host;
  std::unique_ptr<MainComponent> window;
};

TEST_F(ExpressionPickerWindowTest, APickedResultOpensTheExpressionEditOnThatControl) {
  auto& w = Open();
  // Result 0 chooses nothing, so no expression edit opens. Result id + 1 opens the edit on that
  // control.
  w.PickExpressionTarget(0);
  EXPECT_EQ(w.ExpressionEditState().control, dsp::kNoControl);
  w.PickExpressionTarget(static_cast<int>(kResonance) + 1);
  ASSERT_EQ(w.ExpressionEditState().control, kResonance);
  EXPECT_TRUE(w.Expression().isVisible());
  w.Expression().SetDraftText("x*0.5", true);
  w.Expression().ApplyButton().onClick();
  EXPECT_EQ(ExpressionRoutesOn(host.processor->GetHostedSnapshot().session.patch, kResonance), 1);
}

// Drives the real window on screen. The EXPRESSION tool must open one menu. Down and right open a
// component's sub-menu, giving two menus, and return picks the control under the keys and closes
// every menu.
TEST_F(ExpressionPickerWindowTest, DisplayTheDesignViewsExpressionToolPicksAControlToDrive) {
  test::PrepareBareDisplay();
  auto& w = Open();
  w.addToDesktop(0);
  w.setVisible(true);
  test::PumpMessages(100);
  w.DesignButton().onClick();
  DesignLaunchpad* launchpad = w.DesignPad();
  ASSERT_NE(launchpad, nullptr);
  ASSERT_TRUE(launchpad->isShowing());

  launchpad->ExpressionButton().onClick();
  test::PumpMessages(150);
  auto menus = Menus();
  ASSERT_EQ(menus.size(), 1u) << "EXPRESSION opens no picker";
  // Down to a component's sub-menu, open it and take the control the keys land on.
  menus.back()->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
  menus.back()->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
  test::PumpMessages(150);
  menus = Menus();
  ASSERT_EQ(menus.size(), 2u);
  menus.back()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
  test::PumpMessages(150);
  EXPECT_TRUE(Menus().empty());

  // The key path does not fix which control is chosen, so the test takes whatever the edit opened
  // on and checks that it is learnable.
  const dsp::ControlId expected = w.ExpressionEditState().control;
  ASSERT_NE(expected, dsp::kNoControl) << "choosing a control opened no expression edit";
  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(expected);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_TRUE(descriptor->learnable);
  EXPECT_TRUE(w.Expression().isVisible());
  w.Expression().SetDraftText("x*0.5", true);
  w.Expression().ApplyButton().onClick();
  EXPECT_EQ(ExpressionRoutesOn(host.processor->GetHostedSnapshot().session.patch, expected), 1);
  // Closes any leftover menus and takes the window off the desktop, so later tests find no stray
  // pop-ups.
  juce::PopupMenu::dismissAllActiveMenus();
  w.removeFromDesktop();
}

}  // namespace
}  // namespace vantorel::desktop
