/*
 * Tests the window's patch file commands through WindowCommandsTest. Its dialogs object supplies
 * the files and answers that chooser and question calls return, and records each request. Saving,
 * opening, dropping, copying a sound and loading a file into a morph endpoint are checked in
 * several ways: the bytes on disk, the sound text, the patch name, the status line and its ticks,
 * and the undo entries. PatchFileFor, DefaultPatchFileName and DefaultSoundCopyFile are also
 * checked directly for the forced extension and the names they propose.
 */
#include "desktop/window/main_component_files.h"

#include <gtest/gtest.h>

#include "desktop/window/window_commands_support.h"
#include "io/patch_keys.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

// Reads the file as the patch reader does and returns its exception message, or an empty string
// when the read succeeds. Tests use it to expect the window to show that same text.
std::string ReaderMessage(const juce::File& file) {
  try {
    io::PatchFile::Read(file.getFullPathName().toStdString());
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// A document that differs only in name and filter cutoff, so a loaded sound can be recognised by
// its cutoff.
io::PatchDocument NamedDocument(const char* name, float cutoff) {
  io::PatchDocument document;
  document.name = name;
  document.patch.filter.cutoff = cutoff;
  return document;
}

TEST(PatchFileNames, ForcedExtensionAndProposedNames) {
  const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
  // Every chosen file gets the patch extension: it is added when missing, replaces a different
  // one, and is kept when already present.
  EXPECT_EQ(PatchFileFor(folder.getChildFile("Pad")), folder.getChildFile("Pad.vantorel"));
  EXPECT_EQ(PatchFileFor(folder.getChildFile("Pad.txt")), folder.getChildFile("Pad.vantorel"));
  EXPECT_EQ(PatchFileFor(folder.getChildFile("Pad.vantorel")), folder.getChildFile("Pad.vantorel"));
  EXPECT_EQ(DefaultPatchFileName("Warm Pad"), "Warm Pad");
  // A name made only of slashes yields the fixed default name.
  EXPECT_EQ(DefaultPatchFileName("///"), "Vantorel Patch");
}

TEST_F(WindowCommandsTest, SavedSoundOpensEqualUnderTheFilesName) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("BRIGHT", 2345.0f), juce::File()));
  const std::string saved = SoundText();
  // The chooser returns a name without extension. The written file gets the extension, and the
  // patch takes the file's name rather than BRIGHT.
  dialogs->files = {File("Bright Pad")};
  w.SavePatch();
  const juce::File file = File("Bright Pad.vantorel");
  ASSERT_TRUE(file.existsAsFile());
  EXPECT_EQ(w.StatusText(), "SAVED / Bright Pad.vantorel");
  EXPECT_EQ(w.PatchName(), "Bright Pad");
  EXPECT_EQ(dialogs->choices.back().title, "Save Vantorel patch");
  EXPECT_TRUE(dialogs->choices.back().save);

  // The new patch changes the sound, so loading the file back visibly restores it.
  w.NewPatch();
  ASSERT_NE(SoundText(), saved);
  dialogs->files = {file};
  w.LoadPatch();
  EXPECT_EQ(SoundText(), saved);
  EXPECT_EQ(w.PatchName(), "Bright Pad");
  EXPECT_EQ(w.StatusText(), "OPEN / Bright Pad.vantorel");
  EXPECT_EQ(w.StatusTicks(), 90);
}

TEST_F(WindowCommandsTest, TheMorphMenuLoadsAPatchFileIntoAnEndpointThroughTheWindowsChooser) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("CURRENT", 1200.0f), juce::File()));
  const juce::File file = File("Dark.vantorel");
  io::PatchFile::Write(file.getFullPathName().toStdString(), NamedDocument("DARK", 300.0f));
  const io::PatchDocument none;

  // An empty list acts as a cancelled chooser: one request is recorded and endpoint B keeps the
  // current cutoff of 1200.
  dialogs->files = {};  // cancelled: nothing changes
  w.HandleMorphMenu(commands::kMorphLoadB, none, none, dsp::kNoControl);
  ASSERT_EQ(dialogs->choices.size(), 1u);
  EXPECT_NEAR(w.Session().current.b.filter.cutoff, 1200.0f, 0.5f);

  dialogs->files = {file};
  // The file's sound goes into B only. A keeps 1200, and the processor's hosted session also has B
  // at 300.
  w.HandleMorphMenu(commands::kMorphLoadB, none, none, dsp::kNoControl);
  ASSERT_EQ(dialogs->choices.size(), 2u);
  EXPECT_EQ(dialogs->choices.back().title, "Load patch into B");
  EXPECT_EQ(dialogs->choices.back().pattern, "*.vantorel");
  EXPECT_FALSE(dialogs->choices.back().save);
  EXPECT_NEAR(w.Session().current.b.filter.cutoff, 300.0f, 0.5f);
  EXPECT_NEAR(w.Session().current.a.filter.cutoff, 1200.0f, 0.5f);
  EXPECT_EQ(w.StatusText(), "Load DARK / STORED IN B");
  EXPECT_NEAR(host.processor->GetHostedSnapshot().session.b.filter.cutoff, 300.0f, 0.5f);
}

// The chooser asked about the name as typed; a file the forced extension names instead is never
// replaced without the user having chosen it.
TEST_F(WindowCommandsTest, SaveNeverReplacesAFileTheChooserDidNotAskAbout) {
  struct Case {
    const char* chosen;
    bool written;
  };
  // Only choosing the full file name with its extension may replace the existing Keep file. The
  // other two names reach that file only through the forced extension, so saving to them is
  // refused.
  const Case cases[] = {{"Keep", false}, {"Keep.txt", false}, {"Keep.vantorel", true}};
  auto& w = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const juce::File existing = File("Keep.vantorel");
    // Each case rewrites the old file and loads a new sound, so every case starts from the same
    // bytes on disk.
    io::PatchFile::Write(existing.getFullPathName().toStdString(), NamedDocument("OLD", 500.0f));
    const juce::String oldBytes = existing.loadFileAsString();
    ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("NEWER", 3000.0f), juce::File()));
    dialogs->files = {File(c.chosen)};
    w.SavePatch();
    if (c.written) {
      EXPECT_NE(existing.loadFileAsString(), oldBytes);
      EXPECT_EQ(w.StatusText(), "SAVED / Keep.vantorel");
    } else {
      EXPECT_EQ(existing.loadFileAsString(), oldBytes);
      EXPECT_EQ(w.StatusText(),
                "SAVE ERROR / Choose the .vantorel filename to confirm replacement");
      EXPECT_EQ(w.StatusTicks(), 120);
      EXPECT_EQ(w.PatchName(), "NEWER");
    }
    // Deleting the file keeps the next case independent of this one.
    existing.deleteFile();
  }
}

TEST_F(WindowCommandsTest, SavedCopyKeepsTheWindowsSoundAndGuardsExistingFiles) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("CURRENT", 1200.0f), juce::File()));
  const std::string current = SoundText();
  const juce::File existing = File("Blend.vantorel");
  io::PatchFile::Write(existing.getFullPathName().toStdString(), NamedDocument("OLD", 500.0f));
  const juce::String oldBytes = existing.loadFileAsString();

  dialogs->files = {File("Blend")};
  // "Blend" reaches the existing Blend file only through the forced extension, so the copy is
  // refused and its bytes stay.
  w.SaveSoundCopy(NamedDocument("BLEND", 800.0f), "Morph", false);
  EXPECT_EQ(existing.loadFileAsString(), oldBytes);
  EXPECT_TRUE(w.StatusText().startsWith("SAVE ERROR / "));

  dialogs->files = {File("Spawned")};
  // Answer 1 switches to the saved copy. The window takes the file's name rather than BLEND, along
  // with the copy's cutoff of 800.
  dialogs->answer = 1;
  w.SaveSoundCopy(NamedDocument("BLEND", 800.0f), "Morph", true);
  const juce::File spawned = File("Spawned.vantorel");
  ASSERT_TRUE(spawned.existsAsFile());
  EXPECT_EQ(io::PatchFile::Read(spawned.getFullPathName().toStdString()).name, "Spawned");
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_EQ(dialogs->questions[0].message,
            "Spawned is saved. Switch to it, or stay with the current A/B exploration?");
  EXPECT_EQ(w.PatchName(), "Spawned");
  EXPECT_NEAR(w.Patch().filter.cutoff, 800.0f, 0.5f);
  EXPECT_EQ(w.StatusText(), "SPAWNED SOUND / Spawned");
  EXPECT_NE(SoundText(), current);
}

TEST_F(WindowCommandsTest, StayingAfterASavedCopyKeepsEverything) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("CURRENT", 1200.0f), juce::File()));
  const std::string current = SoundText();
  dialogs->files = {File("Other")};
  // Answer 0 stays: the file is written, but the window keeps its sound and name.
  dialogs->answer = 0;
  w.SaveSoundCopy(NamedDocument("BLEND", 800.0f), "Morph", true);
  EXPECT_TRUE(File("Other.vantorel").existsAsFile());
  EXPECT_EQ(SoundText(), current);
  EXPECT_EQ(w.PatchName(), "CURRENT");
  EXPECT_EQ(w.StatusText(), "SOUND SAVED / CONTINUING THIS EXPLORATION");
  EXPECT_EQ(w.StatusTicks(), 120);
}

TEST_F(WindowCommandsTest, CopyProposesAFreeNumberedName) {
  auto& w = Open();
  // An empty file already holds the plain proposed name, so the proposal must be numbered. The
  // chooser is cancelled, so nothing is written.
  File("Pad - Preset.vantorel").create();
  dialogs->files = {};
  w.SaveSoundCopy(NamedDocument("Pad", 800.0f), "Preset", false);
  ASSERT_EQ(dialogs->choices.size(), 1u);
  EXPECT_EQ(dialogs->choices[0].title, "Save a new Vantorel sound");
  // The window has no file, so the proposal lies in the documents folder; only its name counts.
  const juce::String proposed = DefaultSoundCopyFile(folder, "Pad", "Preset").getFileName();
  EXPECT_TRUE(proposed.startsWith("Pad - Preset")) << proposed;
  EXPECT_TRUE(proposed.endsWith("(2).vantorel")) << proposed;
  EXPECT_EQ(DefaultSoundCopyFile(folder, "Lead", "Preset").getFileName(), "Lead - Preset.vantorel");
}

TEST_F(WindowCommandsTest, DamagedFileShowsTheReadersMessageAndChangesNothing) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("KEPT", 900.0f), juce::File()));
  const std::string before = SoundText();
  const auto entries = w.Session().undo.entries.size();
  const juce::File damaged = File("Damaged.vantorel");
  // Text that is no patch; the reader's message must be non-empty for the later comparison to mean
  // anything.
  damaged.replaceWithText("this is no patch\n");
  const std::string message = ReaderMessage(damaged);
  ASSERT_FALSE(message.empty());
  dialogs->files = {damaged};
  w.LoadPatch();
  EXPECT_EQ(w.StatusText(), juce::String("OPEN ERROR / ") + message);
  EXPECT_EQ(w.StatusTicks(), 120);
  EXPECT_EQ(SoundText(), before);
  EXPECT_EQ(w.PatchName(), "KEPT");
  // A failed open adds no undo entry.
  EXPECT_EQ(w.Session().undo.entries.size(), entries);
}

TEST_F(WindowCommandsTest, OpenedFileWithoutANameIsNamedAfterTheFile) {
  auto& w = Open();
  const juce::File file = File("Nameless.vantorel");
  // The document is written with an empty name, so opening it must take the file's name without
  // extension.
  io::PatchDocument document = NamedDocument("", 700.0f);
  io::PatchFile::Write(file.getFullPathName().toStdString(), document);
  dialogs->files = {file};
  w.LoadPatch();
  EXPECT_EQ(w.PatchName(), "Nameless");
}

// A disk that fills up mid-write (the file size limit stands in for it) keeps the old file.
TEST_F(WindowCommandsTest, FullDiskKeepsTheOldFile) {
  auto& w = Open();
  const juce::File file = File("Full.vantorel");
  file.replaceWithText("old bytes\n");
  const juce::String oldBytes = file.loadFileAsString();
  dialogs->files = {file};
  // The save runs under a 64-byte size limit and must fail without touching the old bytes. The
  // patch name does not become the file's.
  ASSERT_NO_FATAL_FAILURE(test::WithFileSizeLimit(64, [&] { w.SavePatch(); }));
  EXPECT_EQ(file.loadFileAsString(), oldBytes);
  EXPECT_EQ(w.StatusText(), "SAVE ERROR / failed writing Vantorel patch");
  EXPECT_NE(w.PatchName(), "Full");
}

TEST_F(WindowCommandsTest, NewPatchIsTheBasicSoundAndOneUndoStep) {
  auto& w = Open();
  ASSERT_TRUE(w.LoadPatchDocument(NamedDocument("BEFORE", 900.0f), juce::File()));
  // Committing first separates the loaded sound from the new patch, so one undo returns exactly to
  // it.
  w.CommitUndoCapture();
  const std::string before = SoundText();
  w.NewPatch();
  EXPECT_EQ(w.PatchName(), "NEW / BASIC");
  EXPECT_EQ(w.StatusText(), "NEW / BASIC PATCH");
  EXPECT_EQ(w.StatusTicks(), 60);
  const dsp::Patch& p = w.Patch();
  EXPECT_EQ(p.architecture, dsp::Architecture::Subtractive);
  EXPECT_FLOAT_EQ(p.filter.cutoff, 6800.0f);
  EXPECT_FLOAT_EQ(p.osc.saw, 0.72f);
  EXPECT_FLOAT_EQ(p.mix.engine[0].filter_cutoff, 15000.0f);
  EXPECT_FLOAT_EQ(p.mix.engine[1].filter_cutoff, 18000.0f);
  EXPECT_FLOAT_EQ(p.mix.engine[2].amp_env.release, 0.34f);
  EXPECT_FALSE(p.release_enabled[0]);
  EXPECT_TRUE(p.release_enabled[1]);
  EXPECT_FALSE(p.release_enabled[5]);
  // Every route of the basic sound is disabled.
  for (const auto& route : p.mod.route) EXPECT_FALSE(route.enabled);
  w.CommitUndoCapture();
  EXPECT_EQ(w.Session().undo.entries.back().label, "New patch");
  w.UndoEdit(false);
  EXPECT_EQ(SoundText(), before);
  EXPECT_EQ(w.StatusText(), "UNDO / New patch");
}

TEST_F(WindowCommandsTest, DroppedPatchOpensAndAnythingElseSaysWhy) {
  auto& w = Open();
  const juce::File patch = File("Dropped.vantorel");
  io::PatchFile::Write(patch.getFullPathName().toStdString(), NamedDocument("DROPPED", 640.0f));
  const juce::File text = File("notes.txt");
  text.replaceWithText("hello");
  // An empty list is refused. A list holding at least one patch file is accepted even next to a
  // text file.
  EXPECT_FALSE(w.isInterestedInFileDrag({}));
  EXPECT_TRUE(w.isInterestedInFileDrag({text.getFullPathName(), patch.getFullPathName()}));

  // A drop of only non-patch files explains itself in the status line and opens nothing.
  w.filesDropped({text.getFullPathName()}, 0, 0);
  EXPECT_TRUE(w.StatusText().startsWith("DROP / "));
  EXPECT_NE(w.PatchName(), "DROPPED");

  // From a mixed drop the patch file is opened and the text file is passed over.
  w.filesDropped({text.getFullPathName(), patch.getFullPathName()}, 0, 0);
  EXPECT_EQ(w.PatchName(), "DROPPED");
  EXPECT_EQ(w.StatusText(), "OPEN / Dropped.vantorel");

  // An upper-case extension is still taken as a patch, so the drop reaches the reader and shows
  // its error without changing the sound.
  const juce::File broken = File("Broken.VANTOREL");
  broken.replaceWithText("garbage");
  const std::string before = SoundText();
  w.filesDropped({broken.getFullPathName()}, 0, 0);
  EXPECT_EQ(w.StatusText(), juce::String("OPEN ERROR / ") + ReaderMessage(broken));
  EXPECT_EQ(SoundText(), before);
}

}  // namespace
}  // namespace vantorel::desktop
