#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

#include "desktop/foundation/preferences_directory.h"
#include "dsp/arpeggio_capture.h"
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

// Dispatches messages until `done` holds or `milliseconds` pass; returns whether it holds. Focus
// and other round trips through the display server take longer on a loaded machine.
template <typename Predicate>
bool PumpMessagesUntil(Predicate done, int milliseconds = 3000) {
  const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
  while (!done() && juce::Time::getMillisecondCounter() < end)
    if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
  return done();
}

// A played arpeggio of two steps, C4 then `second`, captured from the module with `moduleId`.
inline dsp::ArpCapture TwoStepCapture(std::uint32_t moduleId, int second) {
  dsp::ArpCapture capture;
  capture.module_id = moduleId;
  capture.count = 2;
  capture.cycle_length = 2;
  capture.step[0] = {true, 60, 100};
  capture.step[1] = {true, static_cast<std::uint8_t>(second), 90};
  return capture;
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

  // Commits `patch` as the session's patch, as the editor does; true when it is accepted.
  bool Publish(const dsp::Patch& patch) {
    const desktop::HostedSnapshot snapshot = processor->GetHostedSnapshot();
    plugin::Session next = snapshot.session;
    next.patch = patch;
    return processor->CommitHostedSession(next, snapshot.session, snapshot.count).accepted;
  }

  // Holds `note` for `blocks` blocks and hands each block from `settled` on to `measure`, then
  // releases it over `release` blocks so that the next note starts from silence.
  template <typename Measure>
  void HoldNote(int note, int blocks, int settled, int release, Measure&& measure) {
    Block(-1);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
    for (int block = 0; block < blocks; ++block) {
      buffer.clear();
      processor->processBlock(buffer, midi);
      midi.clear();
      if (block >= settled) measure(static_cast<const juce::AudioBuffer<float>&>(buffer));
    }
    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
    for (int block = 0; block < release; ++block) {
      buffer.clear();
      processor->processBlock(buffer, off);
      off.clear();
    }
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

// Drags a slider from its centre by `perStep` pixels at each of `steps` synthetic mouse moves,
// as a user would.
inline void DragSliderBy(juce::Slider& slider, juce::Point<float> perStep, int steps) {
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
    slider.mouseDrag(event(start + perStep * static_cast<float>(step), left, true));
  slider.mouseUp(event(start + perStep * static_cast<float>(steps), {}, true));
}

// Drags a slider upwards from its centre through synthetic mouse events, as a user would.
inline void DragSlider(juce::Slider& slider, int pixelsPerStep, int steps) {
  DragSliderBy(slider, {0.0f, static_cast<float>(-pixelsPerStep)}, steps);
}

}  // namespace vantorel::test
