/*
 * A juce::Component overlay that edits where the root component's elements sit and persists the
 * result. Layout state lives in `adjustments`, a map from component key to LayoutAdjustment, and
 * in `document`, which holds labels, deleted elements and groups. The registry maps keys to live
 * components. Apply refreshes the registry and labels, runs the optional policy, and walks the
 * tree with Visit. It then runs composition migration and footer layout, repeating the walk after
 * each. Save writes only when the encoded snapshot differs from `lastSaved`. CaptureLayout and
 * RestoreLayout move the whole state to and from XML.
 */
#include "desktop/layout/element_layout_editor.h"

#include <optional>
#include <sstream>
#include <vector>

#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/preferences_directory.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {

namespace lp = layout_property;
namespace text = element_layout_text;

ElementLayoutEditor::ElementLayoutEditor(juce::Component& rootComponent,
                                         const juce::File& layoutFile)
    : root(rootComponent),
      file(PreferenceFileOr(layoutFile, kElementLayoutFileName)),
      registry(rootComponent, this) {
  // The overlay and its buttons carry fixed component IDs, so they can be found by ID.
  setComponentID(text::kOverlayId);
  setWantsKeyboardFocus(false);
  layoutTab.setComponentID(text::kTabId);
  mapMacroButton.setComponentID(text::kMapMacroId);
  doneButton.setComponentID(text::kDoneId);
  addButton.setComponentID(text::kAddId);
  groupButton.setComponentID(text::kGroupId);
  ungroupButton.setComponentID(text::kUngroupId);
  deleteButton.setComponentID(text::kDeleteId);
  selectAreaButton.setComponentID(text::kSelectAreaId);
  moreButton.setComponentID(text::kMoreId);

  // Buttons neither take nor grab keyboard focus, so clicking the toolbar leaves focus where it
  // was.
  for (juce::Button* button : std::initializer_list<juce::Button*>{
           &doneButton, &addButton, &groupButton, &ungroupButton, &deleteButton, &selectAreaButton,
           &moreButton, &mapMacroButton, &layoutTab}) {
    button->setWantsKeyboardFocus(false);
    button->setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(*button);
  }

  groupButton.setTooltip(text::kGroupTip);
  deleteButton.setTooltip(text::kDeleteTip);
  selectAreaButton.setTooltip(text::kSelectAreaTip);

  layoutTab.onClick = [this] { ResetTools(); };
  mapMacroButton.onClick = [this] {
    if (!onMapMacro) return;
    // Without a canMapMacro check, mapping is always allowed as long as onMapMacro is set.
    if (canMapMacro && !canMapMacro()) return;
    onMapMacro();
  };
  addButton.onClick = [this] { ShowAddMenu(); };
  groupButton.onClick = [this] { GroupSelection(); };
  ungroupButton.onClick = [this] { UngroupSelection(); };
  deleteButton.onClick = [this] { DeleteSelection(); };
  selectAreaButton.onClick = [this] {
    selectAreaMode = !selectAreaMode;
    selectAreaButton.setToggleState(selectAreaMode, juce::dontSendNotification);
    repaint();
  };
  moreButton.onClick = [this] { ShowMenu(); };
  doneButton.onClick = [this] {
    if (onDone) onDone();
  };

  // Every tool starts hidden; nothing in the constructor shows one.
  for (juce::Button* button : std::initializer_list<juce::Button*>{
           &layoutTab, &doneButton, &addButton, &groupButton, &ungroupButton, &deleteButton,
           &selectAreaButton, &moreButton, &mapMacroButton})
    button->setVisible(false);

  document = LayoutPersistence::ReadItemsFile(ItemsFile());
  adjustments = LayoutPersistence::ReadAdjustmentsFile(file);
  // Seeding lastSaved with what was just read keeps Save from rewriting an unchanged layout.
  lastSaved = LayoutPersistence::Encode(document, adjustments);
}

ElementLayoutEditor::~ElementLayoutEditor() {
  // The registry is detached before the label views are removed from their panels.
  registry.Detach();
  // Label views sit inside panels that may outlive the editor; take them out before they die.
  for (auto& [key, view] : labelViews)
    if (auto* parent = view->getParentComponent()) parent->removeChildComponent(view.get());
  labelViews.clear();
}

juce::File ElementLayoutEditor::ItemsFile() const {
  return ElementLayoutItemsFile(file);
}

juce::String ElementLayoutEditor::KeyOf(juce::Component& component) const {
  return LayoutIdentityRegistry::KeyFor(root, component);
}

bool ElementLayoutEditor::IsSelected(const juce::Component* component) const {
  for (const auto& entry : selection)
    if (entry.getComponent() == component) return true;
  return false;
}

void ElementLayoutEditor::Apply() {
  // The flag blocks reentry while the walk resizes components. Outside editing, nothing is done
  // while there are no adjustments, labels or deleted elements.
  if (applying) return;
  if (!editing && adjustments.empty() && document.labels.empty() && document.deleted.empty())
    return;
  applying = true;
  registry.Ensure();
  SyncLabels();

  bool policyChanged = false;
  if (policy != nullptr) {
    LayoutAdjustmentPolicyContext context;
    context.registry = &registry;
    context.adjustments = &adjustments;
    context.forget = [this](const juce::String& key) { tracked.erase(key); };
    context.backup = [this](const juce::String& name) {
      // A backup that cannot be written must not stop the change it guards.
      LayoutPersistence::WriteBackup(
          file, name, LayoutPersistence::Encode(document, adjustments).adjustmentsText);
    };
    policyChanged = policy(context);
  }

  Visit(root);

  bool migrated = false;
  // Migration and footer layout are skipped during a drag. Each one that changes something forces
  // a root relayout, a registry refresh and a second walk, so later steps see the new bounds.
  if (!dragging && MigrateIncompatibleCompositions()) {
    root.resized();
    registry.Ensure();
    Visit(root);
    migrated = true;
  }
  if (!dragging && LayoutCompositionFooters()) {
    root.resized();
    registry.Ensure();
    Visit(root);
    Save();
  } else if (policyChanged || migrated) {
    Save();
  }
  applying = false;
  // The flag is cleared before the callback, so the callback may call Apply again.
  if (onApplied) onApplied();
}

void ElementLayoutEditor::Save() const {
  LayoutPersistenceSnapshot snapshot = LayoutPersistence::Encode(document, adjustments);
  if (snapshot == lastSaved) return;
  // The callback runs before the write whether or not it succeeds. A failed write leaves lastSaved
  // unchanged, so the next Save tries again.
  if (onLayoutChanged) onLayoutChanged();
  if (LayoutPersistence::Save(file, snapshot)) lastSaved = std::move(snapshot);
}

std::unique_ptr<juce::XmlElement> ElementLayoutEditor::CaptureLayout() const {
  // Every capture (each undo step, each layout file) writes thousands of adjustments at most:
  // their names are made once, not looked up in the framework's pool of names for each one.
  static const juce::Identifier kKey("key"), kX("x"), kY("y"), kW("w"), kH("h"),
      kSourceRelative("sourceRelative"), kCompositionVersion("compositionVersion");
  // The items text child comes first, followed by one child per storable adjustment, with its key
  // and numbers as attributes.
  auto elements = std::make_unique<juce::XmlElement>(text::kElementsTag);
  std::ostringstream items;
  document.Write(items);
  std::vector<std::unique_ptr<juce::XmlElement>> children;
  children.push_back(std::make_unique<juce::XmlElement>(text::kItemsTag));
  children.back()->addTextElement(
      juce::String::fromUTF8(items.str().data(), static_cast<int>(items.str().size())));
  for (const auto& [key, stored] : adjustments) {
    // An entry the layout file would refuse is repaired, or left out when it holds no number,
    // rather than making the whole layout unsaveable.
    const std::optional<LayoutAdjustment> storable = StorableAdjustment(stored);
    if (!storable) continue;
    const LayoutAdjustment& a = *storable;
    auto& child = children.emplace_back(std::make_unique<juce::XmlElement>(text::kAdjustmentTag));
    child->setAttribute(kKey, key);
    child->setAttribute(kX, static_cast<double>(a.x));
    child->setAttribute(kY, static_cast<double>(a.y));
    child->setAttribute(kW, static_cast<double>(a.w));
    child->setAttribute(kH, static_cast<double>(a.h));
    child->setAttribute(kSourceRelative, a.sourceRelative ? 1 : 0);
    child->setAttribute(kCompositionVersion, static_cast<int>(a.compositionVersion));
  }
  // Linked last first: the framework appends a child by walking the children before it.
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    elements->prependChildElement(child->release());
  return elements;
}

void ElementLayoutEditor::RestoreTrackedBaselines() {
  for (auto& [key, record] : tracked)
    if (auto* component = record.component.getComponent()) component->setBounds(record.baseline);
}

void ElementLayoutEditor::ShowDeletedElements() {
  for (const auto& [key, description] : document.deleted) {
    const auto found = registry.index.find(key);
    if (found == registry.index.end()) continue;
    if (auto* component = found->second.getComponent()) component->setVisible(true);
  }
}

void ElementLayoutEditor::RelayoutRoot() {
  root.resized();
}

void ElementLayoutEditor::RestoreLayout(const juce::XmlElement& elements) {
  // Only deleted elements are found through the index here. A layout applied to a window whose
  // content was just rebuilt (a layout file's boxes) would otherwise index every new component
  // once here and again when the new layout is applied below.
  if (!document.deleted.empty()) registry.Ensure();
  RestoreTrackedBaselines();
  ShowDeletedElements();
  selection.clear();
  dragItems.clear();
  dragStart.clear();
  pendingPlacement = nullptr;
  handleTarget = nullptr;
  areaDragging = false;
  dragging = false;
  adjustments.clear();
  tracked.clear();
  for (auto& [key, view] : labelViews)
    if (auto* parent = view->getParentComponent()) parent->removeChildComponent(view.get());
  labelViews.clear();
  registry.dirty = true;

  std::string itemsText;
  if (const auto* items = elements.getChildByName(text::kItemsTag))
    itemsText = items->getAllSubText().toStdString();
  std::istringstream in(itemsText);
  document = LayoutDocument::Read(in);

  for (const auto* child : elements.getChildWithTagNameIterator(text::kAdjustmentTag)) {
    LayoutAdjustment a;
    // Read as the layout file's check reads them, so a checked file applies the numbers checked.
    a.x = static_cast<float>(ReadDoubleAttribute(*child, "x", 0.0).value_or(0.0));
    a.y = static_cast<float>(ReadDoubleAttribute(*child, "y", 0.0).value_or(0.0));
    a.w = static_cast<float>(ReadDoubleAttribute(*child, "w", 1.0).value_or(1.0));
    a.h = static_cast<float>(ReadDoubleAttribute(*child, "h", 1.0).value_or(1.0));
    a.sourceRelative = child->getBoolAttribute("sourceRelative", false);
    a.compositionVersion = ReadWholeAttribute(*child, "compositionVersion", 0).value_or(0);
    adjustments[child->getStringAttribute("key")] = a;
  }

  RelayoutRoot();
  // The root is laid out from scratch, the new adjustments are applied, and the restored state is
  // saved if it differs from the last save.
  Apply();
  Save();
  repaint();
}

void ElementLayoutEditor::SetEditing(bool on) {
  editing = on;
  // The overlay stays visible and covers the root even when editing ends. Leaving edit mode also
  // drops the selection and saves.
  setVisible(true);
  setBounds(root.getLocalBounds());
  ResetTools();
  if (!on) {
    selection.clear();
    Save();
  }
  repaint();
}

void ElementLayoutEditor::ResetAll() {
  RestoreTrackedBaselines();
  adjustments.clear();
  tracked.clear();
  selection.clear();
  // RestoreAll already saves and applies. The groups are cleared after it, so a second save and
  // apply are needed.
  RestoreAll();
  document.groups.clear();
  Save();
  Apply();
  repaint();
}

void ElementLayoutEditor::RestoreAll() {
  registry.Ensure();
  // Deleted elements are shown before the list is cleared, because ShowDeletedElements walks that
  // list.
  ShowDeletedElements();
  document.deleted.clear();
  Save();
  RelayoutRoot();
  Apply();
  repaint();
}

namespace {

void CollectControls(juce::Component& component, std::vector<dsp::ControlId>& out) {
  // A component with a control property ends the descent, so its children are never searched.
  // Duplicates and controls that cannot be mapped relatively are skipped.
  if (HasLayoutProperty(component, lp::kControl)) {
    const auto id = static_cast<dsp::ControlId>(LayoutInt(component, lp::kControl));
    if (dsp::CanMapRelative(id) && std::find(out.begin(), out.end(), id) == out.end())
      out.push_back(id);
    return;
  }
  for (auto* child : component.getChildren()) CollectControls(*child, out);
}

}  // namespace

std::vector<dsp::ControlId> ElementLayoutEditor::SelectedControls() const {
  std::vector<dsp::ControlId> controls;
  for (const auto& entry : selection)
    if (auto* component = entry.getComponent()) CollectControls(*component, controls);
  return controls;
}

std::vector<juce::Component*> ElementLayoutEditor::ControlUnit(juce::Component& component) const {
  // The nearest ancestor flagged as a component wins outright, searching up to but not including
  // root.
  for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
    if (LayoutFlag(*c, lp::kComponent)) return {c};

  juce::Component* candidate = &component;
  // Otherwise the nearest control container wins. Failing that, the outermost slider or
  // unit-tagged ancestor below root is kept, since each match overwrites `candidate`.
  for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent()) {
    if (LayoutFlag(*c, lp::kControlContainer)) return {c};
    if (dynamic_cast<juce::Slider*>(c) != nullptr || HasLayoutProperty(*c, lp::kControlUnit))
      candidate = c;
  }

  std::vector<juce::Component*> unit{candidate};
  const juce::String unitId = LayoutText(*candidate, lp::kControlUnit);
  // Siblings that share the candidate's unit ID join the unit, so they move together.
  if (unitId.isNotEmpty())
    if (auto* parent = candidate->getParentComponent())
      for (auto* sibling : parent->getChildren())
        if (sibling != candidate && LayoutText(*sibling, lp::kControlUnit) == unitId)
          unit.push_back(sibling);
  return unit;
}

bool ElementLayoutEditor::InFixedInstrument(const juce::Component& component) const {
  // This check climbs past root to the top of the hierarchy.
  for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
    if (LayoutFlag(*c, lp::kFixedInstrumentLayout)) return true;
  return false;
}

bool ElementLayoutEditor::ViewportContent(const juce::Component& component) const {
  // True only when the component is the viewed content of some ancestor viewport.
  for (const auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
    if (const auto* viewport = dynamic_cast<const juce::Viewport*>(c))
      if (viewport->getViewedComponent() == &component) return true;
  return false;
}

bool ElementLayoutEditor::ProtectedItem(const juce::Component& component) const {
  return InFixedInstrument(component) || LayoutFlag(component, lp::kProtected) ||
         ViewportContent(component);
}

bool ElementLayoutEditor::Atomic(const juce::Component& component) const {
  if (LayoutFlag(component, lp::kControlContainer)) return true;
  return LayoutFlag(component, lp::kItem) || dynamic_cast<const juce::Slider*>(&component) ||
         dynamic_cast<const juce::Button*>(&component) ||
         dynamic_cast<const juce::ComboBox*>(&component) ||
         dynamic_cast<const juce::TextEditor*>(&component) ||
         dynamic_cast<const juce::Label*>(&component);
}

bool ElementLayoutEditor::VisibleInRoot(const juce::Component& component) const {
  for (const auto* c = &component; c != nullptr; c = c->getParentComponent()) {
    // A hidden ancestor, or a chain that never reaches root, counts as not visible.
    if (!c->isVisible()) return false;
    if (c == &root) return true;
  }
  return false;
}

juce::String ElementLayoutEditor::Description(juce::Component& component) const {
  // Fallback order: label text, button text, the component's name, a child label's text, the
  // control descriptor's name, and finally the registry's part name.
  if (auto* label = dynamic_cast<juce::Label*>(&component))
    if (label->getText().isNotEmpty()) return label->getText();
  if (auto* button = dynamic_cast<juce::Button*>(&component))
    if (button->getButtonText().isNotEmpty()) return button->getButtonText();
  if (component.getName().isNotEmpty()) return component.getName();
  for (auto* child : component.getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child))
      if (label->getText().isNotEmpty()) return label->getText();
  if (HasLayoutProperty(component, lp::kControl))
    if (const auto* descriptor =
            dsp::DescriptorFor(static_cast<dsp::ControlId>(LayoutInt(component, lp::kControl))))
      return juce::String::fromUTF8(descriptor->name.data(),
                                    static_cast<int>(descriptor->name.size()));
  return LayoutIdentityRegistry::Part(component);
}

bool ElementLayoutEditor::IsRemovedFromLayout(juce::Component& component) const {
  // A protected item never counts as removed, even if its key is in the deleted list.
  if (ProtectedItem(component)) return false;
  return document.deleted.count(KeyOf(component).toStdString()) > 0;
}

void ElementLayoutEditor::PruneSelection() {
  std::erase_if(selection, [this](const auto& entry) {
    auto* component = entry.getComponent();
    // Entries whose component is gone, left the root, or is hidden are dropped.
    return component == nullptr || !root.isParentOf(component) || !VisibleInRoot(*component);
  });
}

void ElementLayoutEditor::UpdateActions() {
  mapMacroButton.setEnabled(onMapMacro != nullptr && (!canMapMacro || canMapMacro()));
  // Grouping needs at least two selected elements. Ungroup is enabled when any selected key is in
  // any group.
  groupButton.setEnabled(selection.size() > 1);
  deleteButton.setEnabled(!selection.empty());
  bool grouped = false;
  for (const auto& key : SelectedKeys())
    for (const auto& group : document.groups)
      if (group.count(key) > 0) grouped = true;
  ungroupButton.setEnabled(grouped);
}

juce::Rectangle<int> ElementLayoutEditor::SelectedBounds() const {
  juce::Rectangle<int> united;
  for (const auto& entry : selection) {
    auto* component = entry.getComponent();
    if (component == nullptr || component->getBounds().isEmpty()) continue;
    // Bounds are converted into this overlay's coordinates. Components with empty bounds are
    // skipped, and an empty selection returns an empty rectangle.
    const auto bounds = getLocalArea(component->getParentComponent(), component->getBounds());
    united = united.isEmpty() ? bounds : united.getUnion(bounds);
  }
  return united;
}

}  // namespace vantorel::desktop
