#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <initializer_list>

#include "desktop/foundation/paint_probe.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

// Shared pieces of the shared-control tests: mouse gestures as the framework delivers them, and
// patch comparisons that ignore the controls an edit was allowed to touch.
namespace vantorel::desktop::control_test {

inline const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;
inline const juce::ModifierKeys kRight = juce::ModifierKeys::rightButtonModifier;
inline const juce::ModifierKeys kControlClick =
    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// A drag event: the pointer at `position` after a press at `down`.
inline juce::MouseEvent DragEvent(juce::Component& component, juce::Point<float> down,
                                  juce::Point<float> position,
                                  juce::ModifierKeys modifiers = kLeft) {
  const juce::Time now = juce::Time::getCurrentTime();
  return juce::MouseEvent(
      juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
      juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1, true);
}

inline void Press(juce::Component& component, juce::Point<float> at,
                  juce::ModifierKeys modifiers = kLeft) {
  component.mouseDown(synthetic::MouseAt(component, at, modifiers));
}

inline void Drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                 juce::ModifierKeys modifiers = kLeft) {
  component.mouseDrag(DragEvent(component, from, to, modifiers));
}

inline void Release(juce::Component& component, juce::Point<float> from, juce::Point<float> to) {
  component.mouseUp(DragEvent(component, from, to, juce::ModifierKeys()));
}

// A whole left-button drag from one point to another, with one move between.
inline void DragFromTo(juce::Component& component, juce::Point<float> from, juce::Point<float> to) {
  Press(component, from);
  Drag(component, from, to);
  Release(component, from, to);
}

// A default patch as the write rule leaves it: every write sanitises the whole patch, and a
// default-constructed one is not yet sanitised.
inline dsp::Patch SanitizedPatch() {
  dsp::Patch patch;
  dsp::SanitizePatch(patch);
  return patch;
}

// Whether `edited` equals `original` once the listed controls are put back as they were: the
// edit touched nothing else.
inline bool OnlyChanged(const dsp::Patch& original, dsp::Patch edited,
                        std::initializer_list<dsp::ControlId> allowed) {
  for (const dsp::ControlId id : allowed)
    dsp::WriteControlUnchecked(edited, id, dsp::ReadControl(original, id));
  return edited == original;
}

// A fresh preferences folder and the framework's message thread for a test of a component.
class ComponentTest : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI juce_;
  paint_probe::ScopedThemeChanges themes_;
};

}  // namespace vantorel::desktop::control_test
