// What a frame of the source workbench costs at the editor's largest size (budget 12 ms), and
// what building a source's groups costs when the shown source changes.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/workbench/source_workbench.h"
#include "dsp/patch_sanitize.h"

namespace {

using namespace vantorel;

juce::File ScratchFile() {
  return juce::File::getSpecialLocation(juce::File::tempDirectory)
      .getChildFile("vantorel-bench-workbench.txt");
}

dsp::Patch PatchFor(dsp::Architecture architecture) {
  dsp::Patch patch;
  patch.architecture = architecture;
  dsp::SanitizePatch(patch);
  return patch;
}

// Range: the source shown (0, 1, 2 or 4), or 7 for the effects area of the FM source.
void BM_PaintWorkbenchLargest(benchmark::State& state) {
  const auto shown = static_cast<std::size_t>(state.range(0));
  desktop::SourceWorkbench workbench(ScratchFile());
  workbench.setSize(2400, 1600);
  const std::size_t source = shown == 7 ? 1 : shown;
  workbench.SetPatch(
      PatchFor(source == 4 ? dsp::Architecture::Hybrid : static_cast<dsp::Architecture>(source)),
      source);
  if (shown == 7)
    workbench.FocusArea(7);
  else
    workbench.Toggle().onClick();  // the detailed groups, the workbench's largest view
  juce::Image image(juce::Image::ARGB, 2400, 1600, true, juce::SoftwareImageType());
  for (auto _ : state) {
    juce::Graphics g(image);
    workbench.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelData());
  }
}
BENCHMARK(BM_PaintWorkbenchLargest)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond);

// The workbench as it opens: the sculpture's strip above the source's inline rack.
void BM_PaintWorkbenchRackLargest(benchmark::State& state) {
  const auto source = static_cast<std::size_t>(state.range(0));
  desktop::SourceWorkbench workbench(ScratchFile());
  workbench.setSize(2400, 1600);
  workbench.SetPatch(
      PatchFor(source == 4 ? dsp::Architecture::Hybrid : static_cast<dsp::Architecture>(source)),
      source);
  juce::Image image(juce::Image::ARGB, 2400, 1600, true, juce::SoftwareImageType());
  for (auto _ : state) {
    juce::Graphics g(image);
    workbench.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelData());
  }
}
BENCHMARK(BM_PaintWorkbenchRackLargest)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

void BM_WorkbenchSourceChange(benchmark::State& state) {
  desktop::SourceWorkbench workbench(ScratchFile());
  workbench.setSize(2400, 1600);
  const dsp::Patch patch = PatchFor(dsp::Architecture::Hybrid);
  std::size_t source = 0;
  for (auto _ : state) {
    source = source == 1 ? 2 : 1;
    workbench.SetPatch(patch, source);
  }
}
BENCHMARK(BM_WorkbenchSourceChange)->Unit(benchmark::kMillisecond);

// What the owner's every new patch costs while a control is dragged: a refresh of every tile.
void BM_WorkbenchRefresh(benchmark::State& state) {
  desktop::SourceWorkbench workbench(ScratchFile());
  workbench.setSize(2400, 1600);
  dsp::Patch patch = PatchFor(dsp::Architecture::Fm);
  workbench.SetPatch(patch, 1);
  workbench.Toggle().onClick();
  float ratio = 1.0f;
  for (auto _ : state) {
    ratio = ratio > 16.0f ? 1.0f : ratio * 1.1f;
    patch.fm.op[0].ratio = ratio;
    workbench.SetPatch(patch, 1);
  }
}
BENCHMARK(BM_WorkbenchRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
