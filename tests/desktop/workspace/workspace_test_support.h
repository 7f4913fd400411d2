/*
 * Shared fixture for workspace component tests. PerformanceWorkspaceTest starts the JUCE GUI
 * runtime, points the preferences directory at a fresh temporary folder, and builds sized
 * workspaces that hold a sanitised patch. PublishingOwner wires the workspace's edit callbacks so
 * that each edit is counted or labelled and then fed back through SetPatch.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/workspace/performance_workspace.h"

// A workspace in a temporary preferences folder, with an owner that publishes every edit back.
namespace vantorel::desktop {

using control_test::SanitizedPatch;

// Plays the main window's part: every edit is published and comes back through SetPatch.
struct PublishingOwner {
  // The callbacks capture this, so the owner has to stay at its address for as long as the
  // workspace can raise edits.
  explicit PublishingOwner(PerformanceWorkspace& w) : workspace(w) {
    w.onPatchEdit = [this](const dsp::Patch& edited) {
      ++edits;
      workspace.SetPatch(edited);
    };
    // Labels are kept in arrival order, so a test can check which edits were named and in what
    // sequence.
    w.onComponentEdit = [this](const dsp::Patch& edited, const juce::String& label) {
      labels.push_back(label.toStdString());
      workspace.SetPatch(edited);
    };
    w.onLayoutEdit = [this] { ++layoutEdits; };
  }
  PerformanceWorkspace& workspace;
  int edits = 0;
  int layoutEdits = 0;
  std::vector<std::string> labels;
};

class PerformanceWorkspaceTest : public ::testing::Test {
 protected:
  PerformanceWorkspaceTest()
      : folder_(juce::File::createTempFile("vantorel-workspace")),
        created_(folder_.createDirectory().wasOk()),
        preferences_(folder_) {}
  ~PerformanceWorkspaceTest() override { folder_.deleteRecursively(); }

  juce::File PreferencesFile() const { return folder_.getChildFile(kWorkspacePreferencesFileName); }
  std::unique_ptr<PerformanceWorkspace> Make(int width = 1400, int height = 900) const {
    auto w = std::make_unique<PerformanceWorkspace>();
    w->setSize(width, height);
    w->SetPatch(SanitizedPatch());
    return w;
  }

  // Declared first, so the GUI runtime is set up before the other members and torn down after
  // them.
  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder_;
  bool created_;
  ScopedPreferencesDirectoryOverride preferences_;
};

}  // namespace vantorel::desktop
