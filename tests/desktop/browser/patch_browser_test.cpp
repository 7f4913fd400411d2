/*
 * Exercises the patch browser end to end: scanning a folder into a tag index, filtering by tag,
 * listing factory presets, loading patches and saving tags in the background, and computing layout
 * and status text. The fixture makes a temporary preferences folder and a temporary patch folder,
 * and points the first at the second. Tests drive the browser by calling `timerCallback` directly
 * (`Settle`) and by pumping the JUCE message queue. Faults during a tag save come from the `fsync`
 * and `rename` overrides, which read state in `tag_save_faults` set by `HeldFlush` and
 * `FailingRename` under one mutex.
 */
#include "desktop/browser/patch_browser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "desktop/foundation/preferences_directory.h"
#include "io/patch_file.h"
#include "io/patch_tags.h"

namespace juce {
// `PumpMessages` uses this to dispatch one pending system message without running a full message
// loop, and sleeps a millisecond whenever it returns false.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

// The two system calls that finish a tag save, taken over for the tests below: a test can hold
// the save inside its flush to disk (the temporary file is complete, the patch not yet replaced)
// or make the final rename fail. Calls on any other file, and every call while nothing is asked
// for, go straight to the C library's own.
namespace tag_save_faults {

// Guards every field below. The overrides read these fields on the file executor's worker while
// the test thread sets and clears them.
std::mutex mutex;
// While this is empty, `InFolder` is false for every path, so neither override interferes.
std::string folder;                     // only files in this folder are touched
// Points at `HeldFlush::entered_`. The first matching `fsync` fulfils it and clears it, so only
// one flush is held per arming.
std::promise<void>* holding = nullptr;  // set when the next flush should wait
// The held `fsync` copies this under the lock and waits on the copy outside it.
std::shared_future<void> resume;
// An errno value to report from `rename`; zero means renames pass through.
int renameError = 0;
// Counts refused renames, so a test can check how many times the save tried to replace the patch.
int renames = 0;

// Starts-with test on the folder plus a slash. With folder "/tmp/a", "/tmp/a/x" matches but
// "/tmp/ab/x" does not, and neither does the folder path itself.
bool InFolder(const std::string& path) {
  return !folder.empty() && path.rfind(folder + "/", 0) == 0;
}

// Resolves a descriptor to its path through the `/proc/self/fd` link. `readlink` writes no
// terminator, so the returned length bounds the string. Failure gives an empty path, which
// `InFolder` rejects.
std::string PathOfDescriptor(int fd) {
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(proc.c_str(), link, sizeof link - 1);
  return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
}

// `RTLD_NEXT` finds the next definition after this one in symbol lookup order, which lets the
// overrides forward to the C library's functions.
template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace tag_save_faults

// Holds the first flush of a file in the armed folder. It signals the test and then blocks until
// `HeldFlush::Resume`. Blocking happens after the lock is released, so the test thread can still
// take the mutex (for example in `~HeldFlush`) while the worker sits here.
extern "C" int fsync(int fd) {
  namespace f = tag_save_faults;
  std::shared_future<void> wait;
  {
    std::lock_guard<std::mutex> lock(f::mutex);
    if (f::holding != nullptr && f::InFolder(f::PathOfDescriptor(fd))) {
      // Wakes `WaitUntilHeld`. Clearing `holding` in the same locked step makes any further flush
      // in the folder pass straight through.
      f::holding->set_value();
      f::holding = nullptr;
      wait = f::resume;
    }
  }
  if (wait.valid()) wait.wait();
  // A function-local static, so the lookup runs once, on the first call, with initialisation that
  // is thread-safe under the language rules.
  static auto* const next = f::Next<int(int)>("fsync");
  return next(fd);
}

// Refuses only renames whose destination is in the armed folder; the source path is not checked.
// It returns -1 with `errno` set, the way the C call reports failure.
extern "C" int rename(const char* from, const char* to) noexcept {
  namespace f = tag_save_faults;
  {
    std::lock_guard<std::mutex> lock(f::mutex);
    if (f::renameError != 0 && f::InFolder(to)) {
      ++f::renames;
      errno = f::renameError;
      return -1;
    }
  }
  static auto* const next = f::Next<int(const char*, const char*)>("rename");
  return next(from, to);
}

namespace vantorel::desktop {
namespace {

// Holds the next flush to disk of a file in the folder until `Resume` (or the end of the scope).
class HeldFlush {
 public:
  // Arming must happen before the save is queued, or its flush can pass through before `holding`
  // is set.
  explicit HeldFlush(const juce::File& folder) {
    std::lock_guard<std::mutex> lock(tag_save_faults::mutex);
    tag_save_faults::folder = folder.getFullPathName().toStdString();
    tag_save_faults::holding = &entered_;
    tag_save_faults::resume = released_.get_future().share();
  }
  // Resumes first so a worker held in `fsync` is never left blocked. It then disarms, which also
  // covers the case where no flush ever matched and `holding` would otherwise still point at the
  // soon-destroyed `entered_`.
  ~HeldFlush() {
    Resume();
    std::lock_guard<std::mutex> lock(tag_save_faults::mutex);
    tag_save_faults::holding = nullptr;
    tag_save_faults::folder.clear();
  }
  // `get_future` may be taken only once per promise, so this is called at most once per
  // `HeldFlush`. It returns false after 20 seconds instead of hanging the test.
  bool WaitUntilHeld() {
    return entered_.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }
  // The flag guards against a second `set_value`, which would throw `std::future_error`. This lets
  // both the test and the destructor call it.
  void Resume() {
    if (!resumed_) released_.set_value();
    resumed_ = true;
  }

 private:
  std::promise<void> entered_;
  std::promise<void> released_;
  bool resumed_ = false;
};

// Makes every rename onto a file in the folder fail with `error` while it lives.
class FailingRename {
 public:
  // Shares the `folder` field with `HeldFlush`, and each destructor clears it. The count starts at
  // zero for each arming.
  FailingRename(const juce::File& folder, int error) {
    std::lock_guard<std::mutex> lock(tag_save_faults::mutex);
    tag_save_faults::folder = folder.getFullPathName().toStdString();
    tag_save_faults::renameError = error;
    tag_save_faults::renames = 0;
  }
  ~FailingRename() {
    std::lock_guard<std::mutex> lock(tag_save_faults::mutex);
    tag_save_faults::renameError = 0;
    tag_save_faults::folder.clear();
  }
  int Refused() const {
    std::lock_guard<std::mutex> lock(tag_save_faults::mutex);
    return tag_save_faults::renames;
  }
};

// Returns once every job queued on the file executor so far has run.
bool FileExecutorDrained() {
  // The promise lives in a `shared_ptr` captured by the job, so it outlives this function if the
  // wait times out and returns before the job runs.
  auto ran = std::make_shared<std::promise<void>>();
  auto done = ran->get_future();
  jobs::Executor::WorkItem item;
  item.task = [ran] { ran->set_value(); };
  jobs::FileExecutor().Enqueue(std::move(item));
  return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// Reads the raw bytes with no newline translation. A file that cannot be opened yields an empty
// string.
std::string BytesOf(const juce::File& file) {
  std::ifstream in(PathOf(file), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The deadline is computed in the 32-bit millisecond counter. Each pass dispatches one system
// message or sleeps a millisecond when none is pending.
void PumpMessages(int milliseconds) {
  const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
  while (juce::Time::getMillisecondCounter() < end)
    if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
}

// A synthetic single click at the component's origin with the given modifiers. The event and
// originating component are both `component`, and pressure, orientation, rotation and tilt are
// zero.
juce::MouseEvent Click(juce::Component& component, juce::ModifierKeys mods) {
  return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f,
                          0.0f, 0.0f, 0.0f, &component, &component, juce::Time(), {}, juce::Time(),
                          1, false);
}

// A pop-up click carries the right-button modifier; a plain click carries no modifiers.
juce::MouseEvent Click(juce::Component& component, bool popup) {
  return Click(component, popup ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)
                                : juce::ModifierKeys());
}

// Holds the file executor's worker until released, so a test can see a job while it is pending.
class FileExecutorGate {
 public:
  // The blocking job owns a shared copy of the future, so the worker stays parked until `Release`
  // and every job queued after it stays pending.
  FileExecutorGate() {
    jobs::Executor::WorkItem item;
    item.task = [future = released_.get_future().share()] { future.wait(); };
    jobs::FileExecutor().Enqueue(std::move(item));
  }
  // Releases on destruction, so a test that ends early never leaves the shared worker blocked.
  ~FileExecutorGate() { Release(); }
  void Release() {
    if (!done_) released_.set_value();
    done_ = true;
  }

 private:
  std::promise<void> released_;
  bool done_ = false;
};

// Members are constructed in declaration order. `juce_` comes up before any JUCE object, and
// `override_` is built from an already made `base_`. The destructor drops the browser before
// deleting the folders it reads, and `juce_` is destroyed last.
class PatchBrowserTest : public ::testing::Test {
 protected:
  PatchBrowserTest()
      : base_(juce::File::createTempFile("vantorel-browser-prefs")),
        patches_(juce::File::createTempFile("vantorel-browser-files")),
        override_(base_) {
    // `createTempFile` only chooses a unique name, so both paths are turned into directories here.
    base_.createDirectory();
    patches_.createDirectory();
    // Stores the patch folder's path in the browser-folder file inside the overridden preferences
    // folder. This is why a new browser opens on `patches_`.
    base_.getChildFile(kBrowserFolderFileName).replaceWithText(patches_.getFullPathName());
  }
  ~PatchBrowserTest() override {
    browser_.reset();
    base_.deleteRecursively();
    patches_.deleteRecursively();
  }

  // Creates any missing parent folders, so relative paths like "deep/deeper/c.vantorel" work.
  juce::File WritePatch(const juce::String& relative, const std::vector<std::string>& tags,
                        const std::string& name = "SOUND") const {
    const juce::File file = patches_.getChildFile(relative);
    file.getParentDirectory().createDirectory();
    io::PatchDocument document;
    document.name = name;
    document.tags = tags;
    io::PatchFile::Write(file.getFullPathName().toStdString(), document);
    return file;
  }

  // Assigning `browser_` destroys any earlier browser first. A 300x700 size matches the layout
  // checked in `PatchBrowserLayout`. `Settle` waits for the initial scan.
  PatchBrowser& Open(BrowserIndexReader reader = ReadBrowserIndex) {
    browser_ = std::make_unique<PatchBrowser>(std::move(reader));
    browser_->setSize(300, 700);
    Settle();
    return *browser_;
  }

  // Polls as the 20 Hz timer would until no job is pending.
  void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (browser_->IsBusy() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      browser_->timerCallback();
    }
    ASSERT_FALSE(browser_->IsBusy());
  }

  // Selects with a synchronous notification, so the list is filtered before this returns. An
  // unknown tag leaves the selection as it was.
  void ChooseTag(const juce::String& tag) {
    juce::ComboBox& box = browser_->TagBox();
    for (int i = 0; i < box.getNumItems(); ++i) {
      if (box.getItemText(i) == tag)
        box.setSelectedId(box.getItemId(i), juce::sendNotificationSync);
    }
  }

  // Declared first so JUCE is initialised before, and shut down after, every other member.
  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File base_;
  juce::File patches_;
  ScopedPreferencesDirectoryOverride override_;
  std::unique_ptr<PatchBrowser> browser_;
};

// The three patches carry bass, pad and warm. "pad" matches `a` at the top and `b` one folder
// down, but not `c`, which is tagged bass.
TEST_F(PatchBrowserTest, ShowsTheTreeUntilATagIsChosenThenListsMatchesOfAllSubfolders) {
  WritePatch("a.vantorel", {"pad", "warm"});
  WritePatch("deep/b.vantorel", {"pad"});
  WritePatch("deep/deeper/c.vantorel", {"bass"});
  PatchBrowser& browser = Open();
  EXPECT_EQ(browser.Folder(), patches_);
  EXPECT_EQ(browser.StatusText(), kBrowserIdleStatus);
  EXPECT_TRUE(browser.Tree().isVisible());
  EXPECT_FALSE(browser.List().isVisible());
  // Item 0 is the all-tags entry, and the tags follow in sorted order, so "bass" is item 1.
  EXPECT_EQ(browser.TagBox().getNumItems(), 4);  // ALL TAGS, bass, pad, warm
  EXPECT_EQ(browser.TagBox().getItemText(1), "bass");

  ChooseTag("pad");
  EXPECT_FALSE(browser.Tree().isVisible());
  EXPECT_TRUE(browser.List().isVisible());
  ASSERT_EQ(browser.VisibleEntries().size(), 2u);
  EXPECT_EQ(browser.VisibleEntries()[0].name, "a");
  EXPECT_EQ(browser.VisibleEntries()[1].name, "b");
  EXPECT_EQ(browser.StatusText(), "2" + juce::String(kBrowserMatchesSuffix));

  // The chosen tag survives a rescan while it exists and falls back once it is gone.
  browser.ScanTags();
  EXPECT_EQ(browser.StatusText(), kBrowserScanningStatus);
  Settle();
  EXPECT_EQ(browser.TagBox().getText(), "pad");
  // Removing both "pad" patches makes the rescan drop the tag. The box then falls back to all tags
  // and the tree returns.
  patches_.getChildFile("a.vantorel").deleteFile();
  patches_.getChildFile("deep/b.vantorel").deleteFile();
  browser.ScanTags();
  Settle();
  EXPECT_EQ(browser.TagBox().getText(), kBrowserAllTags);
  EXPECT_TRUE(browser.Tree().isVisible());
}

// Source item 2 switches to factory presets, which hides the folder controls and lists every
// preset.
TEST_F(PatchBrowserTest, FactorySoundsListEveryEntryAndAskTheOwnerToSelectOne) {
  PatchBrowser& browser = Open();
  std::vector<FactoryPreset> presets(3);
  presets[0].name = "ONE";
  presets[0].tags = {"bass"};
  presets[1].name = "TWO";
  presets[1].tags = {"pad"};
  presets[2].name = "THREE";
  presets[2].tags = {"pad", "slow"};
  browser.SetFactoryPresets(presets);
  int selected = -1;
  int loads = 0;
  browser.onFactoryPreset = [&](int index) { selected = index; };
  browser.onLoadStarted = [&] { ++loads; };
  browser.SourceBox().setSelectedId(2, juce::sendNotificationSync);
  EXPECT_EQ(browser.StatusText(), "3" + juce::String(kBrowserFactoryStatusSuffix));
  EXPECT_TRUE(browser.List().isVisible());
  EXPECT_FALSE(browser.FilesButton().isVisible());
  EXPECT_FALSE(browser.RefreshButton().isVisible());
  EXPECT_FALSE(browser.FolderLabel().isVisible());

  // A pop-up click must not select a preset.
  browser.listBoxItemClicked(2, Click(browser.List(), true));
  EXPECT_EQ(selected, -1);
  // A click with the control key is a pop-up click too, on every platform.
  browser.listBoxItemClicked(
      2, Click(browser.List(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                  juce::ModifierKeys::ctrlModifier)));
  EXPECT_EQ(selected, -1);
  // The tag editor stays disabled for factory presets.
  EXPECT_FALSE(browser.TagsButton().isEnabled());
  // A plain click reports the preset's index but does not count as a load start.
  browser.listBoxItemClicked(2, Click(browser.List(), false));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(loads, 0);
  // Row 7 is past the three presets and is ignored.
  browser.listBoxItemClicked(7, Click(browser.List(), false));
  EXPECT_EQ(selected, 2);

  // With "pad" chosen, the rows are TWO (index 1) and THREE (index 2). Row 1 therefore reports 2,
  // and row 0 reports 1.
  ChooseTag("pad");
  ASSERT_EQ(browser.VisibleEntries().size(), 2u);
  browser.listBoxItemClicked(1, Click(browser.List(), false));
  EXPECT_EQ(selected, 2);  // the row's own position in the factory list
  browser.listBoxItemClicked(0, Click(browser.List(), false));
  EXPECT_EQ(selected, 1);
}

TEST_F(PatchBrowserTest, AClickLoadsThePatchInTheBackground) {
  const juce::File file = WritePatch("sound.vantorel", {"lead"}, "LEAD");
  PatchBrowser& browser = Open();
  int started = 0;
  juce::File loadedFile;
  std::string loadedName;
  browser.onLoadStarted = [&] { ++started; };
  browser.onPatchLoaded = [&](const juce::File& f, const io::PatchDocument& d) {
    loadedFile = f;
    loadedName = d.name;
  };
  // The load-start callback and the status change happen synchronously in the click. The document
  // arrives only after `Settle` polls the finished job.
  browser.fileClicked(file, Click(browser.Tree(), false));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(browser.StatusText(), kBrowserReadingPrefix + file.getFileName());
  EXPECT_TRUE(browser.TagsButton().isEnabled());
  Settle();
  EXPECT_EQ(loadedFile, file);
  EXPECT_EQ(loadedName, "LEAD");

  const juce::File broken = patches_.getChildFile("broken.vantorel");
  // Text without a patch header; the status then shows the reader's own message.
  broken.replaceWithText("not a patch");
  browser.fileClicked(broken, Click(browser.Tree(), false));
  Settle();
  EXPECT_EQ(browser.StatusText(),
            juce::String(kBrowserOpenErrorPrefix) + io::kPatchNotAPatchMessage);
}

TEST_F(PatchBrowserTest, ClosingWhileALoadIsPendingCancelsIt) {
  const juce::File file = WritePatch("sound.vantorel", {});
  PatchBrowser& browser = Open();
  int loaded = 0;
  int closed = 0;
  browser.onPatchLoaded = [&](const juce::File&, const io::PatchDocument&) { ++loaded; };
  browser.onClose = [&] { ++closed; };
  {
    // The gate keeps the load queued while the close button cancels it. Leaving the scope lets the
    // job run, and the later poll must not deliver its result.
    FileExecutorGate gate;
    browser.fileClicked(file, Click(browser.Tree(), false));
    browser.CloseButton().triggerClick();
    PumpMessages(20);
  }
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(browser.StatusText(), kBrowserReadCancelled);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  browser.timerCallback();
  EXPECT_EQ(loaded, 0);
}

TEST_F(PatchBrowserTest, SavesTagsAndReportsTheChange) {
  const juce::File file = WritePatch("sound.vantorel", {"old"});
  PatchBrowser& browser = Open();
  int jobChanges = 0;
  std::vector<std::string> before;
  std::vector<std::string> after;
  browser.onTagJobChanged = [&] { ++jobChanges; };
  browser.onTagsSaved = [&](const juce::File&, const std::vector<std::string>& b,
                            const std::vector<std::string>& a) {
    before = b;
    after = a;
  };
  {
    FileExecutorGate gate;
    // The last argument is the tag list the caller last saw. The save starts only if it matches
    // the file's tags, here {"old"}.
    ASSERT_TRUE(browser.SaveTags(file, {"new", "bright"}, {"old"}));
    EXPECT_TRUE(browser.IsSavingTags());
    // Only one tag save may be pending, so a second request is refused.
    EXPECT_FALSE(browser.SaveTags(file, {"other"}, {"old"}));
    browser.fileClicked(file, Click(browser.Tree(), true));  // no editor while saving
    EXPECT_FALSE(browser.TagsButton().isEnabled());
  }
  Settle();
  // Two job changes: one when the save starts and one when it ends.
  EXPECT_EQ(jobChanges, 2);
  EXPECT_EQ(before, std::vector<std::string>{"old"});
  EXPECT_EQ(after, (std::vector<std::string>{"new", "bright"}));
  EXPECT_EQ(io::PatchFile::Read(file.getFullPathName().toStdString()).tags, after);
  // The rescan after the save shows the new tags.
  ChooseTag("bright");
  EXPECT_EQ(browser.VisibleEntries().size(), 1u);
  EXPECT_FALSE(browser.IsSavingTags());
}

TEST_F(PatchBrowserTest, RefusesToSaveTagsThatChangedMeanwhile) {
  // The file's tags differ from the shown {"shown"}, so the save must refuse rather than overwrite
  // another change.
  const juce::File file = WritePatch("sound.vantorel", {"changed"});
  PatchBrowser& browser = Open();
  const juce::String textBefore = file.loadFileAsString();
  int saved = 0;
  browser.onTagsSaved = [&](auto&&...) { ++saved; };
  ASSERT_TRUE(browser.SaveTags(file, {"mine"}, {"shown"}));
  Settle();
  EXPECT_EQ(browser.StatusText(), juce::String(kBrowserTagsErrorPrefix) + kTagsChangedMessage);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(file.loadFileAsString(), textBefore);
}

// A patch the system will not let be replaced keeps its content, and the status says why in the
// system's words. A name as long as the folder allows leaves no room for the name of the
// temporary file beside it, which stops root too; a read-only folder stops everyone else (root
// writes there regardless, so that case is left out when the tests run as root).
TEST_F(PatchBrowserTest, ATagSaveThatCannotReplaceThePatchSaysWhyAndKeepsTheFile) {
  // The longest single name the patch folder allows; the first case builds a name of exactly that
  // length.
  const long longest = ::pathconf(patches_.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
  ASSERT_GT(longest, 20);
  const std::string extension = kPatchFileExtension;
  struct Case {
    const char* what;
    std::string folder;
    std::string name;
    bool readOnlyFolder;
    std::errc reason;
  };
  std::vector<Case> cases = {
      {"a name at the folder's longest", "long",
       std::string(static_cast<std::size_t>(longest) - extension.size(), 'x') + extension, false,
       std::errc::filename_too_long},
  };
  // Root can write into a read-only folder, so that case exists only for other users.
  if (::geteuid() != 0)
    cases.push_back(
        {"a read-only folder", "locked", "sound" + extension, true, std::errc::permission_denied});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const juce::File folder = patches_.getChildFile(c.folder);
    ASSERT_TRUE(folder.createDirectory());
    const juce::File file = folder.getChildFile(juce::String::fromUTF8(c.name.c_str()));
    io::PatchDocument document;
    document.name = "KEPT";
    document.tags = {"old"};
    // The expected bytes after the failed save are exactly what was written before it.
    const std::string before = io::PatchFile::Serialize(document);
    // Written straight, as the framework's own writer also goes through a temporary file.
    std::ofstream(PathOf(file), std::ios::binary) << before;
    // Confirms the long name reached the disk unshortened, so the case tests what it claims.
    ASSERT_EQ(file.getFileName().getNumBytesAsUTF8(), c.name.size());
    if (c.readOnlyFolder) {
      ASSERT_TRUE(folder.setReadOnly(true));
    }

    // Each case replaces the previous browser, so each one starts from a fresh scan.
    PatchBrowser& browser = Open();
    int saved = 0;
    browser.onTagsSaved = [&](auto&&...) { ++saved; };
    ASSERT_TRUE(browser.SaveTags(file, {"new"}, {"old"}));
    Settle();
    EXPECT_EQ(browser.StatusText(), juce::String(kBrowserTagsErrorPrefix) + kTagsNotReplacedPrefix +
                                        std::make_error_code(c.reason).message());
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(file.loadFileAsString().toStdString(), before);
    // The patch must be the folder's only file after the failure.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 1)
        << "no temporary file is left behind";
    // Restores write access so the fixture can delete the folder.
    if (c.readOnlyFolder) folder.setReadOnly(false);
  }
}

// Closing the browser while the new text is on its way to the disk abandons the save at the last
// moment: the patch keeps every byte and the finished temporary file goes. A rename the system
// refuses leaves the patch's bytes too, and the status gives the system's reason.
TEST_F(PatchBrowserTest, ATagSaveStoppedWhileWritingOrRefusedItsRenameLeavesThePatchAsItWas) {
  // True when the patch folder holds nothing but the patch, meaning no temporary file exists.
  const auto onlyThePatch = [this] {
    const auto files = patches_.findChildFiles(juce::File::findFiles, false, "*");
    return files.size() == 1 && files[0].getFileName() == "sound.vantorel";
  };
  // Byte for byte; a rewritten patch is reported by the tags it now carries.
  const auto expectUntouched = [](const juce::File& file, const std::string& before) {
    if (BytesOf(file) == before) return;
    ADD_FAILURE() << "the patch was rewritten; its tags now read \""
                  << io::JoinTags(io::PatchFile::Read(PathOf(file)).tags) << "\"";
  };
  {
    SCOPED_TRACE("stopped while writing");
    const juce::File file = WritePatch("sound.vantorel", {"old"}, "KEPT");
    const std::string before = BytesOf(file);
    ASSERT_FALSE(before.empty());
    PatchBrowser& browser = Open();
    int saved = 0;
    browser.onTagsSaved = [&](auto&&...) { ++saved; };
    // Armed before the save is queued, so the save's flush is the one held.
    HeldFlush flush(patches_);
    ASSERT_TRUE(browser.SaveTags(file, {"new"}, {"old"}));
    ASSERT_TRUE(flush.WaitUntilHeld()) << "the save never flushed a file of the folder";
    // The save is inside its write: the new text sits in a temporary file beside the patch.
    EXPECT_FALSE(onlyThePatch());
    // Runs while the worker is still held inside `fsync`. The save sees its dropped request only
    // after `Resume` lets the flush finish.
    browser_.reset();  // dropping its request is the stop
    flush.Resume();
    // The abandoned job must have fully ended before its leftovers are checked.
    ASSERT_TRUE(FileExecutorDrained());
    expectUntouched(file, before);
    EXPECT_TRUE(onlyThePatch()) << "no temporary file is left behind";
    EXPECT_EQ(saved, 0);
  }
  {
    SCOPED_TRACE("the rename fails");
    const juce::File file = WritePatch("sound.vantorel", {"old"}, "KEPT");
    const std::string before = BytesOf(file);
    PatchBrowser& browser = Open();
    int saved = 0;
    browser.onTagsSaved = [&](auto&&...) { ++saved; };
    // `ENOSPC` is reported through `std::errc::no_space_on_device`. The status must quote the
    // system's message for it.
    FailingRename failing(patches_, ENOSPC);
    ASSERT_TRUE(browser.SaveTags(file, {"new"}, {"old"}));
    Settle();
    // Exactly one replacement attempt was refused, with no retry.
    EXPECT_EQ(failing.Refused(), 1);
    EXPECT_EQ(browser.StatusText(),
              juce::String(kBrowserTagsErrorPrefix) + kTagsNotReplacedPrefix +
                  std::make_error_code(std::errc::no_space_on_device).message());
    expectUntouched(file, before);
    EXPECT_TRUE(onlyThePatch()) << "no temporary file is left behind";
    EXPECT_EQ(saved, 0);
  }
}

TEST_F(PatchBrowserTest, SavingTagsWritesAnOlderPatchInTheCurrentVersion) {
  const juce::File file = patches_.getChildFile("old.vantorel");
  // A patch with an older header. Saving unchanged tags must still rewrite it with the current
  // header.
  const std::string old = "VANTOREL_PATCH=14\nname=OLD\ntags=a, b\n";
  file.replaceWithData(old.data(), old.size());
  PatchBrowser& browser = Open();
  ASSERT_TRUE(browser.SaveTags(file, {"a", "b"}, {"a", "b"}));
  Settle();
  EXPECT_TRUE(file.loadFileAsString().startsWith("VANTOREL_PATCH=18"));
  EXPECT_EQ(io::PatchFile::Read(file.getFullPathName().toStdString()).tags,
            (std::vector<std::string>{"a", "b"}));
}

TEST_F(PatchBrowserTest,
       DisplayARightClickOpensTheTagEditorWithTheFileTagsAndSaveTagsRewritesThem) {
  const juce::File file = WritePatch("sound.vantorel", {"one", "two"});
  PatchBrowser& browser = Open();
  std::vector<std::string> after;
  browser.onTagsSaved = [&](const juce::File&, const auto&, const auto& a) { after = a; };
  // The right click opens the editor once the file's tags have been read in the background.
  browser.fileClicked(file, Click(browser.Tree(), true));
  Settle();
  juce::AlertWindow* editor = browser.TagEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getName(), kTagEditorTitle);
  EXPECT_EQ(editor->getTextEditorContents(kTagEditorField), "one, two");
  // Capitals in the input become lower case in the saved tags.
  editor->getTextEditor(kTagEditorField)->setText("Three, four");
  // Result 1 confirms the editor. The editor's callback runs through the message queue, so
  // messages are pumped before the save is polled.
  editor->exitModalState(1);
  PumpMessages(50);
  Settle();
  EXPECT_EQ(after, (std::vector<std::string>{"three", "four"}));

  browser.fileClicked(file, Click(browser.Tree(), true));
  Settle();
  ASSERT_NE(browser.TagEditor(), nullptr);
  // Result 0 cancels, and no save may start.
  browser.TagEditor()->exitModalState(0);
  PumpMessages(50);
  EXPECT_FALSE(browser.IsSavingTags());
}

TEST_F(PatchBrowserTest, DisplayAFailureToStartTheTagSaveIsShownNotThrownFromTheEditor) {
  const juce::File file = WritePatch("sound.vantorel", {"one"});
  PatchBrowser& browser = Open();
  browser.fileClicked(file, Click(browser.Tree(), true));
  Settle();
  ASSERT_NE(browser.TagEditor(), nullptr);
  // Starting the save throws inside the editor's callback; the owner's notification, called
  // while the save starts, stands in for any failing step.
  browser.onTagJobChanged = [&] {
    if (browser.IsSavingTags()) throw std::runtime_error("disk gone");
  };
  browser.TagEditor()->exitModalState(1);
  PumpMessages(50);
  EXPECT_EQ(browser.StatusText(), juce::String(kBrowserTagsErrorPrefix) + "disk gone");
  EXPECT_FALSE(browser.IsSavingTags());
  browser.onTagJobChanged = nullptr;
  // A new save is accepted once the failed start has been cleared.
  EXPECT_TRUE(browser.SaveTags(file, {"two"}, {"one"}));
}

TEST_F(PatchBrowserTest, ShowsScanErrorsAndKeepsWhatItHad) {
  WritePatch("a.vantorel", {"x"});
  bool fail = false;
  // The injected reader delegates to the real one until `fail` is set. The scan made by `Open`
  // therefore succeeds with tag "x".
  PatchBrowser& browser =
      Open([&fail](const juce::File& b, const juce::File& f, bool r, std::stop_token s) {
        if (fail) throw std::runtime_error(kFolderUnavailableMessage);
        return ReadBrowserIndex(b, f, r, s);
      });
  fail = true;
  browser.ScanTags();
  Settle();
  EXPECT_EQ(browser.StatusText(),
            juce::String(kBrowserFolderErrorPrefix) + kFolderUnavailableMessage);
  // Still the all-tags entry plus "x", kept from the last good scan.
  EXPECT_EQ(browser.TagBox().getNumItems(), 2);
}

TEST_F(PatchBrowserTest, TwoQuickRefreshesShowOnlyTheSecondIndex) {
  std::atomic<int> calls{0};
  // Each call appends an entry tagged "scan" and named after its call number. Only the newest
  // scan's entry may remain visible.
  PatchBrowser& browser =
      Open([&calls](const juce::File& b, const juce::File& f, bool r, std::stop_token s) {
        const int call = ++calls;
        BrowserIndex index = ReadBrowserIndex(b, f, r, s);
        index.entries.push_back(BrowserEntry{"call" + std::to_string(call), {}, {"scan"}, -1});
        return index;
      });
  browser.RefreshButton().triggerClick();
  PumpMessages(1);
  browser.RefreshButton().triggerClick();
  PumpMessages(1);
  Settle();
  ChooseTag("scan");
  ASSERT_EQ(browser.VisibleEntries().size(), 1u);
  // Compares with the final call count rather than a fixed number, so any number of scans is
  // allowed as long as the last one wins.
  EXPECT_EQ(browser.VisibleEntries()[0].name, "call" + std::to_string(calls.load()));
}

TEST_F(PatchBrowserTest, TheFilesButtonShowsAndHidesTheFolderControls) {
  PatchBrowser& browser = Open();
  EXPECT_FALSE(browser.RefreshButton().isVisible());
  browser.FilesButton().triggerClick();
  PumpMessages(10);
  EXPECT_TRUE(browser.RefreshButton().isVisible());
  EXPECT_EQ(browser.FilesButton().getButtonText(), kBrowserFilesShownCaption);
  EXPECT_EQ(browser.FolderLabel().getText(), patches_.getFileName());
  browser.FilesButton().triggerClick();
  PumpMessages(10);
  EXPECT_FALSE(browser.RefreshButton().isVisible());
  EXPECT_EQ(browser.FilesButton().getButtonText(), kBrowserFilesHiddenCaption);
}

TEST_F(PatchBrowserTest, PollsReturnWhileFiveThousandPatchesAreStillBeingRead) {
  // 50 folders of 100 patches make 5000 files, tagged "t0" to "t6" by file number modulo 7.
  for (int folder = 0; folder < 50; ++folder) {
    for (int file = 0; file < 100; ++file) {
      const juce::File target = patches_.getChildFile("f" + juce::String(folder))
                                    .getChildFile("p" + juce::String(file) + ".vantorel");
      target.getParentDirectory().createDirectory();
      target.replaceWithText("VANTOREL_PATCH=18\ntags=t" + juce::String(file % 7) + "\n");
    }
  }
  // The scan reads every file, then holds until the test lets it go (or its request is dropped,
  // or the hold times out). A poll that waited for the scan would only come back once the scan had
  // left its hold. The scan runs on a shared worker that outlives this test, so it owns its share
  // of what the two exchange.
  struct Hold {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool entered = false;
    bool released = false;
    bool left = false;
  };
  // Shared ownership keeps the hold alive for the worker even after the test ends.
  const auto hold = std::make_shared<Hold>();
  browser_ = std::make_unique<PatchBrowser>([hold](const juce::File& base, const juce::File& folder,
                                                   bool remember, std::stop_token stop) {
    BrowserIndex index = ReadBrowserIndex(base, folder, remember, stop);
    std::unique_lock lock(hold->mutex);
    hold->entered = true;
    hold->changed.notify_all();
    // Returns once the test releases the hold, the browser drops its request (the stop token), or
    // 20 seconds pass.
    hold->changed.wait_for(lock, stop, std::chrono::seconds(20),
                           [&hold] { return hold->released; });
    hold->left = true;
    return index;
  });
  browser_->setSize(300, 700);
  {
    std::unique_lock lock(hold->mutex);
    // Polling starts only after the scan has read every file and entered its hold.
    ASSERT_TRUE(
        hold->changed.wait_for(lock, std::chrono::seconds(20), [&hold] { return hold->entered; }));
  }
  // Each of the 50 polls must return while the scan is still in progress.
  for (int poll = 0; poll < 50; ++poll) {
    browser_->timerCallback();
    ASSERT_TRUE(browser_->IsBusy()) << poll;
  }
  EXPECT_TRUE(browser_->VisibleEntries().empty());
  {
    // Every poll came back while the scan was still inside its hold.
    const std::lock_guard lock(hold->mutex);
    EXPECT_FALSE(hold->left);
    hold->released = true;
  }
  hold->changed.notify_all();
  Settle();
  ChooseTag("t3");
  // File numbers 3, 10, ... 94 give 14 per folder with remainder 3, and 14 times 50 folders is
  // 700.
  EXPECT_EQ(browser_->VisibleEntries().size(), 700u);
}

TEST(PatchBrowserLayout, RowsShrinkToZeroRatherThanBelowAndStayInside) {
  // Steps of 7 in height and 13 in width, across all four combinations of factory and controls,
  // starting at zero size.
  for (int height = 0; height <= 900; height += 7) {
    for (int width = 0; width <= 500; width += 13) {
      for (const bool factory : {false, true}) {
        for (const bool controls : {false, true}) {
          const PatchBrowserLayout layout = LayoutPatchBrowser(width, height, factory, controls);
          const juce::Rectangle<int> bounds(0, 0, width, height);
          for (const auto& r :
               {layout.source, layout.close, layout.files, layout.folder, layout.refresh,
                layout.folderLabel, layout.tagBox, layout.tagsButton, layout.savePreset,
                layout.status, layout.content}) {
            ASSERT_GE(r.getWidth(), 0);
            ASSERT_GE(r.getHeight(), 0);
            // An empty rectangle may sit anywhere; only non-empty ones must lie inside the bounds.
            if (!r.isEmpty()) {
              ASSERT_TRUE(bounds.contains(r)) << width << "x" << height;
            }
          }
          // The factory source has no files button, and the refresh button appears only for folder
          // browsing with its controls shown.
          if (factory) {
            ASSERT_TRUE(layout.files.isEmpty());
          }
          if (factory || !controls) {
            ASSERT_TRUE(layout.refresh.isEmpty());
          }
        }
      }
    }
  }
  // Matches the size `Open` gives the browser. For example, `close` ends at 264 + 28 = 292,
  // leaving the same 8 px margin as `source` on the left.
  const PatchBrowserLayout big = LayoutPatchBrowser(300, 700, false, true);
  EXPECT_EQ(big.close, juce::Rectangle<int>(264, 8, 28, 32));
  EXPECT_EQ(big.source, juce::Rectangle<int>(8, 8, 252, 32));
  EXPECT_EQ(big.files, juce::Rectangle<int>(8, 42, 284, 26));
  EXPECT_EQ(big.refresh, juce::Rectangle<int>(216, 72, 74, 28));
  EXPECT_EQ(big.folderLabel, juce::Rectangle<int>(8, 102, 284, 25));
  EXPECT_EQ(big.tagsButton, juce::Rectangle<int>(225, 128, 66, 30));
  EXPECT_EQ(big.savePreset, juce::Rectangle<int>(8, 664, 284, 26));
  EXPECT_EQ(big.status, juce::Rectangle<int>(8, 610, 284, 52));
  EXPECT_EQ(big.content, juce::Rectangle<int>(8, 163, 284, 443));
}

TEST(PatchBrowserStatus, PicksTheFirstSituationThatApplies) {
  // The flags in the order they are checked: factory, then scanning, then too deep, then tag
  // chosen, then idle.
  struct Case {
    bool factory, scanning, tooDeep, tag;
    int rows;
    juce::String expected;
  };
  // Each case sets every flag from its own position onward. The first row has all of them set and
  // still yields the factory text, which shows that earlier flags take precedence.
  const Case cases[] = {
      {true, true, true, true, 51, "51 SOUNDS / CLICK TO LOAD"},
      {false, true, true, true, 3, kBrowserScanningStatus},
      {false, false, true, true, 3, kBrowserTooDeepStatus},
      {false, false, false, true, 3, "3 MATCHES / INCLUDING SUBFOLDERS"},
      {false, false, false, false, 3, kBrowserIdleStatus},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BrowserFilterStatus(c.factory, c.scanning, c.tooDeep, c.tag, c.rows), c.expected);
  }
}

}  // namespace
}  // namespace vantorel::desktop
