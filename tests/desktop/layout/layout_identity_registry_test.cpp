#include "desktop/layout/layout_identity_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "desktop/foundation/layout_element.h"

namespace vantorel::desktop {
namespace {

namespace key = layout_property;

// A panel that hosts components for another one, as the perform workspace does.
class Lender : public juce::Component, public LayoutIdentityOwner {
 public:
  juce::Component* GetLayoutIdentityOwner() const override { return owner; }
  juce::Component* owner = nullptr;
};

class LayoutIdentityTest : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI juce_;
  juce::Component root;
};

juce::String Key(const juce::Component& root, juce::Component& component) {
  return LayoutIdentityRegistry::KeyFor(root, component);
}

TEST_F(LayoutIdentityTest, KeysFollowIdsControlsLayoutKeysAndPositions) {
  juce::Component first, second, panel, routing, tagged, both, slider, lent;
  root.addChildComponent(first);
  root.addChildComponent(second);
  root.addChildComponent(panel);
  root.addChildComponent(routing);
  root.addChildComponent(tagged);
  root.addChildComponent(both);
  routing.setComponentID("fm-routing-map");
  tagged.getProperties().set(key::kLayoutKey, "workspace");
  both.setComponentID("inspector");
  both.getProperties().set(key::kControl, 9);
  slider.getProperties().set(key::kControl, 12);
  panel.addChildComponent(slider);
  Lender lender;
  lender.owner = &routing;
  root.addChildComponent(lender);
  lender.addChildComponent(lent);
  lent.setComponentID("card");

  struct Case {
    juce::Component* component;
    const char* key;
  };
  const Case cases[] = {
      {&root, "root"},
      {&first, "root/item-0"},
      {&panel, "root/item-2"},
      {&slider, "root/item-2/control-12"},
      {&routing, "root/fm-routing-map"},
      {&tagged, "root/workspace"},
      {&both, "root/inspector"},
      // The lender keys its own children, and itself, under the component it names.
      {&lender, "root/fm-routing-map/item-6"},
      {&lent, "root/fm-routing-map/item-6/card"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Key(root, *c.component), c.key);
  }
  // An item part is stored, so the next computation answers the same.
  EXPECT_EQ(LayoutText(first, key::kLayoutKey), "item-0");
  EXPECT_FALSE(HasLayoutProperty(routing, key::kLayoutKey));
  EXPECT_EQ(Key(root, second), "root/item-1");
}

TEST_F(LayoutIdentityTest, ComponentsOutsideTheRootAreDetached) {
  juce::Component top, child;
  top.addChildComponent(child);
  child.setComponentID("strip");
  EXPECT_EQ(Key(root, top), "detached");
  EXPECT_EQ(Key(root, child), "detached/strip");
}

TEST_F(LayoutIdentityTest, AnItemPartSkipsOneASiblingAlreadyCarries) {
  juce::Component untagged, later;
  root.addChildComponent(untagged);
  root.addChildComponent(later);
  later.getProperties().set(key::kLayoutKey, "item-0");
  EXPECT_EQ(LayoutIdentityRegistry::Part(untagged), "item-1");

  // The search starts again after each bump: item-1 taken by a third sibling too.
  juce::Component fresh, holder;
  juce::Component box;
  box.addChildComponent(fresh);
  box.addChildComponent(holder);
  juce::Component third;
  box.addChildComponent(third);
  holder.getProperties().set(key::kLayoutKey, "item-1");
  third.getProperties().set(key::kLayoutKey, "item-0");
  EXPECT_EQ(LayoutIdentityRegistry::Part(fresh), "item-2");

  juce::Component orphan;
  EXPECT_EQ(LayoutIdentityRegistry::Part(orphan), "item-0");
  EXPECT_EQ(LayoutText(orphan, key::kLayoutKey), "item-0");
}

TEST_F(LayoutIdentityTest, AnItemPartStaysWhenASiblingInFrontGoes) {
  auto front = std::make_unique<juce::Component>();
  juce::Component element;
  root.addChildComponent(*front);
  root.addChildComponent(element);
  ASSERT_EQ(Key(root, element), "root/item-1");
  root.removeChildComponent(front.get());
  EXPECT_EQ(root.getIndexOfChildComponent(&element), 0);
  EXPECT_EQ(Key(root, element), "root/item-1");
}

TEST_F(LayoutIdentityTest, ALegacySiblingSkipsOneLevel) {
  juce::Component panel, module, stray;
  root.addChildComponent(panel);
  panel.addChildComponent(module);
  module.setComponentID("module");
  module.getProperties().set(key::kLegacySibling, true);
  EXPECT_EQ(LayoutIdentityRegistry::IdentityParent(module), &root);
  EXPECT_EQ(Key(root, module), "root/module");

  // Its parent lends an owner: the owner stands in.
  Lender lender;
  juce::Component owner;
  owner.setComponentID("owner");
  root.addChildComponent(owner);
  panel.addChildComponent(lender);
  lender.owner = &owner;
  lender.addChildComponent(stray);
  stray.setComponentID("stray");
  stray.getProperties().set(key::kLegacySibling, 1);
  EXPECT_EQ(Key(root, stray), "root/owner/stray");

  // A top-level parent has nothing above it: the parent itself is taken.
  juce::Component top, legacy;
  top.addChildComponent(legacy);
  legacy.getProperties().set(key::kLegacySibling, true);
  EXPECT_EQ(LayoutIdentityRegistry::IdentityParent(legacy), &top);
}

// An identity owner that names itself, or two that name each other, must not send the key walk
// round for ever: the cycle cannot reach the root, so its members are keyed as detached.
TEST_F(LayoutIdentityTest, OwnersInACycleAreDetachedInsteadOfWalkedForEver) {
  Lender self, first, second;
  juce::Component inSelf, inFirst;
  self.setComponentID("self");
  first.setComponentID("first");
  second.setComponentID("second");
  inSelf.setComponentID("in-self");
  inFirst.setComponentID("in-first");
  root.addChildComponent(self);
  root.addChildComponent(first);
  root.addChildComponent(second);
  self.addChildComponent(inSelf);
  first.addChildComponent(inFirst);
  self.owner = &self;
  first.owner = &second;
  second.owner = &first;

  EXPECT_EQ(Key(root, self), "detached");
  EXPECT_EQ(Key(root, inSelf), "detached/in-self");
  EXPECT_EQ(Key(root, first), "detached/first");
  EXPECT_EQ(Key(root, second), "detached/second");
  EXPECT_EQ(Key(root, inFirst), "detached/first/in-first");

  // The registry indexes the tree as usual and finds the cycle's members under those keys.
  LayoutIdentityRegistry registry(root, nullptr);
  registry.Ensure();
  EXPECT_EQ(registry.index["detached/first/in-first"].getComponent(), &inFirst);
  EXPECT_EQ(registry.index["detached/in-self"].getComponent(), &inSelf);
  EXPECT_FALSE(registry.IdentitiesChanged());

  // Broken, the cycle is keyed from the root again.
  second.owner = nullptr;
  EXPECT_EQ(Key(root, inFirst), "root/second/first/in-first");
}

// Indexing forms each key once, from the keys of the ancestors formed before it; every element
// must still be found under the key its own walk to the root gives, whatever lends it identity.
TEST_F(LayoutIdentityTest, TheIndexHoldsEachComponentUnderItsOwnKey) {
  // A deep chain of untagged panels with a control at the bottom.
  juce::Component chain[6];
  root.addChildComponent(chain[0]);
  for (int i = 1; i < 6; ++i) chain[i - 1].addChildComponent(chain[i]);
  juce::Component deepControl;
  deepControl.getProperties().set(key::kControl, 7);
  chain[5].addChildComponent(deepControl);
  // A lender indexed before the owner it names, which sits deep in the chain.
  Lender early;
  juce::Component borrowed, borrowedChild;
  early.setComponentID("early");
  root.addChildComponent(early, 0);
  early.owner = &chain[4];
  borrowed.setComponentID("borrowed");
  early.addChildComponent(borrowed);
  borrowed.addChildComponent(borrowedChild);
  // A legacy sibling under the chain, and two owners in a cycle with a child each.
  juce::Component legacy;
  legacy.getProperties().set(key::kLegacySibling, true);
  chain[3].addChildComponent(legacy);
  Lender first, second;
  juce::Component inFirst, inSecond;
  first.setComponentID("first");
  second.setComponentID("second");
  chain[2].addChildComponent(first);
  chain[1].addChildComponent(second);
  first.owner = &second;
  second.owner = &first;
  inFirst.setComponentID("in-first");
  inSecond.setComponentID("in-second");
  first.addChildComponent(inFirst);
  second.addChildComponent(inSecond);

  LayoutIdentityRegistry registry(root, nullptr);
  registry.Ensure();
  ASSERT_EQ(registry.entries.size(), 16u);
  EXPECT_EQ(registry.index.size(), registry.entries.size());
  for (const auto& entry : registry.entries) {
    juce::Component* component = entry.component.getComponent();
    ASSERT_NE(component, nullptr);
    const juce::String own = Key(root, *component);
    SCOPED_TRACE(own);
    EXPECT_EQ(registry.index[own.toStdString()].getComponent(), component);
  }
  EXPECT_EQ(Key(root, borrowedChild), Key(root, chain[4]) + "/early/borrowed/item-0");
  EXPECT_EQ(Key(root, inFirst), "detached/first/in-first");
  EXPECT_EQ(Key(root, inSecond), "detached/second/in-second");
}

TEST_F(LayoutIdentityTest, EnsureIndexesTheTreeButNotTheExcludedSubtree) {
  juce::Component panel, slider, overlay, button;
  root.addChildComponent(panel);
  panel.addChildComponent(slider);
  slider.getProperties().set(key::kControl, 12);
  root.addChildComponent(overlay);
  overlay.setComponentID("layout-overlay");
  overlay.addChildComponent(button);
  button.setComponentID("layout-done");

  LayoutIdentityRegistry registry(root, &overlay);
  EXPECT_TRUE(registry.dirty);
  EXPECT_TRUE(registry.index.empty());
  registry.Ensure();
  EXPECT_FALSE(registry.dirty);

  std::vector<std::string> keys;
  for (const auto& [k, component] : registry.index) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"root", "root/item-0", "root/item-0/control-12"}));
  EXPECT_EQ(registry.index.at("root/item-0/control-12").getComponent(), &slider);
  EXPECT_EQ(registry.entries.size(), 3u);
  EXPECT_EQ(registry.entries[2].control, juce::var(12));
  EXPECT_TRUE(registry.entries[2].hasControl);
  EXPECT_FALSE(registry.entries[2].hasLayoutKey);
  // The item part assigned while indexing is in the snapshot.
  EXPECT_EQ(registry.entries[1].layoutKey, juce::var("item-0"));
  EXPECT_EQ(Key(root, button), "root/layout-overlay/layout-done");
}

TEST_F(LayoutIdentityTest, ATagChangeRebuildsButAMoveDoesNot) {
  juce::Component panel, slider;
  root.addChildComponent(panel);
  panel.addChildComponent(slider);
  slider.setComponentID("cutoff");
  LayoutIdentityRegistry registry(root, nullptr);
  registry.Ensure();
  ASSERT_EQ(registry.index.count("root/item-0/cutoff"), 1u);

  slider.setBounds(10, 20, 30, 40);
  panel.setVisible(true);
  slider.setName("renamed");
  EXPECT_FALSE(registry.dirty);
  EXPECT_FALSE(registry.IdentitiesChanged());

  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> undo;
  };
  const Case cases[] = {
      {"control", [&] { slider.getProperties().set(key::kControl, 3); },
       [&] { slider.getProperties().remove(key::kControl); }},
      {"component id", [&] { slider.setComponentID("resonance"); },
       [&] { slider.setComponentID("cutoff"); }},
      {"layout key", [&] { slider.getProperties().set(key::kLayoutKey, "x"); },
       [&] { slider.getProperties().remove(key::kLayoutKey); }},
      {"legacy sibling", [&] { slider.getProperties().set(key::kLegacySibling, true); },
       [&] { slider.getProperties().remove(key::kLegacySibling); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_FALSE(registry.dirty) << "no callback reports a tag";
    EXPECT_TRUE(registry.IdentitiesChanged());
    registry.Ensure();
    EXPECT_FALSE(registry.IdentitiesChanged());
    c.undo();
    registry.Ensure();
    EXPECT_EQ(registry.index.count("root/item-0/cutoff"), 1u);
  }
  // The control tag shows under its new key after a rebuild; with both tags the id wins.
  slider.setComponentID("");
  slider.getProperties().set(key::kControl, 3);
  registry.Ensure();
  EXPECT_EQ(registry.index.count("root/item-0/control-3"), 1u);
}

TEST_F(LayoutIdentityTest, TreeChangesAndDeletionsMarkTheIndexDirty) {
  juce::Component panel;
  root.addChildComponent(panel);
  LayoutIdentityRegistry registry(root, nullptr);
  registry.Ensure();

  juce::Component added;
  added.setComponentID("added");
  panel.addChildComponent(added);
  EXPECT_TRUE(registry.dirty);
  registry.Ensure();
  EXPECT_EQ(registry.index.at("root/item-0/added").getComponent(), &added);

  {
    juce::Component gone;
    gone.setComponentID("gone");
    root.addChildComponent(gone);
    registry.Ensure();
    ASSERT_EQ(registry.index.count("root/gone"), 1u);
    registry.dirty = false;
  }
  EXPECT_TRUE(registry.dirty);
  // A dead entry stays until the rebuild; users check the pointer.
  EXPECT_EQ(registry.index.at("root/gone").getComponent(), nullptr);
  registry.Ensure();
  EXPECT_EQ(registry.index.count("root/gone"), 0u);

  // A death no callback reported is still seen.
  auto orphan = std::make_unique<juce::Component>();
  root.addChildComponent(*orphan);
  registry.Ensure();
  registry.Detach();
  orphan.reset();
  EXPECT_FALSE(registry.dirty);
  EXPECT_TRUE(registry.IdentitiesChanged());
}

// Reordering is seen at the next build: it decides which of two equal keys the index keeps. An
// order that ends as indexed (the excluded overlay brought to the front) rebuilds nothing.
TEST_F(LayoutIdentityTest, ReorderedChildrenRebuildOnlyWhenTheIndexedOrderChanged) {
  juce::Component a, b, overlay;
  a.setComponentID("twin");
  b.setComponentID("twin");
  root.addChildComponent(a);
  root.addChildComponent(b);
  root.addChildComponent(overlay);
  LayoutIdentityRegistry registry(root, &overlay);
  registry.Ensure();
  ASSERT_EQ(registry.index.at("root/twin").getComponent(), &b);

  // A marker no build would make: it survives exactly as long as no rebuild runs.
  juce::Component marker;
  registry.index["marker"] = &marker;
  b.toFront(false);
  overlay.toFront(false);
  a.toBehind(&b);
  EXPECT_FALSE(registry.dirty);
  registry.Ensure();
  EXPECT_EQ(registry.index.count("marker"), 1u);
  EXPECT_EQ(registry.index.at("root/twin").getComponent(), &b);

  b.toBack();
  EXPECT_FALSE(registry.dirty);
  registry.Ensure();
  EXPECT_EQ(registry.index.count("marker"), 0u);
  EXPECT_EQ(registry.index.at("root/twin").getComponent(), &a);

  // A later build compares with the new order, not the first one.
  registry.index["marker"] = &marker;
  overlay.toBack();
  registry.Ensure();
  EXPECT_EQ(registry.index.count("marker"), 1u);
}

TEST_F(LayoutIdentityTest, TwoComponentsWithOneKeyLeaveTheLaterInTheIndex) {
  juce::Component a, b;
  a.setComponentID("twin");
  b.setComponentID("twin");
  root.addChildComponent(a);
  root.addChildComponent(b);
  LayoutIdentityRegistry registry(root, nullptr);
  registry.Ensure();
  EXPECT_EQ(registry.entries.size(), 3u);
  EXPECT_EQ(registry.index.at("root/twin").getComponent(), &b);
}

TEST_F(LayoutIdentityTest, KeysAreStoredAsUtf8Bytes) {
  juce::Component panel;
  panel.setComponentID(juce::String::fromUTF8("R\xc3\xa9sonance"));
  root.addChildComponent(panel);
  LayoutIdentityRegistry registry(root, nullptr);
  registry.Ensure();
  EXPECT_EQ(registry.index.count(std::string("root/R\xc3\xa9sonance")), 1u);
}

}  // namespace
}  // namespace vantorel::desktop
