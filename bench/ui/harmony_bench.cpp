// What a repaint of each harmony and rhythm view costs at the editor's largest size, painted
// whole (children included) with the framework's software renderer, in the current theme.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/harmony/chord_keyboard_view.h"
#include "desktop/harmony/chord_progressions.h"
#include "desktop/harmony/chord_sketchpad.h"
#include "desktop/harmony/rhythm_editor.h"
#include "dsp/rhythm_rules.h"
#include "paint_repeatedly.h"

namespace {

using namespace vantorel;
using vantorel::bench::PaintRepeatedly;

// Builds a patch whose performance keyboard bank comes from BuildProgression. The sketchpad and
// keyboard benchmarks both use it, so the two paint the same bank.
dsp::Patch WithProgression() {
  dsp::Patch patch;
  patch.performance.keyboard =
      desktop::harmony::BuildProgression(2, 0, desktop::harmony::Voicing::Open, true, {}, 48);
  return patch;
}

void BM_PaintChordSketchpad(benchmark::State& state) {
  desktop::ChordSketchpad pad;
  pad.SetPatch(WithProgression());
  // The handler is called directly, not through a simulated click, so the pad is painted in the
  // state its edit button leads to. An unset handler would throw std::bad_function_call here.
  pad.editButton.onClick();
  // The size is set before PaintRepeatedly because that loop sizes its image from the component's
  // current width and height.
  pad.setSize(2400, 1600);
  PaintRepeatedly(state, pad);
}
BENCHMARK(BM_PaintChordSketchpad)->Unit(benchmark::kMillisecond);

void BM_PaintChordKeyboard(benchmark::State& state) {
  desktop::ChordKeyboardView view;
  view.SetBank(WithProgression().performance.keyboard);
  view.setSize(2400, 160);
  PaintRepeatedly(state, view);
}
BENCHMARK(BM_PaintChordKeyboard)->Unit(benchmark::kMillisecond);

void BM_PaintRhythmEditor(benchmark::State& state) {
  dsp::Patch patch;
  dsp::AddRhythmModule(patch.rhythm, true);
  desktop::RhythmEditor editor;
  editor.SetPatch(patch);
  // As with the sketchpad, the more button's handler is invoked directly, so the painted editor
  // shows the expanded view.
  editor.moreButton.onClick();
  editor.setSize(2400, 1600);
  PaintRepeatedly(state, editor);
}
BENCHMARK(BM_PaintRhythmEditor)->Unit(benchmark::kMillisecond);

void BM_BuildProgression(benchmark::State& state) {
  // The modulo cycles the first argument through 0 to 53, so consecutive iterations build
  // different progressions; iteration 55 gives 55 % 54 = 1. DoNotOptimize keeps the built result
  // from being discarded.
  for (auto _ : state)
    benchmark::DoNotOptimize(
        desktop::harmony::BuildProgression(static_cast<std::size_t>(state.iterations() % 54), 3,
                                           desktop::harmony::Voicing::Drop2, true, {}, 48));
}
BENCHMARK(BM_BuildProgression);

}  // namespace
