// The editor-painting benchmarks run with the framework initialised, as the editor does.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/bare_display.h"

int main(int argc, char** argv) {
  // Before the framework first talks to a display, so a virtual one without a window manager
  // has the names the framework looks up; nothing happens without a display.
  vantorel::test::PrepareBareDisplay();
  juce::ScopedJuceInitialiser_GUI juce;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
