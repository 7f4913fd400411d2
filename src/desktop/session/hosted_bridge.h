#pragma once

#include <cstdint>

#include "plugin/session.h"

namespace vantorel::desktop {

struct HostedSnapshot {
  plugin::Session session;
  std::uint64_t count = 0;
  std::uint64_t revision = 0;
};

struct CommitResult {
  std::uint64_t count = 0;  // the processor's new session count; 0 when refused
  bool accepted = false;
};

// The processor as the editor sees it. A commit is the only road from an edit to the host and
// the audio thread; it is refused when made from stale knowledge of the processor's session.
class HostedBridge {
 public:
  virtual ~HostedBridge() = default;
  virtual HostedSnapshot GetHostedSnapshot() const = 0;
  virtual std::uint64_t HostedRevision() const = 0;
  virtual CommitResult CommitHostedSession(const plugin::Session& session,
                                           const plugin::Session& previous,
                                           std::uint64_t count) = 0;
  virtual void BeginUiGesture() = 0;
  virtual void EndUiGesture() = 0;
};

}  // namespace vantorel::desktop
