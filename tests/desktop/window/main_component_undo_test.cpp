/*
 * Tests drive the window's undo history through its own steps: an edit (a knob move, a morph
 * position, a tag rewrite, a latch press) followed by CommitUndoCapture becomes one entry.
 * UndoEdit(false) then steps back and UndoEdit(true) forward, and each is checked against the
 * window's patch, the hosted snapshot, the status line and the patch file on disk. The UndoTest
 * fixture adds helpers that find an inspector slot by control, read a file's tags and repeat the
 * browser's tag edit. Snapshots from CaptureUndoState are XML with a fixed attribute order and a
 * Sound child that holds session text, and malformed ones must throw before anything changes.
 */
#include "desktop/window/main_component_undo.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/synthetic_events.h"
#include "desktop/window/window_commands_support.h"
#include "io/patch_tags.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

class UndoTest : public WindowCommandsTest {
 protected:
  // Scans every inspector slot in index order and returns the first one that is shown and bound to
  // the control; -1 means no slot shows it, so callers assert before indexing.
  int SlotOf(dsp::ControlId control) {
    for (int i = 0; i < kInspectorSlotCount; ++i)
      if (window->Slot(i).shown && window->Slot(i).control == control) return i;
    return -1;
  }
  // Reads the file back from disk, so tests see what undo and redo actually wrote rather than what
  // the window holds.
  std::vector<std::string> TagsOf(const juce::File& file) {
    return io::PatchFile::Read(file.getFullPathName().toStdString()).tags;
  }
  // What the browser's tag job does: the file gets its new tags, the window the undo step.
  void EditTags(const juce::File& file, const std::vector<std::string>& tags) {
    // The file is rewritten before the window learns of the old and new tags, and the step is
    // committed at once, so the last history entry is the tag edit on its own.
    io::PatchDocument document = io::PatchFile::Read(file.getFullPathName().toStdString());
    const auto old = document.tags;
    document.tags = tags;
    io::PatchFile::Write(file.getFullPathName().toStdString(), document);
    window->EditPatchTags(file, old, tags);
    window->CommitUndoCapture();
  }
};

TEST_F(UndoTest, SnapshotHoldsTheSoundWithNeutralWindowFields) {
  auto& w = Open();
  w.setSize(1500, 900);
  const std::string state = w.CaptureUndoState();
  // The snapshot is bare XML with no declaration, and its attributes must come in exactly this
  // order, checked by index.
  EXPECT_FALSE(juce::String(state).startsWith("<?xml"));
  const auto root = juce::parseXML(juce::String(state));
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->hasTagName("VantorelUndo"));
  EXPECT_EQ(root->getAttributeName(0), "designPatchEpoch");
  EXPECT_EQ(root->getAttributeName(1), "designNode");
  EXPECT_EQ(root->getAttributeName(2), "morphPreview");
  EXPECT_EQ(root->getAttributeName(3), "file");
  EXPECT_EQ(root->getAttributeName(4), "layoutFile");
  const auto* sound = root->getChildByName("Sound");
  ASSERT_NE(sound, nullptr);
  const plugin::Session session = plugin::ParseSession(sound->getAllSubText().toStdString());
  // The window is 1500 by 900 here, yet the stored session reads 1280 by 800: the snapshot keeps
  // neutral window fields rather than the current size.
  EXPECT_EQ(session.width, 1280);
  EXPECT_EQ(session.height, 800);
  EXPECT_EQ(session.name, w.PatchName().toStdString());
}

TEST_F(UndoTest, BrokenSnapshotsAreRefusedBeforeAnythingChanges) {
  auto& w = Open();
  const std::string before = SoundText();
  // Four kinds of bad input: an empty string, a different root, the right root with no Sound
  // child, and text that is not XML; each must throw kInvalidUndoState.
  for (const char* text : {"", "<Other/>", "<VantorelUndo/>", "not xml at all"}) {
    SCOPED_TRACE(text);
    try {
      w.RestoreUndoState(text);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), kInvalidUndoState);
    }
    // Checked after every input, so any one of them that restored part of a sound before throwing
    // is caught.
    EXPECT_EQ(SoundText(), before);
  }
}

TEST_F(UndoTest, KnobEditsUndoAndRedo) {
  auto& w = Open();
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  const int slot = SlotOf(dsp::kControlCutoff);
  ASSERT_GE(slot, 0);
  // Synchronous notification makes the slider's listener write the cutoff before the commit; each
  // commit closes one step, giving a 700 step and then a 1900 step.
  w.Slot(slot).slider.setValue(700.0, juce::sendNotificationSync);
  w.CommitUndoCapture();
  w.Slot(slot).slider.setValue(1900.0, juce::sendNotificationSync);
  w.CommitUndoCapture();
  EXPECT_NEAR(w.Patch().filter.cutoff, 1900.0f, 1.0f);

  // One undo must reach all three places: the window's patch, the host's snapshot and the knob
  // itself.
  w.UndoEdit(false);
  EXPECT_NEAR(w.Patch().filter.cutoff, 700.0f, 1.0f);
  EXPECT_NEAR(host.processor->GetHostedSnapshot().session.patch.filter.cutoff, 700.0f, 1.0f);
  EXPECT_NEAR(w.Slot(slot).slider.getValue(), 700.0, 1.0);
  EXPECT_EQ(w.StatusText(), "UNDO / Sound edit");
  EXPECT_EQ(w.StatusTicks(), 100);
  w.UndoEdit(true);
  EXPECT_NEAR(w.Patch().filter.cutoff, 1900.0f, 1.0f);
  EXPECT_EQ(w.StatusText(), "REDO / Sound edit");
}

TEST_F(UndoTest, MorphMovesUndoWithTheirPosition) {
  auto& w = Open();
  ASSERT_EQ(w.MorphSlider().getValue(), 0.0);
  // With dontSendNotification no listener runs, so the test names the step with RequestUndoCapture
  // and publishes the patch itself before committing.
  w.MorphSlider().setValue(0.6, juce::dontSendNotification);
  w.RequestUndoCapture("Morph A/B");
  w.PublishPatch(false);
  w.CommitUndoCapture();
  EXPECT_NEAR(w.Session().current.morph, 0.6f, 1e-6f);
  w.UndoEdit(false);
  EXPECT_EQ(w.StatusText(), "UNDO / Morph A/B");
  EXPECT_NEAR(w.MorphSlider().getValue(), 0.0, 1e-6);
  w.UndoEdit(true);
  EXPECT_NEAR(w.MorphSlider().getValue(), 0.6, 1e-6);
}

TEST_F(UndoTest, TagEditsRewriteTheFileBothWays) {
  auto& w = Open();
  const juce::File file = File("Tagged.vantorel");
  io::PatchDocument document;
  document.name = "TAGGED";
  document.tags = {"warm"};
  io::PatchFile::Write(file.getFullPathName().toStdString(), document);
  dialogs->files = {file};
  // LoadPatch takes the file from the scripted dialogs; committing here closes the load step so
  // the tag edit that follows is a step of its own.
  w.LoadPatch();
  w.CommitUndoCapture();

  EditTags(file, {"warm", "pad"});
  EXPECT_EQ(w.Session().undo.entries.back().label, "Edit patch tags");
  w.UndoEdit(false);
  EXPECT_EQ(TagsOf(file), (std::vector<std::string>{"warm"}));
  w.UndoEdit(true);
  EXPECT_EQ(TagsOf(file), (std::vector<std::string>{"warm", "pad"}));
}

TEST_F(UndoTest, TagsChangedOutsideRefuseTheStepAndKeepEverything) {
  auto& w = Open();
  const juce::File file = File("Shared.vantorel");
  io::PatchDocument document;
  document.name = "SHARED";
  document.tags = {"bass"};
  io::PatchFile::Write(file.getFullPathName().toStdString(), document);
  dialogs->files = {file};
  w.LoadPatch();
  w.CommitUndoCapture();
  EditTags(file, {"bass", "dark"});

  // Another program retags the file meanwhile.
  document.tags = {"lead"};
  io::PatchFile::Write(file.getFullPathName().toStdString(), document);
  const juce::String outside = file.loadFileAsString();
  const std::string sound = SoundText();
  // Kept to prove that a refused undo leaves the history cursor where it was.
  const auto cursor = w.Session().undo.cursor;

  // The file now holds {"lead"} rather than the {"bass", "dark"} the step wrote, so undo is
  // refused: the status reports the error and the file text, the sound and the cursor all stay
  // unchanged.
  w.UndoEdit(false);
  EXPECT_EQ(w.StatusText(), juce::String("UNDO ERROR / ") + kTagsChangedOutside);
  EXPECT_EQ(file.loadFileAsString(), outside);
  EXPECT_EQ(SoundText(), sound);
  EXPECT_EQ(w.Session().undo.cursor, cursor);
}

TEST_F(UndoTest, UndoButtonsNameTheirSteps) {
  auto& w = Open();
  io::PatchDocument document;
  document.name = "NEXT";
  // An empty juce::File loads the document without a path; the commit turns the load into the step
  // that the undo button's tooltip names.
  ASSERT_TRUE(w.LoadPatchDocument(document, juce::File()));
  w.CommitUndoCapture();
  auto* undo = dynamic_cast<juce::TextButton*>(w.findChildWithID("undo"));
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->getTooltip(), "Undo Load patch / Cmd-Z (Ctrl-Z)");
}

// A gesture that ends having changed nothing leaves no step, and its label does not fall to the
// next edit: the LATCH that follows is one step of its own, called "Latch".
TEST_F(UndoTest, AGestureThatChangesNothingLeavesNoLabelForTheNextEdit) {
  struct Case {
    const char* name;
    std::function<void(MainComponent&)> gesture;
  };
  // A press and release at the same point with no drag in between, so the only way the slider can
  // move is by jumping to the press point.
  const auto pressAndRelease = [](juce::Slider& slider, juce::Point<float> at) {
    slider.mouseDown(synthetic::MouseAt(slider, at, juce::ModifierKeys::leftButtonModifier));
    slider.mouseUp(synthetic::MouseAt(slider, at, {}));
  };
  const Case cases[] = {
      {"a press on the morph rail left of its track, where it already sits",
       [&](MainComponent& w) {
         ASSERT_EQ(w.MorphSlider().getValue(), 0.0);
         // x = -40 lies left of the slider's bounds; with the value already 0, the press cannot
         // move it.
         pressAndRelease(w.MorphSlider(), {-40.0f, w.MorphSlider().getHeight() / 2.0f});
         ASSERT_EQ(w.MorphSlider().getValue(), 0.0);
       }},
      {"a press on an inspector knob that does not move it",
       [&](MainComponent& w) {
         juce::Slider& knob = w.Slot(0).slider;
         // The knob gets a size so that the press at (40, 40) lands at its centre, inside its
         // bounds.
         knob.setSize(80, 80);
         const double value = knob.getValue();
         pressAndRelease(knob, {40.0f, 40.0f});
         ASSERT_EQ(knob.getValue(), value);
       }},
      {"a gesture on a workspace control that edits nothing",
       [](MainComponent& w) {
         ASSERT_TRUE(w.Workspace().onGesture);
         // Opens a gesture and closes it at once, with no edit in between.
         w.Workspace().onGesture(true);
         w.Workspace().onGesture(false);
       }},
  };
  auto& w = Open();
  w.setSize(1280, 800);
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  const auto& undo = w.Session().undo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Committed before each case, so a capture still pending from the case before is not counted.
    w.CommitUndoCapture();
    const std::size_t steps = undo.entries.size();
    c.gesture(w);
    w.CommitUndoCapture();
    EXPECT_EQ(undo.entries.size(), steps);
    test::Click(w.LatchButton());
    w.CommitUndoCapture();
    // The latch must add exactly one entry, and the entry at the cursor carries "Latch", not the
    // label of the empty gesture before it.
    ASSERT_EQ(undo.entries.size(), steps + 1);
    EXPECT_EQ(undo.entries[undo.cursor].label, "Latch");
  }
}

// Without a host link no session carries the latch to the audio host: the step itself does.
TEST_F(UndoTest, WithoutAHostLinkAStepHandsItsLatchToTheAudioHost) {
  // The fixture's window is replaced by one built with the audio object alone and a null second
  // argument.
  window = std::make_unique<MainComponent>(&host.processor->Audio(), nullptr);
  auto& w = *window;
  auto& latch = host.processor->Audio().latch;
  ASSERT_FALSE(w.LatchButton().getToggleState());
  test::Click(w.LatchButton());
  w.CommitUndoCapture();
  // Set to 1 by hand, so the 0 read after the undo can only come from the undo step itself.
  latch.store(1);
  w.UndoEdit(false);
  EXPECT_EQ(w.StatusText(), "UNDO / Latch");
  EXPECT_FALSE(w.LatchButton().getToggleState());
  EXPECT_EQ(latch.load(), 0);
  w.UndoEdit(true);
  EXPECT_TRUE(w.LatchButton().getToggleState());
  EXPECT_EQ(latch.load(), 1);
}

}  // namespace
}  // namespace vantorel::desktop
