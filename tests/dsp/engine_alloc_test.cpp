// The engine renders on the audio thread: after Prepare, nothing it does may reach the heap. This
// binary counts every global allocation and plays notes, patch changes, expression, controllers,
// rhythm frames and feedback through every architecture and oversampling factor.

#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "dsp/every_route_patch.h"
#include "dsp/expression.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch_sanitize.h"

using vantorel::testing::AllocationsDuring;

namespace vantorel::dsp {
namespace {

// A patch that exercises every modulation kind: voice and engine routes, an expression shape,
// typed routes into the filter bus, the master and a control, and a rhythm link.
Patch BusyPatch(Architecture architecture) {
  Patch p;
  p.architecture = architecture;
  p.performance.voice_limit = 4;
  testing::AddEveryKindOfRoute(p);
  SanitizePatch(p);
  return p;
}

// A ladder patch without typed routes, the hybrid one with FM feedback: its voices step their
// chunks together, their ladders and FM passes side by side.
Patch TogetherPatch(Architecture architecture) {
  Patch p;
  p.architecture = architecture;
  p.performance.voice_limit = 8;
  p.filter.model = FilterModel::Ladder;
  p.filter.env = 0.6f;
  p.hybrid.fm = 0.5f;
  p.fm.op[1].feedback = 0.8f;
  p.fm.op[0].feedback = 0.4f;
  SanitizePatch(p);
  return p;
}

TEST(EngineAllocation, RenderingNeverAllocatesAfterPrepare) {
  for (Quality quality :
       {Quality::Oversampling1x, Quality::Oversampling2x, Quality::Oversampling4x}) {
    for (const auto& [architecture, together] :
         {std::pair{Architecture::Subtractive, false}, std::pair{Architecture::Fm, false},
          std::pair{Architecture::Additive, false}, std::pair{Architecture::Retired, false},
          std::pair{Architecture::Hybrid, false}, std::pair{Architecture::Subtractive, true},
          std::pair{Architecture::Hybrid, true}}) {
      SCOPED_TRACE(static_cast<int>(architecture));
      SCOPED_TRACE(together ? "voices together" : "every kind of route");
      const Patch patch = together ? TogetherPatch(architecture) : BusyPatch(architecture);
      Patch quieter = patch;
      quieter.performance.voice_limit = 1;
      RhythmFrame frame;
      frame.running[0] = true;
      frame.value[0] = 0.7f;
      std::vector<float> left(512);
      std::vector<float> right(512);
      auto engine = std::make_unique<InstrumentEngine>();
      engine->Prepare(48000.0, 512, quality);

      const std::size_t allocations = AllocationsDuring([&, architecture = architecture] {
        engine->SetPatch(patch);
        engine->SetTempo(100.0f);
        engine->SetRhythmFrame(frame);
        std::uint32_t id = 0;
        for (int block = 0; block < 12; ++block) {
          id = engine->NoteOnExpressive(static_cast<std::uint8_t>(48 + block), 0.8f,
                                        {0.5f, 0.2f, 0.1f, -0.3f});
          engine->SetVoiceExpression(id, {2.0f, 0.5f, 0.5f, 0.5f});
          engine->SetMidiControl(static_cast<std::uint8_t>(block), 0.5f);
          engine->Process({{left.data(), left.size()}, {right.data(), right.size()}});
          const ControlFeedback feedback = engine->GetControlFeedback();
          EXPECT_TRUE(feedback.voice_sounding || architecture == Architecture::Retired);
        }
        engine->SetPatch(quieter);
        engine->ReleaseVoice(id);
        engine->SilenceVoice(id);
        engine->AllNotesOff();
        engine->Process({{left.data(), left.size()}, {right.data(), right.size()}});
        engine->Reset();
        engine->Process({{left.data(), left.size()}, {right.data(), right.size()}});
      });
      EXPECT_EQ(allocations, 0u);
    }
  }
}

}  // namespace
}  // namespace vantorel::dsp
