#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

#include "desktop/workspace/workspace_navigation.h"

// Placement numbers of the Perform workspace as plain functions, so a test reads them for any
// width without building a window.
namespace vantorel::desktop {

// The workspace's type at a height, shared by its labels and the mixer disclosure.
juce::Font WorkspaceFont(float height);

// The margin around the workspace's tool bar and areas.
inline constexpr int kWorkspaceMargin = 12;

// Slots: 0 "ADD ALL CONTROLS"/"+ MACRO", 1 arrange, 2..4 the shell tabs "SOURCE", "MIX", "FX",
// 5 "+ BOX"/"+ REFERENCE", 6 "+ CONTROL", 7 "YOUR CONTROLS", 8 "SEQUENCE", 9 "ARPS".
struct WorkspaceToolbarLayout {
  std::array<juce::Rectangle<int>, 10> slots;
  int height = 0;
};

WorkspaceToolbarLayout LayoutWorkspaceToolbar(int width, bool yourControls, bool rhythm);

// The source editor panel inside `area`: the whole area for the subtractive material page (or
// while the workbench shows its first area), otherwise a centred panel of the stored or
// automatic width.
juce::Rectangle<int> WorkspacePanelBounds(juce::Rectangle<int> area,
                                          const WorkspaceNavigationState& state, int workbenchArea,
                                          int panelWidth, int panelHeight);

// What the workspace needs to answer the height it wants.
struct WorkspaceHeightInputs {
  bool designMode = false;
  bool classic = false;
  bool rhythm = false;
  bool yourControls = false;
  bool hasBox = false;
  int wave = 224;
  int rail = 128;
  int drawer = 320;
  // The inline mixer's preferred height while it is open, 0 while it is closed.
  int inlineMixer = 0;
};

int WorkspacePreferredHeight(int width, int minimumHeight, const WorkspaceHeightInputs& inputs);

// Height of the motion rack row on the playing surface: one row on wide surfaces, two below.
int WorkspaceMotionRackHeight(int contentWidth);

}  // namespace vantorel::desktop
