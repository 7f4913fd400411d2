// What opening the editor and keeping it open cost on the message thread: building the window
// with its first frame, a whole frame at the largest size, one timer tick while nothing changes,
// and one tick while the musician arranges a window full of controls on a display.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/layout/element_layout_editor.h"
#include "desktop/window/main_component.h"
#include "desktop/workspace/performance_workspace.h"
#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"
#include "prepared_host.h"

namespace {

using Host = vantorel::bench::PreparedHost;

void BM_OpenEditorAndPaintFirstFrame(benchmark::State& state) {
  Host host;
  juce::Image frame(juce::Image::ARGB, 1280, 800, true);
  for (auto _ : state) {
    auto editor = std::make_unique<vantorel::plugin::Editor>(*host.processor);
    juce::Graphics g(frame);
    editor->paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(640, 400));
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenEditorAndPaintFirstFrame)->Unit(benchmark::kMillisecond);

// One whole frame of the open window at the largest size, with the inspector closed (0) or open
// (1, where most of the window's own shell shows); the frame budget is 12 ms.
void BM_PaintWindowFrameLargest(benchmark::State& state) {
  Host host;
  vantorel::plugin::Editor editor(*host.processor);
  editor.setSize(2400, 1600);
  editor.Window().ShowInspector(state.range(0) != 0);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  for (auto _ : state) {
    juce::Graphics g(frame);
    editor.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_PaintWindowFrameLargest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TimerTickWithNothingChanging(benchmark::State& state) {
  Host host;
  vantorel::plugin::Editor editor(*host.processor);
  auto& window = editor.Window();
  for (int i = 0; i < 5; ++i) window.timerCallback();  // settle the status line and the host link
  // The timer runs 30 times a second: 30 times this figure is the idle editor's share of a core.
  for (auto _ : state) window.timerCallback();
}
BENCHMARK(BM_TimerTickWithNothingChanging)->Unit(benchmark::kMicrosecond);

// The first visible slider below `parent`, depth first.
juce::Component* FirstVisibleSlider(juce::Component& parent) {
  for (auto* child : parent.getChildren()) {
    if (!child->isVisible()) continue;
    if (dynamic_cast<juce::Slider*>(child) != nullptr) return child;
    if (auto* found = FirstVisibleSlider(*child)) return found;
  }
  return nullptr;
}

// One timer tick with every control pinned (ADD ALL CONTROLS) and the window on a display, where
// every question the window asks the display server is a round trip. The first argument is the
// view: Your Controls (0), or the source editor open over it (1). The second is the arrangement:
// layout editing with nothing arranged yet (0), layout editing after a control was moved (1),
// and that arrangement kept after layout editing is done (2), when the walk still runs on every
// tick. The timer's period is 33 ms; a tick must stay under 2 ms for the window to keep
// answering.
void BM_LayoutTickWithEveryControlPinned(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display (run under xvfb-run -a)");
    return;
  }
  Host host;
  vantorel::plugin::Editor editor(*host.processor);
  editor.setSize(1600, 1000);
  editor.addToDesktop(0);
  editor.setVisible(true);
  auto& window = editor.Window();
  auto& workspace = window.Workspace();
  const auto click = [](juce::Button& button) {
    if (button.onClick) button.onClick();
  };
  click(workspace.yourControlsButton);
  click(workspace.addAllButton);
  if (!workspace.Navigation().State().yourControls || window.Board().Controls().size() < 100) {
    state.SkipWithError("Your Controls did not open with every control pinned");
    return;
  }
  if (state.range(0) == 1) {
    click(workspace.shellTabs[0]);
    if (!workspace.backdrop.isShowing()) {
      state.SkipWithError("the source editor did not open");
      return;
    }
  }
  window.SetLayoutEditing(true);
  for (int i = 0; i < 5; ++i) window.timerCallback();
  if (state.range(1) >= 1) {
    juce::Component* slider = FirstVisibleSlider(window.Board());
    if (slider == nullptr) {
      state.SkipWithError("no control shows on the board");
      return;
    }
    auto& layout = window.LayoutEditor();
    layout.Adjust(*slider, slider->getBounds().translated(6, 4));
    if (layout.adjustments.empty()) {
      state.SkipWithError("the moved control stored no arrangement");
      return;
    }
  }
  if (state.range(1) == 2) window.SetLayoutEditing(false);
  for (int i = 0; i < 5; ++i) window.timerCallback();
  for (auto _ : state) window.timerCallback();
  state.counters["controls"] = static_cast<double>(window.Board().Controls().size());
  window.SetLayoutEditing(false);
}
// On a machine shared with other work, the least of several repetitions is the tick's own cost.
BENCHMARK(BM_LayoutTickWithEveryControlPinned)
    ->ArgNames({"source_editor", "arranged"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                          return *std::min_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMillisecond);

}  // namespace
