#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's one look and feel: flat, rounded, theme-coloured drawing of buttons, toggles,
// labels, scroll bars, menus, combo boxes, text fields and sliders, with special kinds of buttons
// and sliders chosen by component properties the panels set.
namespace vantorel::desktop {

// Button properties (absent means false or empty).
inline constexpr const char* kMorphEndpointProperty = "vantorelMorphEndpoint";  // presence
inline constexpr const char* kNeutralSelectionProperty = "neutralSelection";
inline constexpr const char* kQuietProperty = "quiet";
inline constexpr const char* kShellTabProperty = "shellTab";
inline constexpr const char* kIconProperty = "icon";  // one of the icon names below
inline constexpr const char* kDiceProperty = "dice";
// A long caption that may wrap onto a second line when the button is too narrow for one.
inline constexpr const char* kTwoLineTextProperty = "twoLineText";

inline constexpr const char* kUndoIcon = "undo";
inline constexpr const char* kRedoIcon = "redo";
inline constexpr const char* kRouteBypassIcon = "route-bypass";
inline constexpr const char* kComponentLockIcon = "component-lock";
inline constexpr const char* kMoreIcon = "more";

// Slider properties.
inline constexpr const char* kRackKnobProperty = "vantorelRackKnob";
inline constexpr const char* kGraphKnobProperty = "vantorelGraphKnob";
inline constexpr const char* kMorphProperty = "vantorelMorph";
inline constexpr const char* kMorphPreviewProperty = "vantorelMorphPreview";
inline constexpr const char* kRelativeMacroProperty = "relativeMacro";
// A slider with this component ID is the morph rail whatever its properties say.
inline constexpr const char* kMorphRibbonId = "morph-ribbon";

// The glyphs of a plain text button's caption as the look and feel draws them, in the button's
// own coordinates: one line, squeezed a little and cut with an ellipsis when it does not fit, or
// two lines for a button with kTwoLineTextProperty.
juce::GlyphArrangement TextButtonGlyphs(const juce::TextButton& button);

class VantorelLookAndFeel : public juce::LookAndFeel_V4 {
 public:
  VantorelLookAndFeel();
  ~VantorelLookAndFeel() override;

  void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                     int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                     bool isMouseOver, bool isMouseDown) override;
  void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                            const juce::Colour& backgroundColour, bool highlighted,
                            bool down) override;
  juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
  void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                      bool down) override;
  void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                        bool down) override;
  void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                   float h, bool ticked, bool isEnabled, bool highlighted, bool down) override;
  int getAlertWindowButtonHeight() override;
  void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                juce::TextEditor& editor) override;
  void drawTextEditorOutline(juce::Graphics& g, int width, int height,
                             juce::TextEditor& editor) override;
  void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
  juce::Font getPopupMenuFont() override;
  void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                 int standardMenuItemHeight, int& idealWidth,
                                 int& idealHeight) override;
  void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                    int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
  juce::Font getComboBoxFont(juce::ComboBox& box) override;
  void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
  void drawLabel(juce::Graphics& g, juce::Label& label) override;
  void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                        float minSliderPos, float maxSliderPos,
                        const juce::Slider::SliderStyle style, juce::Slider& slider) override;
  void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                        juce::Slider& slider) override;
  int getSliderThumbRadius(juce::Slider& slider) override;
  juce::Label* createSliderTextBox(juce::Slider& slider) override;

  // Installs the current surface theme's colours; called again on every instance after a theme
  // change.
  void ApplySurfaceTheme();
};

// The process-wide instance for pop-up menus, floating windows and message boxes; made on first
// use, kept until the process ends.
VantorelLookAndFeel& SharedLookAndFeel();

// The message box every editor uses for errors and information: the shared look, one "OK"
// button answering 1 to Return and Escape. ShowThemedMessage shows it without blocking and
// deletes it when dismissed; MakeThemedMessage builds it for a caller that shows it itself.
std::unique_ptr<juce::AlertWindow> MakeThemedMessage(juce::MessageBoxIconType icon,
                                                     const juce::String& title,
                                                     const juce::String& message);
void ShowThemedMessage(juce::MessageBoxIconType icon, const juce::String& title,
                       const juce::String& message);

// A button whose text names a synthesis family gets a side stripe and left-aligned text.
bool IsArchitectureButton(const juce::String& text);

// A slider drawn as the morph rail (horizontal ones only) and given the rail's thumb radius.
bool IsMorphSlider(const juce::Component& slider);

// The knob of a rack-knob slider in its box: radius 0 when too small to draw.
struct RackKnob {
  float radius = 0.0f;
  juce::Point<float> centre;
  bool Drawn() const { return radius >= 4.0f; }
};
RackKnob RackKnobIn(juce::Rectangle<float> box, bool graphSize);

// Where a slider's value line starts, as a proportion of its track, and whether the origin gets
// a mark: the centre for a relative macro, the value 0 for a range across 0, else the start.
struct SliderOrigin {
  double proportion = 0.0;
  bool marked = false;
};
SliderOrigin LinearSliderOrigin(juce::Slider& slider);

}  // namespace vantorel::desktop
