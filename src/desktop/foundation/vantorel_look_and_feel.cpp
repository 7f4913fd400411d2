/*
 * Draws the desktop's controls: buttons, tick boxes, scrollbars, text editors, combo boxes, popup
 * menus, labels, linear sliders and knobs. Colours come from the surface palette, either through
 * ThemedInk or through the colour ids that ApplySurfaceTheme sets at construction. Component
 * properties choose the variants, such as icons, quiet or shell-tab buttons, morph controls, rack
 * or graph knobs and modulation marks. Slider text boxes are built here as ScrollingSliderLabel.
 * drawLabel sends any label whose parent is a slider to DrawSliderTextBox, and that label's
 * hitTest lays out its glyphs with the same font and squeeze. SharedLookAndFeel holds one
 * instance, and the themed message boxes are built on it.
 */
#include "desktop/foundation/vantorel_look_and_feel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"

namespace vantorel::desktop {
namespace {

// The label of the single button the themed message box gets.
inline constexpr const char* kOkButtonText = "OK";

// Palette colours the panels of older surfaces used; ThemedInk carries them to the current one.
constexpr juce::uint32 kDisabledMark = 0xffaaaeb7;  // muted ink
constexpr juce::uint32 kFieldInk = 0xff2d3035;      // field
constexpr juce::uint32 kLineInk = 0xff41454e;       // line
constexpr juce::uint32 kWindowInk = 0xff191a1d;     // window
constexpr juce::uint32 kMenuField = 0xff23252a;     // field
constexpr juce::uint32 kBrightInk = 0xffd9dde1;     // ink
constexpr juce::uint32 kTextBoxInk = 0xffeeede8;    // ink

// Knob body shading: the same metal on every surface.
constexpr juce::uint32 kKnobBodyLight = 0xffaebbc3;
constexpr juce::uint32 kKnobBodyDark = 0xff34414a;
constexpr juce::uint32 kKnobFaceLight = 0xff394750;
constexpr juce::uint32 kKnobFaceDark = 0xff11191f;

// Knob radius is half the shorter side less the inset, capped at the largest size; a 30-pixel box
// gives a rack knob of 8 and a graph knob of 12.
constexpr float kRackKnobInset = 7.0f;
constexpr float kGraphKnobInset = 1.0f;
constexpr float kRackKnobLargest = 16.8f;
constexpr float kGraphKnobLargest = 12.0f;
// RackKnobIn gives radius 0 below this, and the knob's Drawn() check then skips drawing and hit
// testing.
constexpr float kSmallestKnob = 4.0f;
// Returned by getSliderThumbRadius for morph sliders only.
constexpr int kMorphThumbRadius = 20;
// The floor for both the popup item height and the alert button height.
constexpr int kPopupItemHeight = 36;

juce::Font UiFont(float height, bool bold = false) {
  return MakeUiFont(height, bold);
}

juce::Colour Role(PaletteRole role) {
  return PaletteColour(role);
}
juce::Colour Ink() {
  return Role(PaletteRole::Ink);
}
juce::Colour Accent() {
  return Role(PaletteRole::Accent);
}

// True on hover or drag, or when the slider itself, not a child such as its text box, has keyboard
// focus.
bool Engaged(const juce::Slider& slider) {
  return slider.isMouseOverOrDragging() || slider.hasKeyboardFocus(false);
}

// The proportion of the slider's length where its value 0 lies, for a range that spans 0;
// else 0.
double ZeroProportion(juce::Slider& slider) {
  // A range of -12 to 12 on a linear slider gives 0.5; a range of 0 to 1 does not span 0 and gives
  // 0.
  if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0) {
    return std::clamp(slider.valueToProportionOfLength(0.0), 0.0, 1.0);
  }
  return 0.0;
}

// Strokes a single segment with rounded caps and joins.
void StrokeLine(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness) {
  juce::Path path;
  path.startNewSubPath(a);
  path.lineTo(b);
  g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded));
}

void StrokeRounded(juce::Graphics& g, const juce::Path& path, float thickness) {
  g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded));
}

void FillDisc(juce::Graphics& g, juce::Point<float> centre, float diameter) {
  g.fillEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(centre));
}

// The point at `angle` (clockwise from twelve o'clock) and `distance` from `centre`.
juce::Point<float> AtAngle(juce::Point<float> centre, float angle, float distance) {
  // Screen y grows downward, so angle 0 points straight up and a quarter turn points right.
  return {centre.x + distance * std::sin(angle), centre.y - distance * std::cos(angle)};
}

// ---- button glyphs, in a 20 x 20 box at `origin` ------------------------------------------------

juce::Path UndoPath(bool mirrored) {
  // The redo glyph is the undo glyph mirrored about the box's vertical centre line, x becoming 20
  // - x.
  const auto p = [mirrored](float x, float y) {
    return juce::Point<float>(mirrored ? 20.0f - x : x, y);
  };
  juce::Path path;
  // The body is a stroke that runs right, curls down and back along a cubic, and ends 3 pixels
  // short of its start column.
  path.startNewSubPath(p(5, 6));
  path.lineTo(p(11, 6));
  path.cubicTo(p(21, 6), p(21, 17), p(11, 17));
  path.lineTo(p(8, 17));
  // The arrowhead is two strokes from the tip at (5, 6), one up and one down.
  path.startNewSubPath(p(5, 6));
  path.lineTo(p(9, 2));
  path.startNewSubPath(p(5, 6));
  path.lineTo(p(9, 10));
  return path;
}

void DrawRouteBypass(juce::Graphics& g, juce::Point<float> centre) {
  juce::Path path;
  // A circle with a gap of 0.65 rad either side of twelve o'clock, centred a pixel low, with a
  // stem dropping from above the gap to the centre.
  path.addCentredArc(centre.x, centre.y + 1.0f, 6.0f, 6.0f, 0.0f, 0.65f,
                     2.0f * std::numbers::pi_v<float> - 0.65f, true);
  path.startNewSubPath(centre.x, centre.y - 7.0f);
  path.lineTo(centre);
  StrokeRounded(g, path, 1.7f);
}

void DrawComponentLock(juce::Graphics& g, juce::Point<float> c, bool locked) {
  g.drawRoundedRectangle(c.x - 5.0f, c.y - 1.0f, 10.0f, 8.0f, 2.0f, 1.4f);
  juce::Path shackle;
  // Locked: closed on both sides. Open: the left leg is missing.
  const float from = locked ? -3.0f : 3.0f;
  shackle.startNewSubPath(c.x + from, c.y - 1.0f);
  shackle.lineTo(c.x + from, c.y - 4.0f);
  shackle.cubicTo(c.x + from, c.y - 8.0f, c.x - from, c.y - 8.0f, c.x - from, c.y - 4.0f);
  if (locked) shackle.lineTo(c.x - from, c.y - 1.0f);
  StrokeRounded(g, shackle, 1.4f);
  // The keyhole dot in the body.
  g.fillEllipse(c.x - 1.0f, c.y + 2.0f, 2.0f, 2.0f);
}

void DrawMore(juce::Graphics& g, juce::Point<float> origin) {
  // Three 3-pixel dots in a row, 5 pixels apart, across the middle of the 20-pixel box.
  for (float x : {5.0f, 10.0f, 15.0f}) FillDisc(g, origin + juce::Point<float>(x, 10.0f), 3.0f);
}

void DrawDice(juce::Graphics& g, juce::Rectangle<float> bounds) {
  const juce::Rectangle<float> area = bounds.reduced(2.0f);
  // Bounds of 4 pixels or less on a side leave nothing after the 2-pixel inset, so nothing is
  // drawn.
  if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f) return;
  const float side = std::min({area.getWidth(), 20.0f, area.getHeight()});
  const juce::Rectangle<float> square =
      juce::Rectangle<float>(side, side).withCentre(area.getCentre());
  // Corner radius, stroke and pip size all scale by side / 20. Bounds of 30 x 14 give an area of
  // 26 x 10, a side of 10 and k of 0.5, so the corner is 2, the stroke 0.7 and the pips 1.5.
  const float k = side / 20.0f;
  g.drawRoundedRectangle(square, 4.0f * k, 1.4f * k);
  const juce::Point<float> pips[] = {
      {0.25f, 0.25f}, {0.75f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  for (const auto& pip : pips) {
    FillDisc(g, square.getRelativePoint(pip.x, pip.y), 3.0f * k);
  }
}

// Draws the glyph named by the button's icon property; false when it names none.
bool DrawIcon(juce::Graphics& g, juce::TextButton& button, const juce::String& icon,
              juce::Colour colour) {
  const juce::Rectangle<float> bounds = button.getLocalBounds().toFloat();
  // Top-left of a 20 x 20 box centred in the button; every glyph is drawn in that box.
  const juce::Point<float> origin(bounds.getX() + (bounds.getWidth() - 20.0f) / 2.0f,
                                  bounds.getY() + (bounds.getHeight() - 20.0f) / 2.0f);
  const juce::Point<float> centre = origin + juce::Point<float>(10.0f, 10.0f);
  g.setColour(colour);
  if (icon == kUndoIcon || icon == kRedoIcon) {
    // A wide button shows the glyph at its left and its text beside it.
    const bool wide = bounds.getWidth() >= 76.0f;
    juce::Path path = UndoPath(icon == kRedoIcon);
    path.applyTransform(juce::AffineTransform::translation(wide ? 7.0f : origin.x, origin.y));
    g.strokePath(path, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
    if (wide) {
      const float h = bounds.getHeight();
      g.setFont(UiFont(std::clamp(h * 0.34f, 11.0f, 13.0f)));
      const juce::Rectangle<float> text(bounds.getX() + 32.0f, bounds.getY(),
                                        std::max(bounds.getWidth() - 32.0f, 6.0f) - 6.0f, h);
      g.drawFittedText(button.getButtonText(), text.toNearestInt(),
                       juce::Justification::centredLeft, 1);
    }
    // Undo and redo draw their own text, so drawButtonText returns without drawing the text again.
    return true;
  }
  if (icon == kRouteBypassIcon) {
    DrawRouteBypass(g, centre);
    return true;
  }
  if (icon == kComponentLockIcon) {
    DrawComponentLock(g, centre, button.getToggleState());
    return true;
  }
  if (icon == kMoreIcon) {
    DrawMore(g, origin);
    return true;
  }
  // An unknown icon name draws nothing, and drawButtonText then falls back to the dice or the
  // text.
  return false;
}

// An arc around a knob's centre, dimmed with the knob.
void DrawKnobArc(juce::Graphics& g, const RackKnob& knob, float from, float to, juce::Colour colour,
                 float dim, float thickness) {
  // Skips arcs of near-zero sweep, such as a value sitting at its origin.
  if (std::abs(to - from) < 0.001f) return;
  // Every arc runs 4 pixels outside the knob body.
  const float radius = knob.radius + 4.0f;
  juce::Path arc;
  arc.addCentredArc(knob.centre.x, knob.centre.y, radius, radius, 0.0f, from, to, true);
  // `dim` multiplies the colour's own alpha, so a disabled knob fades its arcs as well.
  g.setColour(colour.withMultipliedAlpha(dim));
  StrokeRounded(g, arc, thickness);
}

// The text of a slider's text box: its font and where its glyphs sit.
juce::Font SliderTextFont(float height) {
  // 0.7 of the box height, clamped to 11-13: a 16-pixel box gives 11.2 and a 24-pixel box gives
  // 13.
  return UiFont(std::clamp(0.7f * height, 11.0f, 13.0f));
}

// A value cut short reads as a different value ("3.5..." for 3.50 x): in a narrow box the font
// steps down until the text fits at the box's squeeze, and only the smallest size may still cut.
constexpr float kSliderTextSqueeze = 0.9f;
constexpr float kSmallestSliderText = 9.0f;

// Shared by DrawSliderTextBox and the label's hitTest, so both measure the text at the same size.
juce::Font SliderTextFontFor(float height, const juce::String& text, float width) {
  return FontToFit(SliderTextFont(height), text, width, kSliderTextSqueeze, kSmallestSliderText);
}

juce::Rectangle<float> SliderTextArea(juce::Rectangle<float> bounds) {
  // 3 pixels off each side, the same margins as the ValueField bar.
  return {bounds.getX() + 3.0f, bounds.getY(), std::max(bounds.getWidth() - 6.0f, 0.0f),
          bounds.getHeight()};
}

void DrawSliderTextBox(juce::Graphics& g, juce::Label& label, juce::Slider& slider) {
  const juce::Rectangle<float> bounds = label.getLocalBounds().toFloat();
  const bool editing = label.isBeingEdited();
  const bool active = editing || label.hasKeyboardFocus(true);
  // The rounded box appears only on hover or focus, over the label or over the slider; otherwise
  // only the text is drawn.
  if (label.isMouseOver(true) || active || slider.isMouseOver(true)) {
    const juce::Rectangle<float> box(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                     std::max(bounds.getWidth() - 1.0f, 0.0f),
                                     std::max(bounds.getHeight() - 1.0f, 0.0f));
    g.setColour(ThemedInk(juce::Colour(kFieldInk)));
    g.fillRoundedRectangle(box, 4.0f);
    // A focused or editing box gets the bright ink and a 1.5-pixel outline.
    g.setColour(ThemedInk(juce::Colour(active ? kBrightInk : kLineInk)));
    g.drawRoundedRectangle(box, 4.0f, active ? 1.5f : 1.0f);
  }
  // While editing, the label's editor shows the text, so drawing it here would print it twice.
  if (editing) return;
  g.setColour(ThemedInk(juce::Colour(kTextBoxInk)).withAlpha(label.isEnabled() ? 1.0f : 0.55f));
  const juce::Rectangle<int> area = SliderTextArea(bounds).toNearestInt();
  g.setFont(
      SliderTextFontFor(bounds.getHeight(), label.getText(), static_cast<float>(area.getWidth())));
  g.drawFittedText(label.getText(), area, label.getJustificationType(), 1, kSliderTextSqueeze);
}

// Every slider's text box: the wheel over it moves the slider, it is no separate accessibility
// element, and over a rack knob it takes only clicks on its text.
class ScrollingSliderLabel : public juce::Label {
 public:
  // A label with an empty name and empty text; the slider fills in the text.
  ScrollingSliderLabel() : juce::Label({}, {}) {}
  ~ScrollingSliderLabel() override = default;

  void mouseWheelMove(const juce::MouseEvent& event,
                      const juce::MouseWheelDetails& wheel) override {
    // Sends the wheel to the parent slider, where that slider's own wheel setting applies.
    juce::Component::mouseWheelMove(event, wheel);
  }

  bool hitTest(int x, int y) override {
    auto* slider = dynamic_cast<juce::Slider*>(getParentComponent());
    // The glyph-only hit test is for rack knobs only; every other parent, and a label being
    // edited, gets the plain rectangle test.
    if (slider == nullptr || !slider->isRotary() || !LayoutFlag(*slider, kRackKnobProperty) ||
        isBeingEdited()) {
      return juce::Label::hitTest(x, y);
    }
    // The knob's box as this look and feel lays out the slider, so the hit area matches the drawn
    // knob.
    const juce::Rectangle<int> sliderBounds =
        slider->getLookAndFeel().getSliderLayout(*slider).sliderBounds;
    const RackKnob knob =
        RackKnobIn(sliderBounds.toFloat(), LayoutFlag(*slider, kGraphKnobProperty));
    // Converts the label-local point into the slider's coordinates, where the knob centre lives.
    const juce::Point<float> point =
        getBoundsInParent().getPosition().toFloat() +
        juce::Point<float>(static_cast<float>(x), static_cast<float>(y));
    // Points more than 5 pixels outside the knob body hit the label normally.
    if (!knob.Drawn() || point.getDistanceFrom(knob.centre) > knob.radius + 5.0f) {
      return juce::Label::hitTest(x, y);
    }
    // Over the knob, only the text's own glyphs take the click, laid out as DrawSliderTextBox
    // draws them. A press elsewhere on the label falls through to the slider, which starts the
    // drag.
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> area = SliderTextArea(bounds);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(SliderTextFontFor(bounds.getHeight(), getText(), area.getWidth()),
                         getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         getJustificationType(), 1, kSliderTextSqueeze);
    // Widened one pixel each side so the edge of a narrow glyph stays clickable.
    const juce::Rectangle<float> text = glyphs.getBoundingBox(0, -1, true).expanded(1.0f, 0.0f);
    return text.contains(static_cast<float>(x), static_cast<float>(y));
  }

  std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override {
    // The slider stays the only accessibility element; its text box is hidden from accessibility.
    return createIgnoredAccessibilityHandler(*this);
  }
};

}  // namespace

// ---- shared helpers
// ------------------------------------------------------------------------------

bool IsArchitectureButton(const juce::String& text) {
  // Exact matches on the button text only: "Sub" or "FM " is not an architecture button.
  return text == "SUB" || text == "SUBTRACTIVE" || text == "FM" || text == "ADD" ||
         text == "ADDITIVE" || text == "HYBRID";
}

bool IsMorphSlider(const juce::Component& slider) {
  // Either the morph ribbon's component ID or the morph property makes a slider a morph slider.
  return slider.getComponentID() == kMorphRibbonId || LayoutFlag(slider, kMorphProperty);
}

RackKnob RackKnobIn(juce::Rectangle<float> box, bool graphSize) {
  const float half = std::min(box.getWidth(), box.getHeight()) / 2.0f;
  // Graph knobs lose 1 pixel and stop at 12; rack knobs lose 7 and stop at 16.8.
  const float radius = graphSize ? std::min(half - kGraphKnobInset, kGraphKnobLargest)
                                 : std::min(half - kRackKnobInset, kRackKnobLargest);
  RackKnob knob;
  knob.centre = box.getCentre();
  // Anything smaller than kSmallestKnob becomes 0, which Drawn() reports as not drawn.
  knob.radius = radius >= kSmallestKnob ? radius : 0.0f;
  return knob;
}

SliderOrigin LinearSliderOrigin(juce::Slider& slider) {
  // A relative macro always fills from the middle with a marked centre, whatever its range.
  if (LayoutFlag(slider, kRelativeMacroProperty)) return {0.5, true};
  // Any other range that spans 0 fills from its zero point and marks it; every other range fills
  // from the start, unmarked.
  if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0) return {ZeroProportion(slider), true};
  return {0.0, false};
}

// ---- the class
// -----------------------------------------------------------------------------------

VantorelLookAndFeel::VantorelLookAndFeel() {
  // Sets the framework colour ids from the theme storage; a later call overwrites them with what
  // the storage then holds.
  ApplySurfaceTheme();
}

VantorelLookAndFeel::~VantorelLookAndFeel() = default;

void VantorelLookAndFeel::ApplySurfaceTheme() {
  for (const ThemeColourAssignment& assignment :
       SurfaceColourAssignments(visual_v2::ThemeStorage())) {
    setColour(assignment.colour_id, assignment.colour);
  }
}

void VantorelLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y,
                                        int width, int height, bool isScrollbarVertical,
                                        int thumbStartPosition, int thumbSize, bool isMouseOver,
                                        bool isMouseDown) {
  // A scrollbar with no thumb draws nothing.
  if (thumbSize <= 0) return;
  const bool engaged = isMouseOver || isMouseDown;
  // On hover or press the thumb widens by one pixel each side.
  const float inset = engaged ? 2.0f : 3.0f;
  const juce::Rectangle<float> thumb =
      isScrollbarVertical
          ? juce::Rectangle<float>(static_cast<float>(x) + inset,
                                   static_cast<float>(thumbStartPosition),
                                   std::max(static_cast<float>(width) - 2.0f * inset, 1.0f),
                                   static_cast<float>(thumbSize))
          : juce::Rectangle<float>(static_cast<float>(thumbStartPosition),
                                   static_cast<float>(y) + inset, static_cast<float>(thumbSize),
                                   std::max(static_cast<float>(height) - 2.0f * inset, 1.0f));
  juce::Colour colour = ThemedInk(scrollbar.findColour(juce::ScrollBar::thumbColourId));
  // An engaged thumb moves 35% of the way toward the muted mark.
  if (engaged) colour = colour.interpolatedWith(ThemedInk(juce::Colour(kDisabledMark)), 0.35f);
  if (!scrollbar.isEnabled()) colour = colour.withMultipliedAlpha(0.45f);
  g.setColour(colour);
  // A corner radius of half the shorter side makes the thumb a pill.
  g.fillRoundedRectangle(thumb, std::min(thumb.getWidth(), thumb.getHeight()) / 2.0f);
}

void VantorelLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool highlighted, bool down) {
  const juce::Rectangle<float> local = button.getLocalBounds().toFloat();
  const float x = local.getX();
  const float y = local.getY();
  const float w = std::max(local.getWidth() - 2.0f, 0.0f);
  const float h = std::max(local.getHeight() - 2.0f, 0.0f);
  // A button of 2 pixels or less on a side draws no background.
  if (w <= 0.0f || h <= 0.0f) return;
  const juce::Rectangle<float> box(x + 1.0f, y + 1.0f, w, h);
  const bool enabled = button.isEnabled();
  const bool on = button.getToggleState();
  const bool focused = button.hasKeyboardFocus(false);

  // Morph endpoints are drawn wholly by the morph painter, with no ring or outline added here.
  if (button.getProperties().contains(kMorphEndpointProperty)) {
    visual_v2::PaintMorphEndpoint(g, local, on, highlighted, down, focused, enabled);
    return;
  }

  // The selection mark is muted ink for neutral-selection buttons and accent otherwise; disabled
  // buttons use the greyed mark instead.
  juce::Colour mark =
      LayoutFlag(button, kNeutralSelectionProperty) ? Role(PaletteRole::MutedInk) : Accent();
  if (!enabled) mark = ThemedInk(juce::Colour(kDisabledMark)).withAlpha(0.45f);

  // Shell tabs get a light plate, an underline when on and a thin ring in the mark colour, then
  // return before the common focus ring.
  if (LayoutFlag(button, kShellTabProperty)) {
    if (highlighted || down || on) {
      // Pressed 0.16, on 0.11, hover only 0.06.
      g.setColour(Ink().withAlpha(down ? 0.16f : (on ? 0.11f : 0.06f)));
      g.fillRoundedRectangle(x + 3.0f, y + 3.0f, std::max(w - 4.0f, 0.0f), std::max(h - 4.0f, 0.0f),
                             4.0f);
    }
    if (on) {
      g.setColour(Ink().withAlpha(0.85f));
      // The underline runs 13 pixels in from the left and ends 11 before the right.
      g.fillRoundedRectangle(x + 13.0f, y + 1.0f + h - 3.0f, std::max(w - 24.0f, 0.0f), 2.0f, 1.0f);
    }
    if (focused) {
      g.setColour(mark);
      g.drawRoundedRectangle(box, 4.0f, 1.0f);
    }
    return;
  }

  const bool architecture = IsArchitectureButton(button.getButtonText());
  // Quiet buttons have no plate or outline unless hovered, pressed or on.
  if (LayoutFlag(button, kQuietProperty)) {
    if (highlighted || down || on) {
      const float alpha = !enabled ? 0.4f : (down ? 1.0f : 0.72f);
      g.setColour(ThemedInk(juce::Colour(kFieldInk)).withAlpha(alpha));
      g.fillRoundedRectangle(box, 6.0f);
    }
    if (on) {
      // The underline is inset by a fifth of the width, at most 10 pixels: a 40-pixel button gets
      // an 8-pixel inset and a 24-pixel bar.
      const float q = std::min(w * 0.2f, 10.0f);
      g.setColour(mark);
      g.fillRoundedRectangle(x + 1.0f + q, y + 1.0f + h - 2.0f, std::max(w - 2.0f * q, 0.0f), 2.0f,
                             1.0f);
    }
  } else {
    // An architecture button that is on ignores backgroundColour and uses the field ink, slightly
    // brightened.
    juce::Colour fill = architecture && on ? ThemedInk(juce::Colour(kFieldInk)).brighter(0.09f)
                                           : ThemedInk(backgroundColour);
    // Pressed darkens; hover brightens only while enabled.
    if (down) {
      fill = fill.darker(0.12f);
    } else if (highlighted && enabled) {
      fill = fill.brighter(0.08f);
    }
    if (!enabled) fill = fill.withMultipliedAlpha(0.5f);
    g.setColour(fill);
    g.fillRoundedRectangle(box, 6.0f);

    const juce::Colour outline =
        on && !architecture ? mark.darker(0.2f) : ThemedInk(juce::Colour(kLineInk));
    g.setColour(outline.withMultipliedAlpha(enabled ? 0.72f : 0.4f));
    g.drawRoundedRectangle(box, 6.0f, 1.0f);

    if (architecture) {
      // A vertical stripe 6 pixels in from the left, 0.45 of the height and at most 14 pixels
      // tall, centred vertically.
      const float stripe = std::min(h * 0.45f, 14.0f);
      g.setColour(mark.withMultipliedAlpha(on ? 1.0f : 0.7f));
      g.fillRoundedRectangle(x + 6.0f, y + 1.0f + h / 2.0f - stripe / 2.0f, 3.0f, stripe, 1.5f);
      if (on) {
        g.setColour(Ink());
        g.drawRoundedRectangle(x + 1.5f, y + 1.5f, std::max(w - 1.0f, 0.0f),
                               std::max(h - 1.0f, 0.0f), 6.0f, 1.0f);
      }
    }
  }

  // The focus ring for quiet and ordinary buttons; shell tabs returned earlier with their own.
  if (focused) {
    g.setColour(Ink());
    g.drawRoundedRectangle(x + 1.5f, y + 1.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f),
                           6.0f, 1.5f);
  }
}

juce::Font VantorelLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight) {
  // 0.34 of the height clamped to 11-13: a 36-pixel button gets 12.24.
  return UiFont(std::clamp(static_cast<float>(buttonHeight) * 0.34f, 11.0f, 13.0f));
}

void VantorelLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool) {
  const juce::Rectangle<float> bounds = button.getLocalBounds().toFloat();
  const bool enabled = button.isEnabled();
  // Morph endpoints show a bold 17-point label, centred 3 pixels above the true middle.
  if (button.getProperties().contains(kMorphEndpointProperty)) {
    g.setColour(Ink().withAlpha(enabled ? 1.0f : 0.45f));
    g.setFont(UiFont(17.0f, true));
    g.drawText(button.getButtonText(), bounds.withHeight(std::max(bounds.getHeight() - 3.0f, 0.0f)),
               juce::Justification::centred, true);
    return;
  }
  const bool quiet = LayoutFlag(button, kQuietProperty);
  const bool architecture = IsArchitectureButton(button.getButtonText());
  // Only ordinary toggles take the "on" text colour; quiet and architecture buttons show their
  // state in the background.
  const bool showOn = button.getToggleState() && !quiet && !architecture;
  juce::Colour colour = ThemedInk(button.findColour(showOn ? juce::TextButton::textColourOnId
                                                           : juce::TextButton::textColourOffId));
  if (!enabled) colour = colour.withMultipliedAlpha(0.55f);

  const juce::String icon = button.getProperties()[kIconProperty].toString();
  // An icon takes precedence over the dice and the text; an icon name DrawIcon does not know falls
  // through to them.
  if (icon.isNotEmpty() && DrawIcon(g, button, icon, colour)) return;
  if (LayoutFlag(button, kDiceProperty)) {
    g.setColour(colour);
    DrawDice(g, bounds);
    return;
  }

  g.setColour(colour);
  // The text goes through TextButtonGlyphs, so any other code that calls it gets the very glyphs
  // drawn here.
  TextButtonGlyphs(button).draw(g);
}

juce::GlyphArrangement TextButtonGlyphs(const juce::TextButton& button) {
  const juce::Rectangle<float> bounds = button.getLocalBounds().toFloat();
  const bool architecture = IsArchitectureButton(button.getButtonText());
  const juce::String text = button.getButtonText();
  // Architecture buttons leave 14 pixels for the stripe; other text gets 6 pixels when longer than
  // two characters and 3 when shorter.
  const float inset = architecture ? 14.0f : (text.length() > 2 ? 6.0f : 3.0f);
  const juce::Rectangle<int> area = bounds.reduced(inset, 0.0f).toNearestInt();
  juce::GlyphArrangement glyphs;
  glyphs.addFittedText(
      UiFont(std::clamp(bounds.getHeight() * 0.34f, 11.0f, 13.0f)), text,
      static_cast<float>(area.getX()), static_cast<float>(area.getY()),
      static_cast<float>(area.getWidth()), static_cast<float>(area.getHeight()),
      architecture ? juce::Justification::centredLeft : juce::Justification::centred,
      LayoutFlag(button, kTwoLineTextProperty) ? 2 : 1, 0.85f);
  return glyphs;
}

void VantorelLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                           bool highlighted, bool down) {
  const juce::Rectangle<float> bounds = button.getLocalBounds().toFloat();
  // The tick box is the height less 6, kept between 8 and 18, and sits centred 2 pixels in from
  // the left.
  const float side = std::clamp(bounds.getHeight() - 6.0f, 8.0f, 18.0f);
  drawTickBox(g, button, 2.0f, (bounds.getHeight() - side) / 2.0f, side, side,
              button.getToggleState(), button.isEnabled(), highlighted, down);
  juce::Colour colour = ThemedInk(button.findColour(juce::ToggleButton::textColourId));
  if (!button.isEnabled()) colour = colour.withMultipliedAlpha(0.55f);
  g.setColour(colour);
  g.setFont(UiFont(13.0f));
  // The text starts 10 pixels past the box and may wrap onto two lines.
  const juce::Rectangle<float> text(bounds.getX() + side + 10.0f, bounds.getY() + 2.0f,
                                    std::max(bounds.getWidth() - side - 10.0f, 0.0f),
                                    std::max(bounds.getHeight() - 4.0f, 0.0f));
  g.drawFittedText(button.getButtonText(), text.toNearestInt(), juce::Justification::centredLeft, 2,
                   0.9f);
}

void VantorelLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x,
                                      float y, float w, float h, bool ticked, bool isEnabled,
                                      bool highlighted, bool down) {
  // Half-pixel inset so the 1-pixel outline falls on whole pixels.
  const juce::Rectangle<float> inner(x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f),
                                     std::max(h - 1.0f, 0.0f));
  juce::Colour fill;
  if (ticked) {
    // The tick colour is looked up through parent components too; a disabled tick is the greyed
    // mark at half alpha.
    fill = isEnabled ? ThemedInk(component.findColour(juce::ToggleButton::tickColourId, true))
                     : ThemedInk(juce::Colour(kDisabledMark)).withAlpha(0.5f);
  } else {
    fill = ThemedInk(juce::Colour(kFieldInk));
    if (highlighted || down) fill = fill.brighter(0.1f);
  }
  g.setColour(fill);
  g.fillRoundedRectangle(inner, 4.0f);
  g.setColour(ThemedInk(juce::Colour(kLineInk)).withAlpha(isEnabled ? 1.0f : 0.5f));
  g.drawRoundedRectangle(inner, 4.0f, 1.0f);
  if (ticked) {
    juce::Path check;
    // The check's points are fractions of the box, so it scales with `w` and `h`.
    check.startNewSubPath(x + 0.25f * w, y + 0.51f * h);
    check.lineTo(x + 0.44f * w, y + 0.7f * h);
    check.lineTo(x + 0.77f * w, y + 0.3f * h);
    g.setColour(ThemedInk(juce::Colour(kWindowInk)));
    StrokeRounded(g, check, 1.8f);
  }
  // The focus ring sits one pixel outside the box.
  if (component.hasKeyboardFocus(false)) {
    g.setColour(Ink());
    g.drawRoundedRectangle(inner.expanded(1.0f), 4.0f, 1.3f);
  }
}

int VantorelLookAndFeel::getAlertWindowButtonHeight() {
  // The same 36 as the popup item floor.
  return 36;
}

void VantorelLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                   juce::TextEditor& editor) {
  g.setColour(ThemedInk(editor.findColour(juce::TextEditor::backgroundColourId)));
  g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 4.0f);
}

void VantorelLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                juce::TextEditor& editor) {
  // A box under 2 pixels on a side gets no outline.
  if (width < 2 || height < 2) return;
  const bool focused = editor.hasKeyboardFocus(true);
  juce::Colour colour = ThemedInk(editor.findColour(
      focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
  if (!editor.isEnabled()) colour = colour.withMultipliedAlpha(0.5f);
  g.setColour(colour);
  g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(width) - 1.0f,
                         static_cast<float>(height) - 1.0f, 4.0f, focused ? 1.5f : 1.0f);
}

void VantorelLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height) {
  // Menus always use the themed field colour, whatever colour ids are set.
  g.fillAll(ThemedInk(juce::Colour(kMenuField)));
  g.setColour(ThemedInk(juce::Colour(kLineInk)));
  g.drawRect(0, 0, width, height, 1);
}

juce::Font VantorelLookAndFeel::getPopupMenuFont() {
  return UiFont(14.0f);
}

void VantorelLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight) {
  // The base sizing is given at least a 36-pixel standard height. Every item but a separator is
  // then held to that height too.
  juce::LookAndFeel_V4::getIdealPopupMenuItemSize(
      text, isSeparator, std::max(standardMenuItemHeight, kPopupItemHeight), idealWidth,
      idealHeight);
  if (!isSeparator) idealHeight = std::max(idealHeight, kPopupItemHeight);
}

void VantorelLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int buttonW, int buttonH,
                                       juce::ComboBox& box) {
  const float w = std::max(static_cast<float>(width) - 1.0f, 0.0f);
  const float h = std::max(static_cast<float>(height) - 1.0f, 0.0f);
  // A box of 1 pixel or less on a side draws nothing.
  if (w <= 0.0f || h <= 0.0f) return;
  const bool enabled = box.isEnabled();
  const juce::Rectangle<float> area(0.5f, 0.5f, w, h);
  juce::Colour fill = ThemedInk(box.findColour(juce::ComboBox::backgroundColourId));
  if (isButtonDown) fill = fill.brighter(0.08f);
  if (!enabled) fill = fill.withMultipliedAlpha(0.5f);
  g.setColour(fill);
  g.fillRoundedRectangle(area, 6.0f);
  // Focus replaces the usual outline with a brighter, thicker one.
  if (box.hasKeyboardFocus(true)) {
    g.setColour(ThemedInk(juce::Colour(kBrightInk)));
    g.drawRoundedRectangle(area, 6.0f, 1.5f);
  } else {
    g.setColour(ThemedInk(box.findColour(juce::ComboBox::outlineColourId))
                    .withAlpha(enabled ? 0.7f : 0.35f));
    g.drawRoundedRectangle(area, 6.0f, 1.0f);
  }
  // The chevron is centred in the button rectangle that the framework passes in.
  const float ax = static_cast<float>(buttonX) + static_cast<float>(buttonW) / 2.0f;
  const float ay = static_cast<float>(buttonY) + static_cast<float>(buttonH) / 2.0f;
  juce::Path chevron;
  chevron.startNewSubPath(ax - 3.5f, ay - 1.5f);
  chevron.lineTo(ax, ay + 2.0f);
  chevron.lineTo(ax + 3.5f, ay - 1.5f);
  juce::Colour arrow = ThemedInk(box.findColour(juce::ComboBox::arrowColourId));
  if (!enabled) arrow = arrow.withMultipliedAlpha(0.5f);
  g.setColour(arrow);
  StrokeRounded(g, chevron, 1.5f);
}

juce::Font VantorelLookAndFeel::getComboBoxFont(juce::ComboBox&) {
  return UiFont(13.0f);
}

void VantorelLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label) {
  // The text starts 10 pixels in and stops 26 pixels short of the right edge, clear of the
  // chevron.
  label.setBounds(10, 1, std::max(box.getWidth() - 36, 0), std::max(box.getHeight() - 2, 0));
  label.setFont(UiFont(13.0f));
}

void VantorelLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label) {
  // Every label whose parent is a slider is drawn as a slider text box, whichever label class it
  // is.
  if (auto* slider = dynamic_cast<juce::Slider*>(label.getParentComponent())) {
    DrawSliderTextBox(g, label, *slider);
    return;
  }
  // Most labels have no background or outline; blending a clear colour over every pixel of
  // them changes nothing but costs as much as a visible fill.
  const juce::Colour background = ThemedInk(label.findColour(juce::Label::backgroundColourId));
  if (!background.isTransparent()) g.fillAll(background);
  if (!label.isBeingEdited()) {
    juce::Colour colour = ThemedInk(label.findColour(juce::Label::textColourId));
    if (!label.isEnabled()) colour = colour.withMultipliedAlpha(0.5f);
    const juce::Font font = getLabelFont(label);
    const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    // As many lines as whole font heights fit, at least one: a 40-pixel area at 13 points allows
    // 3.
    const int lines =
        std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight()));
    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(label.getText(), area, label.getJustificationType(), lines,
                     label.getMinimumHorizontalScale());
  }
  const juce::Colour outline = ThemedInk(label.findColour(juce::Label::outlineColourId));
  // The outline follows the text, and is skipped when it is clear.
  if (outline.isTransparent()) return;
  g.setColour(outline);
  g.drawRect(label.getLocalBounds());
}

void VantorelLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           const juce::Slider::SliderStyle style,
                                           juce::Slider& slider) {
  using S = juce::Slider::SliderStyle;
  // LinearBarVertical and every rotary or incremental style fall into neither group and go to the
  // base drawing.
  const bool horizontal = style == S::LinearHorizontal || style == S::LinearBar ||
                          style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal;
  const bool vertical =
      style == S::LinearVertical || style == S::TwoValueVertical || style == S::ThreeValueVertical;
  if (!horizontal && !vertical) {
    juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos,
                                           maxSliderPos, style, slider);
    return;
  }
  // A slider of less than 1 pixel on a side draws nothing.
  if (width < 1 || height < 1) return;
  const juce::Rectangle<float> box(static_cast<float>(x), static_cast<float>(y),
                                   static_cast<float>(width), static_cast<float>(height));
  const bool enabled = slider.isEnabled();
  const bool engaged = Engaged(slider);
  // Horizontal morph sliders are drawn wholly by the morph rail painter.
  if (horizontal && IsMorphSlider(slider)) {
    visual_v2::PaintMorphRail(g, box, sliderPos, slider.isMouseOverOrDragging(),
                              slider.hasKeyboardFocus(false), enabled,
                              LayoutFlag(slider, kMorphPreviewProperty));
    return;
  }
  // Disabled sliders use muted ink; engaged ones use the accent; the rest use the track colour id.
  const juce::Colour value =
      !enabled ? Role(PaletteRole::MutedInk).withAlpha(0.5f)
               : (engaged ? Accent() : slider.findColour(juce::Slider::trackColourId));

  // Track from its start (left, or bottom) to its end; a position along it is a pixel
  // coordinate on the track's axis.
  const float cy = box.getCentreY();
  const float cx = box.getCentreX();
  const juce::Point<float> start =
      horizontal ? juce::Point<float>(box.getX(), cy) : juce::Point<float>(cx, box.getBottom());
  const juce::Point<float> end =
      horizontal ? juce::Point<float>(box.getRight(), cy) : juce::Point<float>(cx, box.getY());
  const auto at = [horizontal, cx, cy](float position) {
    return horizontal ? juce::Point<float>(position, cy) : juce::Point<float>(cx, position);
  };
  // A stroke across the track at `position`, from `before` to `after` off the track line.
  const auto across = [&](float position, float before, float after, float thickness) {
    const juce::Point<float> centre = at(position);
    const juce::Point<float> normal =
        horizontal ? juce::Point<float>(0, 1) : juce::Point<float>(1, 0);
    g.drawLine(juce::Line<float>(centre - normal * before, centre + normal * after), thickness);
  };

  // The full rail, 3 pixels wide, under the value line.
  g.setColour(ThemedInk(juce::Colour(kDisabledMark)).withAlpha(enabled ? 0.55f : 0.3f));
  g.drawLine(juce::Line<float>(start, end), 3.0f);

  const bool single =
      style == S::LinearHorizontal || style == S::LinearBar || style == S::LinearVertical;
  const SliderOrigin origin = LinearSliderOrigin(slider);
  // The fill origin as a pixel on the track: with a bipolar range of -1 to 1 on a 200-pixel
  // horizontal track starting at x = 0, it sits at x = 100.
  const float originPosition =
      horizontal ? start.x + static_cast<float>(origin.proportion) * (end.x - start.x)
                 : start.y + static_cast<float>(origin.proportion) * (end.y - start.y);
  g.setColour(value);
  if (single) {
    // Single-value sliders fill from the origin to the thumb, so a bipolar value fills outward
    // from zero.
    g.drawLine(juce::Line<float>(at(originPosition), at(sliderPos)), 2.2f);
  } else {
    g.drawLine(juce::Line<float>(at(minSliderPos), at(maxSliderPos)), 2.2f);
  }
  // A short cross-stroke marks a zero or centre origin.
  if (single && origin.marked) {
    g.setColour(ThemedInk(juce::Colour(kBrightInk)).withAlpha(enabled ? 0.65f : 0.35f));
    across(originPosition, 4.0f, 4.0f, 1.0f);
  }

  const auto thumb = [&](float position, bool emphasised) {
    // Only the emphasised thumb turns accent-coloured and thicker, and only while the slider is
    // engaged.
    if (emphasised && engaged) {
      g.setColour(Accent());
      across(position, 7.0f, 6.0f, 1.6f);
    } else {
      g.setColour(Ink().withAlpha(enabled ? 0.9f : 0.4f));
      across(position, 7.0f, 6.0f, 1.0f);
    }
  };
  // A single slider emphasises its thumb, a two-value one its minimum, and a three-value one the
  // middle value, drawn last on top.
  if (single) {
    thumb(sliderPos, true);
  } else if (style == S::TwoValueHorizontal || style == S::TwoValueVertical) {
    thumb(minSliderPos, true);
    thumb(maxSliderPos, false);
  } else {
    thumb(minSliderPos, false);
    thumb(maxSliderPos, false);
    thumb(sliderPos, true);
  }

  const float cross = horizontal ? box.getHeight() : box.getWidth();
  // The modulation line sits below the track by half the cross size less 4, kept between 0 and 10:
  // a 24-pixel-high slider puts it 8 pixels down.
  const float shift = std::clamp(cross / 2.0f - 4.0f, 0.0f, 10.0f);
  const juce::Point<float> offset =
      horizontal ? juce::Point<float>(0, shift) : juce::Point<float>(shift, 0);
  const auto proportion = static_cast<float>(slider.valueToProportionOfLength(slider.getValue()));
  // Sliders under 12 pixels across get the compact modulation drawing.
  visual_v2::PaintLinearModulation(g, slider, start + offset, end + offset, proportion,
                                   cross < 12.0f);
}

void VantorelLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider) {
  const juce::Rectangle<float> box(static_cast<float>(x), static_cast<float>(y),
                                   static_cast<float>(width), static_cast<float>(height));
  const bool enabled = slider.isEnabled();
  const bool engaged = Engaged(slider);
  // The position is clamped so the pointer and value arc stay within the sweep.
  const float p = std::clamp(sliderPosProportional, 0.0f, 1.0f);
  const float a0 = rotaryStartAngle;
  const float a1 = rotaryEndAngle;
  const juce::Colour violet(visual_v2::kModulationVioletArgb);

  // Rotary sliders without the rack-knob property are drawn as a flat horizontal line with a
  // thumb, not as a dial.
  if (!LayoutFlag(slider, kRackKnobProperty)) {
    // A flat line.
    if (box.getWidth() < 16.0f || box.getHeight() < 12.0f) return;
    const float k = enabled ? 1.0f : 0.32f;
    const juce::Colour value =
        engaged ? Accent() : slider.findColour(juce::Slider::rotarySliderFillColourId);
    const float strength = engaged ? 0.95f : 0.75f;
    // 12% of the width, kept between 8 and 16: a 100-pixel slider leaves 12 at each end.
    const float inset = std::clamp(0.12f * box.getWidth(), 8.0f, 16.0f);
    const float x0 = box.getX() + inset;
    const float x1 = box.getRight() - inset;
    const float ly = box.getCentreY() - 2.0f;
    const float xv = x0 + (x1 - x0) * p;
    g.setColour(Role(PaletteRole::MutedInk).withAlpha(k * 0.35f));
    g.drawLine(x0, ly, x1, ly, 2.5f);
    g.setColour(value.withAlpha(k * strength));
    g.drawLine(x0, ly, xv, ly, 2.8f);
    g.setColour(Ink().withAlpha(k * 0.96f));
    // The thumb is 5 x 14, centred on the value point.
    g.fillRoundedRectangle(xv - 2.5f, ly - 7.0f, 5.0f, 14.0f, 2.0f);
    // Modulation runs 10 pixels under the line, or 4 above the bottom when that is higher.
    const float my = std::min(box.getBottom() - 4.0f, ly + 10.0f);
    visual_v2::PaintLinearModulation(g, slider, {x0, my}, {x1, my}, p, false);
    if (slider.hasKeyboardFocus(false)) {
      g.setColour(Accent().withAlpha(0.85f));
      g.drawRoundedRectangle(box.getX() + 1.0f, box.getY() + 1.0f,
                             std::max(box.getWidth() - 2.0f, 0.0f), box.getHeight() - 2.0f, 4.0f,
                             1.0f);
    }
    return;
  }

  // The graph property picks the smaller graph knob sizes; a knob too small to draw draws nothing.
  const RackKnob knob = RackKnobIn(box, LayoutFlag(slider, kGraphKnobProperty));
  if (!knob.Drawn()) return;
  const float r = knob.radius;
  const float d = 2.0f * r;
  const juce::Point<float> c = knob.centre;
  const juce::Rectangle<float> knobBox(c.x - r, c.y - r, d, d);
  const float k = enabled ? 1.0f : 0.35f;
  const juce::Colour value =
      engaged ? Accent() : slider.findColour(juce::Slider::rotarySliderFillColourId);
  const float valueAngle = a0 + (a1 - a0) * p;
  // The value arc starts at the knob's zero point when the range spans 0, otherwise at the start
  // angle.
  const float originAngle = a0 + (a1 - a0) * static_cast<float>(ZeroProportion(slider));

  DrawKnobArc(g, knob, a0, a1, Role(PaletteRole::MutedInk).withAlpha(0.26f), k, 2.0f);
  DrawKnobArc(g, knob, originAngle, valueAngle, value.withAlpha(0.9f), k, 2.4f);

  // A shadow one pixel and a half larger all round, offset half a pixel down, under the metal
  // body.
  g.setColour(juce::Colours::black.withAlpha(k * 0.4f));
  g.fillEllipse(c.x - r - 1.5f, c.y - r + 0.5f, d + 3.0f, d + 3.0f);
  g.setGradientFill(juce::ColourGradient(
      juce::Colour(kKnobBodyLight).withAlpha(k), knobBox.getTopLeft(),
      juce::Colour(kKnobBodyDark).withAlpha(k), knobBox.getBottomRight(), false));
  g.fillEllipse(knobBox);
  // The face sits 1.5 pixels inside the body, leaving a bevelled rim.
  const float e = std::max(d - 3.0f, 0.0f);
  const juce::Point<float> face(c.x - r + 1.5f, c.y - r + 1.5f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(kKnobFaceLight).withAlpha(k), face,
                                         juce::Colour(kKnobFaceDark).withAlpha(k),
                                         face + juce::Point<float>(e, e), false));
  g.fillEllipse(face.x, face.y, e, e);

  g.setColour(Ink().withAlpha(k));
  // The pointer runs from 43% to 80% of the radius along the value angle.
  StrokeLine(g, AtAngle(c, valueAngle, 0.43f * r), AtAngle(c, valueAngle, 0.8f * r), 2.3f);

  // Without feedback the mark is a hollow ring at the target; with feedback an arc joins the value
  // to the mark, with a halo, a tick and a filled dot.
  if (LayoutFlag(slider, visual_v2::kModAssignedProperty)) {
    const float t = visual_v2::ModulationMarkPosition(slider, p);
    const float markAngle = a0 + (a1 - a0) * std::clamp(t, 0.0f, 1.0f);
    // The mark sits 4 pixels outside the body but never more than 18 from the centre.
    const juce::Point<float> mark = AtAngle(c, markAngle, std::min(r + 4.0f, 18.0f));
    if (!LayoutFlag(slider, visual_v2::kModFeedbackAvailableProperty)) {
      g.setColour(violet.withAlpha(k * 0.65f));
      g.drawEllipse(juce::Rectangle<float>(5.4f, 5.4f).withCentre(mark), 1.2f);
    } else {
      DrawKnobArc(g, knob, valueAngle, markAngle, violet.withAlpha(0.18f), k,
                  std::min(2.0f * (18.0f - r), 6.0f));
      DrawKnobArc(g, knob, valueAngle, markAngle, violet, k, 3.0f);
      g.setColour(violet.withAlpha(k * 0.18f));
      FillDisc(g, mark, 8.0f);
      g.setColour(violet.withAlpha(k));
      StrokeLine(g, AtAngle(c, markAngle, 0.82f * r), AtAngle(c, markAngle, r + 4.0f), 1.6f);
      FillDisc(g, mark, 5.4f);
      g.setColour(Ink().withAlpha(k * 0.9f));
      FillDisc(g, mark, 2.0f);
    }
  }

  if (slider.hasKeyboardFocus(false)) {
    // The focus ring sits at most 6 pixels out and never beyond 21.5 from the centre: radius 16.8
    // puts it 4.7 pixels out.
    const float ring = std::min(21.5f - r, 6.0f);
    g.setColour(Accent().withAlpha(0.7f));
    g.drawEllipse(c.x - r - ring, c.y - r - ring, d + 2.0f * ring, d + 2.0f * ring, 1.0f);
  }
}

int VantorelLookAndFeel::getSliderThumbRadius(juce::Slider& slider) {
  if (IsMorphSlider(slider)) return kMorphThumbRadius;
  return juce::LookAndFeel_V4::getSliderThumbRadius(slider);
}

juce::Label* VantorelLookAndFeel::createSliderTextBox(juce::Slider& slider) {
  // The colours, justification and keyboard of the framework's own text box, worked out here as
  // it works them out instead of read back from one built and thrown away: a layout of thousands
  // of dials spent a sixth of its build on those throwaway boxes. Its font and border are a new
  // label's own.
  auto label = std::make_unique<ScrollingSliderLabel>();
  const auto style = slider.getSliderStyle();
  // Bars lay the text over the track, so their label background is clear and the editor background
  // is partly see-through.
  const bool bar = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
  const juce::Colour text = slider.findColour(juce::Slider::textBoxTextColourId);
  const juce::Colour background = slider.findColour(juce::Slider::textBoxBackgroundColourId);
  const juce::Colour outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
  // Bars under the grey scheme use translucent black text; every other slider uses its text box
  // colour.
  const juce::Colour labelText = bar && getCurrentColourScheme() == getGreyColourScheme()
                                     ? juce::Colours::black.withAlpha(0.7f)
                                     : text;
  // Set in the order the copy from the framework's box set them, so the label carries the same
  // colour properties in the same order.
  label->setColour(juce::Label::backgroundColourId,
                   bar ? juce::Colours::transparentBlack : background);
  label->setColour(juce::Label::textColourId, labelText);
  label->setColour(juce::Label::outlineColourId, outline);
  label->setColour(juce::TextEditor::backgroundColourId, background.withAlpha(bar ? 0.7f : 1.0f));
  label->setColour(juce::TextEditor::textColourId, text);
  label->setColour(juce::TextEditor::highlightColourId,
                   slider.findColour(juce::Slider::textBoxHighlightColourId));
  label->setColour(juce::TextEditor::outlineColourId, outline);
  // Centred text and a decimal keypad for editing.
  label->setJustificationType(juce::Justification::centred);
  label->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
  // Ownership passes to the slider that asked for the box.
  return label.release();
}

VantorelLookAndFeel& SharedLookAndFeel() {
  // Built on first call and kept until the program exits, so windows may keep pointers to it.
  static VantorelLookAndFeel shared;
  return shared;
}

std::unique_ptr<juce::AlertWindow> MakeThemedMessage(juce::MessageBoxIconType icon,
                                                     const juce::String& title,
                                                     const juce::String& message) {
  // No associated component, so the window is not placed relative to any view.
  auto window = std::make_unique<juce::AlertWindow>(title, message, icon, nullptr);
  window->setLookAndFeel(&SharedLookAndFeel());
  // Return and Escape both press the single button, which returns 1.
  window->addButton(kOkButtonText, 1, juce::KeyPress(juce::KeyPress::returnKey),
                    juce::KeyPress(juce::KeyPress::escapeKey));
  return window;
}

void ShowThemedMessage(juce::MessageBoxIconType icon, const juce::String& title,
                       const juce::String& message) {
  // The window deletes itself when dismissed.
  MakeThemedMessage(icon, title, message).release()->enterModalState(true, nullptr, true);
}

}  // namespace vantorel::desktop
