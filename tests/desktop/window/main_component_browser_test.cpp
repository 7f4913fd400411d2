/*
 * Drives the main window's patch browser, modelling view, heritage layouts, preset box and save
 * commands through the test fixture, and checks that each action reaches the window's patch,
 * status line, undo history or layout state. The browser works asynchronously: loads and tag saves
 * start jobs that only finish when its timer callback runs, so tests call SettleBrowser after
 * opening the window and after each such request. WritePatch writes a patch file with a fixed name
 * and the given tags at the path the fixture's File gives. Click builds a synthetic mouse event
 * for list-box handlers. The fixture's dialogs object supplies the files picked in save dialogs
 * and records the questions and file choices the window made.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/browser/heritage_recipes.h"
#include "desktop/browser/modelling_instruments.h"
#include "desktop/browser/user_presets.h"
#include "desktop/window/main_component_commands.h"
#include "desktop/window/window_commands_support.h"
#include "io/patch_file.h"
#include "plugin/host_parameters.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

class BrowserWiringTest : public WindowCommandsTest {
 protected:
  // Polls the browser as its timer would until its jobs are done.
  void SettleBrowser() {
    // The browser gets up to twenty seconds of 2 ms polls, so a job that never finishes becomes a
    // failed assertion instead of a hung test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window->Browser().IsBusy() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // The timer is driven by hand here, so the browser's jobs only advance when this loop calls
      // the callback.
      window->Browser().timerCallback();
    }
    // In gtest a failing ASSERT inside a void helper only returns from the helper; the calling
    // test is marked failed but keeps running.
    ASSERT_FALSE(window->Browser().IsBusy());
  }
  juce::File WritePatch(const char* name, const std::vector<std::string>& tags) {
    const juce::File file = File(name);
    // Every written patch carries the name FROM FILE, which the load tests look for to prove that
    // the window took its sound from disk.
    io::PatchDocument document;
    document.name = "FROM FILE";
    document.tags = tags;
    io::PatchFile::Write(file.getFullPathName().toStdString(), document);
    return file;
  }
  // A single click with no modifiers at 0,0, whose event component and original component are both
  // c.
  static juce::MouseEvent Click(juce::Component& c) {
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                            juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            juce::Time(), {}, juce::Time(), 1, false);
  }
};

TEST_F(BrowserWiringTest, FactorySoundsListTheWholeFactoryListAndLoadOnClick) {
  auto& w = Open();
  SettleBrowser();
  PatchBrowser& browser = w.Browser();
  // Selecting source id 2 synchronously must leave exactly the bundled presets visible, with the
  // factory status suffix after their count.
  browser.SourceBox().setSelectedId(2, juce::sendNotificationSync);
  const auto bundled = MakeBundledPresets();
  ASSERT_EQ(browser.VisibleEntries().size(), bundled.size());
  EXPECT_EQ(browser.StatusText(), juce::String(bundled.size()) + kBrowserFactoryStatusSuffix);
  // Clicking row 30 must load bundled preset 30, since the visible rows are in bundled order.
  browser.listBoxItemClicked(30, Click(browser.List()));
  EXPECT_EQ(w.PatchName(), juce::String(bundled[30].name));
  // The undo label is read only after the pending capture is committed, so the load shows as the
  // last entry, labelled Load patch.
  w.CommitUndoCapture();
  EXPECT_EQ(w.Session().undo.entries.back().label, "Load patch");
}

TEST_F(BrowserWiringTest, ABrowserLoadBecomesTheCurrentSound) {
  auto& w = Open();
  SettleBrowser();
  const juce::File file = WritePatch("Loaded.vantorel", {"x"});
  // LoadFile only starts an asynchronous read, so the window's name and status change only after
  // the second settle.
  w.Browser().LoadFile(file, false);
  SettleBrowser();
  EXPECT_EQ(w.PatchName(), "FROM FILE");
  EXPECT_EQ(w.StatusText(), "OPEN / Loaded.vantorel");
}

TEST_F(BrowserWiringTest, ABrowserTagSaveIsOneUndoableStep) {
  auto& w = Open();
  SettleBrowser();
  const juce::File file = WritePatch("Tagged.vantorel", {"warm"});
  // Committing first closes any capture left over from opening the window, so the tag save below
  // must form an undo entry of its own.
  w.CommitUndoCapture();
  ASSERT_TRUE(w.Browser().SaveTags(file, {"warm", "pad"}, {"warm"}));
  // SaveTags returns true once it has started the write, and the save is still running until the
  // browser settles.
  EXPECT_TRUE(w.Browser().IsSavingTags());
  SettleBrowser();
  w.CommitUndoCapture();
  EXPECT_EQ(w.Session().undo.entries.back().label, "Edit patch tags");
  // Undoing the tag edit must rewrite the file itself, bringing back the single tag it had before
  // the save.
  w.UndoEdit(false);
  EXPECT_EQ(io::PatchFile::Read(file.getFullPathName().toStdString()).tags,
            std::vector<std::string>{"warm"});
}

TEST_F(BrowserWiringTest, TheCloseButtonHidesTheBrowser) {
  auto& w = Open();
  // The window is sized to 1600 by 1000 before the browse click, and PumpMessages runs the queued
  // messages so that the click's effects are applied before visibility is read.
  w.setSize(1600, 1000);
  w.BrowseButton().triggerClick();
  test::PumpMessages(20);
  EXPECT_TRUE(w.Browser().isVisible());
  w.Browser().CloseButton().triggerClick();
  test::PumpMessages(20);
  EXPECT_FALSE(w.Browser().isVisible());
}

TEST_F(BrowserWiringTest, StartingAnInstrumentMakesItTheSoundAndItsControlsEditIt) {
  auto& w = Open();
  ModellingView& view = w.Modelling();
  view.Picker().setSelectedId(3, juce::sendNotificationSync);
  // onClick is called directly. Picker id 3 must start the instrument that InstrumentForPatch
  // reports as index 2, named Cello.
  view.StartButton().onClick();
  EXPECT_EQ(w.PatchName(), "Cello");
  EXPECT_EQ(w.StatusText(), "INSTRUMENT / Cello");
  EXPECT_EQ(modelling::InstrumentForPatch(w.Patch()), 2);
  // The gesture macros are usable on the started sound and edit the window's patch.
  visual_v2::ElasticControl* pressure = view.ControlView(dsp::kControlMacro1);
  ASSERT_NE(pressure, nullptr);
  EXPECT_TRUE(pressure->isEnabled());
  // Moving the first macro control to 0.75 must write macro 0's amount into the window's patch
  // without renaming the sound.
  pressure->setValue(0.75, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(w.Patch().macro[0].amount, 0.75f);
  EXPECT_EQ(w.PatchName(), "Cello");
}

TEST_F(BrowserWiringTest, LayoutsCarryTheShownRecipeAndARecipeThatDoesNotParseChangesNothing) {
  auto& w = Open();
  // The example recipe is set on the modelling view and must come back out of the captured layout
  // XML as an attribute that parses to the same recipe.
  w.Modelling().SetLayoutRecipe(modelling::ExampleRecipe());
  const auto layout = w.CaptureLayoutState();
  ASSERT_TRUE(layout->hasAttribute(modelling::kModelRecipeAttribute));
  // The recipe sits between the mode and the sizes, as every layout file writes it.
  const char* order[] = {"presentation", "mode",      "modelRecipe", "keyHeight",
                         "browser",      "inspector", "order"};
  // The attribute count and order are fixed, so adding or reordering a layout attribute makes this
  // test fail.
  ASSERT_EQ(layout->getNumAttributes(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(layout->getAttributeName(i), order[i]) << i;
  EXPECT_EQ(modelling::Recipe::Parse(
                layout->getStringAttribute(modelling::kModelRecipeAttribute).toStdString()),
            modelling::ExampleRecipe());

  // A different factory recipe is shown first, so the restore must visibly swap the view back to
  // the example recipe.
  w.Modelling().SetLayoutRecipe(modelling::FactoryInstruments()[1].recipe);
  w.RestoreLayoutState(*layout);
  EXPECT_EQ(w.Modelling().ShownRecipe(), modelling::ExampleRecipe());

  juce::XmlElement broken(*layout);
  // This recipe text does not parse: the restore must throw and leave the factory recipe that was
  // shown before in place.
  broken.setAttribute(modelling::kModelRecipeAttribute, "VANTOREL_MODEL 1\n");
  w.Modelling().SetLayoutRecipe(modelling::FactoryInstruments()[1].recipe);
  EXPECT_THROW(w.RestoreLayoutState(broken), std::runtime_error);
  EXPECT_EQ(w.Modelling().ShownRecipe(), modelling::FactoryInstruments()[1].recipe);
}

TEST_F(BrowserWiringTest, HeritageLayoutsShowTheirRecipeOverTheCurrentSound) {
  auto& w = Open();
  w.setSize(1600, 1000);
  const std::string before = SoundText();
  // Selecting performance layout 4 must bring up the heritage view with heritage recipe 1 while
  // SoundText, and with it the current sound, stays as it was.
  w.SelectPerformanceLayout(4);
  EXPECT_TRUE(w.Heritage().isVisible());
  EXPECT_EQ(w.Heritage().ShownRecipe(), heritage::Recipe(1));
  EXPECT_EQ(SoundText(), before);
}

TEST_F(BrowserWiringTest, ThePresetBoxListsTheFactorySoundsAndTheSavedOnes) {
  auto& w = Open();
  juce::ComboBox& box = w.PresetBox();
  const auto bundled = MakeBundledPresets();
  EXPECT_EQ(box.getNumItems(), static_cast<int>(bundled.size()) + 1);  // no MY PRESETS yet
  EXPECT_EQ(box.getSelectedId(), 1);
  // Box ids are one above bundled indices, so item index kFactoryBankSize shows that preset's name
  // and id kFactoryBankSize + 1 loads it.
  EXPECT_EQ(box.getItemText(kFactoryBankSize), juce::String(bundled[kFactoryBankSize].name));

  box.setSelectedId(kFactoryBankSize + 1, juce::sendNotificationSync);
  EXPECT_EQ(w.PatchName(), juce::String(bundled[kFactoryBankSize].name));
  EXPECT_EQ(box.getTooltip(), "");  // the originals have no description
  // Id kFactoryBankSize + 9 selects bundled preset kFactoryBankSize + 8, whose description becomes
  // the box's tooltip.
  box.setSelectedId(kFactoryBankSize + 9, juce::sendNotificationSync);
  EXPECT_EQ(box.getTooltip(), juce::String(std::string(bundled[kFactoryBankSize + 8].description)));

  // Saving the pair as a new sound remembers it, lists it under MY PRESETS and opens it again.
  dialogs->files = {File("Kept")};
  // Selecting id 10000 runs the save checked below: it writes Kept.vantorel using the dialog's
  // chosen file, leaves the box with no selection (id 0) and adds one item named Kept at index
  // bundled.size().
  box.setSelectedId(10000, juce::sendNotificationSync);
  EXPECT_EQ(box.getSelectedId(), 0);
  const juce::File kept = File("Kept.vantorel");
  ASSERT_TRUE(kept.existsAsFile());
  ASSERT_EQ(box.getNumItems(), static_cast<int>(bundled.size()) + 2);
  EXPECT_EQ(box.getItemText(static_cast<int>(bundled.size())), "Kept");
  // Loading preset id 1 first changes the sound, so the name Kept afterwards can only come from
  // reopening the saved entry at id 1000.
  box.setSelectedId(1, juce::sendNotificationSync);
  box.setSelectedId(1000, juce::sendNotificationSync);
  EXPECT_EQ(w.PatchName(), "Kept");
}

TEST_F(BrowserWiringTest, TheMorphAndVariationMenusSaveNewSounds) {
  auto& w = Open();
  // Both documents are built from the hosted session: the pair keeps A, B and the morph position,
  // and the blend holds the current sound alone.
  const plugin::Session session = w.CaptureHostedSession();
  const io::PatchDocument pair = design::PairDocument(session);
  const io::PatchDocument blend = commands::SoundOnlyDocument(session);
  dialogs->files = {File("Pair")};
  w.HandleMorphMenu(commands::kMorphSavePair, pair, blend, dsp::kNoControl);
  const io::PatchDocument savedPair =
      io::PatchFile::Read(File("Pair.vantorel").getFullPathName().toStdString());
  ASSERT_NE(savedPair.snapshots, nullptr);
  // Saving a pair asks no question, and the file name the dialog suggests contains A-B pair.
  EXPECT_TRUE(dialogs->questions.empty());
  EXPECT_TRUE(dialogs->choices.back().initialFile.getFileName().contains("A-B pair"));

  dialogs->files = {File("Blend")};
  // The fake dialogs answer 0 to the one question the blend save asks.
  dialogs->answer = 0;
  w.HandleMorphMenu(commands::kMorphSpawnBlend, pair, blend, dsp::kNoControl);
  EXPECT_TRUE(File("Blend.vantorel").existsAsFile());
  EXPECT_EQ(dialogs->questions.size(), 1u);  // the blend offers to switch
  EXPECT_TRUE(dialogs->choices.back().initialFile.getFileName().contains("blend"));

  dialogs->files = {File("Variation")};
  w.HandleDesignVariationMenu(w.Session().design.current, commands::kVariationSave);
  const io::PatchDocument variation =
      io::PatchFile::Read(File("Variation.vantorel").getFullPathName().toStdString());
  ASSERT_NE(variation.snapshots, nullptr);
  EXPECT_EQ(variation.snapshots->position, 0.0f);
  // Every saved sound is remembered among the sound presets.
  EXPECT_EQ(w.PresetBox().getNumItems(), static_cast<int>(MakeBundledPresets().size()) + 4);
}

TEST_F(BrowserWiringTest, ASoundListThatCannotBeWrittenIsReportedButTheSaveStands) {
  auto& w = Open();
  // A plain file where the sounds' folder belongs: the list beside it cannot be written.
  const juce::File blocker = UserPresets::Folder(user_presets_text::kSoundsKind);
  blocker.getParentDirectory().createDirectory();
  ASSERT_TRUE(blocker.replaceWithText("in the way"));
  dialogs->files = {File("Saved")};
  w.SavePatch();
  EXPECT_TRUE(File("Saved.vantorel").existsAsFile());
  EXPECT_EQ(w.PatchName(), "Saved");
  // The patch file is still saved and the window takes its name; only the status line reports that
  // the list could not be updated.
  EXPECT_EQ(w.StatusText(), juce::String("SAVE ERROR / ") + user_presets_text::kCouldNotUpdateList);
}

TEST_F(BrowserWiringTest, HostAutomationDuringABrowserLoadDoesNotCancelIt) {
  auto& w = Open();
  SettleBrowser();
  const juce::File file = WritePatch("automated.vantorel", {});
  w.Browser().LoadFile(file, false);
  // The load must still be in flight here, because the automation has to arrive while the file is
  // being read.
  ASSERT_TRUE(w.Browser().IsBusy());
  // The host moves a parameter while the file is read: the window shows the automation.
  host.processor->Parameter(dsp::kControlCutoff).setValueNotifyingHost(0.25f);
  // One tick lets the window take up the host's parameter change. The cutoff is compared in actual
  // units, within 0.5.
  Tick();
  EXPECT_NEAR(w.Patch().filter.cutoff, plugin::ParameterToActual(dsp::kControlCutoff, 0.25f), 0.5f);
  SettleBrowser();
  EXPECT_EQ(w.PatchName(), "FROM FILE");
  EXPECT_EQ(w.StatusText(), "OPEN / automated.vantorel");
  // After settling, the loaded file still wins: the window and the host's snapshot both carry its
  // name.
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.name, "FROM FILE");
}

}  // namespace
}  // namespace vantorel::desktop
