#include "desktop/layout/layout_identity_registry.h"

#include <algorithm>
#include <vector>

#include "desktop/foundation/layout_element.h"

namespace vantorel::desktop {
namespace {

// Snapshots run over every observed component on every timer tick while the layout editor has
// work; pooled names built once spare a string-pool look-up per property read.
const juce::Identifier& ControlName() {
  static const juce::Identifier name(layout_property::kControl);
  return name;
}

const juce::Identifier& LayoutKeyName() {
  static const juce::Identifier name(layout_property::kLayoutKey);
  return name;
}

const juce::Identifier& LegacySiblingName() {
  static const juce::Identifier name(layout_property::kLegacySibling);
  return name;
}

juce::Component* OwnerOf(const juce::Component& component) {
  if (const auto* owner = dynamic_cast<const LayoutIdentityOwner*>(&component))
    return owner->GetLayoutIdentityOwner();
  return nullptr;
}

// IdentityParent with the component's and its parent's owner interfaces already found and its
// legacy sibling flag already read.
juce::Component* IdentityParentThrough(const juce::Component& component,
                                       const LayoutIdentityOwner* owner,
                                       const LayoutIdentityOwner* parentOwner, bool legacySibling) {
  if (owner != nullptr)
    if (juce::Component* lent = owner->GetLayoutIdentityOwner()) return lent;
  juce::Component* parent = component.getParentComponent();
  if (parent == nullptr) return nullptr;
  if (!legacySibling) return parent;
  if (parentOwner != nullptr)
    if (juce::Component* lent = parentOwner->GetLayoutIdentityOwner()) return lent;
  juce::Component* grandparent = parent->getParentComponent();
  return grandparent != nullptr ? grandparent : parent;
}

bool SiblingCarriesKey(const juce::Component& parent, const juce::Component& self,
                       const juce::String& candidate) {
  for (const juce::Component* sibling : parent.getChildren()) {
    if (sibling == &self) continue;
    const auto& properties = sibling->getProperties();
    if (properties.contains(LayoutKeyName()) && properties[LayoutKeyName()].toString() == candidate)
      return true;
  }
  return false;
}

}  // namespace

LayoutIdentityRegistry::LayoutIdentityRegistry(juce::Component& rootComponent,
                                               juce::Component* excludedComponent)
    : root(rootComponent), excluded(excludedComponent) {}

LayoutIdentityRegistry::~LayoutIdentityRegistry() {
  Detach();
}

juce::String LayoutIdentityRegistry::Part(juce::Component& component) {
  const juce::String id = component.getComponentID();
  if (id.isNotEmpty()) return id;
  auto& properties = component.getProperties();
  if (properties.contains(ControlName()))
    return kLayoutControlPartPrefix + properties[ControlName()].toString();
  if (properties.contains(LayoutKeyName())) return properties[LayoutKeyName()].toString();

  // Positional part, chosen once: stored as the layout key so that removing a sibling in front
  // later does not rename this element and orphan what was saved for it.
  juce::String candidate = juce::String(kLayoutItemPartPrefix) + "0";
  if (const juce::Component* parent = component.getParentComponent()) {
    int n = parent->getIndexOfChildComponent(&component);
    candidate = kLayoutItemPartPrefix + juce::String(n);
    while (SiblingCarriesKey(*parent, component, candidate))
      candidate = kLayoutItemPartPrefix + juce::String(++n);
  }
  properties.set(LayoutKeyName(), candidate);
  return candidate;
}

juce::Component* LayoutIdentityRegistry::IdentityParent(const juce::Component& component) {
  if (juce::Component* owner = OwnerOf(component)) return owner;
  juce::Component* parent = component.getParentComponent();
  if (parent == nullptr) return nullptr;
  if (!static_cast<bool>(component.getProperties()[LegacySiblingName()])) return parent;
  if (juce::Component* owner = OwnerOf(*parent)) return owner;
  juce::Component* grandparent = parent->getParentComponent();
  return grandparent != nullptr ? grandparent : parent;
}

juce::String LayoutIdentityRegistry::KeyFor(const juce::Component& rootComponent,
                                            juce::Component& component, KeyMemo* memo) {
  // The walk goes up through identity parents, which identity owners may name in a cycle (a
  // panel lending its identity to itself, or two lending to each other). A component met again,
  // like one without an identity parent, cannot reach the root: the chain is detached there.
  std::vector<juce::Component*> chain{&component};
  juce::String base = kLayoutRootKey;
  bool cyclic = false;
  for (;;) {
    juce::Component* top = chain.back();
    if (top == &rootComponent) break;
    // A component keyed earlier in the same pass ends the walk with its key. Only keys of
    // chains without a cycle are kept, and such a chain never runs back through the components
    // below it, so the key is the one the whole walk would give.
    if (memo != nullptr && chain.size() > 1) {
      if (const auto known = memo->find(top); known != memo->end()) {
        base = known->second;
        break;
      }
    }
    juce::Component* parent = IdentityParent(*top);
    if (parent == nullptr || std::find(chain.begin(), chain.end(), parent) != chain.end()) {
      cyclic = parent != nullptr;
      base = kLayoutDetachedKey;
      break;
    }
    chain.push_back(parent);
  }
  chain.pop_back();  // the root, the detached top or the keyed ancestor stands as the base
  juce::String key = base;
  // Parts from the top down, as the key reads, so item parts are chosen in the same order.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) key += "/" + Part(**it);
  if (memo != nullptr && !cyclic) memo->emplace(&component, key);
  return key;
}

void LayoutIdentityRegistry::Ensure() {
  // Every observed component that died set `dirty`, so the touched ones are alive when read.
  if (!dirty && !ChildrenChanged() && !IdentitiesChanged()) {
    childrenTouched.clear();
    return;
  }
  Detach();
  // A rebuild mostly finds a tree of about the size it found last time: room for that many is
  // made once instead of growing through tens of thousands of entries.
  const std::size_t expected = entries.size();
  entries.clear();
  entries.reserve(expected);
  index.clear();
  childOrder.clear();
  childOrder.reserve(expected);
  childrenTouched.clear();
  dirty = false;
  const juce::String rootKey(kLayoutRootKey);
  Observe(root, rootKey);
  KeyMemo memo;
  memo.reserve(expected);
  IndexTree(root, rootKey, memo);
}

bool LayoutIdentityRegistry::IdentitiesChanged() const {
  // Runs over every observed component on every tick while the layout editor has work, so it
  // reads the three identity tags in one pass over the properties and compares them in place
  // instead of taking a snapshot (which copies the texts).
  const auto same = [](const juce::var* now, const juce::var& then) {
    return now != nullptr ? now->equalsWithSameType(then) : then.isVoid();
  };
  for (const Entry& entry : entries) {
    juce::Component* component = entry.component.getComponent();
    if (component == nullptr) return true;
    const juce::var* control = nullptr;
    const juce::var* layoutKey = nullptr;
    const juce::var* legacySibling = nullptr;
    for (const juce::NamedValueSet::NamedValue& property : component->getProperties()) {
      if (property.name == ControlName())
        control = &property.value;
      else if (property.name == LayoutKeyName())
        layoutKey = &property.value;
      else if (property.name == LegacySiblingName())
        legacySibling = &property.value;
    }
    const bool legacy = legacySibling != nullptr && static_cast<bool>(*legacySibling);
    if ((control != nullptr) != entry.hasControl || (layoutKey != nullptr) != entry.hasLayoutKey ||
        !same(control, entry.control) || !same(layoutKey, entry.layoutKey) ||
        !same(legacySibling, entry.legacySibling) ||
        component->getComponentID() != entry.componentId ||
        IdentityParentThrough(*component, entry.owner, entry.parentOwner, legacy) !=
            entry.identityParent.getComponent())
      return true;
  }
  return false;
}

bool LayoutIdentityRegistry::ChildrenChanged() const {
  for (const juce::Component* component : childrenTouched) {
    const auto indexed = childOrder.find(component);
    if (indexed == childOrder.end() || indexed->second != IndexedChildren(*component)) return true;
  }
  return false;
}

std::vector<const juce::Component*> LayoutIdentityRegistry::IndexedChildren(
    const juce::Component& component) const {
  std::vector<const juce::Component*> children;
  children.reserve(static_cast<std::size_t>(component.getNumChildComponents()));
  for (int i = 0; i < component.getNumChildComponents(); ++i) {
    const juce::Component* child = component.getChildComponent(i);
    if (child != nullptr && child != excluded) children.push_back(child);
  }
  return children;
}

void LayoutIdentityRegistry::Detach() {
  for (const Entry& entry : entries)
    if (juce::Component* component = entry.component.getComponent())
      component->removeComponentListener(this);
}

void LayoutIdentityRegistry::Observe(juce::Component& component, const juce::String& key) {
  component.addComponentListener(this);
  entries.push_back(Snapshot(component));
  index[key.toStdString()] = &component;
}

void LayoutIdentityRegistry::IndexTree(juce::Component& component, const juce::String& componentKey,
                                       KeyMemo& memo) {
  childOrder[&component] = IndexedChildren(component);
  // Nearly every child's identity parent is the component itself, whose key (reaching the root)
  // is known here: the child's key extends it by the child's part, as KeyFor would form it from
  // the memo, without a walk up or a look-up. Other children (identities lent by an owner, legacy
  // siblings, detached chains) are keyed by KeyFor.
  const bool extendable = !componentKey.startsWith(kLayoutDetachedKey);
  for (int i = 0; i < component.getNumChildComponents(); ++i) {
    juce::Component* child = component.getChildComponent(i);
    if (child == nullptr || child == excluded) continue;
    // The key first: an "item-" part it assigns belongs in the snapshot.
    juce::String key;
    if (extendable && IdentityParent(*child) == &component) {
      const juce::String part = Part(*child);
      key = componentKey;
      key.preallocateBytes(componentKey.getNumBytesAsUTF8() + 1 + part.getNumBytesAsUTF8());
      key += "/";
      key += part;
      memo.emplace(child, key);
    } else {
      key = KeyFor(root, *child, &memo);
    }
    Observe(*child, key);
    IndexTree(*child, key, memo);
  }
}

LayoutIdentityRegistry::Entry LayoutIdentityRegistry::Snapshot(juce::Component& component) const {
  const auto& properties = component.getProperties();
  Entry entry;
  entry.component = &component;
  entry.identityParent = IdentityParent(component);
  entry.componentId = component.getComponentID();
  entry.control = properties[ControlName()];
  entry.layoutKey = properties[LayoutKeyName()];
  entry.legacySibling = properties[LegacySiblingName()];
  entry.hasControl = properties.contains(ControlName());
  entry.hasLayoutKey = properties.contains(LayoutKeyName());
  entry.owner = dynamic_cast<const LayoutIdentityOwner*>(&component);
  if (const juce::Component* parent = component.getParentComponent())
    entry.parentOwner = dynamic_cast<const LayoutIdentityOwner*>(parent);
  return entry;
}

void LayoutIdentityRegistry::componentParentHierarchyChanged(juce::Component&) {
  dirty = true;
}

void LayoutIdentityRegistry::componentChildrenChanged(juce::Component& component) {
  if (dirty) return;
  // A child added or removed changes the tree at once; only a new order waits for the build.
  const auto indexed = childOrder.find(&component);
  const int count = component.getNumChildComponents() -
                    (excluded != nullptr && excluded->getParentComponent() == &component ? 1 : 0);
  if (indexed == childOrder.end() || indexed->second.size() != static_cast<std::size_t>(count)) {
    dirty = true;
    return;
  }
  if (std::find(childrenTouched.begin(), childrenTouched.end(), &component) ==
      childrenTouched.end())
    childrenTouched.push_back(&component);
}

void LayoutIdentityRegistry::componentBeingDeleted(juce::Component&) {
  dirty = true;
}

}  // namespace vantorel::desktop
