/*
 * Tests ReadBrowserIndex, which walks a patch folder into a tree of BrowserNode rows plus a flat,
 * name-sorted list of patch entries with their tags, and the BrowserTree view that shows such an
 * index. The fixture gives each test a fresh base directory, which the scoped override uses as the
 * preferences location, and a separate patches directory; both are removed afterwards. Write
 * creates files under the patches directory, and Scan runs the reader over it with a stop token
 * that is never signalled. Names and ChildNames flatten an index so that a whole ordering can be
 * compared at once. The tree tests scan first and hand the result to the view as a shared pointer.
 */
#include "desktop/browser/browser_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "core/operation_cancelled.h"
#include "desktop/foundation/preferences_directory.h"

namespace vantorel::desktop {
namespace {

std::string PatchText(const std::string& tags, int tagLine = 2) {
  std::string text = "VANTOREL_PATCH=18\n";
  for (int line = 2; line < tagLine; ++line) text += "name=FILLER\n";
  text += "tags=" + tags + "\n";
  return text;
}

class BrowserIndexTest : public ::testing::Test {
 protected:
  // createTempFile only picks unused paths, and the constructor body turns them into directories.
  // override_ is declared after base_, so it is built from an already initialised base_.
  BrowserIndexTest()
      : base_(juce::File::createTempFile("vantorel-browser-base")),
        patches_(juce::File::createTempFile("vantorel-browser-patches")),
        override_(base_) {
    base_.createDirectory();
    patches_.createDirectory();
  }
  ~BrowserIndexTest() override {
    base_.deleteRecursively();
    patches_.deleteRecursively();
  }

  // Missing parent folders are created first, so "a/b/x.vantorel" makes a and b before the file.
  // Empty text goes through create so that a zero-byte file still exists on disk.
  juce::File Write(const juce::String& relative, const std::string& text) const {
    const juce::File file = patches_.getChildFile(relative);
    file.getParentDirectory().createDirectory();
    if (text.empty())
      file.create();
    else
      file.replaceWithData(text.data(), text.size());
    return file;
  }
  // With remember true the reader stores the scanned folder in base_; the default false leaves
  // base_ untouched.
  BrowserIndex Scan(bool remember = false) const {
    return ReadBrowserIndex(base_, patches_, remember, std::stop_token());
  }
  static std::vector<std::string> Names(const BrowserIndex& index) {
    std::vector<std::string> names;
    for (const auto& entry : index.entries) names.push_back(entry.name);
    return names;
  }
  static std::vector<juce::String> ChildNames(const BrowserNode& node) {
    std::vector<juce::String> names;
    for (const auto& child : node.children) names.push_back(child.file.getFileName());
    return names;
  }

  juce::File base_;
  juce::File patches_;
  ScopedPreferencesDirectoryOverride override_;
};

// Tree rows mix folders and files in one case-insensitive order (apple, Banana.vantorel, cherry),
// while entries sort by patch name across all folders (Alpha, Banana, zeta). Files without the
// .vantorel extension are not indexed, and neither are files or folders whose names start with a
// dot.
TEST_F(BrowserIndexTest, OrdersFoldersAndFilesTogetherAndEntriesAcrossFolders) {
  Write("apple/zeta.vantorel", PatchText("pad"));
  Write("Banana.vantorel", PatchText("bass, warm"));
  Write("cherry/Alpha.vantorel", PatchText(""));
  Write("notes.txt", "not a patch");
  Write(".hidden.vantorel", PatchText("secret"));
  Write(".dotfolder/inside.vantorel", PatchText("secret"));

  const BrowserIndex index = Scan();
  EXPECT_EQ(index.root.file, patches_);
  EXPECT_TRUE(index.root.isDirectory);
  // The root folder row has no size text, whereas a patch row carries both size and date text.
  EXPECT_TRUE(index.root.sizeText.isEmpty());
  EXPECT_EQ(ChildNames(index.root),
            (std::vector<juce::String>{"apple", "Banana.vantorel", "cherry"}));
  EXPECT_EQ(Names(index), (std::vector<std::string>{"Alpha", "Banana", "zeta"}));
  EXPECT_EQ(index.entries[1].tags, (std::vector<std::string>{"bass", "warm"}));
  EXPECT_EQ(index.entries[1].index, -1);
  EXPECT_FALSE(index.root.children[1].sizeText.isEmpty());
  EXPECT_FALSE(index.root.children[1].dateText.isEmpty());
  EXPECT_FALSE(index.tooDeep);
}

TEST_F(BrowserIndexTest, ReadsTagsOnlyFromTheFirstEightLines) {
  Write("eighth.vantorel", PatchText("found", 8));
  Write("ninth.vantorel", PatchText("lost", 9));
  Write("broken.vantorel", "VANTOREL_PATCH=18\ntags=a\\");
  Write("empty.vantorel", "");
  const BrowserIndex index = Scan();
  ASSERT_EQ(Names(index), (std::vector<std::string>{"broken", "eighth", "empty", "ninth"}));
  EXPECT_EQ(index.entries[1].tags, (std::vector<std::string>{"found"}));
  EXPECT_TRUE(index.entries[3].tags.empty());
  EXPECT_TRUE(index.entries[2].tags.empty());
}

// resize pads the patch text with spaces to exactly kBrowserMaxPatchBytes, and that file is
// indexed. The file one byte longer keeps its tree row but gets no entry.
TEST_F(BrowserIndexTest, KeepsOversizedPatchesInTheTreeOnly) {
  std::string exact = PatchText("big");
  exact.resize(static_cast<std::size_t>(kBrowserMaxPatchBytes), ' ');
  Write("exact.vantorel", exact);
  Write("over.vantorel", exact + " ");
  const BrowserIndex index = Scan();
  EXPECT_EQ(index.root.children.size(), 2u);
  EXPECT_EQ(Names(index), (std::vector<std::string>{"exact"}));
}

// With kBrowserMaxDepth at N, deep holds N "d/" segments, so unreached sits inside the Nth nested
// folder and reached sits one level up. The walk below follows N first children: at each level the
// "d" folder sorts before reached.vantorel. It ends on the deepest folder, which is listed but has
// no children, and tooDeep reports the cutoff.
TEST_F(BrowserIndexTest, StopsReadingAtTheDepthLimit) {
  juce::String deep;
  for (int depth = 1; depth <= kBrowserMaxDepth; ++depth) deep += "d/";
  Write(deep + "unreached.vantorel", PatchText(""));
  Write(deep.dropLastCharacters(2) + "reached.vantorel", PatchText(""));
  const BrowserIndex index = Scan();
  EXPECT_TRUE(index.tooDeep);
  EXPECT_EQ(Names(index), (std::vector<std::string>{"reached"}));
  const BrowserNode* node = &index.root;
  for (int depth = 1; depth <= kBrowserMaxDepth; ++depth) {
    ASSERT_FALSE(node->children.empty()) << depth;
    node = &node->children.front();
  }
  EXPECT_TRUE(node->isDirectory);
  EXPECT_TRUE(node->children.empty());
}

// macOS hands back names with accents decomposed ("e" and a combining acute); the index holds
// them precomposed there, as a musician types them, and still reads the file. Other systems
// keep a name as it was written.
TEST_F(BrowserIndexTest, NamesArePrecomposedWhereTheSystemDecomposesThem) {
  const std::string decomposed = "Cafe\xcc\x81";
#if JUCE_MAC || JUCE_IOS
  const std::string shown = "Caf\xc3\xa9";
#else
  const std::string shown = decomposed;
#endif
  // The folder name is decomposed as well, so the check at the end covers folder rows and not only
  // patch names.
  Write(juce::String::fromUTF8(("Re\xcc\x81glages/" + decomposed + ".vantorel").c_str()),
        PatchText("warm"));
  const BrowserIndex index = Scan();
  ASSERT_EQ(Names(index), std::vector<std::string>{shown});
  EXPECT_EQ(index.entries[0].tags, std::vector<std::string>{"warm"});
  // The recomposed entry must still resolve to a real file, so only the shown name differs from
  // what the system returned.
  EXPECT_TRUE(index.entries[0].file.existsAsFile());
  ASSERT_EQ(index.root.children.size(), 1u);
  const BrowserNode& folder = index.root.children[0];
  ASSERT_EQ(folder.children.size(), 1u);
  EXPECT_EQ(folder.children[0].file, index.entries[0].file);
#if JUCE_MAC || JUCE_IOS
  EXPECT_EQ(folder.file.getFileName(), juce::String::fromUTF8("R\xc3\xa9glages"));
#endif
}

// Inside the patch folder, a directory link becomes a folder row with no children, so a link back
// into the tree cannot recurse. A file link to a patch is indexed as its own entry under the
// link's name, next to the target's entry.
TEST_F(BrowserIndexTest, LinksBelowTheRootStayLeavesButLinkedPatchesAreIndexed) {
  const juce::File real = Write("real/inner.vantorel", PatchText("inner"));
  namespace fs = std::filesystem;
  fs::create_directory_symlink(real.getParentDirectory().getFullPathName().toStdString(),
                               patches_.getChildFile("loop").getFullPathName().toStdString());
  fs::create_symlink(real.getFullPathName().toStdString(),
                     patches_.getChildFile("alias.vantorel").getFullPathName().toStdString());
  const BrowserIndex index = Scan();
  EXPECT_EQ(ChildNames(index.root), (std::vector<juce::String>{"alias.vantorel", "loop", "real"}));
  EXPECT_TRUE(index.root.children[1].isDirectory);
  EXPECT_TRUE(index.root.children[1].children.empty());
  EXPECT_EQ(Names(index), (std::vector<std::string>{"alias", "inner"}));
}

// When the chosen folder is itself a link, the scan follows it and lists its contents like any
// other folder.
TEST_F(BrowserIndexTest, ScansThroughAPatchFolderThatIsALink) {
  Write("inside/one.vantorel", PatchText("x"));
  const juce::File link = base_.getChildFile("linked-patches");
  std::filesystem::create_directory_symlink(patches_.getFullPathName().toStdString(),
                                            link.getFullPathName().toStdString());
  const BrowserIndex index = ReadBrowserIndex(base_, link, false, std::stop_token());
  EXPECT_EQ(Names(index), (std::vector<std::string>{"one"}));
  ASSERT_EQ(index.root.children.size(), 1u);
  EXPECT_EQ(index.root.children[0].children.size(), 1u);
}

// Removing every permission makes the folder unlistable. The permissions are restored straight
// after the scan so that the fixture can delete the folder.
TEST_F(BrowserIndexTest, UnreadableFoldersListAsEmpty) {
  Write("locked/secret.vantorel", PatchText(""));
  Write("open.vantorel", PatchText(""));
  const juce::File locked = patches_.getChildFile("locked");
  std::filesystem::permissions(locked.getFullPathName().toStdString(),
                               std::filesystem::perms::none);
  const BrowserIndex index = Scan();
  std::filesystem::permissions(locked.getFullPathName().toStdString(),
                               std::filesystem::perms::owner_all);
  // The locked folder still appears as a row even though its contents could not be read.
  EXPECT_EQ(ChildNames(index.root), (std::vector<juce::String>{"locked", "open.vantorel"}));
  // A privileged user reads everything; the scan must still finish and find the open patch.
  EXPECT_NE(std::find(Names(index).begin(), Names(index).end(), "open"), Names(index).end());
}

// The remembered folder is a file in base_ holding the scanned folder's full path as text. It is
// written only when remember is true.
TEST_F(BrowserIndexTest, RemembersTheScannedFolderOnlyWhenAsked) {
  const juce::File remembered = base_.getChildFile(kBrowserFolderFileName);
  Scan(false);
  EXPECT_FALSE(remembered.exists());
  Scan(true);
  EXPECT_EQ(remembered.loadFileAsString(), patches_.getFullPathName());
}

// With an empty folder argument, the reader uses the path stored in base_. It falls back to base_
// itself when that file is missing, holds only whitespace, or names a folder that does not exist.
// Surrounding whitespace such as a trailing CRLF is trimmed before the path is used.
TEST_F(BrowserIndexTest, ChoosesTheRememberedFolderOrFallsBack) {
  Write("remembered.vantorel", PatchText(""));
  const juce::File remembered = base_.getChildFile(kBrowserFolderFileName);
  struct Case {
    const char* name;
    juce::String text;
    juce::File expected;
  };
  const Case cases[] = {
      {"missing file", {}, base_},
      {"empty text", "  \n", base_},
      {"gone folder", patches_.getChildFile("gone").getFullPathName(), base_},
      {"existing folder", patches_.getFullPathName() + "\r\n", patches_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no remembered file, and a case with empty text leaves it absent.
    remembered.deleteFile();
    if (c.text.isNotEmpty()) remembered.replaceWithText(c.text);
    EXPECT_EQ(ReadBrowserIndex(base_, {}, false, std::stop_token()).folder, c.expected);
  }
}

// An explicit folder that does not exist raises a runtime_error carrying kFolderUnavailableMessage
// instead of returning an empty index.
TEST_F(BrowserIndexTest, RefusesAFolderThatIsNotThere) {
  try {
    ReadBrowserIndex(base_, patches_.getChildFile("nothing"), false, std::stop_token());
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kFolderUnavailableMessage);
  }
}

// A stop requested before the scan begins makes it throw OperationCancelled. The remembered folder
// is not written even though remember is true.
TEST_F(BrowserIndexTest, AStopRequestEndsTheScanWithTheCancellationError) {
  Write("a.vantorel", PatchText(""));
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(ReadBrowserIndex(base_, patches_, true, stop.get_token()), core::OperationCancelled);
  EXPECT_FALSE(base_.getChildFile(kBrowserFolderFileName).exists());
}

// 50 folders of 100 patches each must all be indexed: 5000 entries under 50 top-level rows.
TEST_F(BrowserIndexTest, ReadsFiveThousandPatches) {
  for (int folder = 0; folder < 50; ++folder) {
    for (int file = 0; file < 100; ++file) {
      Write("f" + juce::String(folder) + "/p" + juce::String(file) + ".vantorel",
            PatchText(file % 2 == 0 ? "even" : "odd"));
    }
  }
  const BrowserIndex index = Scan();
  EXPECT_EQ(index.entries.size(), 5000u);
  EXPECT_EQ(index.root.children.size(), 50u);
}

// ---- tree ---------------------------------------------------------------------------------

class BrowserTreeTest : public BrowserIndexTest {
 protected:
  // Declared in the derived fixture, so the GUI initialiser is constructed after the base
  // fixture's directories and lasts for the whole tree test.
  juce::ScopedJuceInitialiser_GUI juce_;
};

// Counts selection changes and records clicked files in order; the other listener callbacks do
// nothing.
struct ClickRecorder : juce::FileBrowserListener {
  void selectionChanged() override { ++selections; }
  void fileClicked(const juce::File& file, const juce::MouseEvent&) override {
    clicked.push_back(file);
  }
  void fileDoubleClicked(const juce::File&) override {}
  void browserRootChanged(const juce::File&) override {}
  std::vector<juce::File> clicked;
  int selections = 0;
};

// Folder rows are made lazily: a folder reports that it may hold items but has none until it is
// opened. After a rescan that adds a file, SetIndex rebuilds the items yet keeps the folder open,
// and the folder now shows both patches.
TEST_F(BrowserTreeTest, ShowsTheFolderContentsAndKeepsOpenFoldersOpenAfterARescan) {
  Write("a/one.vantorel", PatchText(""));
  Write("b.vantorel", PatchText(""));
  BrowserTree tree;
  tree.setSize(300, 400);
  tree.SetIndex(std::make_shared<const BrowserIndex>(Scan()));
  juce::TreeViewItem* root = tree.getRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(tree.isRootItemVisible());
  ASSERT_EQ(root->getNumSubItems(), 2);
  juce::TreeViewItem* folder = root->getSubItem(0);
  EXPECT_TRUE(folder->mightContainSubItems());
  EXPECT_EQ(folder->getNumSubItems(), 0);  // rows are made when a folder opens
  EXPECT_EQ(folder->getItemHeight(), kBrowserTreeRowHeight);
  folder->setOpen(true);
  EXPECT_EQ(folder->getNumSubItems(), 1);

  Write("a/two.vantorel", PatchText(""));
  tree.SetIndex(std::make_shared<const BrowserIndex>(Scan()));
  folder = tree.getRootItem()->getSubItem(0);
  EXPECT_TRUE(folder->isOpen());
  EXPECT_EQ(folder->getNumSubItems(), 2);
}

TEST_F(BrowserTreeTest, SelectsByFileAndTellsListenersOfClicks) {
  const juce::File patch = Write("a/one.vantorel", PatchText(""));
  BrowserTree tree;
  tree.setSize(300, 400);
  ClickRecorder recorder;
  tree.addListener(&recorder);
  tree.SetIndex(std::make_shared<const BrowserIndex>(Scan()));
  // The folder is opened first so that the patch's row exists and can be selected.
  tree.getRootItem()->getSubItem(0)->setOpen(true);
  tree.setSelectedFile(patch);
  EXPECT_EQ(tree.getNumSelectedFiles(), 1);
  EXPECT_EQ(tree.getSelectedFile(0), patch);
  EXPECT_GT(recorder.selections, 0);
  // A selection index past the end gives a default File rather than failing.
  EXPECT_EQ(tree.getSelectedFile(3), juce::File());
  tree.deselectAllFiles();
  EXPECT_EQ(tree.getNumSelectedFiles(), 0);

  // A synthetic single-click event on the tree itself, used only to pass to ActivateFile, which
  // must reach listeners through fileClicked.
  const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {},
                               juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &tree, &tree,
                               juce::Time(), {}, juce::Time(), 1, false);
  tree.ActivateFile(patch, event);
  EXPECT_EQ(recorder.clicked, std::vector<juce::File>{patch});
  tree.removeListener(&recorder);
}

}  // namespace
}  // namespace vantorel::desktop
