/*
 * Holds the numeric field of the graph controls and two helpers for it. CompactNumber formats
 * values, and OwnGeometry marks a component tree so the layout system leaves it alone. ValueField
 * is set up as a focusless, wheel-less bar slider in its constructor, and SetRackKnob switches its
 * style, text box and look-and-feel properties together. The bar itself is drawn in
 * paintOverChildren over the value text, while knobs are left to the look and feel. resized
 * re-marks every child after the slider lays them out, so a text box built after construction also
 * carries the mark.
 */
#include "desktop/foundation/value_field.h"

#include <algorithm>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"

namespace vantorel::desktop::musical {
namespace {

// Far wider than any field, so the text box claims the whole width; resized then sets the label to
// the field's bounds anyway.
constexpr int kBarBoxWidth = 1000;
constexpr int kBarBoxHeight = 24;
constexpr int kKnobBoxWidth = 88;
constexpr int kKnobBoxHeight = 15;
// A drag of this many pixels sweeps the whole range.
constexpr double kDragSensitivity = 250.0;

}  // namespace

juce::String CompactNumber(double value, int decimals) {
  juce::String text(value, decimals);
  // Trimming only when a point exists keeps integers intact: 100 with 0 decimals stays "100"
  // rather than losing its zeros.
  if (text.containsChar('.')) {
    text = text.trimCharactersAtEnd("0");
    text = text.trimCharactersAtEnd(".");
  }
  return text;
}

void OwnGeometry(juce::Component& component) {
  component.getProperties().set(kLayoutManagedGeometryProperty, true);
  // Recurses through every descendant, not only direct children.
  for (juce::Component* child : component.getChildren()) OwnGeometry(*child);
}

ValueField::ValueField() {
  setSliderStyle(juce::Slider::LinearBar);
  setTextBoxStyle(juce::Slider::TextBoxLeft, false, kBarBoxWidth, kBarBoxHeight);
  // A click leaves the value where it was; only a drag moves it.
  setSliderSnapsToMousePosition(false);
  setMouseDragSensitivity(static_cast<int>(kDragSensitivity));
  // With the slider's own wheel handling off, mouseWheelMove below hands the wheel on to the
  // parent.
  setScrollWheelEnabled(false);
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  // Binding a control installs its own reading; an unbound field reads as every other field.
  ReadTypedNumbers(*this);
  // Marks the text box the slider has just built as well as the field itself.
  OwnGeometry(*this);
}

void ValueField::SetRackKnob(bool on) {
  rackKnob = on;
  getProperties().set(kRackKnobProperty, on);
  // Both flags follow `on`, so a field in knob mode is always sized by the look and feel as the
  // smaller graph knob.
  getProperties().set(kGraphKnobProperty, on);
  setSliderStyle(on ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearBar);
  setTextBoxStyle(on ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxLeft, false,
                  on ? kKnobBoxWidth : kBarBoxWidth, on ? kKnobBoxHeight : kBarBoxHeight);
  // Lays out the rebuilt text box at once rather than waiting for the next size change.
  resized();
  repaint();
}

void ValueField::mouseEnter(const juce::MouseEvent& event) {
  juce::Slider::mouseEnter(event);
  // The bar's colour and alpha depend on hover, so it has to be redrawn on enter and exit.
  repaint();
}

void ValueField::mouseExit(const juce::MouseEvent& event) {
  juce::Slider::mouseExit(event);
  repaint();
}

void ValueField::mouseDown(const juce::MouseEvent& event) {
  // The options menu must never move the value, so the slider does not see this click.
  if (IsContextClick(event.mods)) {
    if (onContextMenu) onContextMenu();
    return;
  }
  juce::Slider::mouseDown(event);
}

void ValueField::mouseWheelMove(const juce::MouseEvent& event,
                                const juce::MouseWheelDetails& wheel) {
  // Calls Component's handler, which passes the event to the parent, and skips the slider's.
  juce::Component::mouseWheelMove(event, wheel);
}

void ValueField::paint(juce::Graphics& g) {
  // The look and feel draws the knob; a bar is drawn over the value text instead.
  if (rackKnob) juce::Slider::paint(g);
}

void ValueField::paintOverChildren(juce::Graphics& g) {
  if (rackKnob) return;
  const float w = static_cast<float>(getWidth());
  const float h = static_cast<float>(getHeight());
  // The bar keeps a 3-pixel margin each side and sits 2 pixels above the bottom: a 100-pixel field
  // with its value at half gets a 94-pixel track and a 47-pixel fill.
  const float length = std::max(w - 6.0f, 0.0f);
  const float y = std::max(h - 2.0f, 0.0f);
  // The clamp keeps the fill inside the track if the value lies outside the range.
  const float p = static_cast<float>(std::clamp(valueToProportionOfLength(getValue()), 0.0, 1.0));

  g.setColour(PaletteColour(ui::PaletteRole::Line).withAlpha(0.55f));
  g.fillRect(3.0f, y, length, 1.0f);

  const bool active = isMouseOverOrDragging(true) || hasKeyboardFocus(true);
  const bool shared =
      static_cast<bool>(getProperties().getWithDefault(visual::kSharedAccentProperty, false));
  const juce::Colour fill =
      active || shared ? juce::Colour(ui::kAccentArgb) : PaletteColour(ui::PaletteRole::Ink);
  // Disabled wins over engaged: 0.25 when disabled, 0.95 when hovered, dragged or focused,
  // otherwise 0.6.
  const float alpha = !isEnabled() ? 0.25f : active ? 0.95f : 0.6f;
  g.setColour(fill.withAlpha(alpha));
  g.fillRect(3.0f, y, length * p, 1.5f);

  // Half a pixel above the bar, and never above 2 pixels from the top, even in a very short field.
  const float markY = std::max(h - 2.5f, 2.0f);
  visual_v2::PaintLinearModulation(g, *this, {3.0f, markY}, {3.0f + length, markY}, p, true);
}

void ValueField::resized() {
  juce::Slider::resized();
  for (juce::Component* child : getChildren()) {
    // The value text sits on the bar, across the whole field.
    if (!rackKnob && dynamic_cast<juce::Label*>(child) != nullptr)
      child->setBounds(getLocalBounds());
    // Re-marks each child on every layout, so a text box the slider swapped in carries the mark
    // too.
    OwnGeometry(*child);
  }
}

}  // namespace vantorel::desktop::musical
