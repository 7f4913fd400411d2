/*
 * Tests the helpers that tag a juce::Component with layout properties in its property set and read
 * them back. RegisterLayoutElement stores box or item flags, minimum sizes and a palette flag, and
 * renames the component through its virtual setName only when a name is given. LinkLayoutControl
 * gives a control and its caption labels one shared unit text and a caption size. The readers
 * (LayoutFlag, LayoutInt, LayoutDouble, LayoutText and the two minimum-size readers) fall back to
 * false, zero, empty or default sizes when a key is absent. Each test builds its own components
 * while the fixture's JUCE GUI initialiser is alive.
 */
#include "desktop/foundation/layout_element.h"

#include <gtest/gtest.h>

namespace vantorel::desktop {
namespace {

namespace key = layout_property;

// Records the names it is given, so a test sees that registration goes through the virtual
// setName that subclasses rely on.
class NamedPanel : public juce::Component {
 public:
  // Logs each name before forwarding to the base setter, so a test can tell a call through the
  // virtual from a direct base call, which leaves the log empty.
  void setName(const juce::String& name) override {
    names.add(name);
    juce::Component::setName(name);
  }
  juce::StringArray names;
};

class LayoutElementTest : public ::testing::Test {
 protected:
  // Constructed before any component in a test body and destroyed after them, so JUCE's GUI state
  // outlives every component the test makes.
  juce::ScopedJuceInitialiser_GUI juce_;
};

TEST_F(LayoutElementTest, RegistrationTagsBoxesAndItemsByElementKind) {
  struct Case {
    int kind;
    bool box;
  };
  // Only kind 3 counts as a box; every other value tried, including 0, 4 and the negative -3,
  // becomes an item, so the two flags always come out as opposites.
  const Case cases[] = {{3, true}, {0, false}, {1, false}, {2, false}, {4, false}, {-3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    juce::Component component;
    // The fields map, as the checks below show, to kind, name, minimum width, minimum height and
    // palette flag; the empty name leaves the component's name alone.
    RegisterLayoutElement(component, {c.kind, "", 220, 150, true});
    EXPECT_EQ(LayoutFlag(component, key::kBox), c.box);
    EXPECT_EQ(LayoutFlag(component, key::kItem), !c.box);
    EXPECT_EQ(LayoutInt(component, key::kMinWidth), 220);
    EXPECT_EQ(LayoutInt(component, key::kMinHeight), 150);
    EXPECT_TRUE(LayoutFlag(component, key::kPalette));
    // Stored with the value types the readers expect.
    EXPECT_TRUE(component.getProperties()[key::kMinWidth].isInt());
    EXPECT_TRUE(component.getProperties()[key::kBox].isBool());
  }
}

TEST_F(LayoutElementTest, RegistrationNamesThroughTheVirtualSetterOnlyWhenANameIsGiven) {
  NamedPanel panel;
  // Calls the base setter directly, so "Panel" is set without an entry in names.
  panel.juce::Component::setName("Panel");
  // An empty name in the registration keeps "Panel" and makes no setName call at all.
  RegisterLayoutElement(panel, {1, "", 40, 32, false});
  EXPECT_EQ(panel.getName(), "Panel");
  EXPECT_TRUE(panel.names.isEmpty());

  // Registering the same component again overwrites its name, flags and sizes; kind 1 leaves kBox
  // false.
  RegisterLayoutElement(panel, {1, "Wave strip", 220, 160, true});
  EXPECT_EQ(panel.getName(), "Wave strip");
  EXPECT_EQ(panel.names, juce::StringArray("Wave strip"));
  EXPECT_FALSE(LayoutFlag(panel, key::kBox));
}

TEST_F(LayoutElementTest, LinkingWithoutCaptionsStillGivesTheControlAUnit) {
  juce::Slider control;
  // An empty caption list still yields a unit, checked below as 32 lowercase hex characters.
  LinkLayoutControl(control, {});
  const juce::String unit = LayoutText(control, key::kControlUnit);
  EXPECT_EQ(unit.length(), 32);
  EXPECT_TRUE(unit.containsOnly("0123456789abcdef"));
}

TEST_F(LayoutElementTest, LinkingTwiceKeepsOneUnitForTheControlAndEveryCaption) {
  juce::Slider control;
  juce::Label name;
  juce::Label value;
  LinkLayoutControl(control, {&name});
  const juce::String unit = LayoutText(control, key::kControlUnit);
  // The second link reuses the unit already stored on the control rather than making a new one, so
  // the earlier and the later caption both carry it.
  LinkLayoutControl(control, {&value});

  EXPECT_EQ(LayoutText(control, key::kControlUnit), unit);
  for (juce::Label* caption : {&name, &value}) {
    EXPECT_EQ(LayoutText(*caption, key::kControlUnit), unit);
    EXPECT_TRUE(LayoutFlag(*caption, key::kControlCaption));
    // Captions get a 24 x 12 minimum, below the 40 x 32 default that the control still reads.
    EXPECT_EQ(LayoutMinWidth(*caption), 24);
    EXPECT_EQ(LayoutMinHeight(*caption), 12);
  }
  // The control itself is not a caption and keeps its own minimum size.
  EXPECT_FALSE(LayoutFlag(control, key::kControlCaption));
  EXPECT_EQ(LayoutMinWidth(control), 40);

  juce::Slider other;
  LinkLayoutControl(other, {});
  // A separately linked control gets a different unit, so units tell controls apart.
  EXPECT_NE(LayoutText(other, key::kControlUnit), unit);
}

TEST_F(LayoutElementTest, AbsentKeysReadAsFalseZeroOrEmptyAndSizesAsTheirDefaults) {
  juce::Component component;
  EXPECT_FALSE(HasLayoutProperty(component, key::kProtected));
  EXPECT_FALSE(LayoutFlag(component, key::kProtected));
  // Absent numbers read as 0, text as empty; the size readers are the exception and give 40 x 32
  // rather than 0.
  EXPECT_EQ(LayoutInt(component, key::kSourceOriginY), 0);
  EXPECT_EQ(LayoutDouble(component, key::kSourceBottom), 0.0);
  EXPECT_EQ(LayoutText(component, key::kCompositionGroup), "");
  EXPECT_EQ(LayoutMinWidth(component), 40);
  EXPECT_EQ(LayoutMinHeight(component), 32);
  // A fallback argument replaces the zero default for an absent key.
  EXPECT_EQ(LayoutInt(component, key::kSourceAccent, -1), -1);
}

TEST_F(LayoutElementTest, FlagsReadByBooleanConversion) {
  struct Case {
    juce::var value;
    bool flag;
  };
  // Any nonzero number, including negatives and fractions, reads true; zero, false and an empty
  // var read false, yet all of them still count as present.
  const Case cases[] = {{juce::var(1), true},   {juce::var(7), true},    {juce::var(-1), true},
                        {juce::var(0), false},  {juce::var(true), true}, {juce::var(false), false},
                        {juce::var(0.5), true}, {juce::var(0.0), false}, {juce::var(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toString());
    juce::Component component;
    component.getProperties().set(key::kProtected, c.value);
    EXPECT_TRUE(HasLayoutProperty(component, key::kProtected));
    EXPECT_EQ(LayoutFlag(component, key::kProtected), c.flag);
  }
}

TEST_F(LayoutElementTest, ClearingTheProtectedFlagMakesTheElementEditableAgain) {
  juce::Component component;
  component.getProperties().set(key::kProtected, true);
  ASSERT_TRUE(LayoutFlag(component, key::kProtected));
  // Setting false overwrites the key rather than removing it, and the flag reads false again.
  component.getProperties().set(key::kProtected, false);
  EXPECT_FALSE(LayoutFlag(component, key::kProtected));
}

}  // namespace
}  // namespace vantorel::desktop
