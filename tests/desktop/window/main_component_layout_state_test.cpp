/*
 * Exercises how the main window reads, writes and restores its layout preferences. Free functions
 * parse the size and slot-order preference text. Fixture tests drive a real window through
 * RestoreLayoutState, undo capture, the layout editor overlay, key handling and the capture and
 * restore round trip of the Layout XML element. Several tests close the window with window.reset()
 * and reopen it, to prove that state reached the preferences directory and came back. Status text
 * and StatusTicks serve as the visible outcome, and Tick advances the status countdown.
 */
#include <gtest/gtest.h>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/window/window_commands_support.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

// Each case passes the current and older preference text to ReadLayoutSizes. A current file wins
// and is clamped: 500 is cut to 480, 100 is raised to 180 and 90 to 112. With no current file the
// older text is read: its first value is converted (162 becomes 174, 100 becomes 111) and the
// other two pass unchanged.
TEST(LayoutPreferences, SizesAreClampedAndTheOlderFileIsConverted) {
  struct Case {
    const char* current;
    const char* older;
    LayoutSizes expected;
  };
  const Case cases[] = {
      {"500 100 90", "", {480, 180, 112}},
      {"", "162 300 200", {174, 300, 200}},
      {"", "100 300 200", {111, 300, 200}},
      {"200 300", "garbage", {1, 2, 3}},  // neither file complete: sizes kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    // The {1, 2, 3} argument is the result whenever neither text holds three numbers, as the last
    // case shows.
    const LayoutSizes read = ReadLayoutSizes(c.current, c.older, {1, 2, 3});
    EXPECT_EQ(read.keyHeight, c.expected.keyHeight);
    EXPECT_EQ(read.browserWidth, c.expected.browserWidth);
    EXPECT_EQ(read.inspectorRowHeight, c.expected.inspectorRowHeight);
  }
}

// ReadSlotOrder accepts text only when it names each of the twelve indices exactly once. A
// duplicate (11 twice), only eleven numbers, or non-numeric text returns false and leaves the
// passed order untouched.
TEST(LayoutPreferences, OnlyAWholePermutationBecomesTheSlotOrder) {
  const std::array<int, 12> start{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (const char* text : {"0 1 2 3 4 5 6 7 8 9 11 11 ", "0 1 2 3 4 5 6 7 8 9 10", "x"}) {
    auto order = start;
    EXPECT_FALSE(ReadSlotOrder(text, order)) << text;
    EXPECT_EQ(order, start);
  }
  // This is a round trip: SlotOrderText writes each index followed by a space, the trailing one
  // included, and ReadSlotOrder reads that form back.
  const std::array<int, 12> swapped{0, 1, 2, 3, 4, 11, 6, 7, 8, 9, 10, 5};
  auto order = start;
  ASSERT_TRUE(ReadSlotOrder(SlotOrderText(swapped), order));
  EXPECT_EQ(order, swapped);
  EXPECT_EQ(SlotOrderText(start), "0 1 2 3 4 5 6 7 8 9 10 11 ");
}

// RestoreLayoutState takes sizes and order from attributes. Closing the window writes the order to
// layout-v1.txt and the three sizes, space separated with a final newline, to layout-sizes-v2.txt,
// and the reopened window reads both back.
TEST_F(WindowCommandsTest, LayoutPreferencesSurviveTheWindow) {
  auto& w = Open();
  juce::XmlElement layout("Layout");
  layout.setAttribute("keyHeight", 200);
  layout.setAttribute("browser", 300);
  layout.setAttribute("inspector", 150);
  layout.setAttribute("order", "11 10 9 8 7 6 5 4 3 2 1 0 ");
  w.RestoreLayoutState(layout);
  // Destroying the window is what writes the preferences here, so the files are read only after
  // it.
  window.reset();
  const juce::File folder = PreferencesDirectory();
  EXPECT_EQ(folder.getChildFile("layout-v1.txt").loadFileAsString(), "11 10 9 8 7 6 5 4 3 2 1 0 ");
  EXPECT_EQ(folder.getChildFile("layout-sizes-v2.txt").loadFileAsString(), "200 300 150\n");
  auto& reopened = Open();
  EXPECT_EQ(reopened.Sizes().keyHeight, 200);
  EXPECT_EQ(reopened.SlotOrder()[0], 11);
}

// Layout changes join the undo history only once captured. RequestUndoCapture names the step and
// CommitUndoCapture records it. UndoEdit(false) then restores the earlier sizes and order, and
// UndoEdit(true) reapplies the edited ones.
TEST_F(WindowCommandsTest, LayoutEditsUndoAndRedo) {
  auto& w = Open();
  const auto before = w.Sizes();
  juce::XmlElement layout("Layout");
  layout.setAttribute("keyHeight", 240);
  layout.setAttribute("browser", 320);
  layout.setAttribute("inspector", 180);
  layout.setAttribute("order", "1 0 2 3 4 5 6 7 8 9 10 11 ");
  w.RestoreLayoutState(layout);
  w.RequestUndoCapture("Layout edit");
  w.CommitUndoCapture();
  ASSERT_EQ(w.Sizes().keyHeight, 240);
  // The status names the undone step by the label that was given to RequestUndoCapture.
  w.UndoEdit(false);
  EXPECT_EQ(w.StatusText(), "UNDO / Layout edit");
  EXPECT_EQ(w.Sizes().keyHeight, before.keyHeight);
  EXPECT_EQ(w.Sizes().browserWidth, before.browserWidth);
  EXPECT_EQ(w.SlotOrder()[0], 0);
  w.UndoEdit(true);
  EXPECT_EQ(w.Sizes().inspectorRowHeight, 180);
  EXPECT_EQ(w.SlotOrder()[0], 1);
}

// Turning editing on shows the overlay across the whole window, arms layout dragging on all twelve
// slot sliders and posts the editing hint with a tick count of zero.
TEST_F(WindowCommandsTest, LayoutEditingTurnsOnAndOffThroughTheWindow) {
  auto& w = Open();
  auto& editor = w.LayoutEditor();
  ASSERT_FALSE(editor.isVisible());
  w.SetLayoutEditing(true);
  EXPECT_TRUE(w.LayoutEditing());
  EXPECT_TRUE(editor.editing);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(editor.getBounds(), w.getLocalBounds());
  EXPECT_TRUE(editor.doneButton.isVisible());
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(w.Slot(i).slider.layoutDragging) << i;
  const juce::String hint =
      "EDIT LAYOUT / SELECT AREA, GROUP, LABEL OR DELETE / ALT SELECTS ONE MEMBER";
  EXPECT_EQ(w.StatusText(), hint);
  // Zero ticks means the hint has no countdown, so Tick never makes it expire while editing lasts.
  EXPECT_EQ(w.StatusTicks(), 0);
  // The hint stays: the idle summary waits while editing is on.
  Tick(40);
  EXPECT_EQ(w.StatusText(), hint);

  // DONE ends editing, saves the layout preferences and locks the layout.
  PreferencesDirectory().getChildFile("layout-v1.txt").deleteFile();
  test::Click(editor.doneButton);
  EXPECT_FALSE(w.LayoutEditing());
  EXPECT_FALSE(editor.editing);
  EXPECT_FALSE(editor.doneButton.isVisible());
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(w.Slot(i).slider.layoutDragging) << i;
  EXPECT_EQ(w.StatusText(), "LAYOUT LOCKED");
  // The message lasts 45 ticks, so it is gone after the 46 Ticks below.
  EXPECT_EQ(w.StatusTicks(), 45);
  EXPECT_TRUE(PreferencesDirectory().getChildFile("layout-v1.txt").existsAsFile());
  Tick(46);
  EXPECT_NE(w.StatusText(), "LAYOUT LOCKED");
}

// A slider dragged while editing takes the grid cell under the pointer, and the slot already there
// takes its old place, so slots 5 and 11 swap. LayoutDrag does nothing with editing off or for a
// point outside the grid. Ending editing saves the order.
TEST_F(WindowCommandsTest, DraggingASlotWhileEditingMovesItWithinTheGrid) {
  auto& w = Open();
  w.ShowInspector(true);
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  auto& dragged = w.Slot(5).slider;
  const std::array<int, 12> start{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  w.SetLayoutEditing(true);
  ASSERT_TRUE(dragged.layoutDragging);
  // The bottom-right cell of the grid, where slot 11 sits in the default order.
  const auto cell = w.Slot(11).slider.getBounds().getCentre();
  w.SetLayoutEditing(false);
  w.LayoutDrag(5, cell);  // editing off: nothing moves
  EXPECT_EQ(w.SlotOrder(), start);

  w.SetLayoutEditing(true);
  auto source = juce::Desktop::getInstance().getMainMouseSource();
  const auto now = juce::Time::getCurrentTime();
  // The cell centre is in the parent's coordinates, while the MouseEvent needs a position relative
  // to the dragged slider.
  const auto at = dragged.getLocalPoint(dragged.getParentComponent(), cell).toFloat();
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  // Calling mouseDrag on the slider, rather than LayoutDrag, shows that the slider's own drag
  // handler reorders the grid.
  dragged.mouseDrag(juce::MouseEvent(source, at, left, juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, &dragged, &dragged, now, {}, now, 1,
                                     true));
  const std::array<int, 12> moved{0, 1, 2, 3, 4, 11, 6, 7, 8, 9, 10, 5};
  EXPECT_EQ(w.SlotOrder(), moved);

  // Outside the grid nothing moves.
  w.LayoutDrag(6, {-5, -5});
  EXPECT_EQ(w.SlotOrder(), moved);
  // The order is kept when editing ends.
  w.SetLayoutEditing(false);
  // SetLayoutEditing(false) writes this text itself, without the window being closed.
  EXPECT_EQ(PreferencesDirectory().getChildFile("layout-v1.txt").loadFileAsString(),
            "0 1 2 3 4 11 6 7 8 9 10 5 ");
}

// While editing, the window's keyPressed hands Escape and Delete to the layout editor. With
// editing off, Escape keeps its window meaning and closes the inspector.
TEST_F(WindowCommandsTest, TheWindowsKeysReachTheLayoutEditorWhileEditing) {
  auto& w = Open();
  w.setVisible(true);  // as in a host's editor window: only visible elements can be selected
  w.ShowInspector(true);
  // Escape while editing ends editing and leaves the inspector open.
  w.SetLayoutEditing(true);
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(w.LayoutEditing());
  EXPECT_EQ(w.StatusText(), "LAYOUT LOCKED");
  EXPECT_TRUE(w.InspectorShown());

  // Delete removes the selected element from the layout, not anything of the sound. The keys
  // are shown, so the deck rises above the layout tools and the rail can be picked.
  test::Click(w.KeysButton());
  w.SetLayoutEditing(true);
  // SoundText is taken before the delete, so matching it afterwards shows the delete changed only
  // the layout.
  const std::string sound = SoundText();
  auto& editor = w.LayoutEditor();
  editor.SelectElement(&w.MorphSlider(), false, false, false);
  // The rail's caption is linked to it but hidden (the rail names A and B itself), and only
  // visible elements are picked: the rail goes alone.
  ASSERT_EQ(editor.selection.size(), 1u);
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
  // The deleted element is recorded in the editor's document, and the slider is hidden but still
  // exists.
  EXPECT_EQ(editor.document.deleted.size(), 1u);
  EXPECT_FALSE(w.MorphSlider().isVisible());
  EXPECT_EQ(SoundText(), sound);

  // With editing off, Escape is the window's own again: it closes the inspector.
  w.SetLayoutEditing(false);
  EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
  EXPECT_FALSE(w.InspectorShown());
}

// The overlay's hitTest is false while editing is off, so clicks reach the panels below; with
// editing on it claims the window centre. The loop requires every child placed after the editor to
// be always on top.
TEST_F(WindowCommandsTest, TheOverlayTakesTheMouseOnlyWhileEditing) {
  auto& w = Open();
  auto& editor = w.LayoutEditor();
  const auto centre = w.getLocalBounds().getCentre();
  EXPECT_FALSE(editor.hitTest(centre.x, centre.y));
  w.SetLayoutEditing(true);
  EXPECT_TRUE(editor.hitTest(centre.x, centre.y));
  // The overlay lies above every panel it arranges; only the tooltip window, which floats above
  // everything, may follow it.
  for (int i = w.getIndexOfChildComponent(&editor) + 1; i < w.getNumChildComponents(); ++i)
    EXPECT_TRUE(w.getChildComponent(i)->isAlwaysOnTop()) << w.getChildComponent(i)->getName();
}

// Selecting a performance layout ends editing. The index is clamped: 9 is stored as 5 and -4 as 0.
TEST_F(WindowCommandsTest, ChoosingAPerformanceLayoutEndsLayoutEditing) {
  auto& w = Open();
  w.SetLayoutEditing(true);
  w.SelectPerformanceLayout(9);
  EXPECT_FALSE(w.LayoutEditing());
  EXPECT_FALSE(w.LayoutEditor().editing);
  EXPECT_EQ(w.CaptureLayoutState()->getIntAttribute("presentation"), 5);
  w.SelectPerformanceLayout(-4);
  EXPECT_EQ(w.CaptureLayoutState()->getIntAttribute("presentation"), 0);
}

// CaptureLayoutState yields a Layout element with exactly a Workspace child and an Elements child.
// The Elements child equals the editor's own CaptureLayout, and the whole element passes
// LayoutPreset::Validate.
TEST_F(WindowCommandsTest, TheLayoutElementCarriesTheWorkspaceAndTheElementLayout) {
  auto& w = Open();
  auto layout = w.CaptureLayoutState();
  ASSERT_EQ(layout->getNumChildElements(), 2);
  EXPECT_EQ(layout->getChildElement(0)->getTagName(), "Workspace");
  EXPECT_EQ(layout->getChildElement(1)->getTagName(), "Elements");
  EXPECT_TRUE(
      layout->getChildElement(1)->isEquivalentTo(w.LayoutEditor().CaptureLayout().get(), false));
  EXPECT_NO_THROW(LayoutPreset::Validate(*layout));
  EXPECT_EQ(layout->getStringAttribute("mode"), "perform");

  // What is restored comes back in the next capture: a workspace section with a box, an element
  // adjustment and a label.
  auto* workspace = layout->getChildElement(0);
  // Each change is made to the captured XML before it is validated and restored: a rail width, a
  // box with next id 3, one label in the Items text, and an adjustment for the morph ribbon.
  workspace->setAttribute("rail", 200);
  workspace->getChildByName("Boxes")->setAttribute("next", 3);
  auto* box = workspace->getChildByName("Boxes")->createNewChildElement("Box");
  box->setAttribute("id", 2);
  box->setAttribute("x", 0.1);
  box->setAttribute("y", 0.2);
  box->setAttribute("w", 0.3);
  box->setAttribute("h", 0.4);
  box->createNewChildElement("Controls")->setAttribute("version", 4);
  auto* elements = layout->getChildElement(1);
  // Items carries a text body rather than attributes, so the old text is removed before the new
  // one is added.
  elements->getChildByName("Items")->deleteAllTextElements();
  elements->getChildByName("Items")->addTextElement(
      "VANTOREL_LAYOUT_ITEMS 1 2\nL \"root/layout-label-1\" \"root\" \"Intro\" 0.1 0.1 0.2 "
      "0.05\n");
  auto* adjustment = elements->createNewChildElement("Adjustment");
  adjustment->setAttribute("key", "root/morph-ribbon");
  adjustment->setAttribute("x", 0.25);
  adjustment->setAttribute("y", 0.0);
  adjustment->setAttribute("w", 1.5);
  adjustment->setAttribute("h", 1.0);
  adjustment->setAttribute("sourceRelative", 0);
  adjustment->setAttribute("compositionVersion", 0);
  ASSERT_NO_THROW(LayoutPreset::Validate(*layout));
  w.RestoreLayoutState(*layout);
  // A fresh capture after restore shows what the window actually applied.
  const auto restored = w.CaptureLayoutState();
  // The workspace applies the section and captures it afresh, in its own spelling.
  const auto* back = restored->getChildElement(0);
  EXPECT_EQ(back->getTagName(), "Workspace");
  EXPECT_EQ(back->getIntAttribute("rail"), 200);
  // wave was never set in the edited XML, so 224 comes from the workspace's own capture.
  EXPECT_EQ(back->getIntAttribute("wave"), 224);
  const auto* boxes = back->getChildByName("Boxes");
  ASSERT_NE(boxes, nullptr);
  EXPECT_EQ(boxes->getIntAttribute("next"), 3);
  ASSERT_EQ(boxes->getNumChildElements(), 1);
  const auto* restoredBox = boxes->getChildElement(0);
  EXPECT_EQ(restoredBox->getIntAttribute("id"), 2);
  EXPECT_NEAR(restoredBox->getDoubleAttribute("x"), 0.1, 1e-6);
  EXPECT_NEAR(restoredBox->getDoubleAttribute("h"), 0.4, 1e-6);
  // Controls and Workbench appear at workspace level in the recapture, although the edit added
  // neither there.
  EXPECT_NE(back->getChildByName("Controls"), nullptr);
  EXPECT_NE(back->getChildByName("Workbench"), nullptr);
  ASSERT_EQ(w.LayoutEditor().adjustments.size(), 1u);
  EXPECT_FLOAT_EQ(w.LayoutEditor().adjustments.begin()->second.w, 1.5f);
  ASSERT_EQ(w.LayoutEditor().document.labels.size(), 1u);
  EXPECT_EQ(w.LayoutEditor().document.labels.begin()->second.text, "Intro");

  // A layout without sections leaves no element adjustments behind.
  juce::XmlElement bare("Layout");
  w.RestoreLayoutState(bare);
  EXPECT_TRUE(w.LayoutEditor().adjustments.empty());
}

// For each mode, setting it posts a status for 90 ticks, updates the woven canvas at once, and
// stores the integer mode in visual-detail-v1.txt. The mode then survives reopening.
TEST_F(WindowCommandsTest, VisualDetailIsShownAndKept) {
  struct Case {
    VisualMode mode;
    const char* status;
  };
  const Case cases[] = {{kVisualReduced, "VISUAL DETAIL / REDUCED"},
                        {kVisualFull, "VISUAL DETAIL / FULL"},
                        {kVisualAutomatic, "VISUAL DETAIL / AUTO"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto& w = Open();
    w.SetVisualMode(c.mode);
    EXPECT_EQ(w.StatusText(), c.status);
    EXPECT_EQ(w.StatusTicks(), 90);
    EXPECT_EQ(w.Visuals().mode, c.mode);
    // The woven canvas draws with the chosen detail at once, not only after the next visible tick.
    EXPECT_EQ(w.Workspace().wovenCanvas.reducedVisuals, c.mode == kVisualReduced);
    EXPECT_EQ(PreferencesDirectory().getChildFile("visual-detail-v1.txt").loadFileAsString(),
              juce::String(static_cast<int>(c.mode)));
    window.reset();
    auto& reopened = Open();
    EXPECT_EQ(reopened.Visuals().mode, c.mode);
    EXPECT_EQ(reopened.Workspace().wovenCanvas.reducedVisuals, c.mode == kVisualReduced);
  }
  // A garbled or out-of-range file reads as the nearest mode.
  for (const auto& [text, mode] : {std::pair<const char*, int>{"7", 2}, {"x", 0}, {"-3", 0}}) {
    // The file is rewritten directly before each reopen, so the read path alone decides the mode:
    // "7" becomes 2, while "x" and "-3" become 0.
    PreferencesDirectory().getChildFile("visual-detail-v1.txt").replaceWithText(text);
    window.reset();
    EXPECT_EQ(Open().Visuals().mode, mode) << text;
  }
}

}  // namespace
}  // namespace vantorel::desktop

namespace vantorel::desktop {
namespace {

// LayoutPreset::Read is called first on the broken file to obtain the validator's message.
// Dropping the same file must show that message for 180 ticks, leave the sizes and the undo
// history unchanged, and keep the file's name out of layout-file-v1.txt.
TEST_F(WindowCommandsTest, InvalidLayoutFileShowsTheValidatorsMessageAndChangesNothing) {
  auto& w = Open();
  const auto sizes = w.Sizes();
  const auto entries = w.Session().undo.entries.size();
  const juce::File file = File("Broken.vantorel-layout");
  file.replaceWithText("<VantorelLayout version=\"1\"/>");
  std::string message;
  try {
    LayoutPreset::Read(file);
  } catch (const std::exception& error) {
    message = error.what();
  }
  ASSERT_FALSE(message.empty());
  w.filesDropped({file.getFullPathName()}, 0, 0);
  EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOAD ERROR / ") + message);
  EXPECT_EQ(w.StatusTicks(), 180);
  EXPECT_EQ(w.Sizes().keyHeight, sizes.keyHeight);
  EXPECT_EQ(w.Session().undo.entries.size(), entries);
  EXPECT_FALSE(PreferencesDirectory()
                   .getChildFile("layout-file-v1.txt")
                   .loadFileAsString()
                   .contains("Broken"));
}

}  // namespace
}  // namespace vantorel::desktop
