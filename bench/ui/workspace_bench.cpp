// What the Perform screen costs on the message thread: a whole-window frame at the largest
// window size with the workspace showing, the workspace alone, and opening the editor on it.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/workspace/performance_workspace.h"
#include "desktop/workspace/sequence_canvas.h"
#include "desktop/workspace/visual_section.h"
#include "dsp/patch_sanitize.h"
#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"

namespace {

struct Preferences {
  Preferences() : folder(juce::File::createTempFile("vantorel-bench-workspace")), scope(folder) {}
  ~Preferences() { folder.deleteRecursively(); }
  juce::File folder;
  vantorel::desktop::ScopedPreferencesDirectoryOverride scope;
};

struct Host {
  Host() : processor(std::make_unique<vantorel::plugin::Processor>()) {
    processor->setPlayConfigDetails(0, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);
  }
  ~Host() { processor->releaseResources(); }
  Preferences preferences;
  std::unique_ptr<vantorel::plugin::Processor> processor;
};

// The window's DESIGN button, found by its caption: the design view becomes the main surface.
void PressDesign(juce::Component& window) {
  for (int i = 0; i < window.getNumChildComponents(); ++i)
    if (auto* b = dynamic_cast<juce::TextButton*>(window.getChildComponent(i)))
      if (b->getButtonText() == "DESIGN" && b->onClick) b->onClick();
}

// Budget: under 12 ms for a frame of the whole window at 2400 x 1600: 0 the playing surface,
// 1 Your Controls, 2 the design view, 3 the playing surface with the inline mixer open, 4 the
// sequencer open.
void BM_PaintWholeWindowPerformFrame(benchmark::State& state) {
  Host host;
  vantorel::plugin::Editor editor(*host.processor);
  editor.setSize(2400, 1600);
  if (state.range(0) == 1) editor.Window().Workspace().ToggleYourControls();
  if (state.range(0) == 2) PressDesign(editor.Window());
  if (state.range(0) == 3) editor.Window().Workspace().SetInlineMixerExpanded(true);
  if (state.range(0) == 4) editor.Window().Workspace().ToggleSequence();
  for (int i = 0; i < 3; ++i) editor.Window().timerCallback();
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  for (auto _ : state) {
    juce::Graphics g(frame);
    editor.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_PaintWholeWindowPerformFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

// Budget: under 12 ms for a frame of the sequencer at 2400 x 1600 while the playing step moves
// on every frame over a page full of notes.
void BM_PaintSequenceCanvasPlaying(benchmark::State& state) {
  Preferences preferences;
  vantorel::desktop::SequenceCanvas canvas;
  vantorel::dsp::Patch patch;
  patch.performance.sequence_length = 64;
  for (int s = 0; s < 64; ++s)
    patch.performance.step[static_cast<std::size_t>(s)] = {true, static_cast<std::int8_t>(s % 13),
                                                           static_cast<std::uint8_t>(40 + s)};
  vantorel::dsp::SanitizePatch(patch);
  canvas.SetPatch(patch);
  canvas.setSize(2400, 1600);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  int step = 0;
  for (auto _ : state) {
    canvas.SetPlayhead(step++ % 64);
    juce::Graphics g(frame);
    canvas.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_PaintSequenceCanvasPlaying)->Unit(benchmark::kMillisecond);

void BM_PaintWorkspaceAlone(benchmark::State& state) {
  Preferences preferences;
  vantorel::desktop::PerformanceWorkspace workspace;
  vantorel::dsp::Patch patch;
  vantorel::dsp::SanitizePatch(patch);
  workspace.SetPatch(patch);
  workspace.SetViewportHeight(1500);
  workspace.setSize(2400, workspace.PreferredHeight(2400, 1500));
  juce::Image frame(juce::Image::ARGB, 2400, workspace.getHeight(), true);
  for (auto _ : state) {
    juce::Graphics g(frame);
    workspace.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(10, 10));
  }
}
BENCHMARK(BM_PaintWorkspaceAlone)->Unit(benchmark::kMillisecond);

// Budget: under 300 ms from nothing to the first frame at the largest size.
void BM_OpenEditorOnThePerformScreen(benchmark::State& state) {
  Host host;
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  for (auto _ : state) {
    auto editor = std::make_unique<vantorel::plugin::Editor>(*host.processor);
    editor->setSize(2400, 1600);
    juce::Graphics g(frame);
    editor->paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenEditorOnThePerformScreen)->Unit(benchmark::kMillisecond);

// Budget: under 12 ms for a frame of the visual section at 2400 x 1600, in each of its areas.
void BM_PaintVisualSectionFrame(benchmark::State& state) {
  vantorel::desktop::VisualSection section;
  vantorel::dsp::Patch patch;
  vantorel::dsp::SanitizePatch(patch);
  section.SetPatch(patch, 2);
  section.SetArea(static_cast<int>(state.range(0)));
  section.setSize(2400, 1600);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  for (auto _ : state) {
    juce::Graphics g(frame);
    section.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_PaintVisualSectionFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
