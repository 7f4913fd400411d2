#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

#include "desktop/host/preferences_directory.h"
#include "plugin/plugin_processor.h"

namespace juce {
// The framework's own step of its message loop; the tests pump it because the build forbids
// modal loops.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace vantorel::test {

// Runs the message loop for about `milliseconds`: timers, async updates and posted calls.
inline void PumpMessages(int milliseconds) {
  const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
  while (juce::Time::getMillisecondCounter() < end)
    if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
}

// A prepared processor, as a host holds it while the editor opens and closes. The preferences
// folder points at an empty temporary folder meanwhile, so no window reads the user's files.
struct HostedProcessor {
  static constexpr int kBlock = 256;

  HostedProcessor()
      : preferences(juce::File::createTempFile("vantorel-window-prefs")),
        preferencesOverride(preferences) {
    processor = std::make_unique<plugin::Processor>();
    processor->setPlayConfigDetails(0, 2, 48000.0, kBlock);
    processor->prepareToPlay(48000.0, kBlock);
  }
  ~HostedProcessor() {
    processor->releaseResources();
    preferences.deleteRecursively();
  }

  // One block, optionally with a note-on at its start; returns the block's peak.
  float Block(int noteOn = -1) {
    juce::AudioBuffer<float> buffer(2, kBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    if (noteOn >= 0) midi.addEvent(juce::MidiMessage::noteOn(1, noteOn, 0.8f), 0);
    processor->processBlock(buffer, midi);
    return buffer.getMagnitude(0, kBlock);
  }

  juce::File preferences;
  desktop::ScopedPreferencesDirectoryOverride preferencesOverride;
  std::unique_ptr<plugin::Processor> processor;
};

// What a mouse click on a button does, without waiting for the message loop.
inline void Click(juce::Button& button) {
  if (button.getClickingTogglesState())
    button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
  if (button.onClick) button.onClick();
}

// Drags a slider upwards from its centre through synthetic mouse events, as a user would.
inline void DragSlider(juce::Slider& slider, int pixelsPerStep, int steps) {
  auto source = juce::Desktop::getInstance().getMainMouseSource();
  const auto start = slider.getLocalBounds().getCentre().toFloat();
  const auto now = juce::Time::getCurrentTime();
  auto event = [&](juce::Point<float> at, juce::ModifierKeys mods, bool dragged) {
    return juce::MouseEvent(source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                            0.0f, 0.0f, &slider, &slider, now, start, now, 1, dragged);
  };
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  slider.mouseDown(event(start, left, false));
  for (int step = 1; step <= steps; ++step)
    slider.mouseDrag(
        event(start.translated(0.0f, static_cast<float>(-pixelsPerStep * step)), left, true));
  slider.mouseUp(
      event(start.translated(0.0f, static_cast<float>(-pixelsPerStep * steps)), {}, true));
}

}  // namespace vantorel::test
