/*
 * Tests ReplaceFileAtomically, which hands a temporary file beside the target to a writer callback
 * and replaces the target only once the writer reports a complete write. A false return, an
 * exception from the writer, or an exception from the optional last check before the replace all
 * leave the target's old bytes and no temporary behind. An optional error_code pointer receives
 * the system's reason. The fixture gives each test its own folder holding target.txt with known
 * content. Counting the folder's entries shows whether a temporary survived. Symlinks and named
 * pipes are checked to stay what they are.
 */
#include "io/atomic_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::io {
namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter separates tests in one run, and the random number separates concurrent runs
    // sharing the temporary directory.
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("vantorel-atomic-file-" + std::to_string(counter++) + "-" +
               std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    target_ = folder_ / "target.txt";
    // Known content lets each test tell whether the target was replaced.
    std::ofstream(target_, std::ios::binary) << "original content";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Target() const {
    std::ifstream in(target_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Directories count as entries too, so with only target.txt present a count of 1 means no
  // temporary remains.
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }

  // True only when fwrite reports every byte taken.
  static bool Put(std::FILE* file, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  }

  std::filesystem::path folder_;
  std::filesystem::path target_;
};

TEST_F(AtomicFile, CompleteWriteReplacesTheTarget) {
  EXPECT_EQ(ReplaceFileAtomically(target_, [](std::FILE* f) { return Put(f, "new"); }),
            AtomicWriteStatus::Written);
  EXPECT_EQ(Target(), "new");
  // One entry means the temporary became the target rather than staying beside it.
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFile, WriteThatFailsHalfwayKeepsTheOriginalAndCleansUp) {
  // The writer stops after part of the text, as a full disk would make it.
  EXPECT_EQ(ReplaceFileAtomically(target_,
                                  [](std::FILE* f) {
                                    // These bytes reach only the temporary, which is removed.
                                    Put(f, "half");
                                    return false;
                                  }),
            AtomicWriteStatus::CannotComplete);
  EXPECT_EQ(Target(), "original content");
  EXPECT_EQ(FilesInFolder(), 1u);

  // The writer's exception leaves ReplaceFileAtomically unchanged, and the checks below show the
  // temporary was still removed.
  EXPECT_THROW(ReplaceFileAtomically(target_,
                                     [](std::FILE* f) -> bool {
                                       Put(f, "half");
                                       throw std::runtime_error("stopped");
                                     }),
               std::runtime_error);
  EXPECT_EQ(Target(), "original content");
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A directory at the target path and a path under a missing folder both fail at opening, before
// any writer runs.
TEST_F(AtomicFile, TargetThatCannotTakeAFileIsNotTouched) {
  const auto in_the_way = folder_ / "folder";
  std::filesystem::create_directory(in_the_way);
  const auto writer = [](std::FILE* f) { return Put(f, "new"); };
  EXPECT_EQ(ReplaceFileAtomically(in_the_way, writer), AtomicWriteStatus::CannotOpen);
  EXPECT_EQ(ReplaceFileAtomically(folder_ / "missing" / "x.txt", writer),
            AtomicWriteStatus::CannotOpen);
  EXPECT_TRUE(std::filesystem::is_directory(in_the_way));
  // Two entries are target.txt and the folder in the way, so no temporary was created.
  EXPECT_EQ(FilesInFolder(), 2u);
}

// Why a write failed, in the system's words, so a caller can tell the musician more than that it
// failed; the target keeps its content whatever the reason.
TEST_F(AtomicFile, AFailureGivesTheSystemsReason) {
  const auto folder = folder_ / "folder";
  std::filesystem::create_directory(folder);
  // A name exactly this long is itself legal but leaves no room for a longer temporary name beside
  // it, which gives the filename_too_long case.
  const long longest = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 0);
  const auto writer = [](std::FILE* f) { return Put(f, "new"); };
  // Another program puts a folder where the file was while the new text is written.
  const auto turnIntoFolder = [this] {
    std::filesystem::remove(target_);
    std::filesystem::create_directory(target_);
    std::ofstream(target_ / "inside") << "x";
  };
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::function<bool(std::FILE*)> write;
    std::function<void()> before_replace;
    AtomicWriteStatus status;
    std::error_code reason;
  };
  // Order matters: the first case replaces target.txt with "new", and the last turns target.txt
  // into a folder.
  const Case cases[] = {
      {"written", target_, writer, {}, AtomicWriteStatus::Written, {}},
      {"a folder in the way",
       folder,
       writer,
       {},
       AtomicWriteStatus::CannotOpen,
       std::make_error_code(std::errc::is_a_directory)},
      {"a missing folder",
       folder_ / "missing" / "x.txt",
       writer,
       {},
       AtomicWriteStatus::CannotOpen,
       std::make_error_code(std::errc::no_such_file_or_directory)},
      {"no room for the temporary file's name",
       folder_ / std::string(static_cast<std::size_t>(longest), 'n'),
       writer,
       {},
       AtomicWriteStatus::CannotOpen,
       std::make_error_code(std::errc::filename_too_long)},
      {"a writer that stops short",
       target_,
       [](std::FILE*) { return false; },
       {},
       AtomicWriteStatus::CannotComplete,
       std::make_error_code(std::errc::io_error)},
      {"a rename that fails", target_, writer, turnIntoFolder, AtomicWriteStatus::CannotComplete,
       std::make_error_code(std::errc::is_a_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset to a code that no case expects, so a call that never sets the reason fails the
    // comparison. The written case expects 0, which shows success clears it.
    std::error_code reason = std::make_error_code(std::errc::interrupted);
    EXPECT_EQ(ReplaceFileAtomically(c.path, c.write, c.before_replace, &reason), c.status);
    // Only the numbers are compared, so a code in the system category with the same errno value
    // passes.
    EXPECT_EQ(reason.value(), c.reason.value()) << reason.message();
    if (c.status == AtomicWriteStatus::Written) continue;
    // The two entries are target.txt, or the folder standing at its path, and the folder in the
    // way.
    EXPECT_EQ(FilesInFolder(), 2u) << "no temporary file is left behind";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  // The failed rename left the foreign folder and its file in place.
  EXPECT_TRUE(std::filesystem::exists(target_ / "inside")) << "the folder put in its place stays";
}

// The caller's last check runs once the new text is complete and before the target changes; an
// exception from it leaves the target as it was and no temporary file behind.
TEST_F(AtomicFile, TheLastCheckBeforeTheReplaceCanStillAbandonIt) {
  std::string seen;
  std::size_t filesSeen = 0;
  // Records what the target and folder look like at the moment the last check runs.
  const auto look = [&] {
    seen = Target();
    filesSeen = FilesInFolder();
  };
  const auto writer = [](std::FILE* f) { return Put(f, "new"); };
  EXPECT_THROW(ReplaceFileAtomically(target_, writer,
                                     [&] {
                                       look();
                                       throw std::runtime_error("stopped");
                                     }),
               std::runtime_error);
  EXPECT_EQ(seen, "original content");
  // During the check the complete temporary already exists beside the untouched target.
  EXPECT_EQ(filesSeen, 2u) << "the complete temporary file beside the target";
  EXPECT_EQ(Target(), "original content");
  EXPECT_EQ(FilesInFolder(), 1u);

  // A writer that fails never reaches the check, and a successful one calls it exactly once.
  int checks = 0;
  const auto count = [&checks] { ++checks; };
  EXPECT_EQ(ReplaceFileAtomically(
                target_, [](std::FILE*) { return false; }, count),
            AtomicWriteStatus::CannotComplete);
  EXPECT_EQ(checks, 0) << "nothing is left to abandon after a failed write";
  EXPECT_EQ(ReplaceFileAtomically(target_, writer, count), AtomicWriteStatus::Written);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(Target(), "new");
}

TEST_F(AtomicFile, WritingThroughALinkKeepsTheLink) {
  const auto link = folder_ / "link.txt";
  // The link points at target.txt, which must receive the text while the link itself stays a link.
  std::filesystem::create_symlink(target_, link);
  EXPECT_EQ(ReplaceFileAtomically(link, [](std::FILE* f) { return Put(f, "via link"); }),
            AtomicWriteStatus::Written);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Target(), "via link");
}

// A pipe that another program reads: its bytes arrive there and the pipe stays a pipe, instead
// of being deleted and replaced by a plain file.
TEST_F(AtomicFile, NamedPipeIsWrittenInPlaceNotReplaced) {
  const auto pipe = folder_ / "render.pipe";
  // Creates a FIFO readable and writable only by the owner.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto link = folder_ / "pipe-link";
  std::filesystem::create_symlink(pipe, link);
  struct Case {
    std::filesystem::path path;
    bool complete;
    AtomicWriteStatus status;
  };
  const Case cases[] = {
      {pipe, true, AtomicWriteStatus::Written},
      {link, true, AtomicWriteStatus::Written},
      {pipe, false, AtomicWriteStatus::CannotComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + (c.complete ? " complete" : " failing"));
    std::string received;
    // Opening a FIFO blocks until both ends are open, so the reader must run on its own thread
    // while the main thread writes.
    std::thread reader([&] {
      std::ifstream in(pipe, std::ios::binary);
      received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const bool complete = c.complete;
    const AtomicWriteStatus status = ReplaceFileAtomically(
        c.path, [complete](std::FILE* f) { return Put(f, "through the pipe") && complete; });
    // Joining after the call makes sure the reader has seen the writer close its end and reached
    // end of file.
    reader.join();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Three entries are target.txt, the pipe and the link.
    EXPECT_EQ(FilesInFolder(), 3u) << "no temporary file is left behind";
  }
  // No case touched target.txt, since every write went into the pipe.
  EXPECT_EQ(Target(), "original content");
}

}  // namespace
}  // namespace vantorel::io
