/*
 * Tests the expression builder panel: its element buttons report the chosen element with the
 * panel's current settings, BendFromText and BendText convert between bend values and text, the
 * part menu lists the calls found in a draft and reports their span, value changes clear messages,
 * and LayoutBuilderPanel switches between wide and narrow arrangements. Each fixture test builds a
 * fresh panel after JUCE's GUI initialiser.
 */
#include "desktop/modulation/expression_builder_panel.h"

#include <gtest/gtest.h>

namespace vantorel::desktop {
namespace {

class ExpressionBuilderPanelTest : public ::testing::Test {
 protected:
  // Declared before panel so JUCE is set up before the panel is built and torn down after it is
  // destroyed.
  juce::ScopedJuceInitialiser_GUI juce_;
  ExpressionBuilderPanel panel;
};

TEST_F(ExpressionBuilderPanelTest, ElementButtonsRaiseTheirElementWithThePanelsSettings) {
  std::vector<std::pair<int, expression_builder::Settings>> added;
  panel.onAdd = [&added](expression_builder::Element e, const expression_builder::Settings& s) {
    added.emplace_back(e, s);
  };
  // The first click shows the defaults: depth 0.5, time 2, unit 0, attack 0.2, sustain 0.6 and
  // bend 0.5.
  panel.ElementButton(expression_builder::kRampDown).onClick();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].first, 3);
  EXPECT_DOUBLE_EQ(added[0].second.depth, 0.5);
  EXPECT_DOUBLE_EQ(added[0].second.time, 2.0);
  EXPECT_EQ(added[0].second.unit, 0);
  EXPECT_DOUBLE_EQ(added[0].second.attack, 0.2);
  EXPECT_DOUBLE_EQ(added[0].second.sustain, 0.6);
  EXPECT_DOUBLE_EQ(added[0].second.bend, 0.5);

  // Menu id 4 arrives as unit 3, and a depth slider at 25 arrives as 0.25. Both are set without
  // notification, so only the next click reads them.
  panel.UnitMenu().setSelectedId(4, juce::dontSendNotification);
  panel.DepthSlider().setValue(25.0, juce::dontSendNotification);
  panel.ElementButton(expression_builder::kCurveDown).onClick();
  EXPECT_EQ(added[1].first, 8);
  EXPECT_EQ(added[1].second.unit, 3);
  EXPECT_DOUBLE_EQ(added[1].second.depth, 0.25);
  // The component IDs checked here are builder-loop and builder-depth.
  EXPECT_EQ(panel.ElementButton(expression_builder::kLoop).getComponentID(),
            juce::String("builder-loop"));
  EXPECT_EQ(panel.DepthSlider().getComponentID(), juce::String("builder-depth"));
}

TEST_F(ExpressionBuilderPanelTest, BendReadsConcaveAndConvexText) {
  struct Case {
    const char* typed;
    double value;
  };
  // Only "-0123456789." are kept of the text, then its leading number; "concave" anywhere makes
  // it negative.
  const Case cases[] = {{"concave 30", -30},   {"-30", -30},          {"Convex 50%", 50},
                        {"CONCAVE -20%", -20}, {"30% concave", -30},  {"Linear", 0},
                        {"sharp", 0},          {"Concave 3.0.0", -3}, {"-", 0},
                        {"1/2", 12},           {"Convex 1e5%", 15},   {"12 34", 1234}};
  for (const Case& c : cases) EXPECT_EQ(BendFromText(c.typed), c.value) << c.typed;
  EXPECT_EQ(panel.BendSlider().getValueFromText("30% concave"), -30.0);
  // The other fields read the leading number, as every field of the editor does.
  EXPECT_EQ(panel.DepthSlider().getValueFromText("12 34"), 12.0);
  EXPECT_EQ(panel.DepthSlider().getValueFromText("1,5 %"), 1.0);
  EXPECT_EQ(BendText(0), juce::String("Linear"));
  EXPECT_EQ(BendText(50), juce::String("Convex 50%"));
  EXPECT_EQ(BendText(-30), juce::String("Concave 30%"));
  panel.BendSlider().setValue(0.0, juce::dontSendNotification);
  EXPECT_EQ(panel.BendSlider().getTextFromValue(0.0), juce::String("Linear"));
}

TEST_F(ExpressionBuilderPanelTest, PartMenuListsCallsOncePerDraft) {
  panel.SetDraft("x * 0.5");
  // A draft without calls leaves the menu empty, showing only its placeholder text.
  EXPECT_EQ(panel.PartMenu().getNumItems(), 0);
  EXPECT_EQ(panel.PartMenu().getText(), juce::String());
  EXPECT_EQ(panel.PartMenu().getTextWhenNothingSelected(),
            juce::String("Select a shape or inner body to edit"));

  std::pair<std::size_t, std::size_t> selected{99, 99};
  panel.onSelectPart = [&selected](std::size_t a, std::size_t b) { selected = {a, b}; };
  panel.SetDraft("LOOP(rampDown(1,2s))");
  ASSERT_EQ(panel.PartMenu().getNumItems(), 3);
  EXPECT_EQ(panel.PartMenu().getItemText(0), juce::String("rampdown   rampDown(1,2s)"));
  panel.PartMenu().setSelectedId(1, juce::sendNotificationSync);
  // The span is the call's start and end in the draft: "rampDown(1,2s)" begins at offset 5 and is
  // 14 characters long, so it ends at 19.
  EXPECT_EQ(selected, (std::pair<std::size_t, std::size_t>{5, 19}));
  // Setting an identical draft again does not rebuild the menu, so the selection survives.
  panel.SetDraft("LOOP(rampDown(1,2s))");  // the same draft keeps the chosen item
  EXPECT_EQ(panel.PartMenu().getSelectedId(), 1);
}

TEST_F(ExpressionBuilderPanelTest, MessagesClearOnAnyValueChange) {
  panel.ShowMessage("Time must be positive.", true);
  EXPECT_TRUE(panel.MessageIsError());
  // sendNotificationSync runs the value listener at once, so the message has already been reset
  // when the next line checks it.
  panel.TimeSlider().setValue(3.0, juce::sendNotificationSync);
  EXPECT_FALSE(panel.MessageIsError());
  EXPECT_TRUE(panel.Message().getText().startsWith("Set values, then add an element."));
}

TEST(ExpressionBuilderPanelLayout, StacksRowsBelow480) {
  // Each width is taken just either side of the 480 threshold, with the height of each case.
  const BuilderPanelLayout narrow = LayoutBuilderPanel(479, 374);
  const BuilderPanelLayout wide = LayoutBuilderPanel(480, 304);
  EXPECT_TRUE(narrow.narrow);
  EXPECT_FALSE(wide.narrow);
  EXPECT_GT(narrow.time.getY(), narrow.depth.getBottom());
  EXPECT_EQ(wide.time.getCentreY(), wide.depth.getCentreY());
  // The narrow bend block is 74 high: bend over the two curve buttons.
  EXPECT_GT(narrow.buttons[7].getY(), narrow.bend.getBottom());
  EXPECT_EQ(wide.buttons[7].getCentreY(), wide.bend.getCentreY());
  EXPECT_GE(wide.message.getHeight(), 40);
  // The sweep covers widths from 0 to 900 in steps of 13. Every button width stays non-negative,
  // and every non-empty button ends within the panel width.
  for (int w = 0; w <= 900; w += 13) {
    const BuilderPanelLayout l = LayoutBuilderPanel(w, 374);
    for (const auto& r : l.buttons) {
      EXPECT_GE(r.getWidth(), 0);
      if (!r.isEmpty()) {
        EXPECT_LE(r.getRight(), w) << w;
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
