// What applying a layout file costs the open window, for the heaviest files a layout may be and a
// plausible one: the window answers nothing while it reads, checks and builds one. The heaviest
// file must end within a second, the plausible one within the editor's opening budget (300 ms).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "plugin/plugin_editor.h"
#include "plugin/plugin_processor.h"
#include "prepared_host.h"
#include "tests/desktop/heavy_layouts.h"

namespace {

using Host = vantorel::bench::PreparedHost;

// Applies one file to the open window again and again; the status line must say what the window
// made of it, or the figure would time some other path.
void ApplyRepeatedly(benchmark::State& state, const std::string& text, const juce::String& status) {
  Host host;
  vantorel::plugin::Editor editor(*host.processor);
  editor.setSize(1600, 1000);
  auto& window = editor.Window();
  const juce::File file = host.preferences.getSiblingFile("vantorel-bench-layout.vantorel-layout");
  file.replaceWithData(text.data(), text.size());
  for (auto _ : state) {
    window.ApplyLayoutFile(file);
    if (window.StatusText() != status) {
      state.SkipWithError(("the window says " + window.StatusText().toStdString()).c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  file.deleteFile();
}

// The heaviest file the checks let through: 64 boxes each holding every control id once (and
// sections up to the list's bound), beside a board of the same and full workbench and element
// lists. Over fourteen thousand controls are built.
void BM_ApplyHeaviestLayout(benchmark::State& state) {
  ApplyRepeatedly(state, vantorel::test::LayoutFileOf(vantorel::test::HeaviestContents()),
                  "LAYOUT LOADED / vantorel-bench-layout");
}
BENCHMARK(BM_ApplyHeaviestLayout)->Unit(benchmark::kMillisecond);

// A layout a musician plausibly keeps: 30 boxes of 9 controls beside a board of 30.
void BM_ApplyPlausibleBoxesLayout(benchmark::State& state) {
  ApplyRepeatedly(state, vantorel::test::LayoutFileOf(vantorel::test::PlausibleContents()),
                  "LAYOUT LOADED / vantorel-bench-layout");
}
BENCHMARK(BM_ApplyPlausibleBoxesLayout)->Unit(benchmark::kMillisecond);

// 64 boxes each listing all 226 control ids and 128 sections, beside a board of the same: the
// boxes' part of the heaviest file alone.
void BM_ApplyLayoutOfEveryBoxFull(benchmark::State& state) {
  ApplyRepeatedly(state, vantorel::test::LayoutFileOf({}), "LAYOUT LOADED / vantorel-bench-layout");
}
BENCHMARK(BM_ApplyLayoutOfEveryBoxFull)->Unit(benchmark::kMillisecond);

// A 4 MiB file of short text runs between empty elements inside its Layout: refused by the reader
// for its size in parts.
void BM_ApplyLayoutOfTextRuns(benchmark::State& state) {
  ApplyRepeatedly(state, vantorel::test::TextRunsFile(),
                  "LAYOUT LOAD ERROR / Invalid layout contents");
}
BENCHMARK(BM_ApplyLayoutOfTextRuns)->Unit(benchmark::kMillisecond);

// A 4 MiB file of empty elements of 256 attributes each inside its Layout: every attribute is
// built before the check refuses the file.
void BM_ApplyLayoutOfManyAttributes(benchmark::State& state) {
  ApplyRepeatedly(state, vantorel::test::AttributesFile(),
                  "LAYOUT LOAD ERROR / Invalid layout contents");
}
BENCHMARK(BM_ApplyLayoutOfManyAttributes)->Unit(benchmark::kMillisecond);

// The workbench's and the element layout's lists full (4096 entries each), which their own bounds
// allow; for comparison with the boxes.
void BM_ApplyLayoutOfFullWorkbenchAndElements(benchmark::State& state) {
  ApplyRepeatedly(state, vantorel::test::LayoutFileOf({0, 0, 0, 0, 0, 4096, 4096}),
                  "LAYOUT LOADED / vantorel-bench-layout");
}
BENCHMARK(BM_ApplyLayoutOfFullWorkbenchAndElements)->Unit(benchmark::kMillisecond);

}  // namespace
