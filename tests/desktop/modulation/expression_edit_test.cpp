/*
 * Checks ExpressionEdit, which captures a control and, when one exists, an expression route slot
 * from a patch in Begin, then turns draft text into a Result in Prepare. Prepare compiles the text
 * and either builds a new route in the first free slot or updates the captured one, or returns a
 * status and message without touching the edit. Between Begin and Prepare the captured route copy
 * is compared with the patch's current slot, and any change to its settings makes the edit stale.
 * Cancel returns the edit to its empty state.
 */
#include "desktop/modulation/expression_edit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "desktop/test_control_ids.h"
#include "dsp/expression.h"

namespace vantorel::desktop {
namespace {

using dsp::ControlId;

using test::kCutoff;
using test::kResonance;

// An enabled expression route with depth 0.4, so tests can tell whether Prepare keeps a route's
// own depth or uses the new-route depth of 1.
dsp::ModRoute ExpressionRoute(ControlId target, const char* text, dsp::ModMode mode) {
  dsp::ModRoute route;
  route.enabled = true;
  route.source = dsp::ModSourceKind::Expression;
  route.destination = target;
  route.mode = mode;
  route.depth = 0.4f;
  route.expression = dsp::CompileExpression(text);
  return route;
}

// Leaves the source at its default, so Begin does not treat this route as an expression route.
dsp::ModRoute Lfo(ControlId target) {
  dsp::ModRoute route;
  route.enabled = true;
  route.destination = target;
  return route;
}

TEST(ExpressionEdit, BeginCapturesTheRequestedExpressionRoute) {
  dsp::Patch patch;
  patch.mod.route[5] = ExpressionRoute(kCutoff, "x*0.5", dsp::ModMode::Add);
  patch.mod.route[7] = Lfo(kCutoff);
  patch.mod.route[9] = ExpressionRoute(kCutoff, "x", dsp::ModMode::Add);
  struct Case {
    int argument;
    int slot;
  };
  // An argument of -1 picks the first expression route to the control (slot 5). A valid slot
  // number is taken only if it holds such a route, so 9 and 5 succeed while 7, an LFO, fails. -2
  // and 30 are out of range and give no slot.
  const Case cases[] = {{-1, 5}, {9, 9}, {5, 5}, {7, -1}, {-2, -1}, {30, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ExpressionEdit edit;
    edit.Begin(patch, kCutoff, c.argument);
    EXPECT_EQ(edit.control, kCutoff);
    EXPECT_EQ(edit.slot, c.slot);
    // The route is captured as a copy only when a slot was found, and it equals the patch's route
    // at Begin time.
    EXPECT_EQ(edit.route.has_value(), c.slot >= 0);
    if (c.slot >= 0) {
      EXPECT_EQ(*edit.route, patch.mod.route[static_cast<std::size_t>(c.slot)]);
    }
  }
}

TEST(ExpressionEdit, MacroControlsAndRetiredIdsStartNoEdit) {
  dsp::Patch patch;
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  // Control 180 is one of the ids that start no edit. Calling Begin again discards the cutoff
  // edit, leaving kNoControl.
  edit.Begin(patch, ControlId{180}, -1);  // a second Begin replaces the first
  EXPECT_EQ(edit.control, dsp::kNoControl);
  // With no edit, Prepare reports kNoEdit and no message rather than an error.
  const ExpressionEdit::Result result = edit.Prepare(patch, "x");
  EXPECT_EQ(result.status, ExpressionEdit::kNoEdit);
  EXPECT_TRUE(result.message.empty());
}

TEST(ExpressionEdit, NewRouteTakesTheFirstFreeSlotAsTransformAtFullDepth) {
  dsp::Patch patch;
  patch.mod.route[0] = Lfo(kResonance);
  // A route that is not enabled but is random-locked still occupies its slot, so slot 0 (an LFO)
  // and slot 1 are both taken and the new route lands in slot 2.
  patch.mod.route[1].random_locked = true;  // locked, unassigned: not free
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  const ExpressionEdit::Result result = edit.Prepare(patch, "x*0.5");
  ASSERT_EQ(result.status, ExpressionEdit::kReady);
  EXPECT_EQ(result.slot, 2);
  EXPECT_TRUE(result.route.enabled);
  EXPECT_EQ(result.route.mode, dsp::ModMode::Transform);
  EXPECT_FLOAT_EQ(result.route.depth, 1.0f);
  EXPECT_EQ(result.route.source, dsp::ModSourceKind::Expression);
  EXPECT_EQ(result.route.destination, kCutoff);
  EXPECT_STREQ(result.route.expression.text, "x*0.5");
  EXPECT_TRUE(result.route.expression.valid);
}

// Every slot is either an LFO or locked, so no slot is free; Prepare returns kNoFreeSlot with the
// message and a default route.
TEST(ExpressionEdit, AFullMatrixRefusesANewRoute) {
  dsp::Patch patch;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s) {
    if (s % 2 == 0)
      patch.mod.route[s] = Lfo(kResonance);
    else
      patch.mod.route[s].random_locked = true;
  }
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  const ExpressionEdit::Result result = edit.Prepare(patch, "x");
  EXPECT_EQ(result.status, ExpressionEdit::kNoFreeSlot);
  EXPECT_EQ(result.message, kAllRoutesInUseMessage);
  EXPECT_EQ(result.route, dsp::ModRoute{});
}

TEST(ExpressionEdit, CompileErrorsCarryTheCompilersMessageAndChangeNothing) {
  dsp::Patch patch;
  patch.mod.route[3] = ExpressionRoute(kCutoff, "x", dsp::ModMode::Add);
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  // A copy taken before Prepare shows that a failed compile leaves control, slot and captured
  // route untouched.
  const ExpressionEdit before = edit;
  const ExpressionEdit::Result result = edit.Prepare(patch, "x +* 2");
  EXPECT_EQ(result.status, ExpressionEdit::kCompileError);
  EXPECT_EQ(result.message, std::string(dsp::CompileExpression("x +* 2").error));
  EXPECT_FALSE(result.message.empty());
  EXPECT_EQ(edit.control, before.control);
  EXPECT_EQ(edit.slot, before.slot);
  EXPECT_EQ(edit.route, before.route);
}

// Staleness compares the captured route with the patch's current slot, but the lock flag and
// enabled/bypassed state are not compared. Depth, destination, expression text, slew, slew
// division, or clearing the route each count as a change and return kAssignmentChangedMessage.
TEST(ExpressionEdit, ACapturedRouteIsStaleOnlyWhenItsSettingsChanged) {
  dsp::Patch patch;
  patch.mod.route[4] = ExpressionRoute(kCutoff, "x*0.5", dsp::ModMode::Add);
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  ASSERT_EQ(edit.slot, 4);

  struct Case {
    const char* name;
    void (*change)(dsp::ModRoute&);
    int status;
  };
  const Case cases[] = {
      {"unchanged", [](dsp::ModRoute&) {}, ExpressionEdit::kReady},
      {"locked", [](dsp::ModRoute& r) { r.random_locked = true; }, ExpressionEdit::kReady},
      {"bypassed",
       [](dsp::ModRoute& r) {
         r.enabled = false;
         r.bypassed = true;
       },
       ExpressionEdit::kReady},
      {"amount", [](dsp::ModRoute& r) { r.depth = 0.9f; }, ExpressionEdit::kRouteChanged},
      {"target", [](dsp::ModRoute& r) { r.destination = kResonance; },
       ExpressionEdit::kRouteChanged},
      {"text", [](dsp::ModRoute& r) { r.expression = dsp::CompileExpression("x*0.25"); },
       ExpressionEdit::kRouteChanged},
      {"smoothing", [](dsp::ModRoute& r) { r.slew = 0.5f; }, ExpressionEdit::kRouteChanged},
      {"synced", [](dsp::ModRoute& r) { r.slew_division = 3; }, ExpressionEdit::kRouteChanged},
      {"removed", [](dsp::ModRoute& r) { r = dsp::ModRoute{}; }, ExpressionEdit::kRouteChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh copy of the patch, so the changes do not add up across cases.
    dsp::Patch changed = patch;
    c.change(changed.mod.route[4]);
    const ExpressionEdit::Result result = edit.Prepare(changed, "x*0.75");
    EXPECT_EQ(result.status, c.status);
    if (c.status == ExpressionEdit::kRouteChanged) {
      EXPECT_EQ(result.message, kAssignmentChangedMessage);
      continue;
    }
    // A ready edit keeps the captured mode and depth, takes enabled, bypassed and lock from the
    // current slot, and changes only the program.
    EXPECT_EQ(result.slot, 4);
    // The edited route keeps its own settings and state; only the program is new.
    EXPECT_EQ(result.route.mode, dsp::ModMode::Add);
    EXPECT_FLOAT_EQ(result.route.depth, 0.4f);
    EXPECT_EQ(result.route.enabled, changed.mod.route[4].enabled);
    EXPECT_EQ(result.route.bypassed, changed.mod.route[4].bypassed);
    EXPECT_EQ(result.route.random_locked, changed.mod.route[4].random_locked);
    EXPECT_STREQ(result.route.expression.text, "x*0.75");
  }
}

// A program that returns a shape switches even an Add route to Transform.
TEST(ExpressionEdit, AShapeProgramTurnsAnEditedRouteToTransform) {
  dsp::Patch patch;
  patch.mod.route[0] = ExpressionRoute(kCutoff, "x", dsp::ModMode::Add);
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  const ExpressionEdit::Result result = edit.Prepare(patch, "rampDown(0.5,2s)");
  ASSERT_EQ(result.status, ExpressionEdit::kReady);
  ASSERT_TRUE(result.route.expression.returns_shape);
  EXPECT_EQ(result.route.mode, dsp::ModMode::Transform);
}

// Cancel resets control to kNoControl, slot to -1 and the route to empty, and a second call leaves
// that state unchanged.
TEST(ExpressionEdit, CancelIsIdempotent) {
  dsp::Patch patch;
  patch.mod.route[0] = ExpressionRoute(kCutoff, "x", dsp::ModMode::Add);
  ExpressionEdit edit;
  edit.Begin(patch, kCutoff, -1);
  edit.Cancel();
  edit.Cancel();
  EXPECT_EQ(edit.control, dsp::kNoControl);
  EXPECT_EQ(edit.slot, -1);
  EXPECT_FALSE(edit.route.has_value());
}

}  // namespace
}  // namespace vantorel::desktop
