#pragma once

#include <string>
#include <string_view>

#include "plugin/session.h"

namespace vantorel::plugin {

inline constexpr const char* kSessionHeader = "VANTOREL_AU_STATE 1";
inline constexpr std::size_t kMaxSessionTextBytes = 4u * 1024u * 1024u;

inline constexpr const char* kStateTooLargeMessage = "Vantorel state is too large";
inline constexpr const char* kUnsupportedStateMessage = "Unsupported Vantorel host state";
inline constexpr const char* kInvalidSettingsMessage = "Invalid Vantorel host settings";
inline constexpr const char* kInvalidMorphMessage = "Invalid morph value";
inline constexpr const char* kInvalidLengthMessage = "Invalid Vantorel state length";
inline constexpr const char* kTruncatedStateMessage = "Truncated Vantorel state";
inline constexpr const char* kTrailingStateMessage = "Trailing Vantorel state data";

// The session as one self-contained text: what the host stores with its project and what undo
// snapshots and design variations hold. Both throw std::runtime_error with the messages above;
// errors of the patch text pass through unchanged.
std::string SerializeSession(const Session& session);
Session ParseSession(std::string_view text);

}  // namespace vantorel::plugin
