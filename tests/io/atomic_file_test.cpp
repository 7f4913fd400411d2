#include "io/atomic_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace vantorel::io {
namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("vantorel-atomic-file-" + std::to_string(counter++) + "-" +
               std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    target_ = folder_ / "target.txt";
    std::ofstream(target_, std::ios::binary) << "original content";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Target() const {
    std::ifstream in(target_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }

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
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFile, WriteThatFailsHalfwayKeepsTheOriginalAndCleansUp) {
  // The writer stops after part of the text, as a full disk would make it.
  EXPECT_EQ(ReplaceFileAtomically(target_,
                                  [](std::FILE* f) {
                                    Put(f, "half");
                                    return false;
                                  }),
            AtomicWriteStatus::CannotComplete);
  EXPECT_EQ(Target(), "original content");
  EXPECT_EQ(FilesInFolder(), 1u);

  EXPECT_THROW(ReplaceFileAtomically(target_,
                                     [](std::FILE* f) -> bool {
                                       Put(f, "half");
                                       throw std::runtime_error("stopped");
                                     }),
               std::runtime_error);
  EXPECT_EQ(Target(), "original content");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFile, TargetThatCannotTakeAFileIsNotTouched) {
  const auto in_the_way = folder_ / "folder";
  std::filesystem::create_directory(in_the_way);
  const auto writer = [](std::FILE* f) { return Put(f, "new"); };
  EXPECT_EQ(ReplaceFileAtomically(in_the_way, writer), AtomicWriteStatus::CannotOpen);
  EXPECT_EQ(ReplaceFileAtomically(folder_ / "missing" / "x.txt", writer),
            AtomicWriteStatus::CannotOpen);
  EXPECT_TRUE(std::filesystem::is_directory(in_the_way));
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(AtomicFile, WritingThroughALinkKeepsTheLink) {
  const auto link = folder_ / "link.txt";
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
    std::thread reader([&] {
      std::ifstream in(pipe, std::ios::binary);
      received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const bool complete = c.complete;
    const AtomicWriteStatus status = ReplaceFileAtomically(
        c.path, [complete](std::FILE* f) { return Put(f, "through the pipe") && complete; });
    reader.join();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FilesInFolder(), 3u) << "no temporary file is left behind";
  }
  EXPECT_EQ(Target(), "original content");
}

}  // namespace
}  // namespace vantorel::io
