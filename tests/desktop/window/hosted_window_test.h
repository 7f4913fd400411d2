#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"

namespace vantorel::test {

// A window on a prepared processor, as a host holds it: the window's timer is ticked by hand and
// what the processor runs is read back from its hosted session.
class HostedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window =
        std::make_unique<desktop::MainComponent>(&host.processor->Audio(), host.processor.get());
  }
  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) window->timerCallback();
  }
  // The sound the processor runs now.
  dsp::Patch HostPatch() const { return host.processor->GetHostedSnapshot().session.patch; }
  std::string LastUndoLabel() const {
    const auto& undo = window->Session().undo;
    return undo.entries.empty() ? std::string() : undo.entries[undo.cursor].label;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  HostedProcessor host;
  std::unique_ptr<desktop::MainComponent> window;
};

}  // namespace vantorel::test
