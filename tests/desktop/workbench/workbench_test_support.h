/*
 * Provides a fixture for SourceWorkbench tests. Each fixture makes a fresh temporary folder and
 * points a preferences override at it, so the workbench's preference files stay inside a folder
 * that is deleted afterwards. Make builds the workbench at a chosen size. Record captures its
 * edits instead of applying them. ShowDetail, Group and Numeric then reach the parts under test.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/synthetic_events.h"
#include "desktop/workbench/source_workbench.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"

// A workbench on a temporary preferences folder with recording owner callbacks.
namespace vantorel::desktop::workbench_test {

// The architecture is set before SanitizePatch runs, so sanitizing sees the architecture the test
// asked for.
inline dsp::Patch PatchFor(dsp::Architecture architecture) {
  dsp::Patch patch;
  patch.architecture = architecture;
  dsp::SanitizePatch(patch);
  return patch;
}

struct Edit {
  dsp::Patch patch;
  juce::String label;
};

class WorkbenchTest : public ::testing::Test {
 protected:
  // Members are built in declaration order. juce_ comes first so JUCE is ready before any
  // component exists, and folder_ is built before preferences_, which then receives the temporary
  // path. The directory itself is created only after both exist.
  WorkbenchTest()
      : folder_(juce::File::createTempFile("vantorel-workbench")), preferences_(folder_) {
    folder_.createDirectory();
  }
  ~WorkbenchTest() override {
    // The workbench is destroyed first, so it is gone before its folder is deleted and before the
    // JUCE initialiser member is torn down.
    workbench.reset();
    folder_.deleteRecursively();
  }

  juce::File LayoutFile() const { return folder_.getChildFile("source-workbench-v1.txt"); }

  // Each call replaces the previous workbench. A reference returned earlier stops being valid once
  // Make is called again.
  SourceWorkbench& Make(int width = 1400, int height = 900) {
    workbench = std::make_unique<SourceWorkbench>();
    workbench->setSize(width, height);
    return *workbench;
  }

  // Records every edit instead of applying it, as an owner that publishes later would.
  void Record() {
    workbench->onPatchEdit = [this](const dsp::Patch& p) { edits.push_back({p, {}}); };
    // Labelled edits keep their label, while plain edits are stored with an empty one, so tests
    // can tell which callback fired.
    workbench->onLabelledEdit = [this](const dsp::Patch& p, const juce::String& label) {
      edits.push_back({p, label});
    };
  }

  // Leaves the rack for the detailed groups, as the toggle does.
  void ShowDetail() {
    // The toggle is pressed only when detail is not already shown, so calling this twice does not
    // switch back to the rack.
    if (!workbench->Detail()) workbench->Toggle().onClick();
  }

  WorkbenchGroup& Group(const juce::String& id) {
    WorkbenchGroup* group = workbench->FindGroup(id);
    // A missing group id is reported with the id in the failure message.
    EXPECT_NE(group, nullptr) << id;
    return *group;
  }

  SourceNumeric* Numeric(dsp::ControlId id) {
    // Scans the numeric controls in order and returns the first whose control matches, or nullptr
    // if none does.
    for (SourceNumeric* numeric : workbench->NumericControls())
      if (numeric->control == id) return numeric;
    return nullptr;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder_;
  ScopedPreferencesDirectoryOverride preferences_;
  std::unique_ptr<SourceWorkbench> workbench;
  std::vector<Edit> edits;
};

}  // namespace vantorel::desktop::workbench_test
