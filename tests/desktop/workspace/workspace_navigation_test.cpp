/*
 * Tests of the workspace navigation state machine, built from tables. Each case loads a starting
 * state into a WorkspaceNavigation, runs one operation and compares the whole resulting state. It
 * also checks that the listener reports the old and new states exactly once, and only when the
 * state actually changed. Further tests cover how ReconcileSources picks a source from an activity
 * mask, the page captions and accent indices, and the default state. Busy and Quiet supply two
 * contrasting starting states, and With builds each expected state by editing a copy of one of
 * them.
 */
#include "desktop/workspace/workspace_navigation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::desktop {
namespace {

using State = WorkspaceNavigationState;
using Page = WorkspacePage;

// Every flag set, on source 2 and the FX page: each operation's table row shows what it clears.
State Busy() {
  State s;
  s.source = 2;
  s.page = Page::Fx;
  // The chained assignment sets all five flags. Each expected row then lists only the flags its
  // operation turns off.
  s.editorOpen = s.classic = s.rhythm = s.yourControls = s.sequence = true;
  return s;
}

// Source 1 on the Mix page with every flag left at its default. An operation that only sets
// something then shows a single difference, and an ignored call leaves the state equal to this
// base.
State Quiet() {
  State s;
  s.source = 1;
  s.page = Page::Mix;
  return s;
}

// Takes the state by value, so the base from Busy or Quiet is copied and edited. Each expected
// state reads as its base plus only the fields the operation changes.
State With(State s, const std::function<void(State&)>& change) {
  change(s);
  return s;
}

TEST(WorkspaceNavigation, EachOperationBuildsTheNextStateFromTheCurrentOne) {
  struct Case {
    const char* name;
    State from;
    std::function<void(WorkspaceNavigation&)> operation;
    State expected;
  };
  // The show operations close the other design modes. ShowYourControls, SetClassic(true),
  // ShowRhythm and ShowSequence each clear the remaining three of classic, rhythm, yourControls
  // and sequence, and all but ShowYourControls(false) also clear editorOpen. CloseDesignEditors
  // clears rhythm, yourControls and sequence but not classic, and its argument decides whether
  // editorOpen goes too. ToggleYourControls clears all four modes from Busy but only sets
  // yourControls from Quiet. Sources 3 and 5 and an unopened selection are ignored.
  const std::vector<Case> cases = {
      {"focus 4", Quiet(), [](auto& n) { n.FocusSource(4); },
       With(Quiet(), [](State& s) { s.source = 4; })},
      {"focus 3 ignored", Quiet(), [](auto& n) { n.FocusSource(3); }, Quiet()},
      {"focus 5 ignored", Quiet(), [](auto& n) { n.FocusSource(5); }, Quiet()},
      {"select opens", Busy(), [](auto& n) { n.SelectSource(0, true); },
       With(Busy(),
            [](State& s) {
              // Selecting with the open flag moves both source and page but leaves every flag of
              // Busy set, unlike AddedSource below.
              s.source = 0;
              s.page = Page::Source;
            })},
      {"select closed ignored", Quiet(), [](auto& n) { n.SelectSource(0, false); }, Quiet()},
      {"added", Busy(), [](auto& n) { n.AddedSource(4); },
       With(Busy(),
            [](State& s) {
              // Adding a source switches to it and to the Source page and clears yourControls and
              // sequence, while editorOpen, classic and rhythm stay set.
              s.source = 4;
              s.page = Page::Source;
              s.yourControls = s.sequence = false;
            })},
      {"added 3 ignored", Quiet(), [](auto& n) { n.AddedSource(3); }, Quiet()},
      {"show source", Busy(), [](auto& n) { n.ShowSource(); },
       With(Busy(),
            [](State& s) {
              // ShowSource keeps the current source (2) and clears only rhythm and sequence.
              s.page = Page::Source;
              s.rhythm = s.sequence = false;
            })},
      {"show fx", Quiet(), [](auto& n) { n.ShowShared(Page::Fx); },
       With(Quiet(),
            [](State& s) {
              // Showing the shared FX page also opens the editor.
              s.page = Page::Fx;
              s.editorOpen = true;
            })},
      {"show shared source ignored", Quiet(), [](auto& n) { n.ShowShared(Page::Source); }, Quiet()},
      {"close editor", Busy(), [](auto& n) { n.CloseEditor(); },
       With(Busy(), [](State& s) { s.editorOpen = false; })},
      {"close design keeps editor", Busy(), [](auto& n) { n.CloseDesignEditors(false); },
       With(Busy(), [](State& s) { s.rhythm = s.yourControls = s.sequence = false; })},
      {"close design and editor", Busy(), [](auto& n) { n.CloseDesignEditors(true); },
       With(Busy(),
            [](State& s) { s.editorOpen = s.rhythm = s.yourControls = s.sequence = false; })},
      {"your controls keeps editor", Busy(), [](auto& n) { n.ShowYourControls(false); },
       With(Busy(), [](State& s) { s.classic = s.rhythm = s.sequence = false; })},
      {"your controls closes editor", Busy(), [](auto& n) { n.ShowYourControls(true); },
       With(Busy(), [](State& s) { s.editorOpen = s.classic = s.rhythm = s.sequence = false; })},
      {"toggle your controls off", Busy(), [](auto& n) { n.ToggleYourControls(); },
       With(Busy(), [](State& s) { s.classic = s.rhythm = s.yourControls = s.sequence = false; })},
      {"toggle your controls on", Quiet(), [](auto& n) { n.ToggleYourControls(); },
       With(Quiet(), [](State& s) { s.yourControls = true; })},
      {"classic", Busy(), [](auto& n) { n.SetClassic(true); },
       With(Busy(),
            [](State& s) { s.editorOpen = s.rhythm = s.yourControls = s.sequence = false; })},
      {"rhythm", Busy(), [](auto& n) { n.ShowRhythm(); },
       With(Busy(),
            [](State& s) { s.editorOpen = s.classic = s.yourControls = s.sequence = false; })},
      {"close rhythm", Busy(), [](auto& n) { n.CloseRhythm(); },
       With(Busy(), [](State& s) { s.rhythm = false; })},
      {"sequence", Busy(), [](auto& n) { n.ShowSequence(); },
       With(Busy(),
            [](State& s) { s.editorOpen = s.classic = s.rhythm = s.yourControls = false; })},
      {"close sequence", Busy(), [](auto& n) { n.CloseSequence(); },
       With(Busy(), [](State& s) { s.sequence = false; })},
  };
  // Each row gets a fresh navigation, so neither the listener nor earlier operations carry over
  // between rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceNavigation nav;
    nav.Load(c.from);
    int calls = 0;
    State seenOld, seenNew;
    // The listener is attached only after Load, so the count covers the operation alone. If
    // several notifications arrived, the last one would be kept, and the count check catches that.
    nav.listener = [&](const State& o, const State& n) {
      ++calls;
      seenOld = o;
      seenNew = n;
    };
    c.operation(nav);
    EXPECT_EQ(nav.State(), c.expected);
    // An operation that lands on the current state tells nobody.
    EXPECT_EQ(calls, c.expected == c.from ? 0 : 1);
    // The old and new states are compared only when exactly one notification arrived. With no
    // call, seenOld and seenNew still hold default states.
    if (calls == 1) {
      EXPECT_EQ(seenOld, c.from);
      EXPECT_EQ(seenNew, c.expected);
    }
  }
}

TEST(WorkspaceNavigation, ReconcileKeepsAnActiveSourceOrPicksTheFirstActiveOne) {
  struct Case {
    const char* name;
    std::uint64_t source;
    bool editorOpen;
    std::array<bool, 5> active;
    std::uint64_t expectedSource;
    bool expectedEditor;
  };
  // The rows trace the rule. A source whose flag is active is kept even when a lower one is active
  // (row 1 keeps 2). Otherwise the lowest active index wins (1 inactive, 2 and 4 active gives 2).
  // With nothing active, source 1 is kept, but source 3 falls back to 0 and closes the editor.
  // Index 3's own flag never counts as active. A closed editor stays closed.
  const Case cases[] = {
      {"still active, earlier one too", 2, true, {true, false, true, false, false}, 2, true},
      {"gone, first active wins", 1, true, {false, false, true, false, true}, 2, true},
      {"only wavetable", 0, false, {false, false, false, false, true}, 4, false},
      {"retired and nothing active", 3, true, {false, false, false, false, false}, 0, false},
      {"retired, additive active", 3, true, {false, false, true, false, false}, 2, true},
      {"nothing active keeps a real source", 1, true, {false, false, false, false, false}, 1, true},
      {"index 3 is never consulted", 3, true, {false, false, false, true, false}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceNavigation nav;
    State start;
    start.source = c.source;
    start.page = Page::Mix;
    start.editorOpen = c.editorOpen;
    // Setting rhythm and the Mix page lets the checks below show that ReconcileSources touches
    // only source and editorOpen.
    start.rhythm = true;
    nav.Load(start);
    nav.ReconcileSources(c.active);
    EXPECT_EQ(nav.State().source, c.expectedSource);
    EXPECT_EQ(nav.State().editorOpen, c.expectedEditor);
    EXPECT_EQ(nav.State().page, Page::Mix);
    EXPECT_TRUE(nav.State().rhythm);
  }
}

// The accent follows the source on the default page: source 4 gives 3 and source 1 gives 1. With
// source 1, the Mix page gives 3 and Fx gives 4.
TEST(WorkspaceNavigation, CaptionsAndAccentsFollowThePage) {
  EXPECT_STREQ(WorkspacePageCaption(Page::Mix), "MIX / ALL SOURCES");
  EXPECT_STREQ(WorkspacePageCaption(Page::Fx), "FX / WHOLE SOUND");
  State s;
  s.source = 4;
  EXPECT_EQ(WorkspaceAccentIndex(s), 3u);
  s.source = 1;
  EXPECT_EQ(WorkspaceAccentIndex(s), 1u);
  s.page = Page::Mix;
  EXPECT_EQ(WorkspaceAccentIndex(s), 3u);
  s.page = Page::Fx;
  EXPECT_EQ(WorkspaceAccentIndex(s), 4u);
}

// A default-constructed navigation holds State{}, and that state's page is Source.
TEST(WorkspaceNavigation, StartsClosedOnTheSubtractiveMaterial) {
  const WorkspaceNavigation nav;
  EXPECT_EQ(nav.State(), State{});
  EXPECT_EQ(nav.State().page, Page::Source);
}

}  // namespace
}  // namespace vantorel::desktop
