/*
 * Checks VantorelLookAndFeel: it paints each widget in the gallery list at any size and in every
 * choosable theme, installs theme colours and reinstalls them when the theme changes, and draws
 * the tagged button, knob and slider variants as their properties choose. The LookAndFeelTest
 * fixture starts JUCE, points preferences at a temporary folder, saves the current theme and puts
 * it back, and owns one look and feel that UseTheme retunes. A test attaches lf_ to a component,
 * paints it into a software image, and inspects alpha, painted columns or coloured pixels with the
 * helpers here. RackKnobIn and LinearSliderOrigin are checked directly by their numbers.
 */
#include "desktop/foundation/vantorel_look_and_feel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"

namespace vantorel::desktop {
namespace {

using S = juce::Slider::SliderStyle;

// Themes are chosen in a temporary preferences folder, and the current one is put back after.
class LookAndFeelTest : public ::testing::Test {
 protected:
  LookAndFeelTest()
      : folder_(juce::File::createTempFile("vantorel-look-test")),
        override_(folder_),
        before_(visual_v2::ThemeStorage()) {}
  // Restores the theme through the storage reference and removes the temporary folder, so a theme
  // chosen here is neither seen by later tests nor left on disk.
  ~LookAndFeelTest() override {
    visual_v2::ThemeStorage() = before_;
    folder_.deleteRecursively();
  }

  // A look and feel built earlier keeps the colours it installed, so after each theme change it is
  // told to install the new ones.
  void UseTheme(ui::SurfaceTheme theme) {
    visual_v2::SetActiveTheme(theme);
    lf_.ApplySurfaceTheme();
  }

  // Paints the component whole into an image of its size, at most `limit` pixels each way (the
  // rest is clipped away, as a window's edge would).
  juce::Image Paint(juce::Component& component, int limit = 256) {
    // The lower bound of 1 gives a zero-sized component an image it can paint into; the upper
    // bound keeps the 100000 x 60000 case to a 256 x 256 image, so only its top-left corner is
    // drawn.
    const int w = std::clamp(component.getWidth(), 1, limit);
    const int h = std::clamp(component.getHeight(), 1, limit);
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // The second argument makes the paint ignore the component's own alpha level.
    component.paintEntireComponent(g, true);
    return image;
  }

  // Declared first, so JUCE is started before lf_ is built and shut down only after lf_ is
  // destroyed; members are destroyed in reverse order.
  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder_;
  ScopedPreferencesDirectoryOverride override_;
  ui::SurfaceTheme before_;
  VantorelLookAndFeel lf_;
};

// The image is created cleared, so any nonzero alpha means something was drawn.
bool IsBlank(const juce::Image& image) {
  for (int y = 0; y < image.getHeight(); ++y) {
    for (int x = 0; x < image.getWidth(); ++x) {
      if (image.getPixelAt(x, y).getAlpha() != 0) return false;
    }
  }
  return true;
}

// An exact per-pixel comparison; images of different sizes never count as the same.
bool SameImage(const juce::Image& a, const juce::Image& b) {
  if (a.getBounds() != b.getBounds()) return false;
  for (int y = 0; y < a.getHeight(); ++y) {
    for (int x = 0; x < a.getWidth(); ++x) {
      if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    }
  }
  return true;
}

// Columns holding any painted pixel.
juce::Range<int> PaintedColumns(const juce::Image& image) {
  int first = image.getWidth();
  int last = -1;
  for (int y = 0; y < image.getHeight(); ++y) {
    for (int x = 0; x < image.getWidth(); ++x) {
      if (image.getPixelAt(x, y).getAlpha() != 0) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last + 1};
}

// Each entry holds a factory rather than a component, so every size and theme paints a fresh
// widget.
struct Widget {
  const char* name;
  std::function<std::unique_ptr<juce::Component>()> make;
};

// The 'button on' entry sets a key that none of the tag constants used here name, so that row
// differs from a plain button only in being toggled on.
std::unique_ptr<juce::Component> TaggedButton(const char* key, juce::var value, bool on = false) {
  auto button = std::make_unique<juce::TextButton>("Button");
  button->getProperties().set(key, value);
  button->setToggleState(on, juce::dontSendNotification);
  return button;
}

// The value is set to 0.3 × (minimum + maximum): 0.3 on 0..1, but 0.0 on -1..1, the middle of the
// bipolar linear row.
std::unique_ptr<juce::Slider> MakeSlider(S style, std::vector<const char*> flags = {},
                                         double minimum = 0.0, double maximum = 1.0) {
  auto slider = std::make_unique<juce::Slider>(style, juce::Slider::TextBoxBelow);
  slider->setRange(minimum, maximum);
  slider->setValue((minimum + maximum) * 0.3, juce::dontSendNotification);
  // The two- and three-value styles get no text box, and their pair of values is set to minimum
  // and 0.8 × maximum.
  if (style == S::TwoValueHorizontal || style == S::TwoValueVertical ||
      style == S::ThreeValueHorizontal || style == S::ThreeValueVertical) {
    slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider->setMinAndMaxValues(minimum, maximum * 0.8, juce::dontSendNotification);
  }
  for (const char* flag : flags) slider->getProperties().set(flag, true);
  return slider;
}

// Built once on first use and shared by the tests that walk the gallery.
const std::vector<Widget>& Widgets() {
  static const std::vector<Widget> widgets = {
      {"button", [] { return std::make_unique<juce::TextButton>("Apply"); }},
      {"button on", [] { return TaggedButton("unused", true, true); }},
      {"quiet", [] { return TaggedButton(kQuietProperty, true, true); }},
      {"shell tab", [] { return TaggedButton(kShellTabProperty, true, true); }},
      {"neutral", [] { return TaggedButton(kNeutralSelectionProperty, true, true); }},
      {"morph endpoint", [] { return TaggedButton(kMorphEndpointProperty, true, true); }},
      {"dice", [] { return TaggedButton(kDiceProperty, true); }},
      {"undo", [] { return TaggedButton(kIconProperty, kUndoIcon); }},
      {"redo", [] { return TaggedButton(kIconProperty, kRedoIcon); }},
      {"bypass", [] { return TaggedButton(kIconProperty, kRouteBypassIcon); }},
      {"lock", [] { return TaggedButton(kIconProperty, kComponentLockIcon, true); }},
      {"more", [] { return TaggedButton(kIconProperty, kMoreIcon); }},
      {"architecture",
       [] {
         auto button = std::make_unique<juce::TextButton>("HYBRID");
         button->setToggleState(true, juce::dontSendNotification);
         return button;
       }},
      {"toggle",
       [] {
         auto toggle = std::make_unique<juce::ToggleButton>("Sync");
         toggle->setToggleState(true, juce::dontSendNotification);
         return toggle;
       }},
      {"label", [] { return std::make_unique<juce::Label>("", "Label"); }},
      {"combo",
       [] {
         auto combo = std::make_unique<juce::ComboBox>();
         combo->addItem("Graphite", 1);
         combo->setSelectedId(1, juce::dontSendNotification);
         return combo;
       }},
      {"text field",
       [] {
         auto editor = std::make_unique<juce::TextEditor>();
         editor->setText("Typed");
         return editor;
       }},
      {"scroll bar",
       [] {
         auto bar = std::make_unique<juce::ScrollBar>(false);
         bar->setAutoHide(false);
         bar->setVisible(true);
         bar->setRangeLimits(0.0, 10.0);
         bar->setCurrentRange(2.0, 3.0);
         return bar;
       }},
      {"rack knob",
       [] { return MakeSlider(S::RotaryHorizontalVerticalDrag, {kRackKnobProperty}); }},
      {"graph knob",
       [] {
         return MakeSlider(
             S::RotaryHorizontalVerticalDrag,
             {kRackKnobProperty, kGraphKnobProperty, "modAssigned", "modFeedbackAvailable"});
       }},
      {"flat rotary", [] { return MakeSlider(S::Rotary, {"modAssigned"}); }},
      {"linear", [] { return MakeSlider(S::LinearHorizontal, {"modAssigned"}, -1.0, 1.0); }},
      {"macro line", [] { return MakeSlider(S::LinearHorizontal, {kRelativeMacroProperty}); }},
      {"bar", [] { return MakeSlider(S::LinearBar); }},
      {"vertical", [] { return MakeSlider(S::LinearVertical, {"modAssigned"}); }},
      {"vertical bar", [] { return MakeSlider(S::LinearBarVertical); }},
      {"two values", [] { return MakeSlider(S::TwoValueHorizontal); }},
      {"three values", [] { return MakeSlider(S::ThreeValueVertical); }},
      {"morph rail", [] { return MakeSlider(S::LinearHorizontal, {kMorphProperty}); }},
  };
  return widgets;
}

TEST_F(LookAndFeelTest, DrawsEveryWidgetAtZeroTinyAndHugeSizesInEveryTheme) {
  // Zero, one-pixel, lopsided and huge sizes must all paint without failing; only the 120 x 48
  // size is also required to show ink.
  const juce::Point<int> sizes[] = {{0, 0},  {1, 1},  {2, 2},    {7, 5},
                                    {0, 40}, {40, 0}, {120, 48}, {100000, 60000}};
  for (ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    UseTheme(theme);
    for (const Widget& widget : Widgets()) {
      for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << widget.name << " " << size.x << "x" << size.y << " "
                                        << visual_v2::ThemeName(theme));
        auto component = widget.make();
        // lf_ is detached at the end of each pass, before the component is destroyed, so the look
        // and feel is not left attached to a deleted widget.
        component->setLookAndFeel(&lf_);
        component->setSize(size.x, size.y);
        const juce::Image image = Paint(*component);
        // A scroll bar paints only once shown in a window; the gallery shows it drawn.
        if (size == juce::Point<int>(120, 48) && std::string(widget.name) != "scroll bar") {
          EXPECT_FALSE(IsBlank(image));
        }
        component->setLookAndFeel(nullptr);
      }
    }
  }
}

TEST_F(LookAndFeelTest, InstallsTheCurrentThemesColoursAndReappliesThemOnAChange) {
  UseTheme(ui::SurfaceTheme::Obsidian);
  // A look and feel built after the theme is chosen takes that theme's colours at construction,
  // without ApplySurfaceTheme.
  EXPECT_EQ(lf_.findColour(juce::ResizableWindow::backgroundColourId).getARGB(), 0xff05080au);
  EXPECT_EQ(VantorelLookAndFeel().findColour(juce::TextEditor::backgroundColourId).getARGB(),
            0xff090d10u);
  UseTheme(ui::SurfaceTheme::Graphite);
  EXPECT_EQ(lf_.findColour(juce::ResizableWindow::backgroundColourId).getARGB(), 0xff0c1114u);
  // The alpha 0x2e is 46, the alpha that the palette test's assignment table gives this colour id.
  EXPECT_EQ(lf_.findColour(juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x2e2597ffu);
}

// drawButtonBackground is called directly on images two pixels across; the test requires that
// nothing at all is painted at these sizes.
TEST_F(LookAndFeelTest, AButtonTwoPixelsAcrossDrawsNoBackground) {
  for (const juce::Point<int> size : {juce::Point<int>(2, 30), juce::Point<int>(30, 2)}) {
    juce::TextButton button;
    button.setLookAndFeel(&lf_);
    button.setSize(size.x, size.y);
    juce::Image image(juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    lf_.drawButtonBackground(g, button, juce::Colours::white, true, true);
    EXPECT_TRUE(IsBlank(image));
    button.setLookAndFeel(nullptr);
  }
}

// With a morph endpoint tag, adding the quiet, shell tab, icon and dice tags must not change a
// single pixel.
TEST_F(LookAndFeelTest, AMorphEndpointIgnoresEveryOtherTag) {
  const auto paint = [&](bool tagged) {
    juce::TextButton button("A");
    button.getProperties().set(kMorphEndpointProperty, true);
    if (tagged) {
      button.getProperties().set(kQuietProperty, true);
      button.getProperties().set(kShellTabProperty, true);
      button.getProperties().set(kIconProperty, kMoreIcon);
      button.getProperties().set(kDiceProperty, true);
    }
    button.setLookAndFeel(&lf_);
    button.setSize(64, 44);
    const juce::Image image = Paint(button);
    button.setLookAndFeel(nullptr);
    return image;
  };
  const juce::Image plain = paint(false);
  EXPECT_FALSE(IsBlank(plain));
  EXPECT_TRUE(SameImage(plain, paint(true)));
}

TEST_F(LookAndFeelTest, AWideUndoButtonMovesItsGlyphLeftAndShowsItsText) {
  const auto columns = [&](int width) {
    // Quiet and at rest: no background, only the glyph and its text.
    juce::TextButton button("Undo");
    button.getProperties().set(kQuietProperty, true);
    button.getProperties().set(kIconProperty, kUndoIcon);
    button.setLookAndFeel(&lf_);
    button.setSize(width, 30);
    const juce::Range<int> painted = PaintedColumns(Paint(button));
    button.setLookAndFeel(nullptr);
    return painted;
  };
  // 75 wide: the glyph alone, centred ((75 - 20) / 2 = 27.5 from the left).
  const juce::Range<int> narrow = columns(75);
  EXPECT_GE(narrow.getStart(), 31);
  EXPECT_LE(narrow.getEnd(), 48);
  // 76 wide: the glyph from x = 7 and the text from x = 32 on.
  const juce::Range<int> wide = columns(76);
  EXPECT_LE(wide.getStart(), 13);
  EXPECT_GE(wide.getEnd(), 50);
}

TEST_F(LookAndFeelTest, TheLockGlyphClosesItsShackleOnlyWhenOn) {
  const auto leftLeg = [&](bool locked) {
    juce::TextButton button("Lock");
    button.getProperties().set(kQuietProperty, true);
    button.getProperties().set(kIconProperty, kComponentLockIcon);
    button.setToggleState(locked, juce::dontSendNotification);
    button.setLookAndFeel(&lf_);
    button.setSize(30, 30);
    const juce::Image image = Paint(button);
    button.setLookAndFeel(nullptr);
    // The glyph's centre is (15, 15); the left leg runs at x = 12 from y = 14 up to y = 11.
    return image.getPixelAt(11, 12).getAlpha() + image.getPixelAt(12, 12).getAlpha();
  };
  // The two pixels sit on the shackle's left leg, so their summed alpha is over 100 when locked
  // and exactly 0 when not.
  EXPECT_GT(leftLeg(true), 100);
  EXPECT_EQ(leftLeg(false), 0);
}

TEST_F(LookAndFeelTest, ADisabledButtonFillsAtHalfAlpha) {
  const auto centreAlpha = [&](bool enabled) {
    juce::TextButton button;
    button.setEnabled(enabled);
    button.setLookAndFeel(&lf_);
    button.setSize(60, 30);
    const juce::Image image = Paint(button);
    button.setLookAndFeel(nullptr);
    return image.getPixelAt(30, 15).getAlpha();
  };
  // The centre pixel is opaque when enabled and within 2 of 128, half of 255, when disabled.
  EXPECT_EQ(centreAlpha(true), 255);
  EXPECT_NEAR(centreAlpha(false), 128, 2);
}

TEST_F(LookAndFeelTest, MenuItemsAreAtLeast36HighAndSeparatorsKeepTheBaseHeight) {
  int width = 0;
  int height = 0;
  // An item height of 30 is raised to 36, and 44 is kept.
  lf_.getIdealPopupMenuItemSize("Graphite", false, 30, width, height);
  EXPECT_EQ(height, 36);
  lf_.getIdealPopupMenuItemSize("Graphite", false, 44, width, height);
  EXPECT_EQ(height, 44);
  int baseWidth = 0;
  int baseHeight = 0;
  juce::LookAndFeel_V4 base;
  // Separators: lf_ asked with 30 must give the height the base LookAndFeel_V4 gives when asked
  // with 36, so the raised minimum is what reaches the separator.
  base.getIdealPopupMenuItemSize({}, true, 36, baseWidth, baseHeight);
  lf_.getIdealPopupMenuItemSize({}, true, 30, width, height);
  EXPECT_EQ(height, baseHeight);
  EXPECT_EQ(lf_.getAlertWindowButtonHeight(), 36);
}

TEST_F(LookAndFeelTest, FontsFollowTheirSizes) {
  juce::TextButton button;
  // Button text rises with the button's height, from 11 at height 20 to 13 at height 60, and 35
  // gives 11.9 in between.
  EXPECT_FLOAT_EQ(lf_.getTextButtonFont(button, 20).getHeight(), 11.0f);
  EXPECT_FLOAT_EQ(lf_.getTextButtonFont(button, 35).getHeight(), 11.9f);
  EXPECT_FLOAT_EQ(lf_.getTextButtonFont(button, 60).getHeight(), 13.0f);
  EXPECT_FLOAT_EQ(lf_.getPopupMenuFont().getHeight(), 14.0f);
  juce::ComboBox combo;
  EXPECT_FLOAT_EQ(lf_.getComboBoxFont(combo).getHeight(), 13.0f);
  combo.setSize(200, 30);
  juce::Label label;
  // In a 200 x 30 combo the text runs from x = 10 to 174, leaving 26 pixels on the right, with one
  // pixel above and below (30 - 28).
  lf_.positionComboBoxText(combo, label);
  EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(10, 1, 164, 28));
}

// ---- sliders
// -------------------------------------------------------------------------------------

TEST(RackKnobIn, ShrinksByItsInsetAndStopsBelowFourPixels) {
  EXPECT_FALSE(RackKnobIn({0, 0, 20, 20}, false).Drawn());  // 10 - 7 = 3
  EXPECT_FLOAT_EQ(RackKnobIn({0, 0, 20, 20}, true).radius, 9.0f);
  // The knob radius is half the smaller side minus the inset: 11 - 7 = 4 on a 22 x 60 box, the
  // smallest radius still drawn.
  EXPECT_FLOAT_EQ(RackKnobIn({0, 0, 22, 60}, false).radius, 4.0f);
  EXPECT_FLOAT_EQ(RackKnobIn({0, 0, 200, 200}, false).radius, 16.8f);
  // Graph knobs shrink less at 20 x 20 (radius 9) but stop far lower at 200 x 200 (radius 12,
  // against 16.8).
  EXPECT_FLOAT_EQ(RackKnobIn({0, 0, 200, 200}, true).radius, 12.0f);
  // The centre is the box's centre: 10 + 40 / 2 = 30 and 20 + 60 / 2 = 50.
  EXPECT_EQ(RackKnobIn({10, 20, 40, 60}, false).centre, juce::Point<float>(30, 50));
  EXPECT_FALSE(RackKnobIn({0, 0, 0, 0}, true).Drawn());
}

TEST_F(LookAndFeelTest, ARackKnobTooSmallDrawsNothingWhileAGraphKnobOfThatSizeDraws) {
  // The same 20 x 20 box that RackKnobIn rejects for a rack knob must still paint as a graph knob.
  for (bool graph : {false, true}) {
    auto slider = MakeSlider(S::RotaryHorizontalVerticalDrag, {kRackKnobProperty});
    slider->getProperties().set(kGraphKnobProperty, graph);
    slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider->setLookAndFeel(&lf_);
    slider->setSize(20, 20);
    EXPECT_EQ(IsBlank(Paint(*slider)), !graph);
    slider->setLookAndFeel(nullptr);
  }
}

TEST_F(LookAndFeelTest, AFlatRotaryNarrowerThan16DrawsNothing) {
  // 15 and 16 sit either side of the threshold: 15 paints nothing and 16 paints.
  for (int width : {15, 16}) {
    auto slider = MakeSlider(S::RotaryHorizontalVerticalDrag);
    slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider->setLookAndFeel(&lf_);
    slider->setSize(width, 30);
    EXPECT_EQ(IsBlank(Paint(*slider)), width == 15);
    slider->setLookAndFeel(nullptr);
  }
}

// Pixels of the knob's value arc, painted pure red so that nothing else matches.
int ValueArcPixels(VantorelLookAndFeel& lf, double minimum, double maximum, double value) {
  juce::Slider slider(S::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
  slider.getProperties().set(kRackKnobProperty, true);
  slider.setRange(minimum, maximum);
  slider.setValue(value, juce::dontSendNotification);
  // Pure red is used only for the fill, so the colour test below counts only value-arc pixels;
  // faint edge pixels with alpha 80 or below are left out.
  slider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::red);
  slider.setLookAndFeel(&lf);
  slider.setSize(60, 60);
  juce::Image image(juce::Image::ARGB, 60, 60, true, juce::SoftwareImageType());
  {
    juce::Graphics g(image);
    slider.paintEntireComponent(g, true);
  }
  slider.setLookAndFeel(nullptr);
  int red = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const juce::Colour c = image.getPixelAt(x, y);
      if (c.getAlpha() > 80 && c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90) ++red;
    }
  }
  return red;
}

TEST_F(LookAndFeelTest, ABipolarKnobDrawsItsValueArcFromZero) {
  // Halfway on 0..2 draws an arc from the start; the same position on -1..1 is the value 0 and
  // draws none.
  EXPECT_GT(ValueArcPixels(lf_, 0.0, 2.0, 1.0), 20);
  // The midpoint of -1..1 is the value 0, where a bipolar arc starts, so no arc is drawn.
  EXPECT_EQ(ValueArcPixels(lf_, -1.0, 1.0, 0.0), 0);
  // A quarter above zero on -1..1 draws about half as much as halfway on 0..2.
  const int bipolar = ValueArcPixels(lf_, -1.0, 1.0, 0.5);
  EXPECT_GT(bipolar, 5);
  EXPECT_LT(bipolar, ValueArcPixels(lf_, 0.0, 2.0, 1.0));
}

TEST_F(LookAndFeelTest, TheModulationMarkSitsAtTheKnobsValueWithoutLiveFeedback) {
  const auto paint = [&](std::vector<std::pair<const char*, juce::var>> properties) {
    juce::Slider slider(S::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.getProperties().set(kRackKnobProperty, true);
    slider.getProperties().set("modAssigned", true);
    for (const auto& [key, value] : properties) slider.getProperties().set(key, value);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.3, juce::dontSendNotification);
    slider.setLookAndFeel(&lf_);
    slider.setSize(60, 60);
    const juce::Image image = Paint(slider);
    slider.setLookAndFeel(nullptr);
    return image;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Without live feedback a modulation target changes nothing: the image equals the one with no
  // target.
  EXPECT_TRUE(SameImage(paint({}), paint({{"modTarget", 0.9}})));
  const juce::Image live = paint({{"modFeedbackAvailable", true}, {"modTarget", 0.3}});
  // With feedback, a target equal to the value (0.3) or a NaN target draws the same as no mark,
  // and only a target away from the value (0.9) changes the image.
  EXPECT_TRUE(SameImage(live, paint({{"modFeedbackAvailable", true}, {"modTarget", nan}})));
  EXPECT_FALSE(SameImage(live, paint({{"modFeedbackAvailable", true}, {"modTarget", 0.9}})));
}

TEST(LinearSliderOrigin, StartsAtTheCentreForMacrosAndAtZeroForRangesAcrossIt) {
  struct Case {
    double minimum, maximum;
    bool macro;
    double proportion;
    bool marked;
  };
  // Only a macro or a range that strictly crosses zero is marked. On -1..3 zero lies at (0 - (-1))
  // / 4 = 0.25, while -2..0 and 1..5 start at proportion 0 unmarked, since zero is an end or lies
  // outside.
  const Case cases[] = {
      {0.0, 1.0, true, 0.5, true},    {0.0, 1.0, false, 0.0, false},  {-1.0, 1.0, false, 0.5, true},
      {-1.0, 3.0, false, 0.25, true}, {-2.0, 0.0, false, 0.0, false}, {1.0, 5.0, false, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " macro " << c.macro);
    juce::Slider slider;
    slider.setRange(c.minimum, c.maximum);
    slider.getProperties().set(kRelativeMacroProperty, c.macro);
    const SliderOrigin origin = LinearSliderOrigin(slider);
    EXPECT_DOUBLE_EQ(origin.proportion, c.proportion);
    EXPECT_EQ(origin.marked, c.marked);
  }
}

TEST_F(LookAndFeelTest, AVerticalMorphRibbonIsDrawnAsAnOrdinaryVerticalSlider) {
  const auto draw = [&](const juce::String& id, S style) {
    juce::Slider slider(style, juce::Slider::NoTextBox);
    slider.setComponentID(id);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.4, juce::dontSendNotification);
    slider.setSize(40, 120);
    juce::Image image(juce::Image::ARGB, 40, 120, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // drawLinearSlider is called directly with a thumb position of 60 on a 0..120 track, so the
    // component's own layout does not affect the comparison.
    lf_.drawLinearSlider(g, 0, 0, 40, 120, 60.0f, 0.0f, 120.0f, style, slider);
    return image;
  };
  // The morph ribbon id changes nothing in how a vertical linear slider is drawn.
  EXPECT_TRUE(SameImage(draw(kMorphRibbonId, S::LinearVertical), draw("other", S::LinearVertical)));
  juce::Slider ribbon;
  ribbon.setComponentID(kMorphRibbonId);
  // Only the thumb radius tells the ribbon apart, and IsMorphSlider goes by the morph property.
  EXPECT_EQ(lf_.getSliderThumbRadius(ribbon), 20);
  juce::Slider tagged;
  tagged.getProperties().set(kMorphProperty, true);
  EXPECT_TRUE(IsMorphSlider(tagged));
  EXPECT_FALSE(IsMorphSlider(juce::Slider()));
}

TEST_F(LookAndFeelTest, ARackKnobsTextBoxTakesOnlyClicksOnItsTextOverTheKnob) {
  // A graph knob 60 x 26 over a text box 60 x 16: the knob's reach (radius 12 + 5 around
  // (30, 13)) overlaps the top rows of the text box.
  for (bool rack : {true, false}) {
    SCOPED_TRACE(rack);
    juce::Slider slider(S::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.getProperties().set(kRackKnobProperty, rack);
    slider.getProperties().set(kGraphKnobProperty, true);
    slider.setRange(0.0, 9.0, 1.0);
    slider.setValue(1.0, juce::dontSendNotification);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 16);
    slider.setLookAndFeel(&lf_);
    slider.setSize(60, 42);
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren()) {
      if (auto* label = dynamic_cast<juce::Label*>(child)) box = label;
    }
    ASSERT_NE(box, nullptr);
    // The box takes the bottom 16 of the 42 rows, from y = 26, directly under the 26-row knob.
    ASSERT_EQ(box->getBounds(), juce::Rectangle<int>(0, 26, 60, 16));
    EXPECT_EQ(box->getText(), "1");
    // Box point (30, 3) lies on the centred value text, so it always takes the click.
    EXPECT_TRUE(box->hitTest(30, 3));       // on the text
    EXPECT_TRUE(box->hitTest(2, 10));       // beyond the knob's reach
    // Box point (25, 2) is slider point (25, 28), about 15.8 from the knob centre (30, 13), inside
    // its reach of 12 + 5 = 17, so a rack knob's box lets it pass while a plain slider's box keeps
    // it.
    EXPECT_EQ(box->hitTest(25, 2), !rack);  // over the knob, beside the text
    slider.setLookAndFeel(nullptr);
  }
}

TEST_F(LookAndFeelTest, SliderTextBoxesPassTheWheelToTheSliderAndKeepTheirLook) {
  juce::Slider slider(S::LinearHorizontal, juce::Slider::TextBoxBelow);
  slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::orange);
  slider.setLookAndFeel(&lf_);
  slider.setSize(100, 40);
  juce::Label* box = nullptr;
  for (auto* child : slider.getChildren()) {
    if (auto* label = dynamic_cast<juce::Label*>(child)) box = label;
  }
  ASSERT_NE(box, nullptr);
  // The box takes its text colour from the slider's own text box colour.
  EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colours::orange);
  EXPECT_EQ(box->getJustificationType(), juce::Justification::centred);

  slider.setRange(0.0, 1.0);
  slider.setValue(0.5, juce::dontSendNotification);
  slider.setScrollWheelEnabled(true);
  juce::MouseWheelDetails wheel{};
  wheel.deltaY = 1.0f;
  // The event names the box as both its component and its origin, at box point (10, 5), as a wheel
  // turn over the text would arrive.
  const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 5.0f}, {},
                               1.0f, 0.0f, 0.0f, 0.0f, 0.0f, box, box, juce::Time::getCurrentTime(),
                               {10.0f, 5.0f}, juce::Time::getCurrentTime(), 0, false);
  box->mouseWheelMove(event, wheel);
  // The wheel turn reaches the slider through its text box and moves the value away from 0.5.
  EXPECT_NE(slider.getValue(), 0.5);
  slider.setLookAndFeel(nullptr);
}

// The text box is built without the framework's own, so each colour, the justification, the font
// and the border it would have taken from that box are compared with one, for every slider shape
// (bars take a see-through background) and with colours of the slider's own.
TEST_F(LookAndFeelTest, SliderTextBoxesCarryTheFrameworkBoxsColoursAndLayout) {
  const int colourIds[] = {
      juce::Label::backgroundColourId,      juce::Label::textColourId,
      juce::Label::outlineColourId,         juce::Label::backgroundWhenEditingColourId,
      juce::Label::textWhenEditingColourId, juce::Label::outlineWhenEditingColourId,
      juce::TextEditor::backgroundColourId, juce::TextEditor::textColourId,
      juce::TextEditor::highlightColourId,  juce::TextEditor::highlightedTextColourId,
      juce::TextEditor::outlineColourId,    juce::TextEditor::focusedOutlineColourId,
      juce::TextEditor::shadowColourId};
  for (const S style : {S::LinearHorizontal, S::LinearVertical, S::LinearBar, S::LinearBarVertical,
                        S::RotaryHorizontalVerticalDrag, S::TwoValueHorizontal}) {
    for (const bool own : {false, true}) {
      SCOPED_TRACE(testing::Message() << "style " << style << (own ? ", own colours" : ""));
      juce::Slider slider(style, juce::Slider::TextBoxBelow);
      slider.setLookAndFeel(&lf_);
      if (own) {
        slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::orange);
        slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0x80123456));
        slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::green);
        slider.setColour(juce::Slider::textBoxHighlightColourId, juce::Colours::pink);
      }
      // createSliderTextBox returns a raw Label pointer, so each box is held in a unique_ptr that
      // deletes it at the end of the pass.
      const std::unique_ptr<juce::Label> box(lf_.createSliderTextBox(slider));
      const std::unique_ptr<juce::Label> standard(
          lf_.juce::LookAndFeel_V4::createSliderTextBox(slider));
      for (const int id : colourIds) {
        // Whether each colour is set on the box must match as well, not only the colour that
        // findColour resolves.
        EXPECT_EQ(box->isColourSpecified(id), standard->isColourSpecified(id)) << id;
        EXPECT_EQ(box->findColour(id), standard->findColour(id)) << id;
      }
      EXPECT_EQ(box->getJustificationType(), standard->getJustificationType());
      EXPECT_EQ(box->getFont(), standard->getFont());
      EXPECT_EQ(box->getBorderSize(), standard->getBorderSize());
      slider.setLookAndFeel(nullptr);
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
