#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "io/patch_document.h"

namespace vantorel::io {

// Failures of the patch reader and writer; each is the whole text of the runtime error.
inline constexpr const char* kPatchLimitMessage = "Vantorel patch exceeds the 4 MiB file limit";
inline constexpr const char* kPatchNotAPatchMessage = "not a Vantorel patch";
inline constexpr const char* kPatchInvalidIntegerMessage = "Invalid patch integer";
inline constexpr const char* kPatchInvalidNumberMessage = "Invalid patch number";
inline constexpr const char* kPatchCannotOpenMessage = "cannot open Vantorel patch";
inline constexpr const char* kPatchCannotReadMessage = "cannot read complete Vantorel patch";
inline constexpr const char* kPatchChangedMessage = "Vantorel patch changed while reading";
inline constexpr const char* kPatchCannotWriteMessage = "cannot write Vantorel patch";
inline constexpr const char* kPatchFailedWritingMessage = "failed writing Vantorel patch";

// Texts, files and names above this size are refused; exactly this size is accepted.
inline constexpr std::size_t kPatchMaxBytes = std::size_t{4} * 1024 * 1024;

// The version every text is written in; older versions are migrated when read.
inline constexpr std::uint32_t kPatchVersion = 18;

// The patch text: "key=value" lines, the version line first, then the name, the tags, every key
// of the key table and, with an A/B pair, the pair's position and both endpoints.
class PatchFile {
 public:
  // Deterministic: equal documents give equal bytes, so callers compare texts to compare sounds.
  static std::string Serialize(const PatchDocument& document);
  // Any bytes: returns a migrated, sanitised document or throws std::runtime_error.
  static PatchDocument Parse(std::string_view text);
  static PatchDocument Read(const std::filesystem::path& path);
  // Replaces the file only once the new text is completely on disk; on any failure the previous
  // file stays as it was. A device or a named pipe is written in place, never replaced.
  static void Write(const std::filesystem::path& path, const PatchDocument& document);
};

// ---- value text helpers shared with the key table ------------------------------------------

// Backslash-escapes LF (as "\n"), "=" and backslash; every other byte passes unchanged.
std::string Escape(std::string_view text);
// The inverse of Escape; a lone trailing backslash stays a backslash.
std::string Unescape(std::string_view text);

// Decimal digits only (leading zeros allowed), the whole text, within the type's range;
// otherwise throws kPatchInvalidIntegerMessage.
template <typename Unsigned>
Unsigned ParseInteger(std::string_view text);
extern template std::uint8_t ParseInteger<std::uint8_t>(std::string_view);
extern template std::uint16_t ParseInteger<std::uint16_t>(std::string_view);
extern template std::uint32_t ParseInteger<std::uint32_t>(std::string_view);

// One finite number read in the classic locale with nothing after it; otherwise throws
// kPatchInvalidNumberMessage.
float ParseFloat(std::string_view text);

// 9 significant digits in the classic locale's general notation: every finite float reads back
// bit for bit ("0", "0.5", "0.100000001", "9.99999975e-05").
std::string FormatFloat(float value);

}  // namespace vantorel::io
