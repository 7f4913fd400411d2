/*
 * Covers the container of floating performance boxes, each holding its own box board. The
 * container places a box by fractions of its own size and lists the boxes in a versioned file
 * whose header carries a next-id counter. Each box keeps one board file named after its id. A new
 * box takes the first free spot of a grid, and ids only grow, never being reused. Layout XML
 * restores boxes under the same rules as the file: clamped fractions, unique ids, at most 64
 * boxes. Box boards pass their control edits and macro requests up through the container's
 * callbacks.
 */
#include "desktop/board/performance_boxes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "desktop/board/board_test_support.h"
#include "desktop/synthetic_events.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;

class PerformanceBoxesTest : public board_test::BoardTest {
 protected:
  juce::File BoxesFile() const { return Sibling("performance-boxes-v1.txt"); }
  // Sizes the container before any box is added, so pixel placement and the fractions written to
  // the file are well defined.
  std::unique_ptr<PerformanceBoxes> Boxes(int width = 1000, int height = 600) const {
    auto boxes = std::make_unique<PerformanceBoxes>(juce::File());
    boxes->setSize(width, height);
    return boxes;
  }
};

TEST_F(PerformanceBoxesTest, AddingBoxesPlacesThemAndWritesTheFile) {
  auto boxes = Boxes();
  EXPECT_TRUE(boxes->Boxes().empty());
  std::vector<juce::Component*> added;
  boxes->onBoxAdded = [&added](juce::Component* box) { added.push_back(box); };
  PerformanceBoxes::Box* first = boxes->AddBox({});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "BOX 1");
  EXPECT_EQ(first->getComponentID(), "box-1");
  // The first box goes to the top right: x = 1000 - 340 - 12 = 648, with a 12 pixel margin at the
  // top.
  EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(648, 12, 340, 230));
  // The header holds version 1 and the next id, 2. Then comes the id, the quoted name and the
  // fractions: 648/1000 = 0.648, 12/600 = 0.02, 340/1000 = 0.34 and 230/600 = 0.383333.
  EXPECT_EQ(Read(BoxesFile()), "1 2\n1 \"BOX 1\" 0.648 0.02 0.34 0.383333\n");
  // Later boxes fill a two-by-two grid from right to left and top to bottom: 296 = 648 - 340 - 12
  // and 254 = 12 + 230 + 12. With all four spots taken, the fifth box returns to the first one.
  const std::vector<juce::Rectangle<int>> expected = {
      {296, 12, 340, 230}, {648, 254, 340, 230}, {296, 254, 340, 230}, {648, 12, 340, 230}};
  for (const auto& r : expected) EXPECT_EQ(boxes->AddBox({})->getBounds(), r);
  EXPECT_EQ(added.size(), 5u);
  EXPECT_EQ(added[0], first);
  EXPECT_EQ(boxes->NextId(), 6);
}

TEST_F(PerformanceBoxesTest, BoxesAndTheirControlsSurviveARestart) {
  {
    auto boxes = Boxes();
    boxes->SetPatch(board_test::SanitizedPatch());
    boxes->AddBox({});
    PerformanceBoxes::Box* second = boxes->AddBox({});
    second->board.Pin(Id(9));
    // The name is trimmed before it is kept and saved.
    EXPECT_TRUE(second->ApplyName("  Filter hands  "));
  }
  // Each box's pins are saved to a board file named after its box id.
  EXPECT_TRUE(Sibling("performance-boxes-v1-box-2.txt").existsAsFile());
  auto boxes = Boxes();
  ASSERT_EQ(boxes->Boxes().size(), 2u);
  EXPECT_EQ(boxes->Boxes()[1]->name, "Filter hands");
  EXPECT_TRUE(boxes->Boxes()[1]->board.IsPinned(Id(9)));
  EXPECT_TRUE(boxes->ContainsControl(Id(9)));
  EXPECT_FALSE(boxes->ContainsControl(Id(10)));
  EXPECT_EQ(boxes->NextId(), 3);
  // Box 2 comes back at the saved fractions, which is the second grid spot.
  EXPECT_EQ(boxes->Boxes()[1]->getBounds(), juce::Rectangle<int>(296, 12, 340, 230));
}

TEST_F(PerformanceBoxesTest, RenameKeepsEightyTrimmedCharactersAndIgnoresBlankNames) {
  auto boxes = Boxes();
  PerformanceBoxes::Box* box = boxes->AddBox({});
  // A blank name is refused, and the old name stays.
  EXPECT_FALSE(box->ApplyName("    "));
  EXPECT_EQ(box->name, "BOX 1");
  EXPECT_TRUE(box->ApplyName(juce::String::repeatedString("x", 100)));
  // Longer names are cut to 80 characters.
  EXPECT_EQ(box->name.length(), 80);
  EXPECT_EQ(BoxNameFromInput("  a b  "), "a b");
}

TEST_F(PerformanceBoxesTest, RemovingABoxKeepsItsBoardFileAndNeverReusesTheId) {
  auto boxes = Boxes();
  boxes->SetPatch(board_test::SanitizedPatch());
  boxes->AddBox({})->board.Pin(Id(9));
  boxes->Boxes()[0]->Remove();
  EXPECT_TRUE(boxes->Boxes().empty());
  // After removal the file lists no boxes, but it keeps the next id, 2.
  EXPECT_EQ(Read(BoxesFile()), "1 2\n");
  EXPECT_TRUE(Sibling("performance-boxes-v1-box-1.txt").existsAsFile());
  // The next box gets id 2, not 1, even though box 1 is gone.
  EXPECT_EQ(boxes->AddBox({})->id, 2);
}

TEST_F(PerformanceBoxesTest, RefusesTheSixtyFifthBoxWithoutTouchingTheFile) {
  std::string text = "1 65\n";
  for (int id = 1; id <= 64; ++id) text += std::to_string(id) + " \"B\" 0 0 0.5 0.5\n";
  Write(BoxesFile(), text);
  auto boxes = Boxes();
  EXPECT_EQ(boxes->Boxes().size(), 64u);
  // With 64 boxes present, AddBox returns nullptr and leaves the file as it was.
  EXPECT_EQ(boxes->AddBox({}), nullptr);
  EXPECT_EQ(Read(BoxesFile()), text);
  Write(BoxesFile(), "1 5000000\n");
  // A next id this large also makes AddBox return nullptr.
  EXPECT_EQ(Boxes()->AddBox({}), nullptr);
}

TEST_F(PerformanceBoxesTest, ANewerBoxesFileIsLeftAlone) {
  Write(BoxesFile(), "2 9 1 \"future\" 0 0 0.5 0.5\n");
  auto boxes = Boxes();
  EXPECT_TRUE(boxes->Boxes().empty());
  // A version 2 file loads no boxes, but its next id, 9, is still used.
  EXPECT_EQ(boxes->NextId(), 9);
  EXPECT_NE(boxes->AddBox({}), nullptr);
  // New boxes can be added, but the newer file is never rewritten.
  EXPECT_EQ(Read(BoxesFile()), "2 9 1 \"future\" 0 0 0.5 0.5\n");
}

TEST_F(PerformanceBoxesTest, SmallContainersHoldWholeBoxes) {
  auto narrow = Boxes(300, 600);
  // In a container narrower than a box, the box takes the full width at x 0.
  EXPECT_EQ(narrow->AddBox({})->getBounds(), juce::Rectangle<int>(0, 12, 300, 230));
  auto tiny = Boxes(150, 100);
  PerformanceBoxes::Box* box = tiny->AddBox({});
  // When the container is smaller in both directions, the box covers it entirely.
  EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 0, 150, 100));
  auto unsized = std::make_unique<PerformanceBoxes>(juce::File());
  PerformanceBoxes::Box* covering = unsized->AddBox({});
  // Before the container has a size, a new box covers all of it in fractions, and it fills the
  // container once a size is set.
  EXPECT_EQ(covering->fraction, juce::Rectangle<float>(0.0f, 0.0f, 1.0f, 1.0f));
  unsized->setSize(800, 500);
  EXPECT_EQ(covering->getBounds(), juce::Rectangle<int>(0, 0, 800, 500));
}

TEST_F(PerformanceBoxesTest, LayoutsRoundTripWithTheBoxBoards) {
  auto boxes = Boxes();
  boxes->SetPatch(board_test::SanitizedPatch());
  boxes->AddBox({})->board.Pin(Id(146));
  boxes->AddBox({});
  const auto element = boxes->CaptureLayout();
  // The captured element carries the next id and one Box per box, each with its board's Controls
  // inside.
  EXPECT_EQ(element->getIntAttribute("next"), 3);
  ASSERT_EQ(element->getNumChildElements(), 2);
  EXPECT_NE(element->getChildElement(0)->getChildByName("Controls"), nullptr);
  boxes->Boxes()[0]->Remove();
  // Restoring replaces the current boxes, so the removed box comes back.
  boxes->RestoreLayout(*element);
  ASSERT_EQ(boxes->Boxes().size(), 2u);
  EXPECT_TRUE(boxes->Boxes()[0]->board.IsPinned(Id(146)));
  EXPECT_EQ(boxes->CaptureLayout()->toString(), element->toString());
}

TEST_F(PerformanceBoxesTest, RestoringALayoutAppliesTheFileRules) {
  std::string xml =
      "<Boxes next=\"2\">"
      "<Box id=\"4\" name=\"a\" x=\"1e39\" y=\"0\" w=\"0.5\" h=\"0.5\"/>"
      "<Box id=\"4\" name=\"b\" x=\"0.1\" y=\"-3\" w=\"0.01\" h=\"7\"/>"
      "<Box id=\"4\" name=\"dup\" x=\"0\" y=\"0\" w=\"0.5\" h=\"0.5\"/>"
      "<Box id=\"0\" name=\"zero\" x=\"0\" y=\"0\" w=\"0.5\" h=\"0.5\"/>"
      "<Box id=\"1000001\" name=\"big\" x=\"0\" y=\"0\" w=\"0.5\" h=\"0.5\"/>"
      "<Box id=\"5\" name=\"inf\" x=\"1e39\" y=\"0\" w=\"0.5\" h=\"0.5\"/>";
  for (int id = 10; id < 80; ++id)
    xml +=
        "<Box id=\"" + std::to_string(id) + "\" name=\"n\" x=\"0\" y=\"0\" w=\"0.5\" h=\"0.5\"/>";
  xml += "</Boxes>";
  const auto element = juce::parseXML(juce::String(xml));
  ASSERT_NE(element, nullptr);
  auto boxes = Boxes();
  // Duplicate ids, id 0 and id 1000001 are skipped, box a with its x of 1e39 is skipped, and the
  // restore stops at 64 boxes.
  boxes->RestoreLayout(*element);
  ASSERT_EQ(boxes->Boxes().size(), 64u);
  const auto& first = *boxes->Boxes()[0];
  EXPECT_EQ(first.name, "b");
  // Box b keeps x 0.1 and has y -3 raised to 0, w 0.01 raised to 0.08 and h 7 cut to 1.
  EXPECT_EQ(first.fraction, juce::Rectangle<float>(0.1f, 0.0f, 0.08f, 1.0f));
  for (std::size_t i = 0; i < boxes->Boxes().size(); ++i)
    for (std::size_t j = i + 1; j < boxes->Boxes().size(); ++j)
      EXPECT_NE(boxes->Boxes()[i]->id, boxes->Boxes()[j]->id);
  // The next id is derived from the last restored box, not from the next="2" attribute.
  EXPECT_EQ(boxes->NextId(), boxes->Boxes().back()->id + 1);
  EXPECT_TRUE(std::isfinite(boxes->Boxes()[0]->fraction.getX()));
}

// A box restored from a layout takes its controls from the layout alone: the controls of its
// own board file are never built first (64 full files would be twelve thousand controls), a
// newer instrument's file stays as it was, and the others are rewritten with the layout's.
TEST_F(PerformanceBoxesTest, ARestoredBoxTakesItsControlsFromTheLayoutAlone) {
  // Fills every box file with all controls from 0 to 225 at version 2. Restoring must not build
  // these.
  std::string full = "2\n";
  for (int id = 0; id <= 225; ++id) full += "C " + std::to_string(id) + " 128 148\n";
  for (int id = 1; id <= 64; ++id)
    Write(Sibling(("performance-boxes-v1-box-" + std::to_string(id) + ".txt").c_str()), full);
  const std::string newer = "9\nC 9 128 148\n";
  // Box 2's file gets a version the instrument cannot read, so it must survive the restore.
  Write(Sibling("performance-boxes-v1-box-2.txt"), newer);
  std::string xml = "<Boxes next=\"65\">";
  for (int id = 1; id <= 64; ++id)
    xml += "<Box id=\"" + std::to_string(id) +
           "\" name=\"n\" x=\"0\" y=\"0\" w=\"0.5\" h=\"0.5\"><Controls><Control id=\"7\" "
           "w=\"128\" h=\"148\"/></Controls></Box>";
  xml += "</Boxes>";
  const auto element = juce::parseXML(juce::String(xml));
  ASSERT_NE(element, nullptr);
  auto boxes = Boxes();
  boxes->SetPatch(board_test::SanitizedPatch());
  const auto start = std::chrono::steady_clock::now();
  boxes->RestoreLayout(*element);
  // Building every control of the files first took a second on a quiet machine, several on a
  // busy one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(boxes->Boxes().size(), 64u);
  for (const auto& box : boxes->Boxes()) {
    SCOPED_TRACE(box->id);
    EXPECT_EQ(box->board.Controls().size(), 1u);
    EXPECT_TRUE(box->board.IsPinned(Id(7)));
  }
  EXPECT_EQ(Read(Sibling("performance-boxes-v1-box-2.txt")), newer);
  // The readable files are rewritten with the single control from the layout.
  EXPECT_EQ(Read(Sibling("performance-boxes-v1-box-1.txt")), "2\nC 7 128 148\n");
}

TEST_F(PerformanceBoxesTest, ArrangeModeReachesBoxesAddedLater) {
  auto boxes = Boxes();
  // Arrange mode set on the container reaches boxes added after it.
  boxes->SetLayoutEditing(true);
  PerformanceBoxes::Box* box = boxes->AddBox({});
  EXPECT_TRUE(box->board.IsLayoutEditing());
  // Hits land only on boxes: (700, 100) lies inside the first box, which spans x 648 to 988 and y
  // 12 to 242, while (10, 500) lies in empty space.
  EXPECT_TRUE(boxes->hitTest(700, 100));
  EXPECT_FALSE(boxes->hitTest(10, 500));
}

TEST_F(PerformanceBoxesTest, BoxBoardsRelayTheirEventsAndPinNewMacros) {
  auto boxes = Boxes();
  boxes->SetPatch(board_test::SanitizedPatch());
  PerformanceBoxes::Box* box = boxes->AddBox({});
  box->board.Pin(Id(9));
  std::vector<int> values;
  int changes = 0;
  boxes->onControlChange = [&values](dsp::ControlId id, float) { values.push_back(id); };
  boxes->onChanged = [&changes] { ++changes; };
  // The owner answers a new-macro request with macro index 2.
  boxes->onMakeMacro = [](dsp::ControlId) { return 2; };
  box->board.Controls()[0]->dial.setValue(0.25, juce::sendNotificationSync);
  EXPECT_EQ(values, (std::vector<int>{9}));
  // Picker result 1000 + 9 asks for a macro on control 9. The box then pins what the owner made,
  // which appears as control 179.
  box->board.HandlePickerResult(1000 + 9);
  EXPECT_TRUE(box->board.IsPinned(Id(179)));
  EXPECT_GE(changes, 1);
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// A double click on the title strip opens the name dialog; below it nothing opens.
TEST_F(PerformanceBoxesTest, DisplayDoubleClickOnTheTitleStripOpensTheNameDialog) {
  auto boxes = Boxes();
  PerformanceBoxes::Box* box = boxes->AddBox({});
  auto* modal = juce::ModalComponentManager::getInstance();
  // Sends a double click at x 40 and at the given height inside the box.
  const auto doubleClick = [box](float y) {
    box->mouseDoubleClick(synthetic::MouseAt(*box, {40.0f, y}, juce::ModifierKeys(), 2));
  };
  // At y 42 the click falls below the title strip, so no dialog opens.
  doubleClick(42.0f);
  EXPECT_EQ(modal->getNumModalComponents(), 0);
  // At y 41 the click is still on the strip and opens the modal name dialog, filled with the
  // current name.
  doubleClick(41.0f);
  ASSERT_EQ(modal->getNumModalComponents(), 1);
  auto* dialog = dynamic_cast<juce::AlertWindow*>(modal->getModalComponent(0));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getName(), "Name this box");
  EXPECT_EQ(dialog->getTextEditorContents("name"), "BOX 1");
  dialog->getTextEditor("name")->setText("  Pads  ");
  dialog->exitModalState(1);
  // The new name is applied asynchronously after the dialog closes, so the message queue is pumped
  // at most 20 times until it arrives.
  for (int i = 0; i < 20 && box->name != "Pads"; ++i) juce::dispatchNextMessageOnSystemQueue(true);
  EXPECT_EQ(box->name, "Pads");
}

}  // namespace
}  // namespace vantorel::desktop
