#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace vantorel::io {

enum class AtomicWriteStatus : std::uint8_t {
  Written,
  CannotOpen,  // nothing was touched: the target is not writable or no temporary file could be made
  CannotComplete,  // writing, flushing or replacing failed; the target is as it was
};

// Writes a file through a hidden temporary sibling in the same folder: `write` fills it, it is
// flushed to disk and checked, and only then takes the target's place by rename, so a reader
// sees either the whole old file or the whole new one, never a truncated mix. On any failure the
// temporary file is removed and the target keeps its content. `write` returns false when it
// could not write everything; an exception from it passes through after the same clean-up.
// A target that exists and is neither a regular file nor a folder (a device, a named pipe, or a
// link to one) is written in place instead, and a failed write is reported as CannotComplete.
//
// `before_replace`, when given, runs once the temporary file is complete, just before it takes the
// target's place (or before a device or pipe is written), so a caller can still abandon the write
// at the last moment: an exception from it passes through after the same clean-up, with the target
// untouched. `reason`, when given, receives the system's error for a failure, so the caller can
// say why (an input/output error when the system named none, as for a short write).
AtomicWriteStatus ReplaceFileAtomically(const std::filesystem::path& path,
                                        const std::function<bool(std::FILE*)>& write,
                                        const std::function<void()>& before_replace = {},
                                        std::error_code* reason = nullptr);

// ReplaceFileAtomically with a writer of these bytes, the whole of the file's new content.
AtomicWriteStatus ReplaceFileWithBytes(const std::filesystem::path& path, std::string_view bytes,
                                       const std::function<void()>& before_replace = {},
                                       std::error_code* reason = nullptr);

}  // namespace vantorel::io
