/*
 * Checks RackModuleItems, which turns a module spec and a module width into the ordered items to
 * place: panels covering listed controls, then the remaining controls with their sizes. The cases
 * cover default sizes, stored sizes that are kept, the oscillator rules for equal columns and a
 * fixed control order, and the caps on panel width.
 */
#include "desktop/layout/rack_items.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "desktop/layout/layout_printers.h"
#include "desktop/layout/sample_rack_board.h"

namespace vantorel::desktop {
namespace {

using sample::Module;

// Control items carry their id and no panel flag, while panels carry kNoControl and the flag.
RackItem Control(int id, int width, int height) {
  return {static_cast<dsp::ControlId>(id), width, height, false};
}
RackItem Panel(int width, int height) {
  return {dsp::kNoControl, width, height, true};
}

// Resizes every control with the id; an absent id leaves the module unchanged.
RackModuleSpec Resized(RackModuleSpec module, int id, int width, int height) {
  for (RackControlSpec& control : module.controls) {
    if (control.control == id) {
      control.width = width;
      control.height = height;
    }
  }
  return module;
}

TEST(RackVisualSpec, ContainsOnlyTheListedControls) {
  const RackVisualSpec visual{kEnvelopePanel, sample::Ids({85, 86})};
  EXPECT_TRUE(visual.Contains(static_cast<dsp::ControlId>(86)));
  EXPECT_FALSE(visual.Contains(static_cast<dsp::ControlId>(87)));
  // An empty visual contains nothing, not even kNoControl.
  EXPECT_FALSE(RackVisualSpec{}.Contains(dsp::kNoControl));
}

TEST(RackModuleItems, FollowsTheModuleRules) {
  struct Case {
    const char* what;
    RackModuleSpec module;
    int width;
    std::vector<RackItem> items;
  };
  // A panel absorbs the controls it lists, so only uncovered ones such as 129 follow it, at 82 x
  // 90. Oscillator columns are equal and shrink with the width: 100 at 500, 90 at 400, 88 at 389
  // and 300. A resized control keeps its size and drops the rest to 82. The mix panel's 276
  // matches three 88 columns plus two 6-pixel gaps. Panels cap at the width less 20 (580 at 600)
  // but never below 200.
  const Case cases[] = {
      {"no panel and no controls", Module("SUBTRACTIVE", "Vibrato", 0, {}, {}), 600, {}},
      {"a panel that covers every control keeps 280",
       Module("SUBTRACTIVE", "Amp envelope", 1, {85, 86, 87, 88}, {85, 86, 87, 88}),
       400,
       {Panel(280, 184)}},
      {"an envelope with one more control",
       Module("SUBTRACTIVE", "Amp envelope", 1, {85, 86, 87, 88}, {85, 86, 87, 88, 129}),
       400,
       {Panel(280, 184), Control(129, 82, 90)}},
      {"default macros are 160 x 144, a resized one keeps its size",
       Resized(Module("SUBTRACTIVE", "Macros", 0, {}, {177, 178}), 178, 200, 150),
       600,
       {Control(177, 160, 144), Control(178, 200, 150)}},
      {"oscillator controls grow to 100 and level, tune and fine lead",
       Module("SUBTRACTIVE", "Oscillator 1", 0, {}, {158, 159, 160, 7}),
       500,
       {Control(158, 100, 90), Control(159, 100, 90), Control(160, 100, 90), Control(7, 100, 90)}},
      {"oscillator order is restored from any board order",
       Module("SUBTRACTIVE", "Oscillator 1", 0, {}, {7, 160, 159, 158}),
       389,
       {Control(158, 88, 90), Control(159, 88, 90), Control(160, 88, 90), Control(7, 88, 90)}},
      {"oscillator controls at width 400 are 90 wide",
       Module("SUBTRACTIVE", "Oscillator 2", 0, {}, {161, 162, 163, 164}),
       400,
       {Control(161, 90, 90), Control(162, 90, 90), Control(163, 90, 90), Control(164, 90, 90)}},
      {"a resized oscillator control stops the equal columns",
       Resized(Module("SUBTRACTIVE", "Oscillator 1", 0, {}, {158, 159, 160, 7}), 7, 150, 148),
       500,
       {Control(158, 82, 90), Control(159, 82, 90), Control(160, 82, 90), Control(7, 150, 148)}},
      {"the oscillator mix panel spans its columns and moves behind them",
       Module("SUBTRACTIVE", "Oscillator 2", 4, {2}, {2, 161, 162, 163}),
       300,
       {Control(161, 88, 90), Control(162, 88, 90), Control(163, 88, 90), Panel(276, 184)}},
      {"a panel wider than the module is capped",
       Resized(
           Resized(Resized(Module("FM", "Filter", 2, {100, 101}, {100, 101, 1, 2, 3}), 1, 200, 90),
                   2, 200, 90),
           3, 200, 90),
       600,
       {Panel(580, 184), Control(1, 200, 90), Control(2, 200, 90), Control(3, 200, 90)}},
      {"the cap is 200 in a narrow module",
       Resized(
           Resized(Resized(Module("FM", "Filter", 2, {100, 101}, {100, 101, 1, 2, 3}), 1, 200, 90),
                   2, 200, 90),
           3, 200, 90),
       150,
       {Panel(200, 184), Control(1, 200, 90), Control(2, 200, 90), Control(3, 200, 90)}},
      {"a panel over two small controls is at least 260",
       Module("FM", "Operator routing", 5, {46}, {46, 20, 27}),
       600,
       {Panel(260, 184), Control(20, 82, 90), Control(27, 82, 90)}},
      {"a title of ten characters is not sorted",
       Module("SUBTRACTIVE", "Oscillator", 0, {}, {7, 158}),
       600,
       {Control(7, 82, 90), Control(158, 82, 90)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RackModuleItems(c.module, c.width), c.items);
  }
}

// Stored INT_MAX sizes pass through unchanged, and the panel cap of 600 - 20 = 580 still holds.
TEST(RackModuleItems, SurvivesExtremeStoredSizes) {
  RackModuleSpec module = Module("FM", "Filter", 2, {100, 101}, {100, 101, 1, 2, 3});
  module = Resized(Resized(module, 1, INT_MAX, INT_MAX), 2, INT_MAX, -5);
  const std::vector<RackItem> items = RackModuleItems(module, 600);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], Panel(580, 184));
  EXPECT_EQ(items[1], Control(1, INT_MAX, INT_MAX));
}

}  // namespace
}  // namespace vantorel::desktop
