#include "io/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace vantorel::io {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::filesystem::path TemporarySibling(const std::filesystem::path& path) {
  std::random_device entropy;
  const std::uint64_t tag = (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(tag));
  // Hidden and unique, so a file browser or a concurrent writer never picks it up.
  std::string name(1, '.');
  name += path.filename().string();
  name += suffix;
  std::filesystem::path sibling = path;
  sibling.replace_filename(name);
  return sibling;
}

// Saving through a link replaces the file it points at and keeps the link.
std::filesystem::path ResolvedTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved;
}

// Pushes the bytes to the disk so that the rename never publishes a file the system has not
// stored yet (a crash right after saving would otherwise leave an empty file).
bool FlushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#if __has_include(<unistd.h>)
  return ::fsync(::fileno(file)) == 0;
#else
  return true;
#endif
}

// The system's error of the call that just failed (errno cleared before it), or an input/output
// error when it named none, as a writer that stopped short does.
std::error_code LastSystemError() {
  const int code = errno;
  return code != 0 ? std::error_code(code, std::generic_category())
                   : std::make_error_code(std::errc::io_error);
}

// A device or a named pipe cannot be replaced by a file: renaming over it would delete the node
// (a render sent to /dev/null, or to a pipe another program reads, would leave a plain file in
// its place). It is written in place, as a plain create-or-truncate write would.
AtomicWriteStatus WriteInPlace(const std::filesystem::path& target,
                               const std::function<bool(std::FILE*)>& write,
                               const std::function<void()>& before_replace,
                               std::error_code& failure) {
  if (before_replace) before_replace();
  errno = 0;
  FileHandle file(std::fopen(target.string().c_str(), "wb"));
  if (!file) {
    failure = LastSystemError();
    return AtomicWriteStatus::CannotOpen;
  }
  // Devices and pipes take no fsync; flushing hands every byte to the other end.
  errno = 0;
  bool complete = write(file.get()) && std::fflush(file.get()) == 0;
  if (!complete) failure = LastSystemError();
  errno = 0;
  if (std::fclose(file.release()) != 0 && complete) {
    complete = false;
    failure = LastSystemError();
  }
  return complete ? AtomicWriteStatus::Written : AtomicWriteStatus::CannotComplete;
}

}  // namespace

AtomicWriteStatus ReplaceFileAtomically(const std::filesystem::path& path,
                                        const std::function<bool(std::FILE*)>& write,
                                        const std::function<void()>& before_replace,
                                        std::error_code* reason) {
  std::error_code unasked;
  std::error_code& failure = reason != nullptr ? *reason : unasked;
  failure.clear();
  const std::filesystem::path target = ResolvedTarget(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  const bool exists = std::filesystem::exists(status);
  if (exists && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status)) {
    return WriteInPlace(target, write, before_replace, failure);
  }
  // A target that exists but cannot be written (read-only file, folder) is refused as writing it
  // in place would be, instead of being silently replaced by the rename.
  errno = 0;
  if (exists && !FileHandle(std::fopen(target.string().c_str(), "r+b"))) {
    failure = LastSystemError();
    return AtomicWriteStatus::CannotOpen;
  }

  const std::filesystem::path temporary = TemporarySibling(target);
  // "x": never reuse or clobber a file that happens to carry the temporary name.
  errno = 0;
  FileHandle file(std::fopen(temporary.string().c_str(), "wbx"));
  if (!file) {
    failure = LastSystemError();
    return AtomicWriteStatus::CannotOpen;
  }

  std::error_code cleanup;
  bool complete = false;
  long expected_size = -1;
  try {
    errno = 0;
    complete = write(file.get()) && FlushToDisk(file.get());
    if (complete)
      expected_size = std::ftell(file.get());
    else
      failure = LastSystemError();
  } catch (...) {
    file.reset();
    std::filesystem::remove(temporary, cleanup);
    throw;
  }
  // A full disk often shows only when the file is closed.
  errno = 0;
  if (std::fclose(file.release()) != 0 && complete) {
    complete = false;
    failure = LastSystemError();
  }
  // What the system holds must be every byte that was written before it replaces the target.
  if (complete) {
    const std::uintmax_t held = std::filesystem::file_size(temporary, error);
    if (error || expected_size < 0 || held != static_cast<std::uintmax_t>(expected_size)) {
      complete = false;
      failure = error ? error : std::make_error_code(std::errc::io_error);
    }
  }
  if (complete && exists) {
    // The new file keeps the old one's permissions, as an in-place write would.
    const auto permissions = std::filesystem::status(target, error).permissions();
    if (!error) std::filesystem::permissions(temporary, permissions, error);
  }
  if (complete) {
    try {
      if (before_replace) before_replace();
    } catch (...) {
      std::filesystem::remove(temporary, cleanup);
      throw;
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
      complete = false;
      failure = error;
    }
  }
  if (!complete) {
    std::filesystem::remove(temporary, cleanup);
    return AtomicWriteStatus::CannotComplete;
  }
  return AtomicWriteStatus::Written;
}

AtomicWriteStatus ReplaceFileWithBytes(const std::filesystem::path& path, std::string_view bytes,
                                       const std::function<void()>& before_replace,
                                       std::error_code* reason) {
  return ReplaceFileAtomically(
      path,
      [bytes](std::FILE* out) {
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      },
      before_replace, reason);
}

}  // namespace vantorel::io
