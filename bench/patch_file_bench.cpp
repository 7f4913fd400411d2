// The patch text is written and read for every save, load, undo snapshot, host state and
// browser scan; a whole text (about 7,500 lines, three times that with an A/B pair) must stay
// well within an editor frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "io/patch_file.h"

namespace {

using vantorel::io::PatchDocument;
using vantorel::io::PatchFile;
using vantorel::io::PatchSnapshots;

PatchDocument Sound(bool with_pair) {
  PatchDocument document;
  document.name = "BENCH PAD";
  document.tags = {"pad", "warm"};
  document.patch.gain = 0.31f;
  if (with_pair) {
    document.snapshots = std::make_shared<PatchSnapshots>();
    document.snapshots->position = 0.5f;
  }
  return document;
}

void BM_PatchSerialize(benchmark::State& state) {
  const PatchDocument document = Sound(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(PatchFile::Serialize(document));
}
BENCHMARK(BM_PatchSerialize)->ArgName("pair")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PatchParse(benchmark::State& state) {
  const std::string text = PatchFile::Serialize(Sound(state.range(0) != 0));
  for (auto _ : state) benchmark::DoNotOptimize(PatchFile::Parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PatchParse)->ArgName("pair")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What an undo snapshot, a host state or a browser entry costs per patch: one write and one
// read of its text. The aim is well under half a millisecond.
void BM_PatchWriteThenRead(benchmark::State& state) {
  const PatchDocument document = Sound(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(PatchFile::Parse(PatchFile::Serialize(document)));
}
BENCHMARK(BM_PatchWriteThenRead)->ArgName("pair")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
