/*
 * Exercises the menus of a performance board: the picker that pins a control or starts a relative
 * macro from a first target, and the per-control menu whose results reorder, remove, keep or lock
 * a control or hand it to the owner. Each test builds a board through BoardWith, then reads the
 * entry tree through Submenu and Item. It checks the outcome through the pinned ids, the owner
 * callbacks and the text saved to the main file. Picker item ids are a control id plus one, so 0
 * means nothing was chosen. New-macro ids are 1000 plus the control id.
 */
#include <gtest/gtest.h>

#include "desktop/board/board_test_support.h"
#include "desktop/board/performance_board.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/control_texts.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;
using board_test::Ids;
using Kind = BoardMenuEntry::Kind;

// Adds one helper that builds a ready board with a given set of pins on top of the shared board
// fixture.
class PerformanceBoardMenusTest : public board_test::BoardTest {
 protected:
  // Picks a box board when box is true and a main board otherwise. It gives the board a patch,
  // then pins each listed id in order, so the pinned order equals the list order.
  std::unique_ptr<PerformanceBoard> BoardWith(
      std::initializer_list<int> ids, const dsp::Patch& patch = board_test::SanitizedPatch(),
      bool box = false) {
    auto board = box ? BoxBoard() : MainBoard();
    // The patch is set before any pin because a board that has never had a patch writes nothing to
    // its file.
    board->SetPatch(patch);
    for (const int id : ids) board->Pin(Id(id));
    return board;
  }
};

// Searches only the top-level entries and returns the first submenu whose text matches exactly, or
// nullptr when none does.
const BoardMenuEntry* Submenu(const std::vector<BoardMenuEntry>& entries,
                              const juce::String& text) {
  for (const auto& e : entries)
    if (e.kind == Kind::Submenu && e.text == text) return &e;
  return nullptr;
}

// Searches one level of children by menu id and returns nullptr on a miss. Nested submenus are not
// searched.
const BoardMenuEntry* Item(const BoardMenuEntry& submenu, int id) {
  for (const auto& e : submenu.children)
    if (e.id == id) return &e;
  return nullptr;
}

TEST_F(PerformanceBoardMenusTest, PickerListsGroupsInNameOrderAndTicksPinnedControls) {
  const auto board = BoardWith({9});
  const auto entries = board->PickerEntries(false);
  // The first entry is the header, the second is the new-macro entry, and the group submenus
  // follow from index 2.
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, Kind::Header);
  EXPECT_EQ(entries[0].text, "ADD TO PERFORMANCE");
  EXPECT_EQ(entries[1].text, "New relative macro / choose first target");
  EXPECT_TRUE(entries[1].enabled);
  std::vector<juce::String> names;
  // Only the group submenus after the header and the new-macro entry are collected. Their texts
  // must already be in sorted order.
  for (std::size_t i = 2; i < entries.size(); ++i) names.push_back(entries[i].text);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(names.front().startsWith("ADDITIVE"));
  const BoardMenuEntry* filter = Submenu(entries, "WHOLE SOUND / Shared filter");
  ASSERT_NE(filter, nullptr);
  // Item id 10 is control 9 under the picker's plus-one offset. Control 9 is pinned, so its item
  // is ticked and cannot be chosen again.
  const BoardMenuEntry* cutoff = Item(*filter, 10);
  ASSERT_NE(cutoff, nullptr);
  EXPECT_FALSE(cutoff->enabled);
  EXPECT_TRUE(cutoff->ticked);
  // Item 11 is control 10, which is not pinned, so it stays selectable.
  EXPECT_TRUE(Item(*filter, 11)->enabled);
  EXPECT_EQ(Submenu(entries, "WHOLE SOUND / Macros"), nullptr);  // no macro is enabled
  const BoardMenuEntry* newMacro = &entries[1];
  // New-macro targets use 1000 plus the control id, so the first child, 1000, targets control 0.
  EXPECT_EQ(newMacro->children.front().id, 1000);
  // Control 177 is never offered as a new-macro target, while control 9 is.
  EXPECT_EQ(Item(*newMacro, 1000 + 177), nullptr);
  EXPECT_NE(Item(*newMacro, 1000 + 9), nullptr);
}

TEST_F(PerformanceBoardMenusTest, MacroModeListsOnlyEnabledMacros) {
  dsp::Patch patch = board_test::SanitizedPatch();
  patch.macro[2].present = true;
  const auto board = BoardWith({}, patch);
  const auto entries = board->PickerEntries(true);
  EXPECT_EQ(entries[0].text, "CREATE OR PIN A MACRO");
  // In macro mode the list holds the header, the new-macro entry and a single submenu, because
  // only one macro is present.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].text, "WHOLE SOUND / Macros");
  ASSERT_EQ(entries[2].children.size(), 1u);
  // Under the plus-one offset, 180 is control 179, which is what macro index 2 shows up as here.
  EXPECT_EQ(entries[2].children[0].id, 179 + 1);
  // Once every macro slot is present, no new macro can be made, so the new-macro entry is disabled
  // in both picker modes.
  for (auto& m : patch.macro) m.present = true;
  board->SetPatch(patch);
  EXPECT_FALSE(board->PickerEntries(true)[1].enabled);
  EXPECT_FALSE(board->PickerEntries(false)[1].enabled);
}

TEST_F(PerformanceBoardMenusTest, PickerResultsPinOrAskForAMacro) {
  const auto board = BoardWith({});
  int asked = -1;
  board->onNewMacro = [&asked](dsp::ControlId id) { asked = id; };
  // Result 0 is a dismissed menu and changes nothing. Result 10 pins control 9.
  board->HandlePickerResult(0);
  board->HandlePickerResult(10);
  EXPECT_EQ(Ids(*board), (std::vector<int>{9}));
  // Results from 1000 up pin nothing. They hand the control id, 1019 minus 1000 = 19, to
  // onNewMacro.
  board->HandlePickerResult(1000 + 19);
  EXPECT_EQ(asked, 19);
  EXPECT_EQ(Ids(*board), (std::vector<int>{9}));
  // A picker pin is permanent, so it reaches the saved file.
  EXPECT_NE(Read(MainFile()).find("C 9"), std::string::npos);
}

TEST_F(PerformanceBoardMenusTest, ControlMenuItemsAndLockHeader) {
  dsp::Patch patch = board_test::SanitizedPatch();
  const auto board = BoardWith({9}, patch);
  std::vector<int> ids;
  for (const auto& e : board->MenuEntries(Id(9))) ids.push_back(e.id);
  // The control menu always lists its items in this fixed id order.
  EXPECT_EQ(ids, (std::vector<int>{1, 7, 6, 0, 2, 3, 4, 5}));
  patch.lock.control[9] = true;
  board->SetPatch(patch);
  const auto locked = board->MenuEntries(Id(9));
  // The third item is the lock toggle. It is ticked once the patch locks control 9.
  EXPECT_TRUE(locked[2].ticked);
  EXPECT_EQ(locked[2].text, "Lock from Randomize / Mutate");
}

TEST_F(PerformanceBoardMenusTest, MenuResultsMoveRemoveAndHandOver) {
  const auto board = BoardWith({9, 10, 146, 11});
  int changed = 0;
  std::vector<int> locks;
  std::vector<std::pair<int, juce::Component*>> menus;
  board->onControlsChanged = [&changed] { ++changed; };
  board->onToggleLock = [&locks](dsp::ControlId id) { locks.push_back(id); };
  board->onControlMenu = [&menus](dsp::ControlId id, juce::Component* c) {
    menus.emplace_back(id, c);
  };
  // Moves swap a control with its nearest neighbour of the same group. Control 146 sits in another
  // group, so 11 trades places with 10 and jumps over it: 9,10,146,11 becomes 9,11,146,10.
  board->HandleMenuResult(Id(11), board_menu::kEarlier);
  EXPECT_EQ(Ids(*board), (std::vector<int>{9, 11, 146, 10}));
  board->HandleMenuResult(Id(9), board_menu::kEarlier);  // first of its group: nothing moves
  EXPECT_EQ(Ids(*board), (std::vector<int>{9, 11, 146, 10}));
  EXPECT_EQ(changed, 2);
  board->HandleMenuResult(Id(9), board_menu::kLater);
  EXPECT_EQ(Ids(*board), (std::vector<int>{11, 9, 146, 10}));
  // A section move lifts 146 in front of the controls before it, giving 146,11,9,10.
  board->HandleMenuResult(Id(146), board_menu::kSectionEarlier);
  EXPECT_EQ(Ids(*board), (std::vector<int>{146, 11, 9, 10}));
  board->HandleMenuResult(Id(11), board_menu::kRemove);
  EXPECT_EQ(Ids(*board), (std::vector<int>{146, 9, 10}));
  // Removing a control that is no longer pinned is ignored and sends no change notification.
  board->HandleMenuResult(Id(11), board_menu::kRemove);  // no longer pinned: void
  EXPECT_EQ(changed, 5);
  board->HandleMenuResult(Id(9), board_menu::kLock);
  EXPECT_EQ(locks, (std::vector<int>{9}));
  board->HandleMenuResult(Id(9), board_menu::kModulation);
  ASSERT_EQ(menus.size(), 1u);
  // The modulation item passes the control's own dial to onControlMenu as the component to open
  // the menu on.
  EXPECT_EQ(menus[0].second, &board->Find(Id(9))->dial);
  // The saved file starts with the header and the remaining pins in their final order, each at the
  // default 128 by 148 size.
  EXPECT_EQ(Read(MainFile()).rfind("4\nC 146 128 148\nC 9 128 148\nC 10 128 148\n", 0), 0u);
}

TEST_F(PerformanceBoardMenusTest, KeepMakesATemporaryControlPartOfTheFile) {
  const auto board = BoardWith({});
  dsp::Patch a = board->CurrentPatch();
  dsp::Patch b = a;
  dsp::WriteControl(b, Id(10), 0.6f);
  // ExposeChanges pins a changed control that was not pinned as a temporary tile.
  board->ExposeChanges(a, b, creative::DiscoveryMode::Replace);
  ASSERT_TRUE(board->Find(Id(10))->temporary);
  // The Keep item turns the temporary pin into a permanent one, which is then written to the file.
  board->HandleMenuResult(Id(10), board_menu::kKeep);
  EXPECT_FALSE(board->Find(Id(10))->temporary);
  EXPECT_NE(Read(MainFile()).find("C 10 128 148"), std::string::npos);
}

TEST_F(PerformanceBoardMenusTest, BoxBoardsMoveNeighboursAndSourceRacksHandTheMenuOver) {
  const auto box = BoardWith({9, 146, 10}, board_test::SanitizedPatch(), true);
  // On a box board, Earlier swaps with the immediate neighbour whatever its group, so 10 passes
  // 146: 9,146,10 becomes 9,10,146.
  box->HandleMenuResult(Id(10), board_menu::kEarlier);
  EXPECT_EQ(Ids(*box), (std::vector<int>{9, 10, 146}));
  // A section move changes nothing on a box board.
  box->HandleMenuResult(Id(10), board_menu::kSectionEarlier);
  EXPECT_EQ(Ids(*box), (std::vector<int>{9, 10, 146}));
  // A board built with an empty file and source 0 is a source rack. Its Menu call forwards the
  // very component it was given to onControlMenu.
  PerformanceBoard rack(juce::File(), false, false, 0);
  juce::Component given;
  juce::Component* received = nullptr;
  rack.onControlMenu = [&received](dsp::ControlId, juce::Component* c) { received = c; };
  rack.Menu(Id(2), &given);
  EXPECT_EQ(received, &given);
}

TEST_F(PerformanceBoardMenusTest, APopupClickOnADialOpensTheMenuThroughTheOwnerOnSourceRacks) {
  PerformanceBoard rack(juce::File(), false, false, 0);
  int opened = 0;
  rack.onControlMenu = [&opened](dsp::ControlId id, juce::Component*) { opened = id; };
  // The first control of the rack for source 0 is control 2.
  ASSERT_EQ(rack.Controls()[0]->tile.id, 2);
  PerformanceBoard::Dial& dial = rack.Controls()[0]->dial;
  // A right-button press on the dial opens the menu through onControlMenu, passing the dial's
  // control id.
  control_test::Press(dial, {5, 5}, control_test::kRight);
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace vantorel::desktop
