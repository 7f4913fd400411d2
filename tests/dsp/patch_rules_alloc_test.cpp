// The route test, the signal kinds, the chord-pad sanitiser and the lock rules run wherever a
// patch is sanitised or randomised, the audio thread included, so none of them may reach the
// heap. This binary replaces the global allocation functions with counting ones.

#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <memory>

#include "dsp/keyboard_chords.h"
#include "dsp/random_locks.h"
#include "dsp/typed_routes.h"

using vantorel::testing::AllocationsDuring;

namespace vantorel::dsp {
namespace {

TEST(PatchRulesAllocation, CounterSeesAnAllocation) {
  int* volatile kept = nullptr;
  EXPECT_EQ(AllocationsDuring([&] { kept = new int(3); }), 1u);
  delete kept;
}

TEST(PatchRulesAllocation, RouteKindsAndTheRealtimeTestAllocateNothing) {
  int valid = 0;
  const std::size_t count = AllocationsDuring([&] {
    for (int source = 0; source < 12; ++source) {
      for (int target = 0; target < 4; ++target) {
        EngineRoute route;
        route.source = EngineSignalSource(source);
        route.target = EngineRouteTarget(target);
        valid += ValidRealtimeRoute(route) ? 1 : 0;
        valid += static_cast<int>(GetSignalKind(route.source)) +
                 static_cast<int>(GetSignalKind(route.target));
        valid += static_cast<int>(ToString(route.source).size());
      }
    }
  });
  EXPECT_EQ(count, 0u);
  EXPECT_GT(valid, 0);
}

TEST(PatchRulesAllocation, SanitisingChordPadsAllocatesNothing) {
  auto bank = std::make_unique<ChordKeyboard>();
  bank->chord[0] = KeyboardChord{{200, 127, 60, 60}, 12};
  EXPECT_EQ(AllocationsDuring([&] { SanitizeChordKeyboard(*bank); }), 0u);
  EXPECT_EQ(bank->chord[0].count, 3);  // 127, 60 and the zeros past the old notes
}

TEST(PatchRulesAllocation, LockRulesAllocateNothing) {
  auto old_patch = std::make_unique<Patch>();
  auto new_patch = std::make_unique<Patch>();
  old_patch->lock.panel[7] = true;
  old_patch->lock.space = true;
  old_patch->lock.control[kControlMacro1] = true;
  old_patch->macro[0].present = true;
  old_patch->macro[0].target[0].control = kControlCutoff;
  old_patch->mod.route[0].enabled = true;
  new_patch->architecture = Architecture::Fm;
  int locked = 0;
  const std::size_t count = AllocationsDuring([&] {
    for (int id = 0; id < kControlCount; ++id) {
      locked += IsRandomLocked(*old_patch, ControlId(id)) ? 1 : 0;
    }
    for (int panel = 0; panel < 23; ++panel) {
      locked += PanelInheritedLock(*old_patch, RandomPanel(panel)) ? 1 : 0;
    }
    PreserveRandomLocks(*old_patch, *new_patch);
  });
  EXPECT_EQ(count, 0u);
  EXPECT_GT(locked, 0);
  EXPECT_EQ(new_patch->architecture, old_patch->architecture);
}

}  // namespace
}  // namespace vantorel::dsp
