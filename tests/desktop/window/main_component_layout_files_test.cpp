// Layout files and the layout menu through the main window with the real processor: files are
// chosen by scripted dialogs in a temporary folder, preferences live in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/heavy_layouts.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/window/window_commands_support.h"
#include "dsp/control_catalogue.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

// The window's whole layout as text, to compare arrangements exactly.
juce::String LayoutText(MainComponent& window) {
  return window.CaptureLayoutState()->toString(juce::XmlElement::TextFormat().singleLine());
}

juce::StringArray RememberedNames() {
  juce::StringArray names;
  for (const auto& file : UserPresets::Locations("Layouts")) names.add(file.getFileName());
  return names;
}

class LayoutFilesTest : public WindowCommandsTest {
 protected:
  // Gives the window an arrangement of its own: sizes, slot order, one moved element and a label.
  void Arrange(MainComponent& w, int keyHeight) {
    auto layout = w.CaptureLayoutState();
    layout->setAttribute("keyHeight", keyHeight);
    layout->setAttribute("browser", 300);
    layout->setAttribute("inspector", 150);
    layout->setAttribute("order", "3 1 2 0 4 5 6 7 8 9 10 11 ");
    w.RestoreLayoutState(*layout);
    auto& editor = w.LayoutEditor();
    editor.adjustments["root/morph-ribbon"] = {0.05f, -0.01f, 1.25f, 1.0f, false, 0};
    ASSERT_NE(editor.AddLabel("Stage notes"), nullptr);
  }
  void Save(const juce::File& chosen, bool copy = false) {
    dialogs->files = {chosen};
    window->SaveLayoutFile(copy);
  }
  void Load(const juce::File& file) {
    dialogs->files = {file};
    window->LoadLayoutFile();
  }
  std::string LastUndoLabel() const {
    const auto& undo = window->Session().undo;
    return undo.entries.empty() ? std::string() : undo.entries[undo.cursor].label;
  }
};

TEST(LayoutFileProposal, FollowsTheCurrentFileOrTheDocumentsFolder) {
  const juce::File folder = juce::File::createTempFile("vantorel-proposals");
  folder.createDirectory();
  const juce::File documents = folder.getChildFile("Documents");
  const juce::File stages = folder.getChildFile("Stages");
  documents.createDirectory();
  stages.createDirectory();
  const juce::File current = stages.getChildFile("Live Set.vantorel-layout");
  current.replaceWithText("x");

  struct Case {
    juce::File current;
    bool copy;
    const char* existing;  // a file already in the proposed folder, or nullptr
    juce::File expected;
  };
  const Case cases[] = {
      {juce::File(), false, nullptr, documents.getChildFile("My Layout.vantorel-layout")},
      {juce::File(), false, "My Layout.vantorel-layout",
       documents.getChildFile("My Layout (2).vantorel-layout")},
      {juce::File(), true, nullptr, documents.getChildFile("My Layout Copy.vantorel-layout")},
      {current, true, nullptr, stages.getChildFile("Live Set Copy.vantorel-layout")},
      {current, true, "Live Set Copy.vantorel-layout",
       stages.getChildFile("Live Set Copy (2).vantorel-layout")},
      {current, false, nullptr, stages.getChildFile("Live Set (2).vantorel-layout")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.getFullPathName());
    const juce::File target = c.current == juce::File() ? documents : stages;
    if (c.existing != nullptr) target.getChildFile(c.existing).replaceWithText("x");
    EXPECT_EQ(ProposedLayoutFile(c.current, c.copy, documents).getFullPathName(),
              c.expected.getFullPathName());
    if (c.existing != nullptr) target.getChildFile(c.existing).deleteFile();
  }
  folder.deleteRecursively();
}

// ---- save and open ------------------------------------------------------------------------------

TEST_F(LayoutFilesTest, ASavedLayoutOpensBackEqual) {
  auto& w = Open();
  Arrange(w, 240);
  const juce::String arranged = LayoutText(w);

  // Typed without its extension: the layout extension is added.
  Save(File("Stage"));
  const juce::File file = File("Stage.vantorel-layout");
  ASSERT_TRUE(file.existsAsFile());
  EXPECT_EQ(w.StatusText(), "LAYOUT SAVED / Stage");
  EXPECT_EQ(w.StatusTicks(), 180);
  EXPECT_EQ(w.LayoutFile(), file);
  EXPECT_EQ(RememberedNames(), juce::StringArray({"Stage.vantorel-layout"}));
  ASSERT_EQ(dialogs->choices.size(), 1u);
  EXPECT_EQ(dialogs->choices[0].title, "Save Vantorel layout");
  EXPECT_EQ(dialogs->choices[0].pattern, "*.vantorel-layout");
  EXPECT_TRUE(dialogs->choices[0].save);
  EXPECT_EQ(PreferencesDirectory().getChildFile("layout-file-v1.txt").loadFileAsString(),
            file.getFullPathName());

  w.ResetLayoutSizes();
  Arrange(w, 400);
  ASSERT_NE(LayoutText(w), arranged);

  Load(file);
  EXPECT_EQ(w.StatusText(), "LAYOUT LOADED / Stage");
  EXPECT_EQ(w.StatusTicks(), 120);
  EXPECT_EQ(LayoutText(w), arranged);
  EXPECT_EQ(w.Sizes().keyHeight, 240);
  EXPECT_EQ(w.SlotOrder()[0], 3);
  EXPECT_EQ(w.LayoutEditor().document.labels.size(), 1u);
  ASSERT_EQ(dialogs->choices.size(), 2u);
  EXPECT_EQ(dialogs->choices[1].title, "Load Vantorel layout");
  EXPECT_EQ(dialogs->choices[1].initialFile, file);
  EXPECT_FALSE(dialogs->choices[1].save);
}

TEST_F(LayoutFilesTest, AFileThatFailsToReadShowsTheReadersMessageAndChangesNothing) {
  auto& w = Open();
  Arrange(w, 220);
  w.CommitUndoCapture();
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"Garbage", "not xml at all", "This is not a Vantorel layout file"},
      {"Future", "<VantorelLayout version=\"2\"><Layout/></VantorelLayout>",
       "Unsupported layout version"},
      {"Tiny",
       "<VantorelLayout version=\"1\"><Layout keyHeight=\"20\" browser=\"258\" inspector=\"136\" "
       "order=\"0 1 2 3 4 5 6 7 8 9 10 11\"><Workspace/><Elements/></Layout></VantorelLayout>",
       "Invalid layout dimensions"},
      {"Missing", nullptr, "Layout file is missing or too large"},
  };
  const juce::String before = LayoutText(w);
  const auto entries = w.Session().undo.entries.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const juce::File file = File(c.name).withFileExtension(".vantorel-layout");
    if (c.text != nullptr) file.replaceWithText(c.text);
    Load(file);
    Tick();
    EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOAD ERROR / ") + c.message);
    EXPECT_EQ(w.StatusTicks(), 179);
    EXPECT_EQ(LayoutText(w), before);
    EXPECT_EQ(w.LayoutFile(), juce::File());
    EXPECT_EQ(w.Session().undo.entries.size(), entries);
    EXPECT_TRUE(RememberedNames().isEmpty());
  }
}

TEST_F(LayoutFilesTest, TheLayoutsViewComesFromTheFile) {
  auto& w = Open();
  struct Case {
    int presentation;
    const char* mode;
  };
  const Case cases[] = {{4, "perform"}, {0, "design"}, {1, "perform"}, {2, "design"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + juce::String(c.presentation));
    auto layout = w.CaptureLayoutState();
    layout->setAttribute("presentation", c.presentation);
    layout->setAttribute("mode", c.mode);
    const juce::File file = File("View.vantorel-layout");
    LayoutPreset::Write(file, *layout);
    w.ApplyLayoutFile(file);
    const auto applied = w.CaptureLayoutState();
    EXPECT_EQ(applied->getIntAttribute("presentation"), c.presentation);
    EXPECT_EQ(applied->getStringAttribute("mode"), c.mode);
  }
}

// ---- guards and failed writes -------------------------------------------------------------------

TEST_F(LayoutFilesTest, ANameTypedWithoutTheExtensionNeverReplacesTheFileOfThatName) {
  auto& w = Open();
  const juce::File existing = File("Stage.vantorel-layout");
  existing.replaceWithText("kept");
  for (const char* typed : {"Stage", "Stage.txt"}) {
    SCOPED_TRACE(typed);
    Save(File(typed));
    EXPECT_EQ(w.StatusText(),
              "LAYOUT SAVE ERROR / Choose the .vantorel-layout filename to confirm replacement");
    EXPECT_EQ(w.StatusTicks(), 180);
    EXPECT_EQ(existing.loadFileAsString(), "kept");
    EXPECT_FALSE(File(typed).exists());
    EXPECT_EQ(w.LayoutFile(), juce::File());
    EXPECT_TRUE(RememberedNames().isEmpty());
  }
  // Chosen with its extension, the chooser's own question covered it: it is replaced.
  Save(existing);
  EXPECT_EQ(w.StatusText(), "LAYOUT SAVED / Stage");
  EXPECT_NO_THROW(LayoutPreset::Read(existing));
}

// The file is what the musician asked for; the remembered-files list is a convenience. A list
// that cannot be written must not make a written file look lost.
TEST_F(LayoutFilesTest, AListThatCannotBeUpdatedDoesNotTurnASaveIntoAnError) {
  auto& w = Open();
  Arrange(w, 240);
  // A folder where the list file should be: the list cannot be written.
  const juce::File list = UserPresets::Folder("Layouts").getChildFile(kPresetLocationsFileName);
  ASSERT_TRUE(list.createDirectory());
  ASSERT_THROW(UserPresets::Remember("Layouts", File("Probe.vantorel-layout")), std::runtime_error);

  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    const juce::File file = File(copy ? "Stage Copy.vantorel-layout" : "Stage.vantorel-layout");
    Save(file, copy);
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(w.StatusText(),
              juce::String(copy ? "EDITING COPY / Stage Copy / SAVE LAYOUT TO KEEP YOUR EDITS"
                                : "LAYOUT SAVED / Stage") +
                  " / NOT ADDED TO MY LAYOUTS / Could not update preset list");
    EXPECT_EQ(w.StatusTicks(), 180);
    EXPECT_EQ(w.LayoutFile(), file);
    EXPECT_EQ(w.LayoutEditing(), copy);
    EXPECT_NO_THROW(LayoutPreset::Read(file));
  }
}

// A removed element whose key is too long to store once escaped cannot go into the file; the
// save says so rather than dropping it silently.
TEST_F(LayoutFilesTest, ASaveSaysWhenLayoutItemsWereTooLongToStore) {
  auto& w = Open();
  w.LayoutEditor().document.deleted["root/" + std::string(6000, '\x01')] = "Too long";
  w.LayoutEditor().document.deleted["root/morph-ribbon"] = "Morph ribbon";
  const juce::File file = File("Stage.vantorel-layout");
  Save(file);
  EXPECT_EQ(w.StatusText(),
            "LAYOUT SAVED / Stage / ITEMS TOO LONG TO STORE, SHORTENED OR LEFT OUT: 1");
  const auto stored = LayoutPreset::Read(file);
  const juce::String items = stored->getChildByName("Layout")
                                 ->getChildByName("Elements")
                                 ->getChildByName("Items")
                                 ->getAllSubText();
  EXPECT_TRUE(items.contains("root/morph-ribbon"));
  EXPECT_FALSE(items.contains("Too long"));
}

TEST_F(LayoutFilesTest, ACopyIsNeverWrittenOverItsSource) {
  auto& w = Open();
  Save(File("Stage.vantorel-layout"));
  const juce::File source = w.LayoutFile();
  const juce::String sourceText = source.loadFileAsString();
  const juce::File link = File("Link.vantorel-layout");
  ASSERT_TRUE(source.createSymbolicLink(link, true));
  Arrange(w, 300);

  for (const juce::File& chosen : {source, link}) {
    SCOPED_TRACE(chosen.getFileName());
    Save(chosen, true);
    EXPECT_EQ(w.StatusText(), "LAYOUT SAVE ERROR / Choose a different filename for the copy");
    EXPECT_EQ(source.loadFileAsString(), sourceText);
    EXPECT_FALSE(w.LayoutEditing());
    EXPECT_EQ(w.LayoutFile(), source);
  }
}

TEST_F(LayoutFilesTest, EditingACopyWritesItAndTurnsLayoutEditingOn) {
  auto& w = Open();
  Save(File("Stage.vantorel-layout"));
  dialogs->files = {};
  dialogs->choices.clear();
  w.SaveLayoutFile(true);  // cancelled: nothing happens
  ASSERT_EQ(dialogs->choices.size(), 1u);
  EXPECT_EQ(dialogs->choices[0].title, "Save a separate layout copy to edit");
  const juce::File proposed = dialogs->choices[0].initialFile;
  EXPECT_EQ(proposed, File("Stage Copy.vantorel-layout"));
  EXPECT_EQ(w.StatusText(), "LAYOUT SAVED / Stage");
  EXPECT_FALSE(w.LayoutEditing());

  Save(proposed, true);
  EXPECT_TRUE(proposed.existsAsFile());
  EXPECT_EQ(w.StatusText(), "EDITING COPY / Stage Copy / SAVE LAYOUT TO KEEP YOUR EDITS");
  EXPECT_EQ(w.StatusTicks(), 180);
  EXPECT_TRUE(w.LayoutEditing());
  EXPECT_EQ(w.LayoutFile(), proposed);
  EXPECT_EQ(RememberedNames(),
            juce::StringArray({"Stage Copy.vantorel-layout", "Stage.vantorel-layout"}));
}

// A disk that fills up mid-write (the file size limit stands in for it) keeps the old file.
TEST_F(LayoutFilesTest, AFailedWriteKeepsTheOldFile) {
  auto& w = Open();
  const juce::File file = File("Full.vantorel-layout");
  Save(file);
  const juce::String oldText = file.loadFileAsString();
  Arrange(w, 320);
  w.SaveLayoutPreferences();
  const juce::File saved = w.LayoutFile();
  w.LoadLayoutFile();  // cancelled chooser: nothing happens
  EXPECT_EQ(w.LayoutFile(), saved);

  ASSERT_NO_FATAL_FAILURE(test::WithFileSizeLimit(64, [&] { Save(file); }));

  EXPECT_EQ(file.loadFileAsString(), oldText);
  EXPECT_EQ(w.StatusText(), "LAYOUT SAVE ERROR / Could not write layout file");
  EXPECT_EQ(w.StatusTicks(), 180);
  EXPECT_TRUE(
      file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*.tmp").isEmpty());
}

// ---- undo of layout commands --------------------------------------------------------------------

TEST_F(LayoutFilesTest, LayoutCommandsAreUndoneUnderTheirOwnNames) {
  auto& w = Open();
  const juce::File stage = File("Stage.vantorel-layout");
  Arrange(w, 240);
  Save(stage);
  w.ResetLayoutSizes();
  w.CommitUndoCapture();
  const juce::String reset = LayoutText(w);

  struct Case {
    const char* label;
    std::function<void()> command;
  };
  const Case cases[] = {
      {"Save layout", [&] { Save(File("Other")); }},
      {"Edit layout copy", [&] { Save(File("Other Copy"), true); }},
      {"Load layout", [&] { Load(stage); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const juce::File fileBefore = w.LayoutFile();
    const juce::String layoutBefore = LayoutText(w);
    c.command();
    Tick();
    EXPECT_EQ(LastUndoLabel(), c.label);
    const juce::File fileAfter = w.LayoutFile();
    const juce::String layoutAfter = LayoutText(w);
    ASSERT_NE(fileAfter, fileBefore);

    w.UndoEdit(false);
    EXPECT_EQ(w.StatusText(), juce::String("UNDO / ") + c.label);
    EXPECT_EQ(w.LayoutFile(), fileBefore);
    EXPECT_EQ(LayoutText(w), layoutBefore);
    w.UndoEdit(true);
    EXPECT_EQ(w.StatusText(), juce::String("REDO / ") + c.label);
    EXPECT_EQ(w.LayoutFile(), fileAfter);
    EXPECT_EQ(LayoutText(w), layoutAfter);
    if (w.LayoutEditing()) w.SetLayoutEditing(false);
    w.CommitUndoCapture();
  }
  // The loaded file brought its own arrangement over the reset one.
  EXPECT_EQ(w.Sizes().keyHeight, 240);
  EXPECT_NE(LayoutText(w), reset);
}

TEST_F(LayoutFilesTest, AnEditInTheLayoutEditorIsOneUndoStep) {
  auto& w = Open();
  w.SetLayoutEditing(true);
  w.CommitUndoCapture();
  ASSERT_NE(w.LayoutEditor().AddLabel("Verse"), nullptr);
  Tick();
  EXPECT_EQ(LastUndoLabel(), "Layout edit");
  w.UndoEdit(false);
  EXPECT_TRUE(w.LayoutEditor().document.labels.empty());
  EXPECT_TRUE(w.LayoutEditor().labelViews.empty());
  w.UndoEdit(true);
  ASSERT_EQ(w.LayoutEditor().document.labels.size(), 1u);
  EXPECT_EQ(w.LayoutEditor().document.labels.begin()->second.text, "Verse");
}

// ---- the layout menu ----------------------------------------------------------------------------

struct MenuRow {
  enum Kind { Header, Separator, Item } kind;
  juce::String text;
  bool ticked = false;
};

std::vector<MenuRow> Rows(const juce::PopupMenu& menu) {
  std::vector<MenuRow> rows;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    const auto kind = item.isSectionHeader ? MenuRow::Header
                      : item.isSeparator   ? MenuRow::Separator
                                           : MenuRow::Item;
    if (kind == MenuRow::Item) {
      EXPECT_TRUE(item.isEnabled) << item.text;
    }
    rows.push_back({kind, item.text, item.isTicked});
  }
  return rows;
}

void ExpectRows(const std::vector<MenuRow>& actual, const std::vector<MenuRow>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_EQ(actual[i].text, expected[i].text);
    EXPECT_EQ(actual[i].ticked, expected[i].ticked);
  }
}

// Runs the action of the menu item with the text, as a click on it would.
void Choose(const juce::PopupMenu& menu, const juce::String& text) {
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    if (it.getItem().text == text) {
      ASSERT_TRUE(it.getItem().action != nullptr) << text;
      it.getItem().action();
      return;
    }
  FAIL() << "no item " << text;
}

// The menu with the built-in layouts ticked as given, the remembered files, and the editing tick.
std::vector<MenuRow> ExpectedMenu(int builtIn, const std::vector<MenuRow>& myLayouts,
                                  bool editing) {
  const char* names[] = {"Woven",
                         "Classic",
                         "Model",
                         "Heritage / slider panel",
                         "Heritage / dual oscillator",
                         "Heritage / signal flow"};
  std::vector<MenuRow> rows = {{MenuRow::Header, "LAYOUT PRESETS"}};
  for (int i = 0; i < 6; ++i) {
    if (i == 3) {
      rows.push_back({MenuRow::Separator, ""});
      rows.push_back({MenuRow::Header, "CLASSIC-INSPIRED LAYOUTS"});
    }
    rows.push_back({MenuRow::Item, names[i], i == builtIn});
  }
  if (!myLayouts.empty()) {
    rows.push_back({MenuRow::Separator, ""});
    rows.push_back({MenuRow::Header, "MY LAYOUTS"});
    rows.insert(rows.end(), myLayouts.begin(), myLayouts.end());
  }
  rows.push_back({MenuRow::Separator, ""});
  rows.push_back({MenuRow::Item, "Save as new layout preset..."});
  rows.push_back({MenuRow::Item, "Open layout preset..."});
  rows.push_back({MenuRow::Item, "Edit layout", editing});
  rows.push_back({MenuRow::Item, "Edit a copy..."});
  rows.push_back({MenuRow::Item, "Reset layout sizes"});
  return rows;
}

TEST_F(LayoutFilesTest, TheLayoutMenuListsItsItemsInOrderWithTheirTicks) {
  auto& w = Open();
  ExpectRows(Rows(w.MakeLayoutMenu()), ExpectedMenu(0, {}, false));

  Choose(w.MakeLayoutMenu(), "Heritage / dual oscillator");
  EXPECT_EQ(w.CaptureLayoutState()->getIntAttribute("presentation"), 4);
  ExpectRows(Rows(w.MakeLayoutMenu()), ExpectedMenu(4, {}, false));

  Choose(w.MakeLayoutMenu(), "Edit layout");
  EXPECT_TRUE(w.LayoutEditing());
  ExpectRows(Rows(w.MakeLayoutMenu()), ExpectedMenu(4, {}, true));
  Choose(w.MakeLayoutMenu(), "Edit layout");
  EXPECT_FALSE(w.LayoutEditing());

  // Two saved layouts: newest first, the current one ticked, no built-in layout ticked.
  Save(File("Alpha"));
  dialogs->files = {File("Beta")};
  Choose(w.MakeLayoutMenu(), "Save as new layout preset...");
  ExpectRows(
      Rows(w.MakeLayoutMenu()),
      ExpectedMenu(-1, {{MenuRow::Item, "Beta", true}, {MenuRow::Item, "Alpha", false}}, false));

  // A remembered file applies from the menu.
  Choose(w.MakeLayoutMenu(), "Alpha");
  EXPECT_EQ(w.LayoutFile(), File("Alpha.vantorel-layout"));
  EXPECT_EQ(w.StatusText(), "LAYOUT LOADED / Alpha");
  ExpectRows(
      Rows(w.MakeLayoutMenu()),
      ExpectedMenu(-1, {{MenuRow::Item, "Alpha", true}, {MenuRow::Item, "Beta", false}}, false));

  // A built-in layout drops the file.
  Choose(w.MakeLayoutMenu(), "Classic");
  EXPECT_EQ(w.LayoutFile(), juce::File());
  ExpectRows(
      Rows(w.MakeLayoutMenu()),
      ExpectedMenu(1, {{MenuRow::Item, "Alpha", false}, {MenuRow::Item, "Beta", false}}, false));
}

TEST_F(LayoutFilesTest, OpeningAndCopyingFromTheMenuUseTheirChoosers) {
  auto& w = Open();
  Save(File("Stage"));
  Arrange(w, 360);
  const juce::File stage = File("Stage.vantorel-layout");
  dialogs->files = {stage};
  Choose(w.MakeLayoutMenu(), "Open layout preset...");
  EXPECT_EQ(w.StatusText(), "LAYOUT LOADED / Stage");
  EXPECT_EQ(w.Sizes().keyHeight, 162);

  dialogs->files = {File("Stage Copy.vantorel-layout")};
  Choose(w.MakeLayoutMenu(), "Edit a copy...");
  EXPECT_TRUE(w.LayoutEditing());
  EXPECT_EQ(w.LayoutFile(), File("Stage Copy.vantorel-layout"));
}

TEST_F(LayoutFilesTest, ResettingTheSizesKeepsTheSlotOrderAndTheFile) {
  auto& w = Open();
  Save(File("Stage"));
  Arrange(w, 400);
  ASSERT_FALSE(w.LayoutEditor().adjustments.empty());
  Choose(w.MakeLayoutMenu(), "Reset layout sizes");
  EXPECT_EQ(w.Sizes().keyHeight, 162);
  EXPECT_EQ(w.Sizes().browserWidth, 258);
  EXPECT_EQ(w.Sizes().inspectorRowHeight, 136);
  EXPECT_EQ(w.SlotOrder()[0], 3);
  EXPECT_EQ(w.LayoutFile(), File("Stage.vantorel-layout"));
  EXPECT_TRUE(w.LayoutEditor().adjustments.empty());
  // User labels stay; only placements go.
  EXPECT_EQ(w.LayoutEditor().document.labels.size(), 1u);
  EXPECT_EQ(PreferencesDirectory().getChildFile("layout-sizes-v2.txt").loadFileAsString(),
            "162 258 136\n");
}

// ---- the numbers of a file ----------------------------------------------------------------------

// A file's numbers are applied as its check read them: a size spelt with an exponent is the
// number it spells, a number the window cannot hold refuses the file whole, and the lines of its
// labels and groups are applied as the items reader reads them; after any file the window's own
// next capture passes the check and saves.
TEST_F(LayoutFilesTest, EveryNumberOfAFileIsAppliedAsCheckedOrTheFileIsRefused) {
  auto& w = Open();
  Arrange(w, 220);
  using Edit = std::function<void(juce::XmlElement & layout)>;
  const auto set = [](const char* tag, const char* name, const char* value) -> Edit {
    return [=](juce::XmlElement& layout) {
      juce::XmlElement* element = &layout;
      if (tag != nullptr) element = layout.getChildByName(tag);
      element->setAttribute(name, value);
    };
  };
  const auto boxesOf = [](const juce::XmlElement& layout) {
    return layout.getChildByName("Workspace")->getChildByName("Boxes");
  };
  // The file's boxes become one box holding the given board.
  const auto oneBox = [&boxesOf](const char* controls) -> Edit {
    return [=](juce::XmlElement& layout) {
      auto* boxes = boxesOf(layout);
      boxes->deleteAllChildElements();
      boxes->setAttribute("next", 2);
      const juce::String box = juce::String(
                                   "<Box id=\"1\" name=\"B\" x=\"0.1\" y=\"0.1\" "
                                   "w=\"0.3\" h=\"0.3\">") +
                               controls + "</Box>";
      boxes->addChildElement(juce::parseXML(box).release());
    };
  };
  // The board's pinned controls become the given ones.
  const auto pinned = [](const char* controls) -> Edit {
    return [=](juce::XmlElement& layout) {
      auto* list = layout.getChildByName("Workspace")->getChildByName("Controls");
      list->deleteAllChildElementsWithTagName("Control");
      const auto parsed = juce::parseXML(juce::String("<Controls>") + controls + "</Controls>");
      for (auto* control : parsed->getChildIterator())
        list->addChildElement(new juce::XmlElement(*control));
    };
  };
  // The items text gets the given line after its own.
  const auto itemLine = [](const char* line) -> Edit {
    return [=](juce::XmlElement& layout) {
      auto* items = layout.getChildByName("Elements")->getChildByName("Items");
      const juce::String text = items->getAllSubText() + line + "\n";
      items->deleteAllTextElements();
      items->addTextElement(text);
    };
  };
  // The items text's header carries the given label number.
  const auto itemsNext = [](const char* next) -> Edit {
    return [=](juce::XmlElement& layout) {
      auto* items = layout.getChildByName("Elements")->getChildByName("Items");
      const juce::String text = items->getAllSubText();
      const juce::String rest = text.fromFirstOccurrenceOf("\n", true, false);
      items->deleteAllTextElements();
      items->addTextElement(juce::String("VANTOREL_LAYOUT_ITEMS 1 ") + next + rest);
    };
  };
  const auto workbenchSize = [](const char* key) -> Edit {
    return [=](juce::XmlElement& layout) {
      auto* workbench = layout.getChildByName("Workspace")->getChildByName("Workbench");
      auto* size = workbench->createNewChildElement("Size");
      size->setAttribute("key", key);
      size->setAttribute("w", 300);
      size->setAttribute("h", 200);
    };
  };
  using Expect = std::function<void(MainComponent & window, const juce::XmlElement& capture)>;
  const auto pinnedIds = [](std::vector<int> ids) -> Expect {
    return [=](MainComponent&, const juce::XmlElement& capture) {
      std::vector<int> seen;
      const auto* list = capture.getChildByName("Workspace")->getChildByName("Controls");
      for (const auto* control : list->getChildWithTagNameIterator("Control"))
        seen.push_back(control->getIntAttribute("id"));
      EXPECT_EQ(seen, ids);
    };
  };
  const auto labels = [](std::size_t count) -> Expect {
    return [=](MainComponent& window, const juce::XmlElement&) {
      EXPECT_EQ(window.LayoutEditor().document.labels.size(), count);
    };
  };
  const auto labelWidth = [](const char* key, float width) -> Expect {
    return [=](MainComponent& window, const juce::XmlElement&) {
      const auto& stored = window.LayoutEditor().document.labels;
      ASSERT_TRUE(stored.contains(key));
      EXPECT_EQ(stored.at(key).width, width);
    };
  };
  const auto labelHeight = [](const char* key, float height) -> Expect {
    return [=](MainComponent& window, const juce::XmlElement&) {
      const auto& stored = window.LayoutEditor().document.labels;
      ASSERT_TRUE(stored.contains(key));
      EXPECT_EQ(stored.at(key).height, height);
    };
  };
  const auto nextLabel = [](std::uint32_t next) -> Expect {
    return [=](MainComponent& window, const juce::XmlElement&) {
      EXPECT_EQ(window.LayoutEditor().document.nextLabel, next);
    };
  };
  struct Case {
    const char* name;
    Edit edit;
    const char* message;  // nullptr: applied
    LayoutSizes sizes;    // the window's after the file
    int boxes;            // in the window's next capture
    Expect expect = {};   // what else the window shows after the file
  };
  const LayoutSizes arranged{220, 300, 150};
  const Case cases[] = {
      {"Exponent key", set(nullptr, "keyHeight", "1.6e2"), nullptr, {160, 300, 150}, 0},
      {"Huge key", set(nullptr, "keyHeight", "2147483647e-7"), "Invalid layout dimensions",
       arranged, 0},
      {"Huge inspector", set(nullptr, "inspector", "2999999999e-7"), "Invalid layout dimensions",
       arranged, 0},
      {"Small browser", set(nullptr, "browser", "0.0002e6"), nullptr, {220, 200, 150}, 0},
      {"Fraction key", set(nullptr, "keyHeight", "160.5"), "Invalid layout dimensions", arranged,
       0},
      {"Least wave", set("Workspace", "wave", "-2147483648"), "Invalid layout dimensions", arranged,
       0},
      // A slot the board cannot key a dial with would be checked and then dropped.
      {"Least slot", pinned("<Control id=\"7\" w=\"128\" h=\"148\" layoutSlot=\"-2147483648\"/>"),
       "Invalid layout dimensions", arranged, 0},
      {"Greatest slot", pinned("<Control id=\"7\" w=\"128\" h=\"148\" layoutSlot=\"2147483647\"/>"),
       "Invalid layout dimensions", arranged, 0},
      {"Slot with text", pinned("<Control id=\"7\" w=\"128\" h=\"148\" layoutSlot=\"3x\"/>"),
       "Invalid layout dimensions", arranged, 0},
      // A control id is the one whole number its text denotes, never its leading digits.
      {"Signed id", pinned("<Control id=\"+5\" w=\"128\" h=\"148\"/>"), nullptr, arranged, 0,
       pinnedIds({5})},
      {"Exponent id ten", pinned("<Control id=\"1e1\" w=\"128\" h=\"148\"/>"), nullptr, arranged, 0,
       pinnedIds({10})},
      {"Exponent id", pinned("<Control id=\"1.9e2\" w=\"128\" h=\"148\"/>"), nullptr, arranged, 0,
       pinnedIds({190})},
      {"Exponent id beyond the catalogue", pinned("<Control id=\"2.3e2\" w=\"128\" h=\"148\"/>"),
       "Invalid or duplicate control", arranged, 0},
      {"Id with text", pinned("<Control id=\"5x\" w=\"128\" h=\"148\"/>"),
       "Invalid or duplicate control", arranged, 0},
      {"Signed and plain id alike",
       pinned("<Control id=\"5\" w=\"128\" h=\"148\"/><Control id=\"+5\" w=\"128\" "
              "h=\"148\"/>"),
       "Invalid or duplicate control", arranged, 0},
      // The workbench never keeps a layer-0 size outside its effect groups.
      {"Subtractive size", workbenchSize("0/osc"), "Invalid source layout entry", arranged, 0},
      {"Effect size", workbenchSize("0/fx-delay"), nullptr, arranged, 0},
      // Only the header of the labels and groups is checked; the lines are applied as the items
      // reader reads them: a label clamped into its parent, a line it cannot use skipped.
      {"Label of no size", itemLine("L \"root/layout-label-9\" \"root\" \"N\" 0.1 0.1 nan 0.2"),
       nullptr, arranged, 0, labels(1)},
      {"Label beyond every size",
       itemLine("L \"root/layout-label-9\" \"root\" \"N\" 0.1 0.1 1e400 0.2"), nullptr, arranged, 0,
       labels(1)},
      {"Label past its parent", itemLine("L \"root/layout-label-9\" \"root\" \"N\" 0.1 0.1 2 0.2"),
       nullptr, arranged, 0, labelWidth("root/layout-label-9", 1.0f)},
      {"Label below the smallest size",
       itemLine("L \"root/layout-label-9\" \"root\" \"N\" 0.1 0.1 0.2 0.0099"), nullptr, arranged,
       0, labelHeight("root/layout-label-9", 0.01f)},
      {"Label with text after it",
       itemLine("L \"root/layout-label-9\" \"root\" \"N\" 0.1 0.1 0.2 0.2 7"), nullptr, arranged, 0,
       labels(2)},
      {"Group with a signed count", itemLine("G -2 \"a\" \"b\""), nullptr, arranged, 0, labels(1)},
      {"Unknown item", itemLine("Q \"a\""), nullptr, arranged, 0, labels(1)},
      {"Exponent label", itemLine("L \"root/layout-label-9\" \"root\" \"N\" 1e-1 +0.1 2e-1 0.2"),
       nullptr, arranged, 0, labels(2)},
      // The header's label number is read strictly: a negative one never wraps.
      {"Next label zero", itemsNext("0"), "Invalid labels and groups", arranged, 0},
      {"Next label below zero", itemsNext("-1"), "Invalid labels and groups", arranged, 0},
      {"Next label wrapping to one", itemsNext("-4294967295"), "Invalid labels and groups",
       arranged, 0},
      {"Next label beyond the most", itemsNext("1000001"), nullptr, arranged, 0,
       nextLabel(1000000)},
      {"Least box version",
       oneBox("<Controls version=\"-2147483648\"><Control id=\"7\" w=\"128\" "
              "h=\"148\"/></Controls>"),
       nullptr, arranged, 1},
      {"Box with a rack",
       oneBox("<Controls version=\"4\"><Control id=\"7\" w=\"128\" h=\"148\"/><Rack "
              "name=\"FM\" expanded=\"1\"/></Controls>"),
       nullptr, arranged, 1},
  };
  // Each file is the arrangement as saved with one change, tried on that arrangement.
  const auto saved = LayoutPreset::Document(*w.CaptureLayoutState(), "Base");
  ASSERT_EQ(boxesOf(*saved->getChildByName("Layout"))->getNumChildElements(), 0);
  const juce::File base = File("Base.vantorel-layout");
  ASSERT_TRUE(base.replaceWithText(saved->toString()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.ApplyLayoutFile(base);
    ASSERT_EQ(w.StatusText(), "LAYOUT LOADED / Base");
    const juce::String before = LayoutText(w);
    juce::XmlElement document(*saved);
    c.edit(*document.getChildByName("Layout"));
    const juce::File file = File(c.name).withFileExtension(".vantorel-layout");
    ASSERT_TRUE(file.replaceWithText(document.toString()));
    w.ApplyLayoutFile(file);
    if (c.message != nullptr) {
      EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOAD ERROR / ") + c.message);
      EXPECT_EQ(LayoutText(w), before);
      EXPECT_EQ(w.LayoutFile(), base);
    } else {
      EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOADED / ") + c.name);
      EXPECT_EQ(w.LayoutFile(), file);
    }
    EXPECT_EQ(w.Sizes().keyHeight, c.sizes.keyHeight);
    EXPECT_EQ(w.Sizes().browserWidth, c.sizes.browserWidth);
    EXPECT_EQ(w.Sizes().inspectorRowHeight, c.sizes.inspectorRowHeight);
    const auto capture = w.CaptureLayoutState();
    EXPECT_NO_THROW(LayoutPreset::Validate(*capture));
    EXPECT_EQ(boxesOf(*capture)->getNumChildElements(), c.boxes);
    if (c.expect) c.expect(w, *capture);
    Save(File((juce::String(c.name) + " again").toRawUTF8()));
    EXPECT_EQ(w.StatusText(), juce::String("LAYOUT SAVED / ") + c.name + " again");
  }
}

// ---- labels the editor places
// --------------------------------------------------------------------

// A new label is 36 px high in its parent; in a parent taller than 3,600 px (the workspace of a
// very tall window, the board after ADD ALL CONTROLS in a narrow one) that is below the smallest
// height a stored label keeps. The layout still saves, and a fresh window loads the label back at
// that smallest height.
TEST_F(LayoutFilesTest, ALabelInAVeryTallParentSavesAndLoadsBackAtTheSmallestHeight) {
  auto& w = Open();
  w.setSize(1280, 4000);
  Tick(2);
  ASSERT_GT(w.Workspace().getHeight(), 3600);
  auto& editor = w.LayoutEditor();
  ASSERT_NE(editor.AddLabel("Tall"), nullptr);
  ASSERT_EQ(editor.document.labels.size(), 1u);
  const auto [key, placed] = *editor.document.labels.begin();
  EXPECT_LT(placed.height, 0.01f);

  Save(File("Tall"));
  ASSERT_EQ(w.StatusText(), "LAYOUT SAVED / Tall");
  const juce::File file = File("Tall.vantorel-layout");
  ASSERT_TRUE(file.existsAsFile());

  window.reset();
  auto& fresh = Open();
  fresh.setSize(1280, 800);
  Load(file);
  EXPECT_EQ(fresh.StatusText(), "LAYOUT LOADED / Tall");
  const auto& loaded = fresh.LayoutEditor().document.labels;
  ASSERT_EQ(loaded.count(key), 1u);
  EXPECT_EQ(loaded.at(key).height, 0.01f);
  EXPECT_EQ(loaded.at(key).width, placed.width);
  EXPECT_EQ(loaded.at(key).text, "Tall");
}

// ---- the heaviest files -------------------------------------------------------------------------

// What the boxes of a captured layout hold, box by box.
std::vector<int> BoxEntryCounts(const juce::XmlElement& layout) {
  std::vector<int> counts;
  for (const auto* box :
       layout.getChildByName("Workspace")->getChildByName("Boxes")->getChildIterator())
    counts.push_back(box->getChildByName("Controls")->getNumChildElements());
  return counts;
}

// The heaviest a layout may be is applied whole, and the heaviest hostile files are refused at
// once: every box holding every control beside a full board and full workbench and element
// lists, and 4 MiB of text runs between elements or of attributes. How fast the heavy files are
// applied is measured by the editor benchmarks (BM_ApplyHeaviestLayout), not timed here, where
// the machine may be busy with other tests.
TEST_F(LayoutFilesTest, TheHeaviestFilesAreAppliedOrRefusedInTime) {
  auto& w = Open();
  w.setSize(1600, 1000);
  Arrange(w, 220);
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // nullptr: applied
    std::vector<int> boxEntries;
  };
  // A file may name every id up to 225; the ids the catalogue leaves free build nothing.
  int described = 0;
  for (int id = 0; id < 226; ++id)
    if (dsp::DescriptorFor(static_cast<dsp::ControlId>(id)) != nullptr) ++described;
  const Case cases[] = {
      {"Heaviest", test::LayoutFileOf(test::HeaviestContents()), nullptr,
       std::vector<int>(64, described + 128)},
      {"Plausible", test::LayoutFileOf(test::PlausibleContents()), nullptr,
       std::vector<int>(30, 9)},
      {"Text runs", test::TextRunsFile(), "Invalid layout contents", {}},
      {"Attributes", test::AttributesFile(), "Invalid layout contents", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const juce::File file = File(c.name).withFileExtension(".vantorel-layout");
    ASSERT_TRUE(file.replaceWithData(c.text.data(), c.text.size()));
    const juce::String before = LayoutText(w);
    const juce::File beforeFile = w.LayoutFile();
    const auto start = std::chrono::steady_clock::now();
    w.ApplyLayoutFile(file);
    const auto took = std::chrono::steady_clock::now() - start;
    if (c.message != nullptr) {
      // A refusal reads no further than the first fault; far above what it takes, so a busy
      // machine passes, and far below reading all of it element by element.
      EXPECT_LT(took, std::chrono::seconds(4));
      EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOAD ERROR / ") + c.message);
      EXPECT_EQ(LayoutText(w), before);
      EXPECT_EQ(w.LayoutFile(), beforeFile);
      continue;
    }
    EXPECT_EQ(w.StatusText(), juce::String("LAYOUT LOADED / ") + c.name);
    EXPECT_EQ(BoxEntryCounts(*w.CaptureLayoutState()), c.boxEntries);
  }
}

// Every control a box's picker offers, chosen one after another as a musician would; the count
// chosen.
int PickEveryOfferedControl(PerformanceBoard& board) {
  int picked = 0;
  for (const BoardMenuEntry& group : board.PickerEntries(false)) {
    if (group.kind != BoardMenuEntry::Kind::Submenu || group.text == board_text::kNewMacroMenu)
      continue;
    for (const BoardMenuEntry& item : group.children)
      if (item.kind == BoardMenuEntry::Kind::Item && item.enabled) {
        board.HandlePickerResult(item.id);
        ++picked;
      }
  }
  return picked;
}

// The boxes as the window shows them: id, name, place and each control's id and size in order.
std::string BoxesShown(const PerformanceBoxes& boxes) {
  juce::String text;
  for (const auto& box : boxes.Boxes()) {
    text << box->id << " " << box->name << " " << box->fraction.toString() << ":";
    for (const auto& control : box->board.Controls())
      text << " " << static_cast<int>(control->tile.id) << "/" << control->width << "x"
           << control->height;
    text << "\n";
  }
  return text.toStdString();
}

// Two boxes given every control the picker offers hold far more controls together than any one
// list may: the layout saves, and a fresh window loads it back with the same boxes.
TEST_F(LayoutFilesTest, BoxesOfEveryOfferedControlSaveAndLoadBackTheSame) {
  auto& w = Open();
  w.setSize(1600, 1000);
  int picked = 0;
  for (const char* name : {"LEFT", "RIGHT"}) {
    PerformanceBoxes::Box* box = w.Boxes().AddBox(name);
    ASSERT_NE(box, nullptr);
    picked += PickEveryOfferedControl(box->board);
  }
  // More than a list's 354 entries and the 256 a bound on all boxes together once allowed.
  ASSERT_GT(picked, 354);
  // A control made smaller in arrange mode keeps its size through the file.
  auto& resizedControl = *w.Boxes().Boxes()[1]->board.Controls()[5];
  resizedControl.width = 100;
  resizedControl.height = 120;
  const std::string shown = BoxesShown(w.Boxes());
  ASSERT_EQ(static_cast<int>(std::count(shown.begin(), shown.end(), '/')), picked);

  Save(File("Every control"));
  ASSERT_EQ(w.StatusText(), "LAYOUT SAVED / Every control");
  // The boxes go before the window closes, so the fresh window starts from none of them.
  w.Boxes().RestoreLayout(juce::XmlElement("Boxes"));
  ASSERT_TRUE(w.Boxes().Boxes().empty());

  auto& fresh = Open();
  fresh.setSize(1600, 1000);
  ASSERT_TRUE(fresh.Boxes().Boxes().empty());
  Load(File("Every control.vantorel-layout"));
  EXPECT_EQ(fresh.StatusText(), "LAYOUT LOADED / Every control");
  EXPECT_EQ(BoxesShown(fresh.Boxes()), shown);
}

}  // namespace
}  // namespace vantorel::desktop
