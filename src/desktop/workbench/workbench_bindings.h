#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// How the workbench's tiles and groups talk back to it without holding it: controls that edit
// the patch get a module binding, groups and tiles that edit the layout a layout binding. The
// pointers stay valid while the workbench lives; the workbench outlives everything it builds.
namespace vantorel::desktop {

class WorkbenchLayoutState;

struct SourceModuleBinding {
  const dsp::Patch* patch = nullptr;
  const bool* refreshing = nullptr;
  std::function<void(const dsp::Patch&)> submit;
  std::function<void(dsp::ControlId, float)> write;
  std::function<void(bool)> gesture;
  std::function<void(dsp::ControlId, juce::Component*)> context;
  std::function<bool()> hasContext;
  std::function<void(const juce::String&)> focus;

  bool Refreshing() const { return refreshing != nullptr && *refreshing; }
};

struct WorkbenchLayoutBinding {
  WorkbenchLayoutState* state = nullptr;
  const bool* editing = nullptr;
  std::function<void()> arrange;
  std::function<void()> save;

  bool Editing() const { return editing != nullptr && *editing; }
};

}  // namespace vantorel::desktop
