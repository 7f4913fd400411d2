// What the patch browser and the modelling page cost on the message thread: a poll of the
// browser's jobs, idle and during a scan, filtering a list of thousands of tagged patches, and a
// whole frame of the modelling page and of a heritage layout at the largest window size.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

#include "desktop/browser/factory_presets.h"
#include "desktop/browser/modelling_instruments.h"
#include "desktop/browser/modelling_view.h"
#include "desktop/browser/patch_browser.h"
#include "paint_repeatedly.h"

namespace {

using namespace vantorel;
using vantorel::bench::PaintRepeatedly;

std::string Numbered(const char* prefix, int number) {
  std::string text = prefix;
  text += std::to_string(number);
  return text;
}

// A scan that finds a fixed set of tagged patches without touching the disk.
desktop::BrowserIndex SyntheticIndex(int count) {
  desktop::BrowserIndex index;
  index.root.isDirectory = true;
  for (int i = 0; i < count; ++i) {
    index.entries.push_back(
        desktop::BrowserEntry{Numbered("patch ", i), {}, {Numbered("t", i % 13), "common"}, -1});
  }
  return index;
}

std::unique_ptr<desktop::PatchBrowser> ScannedBrowser(int count) {
  auto browser = std::make_unique<desktop::PatchBrowser>(
      [count](const juce::File&, const juce::File&, bool, std::stop_token) {
        return SyntheticIndex(count);
      });
  browser->setSize(300, 900);
  while (browser->IsBusy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    browser->timerCallback();
  }
  return browser;
}

void BM_BrowserIdlePoll(benchmark::State& state) {
  auto browser = ScannedBrowser(5000);
  for (auto _ : state) browser->timerCallback();
}
BENCHMARK(BM_BrowserIdlePoll);

// A poll while a scan is still running: the scan stays unfinished for the whole measurement.
void BM_BrowserPollWhileScanning(benchmark::State& state) {
  std::promise<void> release;
  auto released = release.get_future().share();
  auto browser = std::make_unique<desktop::PatchBrowser>(
      [released](const juce::File&, const juce::File&, bool, std::stop_token) {
        released.wait();
        return SyntheticIndex(5000);
      });
  browser->setSize(300, 900);
  for (auto _ : state) browser->timerCallback();
  release.set_value();
  while (browser->IsBusy()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    browser->timerCallback();
  }
}
BENCHMARK(BM_BrowserPollWhileScanning);

void BM_BrowserFilterByTag(benchmark::State& state) {
  auto browser = ScannedBrowser(5000);
  juce::ComboBox& tags = browser->TagBox();
  int item = 1;
  for (auto _ : state) {
    item = item % (tags.getNumItems() - 1) + 1;
    tags.setSelectedItemIndex(item, juce::sendNotificationSync);
    benchmark::DoNotOptimize(browser->VisibleEntries().size());
  }
}
BENCHMARK(BM_BrowserFilterByTag);

void BM_PaintModellingPage(benchmark::State& state) {
  desktop::ModellingView view(true);
  view.setSize(2400, 1600);
  view.SetPatch(desktop::modelling::FactoryInstruments()[2].document.patch, "Cello");
  PaintRepeatedly(state, view);
}
BENCHMARK(BM_PaintModellingPage)->Unit(benchmark::kMillisecond);

void BM_PaintHeritageLayout(benchmark::State& state) {
  desktop::ModellingView view(false);
  view.setSize(2400, 1600);
  view.SetHeritageLayout(2);
  PaintRepeatedly(state, view);
}
BENCHMARK(BM_PaintHeritageLayout)->Unit(benchmark::kMillisecond);

// What every new sound costs the modelling page: refreshing the panels' controls.
void BM_ModellingSetPatch(benchmark::State& state) {
  desktop::ModellingView view(false);
  view.setSize(2400, 1600);
  view.SetHeritageLayout(1);
  const dsp::Patch patch = desktop::MakeBundledPresets().front().patch;
  for (auto _ : state) view.SetPatch(patch, "Sound");
}
BENCHMARK(BM_ModellingSetPatch);

}  // namespace
