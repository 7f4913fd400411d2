/*
 * Tests LearnDropZone, a component that invites a WAV drop, calls clicked only while idle and,
 * while busy, draws a scan line whose row follows SetPulse. Painting is checked through snapshots
 * measured with Blueness, which separates the blue accent from the theme's grey. Positions are
 * checked through LayoutLearnDropZone, whose scanY the tests also use to pick rows to sample, and
 * texts through LearnDropZoneTitle and LearnDropZoneDetail. The fixture points the preferences
 * directory at a temporary file before the zone is constructed and keeps it there until the zone
 * is destroyed.
 */
#include "desktop/foundation/learn_drop_zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/synthetic_events.h"

namespace vantorel::desktop {
namespace {

using synthetic::Click;
using synthetic::MouseAtCentre;

// How blue a pixel is against its red: the accent is strongly blue, the idle grey is not.
int Blueness(const juce::Image& image, int x, int y) {
  // Positive for bluish pixels and near zero for neutral grey; the tests compare differences of
  // this value rather than absolute colours.
  const juce::Colour c = image.getPixelAt(x, y);
  return int(c.getBlue()) - int(c.getRed());
}

class DropZone : public ::testing::Test {
 protected:
  // A 400 x 300 zone gives the geometry traced out in the last test of this file.
  void SetUp() override { zone.setSize(400, 300); }

  juce::Image Snapshot() { return zone.createComponentSnapshot(zone.getLocalBounds(), false); }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::TemporaryFile preferences_;
  // Declared after preferences_, so the file exists when the override is built, and before zone,
  // so the zone is constructed under the override and destroyed before it ends.
  ScopedPreferencesDirectoryOverride preferencesOverride_{preferences_.getFile()};
  LearnDropZone zone;
};

TEST_F(DropZone, AClickAsksForAFileOnlyWhileIdle) {
  int clicks = 0;
  // A click with clicked unset must do nothing and must not throw.
  Click(zone);  // no callback yet: nothing happens
  zone.clicked = [&] { ++clicks; };
  Click(zone);
  EXPECT_EQ(clicks, 1);

  // While busy, clicks are ignored; clearing busy restores them, giving the second count.
  zone.SetBusy(true, "Analyzing kick.wav");
  Click(zone);
  EXPECT_EQ(clicks, 1);

  zone.SetBusy(false, "");
  Click(zone);
  EXPECT_EQ(clicks, 2);
}

TEST_F(DropZone, HoverLightsTheOutlineWithTheAccent) {
  // Row 11 is the outline's top: 1 px panel inset plus 10 px, matching the outline at y 11 in the
  // geometry test.
  const int top = 11;  // the outline's upper edge, 10 px inside the 1 px panel edge
  const int mid = zone.getWidth() / 2;
  const int idle = Blueness(Snapshot(), mid, top);

  zone.mouseEnter(MouseAtCentre(zone));
  EXPECT_TRUE(zone.hovered);
  const int lit = Blueness(Snapshot(), mid, top);
  // The accent raises blue minus red by more than 40 at the outline's top edge; leaving restores
  // the exact idle value.
  EXPECT_GT(lit, idle + 40);

  zone.mouseExit(MouseAtCentre(zone));
  EXPECT_FALSE(zone.hovered);
  EXPECT_EQ(Blueness(Snapshot(), mid, top), idle);
}

TEST_F(DropZone, ShowsProgressWithAMovingScanLineWhileLearning) {
  const int mid = zone.getWidth() / 2;
  const int row = LayoutLearnDropZone(zone.getLocalBounds(), 1.0f).scanY;
  const int next = LayoutLearnDropZone(zone.getLocalBounds(), 2.0f).scanY;
  EXPECT_EQ(next, row + 38);
  // A pulse set while idle draws no line, so this snapshot is the baseline for both rows.
  zone.SetPulse(1.0f);
  const juce::Image idle = Snapshot();

  zone.SetBusy(true, "Analyzing kick.wav");
  EXPECT_TRUE(zone.busy);
  EXPECT_EQ(zone.status, "Analyzing kick.wav");
  EXPECT_GT(Blueness(Snapshot(), mid, row), Blueness(idle, mid, row) + 20);

  zone.SetPulse(2.0f);
  const juce::Image moved = Snapshot();
  EXPECT_GT(Blueness(moved, mid, next), Blueness(idle, mid, next) + 20);
  // The row the line has left returns exactly to idle, so only one line is drawn, with no trail.
  EXPECT_EQ(Blueness(moved, mid, row), Blueness(idle, mid, row));

  // Clearing busy removes the line whatever the status text, even one with a line break.
  zone.SetBusy(false, "Could not learn this file\nNot a WAV file");
  EXPECT_FALSE(zone.busy);
  EXPECT_EQ(Blueness(Snapshot(), mid, next), Blueness(idle, mid, next));
}

TEST_F(DropZone, DrawsItsIdleOutlineAndTitleInTheThemeInks) {
  SurfaceTheme& theme = visual_v2::ThemeStorage();
  // The theme lives in shared storage; it is saved and put back so later tests see the original
  // theme.
  const SurfaceTheme saved = theme;
  const int top = 11;
  const int mid = zone.getWidth() / 2;
  theme = SurfaceTheme::Graphite;
  const juce::Colour graphite = Snapshot().getPixelAt(mid, top);
  theme = SurfaceTheme::Obsidian;
  const juce::Colour obsidian = Snapshot().getPixelAt(mid, top);
  theme = saved;
  // Both outlines are the muted grey of their surface: neither is the accent, and they differ.
  EXPECT_NE(graphite, obsidian);
  EXPECT_LT(std::abs(int(graphite.getBlue()) - int(graphite.getRed())), 30);
  EXPECT_LT(std::abs(int(obsidian.getBlue()) - int(obsidian.getRed())), 30);
}

TEST(LearnDropZoneTexts, TitleFollowsTheStateAndAnEmptyStatusInvites) {
  EXPECT_EQ(LearnDropZoneTitle(false), "DROP A WAV");
  EXPECT_EQ(LearnDropZoneTitle(true), juce::String::fromUTF8("LEARNING\xe2\x80\xa6"));
  // An empty status is replaced by the invitation constant; any other status is shown as given.
  EXPECT_EQ(LearnDropZoneDetail(""), kLearnDropInvitation);
  EXPECT_EQ(LearnDropZoneDetail("Learned kick.wav"), "Learned kick.wav");
}

TEST(LearnDropZoneGeometryTest, ScanLineWrapsInsideTheZone) {
  struct Case {
    int height;
    float pulse;
  };
  const Case cases[] = {{300, 0.0f}, {300, 1.0f}, {300, 6.2f}, {300, -6.2f},
                        {300, 1e6f}, {61, 5.0f},  {40, 3.3f},  {2, 7.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.height << " " << c.pulse);
    const auto g = LayoutLearnDropZone({0, 0, 200, c.height}, c.pulse);
    // The usable height is the zone minus the 2 px edge, and the line's offset below the title top
    // at 31 must stay in [0, max(h - 60, 1)). For height 300 that is 0..237; for height 2 only 0
    // is allowed. Negative and very large pulses must wrap into the same range.
    const float h = std::max(float(c.height) - 2.0f, 0.0f);
    const int offset = g.scanY - 31;
    EXPECT_GE(offset, 0);
    EXPECT_LT(float(offset), std::max(h - 60.0f, 1.0f));
  }
}

TEST(LearnDropZoneGeometryTest, SmallZonesDrawEmptyAreas) {
  // Zones smaller than the insets must give empty areas, never rectangles with negative sizes.
  for (const int size : {0, 1, 5, 21, 59, 87}) {
    SCOPED_TRACE(size);
    const auto g = LayoutLearnDropZone({0, 0, size, size}, 0.5f);
    for (const auto& area : {g.inner, g.outline, g.title, g.detail}) {
      EXPECT_GE(area.getWidth(), 0.0f);
      EXPECT_GE(area.getHeight(), 0.0f);
    }
  }
  const auto g = LayoutLearnDropZone({0, 0, 400, 300}, 0.0f);
  // Worked for 400 x 300: inner is inset 1 (398 x 298), outline 10 more (378 x 278), title 20 more
  // with a height of 70, and detail starts 14 px further in at y 89 (310 wide). The scan line runs
  // across the title's width, from 31 to 31 + 338 = 369.
  EXPECT_EQ(g.inner, juce::Rectangle<float>(1, 1, 398, 298));
  EXPECT_EQ(g.outline, juce::Rectangle<float>(11, 11, 378, 278));
  EXPECT_EQ(g.title, juce::Rectangle<float>(31, 31, 338, 70));
  EXPECT_EQ(g.detail, juce::Rectangle<float>(45, 89, 310, 122));
  EXPECT_EQ(g.scanLeft, 31.0f);
  EXPECT_EQ(g.scanRight, 369.0f);
}

}  // namespace
}  // namespace vantorel::desktop
