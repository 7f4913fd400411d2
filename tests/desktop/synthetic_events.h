#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Synthetic mouse and key input for driving components in tests, without a window or a display.
namespace vantorel::desktop::synthetic {

inline juce::MouseEvent MouseAt(
    juce::Component& component, juce::Point<float> position,
    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int clicks = 1) {
  const juce::Time now = juce::Time::getCurrentTime();
  return juce::MouseEvent(
      juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
      juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
      false);
}

inline juce::MouseEvent MouseAtCentre(juce::Component& component) {
  return MouseAt(component, component.getLocalBounds().getCentre().toFloat());
}

// A press and release over the component's centre, as a left click delivers them.
inline void Click(juce::Component& component) {
  const juce::MouseEvent event = MouseAtCentre(component);
  component.mouseDown(event);
  component.mouseUp(event.withNewPosition(event.position));
}

inline bool Press(juce::Component& component, int keyCode) {
  return component.keyPressed(juce::KeyPress(keyCode));
}

}  // namespace vantorel::desktop::synthetic

namespace juce {
// The framework's own step of its message loop; tests on the message thread run it to deliver
// asynchronous notifications (combo box changes) without a modal loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace vantorel::desktop::synthetic {

inline void DeliverPendingMessages() {
  for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
  }
}

}  // namespace vantorel::desktop::synthetic
