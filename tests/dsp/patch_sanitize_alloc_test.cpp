// The patch rules run on the audio thread too (the engine re-applies tempo sync and macros to its
// working copy): sanitising, morphing, tempo sync, macros and rhythm rules must never reach the
// heap. This binary counts every global allocation.

#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <memory>

#include "dsp/patch_morph.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"

using vantorel::testing::AllocationsDuring;

namespace vantorel::dsp {
namespace {

TEST(PatchSanitizeAllocation, CounterSeesAnAllocation) {
  int* volatile kept = nullptr;
  EXPECT_EQ(AllocationsDuring([&] { kept = new int(3); }), 1u);
  delete kept;
}

TEST(PatchSanitizeAllocation, PatchRulesAllocateNothing) {
  // Patches are large: they live on the heap, made before counting starts.
  auto a = std::make_unique<Patch>();
  auto b = std::make_unique<Patch>();
  auto out = std::make_unique<Patch>();
  a->performance.mode = PerformanceMode::Arpeggio;
  a->tempo.control[147] = 17;
  b->filter.cutoff = 900.0f;
  b->mod.lfo[0].phase = -3.5f;
  const ControlId ids[] = {kControlCutoff, kControlGain};
  EXPECT_EQ(AllocationsDuring([&] {
              SanitizePatch(*a);
              WriteControl(*a, ControlId(147), 0.4f);
              ResolveReleaseStages(*b);
              *out = MorphPatches(*a, *b, 0.3f);
              ApplyTempoSync(*out, 133.0f);
              CreateRelativeMacro(*out, ids, "MACRO");
              out->macro[0].amount = 0.5f;
              ApplyRelativeMacros(*out);
              AddRhythmModule(out->rhythm, false);
              SanitizeRhythm(out->rhythm);
            }),
            0u);
  EXPECT_TRUE(HasNoteArp(a->rhythm));
}

}  // namespace
}  // namespace vantorel::dsp
