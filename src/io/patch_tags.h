#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::io {

// A tag is 1..48 bytes without comma, CR or LF, trimmed, ASCII lower case; a list holds at most
// 32 distinct tags in the order they were first given.
inline constexpr std::size_t kMaxTagBytes = 48;
inline constexpr std::size_t kMaxTags = 32;
inline constexpr const char* kTagSeparator = ", ";

inline constexpr const char* kTagEditFailureMessage = "Could not update saved patch tags";
inline constexpr const char* kTagEditRecoveryMessage = ". Recovery incomplete; check these files:";

// Splits comma-separated text into a tag list; pieces the tag rule refuses are skipped.
std::vector<std::string> ParseTags(std::string_view text);
std::vector<std::string> NormalizeTags(const std::vector<std::string>& tags);
// The normalised tags joined by ", "; empty text for no tags.
std::string JoinTags(const std::vector<std::string>& tags);
// The browser's filter: every tag the filter names must be in the list; a filter that names no
// tag matches everything.
bool MatchesTag(const std::vector<std::string>& tags, std::string_view filter);

// Rewriting the tags of saved files failed and not every file could be put back.
class TagEditFailure : public std::runtime_error {
 public:
  TagEditFailure(std::exception_ptr cause, std::vector<std::filesystem::path> unrecovered_files);

  static std::string Message(std::exception_ptr cause,
                             const std::vector<std::filesystem::path>& files);

  std::exception_ptr cause;
  std::vector<std::filesystem::path> unrecovered_files;
};

}  // namespace vantorel::io
