/*
 * Tests the DICE and LOCK strip that sits on a panel, a list of controls or a rhythm module. Each
 * case binds a patch with SetPatch, SetControls or SetArp, then either checks captions, enablement
 * and tooltips or clicks a button and reads the patch handed to onChange. A click does not change
 * what the strip shows: the owner has to bind the published patch again before the strip reflects
 * it. Focus, component identity and the pixel split between the two buttons are tested separately.
 */
#include "desktop/foundation/panel_actions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop {
namespace {

using dsp::ControlId;
using dsp::RandomPanel;
namespace text = panel_actions_text;

// One row of what the strip should show. The toggle state has no field of its own because
// ExpectShows derives it from the caption.
struct Expected {
  const char* caption;
  bool lock_enabled;
  bool dice_enabled;
  const char* dice_tip;
  const char* lock_tip;
};

// The strip as a musician sees it: captions, enablement and tooltips of both buttons.
void ExpectShows(const PanelActions& strip, const Expected& e) {
  EXPECT_EQ(strip.LockButton().getButtonText(), e.caption);
  // The LOCK toggle must be on exactly when the caption reads as locked, so a caption and a toggle
  // that disagree fail here.
  EXPECT_EQ(strip.LockButton().getToggleState(), std::string(e.caption) == text::kLocked);
  EXPECT_EQ(strip.LockButton().isEnabled(), e.lock_enabled);
  EXPECT_EQ(strip.DiceButton().isEnabled(), e.dice_enabled);
  // The framework's tooltip getter is not const.
  EXPECT_EQ(const_cast<juce::TextButton&>(strip.DiceButton()).getTooltip(), e.dice_tip);
  EXPECT_EQ(const_cast<juce::TextButton&>(strip.LockButton()).getTooltip(), e.lock_tip);
}

// Returns every control id from zero up to kControlCount that the panel owns, in ascending order.
// The controls-mode tests use it as the list a panel would pass.
std::vector<ControlId> OwnedBy(RandomPanel panel) {
  std::vector<ControlId> owned;
  for (int id = 0; id < dsp::kControlCount; ++id)
    if (dsp::PanelOwnsControl(panel, static_cast<ControlId>(id)))
      owned.push_back(static_cast<ControlId>(id));
  return owned;
}

class PanelActionsTest : public ::testing::Test {
 protected:
  // 80 by 22 pixels leaves room for both buttons. Every published patch is kept in order, so tests
  // can count exactly which clicks reached the owner.
  PanelActionsTest() {
    strip_.setBounds(0, 0, 80, 22);
    strip_.onChange = [this](const dsp::Patch& patch) { changes_.push_back(patch); };
  }
  void ClickDice() { synthetic::Click(const_cast<juce::TextButton&>(strip_.DiceButton())); }
  void ClickLock() { synthetic::Click(const_cast<juce::TextButton&>(strip_.LockButton())); }

  // This member is declared before strip_, so the GUI framework is up before the strip is built
  // and still up when it is destroyed, because members are destroyed in reverse order.
  juce::ScopedJuceInitialiser_GUI juce_;
  PanelActions strip_{kPanelActionsRules};
  std::vector<dsp::Patch> changes_;
};

TEST_F(PanelActionsTest, PanelModeShowsTheLockStateOfThePanelAndItsParents) {
  struct Case {
    const char* name;
    RandomPanel panel;
    void (*lock)(dsp::Patch&);
    Expected expected;
  };
  // The locked cases differ in where the lock sits. The panel's own byte leaves LOCK enabled so it
  // can be lifted. A lock from a parent panel, the mixer or the whole sound disables LOCK and
  // shows the protected tooltip. DICE is off whenever anything locks the panel.
  const Case cases[] = {
      {"free chorus",
       RandomPanel::Chorus,
       [](dsp::Patch&) {},
       {text::kLock, true, true, text::kDiceTip, text::kLockTip}},
      {"own lock",
       RandomPanel::Chorus,
       [](dsp::Patch& p) { p.lock.panel[17] = true; },
       {text::kLocked, true, false, text::kDiceLockedTip, text::kLockTip}},
      {"parent effects panel locked",
       RandomPanel::Chorus,
       [](dsp::Patch& p) { p.lock.panel[6] = true; },
       {text::kLocked, false, false, text::kDiceLockedTip, text::kLockProtectedTip}},
      {"mixer section locks a strip",
       RandomPanel::SubtractiveStrip,
       [](dsp::Patch& p) { p.lock.mixer = true; },
       {text::kLocked, false, false, text::kDiceLockedTip, text::kLockProtectedTip}},
      {"whole sound locks the matrix",
       RandomPanel::Modulation,
       [](dsp::Patch& p) { p.lock.panel[4] = true; },
       {text::kLocked, false, false, text::kDiceLockedTip, text::kLockProtectedTip}},
      {"free matrix",
       RandomPanel::Modulation,
       [](dsp::Patch&) {},
       {text::kLock, true, true, text::kDiceMatrixTip, text::kLockTip}},
      {"whole sound itself",
       RandomPanel::WholeSound,
       [](dsp::Patch& p) { p.lock.panel[4] = true; },
       {text::kLocked, true, false, text::kDiceLockedTip, text::kLockTip}},
      // No scope: nothing to roll and no lock byte for LOCK to switch.
      {"no scope",
       RandomPanel::None,
       [](dsp::Patch&) {},
       {text::kLock, false, false, text::kDiceTip, text::kLockTip}},
      {"retired source owns nothing",
       RandomPanel::RetiredSource,
       [](dsp::Patch&) {},
       {text::kLock, true, false, text::kDiceTip, text::kLockTip}},
  };
  // Each case starts from a default patch, so a lock set by one case never carries into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dsp::Patch patch;
    c.lock(patch);
    strip_.SetPatch(patch, c.panel);
    ExpectShows(strip_, c.expected);
  }
}

TEST_F(PanelActionsTest, ControlsModeLocksWhatTheListOwnsAndRespectsLocksAbove) {
  dsp::Patch patch;
  const std::vector<ControlId> chorus = OwnedBy(RandomPanel::Chorus);
  ASSERT_FALSE(chorus.empty());
  strip_.SetControls(patch, chorus);
  ExpectShows(strip_, {text::kLock, true, true, text::kDiceTip, text::kLockTip});

  // Locked only through the chorus panel: protected from above, LOCK cannot lift it.
  patch.lock.panel[17] = true;
  strip_.SetControls(patch, chorus);
  ExpectShows(strip_, {text::kLocked, false, false, text::kDiceLockedTip, text::kLockProtectedTip});

  // One control with its own lock: LOCK is usable and clears only the own bytes.
  patch.lock.control[chorus[0]] = true;
  strip_.SetControls(patch, chorus);
  ExpectShows(strip_, {text::kLocked, true, false, text::kDiceLockedTip, text::kLockTip});
  ClickLock();
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_FALSE(changes_[0].lock.control[chorus[0]]);
  EXPECT_TRUE(changes_[0].lock.panel[17]);
  // This is checked through IsRandomLocked rather than the raw bytes: the panel lock above must
  // still cover each listed control after LOCK cleared the own byte.
  for (const ControlId id : chorus) EXPECT_TRUE(dsp::IsRandomLocked(changes_[0], id));

  // A list without ranged controls has nothing to roll and nothing LOCK could free.
  strip_.SetControls(patch, {static_cast<ControlId>(63), static_cast<ControlId>(64)});
  ExpectShows(strip_, {text::kLock, false, false, text::kDiceTip, text::kLockProtectedTip});
}

TEST_F(PanelActionsTest, ModuleModeFollowsTheMotionLockAndTheModule) {
  dsp::Patch patch;
  patch.rhythm.modules[1].present = true;
  struct Case {
    const char* name;
    int module;
    bool motion, module_locked;
    Expected expected;
  };
  // Only slot 1 is present. An absent slot, or an index past the bank, disables LOCK but leaves
  // DICE on.
  const Case cases[] = {
      {"present module",
       1,
       false,
       false,
       {text::kLock, true, true, text::kDiceTip, text::kLockTip}},
      {"locked module",
       1,
       false,
       true,
       {text::kLocked, true, false, text::kDiceLockedTip, text::kLockTip}},
      {"motion locked",
       1,
       true,
       false,
       {text::kLocked, false, false, text::kDiceLockedTip, text::kLockProtectedTip}},
      {"empty slot: the dice create it",
       5,
       false,
       false,
       {text::kLock, false, true, text::kDiceTip, text::kLockTip}},
      {"past the bank",
       40,
       false,
       false,
       {text::kLock, false, true, text::kDiceTip, text::kLockTip}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying the base patch per case keeps one case's motion and module bytes out of the next.
    // The module lock is always written on slot 1, so it only affects cases bound to slot 1.
    dsp::Patch bound = patch;
    bound.lock.motion = c.motion;
    bound.rhythm.modules[1].random_locked = c.module_locked;
    strip_.SetArp(bound, c.module);
    ExpectShows(strip_, c.expected);
  }
}

TEST_F(PanelActionsTest, ClicksHandTheNewPatchToTheOwner) {
  dsp::Patch patch;
  strip_.SetPatch(patch, RandomPanel::Chorus);
  ClickLock();
  ASSERT_EQ(changes_.size(), 1u);
  // LOCK on a free panel sets that panel's byte in the published patch.
  EXPECT_TRUE(changes_.back().lock.panel[17]);
  // The strip does not refresh itself: the owner rebinds with the patch it publishes.
  EXPECT_EQ(strip_.LockButton().getButtonText(), text::kLock);
  strip_.SetPatch(changes_.back(), RandomPanel::Chorus);
  EXPECT_EQ(strip_.LockButton().getButtonText(), text::kLocked);
  ClickLock();
  ASSERT_EQ(changes_.size(), 2u);
  EXPECT_FALSE(changes_.back().lock.panel[17]);

  // The untouched patch is rebound before DICE, so the roll starts with nothing locked.
  strip_.SetPatch(patch, RandomPanel::Chorus);
  ClickDice();
  ASSERT_EQ(changes_.size(), 3u);
  EXPECT_NE(changes_.back(), patch);
  // Every control the chorus panel does not own, apart from retired ones, must read the same after
  // the roll. This keeps DICE inside its scope.
  for (int id = 0; id < dsp::kControlCount; ++id) {
    const auto control = static_cast<ControlId>(id);
    if (!dsp::PanelOwnsControl(RandomPanel::Chorus, control) && !dsp::IsRetiredControl(control)) {
      EXPECT_EQ(dsp::ReadControl(changes_.back(), control), dsp::ReadControl(patch, control));
    }
  }

  // A module strip: LOCK flips the module's byte, DICE rolls the module.
  patch.rhythm.modules[3].present = true;
  strip_.SetArp(patch, 3);
  ClickLock();
  ASSERT_EQ(changes_.size(), 4u);
  EXPECT_TRUE(changes_.back().rhythm.modules[3].random_locked);
  ClickDice();
  ASSERT_EQ(changes_.size(), 5u);
  // The module as rolled must differ from the module before the roll.
  EXPECT_NE(changes_.back().rhythm.modules[3], patch.rhythm.modules[3]);
}

TEST_F(PanelActionsTest, DisabledOrUnboundButtonsDoNothing) {
  // Before any binding the buttons carry their plain captions, and clicks publish nothing.
  EXPECT_EQ(strip_.DiceButton().getButtonText(), "DICE");
  EXPECT_EQ(strip_.LockButton().getButtonText(), "LOCK");
  ClickDice();
  ClickLock();
  EXPECT_TRUE(changes_.empty());

  dsp::Patch patch;
  // A parent lock disables both buttons on the chorus strip, and binding to no panel disables
  // LOCK. So none of the five clicks reaches onChange.
  patch.lock.panel[6] = true;
  strip_.SetPatch(patch, RandomPanel::Chorus);
  ClickDice();
  ClickLock();
  strip_.SetPatch(patch, RandomPanel::None);
  ClickLock();
  EXPECT_TRUE(changes_.empty());
}

TEST_F(PanelActionsTest, OnlyTheMatrixStripTakesKeyboardFocus) {
  dsp::Patch patch;
  EXPECT_FALSE(strip_.DiceButton().getWantsKeyboardFocus());
  EXPECT_FALSE(strip_.DiceButton().getMouseClickGrabsKeyboardFocus());
  // Binding the matrix, a controls list or a module turns DICE focus on, and binding the delay
  // panel turns it off again. So each bind decides focus afresh rather than keeping the last
  // setting.
  strip_.SetPatch(patch, RandomPanel::Modulation);
  EXPECT_TRUE(strip_.DiceButton().getWantsKeyboardFocus());
  EXPECT_TRUE(strip_.LockButton().getWantsKeyboardFocus());
  strip_.SetControls(patch, OwnedBy(RandomPanel::Chorus));
  EXPECT_TRUE(strip_.DiceButton().getWantsKeyboardFocus());
  strip_.SetArp(patch, 0);  // the framework reports no focus for a disabled button: ask DICE
  EXPECT_TRUE(strip_.DiceButton().getWantsKeyboardFocus());
  strip_.SetPatch(patch, RandomPanel::Delay);
  EXPECT_FALSE(strip_.DiceButton().getWantsKeyboardFocus());
  EXPECT_FALSE(strip_.LockButton().getWantsKeyboardFocus());
}

TEST_F(PanelActionsTest, IdentityAndTagsReachTheLayoutSystem) {
  // Identify derives all three component IDs from one base name by suffix. The properties mark
  // DICE as the dice and mark both buttons for layout navigation.
  strip_.Identify("mixer-strip-0");
  EXPECT_EQ(strip_.getComponentID(), "mixer-strip-0-actions");
  EXPECT_EQ(strip_.DiceButton().getComponentID(), "mixer-strip-0-dice");
  EXPECT_EQ(strip_.LockButton().getComponentID(), "mixer-strip-0-lock");
  EXPECT_TRUE(static_cast<bool>(strip_.DiceButton().getProperties()["dice"]));
  EXPECT_TRUE(static_cast<bool>(strip_.DiceButton().getProperties()["layoutNavigation"]));
  EXPECT_TRUE(static_cast<bool>(strip_.LockButton().getProperties()["layoutNavigation"]));
  EXPECT_FALSE(strip_.LockButton().getProperties().contains("dice"));
}

TEST(PanelActionsLayout, DiceTakesTwentyEightPixelsThenAGapThenLock) {
  struct Case {
    int width;
    int dice, gap, lock;
  };
  // Width 100 gives DICE 28 pixels, a gap of 4, and LOCK the remaining 68 starting at x 5+28+4 =
  // 37. At width 30 the gap shrinks to the 2 pixels left and LOCK is empty at x 35. Below 28, DICE
  // takes the whole width.
  const Case cases[] = {{0, 0, 0, 0},   {10, 10, 0, 0}, {28, 28, 0, 0},
                        {30, 28, 2, 0}, {32, 28, 4, 0}, {100, 28, 4, 68}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const PanelActionsLayout layout = LayoutPanelActions({5, 7, c.width, 20});
    EXPECT_EQ(layout.dice, juce::Rectangle<int>(5, 7, c.dice, 20));
    EXPECT_EQ(layout.lock, juce::Rectangle<int>(5 + c.dice + c.gap, 7, c.lock, 20));
  }
  // The component places its buttons as LayoutPanelActions predicts. At width 30, DICE is 28 wide
  // and LOCK is an empty rectangle at x 30, after the 2-pixel gap.
  juce::ScopedJuceInitialiser_GUI juce;
  PanelActions strip{kPanelActionsRules};
  strip.setBounds(0, 0, 30, 18);
  EXPECT_EQ(strip.DiceButton().getBounds(), juce::Rectangle<int>(0, 0, 28, 18));
  EXPECT_EQ(strip.LockButton().getBounds(), juce::Rectangle<int>(30, 0, 0, 18));
}

}  // namespace
}  // namespace vantorel::desktop
