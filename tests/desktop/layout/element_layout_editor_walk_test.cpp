/*
 * Tests how Apply walks the window tree and places elements from stored adjustments. The panel's
 * own relayout becomes each element's baseline, plain adjustments scale against it,
 * source-relative ones measure from an origin, and captions and user labels take fonts from their
 * height. Protected, fixed-layout, handle and managed elements are left in place. A second fixture
 * puts the window on the desktop to test migration of outdated composition members, numbered
 * backups, and footers kept below their composition; it skips without a DISPLAY variable.
 */
#include <gtest/gtest.h>

#include "plugin/bare_display.h"

#include <cstdlib>

#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/element_layout_test_tree.h"
#include "desktop/layout/layout_handle.h"

namespace vantorel::desktop::testing {
namespace {

namespace lp = layout_property;

using ElementLayoutWalk = EditorTest;

TEST_F(ElementLayoutWalk, APanelRelayoutBecomesTheNewBaseline) {
  // An x of 0.1 in the 1000-pixel workspace is +100, moving play from its 500 baseline to 600.
  editor_->adjustments[Key(window_->play)] = {0.1f, 0.0f, 1.0f, 1.0f, false, 0};
  editor_->Apply();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(600, 100, 100, 40));
  // The offset is added to the tracked baseline, not the current bounds, so a second Apply stays
  // at 600.
  editor_->Apply();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(600, 100, 100, 40))
      << "applying twice does not add the offset twice";

  // After the panel moves play to 200, that place becomes the new baseline, and 200 + 100 gives
  // 300.
  window_->workspace.places[3].bounds = {200, 50, 100, 40};
  window_->workspace.resized();
  editor_->Apply();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(300, 50, 100, 40));
  EXPECT_EQ(editor_->tracked.at(Key(window_->play)).baseline,
            juce::Rectangle<int>(200, 50, 100, 40));
}

TEST_F(ElementLayoutWalk, PlainOffsetsAreFractionsOfTheIdentityParentAndStayInside) {
  editor_->adjustments[Key(window_->play)] = {0.1f, 0.0f, 1.0f, 1.0f, false, 0};
  // The baseline of 880 plus 100 gives 980, but a 100-wide element would pass the 1000 edge, so it
  // is held at 900.
  window_->workspace.places[3].bounds = {880, 100, 100, 40};
  window_->workspace.resized();
  editor_->Apply();
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(900, 100, 100, 40));
}

TEST_F(ElementLayoutWalk, PlainWidthKeepsTheMinimumUnlessTheParentIsNarrower) {
  struct Case {
    int parentWidth;
    int expectedWidth;
  };
  // w scales the 100-pixel baseline width to 20, which a 40-pixel minimum raises, unless the
  // parent is narrower: 39, 20 and 5 pass through as the parent width.
  const Case cases[] = {{200, 40}, {40, 40}, {39, 39}, {20, 20}, {5, 5}};
  juce::Component element;
  element.setComponentID("element");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parentWidth);
    window_->workspace.setSize(c.parentWidth, 600);
    window_->workspace.addAndMakeVisible(element);
    element.setBounds(0, 0, 100, 40);
    // Clearing tracked makes each case take a fresh baseline.
    editor_->tracked.clear();
    editor_->adjustments[Key(element)] = {0.0f, 0.0f, 0.2f, 1.0f, false, 0};
    editor_->Apply();
    EXPECT_EQ(element.getWidth(), c.expectedWidth);
  }
  window_->workspace.removeChildComponent(&element);
}

TEST_F(ElementLayoutWalk, SourceRelativeYIsFromTheOriginAndPublishesItsBottom) {
  window_->play.getProperties().set(lp::kSourceOriginY, 30);
  // x and w are fractions of the 1000 width (500 and 200), height is 60 pixels, and y is measured
  // from the origin.
  editor_->adjustments[Key(window_->play)] = {0.5f, -5.0f, 0.2f, 60.0f, true, 0};
  editor_->Apply();
  // The y of -5 from the origin at 30 still leaves the top at 30.
  EXPECT_EQ(window_->play.getBounds(), juce::Rectangle<int>(500, 30, 200, 60));
  // The published bottom is y plus height in source terms: -5 + 60 = 55.
  EXPECT_DOUBLE_EQ(LayoutDouble(window_->play, lp::kSourceBottom), 55.0);

  editor_->adjustments.erase(Key(window_->play));
  // Another stored entry keeps Apply from returning early, so it runs and clears play's stale
  // bottom.
  editor_->adjustments[Key(window_->resonance)] = {};
  editor_->Apply();
  EXPECT_FALSE(HasLayoutProperty(window_->play, lp::kSourceBottom));
}

TEST_F(ElementLayoutWalk, EditingConvertsAPlainAdjustmentOfAComponentElementAndSavesIt) {
  window_->play.getProperties().set(lp::kComponent, true);
  editor_->adjustments[Key(window_->play)] = {0.1f, 0.0f, 1.0f, 1.0f, false, 4};
  editor_->Apply();
  // Outside editing, a component element's plain adjustment stays plain.
  EXPECT_FALSE(editor_->adjustments.at(Key(window_->play)).sourceRelative);

  editor_->SetEditing(true);
  editor_->Apply();
  const auto converted = editor_->adjustments.at(Key(window_->play));
  // Conversion: x = (500 + 100) / 1000 = 0.6, y = 100, w = 100 / 1000 = 0.1, h = 40, version kept;
  // the bottom is 100 + 40 = 140.
  EXPECT_EQ(converted, (LayoutAdjustment{0.6f, 100.0f, 0.1f, 40.0f, true, 4}));
  EXPECT_DOUBLE_EQ(LayoutDouble(window_->play, lp::kSourceBottom), 140.0);
  editor_->Save();
  // The converted entry is what the file holds after Save.
  EXPECT_EQ(LayoutPersistence::ReadAdjustmentsFile(LayoutFile()).at(Key(window_->play)), converted);
}

TEST_F(ElementLayoutWalk, CaptionFontsFollowTheirHeightWithinLimits) {
  struct Case {
    int height;
    float font;
  };
  // Font follows height at 14 per 20: 40 gives 28, while 80 is capped at 36 and 4 is raised to 9.
  const Case cases[] = {{20, 14.0f}, {40, 28.0f}, {80, 36.0f}, {4, 9.0f}};
  window_->cutoffCaption.getProperties().set(lp::kControlCaption, true);
  window_->cutoffCaption.setFont(juce::Font(14.0f));
  editor_->SetEditing(true);
  editor_->Apply();
  // The caption's 20-pixel height is recorded as the base for its 14-point font.
  EXPECT_EQ(LayoutInt(window_->cutoffCaption, lp::kCaptionBaseHeight), 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    window_->workspace.places[1].bounds.setHeight(c.height);
    window_->workspace.resized();
    editor_->Apply();
    EXPECT_FLOAT_EQ(window_->cutoffCaption.getFont().getHeight(), c.font);
  }
}

TEST_F(ElementLayoutWalk, UserLabelFontsFollowTheirHeight) {
  struct Case {
    float fraction;  // of the 600-pixel workspace
    float font;
  };
  // The fractions are 40, 10 and 200 pixels of the workspace height.
  const Case cases[] = {{40.0f / 600, 22.0f}, {10.0f / 600, 12.0f}, {200.0f / 600, 48.0f}};
  editor_->SetEditing(true);
  editor_->AddLabel("Text");
  auto& label = editor_->document.labels.begin()->second;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    label.height = c.fraction;
    editor_->Apply();
    auto& view = *editor_->labelViews.begin()->second;
    EXPECT_FLOAT_EQ(view.getFont().getHeight(), c.font);
  }
}

TEST_F(ElementLayoutWalk, DeletionsAndLabelsRespectProtectedAndFixedAreas) {
  // The locked button is protected and the box button sits in a panel marked fixed.
  editor_->document.deleted[Key(window_->lockedButton).toStdString()] = "LOCKED";
  editor_->document.deleted[Key(window_->boxButton).toStdString()] = "HOLD";
  LayoutLabel label;
  label.parent = Key(window_->box).toStdString();
  label.text = "In a fixed panel";
  editor_->document.labels[label.parent + "/layout-label-1"] = label;
  window_->box.getProperties().set(lp::kFixedInstrumentLayout, true);
  editor_->Apply();
  EXPECT_TRUE(window_->lockedButton.isVisible()) << "protected";
  EXPECT_TRUE(window_->boxButton.isVisible()) << "fixed layouts are not walked";
  // Fixed panels are not walked, so the label inside the box gets no view.
  EXPECT_TRUE(editor_->labelViews.empty());

  window_->box.getProperties().remove(lp::kFixedInstrumentLayout);
  editor_->Apply();
  // Once the mark is removed, the deletion and the label both take effect.
  EXPECT_FALSE(window_->boxButton.isVisible());
  ASSERT_EQ(editor_->labelViews.size(), 1u);
  EXPECT_EQ(editor_->labelViews.begin()->second->getComponentID(), "layout-label-1");
  // The view's ID is the label key's last segment, so its tree key matches the stored one.
  EXPECT_EQ(Key(*editor_->labelViews.begin()->second), "root/workspace/box/layout-label-1");
}

TEST_F(ElementLayoutWalk, HandlesAndManagedElementsAreNotMoved) {
  LayoutHandle handle;
  handle.setComponentID("handle");
  window_->workspace.addAndMakeVisible(handle);
  handle.setBounds(10, 10, 20, 20);
  window_->resonance.getProperties().set(lp::kManagedGeometry, true);
  editor_->adjustments[Key(handle)] = {0.1f, 0.0f, 1.0f, 1.0f, false, 0};
  editor_->adjustments[Key(window_->resonance)] = {0.1f, 0.0f, 1.0f, 1.0f, false, 0};
  editor_->Apply();
  // Handles are never moved, whatever is stored for them.
  EXPECT_EQ(handle.getBounds(), juce::Rectangle<int>(10, 10, 20, 20));
  // Managed geometry also keeps resonance at its panel place.
  EXPECT_EQ(window_->resonance.getBounds(), juce::Rectangle<int>(300, 100, 80, 80));
  window_->workspace.removeChildComponent(&handle);
}

// Composition migration and the footer pass read "showing on screen", which needs a display.
class ElementLayoutCompositionDisplay : public EditorTest {
 protected:
  void SetUp() override {
    // Migration and the footer pass depend on components showing on screen, so a real display is
    // needed.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    vantorel::test::PrepareBareDisplay();
    EditorTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      auto& card = cards_[static_cast<std::size_t>(i)];
      card.setComponentID("card-" + juce::String(i));
      // All three cards share one composition at version 2 with three members.
      card.getProperties().set(lp::kCompositionGroup, "fm-compact");
      card.getProperties().set(lp::kCompositionVersion, 2);
      card.getProperties().set(lp::kCompositionMembers, 3);
      card.getProperties().set(lp::kComponent, true);
    }
    // Defaults: a row of two over a third.
    SetDefault(0, {0, 0, 200, 100});
    SetDefault(1, {220, 0, 200, 100});
    SetDefault(2, {0, 120, 200, 100});
    for (int i = 0; i < 3; ++i) {
      rack_.addAndMakeVisible(Card(i));
      Card(i).setBounds(
          juce::Rectangle<int>::fromString(LayoutText(Card(i), lp::kCompositionDefault)));
    }
    footer_.setComponentID("footer");
    footer_.getProperties().set(lp::kCompositionGroup, "fm-compact");
    footer_.getProperties().set(lp::kCompositionFooter, true);
    footer_.getProperties().set(lp::kCompositionFixed, true);
    rack_.addAndMakeVisible(footer_);
    rack_.setComponentID("rack");
    window_->workspace.addAndMakeVisible(rack_);
    rack_.setBounds(0, 0, 1000, 600);
    // Putting the window on the desktop lets the cards count as showing.
    window_->addToDesktop(0);
    window_->setVisible(true);
  }
  void TearDown() override {
    if (window_ != nullptr && window_->isOnDesktop()) window_->removeFromDesktop();
    // The rack is a fixture member that outlives the window, so it is detached before the base
    // TearDown destroys the window.
    if (window_ != nullptr) window_->workspace.removeChildComponent(&rack_);
    EditorTest::TearDown();
  }
  void SetDefault(int i, juce::Rectangle<int> r) {
    cards_[static_cast<std::size_t>(i)].getProperties().set(lp::kCompositionDefault, r.toString());
  }
  juce::Component& Card(int i) { return cards_[static_cast<std::size_t>(i)]; }

  juce::Component rack_;
  std::array<juce::Component, 3> cards_;
  juce::Component footer_;
};

TEST_F(ElementLayoutCompositionDisplay, OutdatedMembersThatCollideGoBackOrStackBelow) {
  struct Case {
    const char* name;
    // Saved (outdated, version 1) placements as bounds; members without one keep their default.
    std::vector<std::pair<int, juce::Rectangle<int>>> saved;
    std::array<juce::Rectangle<int>, 3> expected;
    // Only members listed here keep their adjustment after migration.
    std::vector<int> keepAdjustment;
  };
  const Case cases[] = {
      {"a lone outdated member is left where it is",
       {{2, {500, 300, 200, 100}}},
       {{{0, 0, 200, 100}, {220, 0, 200, 100}, {500, 300, 200, 100}}},
       {2}},
      {"a colliding member goes back to its free default",
       {{2, {100, 50, 200, 100}}},
       {{{0, 0, 200, 100}, {220, 0, 200, 100}, {0, 120, 200, 100}}},
       {}},
      {"two members colliding with each other both return to their free defaults",
       {{1, {0, 130, 200, 100}}, {2, {10, 140, 200, 100}}},
       {{{0, 0, 200, 100}, {220, 0, 200, 100}, {0, 120, 200, 100}}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing adjustments and baselines and resetting the bounds keeps the cases independent.
    editor_->adjustments.clear();
    editor_->tracked.clear();
    for (int i = 0; i < 3; ++i)
      Card(i).setBounds(
          juce::Rectangle<int>::fromString(LayoutText(Card(i), lp::kCompositionDefault)));
    for (const auto& [i, r] : c.saved) {
      Card(i).setBounds(r);
      editor_->adjustments[Key(Card(i))] = {static_cast<float>(r.getX()) / 1000.0f,
                                            static_cast<float>(r.getY()),
                                            static_cast<float>(r.getWidth()) / 1000.0f,
                                            static_cast<float>(r.getHeight()),
                                            true,
                                            1};
    }
    editor_->Apply();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Card(i).getBounds(), c.expected[i]) << i;
    for (int i = 0; i < 3; ++i) {
      const bool kept =
          std::find(c.keepAdjustment.begin(), c.keepAdjustment.end(), i) != c.keepAdjustment.end();
      EXPECT_EQ(editor_->adjustments.count(Key(Card(i))) > 0, kept) << i;
    }
  }
}

TEST_F(ElementLayoutCompositionDisplay, MembersWhoseDefaultsAreTakenStackTwelvePixelsApart) {
  // Card 0 sits, unmoved, over both other cards' default places.
  SetDefault(1, {0, 0, 200, 100});
  SetDefault(2, {0, 10, 200, 100});
  // Card 0, 420 by 230, covers both other defaults.
  Card(0).setBounds(0, 0, 420, 230);
  Card(1).setBounds(50, 50, 200, 100);
  Card(2).setBounds(60, 60, 200, 100);
  editor_->adjustments[Key(Card(1))] = {0.05f, 50.0f, 0.2f, 100.0f, true, 1};
  editor_->adjustments[Key(Card(2))] = {0.06f, 60.0f, 0.2f, 100.0f, true, 1};
  int changes = 0;
  editor_->onLayoutChanged = [&] { ++changes; };
  editor_->Apply();
  // Blocked members stack under the obstacle 12 apart: 230 + 12 = 242, then 342 + 12 = 354.
  EXPECT_EQ(Card(1).getBounds(), juce::Rectangle<int>(0, 242, 200, 100));
  EXPECT_EQ(Card(2).getBounds(), juce::Rectangle<int>(0, 354, 200, 100));
  // The rewritten entries sit at x 0 with the current composition version 2.
  EXPECT_EQ(editor_->adjustments.at(Key(Card(1))),
            (LayoutAdjustment{0.0f, 242.0f, 0.2f, 100.0f, true, 2}));
  EXPECT_EQ(editor_->adjustments.at(Key(Card(2))),
            (LayoutAdjustment{0.0f, 354.0f, 0.2f, 100.0f, true, 2}));
  EXPECT_EQ(changes, 1) << "a migration saves";
  // Before migrating, the old layout is backed up under the composition's name.
  EXPECT_TRUE(folder_.getChildFile("element-layout-before-fm-compact.txt").exists());

  // Migrated once: a second pass has nothing to do.
  editor_->Apply();
  // Every member now has the current version, so nothing migrates or saves again.
  EXPECT_EQ(changes, 1);
}

TEST_F(ElementLayoutCompositionDisplay, AnExistingBackupGetsANumberedSibling) {
  folder_.getChildFile("element-layout-before-fm-compact.txt").replaceWithText("older");
  Card(2).setBounds(100, 50, 200, 100);
  editor_->adjustments[Key(Card(2))] = {0.1f, 50.0f, 0.2f, 100.0f, true, 1};
  editor_->Apply();
  // An existing backup is never overwritten; a second, differently named file is added beside it.
  EXPECT_EQ(folder_.getChildFile("element-layout-before-fm-compact.txt").loadFileAsString(),
            "older");
  EXPECT_EQ(
      folder_.getNumberOfChildFiles(juce::File::findFiles, "element-layout-before-fm-compact*.txt"),
      2);
}

TEST_F(ElementLayoutCompositionDisplay, NothingMigratesWhileAMemberIsHidden) {
  Card(1).setVisible(false);
  Card(2).setBounds(100, 50, 200, 100);
  editor_->adjustments[Key(Card(2))] = {0.1f, 50.0f, 0.2f, 100.0f, true, 1};
  editor_->Apply();
  // A hidden member blocks migration, so the outdated version stays at 1.
  EXPECT_EQ(editor_->adjustments.at(Key(Card(2))).compositionVersion, 1);
}

TEST_F(ElementLayoutCompositionDisplay, FootersOnlyMoveDownBelowTheirComposition) {
  editor_->SetEditing(true);
  for (int i = 0; i < 3; ++i)
    Card(i).setBounds(
        juce::Rectangle<int>::fromString(LayoutText(Card(i), lp::kCompositionDefault)));
  footer_.setBounds(0, 100, 400, 30);
  editor_->Apply();
  // The footer moves from 100 to 234, below the lowest card bottom of 220.
  EXPECT_EQ(footer_.getY(), 234);
  // A further pass finds nothing to move and reports false.
  EXPECT_FALSE(editor_->LayoutCompositionFooters()) << "already low enough";

  Card(2).setBounds(0, 120, 200, 20);
  editor_->Apply();
  // Shrinking card 2 raises the composition's bottom, but a footer is never moved up.
  EXPECT_EQ(footer_.getY(), 234) << "never moved up";
}

}  // namespace
}  // namespace vantorel::desktop::testing
