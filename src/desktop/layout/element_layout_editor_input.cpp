/*
 * Turns the overlay's mouse and key events into selection changes and element moves. mouseDown
 * applies the arrangement again, picks the element under the press, and chooses one path: pass a
 * click to a navigation button, place a pending element, hand the gesture to a surface that
 * arranges its own content, open the menu, start a rubber band, change the selection with a
 * modifier, scale or move the selection, or run a handle. mouseDrag and mouseUp continue whichever
 * path mouseDown left in arrangeTarget, areaDragging, handleTarget or dragging. Moves go through
 * Adjust, which stores each placement relative to the element's identity parent and sets its
 * bounds. Each overlay release saves.
 */
#include <algorithm>

#include "desktop/foundation/layout_element.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_handle.h"

// Selection, picking, mouse gestures and keys of the overlay.
namespace vantorel::desktop {

namespace lp = layout_property;

namespace {

// The grab area for scaling is larger than the 14 px square paint draws in the same corner.
constexpr int kScaleCorner = 20;

bool IsHandle(const juce::Component* component) {
  return dynamic_cast<const LayoutHandle*>(component) != nullptr;
}

// The nearest ancestor flagged as a box, or the component itself when none is.
juce::Component* BoxAncestorOr(juce::Component& component) {
  for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
    if (LayoutFlag(*c, lp::kBox)) return c;
  return &component;
}

// The point is in editor coordinates. The right and bottom edges are excluded, matching the
// half-open bounds.
bool InScaleCorner(juce::Rectangle<int> bounds, juce::Point<int> p) {
  if (bounds.isEmpty()) return false;
  return p.x >= bounds.getRight() - kScaleCorner && p.x < bounds.getRight() &&
         p.y >= bounds.getBottom() - kScaleCorner && p.y < bounds.getBottom();
}

bool CommandOrCtrl(const juce::ModifierKeys& mods) {
  return mods.isCommandDown() || mods.isCtrlDown();
}

}  // namespace

// Finds what a press selects, testing children topmost first. Fixed instrument layouts and control
// containers are never entered. An atomic component is entered only on a deep pick when it is an
// item and not a handle. The point stays in root coordinates through the recursion, and each level
// converts it for itself.
juce::Component* ElementLayoutEditor::Pick(juce::Component& c, juce::Point<float> p, bool deep) {
  if (&c == this || !c.isVisible()) return nullptr;
  const auto q = c.getLocalPoint(&root, p);
  if (q.x < 0.0f || q.y < 0.0f || q.x >= static_cast<float>(c.getWidth()) ||
      q.y >= static_cast<float>(c.getHeight()))
    return nullptr;
  // A transparent component lets its own hit test decide, so presses on its empty parts reach what
  // lies below.
  if (LayoutFlag(c, lp::kTransparent) && !c.hitTest(static_cast<int>(q.x), static_cast<int>(q.y)))
    return nullptr;
  // A navigation component's enabled, visible navigation child under the point is returned
  // directly, before any deeper search.
  if (LayoutFlag(c, lp::kNavigation)) {
    for (int i = c.getNumChildComponents() - 1; i >= 0; --i) {
      auto* child = c.getChildComponent(i);
      if (child->isVisible() && child->isEnabled() && LayoutFlag(*child, lp::kNavigation) &&
          child->getBounds().toFloat().contains(q))
        return child;
    }
  }

  bool lookInto = false;
  if (!LayoutFlag(c, lp::kFixedInstrumentLayout) && !LayoutFlag(c, lp::kControlContainer)) {
    if (Atomic(c))
      lookInto = deep && LayoutFlag(c, lp::kItem) && !IsHandle(&c);
    else
      lookInto = !IsHandle(&c);
  }
  if (lookInto) {
    for (int i = c.getNumChildComponents() - 1; i >= 0; --i) {
      auto* child = c.getChildComponent(i);
      if (child == this) continue;
      if (auto* hit = Pick(*child, p, deep)) return hit;
    }
    // A component that owns a background stands for its box, so a press on a box's background
    // selects the box.
    return LayoutFlag(c, lp::kBackgroundOwner) ? BoxAncestorOr(c) : &c;
  }
  if (deep) return &c;
  return LayoutFlag(c, lp::kBackgroundOwner) ? BoxAncestorOr(c) : &c;
}

void ElementLayoutEditor::SelectElement(juce::Component* component, bool additive, bool toggle,
                                        bool ignoreGroups) {
  if (component == nullptr) return;
  // Group members are looked up in the registry's index below, so it is made ready first.
  registry.Ensure();
  PruneSelection();

  std::vector<juce::Component*> candidates = ControlUnit(*component);
  if (!ignoreGroups) {
    // Indexed rather than iterated, because members are appended while looping. Appended members
    // are themselves checked for groups.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const std::string key = KeyOf(*candidates[i]).toStdString();
      const auto group = std::find_if(document.groups.begin(), document.groups.end(),
                                      [&](const auto& g) { return g.count(key) > 0; });
      if (group == document.groups.end()) continue;
      for (const auto& memberKey : *group) {
        const auto found = registry.index.find(memberKey);
        if (found == registry.index.end() || found->second.getComponent() == nullptr) continue;
        for (auto* member : ControlUnit(*found->second.getComponent()))
          if (std::find(candidates.begin(), candidates.end(), member) == candidates.end())
            candidates.push_back(member);
      }
    }
  }

  // Keeps only candidates that can be selected: unprotected, inside the root but not the root
  // itself, not the overlay or part of it, and visible in the root.
  std::erase_if(candidates, [this](juce::Component* c) {
    return ProtectedItem(*c) || c == this || c == &root || isParentOf(c) || !root.isParentOf(c) ||
           !VisibleInRoot(*c);
  });
  if (candidates.empty()) return;

  // Worked out before the non-additive clear, so a toggle compares against the selection as it
  // stood before this call.
  const bool allSelected =
      !selection.empty() && std::all_of(candidates.begin(), candidates.end(),
                                        [this](juce::Component* c) { return IsSelected(c); });
  if (!additive) selection.clear();
  if (toggle && allSelected) {
    std::erase_if(selection, [&](const auto& entry) {
      return std::find(candidates.begin(), candidates.end(), entry.getComponent()) !=
             candidates.end();
    });
  } else {
    for (auto* candidate : candidates) {
      if (IsSelected(candidate)) continue;
      // A new candidate displaces any selected entry that contains it or lies inside it, so the
      // selection does not keep such a pair.
      std::erase_if(selection, [&](const auto& entry) {
        auto* selected = entry.getComponent();
        return selected != nullptr &&
               (selected->isParentOf(candidate) || candidate->isParentOf(selected));
      });
      selection.emplace_back(candidate);
    }
  }
  UpdateActions();
  repaint();
}

// Collects, in editor coordinates, the selectable elements wholly inside the area. Protected items
// are entered only as viewport content, and navigation components are skipped. A non-atomic
// component with children is always entered. An element counts only when nonempty, not clipped by
// any ancestor up to the root, and contained in the area. A control container that is partly
// visible and meets the area is entered instead of taken whole.
void ElementLayoutEditor::CollectArea(juce::Component& parent, juce::Rectangle<int> area,
                                      std::vector<juce::Component*>& out) {
  for (auto* child : parent.getChildren()) {
    if (child == this || !child->isVisible() || IsHandle(child)) continue;
    if (ProtectedItem(*child)) {
      if (ViewportContent(*child)) CollectArea(*child, area, out);
      continue;
    }
    if (LayoutFlag(*child, lp::kNavigation)) continue;

    const auto bounds = getLocalArea(&parent, child->getBounds());
    auto visible = bounds;
    for (auto* a = &parent; a != nullptr && a != &root; a = a->getParentComponent())
      visible = visible.getIntersection(getLocalArea(a->getParentComponent(), a->getBounds()));

    if (!Atomic(*child) && child->getNumChildComponents() > 0) {
      CollectArea(*child, area, out);
    } else if (bounds.getWidth() > 0 && bounds.getHeight() > 0 && visible == bounds &&
               area.contains(bounds)) {
      out.push_back(child);
    } else if (LayoutFlag(*child, lp::kControlContainer) && !visible.isEmpty() && !area.isEmpty() &&
               visible.intersects(area)) {
      CollectArea(*child, area, out);
    }
  }
}

void ElementLayoutEditor::SelectArea(juce::Rectangle<int> area, bool keep) {
  // Applied first so the bounds compared against the area are the arranged ones.
  Apply();
  if (!keep) selection.clear();
  std::vector<juce::Component*> collected;
  CollectArea(root, area, collected);
  // Each element goes through SelectElement additively, so groups expand and nested picks resolve
  // as with clicks.
  for (auto* c : collected) SelectElement(c, true, false, false);
  repaint();
}

void ElementLayoutEditor::SelectParent() {
  const auto copy = selection;
  selection.clear();
  for (const auto& entry : copy) {
    auto* c = entry.getComponent();
    if (c == nullptr) continue;
    auto* parent = c->getParentComponent();
    // Elements directly under the root, or without a parent, stay selected as they are instead of
    // selecting the root.
    SelectElement(parent == nullptr || parent == &root ? c : parent, true, false, false);
  }
  repaint();
}

// Each selected element with a tracked record goes back to its panel's baseline and loses the
// record. An untracked one only loses its stored adjustment. The result is saved at once.
void ElementLayoutEditor::ResetSelection() {
  for (const auto& entry : selection) {
    auto* c = entry.getComponent();
    if (c == nullptr) continue;
    const juce::String key = KeyOf(*c);
    const auto found = tracked.find(key);
    if (found != tracked.end()) {
      c->setBounds(found->second.baseline);
      tracked.erase(found);
    }
    adjustments.erase(key);
  }
  Save();
  repaint();
}

juce::Component* ElementLayoutEditor::OwnArrangerAt(juce::Point<float> point) {
  juce::Component* hit = nullptr;
  // Searches the root's children topmost first, skipping the overlay, the way the window's own hit
  // test would reach beneath it.
  for (int i = root.getNumChildComponents() - 1; i >= 0 && hit == nullptr; --i) {
    auto* child = root.getChildComponent(i);
    if (child != this) hit = child->getComponentAt(child->getLocalPoint(&root, point));
  }
  // Climbs from the hit to the nearest ancestor below the root that arranges its own content.
  for (auto* c = hit; c != nullptr && c != &root; c = c->getParentComponent())
    if (LayoutFlag(*c, lp::kArrangesOwnContent)) return c;
  return nullptr;
}

std::set<std::string> ElementLayoutEditor::SelectedKeys() const {
  std::set<std::string> keys;
  for (const auto& entry : selection)
    if (auto* c = entry.getComponent()) keys.insert(KeyOf(*c).toStdString());
  return keys;
}

void ElementLayoutEditor::mouseDown(const juce::MouseEvent& event) {
  if (!editing) return;
  Apply();
  PruneSelection();
  handleTarget = nullptr;
  arrangeTarget = nullptr;
  areaDragging = false;
  dragging = false;

  const auto mods = event.mods;
  const bool alt = mods.isAltDown();
  const bool shift = mods.isShiftDown();
  const bool command = CommandOrCtrl(mods);
  // The press in root coordinates drives picking; the press in editor coordinates is used for
  // placement, scale-corner tests and the rubber band.
  const auto pressInRoot = root.getLocalPoint(this, event.position);
  const auto pressInEditor = event.getPosition();
  // Alt picks deep, reaching into items that a plain press treats as one element.
  juce::Component* picked = Pick(root, pressInRoot, alt);

  if (auto* button = dynamic_cast<juce::Button*>(picked);
      button != nullptr && button->isEnabled() && LayoutFlag(*button, lp::kNavigation)) {
    // A plain press works a navigation button as usual. A protected one is always clicked. With a
    // modifier, an unprotected one falls through and is selected like any element.
    if (ProtectedItem(*button) || (!shift && !command && !alt)) {
      button->triggerClick();
      return;
    }
  }

  if (auto* element = pendingPlacement.getComponent();
      element != nullptr && !mods.isRightButtonDown()) {
    pendingPlacement = nullptr;
    if (auto* parent = element->getParentComponent()) {
      const auto inParent = parent->getLocalPoint(this, pressInEditor);
      // The pending element is centred on the press. For a 40 × 20 element pressed at (100, 50) in
      // its parent, it goes to (80, 40).
      Adjust(*element, element->getBounds().withPosition(inParent.x - element->getWidth() / 2,
                                                         inParent.y - element->getHeight() / 2));
      Apply();
      // Only the placed element is selected, ignoring any group it may belong to.
      SelectElement(element, false, false, true);
      Save();
    }
    repaint();
    return;
  }

  // A surface that arranges its own content (a box board's canvas) takes a plain press over it,
  // with the drag and release that follow. Modifiers, the context button, the select-area mode
  // and the selection's resize square keep their meaning here.
  if (!shift && !command && !alt && !mods.isRightButtonDown() && !selectAreaMode &&
      (selection.empty() || !InScaleCorner(SelectedBounds(), pressInEditor))) {
    if (auto* arranger = OwnArrangerAt(pressInRoot)) {
      arrangeTarget = arranger;
      arranger->mouseDown(event.getEventRelativeTo(arranger));
      return;
    }
  }

  if (mods.isRightButtonDown()) {
    // A right press on an unselected element selects it alone, while a press inside the current
    // selection keeps it for the menu.
    if (picked != nullptr && picked != &root && !IsSelected(picked))
      SelectElement(picked, false, false, alt);
    ShowMenu();
    return;
  }

  // Empty space, or select-area mode, starts a rubber band. Shift or Ctrl/Cmd keep the current
  // selection to add to.
  if (picked == nullptr || picked == &root || selectAreaMode) {
    if (!shift && !command) selection.clear();
    areaDragging = true;
    areaAnchor = pressInEditor;
    areaRect = {};
    repaint();
    return;
  }

  if (shift || command) {
    // Shift adds and Ctrl/Cmd toggles. A press on a handle selects the element the handle belongs
    // to.
    juce::Component* target = IsHandle(picked) ? picked->getParentComponent() : picked;
    SelectElement(target, true, command, alt);
    return;
  }

  // The resize square scales the selection, except a lone element's handle lying in that corner,
  // which keeps its own gesture.
  if (!selection.empty() && InScaleCorner(SelectedBounds(), pressInEditor) &&
      (selection.size() > 1 || !IsHandle(picked))) {
    BeginDrag(event, true);
    return;
  }

  if (auto* handle = dynamic_cast<LayoutHandle*>(picked)) {
    auto* element = handle->getParentComponent();
    bool grouped = false;
    if (element != nullptr) {
      const std::string key = KeyOf(*element).toStdString();
      for (const auto& group : document.groups)
        if (group.count(key) > 0) grouped = true;
    }
    // A handle runs its own gesture only for a single ungrouped element. Otherwise the press acts
    // as a press on the element.
    if (selection.size() <= 1 && !grouped) {
      handleTarget = handle;
      SelectElement(element, false, false, false);
      if (handle->onBegin) handle->onBegin();
      return;
    }
    picked = element != nullptr ? element : picked;
  }

  // Alt selects exactly the picked element, even when it is already selected as part of a group.
  if (!IsSelected(picked) || alt) SelectElement(picked, false, false, alt);
  BeginDrag(event, InScaleCorner(SelectedBounds(), pressInEditor));
}

// Snapshots each selected element's start bounds and its parent's area in editor coordinates, with
// their minimum sizes. dragItems and dragStart stay index-aligned because parentless entries are
// skipped in both. The origin is taken on screen, so the delta does not depend on the overlay.
void ElementLayoutEditor::BeginDrag(const juce::MouseEvent& event, bool scale) {
  dragOrigin = event.getScreenPosition();
  dragScales = scale;
  dragging = true;
  dragItems.clear();
  dragStart.clear();
  for (const auto& entry : selection) {
    auto* c = entry.getComponent();
    if (c == nullptr || c->getParentComponent() == nullptr) continue;
    auto* parent = c->getParentComponent();
    dragItems.emplace_back(c);
    LayoutSelectionItem item;
    item.bounds = getLocalArea(parent, c->getBounds());
    item.parentArea = getLocalArea(parent, parent->getLocalBounds());
    item.minimumWidth = LayoutMinWidth(*c);
    item.minimumHeight = LayoutMinHeight(*c);
    dragStart.push_back(item);
  }
}

void ElementLayoutEditor::mouseDrag(const juce::MouseEvent& event) {
  if (!editing) return;
  // Follows the gesture mouseDown started, in the same order of precedence: arranger, rubber band,
  // handle, then move or scale.
  if (auto* arranger = arrangeTarget.getComponent()) {
    arranger->mouseDrag(event.getEventRelativeTo(arranger));
    return;
  }
  if (areaDragging) {
    const auto p = event.getPosition();
    areaRect = juce::Rectangle<int>(areaAnchor, p);
    repaint();
    return;
  }
  if (auto* handle = dynamic_cast<LayoutHandle*>(handleTarget.getComponent())) {
    if (handle->onDrag) handle->onDrag(event.getEventRelativeTo(handle).getOffsetFromDragStart());
    repaint();
    return;
  }
  if (!dragging) return;
  const auto delta = event.getScreenPosition() - dragOrigin;
  // Every step recomputes the placement from the snapshot and the total delta, so rounding does
  // not build up over a long drag.
  const auto placed = TransformLayoutSelection(dragStart, delta.x, delta.y, dragScales);
  for (std::size_t i = 0; i < dragItems.size() && i < placed.size(); ++i) {
    auto* c = dragItems[i].getComponent();
    if (c == nullptr || c->getParentComponent() == nullptr) continue;
    // The transformed bounds are in editor coordinates and are mapped back into each element's
    // parent before adjusting.
    Adjust(*c, c->getParentComponent()->getLocalArea(this, placed[i]));
  }
  Apply();
  repaint();
}

void ElementLayoutEditor::mouseUp(const juce::MouseEvent& event) {
  if (!editing) return;
  if (auto* arranger = arrangeTarget.getComponent()) {
    arrangeTarget = nullptr;
    arranger->mouseUp(event.getEventRelativeTo(arranger));
    return;
  }
  if (areaDragging) {
    // The selection is kept here because the press already cleared it unless Shift or Ctrl/Cmd was
    // held. Area mode ends after one rectangle.
    SelectArea(areaRect, true);
    selectAreaMode = false;
    areaDragging = false;
    selectAreaButton.setToggleState(false, juce::dontSendNotification);
    repaint();
  }
  if (auto* handle = dynamic_cast<LayoutHandle*>(handleTarget.getComponent())) {
    if (handle->onEnd) handle->onEnd();
    handleTarget = nullptr;
  }
  dragging = false;
  dragItems.clear();
  dragStart.clear();
  // Saves on every overlay release, including a plain click that moved nothing.
  Save();
}

void ElementLayoutEditor::mouseDoubleClick(const juce::MouseEvent& event) {
  if (!editing) return;
  auto* picked = Pick(root, root.getLocalPoint(this, event.position), true);
  // A double-click renames only labels the document holds; it is ignored on any other element.
  if (picked != nullptr && document.labels.count(KeyOf(*picked).toStdString()) > 0)
    RenameLabel(picked);
}

void ElementLayoutEditor::mouseWheelMove(const juce::MouseEvent& event,
                                         const juce::MouseWheelDetails& wheel) {
  if (!editing) return;
  auto* picked = Pick(root, root.getLocalPoint(this, event.position), false);
  // The wheel goes to the nearest scroll owner or viewport above the picked element, and is
  // dropped when there is none.
  for (auto* c = picked; c != nullptr && c != &root; c = c->getParentComponent()) {
    if (LayoutFlag(*c, lp::kScrollOwner) || dynamic_cast<juce::Viewport*>(c) != nullptr) {
      c->mouseWheelMove(event.getEventRelativeTo(c), wheel);
      repaint();
      return;
    }
  }
}

bool ElementLayoutEditor::keyPressed(const juce::KeyPress& key) {
  if (!editing) return false;
  const auto mods = key.getModifiers();
  const bool noModifier = !mods.isAnyModifierKeyDown();
  // Escape first cancels a pending placement; only a second press ends editing.
  if (key.getKeyCode() == juce::KeyPress::escapeKey && noModifier) {
    if (pendingPlacement != nullptr) {
      pendingPlacement = nullptr;
      repaint();
      return true;
    }
    if (onDone) onDone();
    return true;
  }
  // Delete and Backspace remove the selection whatever modifiers are held.
  if (key.getKeyCode() == juce::KeyPress::deleteKey ||
      key.getKeyCode() == juce::KeyPress::backspaceKey) {
    DeleteSelection();
    return true;
  }
  // Ctrl/Cmd+G groups the selection and Ctrl/Cmd+Shift+G ungroups it.
  if (CommandOrCtrl(mods) && (key.getKeyCode() == 'G' || key.getKeyCode() == 'g')) {
    if (mods.isShiftDown())
      UngroupSelection();
    else
      GroupSelection();
    return true;
  }
  // Unhandled keys return false so other components can take them.
  return false;
}

// Moves an element and stores the move. Elements in a fixed instrument and parentless ones are
// left alone.
void ElementLayoutEditor::Adjust(juce::Component& element, juce::Rectangle<int> r) {
  if (InFixedInstrument(element) || element.getParentComponent() == nullptr) return;
  const juce::String group = LayoutText(element, lp::kCompositionGroup);
  // An element of a composition group is not placed over a visible sibling of the same group; the
  // whole move is refused instead.
  if (group.isNotEmpty() && !r.isEmpty()) {
    for (auto* sibling : element.getParentComponent()->getChildren()) {
      if (sibling == &element || !sibling->isVisible() || sibling->getBounds().isEmpty()) continue;
      if (LayoutText(*sibling, lp::kCompositionGroup) == group &&
          sibling->getBounds().intersects(r))
        return;
    }
  }
  juce::Component* identityParent = LayoutIdentityRegistry::IdentityParent(element);
  if (identityParent == nullptr) identityParent = element.getParentComponent();
  const bool sourceRelative = LayoutFlag(element, lp::kComponent);
  // Placements are stored as fractions of the identity parent: a parent with no size (a panel
  // squeezed shut) gives no fraction worth keeping, so the element stays as its panel put it.
  if (identityParent->getWidth() <= 0 || (!sourceRelative && identityParent->getHeight() <= 0))
    return;
  const juce::String key = KeyOf(element);
  Tracked& record = tracked[key];
  // The baseline is captured only when no live record exists, so repeated drags measure from the
  // panel's placement, not from the last drag.
  if (record.component.getComponent() == nullptr) {
    record.component = &element;
    record.baseline = element.getBounds();
  }
  const float pw = static_cast<float>(std::max(identityParent->getWidth(), 1));
  const float ph = static_cast<float>(std::max(identityParent->getHeight(), 1));
  LayoutAdjustment a;
  // A source-relative element stores x and width as fractions of the parent's width. It stores y
  // as a pixel offset from its source origin, and height in pixels, which is why a parent with no
  // height is accepted for it.
  if (sourceRelative) {
    a.x = static_cast<float>(r.getX()) / pw;
    a.y = static_cast<float>(r.getY() - LayoutInt(element, lp::kSourceOriginY, 0));
    a.w = static_cast<float>(r.getWidth()) / pw;
    a.h = static_cast<float>(r.getHeight());
    a.sourceRelative = true;
    a.compositionVersion = LayoutInt(element, lp::kCompositionVersion, 0);
  } else {
    // Other elements store offsets from the baseline over the parent's size, and size factors over
    // the baseline. With a 400 × 200 parent, baseline (100, 50, 80, 40) and r = (140, 70, 120,
    // 40), this gives x 0.1, y 0.1, w 1.5 and h 1.0.
    const auto& b = record.baseline;
    a.x = static_cast<float>(r.getX() - b.getX()) / pw;
    a.y = static_cast<float>(r.getY() - b.getY()) / ph;
    a.w = static_cast<float>(r.getWidth()) / static_cast<float>(std::max(b.getWidth(), 1));
    a.h = static_cast<float>(r.getHeight()) / static_cast<float>(std::max(b.getHeight(), 1));
  }
  // Stored only within the ranges a layout file accepts (an empty rectangle gives the smallest
  // size factor rather than zero).
  adjustments[key] = StorableAdjustment(a).value_or(LayoutAdjustment{});
  // The element takes the requested bounds even when the stored adjustment was narrowed to the
  // accepted ranges.
  element.setBounds(r);
  record.applied = r;
}

}  // namespace vantorel::desktop
