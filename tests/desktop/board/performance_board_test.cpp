/*
 * Checks the performance board's file handling, migrations, XML layouts, pins, dials and change
 * marks. The board reads its newest main file, or falls back to an older sibling file, and parses
 * versioned text. That text holds C lines with an id, width and height, R and M lines with quoted
 * group names and a flag, and K lines with a layout slot. Older content is migrated, and the
 * result is written back only as the newest file, only once a patch has arrived and only when the
 * text changed. ExposeChanges adds temporary pins and old -> new marks that feed tooltips and
 * captions, and temporary pins never reach the file.
 */
#include "desktop/board/performance_board.h"
#include "dsp/patch_sanitize.h"

#include <gtest/gtest.h>

#include "desktop/board/board_groups.h"
#include "desktop/board/board_test_support.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "dsp/control_access.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;
using board_test::Ids;

class PerformanceBoardTest : public board_test::BoardTest {};

// ---- the board file --------------------------------------------------------------------------

TEST_F(PerformanceBoardTest, ReadsEveryVersionOfTheMainBoardFile) {
  // One case per file text: the pins it must yield and whether the board reports itself ready.
  struct Case {
    const char* text;
    std::vector<int> ids;
    bool ready;
  };
  // Version 4 with no lines is ready and empty. Version 5 is newer than the board reads, so it is
  // not ready. The version 1 line is a flat id list in which 300 is dropped. In version 3, the
  // unknown X line is skipped.
  const Case cases[] = {
      {"4", {}, true},
      {"5", {}, false},
      {"1 1 9 10 300 11", {9, 10, 11, 1}, true},  // sorted into rack and module order
      {"2\nC 146 128 148\nC 9 128 148\nR \"FX\" 1\n", {146, 9}, true},
      {"3\nC 9 128 148\nX\nC 10 128 148\n", {9}, true},
      {"4\nC 80 128 148\nC 9 128 148\n", {9}, true},  // 80 is retired: no pin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(MainFile(), c.text);
    const auto board = MainBoard();
    EXPECT_EQ(Ids(*board), c.ids);
    // Readiness depends only on whether the file version could be read, not on how many controls
    // it pinned.
    EXPECT_EQ(board->IsReady(), c.ready);
  }
}

TEST_F(PerformanceBoardTest, ReadsOlderSiblingsWhenTheNewestFileIsMissingAndWritesOnlyTheNewest) {
  // With no newest file present, the reader falls back to the v1 sibling.
  Write(Sibling("performance-controls-v1.txt"), "1 9 10");
  {
    const auto board = MainBoard();
    EXPECT_EQ(Ids(*board), (std::vector<int>{9, 10}));
  }
  // Reading an older sibling writes its content as the newest file and leaves the sibling
  // untouched.
  EXPECT_TRUE(MainFile().existsAsFile());
  EXPECT_EQ(Read(Sibling("performance-controls-v1.txt")), "1 9 10");
  MainFile().deleteFile();
  Write(Sibling("performance-controls-v2.txt"), "2\nC 11 200 148\n");
  {
    const auto board = MainBoard();
    EXPECT_EQ(Ids(*board), (std::vector<int>{11}));
    // The width from the v2 C line, 200, survives the migration.
    EXPECT_EQ(board->Controls()[0]->width, 200);
  }
  EXPECT_EQ(Read(Sibling("performance-controls-v2.txt")), "2\nC 11 200 148\n");
}

TEST_F(PerformanceBoardTest, SavesTheExactTextWithSlotsAndOpenGroups) {
  {
    const auto board = MainBoard();
    board->SetPatch(board_test::SanitizedPatch());
    board->Pin(Id(146));
    board->Pin(Id(9));
  }
  // The saved text lists the C lines in pin order, then the racks and sections sorted by name with
  // their open flag, then one K slot line per pin.
  EXPECT_EQ(Read(MainFile()),
            "4\n"
            "C 146 128 148\n"
            "C 9 128 148\n"
            "R \"FX\" 1\n"
            "R \"WHOLE SOUND\" 1\n"
            "M \"FX / Delay\" 1\n"
            "M \"WHOLE SOUND / Shared filter\" 1\n"
            "K 146 1\n"
            "K 9 3\n");
  const auto again = MainBoard();
  EXPECT_EQ(Ids(*again), (std::vector<int>{146, 9}));
  // Each pin takes a dial slot and a caption slot, so 146 holds slots 1 and 2 and control 9 gets
  // dial slot 3.
  EXPECT_EQ(again->DialSlot(*again->Controls()[1]), 3);
}

TEST_F(PerformanceBoardTest, BoxBoardsWriteHeaderTwoAndNoSlots) {
  {
    const auto board = BoxBoard();
    board->SetPatch(board_test::SanitizedPatch());
    board->Pin(Id(9));
  }
  // Box boards write header 2 and only C lines.
  EXPECT_EQ(Read(Sibling("box.txt")), "2\nC 9 128 148\n");
  Write(Sibling("box.txt"), "2\nC 9 128 148\nK 9 5\n");
  const auto board = BoxBoard();
  // A K line in a box file is ignored, so the dial slot stays 0.
  EXPECT_EQ(board->DialSlot(*board->Controls()[0]), 0);
  const auto element = board->CaptureLayout();
  // The captured layout of a box board carries neither a version nor slots.
  EXPECT_FALSE(element->hasAttribute("version"));
  EXPECT_FALSE(element->getChildElement(0)->hasAttribute("layoutSlot"));
}

TEST_F(PerformanceBoardTest, ABoardWithoutAFileWritesNothingUntilItsFirstPatch) {
  {
    const auto board = MainBoard();
    board->Pin(Id(9));
    EXPECT_FALSE(board->IsReady());
  }
  // Pinning without a patch leaves the board not ready, and destroying it writes no file.
  EXPECT_FALSE(MainFile().exists());
}

TEST_F(PerformanceBoardTest, ANewerFileIsLeftUntouched) {
  // Version 7 is newer than the board reads, so none of its controls are loaded.
  Write(MainFile(), "7\nC 9 128 148\nZ something new\n");
  {
    const auto board = MainBoard();
    EXPECT_TRUE(board->Controls().empty());
    board->SetPatch(board_test::SanitizedPatch());
    board->Pin(Id(10));
    board->Save();
  }
  // Neither pinning nor Save overwrites a file the board could not read.
  EXPECT_EQ(Read(MainFile()), "7\nC 9 128 148\nZ something new\n");
}

TEST_F(PerformanceBoardTest, SavesOnlyWhenTheTextChanged) {
  Write(MainFile(), "4\nC 9 128 148\nK 9 1\n");
  int edits = 0;
  const auto board = MainBoard();
  board->onLayoutEdit = [&edits] { ++edits; };
  // Something else rewrote the file meanwhile; an unchanged board does not overwrite it.
  Write(MainFile(), "4\nC 10 128 148\n");
  board->Save();
  // Save still reports once through onLayoutEdit, although nothing is written.
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(Read(MainFile()), "4\nC 10 128 148\n");
  board->SetPatch(board_test::SanitizedPatch());
  board->Pin(Id(11));
  // A real change writes the board's own state, 9 then 11, over whatever the other writer left
  // there.
  EXPECT_EQ(Read(MainFile()).rfind("4\nC 9 128 148\nC 11 128 148\n", 0), 0u);
}

TEST_F(PerformanceBoardTest, DestroyingTheBoardSavesWithoutCallingItsOwner) {
  int calls = 0;
  {
    const auto board = MainBoard();
    board->SetPatch(board_test::SanitizedPatch());
    board->Pin(Id(9));
    board->onLayoutEdit = [&calls] { ++calls; };
    board->onControlsChanged = [&calls] { ++calls; };
    // The slot is read back from the layout key, so item-41 is saved as K 9 41 in the destructor's
    // save.
    board->Controls()[0]->dial.getProperties().set(layout_property::kLayoutKey, "item-41");
  }
  // The save on destruction calls neither onLayoutEdit nor onControlsChanged.
  EXPECT_EQ(calls, 0);
  EXPECT_NE(Read(MainFile()).find("K 9 41"), std::string::npos);
}

// ---- migrations ------------------------------------------------------------------------------

std::vector<int> SubtractiveBank() {
  // Collects every described control of the SUBTRACTIVE component in id order, leaving out the
  // listed ids. The migration test expects exactly 30 of them.
  std::vector<int> ids;
  for (int c = 0; c <= 225; ++c) {
    const auto id = Id(c);
    if (dsp::DescriptorFor(id) == nullptr || creative::ComponentFor(id) != "SUBTRACTIVE") continue;
    if (c == 0 || c == 73 || c == 74 || c == 75 || c == 130 || c == 131 || c == 133 || c == 134 ||
        c == 135 || c == 205 || c == 219 || c == 220)
      continue;
    ids.push_back(c);
  }
  return ids;
}

// Builds a bank file of the given version. Every control gets width 128, except the resized id,
// which gets 160. Slots start at 1 and step by 2, but step by 4 after the gapAfter-th control.
// With gapAfter 21, the slots run 1,3,…,41 and then 45, which splits the run.
std::string BankFile(int version, const std::vector<int>& ids, int resized, int gapAfter) {
  std::string text = std::to_string(version) + "\n";
  for (const int id : ids)
    text += "C " + std::to_string(id) + (id == resized ? " 160" : " 128") + " 148\n";
  int slot = 1;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    text += "K " + std::to_string(ids[i]) + " " + std::to_string(slot) + "\n";
    // Passing -1 for gapAfter never matches a position, so every step is 2.
    slot += static_cast<int>(i + 1) == gapAfter ? 4 : 2;
  }
  return text;
}

TEST_F(PerformanceBoardTest, VersionTwoDropsAnUntouchedSubtractiveBank) {
  const std::vector<int> bank = SubtractiveBank();
  ASSERT_EQ(bank.size(), 30u);
  struct Case {
    const char* what;
    int version;
    int resized;
    int gapAfter;
    std::size_t kept;
  };
  // Only the untouched version 2 bank, with default sizes and one unbroken slot run, is dropped.
  // With one resized control, just that control survives, so 1 is kept. A gap in the run, or
  // version 3, keeps all 30.
  const Case cases[] = {
      {"whole bank in one run", 2, -1, -1, 0},
      {"one control resized", 2, bank[4], -1, 1},
      {"only 21 in one run", 2, -1, 21, 30},
      {"version 3 keeps it", 3, -1, -1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(MainFile(), BankFile(c.version, bank, c.resized, c.gapAfter));
    const auto board = MainBoard();
    EXPECT_EQ(board->Controls().size(), c.kept);
  }
}

TEST_F(PerformanceBoardTest, OlderFilesWithTheWholeFmBankGainItsSends) {
  std::string text = "3\n";
  // Writes the FM component's controls at version 3, leaving out 74, 130 and 134.
  for (int c = 0; c <= 225; ++c) {
    const auto id = Id(c);
    if (dsp::DescriptorFor(id) != nullptr && creative::ComponentFor(id) == "FM" && c != 74 &&
        c != 130 && c != 134)
      text += "C " + std::to_string(c) + " 128 148\n";
  }
  Write(MainFile(), text);
  const auto board = MainBoard();
  // Loading a version 3 file that held the whole FM bank adds the sends 130 and 134.
  EXPECT_TRUE(board->IsPinned(Id(130)));
  EXPECT_TRUE(board->IsPinned(Id(134)));
  // The same lines under a version 4 header are taken as they are, so nothing is added.
  Write(MainFile(), "4\n" + text.substr(2));
  const auto current = MainBoard();
  EXPECT_FALSE(current->IsPinned(Id(130)));
}

// ---- layouts ---------------------------------------------------------------------------------

TEST_F(PerformanceBoardTest, CapturedLayoutsRestoreTheSameBoard) {
  const auto board = MainBoard();
  board->SetPatch(board_test::SanitizedPatch());
  board->Pin(Id(9));
  board->Pin(Id(146));
  const auto element = board->CaptureLayout();
  // A captured layout carries version 4, and restoring it on a fresh board gives back identical
  // XML.
  EXPECT_EQ(element->getIntAttribute("version"), 4);
  const auto restored = MainBoard();
  restored->RestoreLayout(*element);
  EXPECT_EQ(Ids(*restored), (std::vector<int>{9, 146}));
  EXPECT_EQ(restored->CaptureLayout()->toString(), element->toString());
}

TEST_F(PerformanceBoardTest, RestoringALayoutClampsSizesAndIgnoresOverflowingSlots) {
  const auto element = juce::parseXML(
      "<Controls version=\"4\">"
      "<Control id=\"9\" w=\"2000000000\" h=\"-5\" temporary=\"0\" layoutSlot=\"2147483647\"/>"
      "<Control id=\"10\" w=\"50\" h=\"9999\" temporary=\"1\" layoutSlot=\"1073741823\" "
      "change=\"a -&gt; b\"/>"
      "<Control id=\"65545\" w=\"128\" h=\"148\" temporary=\"0\" layoutSlot=\"5\"/>"
      "<Section name=\"FX / Delay\" w=\"2000000000\" h=\"-100\"/>"
      "<Rack name=\"FX\" expanded=\"1\"/>"
      "</Controls>");
  ASSERT_NE(element, nullptr);
  const auto board = MainBoard();
  board->RestoreLayout(*element);
  // Out-of-range input is clamped or skipped rather than rejected as a whole.
  ASSERT_EQ(Ids(*board), (std::vector<int>{9, 10}));  // 65545 keeps its low 16 bits: 9, pinned
  const auto& first = *board->Controls()[0];
  // Control widths are held to 100..600 and heights to 112..360. So width 2000000000 becomes 600,
  // height -5 becomes 112, width 50 becomes 100 and height 9999 becomes 360.
  EXPECT_EQ(first.width, 600);
  EXPECT_EQ(first.height, 112);
  // The slot 2147483647 is not taken, while 1073741823 is kept as given.
  EXPECT_NE(board->DialSlot(first), 2147483647);
  const auto& second = *board->Controls()[1];
  EXPECT_EQ(second.width, 100);
  EXPECT_EQ(second.height, 360);
  EXPECT_TRUE(second.temporary);
  EXPECT_EQ(board->DialSlot(second), 1073741823);
  // The change attribute is unescaped on reading, so &gt; comes back as >.
  EXPECT_EQ(board->Changes().at(Id(10)), "a -> b");
  // Section sizes are clamped on their own scale: width 2000000000 becomes 2400 and height -100
  // becomes 0.
  EXPECT_EQ(board->SectionSizes().at("FX / Delay"), (PerformanceSize{2400, 0}));
}

TEST_F(PerformanceBoardTest, RestoringAnUnversionedLayoutRunsTheMigrations) {
  const std::vector<int> bank = SubtractiveBank();
  juce::XmlElement element("Controls");
  int slot = 1;
  // Lays out the bank in one run on slots 1, 3, 5 and so on, just as an untouched bank would be
  // saved.
  for (const int id : bank) {
    auto* child = element.createNewChildElement("Control");
    child->setAttribute("id", id);
    child->setAttribute("layoutSlot", slot);
    slot += 2;
  }
  const auto board = MainBoard();
  // With no version attribute, the layout is treated as old and the bank migration drops all 30
  // controls.
  board->RestoreLayout(element);
  EXPECT_TRUE(board->Controls().empty());
  element.setAttribute("version", 4);
  // At version 4, no migration applies and all 30 controls are kept.
  board->RestoreLayout(element);
  EXPECT_EQ(board->Controls().size(), 30u);
}

// ---- pins ------------------------------------------------------------------------------------

TEST_F(PerformanceBoardTest, PinsTakeTheFirstFreeSlotPair) {
  const auto board = MainBoard();
  board->SetPatch(board_test::SanitizedPatch());
  board->Pin(Id(9));
  const auto& first = *board->Controls()[0];
  // The first pin takes the slot pair 1 and 2, dial first and caption second.
  EXPECT_EQ(first.dial.getProperties()[layout_property::kLayoutKey].toString(), "item-1");
  EXPECT_EQ(first.caption.getProperties()[layout_property::kLayoutKey].toString(), "item-2");
  board->Pin(Id(10));
  board->Pin(Id(11));
  // Another element already took item-7 and item-9: the next pin moves on to 11.
  board->Controls()[1]->dial.getProperties().set(layout_property::kLayoutKey, "item-7");
  board->Controls()[2]->caption.getProperties().set(layout_property::kLayoutKey, "item-10");
  // Slot pairs start on odd slots, and both halves must be free. Pair 3 and 4 is blocked by 10's
  // caption on item-4, pair 5 and 6 by 11's dial on item-5, pair 7 and 8 by item-7, and pair 9 and
  // 10 by item-10. So 12 gets 11.
  board->Pin(Id(12));
  EXPECT_EQ(board->DialSlot(*board->Controls()[3]), 11);
}

TEST_F(PerformanceBoardTest, PinningAgainMakesATemporaryPinPermanent) {
  const auto board = MainBoard();
  dsp::Patch before = board_test::SanitizedPatch();
  dsp::Patch after = before;
  dsp::WriteControl(after, Id(147), 0.9f);
  board->SetPatch(before);
  int changed = 0;
  board->onControlsChanged = [&changed] { ++changed; };
  // ExposeChanges pins the changed control 147 as a temporary tile.
  board->ExposeChanges(before, after, creative::DiscoveryMode::Replace);
  ASSERT_TRUE(board->IsPinned(Id(147)));
  EXPECT_TRUE(board->Find(Id(147))->temporary);
  changed = 0;
  board->Pin(Id(147));
  EXPECT_FALSE(board->Find(Id(147))->temporary);
  // Making it permanent counts as a single change notification, and the control is then saved.
  EXPECT_EQ(changed, 1);
  EXPECT_NE(Read(MainFile()).find("C 147"), std::string::npos);
}

TEST_F(PerformanceBoardTest, BoxTilesSplitCaptionAndDial) {
  const auto board = BoxBoard();
  board->Pin(Id(0));
  board->Pin(Id(9));
  auto& level = *board->Controls()[0];
  EXPECT_EQ(level.tile.getComponentID(), "control-0");
  // Control 0 is drawn as a vertical linear slider on a box board but as a rotary dial on the main
  // board. Control 9 is rotary on both.
  EXPECT_EQ(level.dial.getSliderStyle(), juce::Slider::LinearVertical);
  EXPECT_TRUE(board->Controls()[1]->dial.isRotary());
  struct Case {
    int height, caption, dial;
  };
  // The caption and the dial share the tile height. A 148 tile gives 22 and 120, a 40 tile gives
  // 12 and 22, and a 10 tile goes wholly to the caption, leaving the dial 0.
  for (const Case c : {Case{148, 22, 120}, Case{40, 12, 22}, Case{10, 10, 0}}) {
    SCOPED_TRACE(c.height);
    level.tile.setBounds(0, 0, 100, c.height);
    EXPECT_EQ(level.caption.getHeight(), c.caption);
    EXPECT_EQ(level.dial.getHeight(), c.dial);
  }
  const auto main = MainBoard();
  main->Pin(Id(0));
  EXPECT_TRUE(main->Controls()[0]->dial.isRotary());
}

TEST_F(PerformanceBoardTest, SourceRacksPinTheirSourcesControlsAndNeverWrite) {
  // For each source rack: the controls it must pin and the controls it must leave out.
  struct Case {
    int source;
    std::vector<int> pinned;
    std::vector<int> absent;
  };
  const Case cases[] = {
      {1, {18, 57, 74, 130, 134, 201}, {73, 75, 0}},
      {2, {58, 71, 191}, {131, 135}},
      {4, {202, 205, 219, 220, 225}, {204, 221, 222, 223, 224}},
      {0, {2, 133, 187}, {73, 131}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A board with an empty file and a source index pins that source's controls at once. It is
    // ready without a patch, and its Save writes no file.
    PerformanceBoard rack(juce::File(), false, false, c.source);
    for (const int id : c.pinned) EXPECT_TRUE(rack.IsPinned(Id(id))) << id;
    for (const int id : c.absent) EXPECT_FALSE(rack.IsPinned(Id(id))) << id;
    EXPECT_TRUE(rack.IsReady());
    rack.Save();
  }
  EXPECT_FALSE(MainFile().exists());
}

TEST_F(PerformanceBoardTest, AddAllControlsCollectsWhatTheSoundPlays) {
  const auto board = MainBoard();
  dsp::Patch patch = board_test::SanitizedPatch();
  // A subtractive sound with every engine route turned off keeps the other layers silent, so their
  // controls, such as 18, 58 and 202, are not collected.
  patch.architecture = dsp::Architecture::Subtractive;
  for (auto& route : patch.route.engine) route.enabled = false;
  board->SetPatch(patch);
  int changed = 0;
  board->onControlsChanged = [&changed] { ++changed; };
  const std::vector<dsp::ControlId> excluded = {Id(0)};
  // Pins every control of what the sound plays, except the excluded ids, returns how many were
  // added and notifies once.
  const int count = board->AddAllControls(excluded);
  EXPECT_GT(count, 0);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(board->IsPinned(Id(2)));
  EXPECT_FALSE(board->IsPinned(Id(0)));
  EXPECT_FALSE(board->IsPinned(Id(18)));
  EXPECT_FALSE(board->IsPinned(Id(58)));
  EXPECT_FALSE(board->IsPinned(Id(202)));
  // A second call has nothing left to add, so it returns 0 and sends no notification.
  EXPECT_EQ(board->AddAllControls(excluded), 0);
  EXPECT_EQ(changed, 1);
  // A route from the FM layer makes it heard, so its controls join.
  patch.route.engine[0].enabled = true;
  patch.route.engine[0].source = dsp::EngineSignalSource::FmAudio;
  board->SetPatch(patch);
  EXPECT_GT(board->AddAllControls(excluded), 0);
  EXPECT_TRUE(board->IsPinned(Id(18)));
}

TEST_F(PerformanceBoardTest, DialsEditThroughTheOwnerAndTheirValueTexts) {
  const auto board = MainBoard();
  board->SetPatch(board_test::SanitizedPatch());
  board->Pin(Id(10));
  std::vector<std::pair<int, float>> edits;
  // Dial edits go to onControlChange as the normalised value.
  board->onControlChange = [&edits](dsp::ControlId id, float v) { edits.emplace_back(id, v); };
  auto& dial = board->Controls()[0]->dial;
  dial.setValue(0.5, juce::sendNotificationSync);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].first, 10);
  EXPECT_FLOAT_EQ(edits[0].second, 0.5f);
  EXPECT_EQ(dial.getTextFromValue(0.5), "0.5");
  // The board leaves applying an edit to its owner, so its own patch does not move.
  EXPECT_EQ(board->CurrentPatch(), board_test::SanitizedPatch());
}

// ---- captions and changes --------------------------------------------------------------------

TEST_F(PerformanceBoardTest, CaptionsFollowThePatch) {
  dsp::Patch patch = board_test::SanitizedPatch();
  patch.lock.control[9] = true;
  const auto main = MainBoard();
  main->SetPatch(patch);
  for (const int id : {9, 130, 178}) main->Pin(Id(id));
  // A locked control gets the LOCK suffix in its caption, while an unlocked one, such as 130,
  // shows its plain name.
  EXPECT_EQ(main->Find(Id(9))->caption.getText(), "Cutoff / LOCK");
  EXPECT_EQ(main->Find(Id(130))->caption.getText(), "Delay");
  // Control 178 has nothing behind it in this patch, so its caption ends in EMPTY and its dial is
  // disabled.
  EXPECT_TRUE(main->Find(Id(178))->caption.getText().endsWith(" / EMPTY"));
  EXPECT_FALSE(main->Find(Id(178))->dial.isEnabled());
  const auto box = BoxBoard();
  box->SetPatch(patch);
  box->Pin(Id(9));
  EXPECT_EQ(box->Find(Id(9))->caption.getText(), ControlName(patch, Id(9)) + " / LOCK");
}

TEST_F(PerformanceBoardTest, ExposingChangesPinsTemporarilyAndMarksTooltips) {
  const auto board = MainBoard();
  const dsp::Patch a = board_test::SanitizedPatch();
  dsp::Patch b = a;
  dsp::WriteControl(b, Id(10), 0.5f);
  dsp::WriteControl(b, Id(147), 0.9f);
  board->SetPatch(a);
  board->Pin(Id(10));
  board->ExposeChanges(a, b, creative::DiscoveryMode::Replace);
  // Control 10 was already pinned and stays permanent. Control 147 changed without being pinned,
  // so it is appended as a temporary pin.
  EXPECT_EQ(Ids(*board), (std::vector<int>{10, 147}));
  EXPECT_FALSE(board->Find(Id(10))->temporary);
  EXPECT_TRUE(board->Find(Id(147))->temporary);
  // A mark reads as the old value text, an arrow, then the new value text.
  EXPECT_EQ(board->Changes().at(Id(10)), ControlValueText(a, Id(10), dsp::ReadControl(a, Id(10))) +
                                             " -> " + ControlValueText(b, Id(10), 0.5));
  EXPECT_TRUE(
      board_test::ControlOf(*board, 10).dial.getTooltip().endsWith(board->Changes().at(Id(10))));
  // Main-board captions never show the mark. Only the tooltip does.
  EXPECT_EQ(board->Find(Id(10))->caption.getText(), "Resonance");
  // Temporary pins never reach the file.
  EXPECT_EQ(Read(MainFile()).find("147"), std::string::npos);
  // A mutate adds to the marks; a randomise starts over.
  dsp::Patch c = b;
  dsp::WriteControl(c, Id(11), 0.7f);
  // Accumulate keeps the earlier marks for 10 and 147 and adds 11, making 3.
  board->ExposeChanges(b, c, creative::DiscoveryMode::Accumulate);
  EXPECT_EQ(board->Changes().size(), 3u);
  // Replace starts over from this diff alone, where only 11 differs between b and c. The temporary
  // pin of 147 goes with its mark.
  board->ExposeChanges(b, c, creative::DiscoveryMode::Replace);
  EXPECT_EQ(board->Changes().size(), 1u);
  EXPECT_FALSE(board->IsPinned(Id(147)));
  // ClearChanges drops every mark and every temporary pin, so only the permanent 10 remains.
  board->ClearChanges();
  EXPECT_TRUE(board->Changes().empty());
  EXPECT_EQ(Ids(*board), (std::vector<int>{10}));
  EXPECT_EQ(board_test::ControlOf(*board, 10).dial.getTooltip().indexOf("->"), -1);
}

TEST_F(PerformanceBoardTest, ReplacingControlsPutsTheMacroWhereTheFirstTargetWas) {
  const auto board = MainBoard();
  dsp::Patch patch = board_test::SanitizedPatch();
  patch.macro[0].present = true;
  board->SetPatch(patch);
  for (const int id : {2, 3, 4, 9, 5, 10}) board->Pin(Id(id));
  const std::vector<dsp::ControlId> targets = {Id(9), Id(10)};
  // The targets 9 and 10 are removed and the macro 177 takes the place where 9, the first target,
  // was.
  board->ReplaceControls(targets, Id(177), true);
  EXPECT_EQ(Ids(*board), (std::vector<int>{2, 3, 4, 177, 5}));
  const std::vector<dsp::ControlId> more = {Id(5)};
  board->ReplaceControls(more, Id(177), true);
  EXPECT_EQ(Ids(*board), (std::vector<int>{2, 3, 4, 177}));
  // With false, the target 2 is removed and the macro keeps its current place.
  board->ReplaceControls(std::vector<dsp::ControlId>{Id(2)}, Id(177), false);
  EXPECT_EQ(Ids(*board), (std::vector<int>{3, 4, 177}));
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

TEST_F(PerformanceBoardTest, ChangeMarksOfModulationAndOnBoxBoards) {
  const auto board = MainBoard();
  const dsp::Patch a = board_test::SanitizedPatch();
  dsp::Patch b = a;
  b.mod.route[0].enabled = true;
  b.mod.route[0].destination = Id(10);
  board->SetPatch(a);
  board->ExposeChanges(a, b, creative::DiscoveryMode::Replace);
  // A new modulation route to a control marks it even though its value did not change.
  ASSERT_EQ(board->Changes().count(Id(10)), 1u);
  const juce::String same = ControlValueText(a, Id(10), dsp::ReadControl(a, Id(10)));
  EXPECT_EQ(board->Changes().at(Id(10)),
            same + " -> " + same + " / MODULATION CHANGED: right-click to edit");
  // A box board restored with a change mark shows it after the caption; the main board never.
  juce::XmlElement element("Controls");
  auto* control = element.createNewChildElement("Control");
  control->setAttribute("id", 9);
  control->setAttribute("change", "1 -> 2");
  const auto box = BoxBoard();
  box->SetPatch(a);
  box->RestoreLayout(element);
  // A box board restored with a change attribute appends CHANGED to the caption.
  EXPECT_EQ(box->Find(Id(9))->caption.getText(), ControlName(a, Id(9)) + " / CHANGED");
  board->RestoreLayout(element);
  // The main board keeps the plain caption and carries the mark only at the end of the tooltip.
  EXPECT_EQ(board->Find(Id(9))->caption.getText(), "Cutoff");
  EXPECT_TRUE(board_test::ControlOf(*board, 9).dial.getTooltip().endsWith("1 -> 2"));
}

}  // namespace
}  // namespace vantorel::desktop
