#include "io/patch_tags.h"

#include <algorithm>
#include <utility>

namespace vantorel::io {
namespace {

bool IsTagBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsUtf8Continuation(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte <= 0xBF;
}

// The tag rule for one piece: trim, cut to 48 bytes on a character boundary, refuse separators,
// trim what the cut left at the end, lower-case ASCII and skip what the list already holds.
void AppendTag(std::vector<std::string>& tags, std::string_view piece) {
  while (!piece.empty() && IsTagBlank(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && IsTagBlank(piece.back())) piece.remove_suffix(1);
  if (piece.empty()) return;
  if (piece.size() > kMaxTagBytes) {
    // Never split a multi-byte character: back off to the start of the one the cut hits.
    std::size_t length = kMaxTagBytes;
    while (length > 0 && IsUtf8Continuation(piece[length])) --length;
    if (length == 0) return;
    piece = piece.substr(0, length);
  }
  if (piece.find_first_of(",\r\n") != std::string_view::npos) return;
  // A cut that ends in a blank would leave a tag that the next reading trims, so a saved sound
  // would no longer equal itself once loaded again. The piece starts with a non-blank, so
  // something always remains.
  while (IsTagBlank(piece.back())) piece.remove_suffix(1);
  std::string tag(piece);
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (std::find(tags.begin(), tags.end(), tag) != tags.end()) return;
  tags.push_back(std::move(tag));
}

}  // namespace

std::vector<std::string> ParseTags(std::string_view text) {
  std::vector<std::string> tags;
  tags.reserve(kMaxTags);
  while (!text.empty() && tags.size() < kMaxTags) {
    const std::size_t comma = text.find(',');
    AppendTag(tags, text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return tags;
}

std::vector<std::string> NormalizeTags(const std::vector<std::string>& tags) {
  std::vector<std::string> normalized;
  normalized.reserve(kMaxTags);
  for (const std::string& tag : tags) {
    if (normalized.size() >= kMaxTags) break;
    AppendTag(normalized, tag);
  }
  return normalized;
}

std::string JoinTags(const std::vector<std::string>& tags) {
  std::string joined;
  for (const std::string& tag : NormalizeTags(tags)) {
    if (!joined.empty()) joined += kTagSeparator;
    joined += tag;
  }
  return joined;
}

bool MatchesTag(const std::vector<std::string>& tags, std::string_view filter) {
  if (filter.empty()) return true;
  const std::vector<std::string> wanted = ParseTags(filter);
  return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  });
}

TagEditFailure::TagEditFailure(std::exception_ptr cause_,
                               std::vector<std::filesystem::path> unrecovered_files_)
    : std::runtime_error(Message(cause_, unrecovered_files_)),
      cause(std::move(cause_)),
      unrecovered_files(std::move(unrecovered_files_)) {}

std::string TagEditFailure::Message(std::exception_ptr cause,
                                    const std::vector<std::filesystem::path>& files) {
  std::string message = kTagEditFailureMessage;
  // A null cause has nothing to add; rethrowing it would not be defined.
  if (cause) {
    try {
      std::rethrow_exception(cause);
    } catch (const std::exception& error) {
      message += ": ";
      message += error.what();
    } catch (...) {
      // Not a standard error: there is no text to show.
    }
  }
  if (!files.empty()) {
    message += kTagEditRecoveryMessage;
    for (const auto& file : files) {
      message += ' ';
      message += file.string();
    }
  }
  return message;
}

}  // namespace vantorel::io
