/*
 * Checks ChordPadState, the press, release, latch and stop logic that decides which pad sounds.
 * Each script of events runs through Apply on a fresh state and builds a string of the active pad
 * after each event, which is compared with the expected trail. Two more tests read the press
 * counter and stamps directly, and check the choice among held pads whose stamps are equal.
 */
#include "desktop/harmony/chord_pad_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::dsp {
namespace {

// A script of pad events: "+A" press, "-A" release, "L1"/"L0" latch, "R" release held, "X" stop;
// after each event the active pad ('-' for none).
struct Case {
  const char* what;
  std::vector<std::string> events;
  std::string active;
};

char Apply(ChordPadState& state, const std::string& event) {
  const std::string keys = "ASDFGHJKZ";  // Z stands for a ninth, nonexistent pad
  // Maps the key after the sign to a pad index, so "+S" presses pad 1 and "-Z" releases pad 8.
  const auto pad = [&] { return static_cast<std::size_t>(keys.find(event[1])); };
  switch (event[0]) {
    case '+':
      state.Press(pad());
      break;
    case '-':
      state.Release(pad());
      break;
    case 'L':
      state.SetLatch(event[1] == '1');
      break;
    case 'R':
      state.ReleaseHeld();
      break;
    // Any other first character, in practice "X", stops.
    default:
      state.Stop();
      break;
  }
  return state.active < 0 ? '-' : keys[static_cast<std::size_t>(state.active)];
}

TEST(ChordPadState, FollowsPressesReleasesAndLatch) {
  // In "latch holds, same pad stops", "-AA--" reads: latch alone sounds nothing, A sounds, release
  // keeps A, pressing A again stops, and the last release changes nothing.
  const Case cases[] = {
      {"newest held pad sounds", {"+A", "+S", "-S", "-A"}, "ASA-"},
      {"releasing an older pad keeps the newer", {"+A", "+S", "-A", "-S"}, "ASS-"},
      {"latch holds, same pad stops", {"L1", "+A", "-A", "+A", "-A"}, "-AA--"},
      {"latch: next pad changes chord", {"L1", "+A", "-A", "+S", "-S", "+A"}, "-AASSA"},
      {"latch off drops a released chord", {"L1", "+A", "-A", "L0"}, "-AA-"},
      {"latch off keeps a held chord", {"L1", "+A", "L0", "-A"}, "-AA-"},
      {"a ninth pad, a stray release and a second press change nothing",
       {"+A", "+Z", "-S", "+A"},
       "AAAA"},
      {"release held without latch silences", {"+A", "+S", "R"}, "AS-"},
      {"release held with latch keeps the chord", {"L1", "+A", "R", "-A"}, "-AAA"},
      {"stop keeps latch; the next press sounds", {"L1", "+A", "X", "+S", "-S"}, "-A-SS"},
      {"latch on while held keeps it after release", {"+A", "L1", "-A"}, "AAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChordPadState state;
    std::string trail;
    for (const auto& event : c.events) trail += Apply(state, event);
    EXPECT_EQ(trail, c.active);
  }
}

TEST(ChordPadState, StampsCountAcceptedPressesOnly) {
  ChordPadState state;
  state.Press(2);
  state.Press(2);
  state.Press(9);
  state.Press(5);
  // Only the presses of pads 2 and 5 count, so their stamps are 1 and 2. Repeating a held pad is
  // ignored, and so is pad 9, past the eight pads.
  EXPECT_EQ(state.pressCount, 2u);
  EXPECT_EQ(state.pressStamp[2], 1u);
  EXPECT_EQ(state.pressStamp[5], 2u);
  state.SetLatch(true);
  // Stop releases the held pads but keeps latch on and leaves the counter as it was.
  state.Stop();
  EXPECT_TRUE(state.latch);
  EXPECT_EQ(state.pressCount, 2u);
  EXPECT_FALSE(state.held[2] || state.held[5]);
}

TEST(ChordPadState, EqualStampsPickTheHigherPad) {
  ChordPadState state;
  // The pads are set held directly, without a press, so neither gets a stamp from a press and the
  // stamps tie.
  state.held[1] = state.held[4] = true;
  state.SelectHeld();
  EXPECT_EQ(state.active, 4);
}

}  // namespace
}  // namespace vantorel::dsp
