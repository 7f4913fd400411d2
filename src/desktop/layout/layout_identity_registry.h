#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Stable names for editor elements. Saved placements, labels, deletions and groups refer to an
// element by a slash-separated key from the layout root ("root/fm-routing-map/control-12"),
// built from the identity tags every panel puts on its components, so the key survives a new
// editor session and every re-layout although the components themselves are rebuilt.
namespace vantorel::desktop {

// A panel that hosts components on behalf of another component lends them that component's
// identity: their keys are formed under the component it names.
class LayoutIdentityOwner {
 public:
  virtual ~LayoutIdentityOwner() = default;
  // The component that stands as identity parent of this one, or null for none.
  virtual juce::Component* GetLayoutIdentityOwner() const = 0;
};

inline constexpr const char* kLayoutRootKey = "root";
inline constexpr const char* kLayoutDetachedKey = "detached";
inline constexpr const char* kLayoutControlPartPrefix = "control-";
inline constexpr const char* kLayoutItemPartPrefix = "item-";

class LayoutIdentityRegistry : public juce::ComponentListener {
 public:
  // The identity inputs of one component when it was indexed.
  struct Entry {
    juce::Component::SafePointer<juce::Component> component;
    juce::Component::SafePointer<juce::Component> identityParent;
    juce::String componentId;
    juce::var control;        // vantorelControl, void when absent
    juce::var layoutKey;      // vantorelLayoutKey, void when absent
    juce::var legacySibling;  // layoutLegacySibling, void when absent
    bool hasControl = false;
    bool hasLayoutKey = false;
    // The component and its parent as identity owners, or null: their types never change, and
    // a new parent marks the index dirty, so the checks on every tick need not cast again.
    const LayoutIdentityOwner* owner = nullptr;
    const LayoutIdentityOwner* parentOwner = nullptr;
  };

  // Indexes the subtree of `root`, never that of `excluded` (the layout editor's own overlay).
  LayoutIdentityRegistry(juce::Component& root, juce::Component* excluded);
  ~LayoutIdentityRegistry() override;
  LayoutIdentityRegistry(const LayoutIdentityRegistry&) = delete;
  LayoutIdentityRegistry& operator=(const LayoutIdentityRegistry&) = delete;

  // The component's own part of its key. An untagged component gets a sibling-unique "item-"
  // part, stored as its layout key so it stays fixed for the component's life.
  static juce::String Part(juce::Component& component);
  // The component whose key prefixes this one's, or null.
  static juce::Component* IdentityParent(const juce::Component& component);
  // Keys already formed in one pass over the tree, by component.
  using KeyMemo = std::unordered_map<const juce::Component*, juce::String>;
  // The key of `component` under `root`: "root" for the root itself, "detached/..." outside it.
  // With a memo, the walk up stops at an ancestor keyed earlier in the same pass (the tree and
  // its identity tags unchanged since), so a pass over a deep tree forms each key once.
  static juce::String KeyFor(const juce::Component& root, juce::Component& component,
                             KeyMemo* memo = nullptr);

  // Rebuilds entries and index when the tree or an identity tag changed since the last build.
  void Ensure();
  // True when an observed component died or one of its identity inputs changed.
  bool IdentitiesChanged() const;
  // Stops listening to every observed component that is still alive.
  void Detach();
  // Listens to the component, records its identity inputs and maps the key to it.
  void Observe(juce::Component& component, const juce::String& key);
  // Observes every descendant of the component, whose key is `componentKey`, depth first,
  // skipping the excluded subtree.
  void IndexTree(juce::Component& component, const juce::String& componentKey, KeyMemo& memo);
  // The identity inputs of a component now.
  Entry Snapshot(juce::Component& component) const;

  juce::Component& root;
  juce::Component* excluded;
  std::vector<Entry> entries;
  // Key (as UTF-8 bytes) to live component. Users look elements up here; an entry whose
  // component died stays until the next rebuild, so check the pointer before use.
  std::map<std::string, juce::Component::SafePointer<juce::Component>> index;
  // Set after construction, by the listener callbacks and by users that replace the tree's
  // content wholesale; cleared only by a rebuild.
  bool dirty = true;
  // The children each observed component had when indexed, in order, without the excluded one.
  std::unordered_map<const juce::Component*, std::vector<const juce::Component*>> childOrder;
  // Observed components whose children were reordered since the last build. Windows bring
  // overlays and grips to the front on every layout pass: an order that ends as the indexed
  // children were changes no key, so it costs a comparison instead of a rebuild.
  std::vector<const juce::Component*> childrenTouched;

  // True when a touched component's children differ from those indexed.
  bool ChildrenChanged() const;
  // The children of the component the index walks, in order.
  std::vector<const juce::Component*> IndexedChildren(const juce::Component& component) const;

  // A change of an observed component's children or parents, or its deletion, marks the index
  // dirty; a new order of its children is compared with the indexed one at the next build. Moves,
  // resizes, visibility and name changes do not change keys.
  void componentParentHierarchyChanged(juce::Component& component) override;
  void componentChildrenChanged(juce::Component& component) override;
  void componentBeingDeleted(juce::Component& component) override;
};

}  // namespace vantorel::desktop
