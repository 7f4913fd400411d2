/*
 * Keeps a branching history of opaque design states as a flat vector in creation order, linked by
 * parent ids, with one current node. Append adds a child of the current node and picks its lane.
 * UpdateCurrent overwrites the current node in place, and Reset starts over with a single root.
 * Each path that can grow the history ends in Prune. Prune drops the oldest non-current nodes
 * until the node count and total state bytes fit the limits, re-parents their children and
 * renumbers lanes densely.
 */
#include "desktop/design/design_history.h"

#include <algorithm>
#include <utility>

namespace vantorel::desktop {

DesignHistory::DesignHistory(std::uint64_t maxNodes, std::uint64_t maxBytes)
    : maxNodes_(maxNodes), maxBytes_(maxBytes) {}

// Linear scan over nodes. The returned pointer points into the vector, so a later Append, Prune or
// Reset can leave it dangling by reallocating or erasing.
DesignHistory::Node* DesignHistory::Find(std::uint64_t id) {
  for (auto& node : nodes)
    if (node.id == id) return &node;
  return nullptr;
}

const DesignHistory::Node* DesignHistory::Find(std::uint64_t id) const {
  for (const auto& node : nodes)
    if (node.id == id) return &node;
  return nullptr;
}

bool DesignHistory::Append(std::string state, std::string label, Preview preview, bool newBranch) {
  // current 0 means no node, so the first Append makes a root in lane 0 with parent 0.
  const Node* from = current != 0 ? Find(current) : nullptr;
  // Only a plain continuation is deduplicated; a newBranch append records even an identical state.
  if (from != nullptr && !newBranch && from->state == state) return false;

  std::uint32_t lane = 0;
  if (from != nullptr) {
    const bool hasChild = std::any_of(nodes.begin(), nodes.end(),
                                      [&](const Node& node) { return node.parent == from->id; });
    // Extending a leaf keeps its lane. Branching, or appending under a node that already has a
    // child, takes one past the highest lane in use: with lanes {0, 1} in use the new node gets
    // lane 2.
    if (!newBranch && !hasChild) {
      lane = from->lane;
    } else {
      std::uint32_t highest = 0;
      for (const auto& node : nodes) highest = std::max(highest, node.lane);
      lane = highest + 1;
    }
  }

  Node node;
  // nextId_ starts at 1 and only increases, so id 0 stays free to mean "no node" in parent and
  // current.
  node.id = nextId_++;
  node.parent = current;
  node.lane = lane;
  node.state = std::move(state);
  node.label = std::move(label);
  node.preview = std::move(preview);
  // The id is read into current before the node is moved into the vector.
  current = node.id;
  nodes.push_back(std::move(node));
  // The new node is current, so this prune cannot remove it.
  Prune();
  return true;
}

bool DesignHistory::UpdateCurrent(std::string state, Preview preview) {
  Node* node = current != 0 ? Find(current) : nullptr;
  // An unchanged state is refused, which also leaves the existing preview untouched.
  if (node == nullptr || node->state == state) return false;
  node->state = std::move(state);
  node->preview = std::move(preview);
  // The replaced state may be larger, so the byte budget is checked again.
  Prune();
  return true;
}

bool DesignHistory::Rename(std::uint64_t id, std::string label) {
  if (label.empty()) return false;
  Node* node = Find(id);
  if (node == nullptr) return false;
  node->label = std::move(label);
  return true;
}

void DesignHistory::Reset(std::string state, Preview preview) {
  nodes.clear();
  current = 0;
  // newBranch is true, so the duplicate check never refuses. With no current node the root gets
  // parent 0 and lane 0, and its id continues from nextId_.
  Append(std::move(state), kDesignRootLabel, std::move(preview), true);
}

void DesignHistory::Prune() {
  std::uint64_t total = 0;
  for (const auto& node : nodes) total += node.state.size();

  // The oldest node is the first non-current one in creation order. The loop stops at one node, so
  // a single state larger than maxBytes_ is kept.
  while (nodes.size() >= 2 && (nodes.size() > maxNodes_ || total > maxBytes_)) {
    const auto oldest = std::find_if(nodes.begin(), nodes.end(),
                                     [&](const Node& node) { return node.id != current; });
    if (oldest == nodes.end()) break;
    const std::uint64_t removedId = oldest->id;
    const std::uint64_t removedParent = oldest->parent;
    total -= oldest->state.size();
    nodes.erase(oldest);
    // Children of a pruned node hang from its parent, so the tree stays connected as far as it
    // can; children of a pruned root become roots.
    for (auto& node : nodes)
      if (node.parent == removedId) node.parent = removedParent;
  }

  // Renumbers the lanes still in use to 0..n-1 in their old order; for example, lanes {0, 2, 5}
  // become 0, 1 and 2.
  std::vector<std::uint32_t> lanes;
  lanes.reserve(nodes.size());
  for (const auto& node : nodes) lanes.push_back(node.lane);
  std::sort(lanes.begin(), lanes.end());
  lanes.erase(std::unique(lanes.begin(), lanes.end()), lanes.end());
  for (auto& node : nodes)
    node.lane = static_cast<std::uint32_t>(std::lower_bound(lanes.begin(), lanes.end(), node.lane) -
                                           lanes.begin());
}

}  // namespace vantorel::desktop
