/*
 * Tests midi_learn::Assign, which binds a MIDI controller to one patch control by writing a MidiCc
 * route into the patch's table of modulation routes. The cases cover the controller range,
 * controls that may not be learned, which route a new binding takes, learning a control again, one
 * controller on several controls, and tables with no usable route left. Wherever Assign refuses,
 * the test compares the whole patch with a copy taken beforehand to show that nothing changed.
 */
#include "desktop/host/midi_learn.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantorel::desktop::midi_learn {
namespace {

constexpr auto kCutoff = dsp::kControlCutoff;
constexpr auto kGain = dsp::kControlGain;

// Counts MidiCc routes to the control whether or not they are enabled, so a disabled binding still
// counts.
int CountRoutesTo(const dsp::Patch& patch, dsp::ControlId control) {
  return static_cast<int>(std::count_if(
      patch.mod.route.begin(), patch.mod.route.end(), [&](const dsp::ModRoute& route) {
        return route.source == dsp::ModSourceKind::MidiCc && route.destination == control;
      }));
}

// A route nobody would call free: LFO 2 into the gain.
dsp::ModRoute BusyRoute() {
  // An enabled route from another source, used to fill table slots so that Assign has to look past
  // them.
  dsp::ModRoute route;
  route.enabled = true;
  route.source = dsp::ModSourceKind::Lfo2;
  route.destination = kGain;
  return route;
}

TEST(MidiLearn, AcceptsControllersUpTo119Only) {
  struct Case {
    int controller;
    bool accepted;
  };
  // Only 0 to 119 are accepted; 120 to 127 are MIDI's channel mode messages, and anything outside
  // 0 to 127 is refused too.
  const Case cases[] = {{-1, false},  {0, true},    {7, true},    {119, true},
                        {120, false}, {127, false}, {128, false}, {1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controller);
    dsp::Patch patch;
    const dsp::Patch before = patch;
    EXPECT_EQ(Assign(patch, kCutoff, c.controller), c.accepted);
    if (c.accepted) {
      // A fresh patch has every route free, so the binding lands in route 0.
      EXPECT_EQ(patch.mod.route[0].cc, c.controller);
    } else {
      EXPECT_TRUE(patch == before);
    }
  }
}

TEST(MidiLearn, RefusesControlsThatCannotBeLearned) {
  struct Case {
    dsp::ControlId control;
    const char* why;
  };
  const Case cases[] = {
      {dsp::ControlId{63}, "retired id"},
      {dsp::kNoControl, "one past the catalogue"},
      {dsp::ControlId{999}, "far outside the catalogue"},
      {dsp::kControlMacro1, "relative macros are not learnable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    dsp::Patch patch;
    const dsp::Patch before = patch;
    EXPECT_FALSE(Assign(patch, c.control, 7));
    EXPECT_TRUE(patch == before);
  }
}

TEST(MidiLearn, WritesADirectBindingIntoTheFirstFreeRoute) {
  dsp::Patch patch;
  patch.mod.route[0] = BusyRoute();
  // Route 0 is taken, so the first free route is route 1.
  ASSERT_TRUE(Assign(patch, kCutoff, 74));

  const dsp::ModRoute& route = patch.mod.route[1];
  EXPECT_TRUE(route.enabled);
  EXPECT_EQ(route.source, dsp::ModSourceKind::MidiCc);
  EXPECT_EQ(route.destination, kCutoff);
  // A new binding drives the control directly: absolute mode, full depth, no bias and a linear
  // curve.
  EXPECT_EQ(route.mode, dsp::ModMode::Absolute);
  EXPECT_EQ(route.cc, 74);
  EXPECT_EQ(route.depth, 1.0f);
  EXPECT_EQ(route.bias, 0.0f);
  EXPECT_EQ(route.curve, dsp::ModCurve::Linear);
  EXPECT_FALSE(route.bypassed);
  // The busy route is left as it was, and route 2 stays free.
  EXPECT_TRUE(patch.mod.route[0] == BusyRoute());
  EXPECT_FALSE(patch.mod.route[2].Assigned());
}

TEST(MidiLearn, LearningAgainMovesTheBindingAndKeepsItsAmounts) {
  dsp::Patch patch;
  ASSERT_TRUE(Assign(patch, kCutoff, 7));
  // The musician tunes and bypasses the binding in the matrix, and locks it.
  dsp::ModRoute& route = patch.mod.route[0];
  route.depth = 0.4f;
  route.bias = 0.1f;
  route.mode = dsp::ModMode::Add;
  route.bypassed = true;
  route.random_locked = true;
  route.enabled = false;

  // Learning the same control again finds its existing MidiCc route and changes only the
  // controller, leaving depth, bias, mode, bypass and the disabled state as the musician set them.
  ASSERT_TRUE(Assign(patch, kCutoff, 11));
  EXPECT_EQ(CountRoutesTo(patch, kCutoff), 1);
  EXPECT_EQ(route.cc, 11);
  EXPECT_EQ(route.depth, 0.4f);
  EXPECT_EQ(route.bias, 0.1f);
  EXPECT_EQ(route.mode, dsp::ModMode::Add);
  EXPECT_TRUE(route.bypassed);
  EXPECT_FALSE(route.enabled);
  // No second route was taken for the control.
  EXPECT_FALSE(patch.mod.route[1].Assigned());
}

TEST(MidiLearn, OneControllerMayDriveSeveralControls) {
  dsp::Patch patch;
  ASSERT_TRUE(Assign(patch, kCutoff, 7));
  // A binding is matched by control, not by controller, so controller 7 on the gain takes a route
  // of its own.
  ASSERT_TRUE(Assign(patch, kGain, 7));
  EXPECT_EQ(CountRoutesTo(patch, kCutoff), 1);
  EXPECT_EQ(CountRoutesTo(patch, kGain), 1);
  EXPECT_EQ(patch.mod.route[1].destination, kGain);
  EXPECT_EQ(patch.mod.route[1].cc, 7);
}

TEST(MidiLearn, AnotherSourceOnTheControlDoesNotCountAsItsBinding) {
  dsp::Patch patch;
  patch.mod.route[0].enabled = true;
  patch.mod.route[0].source = dsp::ModSourceKind::Lfo2;
  // A default route already points at the cutoff, so only its source tells it apart from a
  // binding.
  ASSERT_EQ(patch.mod.route[0].destination, kCutoff);

  // The LFO route is not a MidiCc route to the cutoff, so Assign leaves it and takes route 1.
  ASSERT_TRUE(Assign(patch, kCutoff, 21));
  EXPECT_EQ(patch.mod.route[0].source, dsp::ModSourceKind::Lfo2);
  EXPECT_EQ(patch.mod.route[1].source, dsp::ModSourceKind::MidiCc);
  EXPECT_EQ(patch.mod.route[1].cc, 21);
}

TEST(MidiLearn, SkipsLockedFreeRoutesAndFailsUnchangedWhenNoneIsLeft) {
  struct Case {
    const char* name;
    bool lockFree;  // leave the last eight routes free but locked
  };
  for (const Case c : {Case{"all assigned", false}, Case{"free ones locked", true}}) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    for (std::size_t k = 0; k < dsp::kModRouteCount; ++k) {
      // Free routes that are random-locked are skipped, so this case leaves Assign nowhere to
      // write.
      if (c.lockFree && k >= 16) {
        patch.mod.route[k].random_locked = true;
      } else {
        patch.mod.route[k] = BusyRoute();
      }
    }
    const dsp::Patch before = patch;
    EXPECT_FALSE(Assign(patch, kCutoff, 7));
    // Failing must leave the patch untouched, not half written.
    EXPECT_TRUE(patch == before);
  }
}

TEST(MidiLearn, TakesTheLastRouteWhenOnlyItIsFree) {
  dsp::Patch patch;
  // Fills every route except the last, so the search must run to the end of the table.
  for (std::size_t k = 0; k + 1 < dsp::kModRouteCount; ++k) patch.mod.route[k] = BusyRoute();
  ASSERT_TRUE(Assign(patch, kCutoff, 1));
  EXPECT_EQ(patch.mod.route.back().source, dsp::ModSourceKind::MidiCc);
  EXPECT_EQ(patch.mod.route.back().cc, 1);
}

}  // namespace
}  // namespace vantorel::desktop::midi_learn
