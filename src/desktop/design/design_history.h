#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::desktop {

inline constexpr const char* kDesignRootLabel = "Init";
inline constexpr std::size_t kDesignPreviewPoints = 192;
inline constexpr std::uint64_t kDesignMaxNodes = 128;
inline constexpr std::uint64_t kDesignMaxBytes = 33'554'432;

// The branching tree of sound variations. Randomising opens branches, mutating continues them and
// every other edit refines the variation in place. A plain value: no callbacks, no threads; the
// editing session is its only writer and the design views read it.
class DesignHistory {
 public:
  // The picture of one variation.
  struct Preview {
    std::array<float, kDesignPreviewPoints> wave{};  // sample i at horizontal fraction i / 191
    std::string sources;                             // sounding source names joined by " + "
    std::uint32_t source = 0;                        // last sounding source; 0 when none sounds
  };

  struct Node {
    std::uint64_t id = 0;      // never reused over the history's lifetime
    std::uint64_t parent = 0;  // 0: a root
    std::uint32_t lane = 0;    // dense 0..n-1 after every prune
    std::string state;         // opaque; compared byte for byte and counted against the budget
    std::string label;
    Preview preview;
    std::string notes;
  };

  explicit DesignHistory(std::uint64_t maxNodes = kDesignMaxNodes,
                         std::uint64_t maxBytes = kDesignMaxBytes);

  // Adds a child of the current node and makes it current. Refused (false) when it would only
  // repeat the current state on the current branch.
  bool Append(std::string state, std::string label, Preview preview, bool newBranch);
  // Refines the current node; false without a current node or when the state is unchanged.
  bool UpdateCurrent(std::string state, Preview preview);
  // False for an empty label or an id that names no node.
  bool Rename(std::uint64_t id, std::string label);
  // One root labelled "Init"; ids keep counting.
  void Reset(std::string state, Preview preview);
  // Drops the oldest non-current nodes down to the limits and closes gaps between lanes.
  void Prune();

  Node* Find(std::uint64_t id);
  const Node* Find(std::uint64_t id) const;
  std::uint64_t NextId() const { return nextId_; }
  std::uint64_t MaxNodes() const { return maxNodes_; }
  std::uint64_t MaxBytes() const { return maxBytes_; }

  // In creation order, so ids strictly increase along it. The owner may replace a node's notes.
  std::vector<Node> nodes;
  // The node the sound currently is; 0 = none. The owner may set it to an existing node's id.
  std::uint64_t current = 0;

 private:
  std::uint64_t nextId_ = 1;
  std::uint64_t maxNodes_;
  std::uint64_t maxBytes_;
};

}  // namespace vantorel::desktop
