/*
 * Subclasses of the framework's keyboard, button, slider and plain component that pass clicks,
 * drags and painting to callbacks their owner sets. The keyboard draws each key as pressed from
 * the mouse or from held_marks, depending on latch, and then lays a blue bar over notes in
 * sounding_marks. Its mouseDown records whether the gesture began as a context click, so later
 * drags in that gesture stay silent. In layoutDragging mode the slider swallows presses and
 * releases and reports drag positions in parent coordinates.
 */
#include "desktop/window/main_component_widgets.h"

#include <algorithm>

#include "desktop/foundation/context_click.h"

namespace vantorel::desktop {

namespace {
// The sounding marker is the same blue in every surface theme.
constexpr juce::uint32 kSoundingMarkerColour = 0xff2597ff;
constexpr float kBlackKeyLength = 0.64f;
constexpr float kBlackKeyWidth = 0.62f;
}  // namespace

// Example: a 700 px keyboard gives 20, which is raised to 24 and scaled to 19.2; at 1400 px, 40 ×
// 0.8 = 32 is capped at 30.
float PerformanceKeyWidth(int componentWidth) {
  const float width = static_cast<float>(componentWidth) / 35.0f;
  return std::min(std::max(width, 24.0f) * 0.8f, 30.0f);
}

// ---- PerformanceKeyboard --------------------------------------------------------------------

PerformanceKeyboard::PerformanceKeyboard(juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent(state, juce::KeyboardComponentBase::horizontalKeyboard) {
  setBlackNoteLengthProportion(kBlackKeyLength);
  setBlackNoteWidthProportion(kBlackKeyWidth);
}

PerformanceKeyboard::~PerformanceKeyboard() = default;

bool PerformanceKeyboard::HasNote(const NoteMarks& marks, int note) {
  // Notes outside 0 to 127 read as unmarked, which also keeps the word index at 0 or 1; note 70 is
  // bit 6 of word 1.
  if (note < 0 || note > 127) return false;
  return ((marks[static_cast<std::size_t>(note / 64)] >> (note % 64)) & 1u) != 0;
}

void PerformanceKeyboard::resized() {
  // The key width is set before the base layout runs, so that layout uses the new width.
  setKeyWidth(PerformanceKeyWidth(getWidth()));
  juce::MidiKeyboardComponent::resized();
}

bool PerformanceKeyboard::ShowsPressed(int note, bool isDown) const {
  // Under latch the mouse's own down state is ignored, so a key looks pressed only while the marks
  // hold it.
  if (isDown && !latch) return true;
  return HasNote(held_marks, note);
}

void PerformanceKeyboard::DrawSoundingMarker(int note, juce::Graphics& g,
                                             juce::Rectangle<float> area) const {
  if (!HasNote(sounding_marks, note)) return;
  g.setColour(juce::Colour(kSoundingMarkerColour));
  // The bar is 4 px tall, inset 3 px from each side, with its bottom 4 px above the key's bottom
  // edge; the zero floor covers keys narrower than 6 px.
  g.fillRoundedRectangle(area.getX() + 3.0f, area.getBottom() - 8.0f,
                         std::max(area.getWidth() - 6.0f, 0.0f), 4.0f, 2.0f);
}

void PerformanceKeyboard::drawWhiteNote(int midiNoteNumber, juce::Graphics& g,
                                        juce::Rectangle<float> area, bool isDown, bool isOver,
                                        juce::Colour lineColour, juce::Colour textColour) {
  juce::MidiKeyboardComponent::drawWhiteNote(midiNoteNumber, g, area,
                                             ShowsPressed(midiNoteNumber, isDown), isOver,
                                             lineColour, textColour);
  // The marker is drawn after the base key so it stays on top of the fill.
  DrawSoundingMarker(midiNoteNumber, g, area);
}

void PerformanceKeyboard::drawBlackNote(int midiNoteNumber, juce::Graphics& g,
                                        juce::Rectangle<float> area, bool isDown, bool isOver,
                                        juce::Colour noteFillColour) {
  juce::MidiKeyboardComponent::drawBlackNote(
      midiNoteNumber, g, area, ShowsPressed(midiNoteNumber, isDown), isOver, noteFillColour);
  DrawSoundingMarker(midiNoteNumber, g, area);
}

void PerformanceKeyboard::mouseDown(const juce::MouseEvent& e) {
  // Every press starts a gesture, on a key or not, so the mark never outlives its gesture.
  context_press_ = IsContextClick(e.mods);
  juce::MidiKeyboardComponent::mouseDown(e);
}

bool PerformanceKeyboard::mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e) {
  // Returning false keeps the framework from playing the note: a context click never sounds, and a
  // callback that returns true takes the click instead of the note.
  if (IsContextClick(e.mods)) return false;
  if (!onNoteClick) return true;
  return !onNoteClick(midiNoteNumber);
}

bool PerformanceKeyboard::mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent& e) {
  // Latched keys toggle per click; sweeping across them would toggle every key it passes.
  if (latch) return false;
  // A context press stays silent to its release: a hand that shakes or a trackpad moves the
  // pointer by a pixel, and a ctrl key let go on the way does not make the sweep a played one.
  if (context_press_ || IsContextClick(e.mods)) return false;
  return juce::MidiKeyboardComponent::mouseDraggedToKey(midiNoteNumber, e);
}

// ---- VantorelContextButton ------------------------------------------------------------------

VantorelContextButton::~VantorelContextButton() = default;

void VantorelContextButton::mouseDown(const juce::MouseEvent& event) {
  // A context click runs the callback, if one is set, and returns before the base handler, so it
  // never presses the button.
  if (IsContextClick(event.mods)) {
    if (onContextClick) onContextClick();
    return;
  }
  juce::TextButton::mouseDown(event);
}

// ---- VantorelSlider -------------------------------------------------------------------------

VantorelSlider::VantorelSlider() {
  setScrollWheelEnabled(false);
}

VantorelSlider::~VantorelSlider() = default;

void VantorelSlider::mouseDown(const juce::MouseEvent& event) {
  // In layout mode the press never reaches the base slider, so the value cannot change; mouseUp
  // swallows the release the same way.
  if (layoutDragging) return;
  if (IsContextClick(event.mods)) {
    if (onContextClick) onContextClick(event);
    return;
  }
  juce::Slider::mouseDown(event);
}

void VantorelSlider::mouseDrag(const juce::MouseEvent& event) {
  if (!layoutDragging) {
    juce::Slider::mouseDrag(event);
    return;
  }
  if (!onLayoutDrag) return;
  juce::Component* parent = getParentComponent();
  // Positions are reported relative to the parent so the owner can place the slider within it;
  // without a parent, the event's own coordinates are passed on.
  const juce::MouseEvent relative = parent != nullptr ? event.getEventRelativeTo(parent) : event;
  onLayoutDrag(relative.getPosition());
}

void VantorelSlider::mouseUp(const juce::MouseEvent& event) {
  if (layoutDragging) return;
  juce::Slider::mouseUp(event);
}

// ---- ControlCanvas --------------------------------------------------------------------------

ControlCanvas::ControlCanvas() = default;
ControlCanvas::~ControlCanvas() = default;

void ControlCanvas::paint(juce::Graphics& g) {
  if (onPaint) onPaint(g);
}

}  // namespace vantorel::desktop
