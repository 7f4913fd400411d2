/*
 * Checks user expression presets end to end: UserPresets writes and reads preset files under a
 * per-kind folder, and ExpressionWindow lists them in its preset box after the built-ins and loads
 * or saves them. The fixture points the preferences directory at a temporary folder and deletes it
 * afterwards. Tests cover listing order and loading, broken and unreadable files, path-like names,
 * and saving through the name prompt.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/modulation/expression_window.h"
#include "desktop/synthetic_events.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kKind = user_presets_text::kExpressionsKind;

class ExpressionPresetsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the GUI initialiser, then the temp location, then the
  // override, then the window. So the window is built only after preferences point at the temp
  // folder.
  ExpressionPresetsTest()
      : preferences_(juce::File::createTempFile("vantorel-expression-presets")),
        override_(preferences_) {}
  ~ExpressionPresetsTest() override { preferences_.deleteRecursively(); }

  // Returns the id of the first item with that text, or 0 when none matches; JUCE combo items
  // never use id 0.
  int ItemIdWithText(const juce::String& text) {
    for (int i = 0; i < window.Presets().getNumItems(); ++i)
      if (window.Presets().getItemText(i) == text) return window.Presets().getItemId(i);
    return 0;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File preferences_;
  ScopedPreferencesDirectoryOverride override_;
  ExpressionWindow window;
  dsp::Patch patch;
};

TEST_F(ExpressionPresetsTest, SavedPresetsAreListedAfterTheBuiltInsAndLoadIntoTheDraft) {
  window.Open(patch, dsp::ControlId{9}, nullptr, -1);
  // Before any user presets are written, the list holds only the built-ins and the save item.
  EXPECT_EQ(window.Presets().getNumItems(), 14);  // 13 built-ins and the save item
  UserPresets::Write(kKind, "My expression", "rampUp(1,bars(1))");
  UserPresets::Write(kKind, "Alpha", "x * 0.25");
  window.ReloadExpressionPresets();
  ASSERT_EQ(window.UserPresetFiles().size(), 2);
  // The store's sorted order decides the ids.
  EXPECT_EQ(ItemIdWithText("My preset / Alpha"), kUserPresetItemBase);
  EXPECT_EQ(ItemIdWithText("My preset / My expression"), kUserPresetItemBase + 1);
  EXPECT_EQ(window.Presets().getItemId(window.Presets().getNumItems() - 1), kSavePresetItem);

  // Choosing a user preset loads its text into the draft, compiles it, and puts the box back to no
  // selection.
  window.Presets().setSelectedId(kUserPresetItemBase + 1, juce::sendNotificationSync);
  EXPECT_EQ(window.DraftText(), "rampUp(1,bars(1))");
  EXPECT_TRUE(window.Compiled().valid);
  EXPECT_EQ(window.Presets().getSelectedId(), 0);
}

TEST_F(ExpressionPresetsTest, ABrokenPresetShowsItsMessageAndKeepsTheDraft) {
  window.Open(patch, dsp::ControlId{9}, nullptr, -1);
  UserPresets::Write(kKind, "Broken", "x +* 2");
  // A file in the presets folder that is not a valid preset still appears in the list, which is
  // why two files are counted.
  const juce::File bad = UserPresets::Folder(kKind).getChildFile("Garbled.vantorel-preset");
  bad.replaceWithText("not a preset");
  window.ReloadExpressionPresets();
  ASSERT_EQ(window.UserPresetFiles().size(), 2);
  // "Broken" sorts first. Its text fails to compile, so it shows the invalid-preset message, keeps
  // the "x" draft and disables Apply.
  window.Presets().setSelectedId(kUserPresetItemBase, juce::sendNotificationSync);  // Broken
  EXPECT_EQ(window.Readout().getText(), juce::String("Invalid expression preset"));
  EXPECT_EQ(window.DraftText(), "x");
  EXPECT_FALSE(window.ApplyButton().isEnabled());
  // The unreadable file gives some other message, not the preview readout, and the draft is still
  // kept.
  window.Presets().setSelectedId(kUserPresetItemBase + 1, juce::sendNotificationSync);  // Garbled
  EXPECT_NE(window.Readout().getText(), juce::String("Invalid expression preset"));
  EXPECT_FALSE(window.Readout().getText().startsWith("PREVIEW"));
  EXPECT_EQ(window.DraftText(), "x");
}

TEST_F(ExpressionPresetsTest, HostileNamesStayInsideTheExpressionsFolderOrAreRefused) {
  const juce::File folder = UserPresets::Folder(kKind);
  // Names with separators, "..", or a leading slash still produce a file directly in the kind's
  // folder, and reading it back returns the text.
  for (const char* name : {"../../x", "..\\..\\y", "/etc/passwd", "a/b", ".."}) {
    SCOPED_TRACE(name);
    const juce::File file = UserPresets::Write(kKind, name, "x");
    EXPECT_EQ(file.getParentDirectory(), folder);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(UserPresets::Read(file, kKind), juce::String("x"));
  }
  // Names made only of slashes, spaces or backslashes leave no usable name, so Write throws
  // instead of writing.
  for (const char* name : {"///", "   ", "\\\\"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(UserPresets::Write(kKind, name, "x"), std::runtime_error);
  }
  // Nothing landed anywhere above the kind's folder.
  EXPECT_EQ(preferences_.findChildFiles(juce::File::findFiles, true, "*.vantorel-preset").size(),
            folder.findChildFiles(juce::File::findFiles, false, "*.vantorel-preset").size());
}

TEST_F(ExpressionPresetsTest, DisplaySavingAsksForANameAndListsTheNewPreset) {
  // The save prompt is a real modal AlertWindow, so the test is skipped unless an X display is
  // available.
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  test::PrepareBareDisplay();
  window.setSize(760, 900);
  window.addToDesktop(0);
  window.setVisible(true);
  window.Open(patch, dsp::ControlId{9}, nullptr, -1);
  window.SetDraftText("x +", true);
  // An invalid draft makes the save item show a message and open no prompt.
  window.Presets().setSelectedId(kSavePresetItem, juce::sendNotificationSync);
  EXPECT_EQ(window.Readout().getText(),
            juce::String("Enter a valid expression before saving a preset."));
  EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

  window.SetDraftText("rampDown(0.5,2s)", true);
  window.Presets().setSelectedId(kSavePresetItem, juce::sendNotificationSync);
  auto* prompt = dynamic_cast<juce::AlertWindow*>(
      juce::ModalComponentManager::getInstance()->getModalComponent(0));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->getTextEditorContents("name"), juce::String("My expression"));
  // The draft changes while the prompt is open; the preset keeps the text it was opened with.
  window.SetDraftText("x", true);
  prompt->exitModalState(1);
  // The prompt's result is handled through the message loop, so pending messages must be delivered
  // before the file is checked.
  synthetic::DeliverPendingMessages();
  ASSERT_EQ(window.UserPresetFiles().size(), 1);
  EXPECT_EQ(UserPresets::Read(window.UserPresetFiles()[0], kKind),
            juce::String("rampDown(0.5,2s)"));
  EXPECT_GT(ItemIdWithText("My preset / My expression"), 0);
  window.removeFromDesktop();
}

}  // namespace
}  // namespace vantorel::desktop
