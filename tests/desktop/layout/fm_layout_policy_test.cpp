/*
 * Checks ApplySavedLayoutPolicy against a real on-screen tree. The fixture builds a root holding
 * an "fm-rack" component, which holds the source-utilities panel, and indexes that tree with a
 * LayoutIdentityRegistry. It wires a policy context whose forget and backup callbacks only record
 * their arguments. Each test loads adjustments keyed under the rack, runs the policy, and checks
 * the returned changed flag, the rewritten adjustments and the recorded calls.
 */
#include "desktop/layout/fm_layout_policy.h"

#include <gtest/gtest.h>

#include "plugin/bare_display.h"

#include <cstdlib>
#include <optional>

namespace vantorel::desktop::fm {
namespace {

// Must match the key the registry gives the rack's children: the root is keyed "root" and the rack
// carries the component id "fm-rack".
constexpr const char* kPrefix = "root/fm-rack/";

juce::String KeyOf(const char* id) {
  return juce::String(kPrefix) + id;
}

// The policy looks for the source-utilities panel showing on screen, which needs a display.
class FmLayoutPolicyDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // addToDesktop below needs a window system, so without an X display the whole fixture is
    // skipped rather than failing.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    vantorel::test::PrepareBareDisplay();
    root_.setSize(1000, 800);
    rack_.setComponentID("fm-rack");
    root_.addAndMakeVisible(rack_);
    rack_.setBounds(0, 0, 1000, 800);
    utilities_.setComponentID(kSourceUtilitiesId);
    rack_.addAndMakeVisible(utilities_);
    utilities_.setBounds(100, 50, 300, 80);
    // The root goes on the desktop and is made visible so the utilities panel counts as showing;
    // AHiddenRackChangesNothing relies on hiding the rack undoing exactly this.
    root_.addToDesktop(0);
    root_.setVisible(true);
    // Built only after the tree is complete so Ensure indexes every component; nullptr means no
    // subtree is excluded.
    registry_ = std::make_unique<LayoutIdentityRegistry>(root_, nullptr);
    registry_->Ensure();
    context_.registry = registry_.get();
    context_.adjustments = &adjustments_;
    context_.forget = [this](const juce::String& key) { forgotten_.push_back(key); };
    context_.backup = [this](const juce::String& name) { backups_.push_back(name); };
  }
  void TearDown() override {
    // The registry is destroyed before the root leaves the desktop and before the components it
    // indexed go away.
    registry_.reset();
    if (root_.isOnDesktop()) root_.removeFromDesktop();
  }

  // Declared first so the GUI initialiser is destroyed last, after every component declared below
  // it.
  juce::ScopedJuceInitialiser_GUI juce_;
  juce::Component root_, rack_, utilities_;
  std::unique_ptr<LayoutIdentityRegistry> registry_;
  LayoutAdjustments adjustments_;
  LayoutAdjustmentPolicyContext context_;
  std::vector<juce::String> forgotten_;
  std::vector<juce::String> backups_;
};

TEST_F(FmLayoutPolicyDisplay, Conversions) {
  struct Case {
    const char* name;
    LayoutAdjustments before;
    LayoutAdjustments after;
    bool changed;
    int backups;
  };
  // Fields are x, y, w, h, sourceRelative and compositionVersion, in the order the checks below
  // read them.
  const LayoutAdjustment plainUtilities{0.05f, 0.1f, 1.0f, 1.0f, false, 0};
  // Worked numbers: a filter at y 400 puts the utilities at 400 - 84 = 316, taking the filter's x
  // offset by -0.45 and its width 0.3. With the filter at 250, 250 - 84 = 166 is lifted to 216.
  // The older level card is replaced by the new key at 412 = 250 + 150 + 12, with height 112. An
  // older card at 300 lies above the filter's bottom at 400, so nothing changes.
  const Case cases[] = {
      {"no filter adjustment: nothing converts",
       {{KeyOf(kSourceUtilitiesId), plainUtilities}},
       {{KeyOf(kSourceUtilitiesId), plainUtilities}},
       false,
       0},
      {"utilities go 84 above the filter",
       {{KeyOf(kFilterId), {0.6f, 400.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kSourceUtilitiesId), plainUtilities}},
       {{KeyOf(kFilterId), {0.6f, 400.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kSourceUtilitiesId), {0.15f, 316.0f, 0.3f, 72.0f, true, 1}}},
       true,
       1},
      {"but never above 216",
       {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kSourceUtilitiesId), plainUtilities}},
       {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kSourceUtilitiesId), {0.15f, 216.0f, 0.3f, 72.0f, true, 1}}},
       true,
       1},
      {"both conversions back up once; the moved card snaps under the filter",
       {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kSourceUtilitiesId), plainUtilities},
        {KeyOf(kOlderLevelAndSendsId), {0.61f, 500.0f, 0.31f, 90.0f, true, 0}},
        {KeyOf(kLevelAndSendsId), {0.0f, 0.0f, 1.0f, 1.0f, false, 0}}},
       {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kSourceUtilitiesId), {0.15f, 216.0f, 0.3f, 72.0f, true, 1}},
        {KeyOf(kLevelAndSendsId), {0.6f, 412.0f, 0.3f, 112.0f, true, 2}}},
       true,
       1},
      {"an older card not below the filter stays",
       {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kOlderLevelAndSendsId), {0.61f, 300.0f, 0.31f, 120.0f, true, 0}},
        {KeyOf(kLevelAndSendsId), {0.0f, 0.0f, 1.0f, 1.0f, false, 0}}},
       {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
        {KeyOf(kOlderLevelAndSendsId), {0.61f, 300.0f, 0.31f, 120.0f, true, 0}},
        {KeyOf(kLevelAndSendsId), {0.0f, 0.0f, 1.0f, 1.0f, false, 0}}},
       false,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own adjustments and an empty backup list; forgotten_ is not reset
    // because this test never reads it.
    adjustments_ = c.before;
    backups_.clear();
    EXPECT_EQ(ApplySavedLayoutPolicy(context_), c.changed);
    // Asserted before the loop so at() cannot throw, and so a converted older key that should have
    // been removed fails here.
    ASSERT_EQ(adjustments_.size(), c.after.size());
    for (const auto& [key, expected] : c.after) {
      SCOPED_TRACE(key);
      const auto& got = adjustments_.at(key);
      EXPECT_NEAR(got.x, expected.x, 1e-6);
      // y and h hold values in the hundreds, so they get a looser tolerance than the fractional x
      // and w.
      EXPECT_NEAR(got.y, expected.y, 1e-4);
      EXPECT_NEAR(got.w, expected.w, 1e-6);
      EXPECT_NEAR(got.h, expected.h, 1e-4);
      EXPECT_EQ(got.sourceRelative, expected.sourceRelative);
      EXPECT_EQ(got.compositionVersion, expected.compositionVersion);
    }
    EXPECT_EQ(static_cast<int>(backups_.size()), c.backups);
    if (c.backups > 0) {
      EXPECT_EQ(backups_.front(), "element-layout-before-fm-arrange-done.txt");
    }
  }
}

// The forgotten keys arrive in this order: the utilities first, then the older level card, then
// the new level card that replaced it.
TEST_F(FmLayoutPolicyDisplay, ConvertedElementsAreForgotten) {
  adjustments_ = {{KeyOf(kFilterId), {0.6f, 250.0f, 0.3f, 150.0f, true, 0}},
                  {KeyOf(kSourceUtilitiesId), {0.0f, 0.0f, 1.0f, 1.0f, false, 0}},
                  {KeyOf(kOlderLevelAndSendsId), {0.6f, 500.0f, 0.3f, 90.0f, true, 0}},
                  {KeyOf(kLevelAndSendsId), {0.0f, 0.0f, 1.0f, 1.0f, false, 0}}};
  ApplySavedLayoutPolicy(context_);
  EXPECT_EQ(forgotten_,
            (std::vector<juce::String>{KeyOf(kSourceUtilitiesId), KeyOf(kOlderLevelAndSendsId),
                                       KeyOf(kLevelAndSendsId)}));
}

// Operator 1 at x 0.5 leads. A follower within 0.019 of it snaps to 0.5 and is marked version 2.
// One 0.03 away stays put, and one already at version 2 is never snapped again.
TEST_F(FmLayoutPolicyDisplay, ColumnsSnapOnceWithinTolerance) {
  struct Case {
    float followerX;
    int followerVersion;
    float expectedX;
    int expectedVersion;
    bool changed;
  };
  const Case cases[] = {
      {0.501f, 0, 0.5f, 2, true},
      {0.519f, 1, 0.5f, 2, true},
      {0.53f, 0, 0.53f, 0, false},
      {0.501f, 2, 0.501f, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.followerX);
    adjustments_ = {
        {KeyOf(kOperator1Id), {0.5f, 10.0f, 0.25f, 100.0f, true, 0}},
        {KeyOf(kOperator3Id), {c.followerX, 120.0f, 0.25f, 100.0f, true, c.followerVersion}}};
    backups_.clear();
    EXPECT_EQ(ApplySavedLayoutPolicy(context_), c.changed);
    EXPECT_FLOAT_EQ(adjustments_.at(KeyOf(kOperator3Id)).x, c.expectedX);
    EXPECT_EQ(adjustments_.at(KeyOf(kOperator3Id)).compositionVersion, c.expectedVersion);
    EXPECT_TRUE(backups_.empty()) << "alignment alone backs nothing up";
  }
}

// At version 2 a level card shorter than 112 is raised to 112 on every call, with no backup; once
// it is already 112 the policy reports no change.
TEST_F(FmLayoutPolicyDisplay, TheLevelCardKeepsItsMinimumHeightOnEveryCall) {
  adjustments_ = {{KeyOf(kLevelAndSendsId), {0.1f, 10.0f, 0.3f, 90.0f, true, 2}}};
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(ApplySavedLayoutPolicy(context_));
    EXPECT_FLOAT_EQ(adjustments_.at(KeyOf(kLevelAndSendsId)).h, 112.0f);
    EXPECT_TRUE(backups_.empty());
    // Shrinking it again shows that the minimum is enforced on each call, not only on the first.
    adjustments_.at(KeyOf(kLevelAndSendsId)).h = 90.0f;
  }
  adjustments_.at(KeyOf(kLevelAndSendsId)).h = 112.0f;
  EXPECT_FALSE(ApplySavedLayoutPolicy(context_));
}

// With the rack hidden the utilities panel is not showing, so not even the level card's short
// height is raised.
TEST_F(FmLayoutPolicyDisplay, AHiddenRackChangesNothing) {
  rack_.setVisible(false);
  adjustments_ = {{KeyOf(kFilterId), {0.6f, 400.0f, 0.3f, 150.0f, true, 0}},
                  {KeyOf(kSourceUtilitiesId), {0.0f, 0.0f, 1.0f, 1.0f, false, 0}},
                  {KeyOf(kLevelAndSendsId), {0.1f, 10.0f, 0.3f, 90.0f, true, 2}}};
  const auto before = adjustments_;
  EXPECT_FALSE(ApplySavedLayoutPolicy(context_));
  EXPECT_EQ(adjustments_, before);
}

// A default context has no registry or adjustments; the policy returns false, and this runs
// without a display.
TEST(FmLayoutPolicy, AnEmptyContextChangesNothing) {
  LayoutAdjustmentPolicyContext context;
  EXPECT_FALSE(ApplySavedLayoutPolicy(context));
}

}  // namespace
}  // namespace vantorel::desktop::fm
