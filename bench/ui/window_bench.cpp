// What opening the editor and keeping it open cost on the message thread: building the window
// with its first frame, a whole frame at the largest size, and one timer tick while nothing
// changes.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "desktop/foundation/preferences_directory.h"
#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"

namespace {

// A prepared processor, with the preferences folder pointed at an empty temporary one.
struct Host {
  Host()
      : preferences(juce::File::createTempFile("vantorel-bench-prefs")),
        preferencesOverride(preferences),
        processor(std::make_unique<vantorel::plugin::Processor>()) {
    processor->setPlayConfigDetails(0, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);
  }
  ~Host() {
    processor->releaseResources();
    preferences.deleteRecursively();
  }
  juce::File preferences;
  vantorel::desktop::ScopedPreferencesDirectoryOverride preferencesOverride;
  std::unique_ptr<vantorel::plugin::Processor> processor;
};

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

}  // namespace
