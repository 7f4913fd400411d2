// What a frame of a full performance board costs: 45 pinned controls in five racks, with their
// visual modules, painted whole at the editor's largest size with the software renderer.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "desktop/board/performance_board.h"
#include "desktop/foundation/preferences_directory.h"
#include "dsp/patch_sanitize.h"

namespace {

using namespace vantorel;

// Members are built in declaration order, so the temporary preferences file and its override are
// in place before the board is constructed.
struct BoardFixture {
  BoardFixture()
      : preferences(juce::File::createTempFile("vantorel-bench-board")),
        preferencesOverride(preferences),
        board(juce::File(), false, false, -1) {
    dsp::Patch patch;
    dsp::SanitizePatch(patch);
    board.SetPatch(patch);
    // Inclusive ranges pin 6 + 9 + 11 + 4 + 11 + 4 = 45 controls.
    for (const auto& [first, last] :
         {std::pair{2, 7}, {9, 17}, {85, 95}, {137, 140}, {143, 153}, {154, 157}})
      for (int id = first; id <= last; ++id) board.Pin(static_cast<dsp::ControlId>(id));
    // Matches the 2400 by 1600 frame image the paint benchmark draws into.
    board.setSize(2400, 1600);
  }
  ~BoardFixture() { preferences.deleteRecursively(); }

  juce::File preferences;
  desktop::ScopedPreferencesDirectoryOverride preferencesOverride;
  desktop::PerformanceBoard board;
};

void BM_PaintFullBoard(benchmark::State& state) {
  BoardFixture fixture;
  // Arg 0 paints the board as played; Arg 1 paints it with layout editing on.
  const bool arranging = state.range(0) != 0;
  fixture.board.SetLayoutEditing(arranging);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true, juce::SoftwareImageType());
  for (auto _ : state) {
    // The frame is never cleared, so each iteration paints over the previous frame.
    juce::Graphics g(frame);
    fixture.board.paintEntireComponent(g, true);
    // Reading the centre pixel keeps the paint from being optimised away.
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
  state.counters["controls"] = static_cast<double>(fixture.board.Controls().size());
}
BENCHMARK(BM_PaintFullBoard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RelayoutFullBoard(benchmark::State& state) {
  BoardFixture fixture;
  // Times only the layout pass, with no painting.
  for (auto _ : state) fixture.board.resized();
}
BENCHMARK(BM_RelayoutFullBoard)->Unit(benchmark::kMillisecond);

}  // namespace
