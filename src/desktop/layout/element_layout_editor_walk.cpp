/*
 * Walks the component tree from a given node, keying each visible child by extending its
 * ancestor's key, hiding deleted keys, and placing label views and adjusted elements from the
 * fractions stored in document.labels and adjustments; caption fonts scale with their height.
 * Tracked keeps each adjusted element's baseline bounds (where its own layout put it) and the
 * bounds the walk applied, so the baseline is taken again only after something else has moved the
 * element. The walk also records the composition parts it passes, and
 * MigrateIncompatibleCompositions and LayoutCompositionFooters work only from that record, so they
 * depend on a walk having run. SyncLabels creates and indexes the label views that the walk then
 * positions.
 */
#include <algorithm>
#include <cmath>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_handle.h"

// The walk that imposes the saved arrangement on the live tree, and the passes that keep a
// panel's designed compositions intact under older saved placements.
namespace vantorel::desktop {

namespace lp = layout_property;

namespace {

// Halves away from zero, as the stored fractions were rounded when they were made.
int Nearest(double v) {
  return static_cast<int>(std::round(v));
}

// The three label text colours; the walk fixes a label's colour when it creates the label.
constexpr juce::uint32 kLabelArgb[] = {0xff14191d, 0xffeef2f4, 0xffecf0f2};
// Registered as the minimum size of every label view that SyncLabels creates.
constexpr int kLabelMinWidth = 40;
constexpr int kLabelMinHeight = 20;
constexpr int kLabelKind = 2;
// Vertical gap in pixels left below an occupied rectangle when a colliding member is pushed down.
constexpr int kCompositionGap = 12;
// Minimum gap in pixels between the lowest group member and its footer.
constexpr int kFooterGap = 14;

// Calls resized() on `from` and each ancestor, excluding root, so containers lay out again after a
// child moved; it also stops at a null parent.
void ResizeUpTo(juce::Component* from, const juce::Component& root) {
  for (auto* c = from; c != nullptr && c != &root; c = c->getParentComponent()) c->resized();
}

// The walk reads these of every visible element on every tick: names pooled once spare a
// look-up in the framework's locked string pool per read.
struct WalkNames {
  juce::Identifier fixedInstrument{lp::kFixedInstrumentLayout};
  juce::Identifier caption{lp::kControlCaption};
  juce::Identifier captionBaseHeight{lp::kCaptionBaseHeight};
  juce::Identifier captionFontHeight{lp::kCaptionFontHeight};
  juce::Identifier managedGeometry{lp::kManagedGeometry};
  juce::Identifier component{lp::kComponent};
  juce::Identifier sourceBottom{lp::kSourceBottom};
  juce::Identifier compositionGroup{lp::kCompositionGroup};
  juce::Identifier compositionFooter{lp::kCompositionFooter};
};

// Built on the first call and shared afterwards.
const WalkNames& Names() {
  static const WalkNames names;
  return names;
}

// A missing property reads as a void var, which converts to false.
bool Flag(const juce::Component& component, const juce::Identifier& name) {
  return static_cast<bool>(component.getProperties()[name]);
}

// A component counts as a part if it has a composition-group property of any value, or a true
// footer flag.
bool IsCompositionPart(const juce::Component& component) {
  return component.getProperties().contains(Names().compositionGroup) ||
         Flag(component, Names().compositionFooter);
}

}  // namespace

juce::Colour ElementLayoutLabelColour(int theme) {
  // Themes outside 0..2 take the first or last entry.
  return juce::Colour(kLabelArgb[std::clamp(theme, 0, 2)]);
}

void ElementLayoutEditor::SyncLabels() {
  for (const auto& [key, label] : document.labels) {
    const auto found = registry.index.find(label.parent);
    // A label whose parent is not indexed, no longer alive or inside a fixed instrument gets no
    // view on this pass.
    if (found == registry.index.end()) continue;
    juce::Component* parent = found->second.getComponent();
    if (parent == nullptr || InFixedInstrument(*parent)) continue;

    auto& view = labelViews[key];
    // A view is created once per key and then reused. If the key starts with the parent key and
    // "/", the component id is the remainder (parent "p", key "p/x" gives "x"); otherwise it is
    // the whole key.
    if (view == nullptr) {
      view = std::make_unique<juce::Label>();
      const std::string prefix = label.parent + "/";
      const std::string id = key.rfind(prefix, 0) == 0 ? key.substr(prefix.size()) : key;
      view->setComponentID(juce::String::fromUTF8(id.data(), static_cast<int>(id.size())));
      LayoutElementSpec spec;
      spec.kind = kLabelKind;
      spec.name = juce::String::fromUTF8(label.text.data(), static_cast<int>(label.text.size()));
      spec.minWidth = kLabelMinWidth;
      spec.minHeight = kLabelMinHeight;
      spec.palette = false;
      RegisterLayoutElement(*view, spec);
      view->setJustificationType(juce::Justification::centredLeft);
      view->setInterceptsMouseClicks(false, false);
      view->setColour(juce::Label::textColourId,
                      ElementLayoutLabelColour(static_cast<int>(visual_v2::ThemeStorage())));
    }
    // When a view moves to a new parent, its visibility is carried over; the line after then
    // decides it from the deleted set anyway.
    if (view->getParentComponent() != parent) {
      const bool visible = view->isVisible();
      parent->addChildComponent(*view);
      view->setVisible(visible);
    }
    view->setVisible(document.deleted.count(key) == 0);
    view->setText(juce::String::fromUTF8(label.text.data(), static_cast<int>(label.text.size())),
                  juce::dontSendNotification);
    // Written on every sync, so a lookup of the key always reaches the current view.
    registry.index[key] = view.get();
  }
}

void ElementLayoutEditor::Visit(juce::Component& component) {
  // Only a walk from root resets the part record and the root-shown cache; a walk from any other
  // node adds to the record.
  if (&component == &root) {
    walkedCompositionParts.clear();
    walkedRootShown.reset();
  }
  walkedAncestors.clear();
  walkedAdjustmentKeys.clear();
  walkedAdjustmentKeys.reserve(adjustments.size());
  // A hashed copy of the adjusted keys, so VisitBelow can rule out most children before searching
  // the map.
  for (const auto& entry : adjustments) walkedAdjustmentKeys.insert(entry.first);
  VisitBelow(component, KeyOf(component));
}

juce::String ElementLayoutEditor::WalkKey(juce::Component& child,
                                          const juce::Component* identityParent) const {
  // A child whose identity parent is an ancestor on the walk's path extends that ancestor's key,
  // when it reaches the root; any other child (a detached chain, an owner off the path) is keyed
  // whole. Building every key from the root made the walk's cost grow with the tree's depth.
  for (auto it = walkedAncestors.rbegin(); it != walkedAncestors.rend(); ++it)
    if (it->first == identityParent) {
      // A detached ancestor's key is never extended; the child falls through to a full key from
      // the root.
      if (it->second.startsWith(kLayoutDetachedKey)) break;
      // One allocation for the whole key instead of one per joined piece.
      const juce::String part = LayoutIdentityRegistry::Part(child);
      juce::String key = it->second;
      key.preallocateBytes(it->second.getNumBytesAsUTF8() + 1 + part.getNumBytesAsUTF8());
      key += "/";
      key += part;
      return key;
    }
  return LayoutIdentityRegistry::KeyFor(root, child);
}

void ElementLayoutEditor::VisitBelow(juce::Component& component, const juce::String& componentKey) {
  const WalkNames& names = Names();
  // With no deleted keys and no labels, no key needs to be converted to a std::string.
  const bool documentNamesKeys = !document.deleted.empty() || !document.labels.empty();
  // walkedAncestors is the path of the current recursion: pushed here and popped on return.
  walkedAncestors.emplace_back(&component, componentKey);
  for (int i = 0; i < component.getNumChildComponents(); ++i) {
    juce::Component* child = component.getChildComponent(i);
    // The editor, its handles and whole fixed-instrument subtrees are never walked.
    if (child == nullptr || child == this || dynamic_cast<LayoutHandle*>(child) != nullptr)
      continue;
    if (Flag(*child, names.fixedInstrument)) continue;

    juce::Component* identityParent = LayoutIdentityRegistry::IdentityParent(*child);
    const juce::String key = WalkKey(*child, identityParent);
    const std::string keyBytes = documentNamesKeys ? key.toStdString() : std::string();
    // A deleted, unprotected child is hidden and its subtree is not walked.
    if (documentNamesKeys && document.deleted.count(keyBytes) > 0 && !ProtectedItem(*child)) {
      child->setVisible(false);
      continue;
    }
    // Hidden subtrees are not walked, so their composition parts are never recorded.
    if (!child->isVisible()) continue;
    if (IsCompositionPart(*child)) walkedCompositionParts.emplace_back(key, child);

    const int parentWidth = component.getWidth();
    const int parentHeight = component.getHeight();
    const auto labelFound =
        documentNamesKeys ? document.labels.find(keyBytes) : document.labels.end();
    if (labelFound != document.labels.end()) {
      const LayoutLabel& label = labelFound->second;
      // Label fractions scale by the parent's size and are clamped inside it. For example, in a
      // 400x200 parent, width 0.5 gives 200 and x 0.9 gives 360, which is clamped to 400-200=200.
      const int w = std::clamp(Nearest(label.width * parentWidth), 1, std::max(1, parentWidth));
      const int h = std::clamp(Nearest(label.height * parentHeight), 1, std::max(1, parentHeight));
      const int x = std::clamp(Nearest(label.x * parentWidth), 0, std::max(0, parentWidth - w));
      const int y = std::clamp(Nearest(label.y * parentHeight), 0, std::max(0, parentHeight - h));
      child->setBounds(x, y, w, h);
    }

    auto* captionLabel = Flag(*child, names.caption) ? dynamic_cast<juce::Label*>(child) : nullptr;
    // The first height at least 1 pixel is stored with the font height; later font scaling is
    // relative to this pair.
    if (captionLabel != nullptr && !child->getProperties().contains(names.captionBaseHeight) &&
        child->getHeight() >= 1) {
      child->getProperties().set(names.captionBaseHeight, child->getHeight());
      child->getProperties().set(names.captionFontHeight,
                                 static_cast<double>(captionLabel->getFont().getHeight()));
    }

    // Only a key among the adjusted ones is looked up in the map; a miss in the hashed keys is a
    // miss in the map.
    const auto adjustmentFound =
        walkedAdjustmentKeys.count(key) > 0 ? adjustments.find(key) : adjustments.end();
    if (adjustmentFound == adjustments.end()) {
      child->getProperties().remove(names.sourceBottom);
    } else if (!Flag(*child, names.managedGeometry) && !ProtectedItem(*child)) {
      LayoutAdjustment& a = adjustmentFound->second;
      Tracked& record = tracked[key];
      // The baseline is taken again when the record belongs to another component, or when the
      // bounds differ from what the walk last applied, meaning the element's own layout moved it.
      // Otherwise the old baseline stays, so repeated walks do not compound an adjustment.
      if (record.component.getComponent() != child || child->getBounds() != record.applied) {
        record.component = child;
        record.baseline = child->getBounds();
      }
      const int pw = std::max(1, parentWidth);
      const int ph = std::max(1, parentHeight);
      // Adjusted fractions scale by the identity parent's size, and by the walk parent's when
      // there is none.
      if (identityParent == nullptr) identityParent = &component;
      const int iw = std::max(1, identityParent->getWidth());
      const int ih = std::max(1, identityParent->getHeight());
      const int minW = LayoutInt(*child, lp::kMinWidth, lp::kDefaultMinWidth);
      const int minH = LayoutInt(*child, lp::kMinHeight, lp::kDefaultMinHeight);
      const int originY = LayoutInt(*child, lp::kSourceOriginY, 0);
      const auto& baseline = record.baseline;

      // Source-relative: w is a fraction of the identity parent's width, h is in pixels, and x is
      // a fraction of iw from 0. Otherwise w and h scale the baseline size, and x and y shift the
      // baseline by fractions of iw and ih. For example, with iw 500, source-relative a.w 0.2
      // gives 100 and a.x 0.1 gives 50.
      int w = Nearest(static_cast<double>(a.w) * (a.sourceRelative ? iw : baseline.getWidth()));
      // The minimum applies only when the parent can hold it; the parent then caps the size. For
      // example, with pw 30 and minW 40, a width of 20 becomes 40 and is then capped to 30.
      if (w < std::min(pw, minW)) w = minW;
      w = std::min(w, pw);
      int h = Nearest(a.sourceRelative ? static_cast<double>(a.h)
                                       : static_cast<double>(a.h) * baseline.getHeight());
      if (h < std::min(ph, minH)) h = minH;
      h = std::min(h, ph);
      const int x = std::clamp((a.sourceRelative ? 0 : baseline.getX()) + Nearest(a.x * iw), 0,
                               std::max(0, pw - w));
      int y = 0;
      if (a.sourceRelative) {
        // The source-relative y is in pixels below originY, never above it, and is not clamped to
        // the parent's height.
        y = originY + std::max(0, Nearest(a.y));
        child->getProperties().set(names.sourceBottom, static_cast<double>(a.y + a.h));
      } else {
        y = std::clamp(baseline.getY() + Nearest(a.y * ih), 0, std::max(0, ph - h));
        // While editing, a component-flagged element in baseline mode is rewritten as
        // source-relative from the bounds just computed, so the next walk places it the same way.
        // For example, x 80 with iw 400 stores a.x 0.2.
        if (editing && Flag(*child, names.component)) {
          a.x = static_cast<float>(x) / static_cast<float>(iw);
          a.y = static_cast<float>(y - originY);
          a.w = static_cast<float>(w) / static_cast<float>(iw);
          a.h = static_cast<float>(h);
          a.sourceRelative = true;
          child->getProperties().set(names.sourceBottom, static_cast<double>(a.y + a.h));
        } else {
          child->getProperties().remove(names.sourceBottom);
        }
      }
      // Stored so the next walk can tell whether something else moved the element.
      record.applied = {x, y, w, h};
      child->setBounds(record.applied);
    }

    if (labelFound != document.labels.end())
      if (auto* label = dynamic_cast<juce::Label*>(child)) {
        // The label font is 55% of the label's height, kept within 12–48. For example, height 36
        // gives 19.8.
        const float g = std::clamp(static_cast<float>(label->getHeight()) * 0.55f, 12.0f, 48.0f);
        if (label->getFont().getHeight() != g) label->setFont(MakeUiFont(g, false));
      }

    if (captionLabel != nullptr && child->getProperties().contains(names.captionBaseHeight)) {
      const auto& properties = child->getProperties();
      const double base = std::max(
          static_cast<double>(properties.getWithDefault(names.captionBaseHeight, 0.0)), 1.0);
      const double fontHeight =
          static_cast<double>(properties.getWithDefault(names.captionFontHeight, 0.0));
      // The font scales by current height over base height, within 9–36. For example, base 20,
      // font 14 and height 30 give 21.
      const float f =
          static_cast<float>(std::clamp(fontHeight * child->getHeight() / base, 9.0, 36.0));
      if (captionLabel->getFont().getHeight() != f)
        captionLabel->setFont(captionLabel->getFont().withHeight(f));
    }

    VisitBelow(*child, key);
  }
  walkedAncestors.pop_back();
}

std::vector<juce::Component::SafePointer<juce::Component>> ElementLayoutEditor::ShownIndexedParts()
    const {
  // Only parts still indexed under the same key and component are kept. Sorting by key gives an
  // order that does not depend on tree order.
  std::vector<std::pair<std::string, juce::Component*>> parts;
  for (const auto& [key, component] : walkedCompositionParts) {
    std::string bytes = key.toStdString();
    const auto found = registry.index.find(bytes);
    if (found != registry.index.end() && found->second.getComponent() == component)
      parts.emplace_back(std::move(bytes), component);
  }
  std::sort(parts.begin(), parts.end());
  // Safe pointers: a pass's re-layout may rebuild panels while later parts wait their turn.
  std::vector<juce::Component::SafePointer<juce::Component>> components;
  for (const auto& part : parts) components.emplace_back(part.second);
  return components;
}

bool ElementLayoutEditor::RootShownInWalk() {
  // Cached until the next walk from root, so isShowing is asked once per walk.
  if (!walkedRootShown.has_value()) walkedRootShown = root.isShowing();
  return *walkedRootShown;
}

bool ElementLayoutEditor::MigrateIncompatibleCompositions() {
  // A part the walk found visible is visible up to the root; the root itself is asked once.
  if (walkedCompositionParts.empty() || !RootShownInWalk()) return false;
  // Members are grouped by parent component; only visible, non-empty parts with a non-empty group
  // name take part.
  std::map<juce::Component*, std::vector<juce::Component*>> members;
  for (const auto& part : ShownIndexedParts()) {
    juce::Component* c = part.getComponent();
    if (c == nullptr || c->getParentComponent() == nullptr) continue;
    // A hidden member is not on screen either: an arrangement that is not wholly shown is left
    // alone, so it must not be counted as present.
    if (!c->isVisible() || c->getWidth() <= 0 || c->getHeight() <= 0 ||
        LayoutText(*c, lp::kCompositionGroup).isEmpty())
      continue;
    members[c->getParentComponent()].push_back(c);
  }

  bool result = false;
  for (auto& [parent, list] : members) {
    std::vector<juce::Component*> nonFixed;
    for (auto* m : list)
      if (!LayoutFlag(*m, lp::kCompositionFixed)) nonFixed.push_back(m);
    if (nonFixed.empty()) continue;
    // The expected member count is read from the last non-fixed member.
    const int expected = LayoutInt(*nonFixed.back(), lp::kCompositionMembers);

    // A member is outdated when its adjustment stores a composition version lower than the
    // component's current one.
    std::vector<juce::Component*> outdated;
    for (auto* m : nonFixed) {
      if (!m->isVisible()) continue;
      const auto found = adjustments.find(KeyOf(*m));
      if (found != adjustments.end() &&
          found->second.compositionVersion < LayoutInt(*m, lp::kCompositionVersion))
        outdated.push_back(m);
    }
    // Parents with nothing outdated, or with a different number of present members than expected,
    // are left alone.
    if (outdated.empty() || expected <= 0 || expected != static_cast<int>(nonFixed.size()))
      continue;

    std::map<juce::Component*, juce::Rectangle<int>> defaults;
    bool allDefaults = true;
    for (auto* m : nonFixed) {
      // Every non-fixed member needs a non-empty default rectangle, or the parent is skipped.
      const auto r = juce::Rectangle<int>::fromString(LayoutText(*m, lp::kCompositionDefault));
      if (r.getWidth() < 1 || r.getHeight() < 1) allDefaults = false;
      defaults[m] = r;
    }
    if (!allDefaults) continue;

    // Only outdated members that overlap another visible member (fixed ones included) are moved.
    std::vector<juce::Component*> colliding;
    for (auto* m : outdated) {
      for (auto* other : list) {
        if (other == m || !other->isVisible()) continue;
        if (m->getBounds().intersects(other->getBounds())) {
          colliding.push_back(m);
          break;
        }
      }
    }
    if (colliding.empty()) continue;

    // The current adjustments are backed up before any is changed, once for each parent that
    // migrates.
    LayoutPersistence::WriteBackup(
        file, kElementLayoutBeforeFmCompactFileName,
        LayoutPersistence::Encode(document, adjustments).adjustmentsText);

    // The members that stay put are the obstacles that moved members must avoid.
    std::vector<juce::Rectangle<int>> occupied;
    for (auto* m : list)
      if (m->isVisible() && std::find(colliding.begin(), colliding.end(), m) == colliding.end())
        occupied.push_back(m->getBounds());

    // Colliding members are placed in the default reading order, top then left; ties keep their
    // earlier order.
    std::stable_sort(colliding.begin(), colliding.end(), [&](auto* a, auto* b) {
      const auto& ra = defaults[a];
      const auto& rb = defaults[b];
      if (ra.getY() != rb.getY()) return ra.getY() < rb.getY();
      return ra.getX() < rb.getX();
    });

    const int pw = std::max(1, parent->getWidth());
    for (auto* m : colliding) {
      const auto d = defaults[m];
      int y = d.getY();
      if (!occupied.empty()) {
        // Each pass moves y below every occupied rectangle that the probe hits, plus the gap,
        // until nothing moves; the pass count is bounded by the number of obstacles plus one. For
        // example, a default y of 40 against an obstacle ending at 60 moves to 72.
        for (std::size_t pass = 0; pass < occupied.size() + 1; ++pass) {
          int candidate = y;
          const juce::Rectangle<int> probe(d.getX(), y, d.getWidth(), d.getHeight());
          for (const auto& r : occupied)
            if (r.getWidth() > 0 && r.getHeight() > 0 && r.intersects(probe))
              candidate = std::max(candidate, r.getBottom() + kCompositionGap);
          if (candidate == y) break;
          y = candidate;
        }
      }
      const juce::String key = KeyOf(*m);
      adjustments.erase(key);
      tracked.erase(key);
      m->getProperties().remove(lp::kSourceBottom);
      // A member that fits at its default y keeps no adjustment; one pushed down gets a
      // source-relative adjustment stamped with the current version, with its source bottom set to
      // match a.y + a.h.
      if (y != d.getY()) {
        const int originY = LayoutInt(*m, lp::kSourceOriginY, 0);
        LayoutAdjustment a;
        a.x = static_cast<float>(d.getX()) / static_cast<float>(pw);
        a.y = static_cast<float>(y - originY);
        a.w = static_cast<float>(d.getWidth()) / static_cast<float>(pw);
        a.h = static_cast<float>(d.getHeight());
        a.sourceRelative = true;
        a.compositionVersion = LayoutInt(*m, lp::kCompositionVersion);
        adjustments[key] = a;
        m->getProperties().set(lp::kSourceBottom, d.getHeight() + y - originY);
      }
      const juce::Rectangle<int> placed(d.getX(), y, d.getWidth(), d.getHeight());
      m->setBounds(placed);
      // Each placed member becomes an obstacle for the ones after it.
      occupied.push_back(placed);
    }

    // Outdated members that did not collide are stamped with the current version, so they are not
    // checked again.
    for (auto* m : outdated) {
      const auto found = adjustments.find(KeyOf(*m));
      if (found != adjustments.end())
        found->second.compositionVersion = LayoutInt(*m, lp::kCompositionVersion);
    }
    ResizeUpTo(parent, root);
    result = true;
  }
  return result;
}

// Moves each visible footer down until it sits kFooterGap below the lowest visible, non-fixed
// sibling with the same group value; it never moves a footer up. For example, siblings ending at
// 200 and a footer at y 205 move the footer to 214.
bool ElementLayoutEditor::LayoutCompositionFooters() {
  if (walkedCompositionParts.empty() || !RootShownInWalk()) return false;
  bool result = false;
  for (const auto& part : ShownIndexedParts()) {
    juce::Component* footer = part.getComponent();
    if (footer == nullptr || !footer->isVisible() || !Flag(*footer, Names().compositionFooter))
      continue;
    auto* parent = footer->getParentComponent();
    if (parent == nullptr) continue;
    const auto group = footer->getProperties()[lp::kCompositionGroup];
    int bottom = 0;
    for (auto* sibling : parent->getChildren()) {
      if (sibling == footer || !sibling->isVisible()) continue;
      if (!(sibling->getProperties()[lp::kCompositionGroup] == group)) continue;
      if (LayoutFlag(*sibling, lp::kCompositionFixed)) continue;
      bottom = std::max(bottom, sibling->getBottom());
    }
    // A bottom of 0 means there is no such sibling, and the footer is left where it is.
    if (bottom != 0 && footer->getY() < bottom + kFooterGap) {
      footer->setTopLeftPosition(footer->getX(), bottom + kFooterGap);
      ResizeUpTo(parent, root);
      result = true;
    }
  }
  return result;
}

}  // namespace vantorel::desktop
