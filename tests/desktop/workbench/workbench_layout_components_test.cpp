/*
 * These tests cover how a workbench group lays out its tiles within an offered width and target
 * height. They also cover folding from the header, storing handle drags as sizes, splitting into
 * two columns and placing header buttons. Every group and tile gets a binding from the fixture,
 * which shares one layout state and editing flag and counts arrange and save calls. This lets each
 * test check both geometry and which callbacks fired. BuildLayout(width, targetHeight) is always
 * called before bounds are read, and it returns the group's height.
 */
#include "desktop/workbench/workbench_layout_components.h"

#include <gtest/gtest.h>

#include "desktop/foundation/layout_element.h"

namespace vantorel::desktop {
namespace {

class WorkbenchLayoutComponentsTest : public ::testing::Test {
 protected:
  // The arrange and save hooks only count calls, so tests can assert how many times a click or a
  // drag triggered them.
  WorkbenchLayoutBinding Binding() {
    WorkbenchLayoutBinding binding;
    binding.state = &state;
    binding.editing = &editing;
    binding.arrange = [this] { ++arranges; };
    binding.save = [this] { ++saves; };
    return binding;
  }

  std::unique_ptr<WorkbenchGroup> Group(const std::string& key = "1/op-0", bool open = true) {
    return std::make_unique<WorkbenchGroup>(Binding(), key, "FM / OPERATOR 1", open);
  }

  // Tile keys are the group key, a slash and the item, such as "1/op-0/a", which is the key that
  // SetSize and size use. A control id is set only when control is zero or more, so -1 leaves the
  // tile without one.
  WorkbenchTile& Tile(WorkbenchGroup& group, const std::string& item, int w, int h,
                      int control = -1) {
    auto component = std::make_unique<juce::Component>();
    if (control >= 0) component->getProperties().set(layout_property::kControl, control);
    return group.AddTile(std::make_unique<WorkbenchTile>(Binding(), group.key + "/" + item,
                                                         std::move(component), w, h, false));
  }

  // Declared first, so it is constructed before any member and before tests create components.
  juce::ScopedJuceInitialiser_GUI juce_;
  WorkbenchLayoutState state;
  bool editing = false;
  int arranges = 0;
  int saves = 0;
};

TEST_F(WorkbenchLayoutComponentsTest, GroupWidthFollowsItsStoredWidthWithinTheOffer) {
  struct Case {
    int stored;
    int offered;
    int width;
  };
  // Stored 0 means nothing is stored, so the whole offer is used. Stored 100 is raised to 240, the
  // group minimum width. Stored 3000 against an offer of 900 is cut to 900.
  const Case cases[] = {
      {0, 1000, 1000}, {100, 1000, 240}, {500, 200, 200}, {700, 1000, 700}, {3000, 900, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Clears the previous case's stored size so cases don't leak into each other.
    state.ResetSizes();
    if (c.stored != 0) state.SetSize("1/op-0", {c.stored, 0});
    auto group = Group();
    group->BuildLayout(c.offered, 0);
    EXPECT_EQ(group->getWidth(), c.width);
  }
}

TEST_F(WorkbenchLayoutComponentsTest, FoldedGroupIsAHeaderOnlyAndTheHeaderFoldsIt) {
  auto group = Group();
  Tile(*group, "a", 142, 76, 18);
  editing = true;
  // While editing, an open group with a tile is taller than the 38-pixel header-only height, and
  // its resize handle shows.
  EXPECT_GT(group->BuildLayout(600, 0), 38);
  EXPECT_TRUE(group->handle.isVisible());
  EXPECT_EQ(group->header.getButtonText(), "-  FM / OPERATOR 1");
  group->header.onClick();
  EXPECT_FALSE(group->open);
  // The click recorded the fold in the shared state, so querying with a default of true yields
  // false.
  EXPECT_FALSE(state.Fold("1/op-0", true));
  EXPECT_EQ(arranges, 1);
  EXPECT_EQ(saves, 1);
  // Folded, the layout returns 38 even when 300 is requested.
  EXPECT_EQ(group->BuildLayout(600, 300), 38);
  EXPECT_FALSE(group->tiles[0]->isVisible());
  EXPECT_FALSE(group->handle.isVisible());
  EXPECT_EQ(group->header.getButtonText(), "+  FM / OPERATOR 1");
  // A stored fold wins over the default a new group is made with.
  auto again = Group("1/op-0", true);
  EXPECT_FALSE(again->open);
}

TEST_F(WorkbenchLayoutComponentsTest, HandleDragsStoreSizesWithinTheirLimits) {
  auto group = Group();
  WorkbenchTile& tile = Tile(*group, "a", 142, 76);
  group->BuildLayout(600, 0);
  group->handle.onBegin();
  // A huge negative drag clamps to the group minimum {240, 40}. The size is stored during the
  // drag, but saving waits for onEnd.
  group->handle.onDrag({-5000, -5000});
  EXPECT_EQ(state.size("1/op-0"), (WorkbenchSize{240, 40}));
  group->handle.onEnd();
  EXPECT_EQ(saves, 1);
  tile.handle.onBegin();
  tile.handle.onDrag({5000, 5000});
  EXPECT_EQ(state.size("1/op-0/a"), (WorkbenchSize{1800, 1000}));
  tile.handle.onDrag({-5000, 10});
  // The height is the tile's current height plus 10, so the drag adds to the tile's size when the
  // drag began.
  EXPECT_EQ(state.size("1/op-0/a"), (WorkbenchSize{72, tile.getHeight() + 10}));
  EXPECT_EQ(saves, 1);
  tile.handle.onEnd();
  EXPECT_EQ(saves, 2);
  // A start width near the int limit plus 5000 must still clamp to the maximum width of 2200, and
  // -5000 on height clamps to 40.
  EXPECT_EQ(DraggedSize({2147483000, 10}, {5000, -5000}, kGroupMinSize, kGroupMaxSize),
            (WorkbenchSize{2200, 40}));
}

TEST_F(WorkbenchLayoutComponentsTest, TwoNumbersShareANarrowRow) {
  auto group = Group();
  Tile(*group, "a", 142, 76);
  Tile(*group, "b", 142, 76);
  // 276 minus 8 padding per side leaves 260. Two tiles with a 6 gap get (260 - 6) / 2 = 127 each,
  // and the second starts at 8 + 127 + 6 = 141.
  group->BuildLayout(276, 0);  // avail 260
  EXPECT_EQ(group->tiles[0]->getBounds(), juce::Rectangle<int>(8, 38, 127, 76));
  EXPECT_EQ(group->tiles[1]->getBounds(), juce::Rectangle<int>(141, 38, 127, 76));
}

TEST_F(WorkbenchLayoutComponentsTest, TilesOfDifferentRolesNeverShareARow) {
  auto group = Group();
  Tile(*group, "small", 100, 40);
  Tile(*group, "medium", 100, 100);
  group->BuildLayout(800, 0);
  EXPECT_EQ(group->tiles[0]->getY(), 38);
  EXPECT_EQ(group->tiles[1]->getY(), 38 + 40 + 4);
  // Rows are 4 apart, and the group adds 8 below the last row.
  EXPECT_EQ(group->getHeight(), 38 + 40 + 4 + 100 + 8);
}

TEST_F(WorkbenchLayoutComponentsTest, StoredSizeKeepsItsHeightInATallerRow) {
  state.SetSize("1/op-0/a", {200, 70});
  auto group = Group();
  Tile(*group, "a", 142, 76);
  Tile(*group, "b", 142, 110);
  Tile(*group, "c", 142, 61);
  group->BuildLayout(800, 0);
  // The stored 200x70 keeps its height, while the unstored tile c stretches to the row's tallest,
  // 110.
  EXPECT_EQ(group->tiles[0]->getBounds(), juce::Rectangle<int>(8, 38, 200, 70));
  EXPECT_EQ(group->tiles[1]->getHeight(), 110);
  EXPECT_EQ(group->tiles[2]->getHeight(), 110);
  EXPECT_EQ(group->tiles[2]->getX(), 8 + 200 + 6 + 142 + 6);
}

TEST_F(WorkbenchLayoutComponentsTest, SplitGroupShowsTwoColumnsWithADivider) {
  auto group = Group();
  for (const char* item : {"t0", "t1", "t2", "t3", "t4", "t5"}) Tile(*group, item, 100, 40);
  group->splitIndex = 3;
  group->BuildLayout(600, 0);
  // At 600 the divider sits at 300 and the right column starts 6 past it. At 500 there is no split
  // and splitX is 0.
  EXPECT_EQ(group->splitX, 300);
  EXPECT_EQ(group->tiles[0]->getX(), 8);
  EXPECT_EQ(group->tiles[3]->getX(), 306);
  EXPECT_LT(group->tiles[2]->getRight(), 300);
  group->BuildLayout(500, 0);
  EXPECT_EQ(group->splitX, 0);
}

TEST_F(WorkbenchLayoutComponentsTest, StretchTileGrowsTowardsItsTargetHeight) {
  auto group = Group();
  WorkbenchTile& curve = Tile(*group, "curve", 0, 100);
  Tile(*group, "below", 0, 40);
  group->stretchTile = &curve;
  const int natural = group->BuildLayout(600, 0);
  EXPECT_EQ(natural, 38 + 100 + 4 + 40 + 8);
  group->BuildLayout(600, 400);
  EXPECT_EQ(group->getHeight(), 400);
  // The group fills the full 400, but the stretch tile grows only from 100 to 160.
  EXPECT_EQ(curve.getHeight(), 160);
  EXPECT_EQ(group->tiles[1]->getY(), 38 + 160 + 4);
}

TEST_F(WorkbenchLayoutComponentsTest, ControlsListsEachControlOnceWithoutMacros) {
  auto group = Group();
  Tile(*group, "a", 142, 76, 40);
  Tile(*group, "b", 142, 76, 41);
  WorkbenchTile& nested = Tile(*group, "c", 142, 76);
  auto inner = std::make_unique<juce::Component>();
  inner->getProperties().set(layout_property::kControl, 40);
  nested.Control().addAndMakeVisible(*inner);
  Tile(*group, "d", 142, 76, 177);
  Tile(*group, "e", 142, 76, 300);
  // The nested id 40 repeats tile a's and is listed once, and ids 177 and 300 are left out.
  EXPECT_EQ(group->Controls(),
            (std::vector<dsp::ControlId>{dsp::ControlId{40}, dsp::ControlId{41}}));
  // Detaches inner before it, declared after group, is destroyed first.
  nested.Control().removeChildComponent(inner.get());
}

TEST_F(WorkbenchLayoutComponentsTest, HeaderButtonsTakeSlotsFromTheRight) {
  auto group = Group("2/source");
  group->componentTools = true;
  group->lock.setVisible(true);
  Tile(*group, "a", 142, 76, 58);
  group->BuildLayout(600, 0);
  EXPECT_TRUE(group->dice.isVisible());
  // Room 588 from x 6: the lock's slot ends it, the dice's comes next.
  EXPECT_EQ(group->lock.getBounds(), juce::Rectangle<int>(6 + 530 + 2, 6, 54, 24));
  EXPECT_EQ(group->dice.getBounds(), juce::Rectangle<int>(6 + 498 + 2, 6, 28, 24));
  EXPECT_EQ(group->header.getBounds(), juce::Rectangle<int>(6, 2, 498, 32));
  // Component IDs come from the key "2/source", with its slash turned into a dash.
  EXPECT_EQ(group->header.getComponentID(), "source-section-2-source");
  EXPECT_EQ(group->dice.getComponentID(), "component-dice-2-source");
}

}  // namespace
}  // namespace vantorel::desktop
