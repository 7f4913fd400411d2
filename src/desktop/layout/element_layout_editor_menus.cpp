/*
 * Both popup menus are built from the editor's current document, selection and registry, shown
 * asynchronously, and answered through a SafePointer-guarded callback into HandleMenuChoice or
 * HandleAddMenuChoice. Fixed item ids name commands, while ids from kFirstListedItem upward are
 * positions in a list captured when the menu was built, so a choice still maps to the entry that
 * was shown. Each action changes `document` (labels, groups, deleted), `adjustments` or `tracked`,
 * then finishes with some order of Save, RelayoutRoot, Apply and repaint. New labels are stored as
 * fractions of their container's size, under a key built from the container's key and a counter.
 */
#include <algorithm>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_text.h"

// The MORE... and + ADD menus, free text labels, groups, deleting elements from the layout and
// bringing them back.
namespace vantorel::desktop {

namespace lp = layout_property;
namespace text = element_layout_text;

namespace {

// Command ids sit below kFirstListedItem, so anything at or above it is a list position. No id is
// 0, because 0 is what a dismissed JUCE popup menu reports.
enum MenuId {
  kGroupItem = 1,
  kUngroupItem = 2,
  kDeleteItem = 3,
  kAddLabelItem = 4,
  kEditLabelItem = 5,
  kSelectParentItem = 6,
  kResetItem = 7,
  kRestoreAllItem = 8,
  kSaveLayoutItem = 10,
  kLoadLayoutItem = 11,
  kEditCopyItem = 12,
  kFirstListedItem = 101,
};

// Palette entries in the add menu also start at kFirstListedItem, above these two ids.
enum AddMenuId { kAddLabel = 1, kAddBox = 2 };

constexpr const char* kSaveLayoutText = "Save layout...";
constexpr const char* kLoadLayoutText = "Load layout...";
constexpr const char* kEditCopyText = "Edit a copy of this layout...";
constexpr const char* kGroupText = "Group selection";
constexpr const char* kUngroupText = "Ungroup";
constexpr const char* kDeleteText = "Delete from layout";
constexpr const char* kAddLabelText = "Add label...";
constexpr const char* kEditLabelText = "Edit label...";
constexpr const char* kSelectParentText = "Select parent";
constexpr const char* kResetText = "Reset selected size / position";
constexpr const char* kRestoreDeletedText = "Restore deleted";
constexpr const char* kRestoreAllText = "Restore all deleted elements";
constexpr const char* kAddLabelMenuText = "Label...";
constexpr const char* kAddBoxText = "Control box";
constexpr const char* kRenameTitle = "Edit label";
constexpr const char* kRenameMessage = "Text for your layout";
constexpr const char* kRenameField = "text";
constexpr const char* kRenameCaption = "Label";
constexpr const char* kRenameSave = "Save";
constexpr const char* kRenameCancel = "Cancel";

// Position is a fraction of the container; width and height are pixels that AddLabel turns into
// fractions of the container's size.
constexpr float kNewLabelX = 0.1f;
constexpr float kNewLabelY = 0.1f;
constexpr float kNewLabelWidth = 200.0f;
constexpr float kNewLabelHeight = 36.0f;

// The length is passed explicitly, so the conversion reads exactly the stored bytes.
juce::String FromBytes(const std::string& bytes) {
  return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// Typed and stored texts share one limit, cut where a character begins.
std::string StoredText(const juce::String& typed) {
  // Trimming first turns whitespace-only input into an empty string, which SetLabelText refuses
  // and AddLabel replaces with the default text.
  return LimitLayoutText(typed.trim().toStdString());
}

}  // namespace

void ElementLayoutEditor::ShowMenu() {
  // Pruning first makes `any` and the size checks below count only selected components that still
  // exist.
  PruneSelection();
  const bool any = !selection.empty();
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addItem(kSaveLayoutItem, kSaveLayoutText, onSaveLayout != nullptr);
  menu.addItem(kLoadLayoutItem, kLoadLayoutText, onLoadLayout != nullptr);
  menu.addItem(kEditCopyItem, kEditCopyText, onEditLayoutCopy != nullptr);
  menu.addSeparator();
  menu.addItem(kGroupItem, kGroupText, selection.size() > 1);
  menu.addItem(kUngroupItem, kUngroupText, any);
  menu.addItem(kDeleteItem, kDeleteText, any);
  menu.addSeparator();
  menu.addItem(kAddLabelItem, kAddLabelText, true);
  // Edit label is enabled only for exactly one selected element whose key is a stored label.
  bool oneLabel = false;
  if (selection.size() == 1)
    if (auto* c = selection.front().getComponent())
      oneLabel = document.labels.count(KeyOf(*c).toStdString()) > 0;
  menu.addItem(kEditLabelItem, kEditLabelText, oneLabel);
  menu.addItem(kSelectParentItem, kSelectParentText, any);
  menu.addItem(kResetItem, kResetText, any);

  // deletedKeys is filled in the same order as the ids are assigned. For example, with three
  // deleted entries the items get 101, 102 and 103, and choosing 102 gives position 1 in
  // HandleMenuChoice, which is the second key.
  std::vector<std::string> deletedKeys;
  juce::PopupMenu restore;
  int id = kFirstListedItem;
  for (const auto& [key, description] : document.deleted) {
    deletedKeys.push_back(key);
    restore.addItem(id++, FromBytes(description));
  }
  // Restore all and the whole submenu are disabled when nothing is deleted.
  restore.addSeparator();
  restore.addItem(kRestoreAllItem, kRestoreAllText, !document.deleted.empty());
  menu.addSubMenu(kRestoreDeletedText, restore, !document.deleted.empty());

  // If the editor is destroyed before the async menu returns, the callback does nothing.
  juce::Component::SafePointer<ElementLayoutEditor> self(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&moreButton),
                     [self, deletedKeys](int chosen) {
                       if (self != nullptr) self->HandleMenuChoice(chosen, deletedKeys);
                     });
}

// Fixed ids dispatch and return. Any other id is treated as a position in deletedKeys; a dismissed
// menu (0) gives position -101 and is ignored.
void ElementLayoutEditor::HandleMenuChoice(int id, const std::vector<std::string>& deletedKeys) {
  switch (id) {
    case kGroupItem:
      GroupSelection();
      return;
    case kUngroupItem:
      UngroupSelection();
      return;
    case kDeleteItem:
      DeleteSelection();
      return;
    case kAddLabelItem:
      // AddLabel returns nullptr at the label limit, and then no rename dialog opens.
      if (auto* label = AddLabel(text::kNewLabelText)) RenameLabel(label);
      return;
    case kEditLabelItem:
      // The size is checked again because the selection may have changed while the menu was open.
      if (selection.size() == 1) RenameLabel(selection.front().getComponent());
      return;
    case kSelectParentItem:
      SelectParent();
      return;
    case kResetItem:
      ResetSelection();
      return;
    case kRestoreAllItem:
      RestoreAll();
      return;
    case kSaveLayoutItem:
      if (onSaveLayout) onSaveLayout();
      return;
    case kLoadLayoutItem:
      if (onLoadLayout) onLoadLayout();
      return;
    case kEditCopyItem:
      if (onEditLayoutCopy) onEditLayoutCopy();
      return;
    default:
      break;
  }
  const int position = id - kFirstListedItem;
  if (position < 0 || position >= static_cast<int>(deletedKeys.size())) return;
  // The index is refreshed before the lookup. A key that no longer maps to a live component
  // restores nothing. place is false, so no pending placement is set.
  registry.Ensure();
  const auto found = registry.index.find(deletedKeys[static_cast<std::size_t>(position)]);
  if (found != registry.index.end() && found->second.getComponent() != nullptr)
    RestoreElement(found->second.getComponent(), false);
}

// Apply and Ensure run first so the palette lists the components indexed for the current tree.
// Entries follow registry.index iteration order, and only components flagged kPalette are listed.
void ElementLayoutEditor::ShowAddMenu() {
  Apply();
  registry.Ensure();
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addItem(kAddLabel, kAddLabelMenuText, true);
  menu.addItem(kAddBox, kAddBoxText, onAddBox != nullptr);
  std::vector<juce::Component::SafePointer<juce::Component>> palette;
  int id = kFirstListedItem;
  for (const auto& [key, pointer] : registry.index) {
    auto* c = pointer.getComponent();
    if (c == nullptr || !LayoutFlag(*c, lp::kPalette)) continue;
    palette.emplace_back(c);
    menu.addItem(id++, Description(*c));
  }
  juce::Component::SafePointer<ElementLayoutEditor> self(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&addButton),
                     [self, palette](int chosen) {
                       if (self == nullptr) return;
                       std::vector<juce::Component*> alive;
                       // Each SafePointer resolves to nullptr if its component died, which keeps
                       // positions aligned with the shown ids; null entries are skipped in
                       // HandleAddMenuChoice.
                       for (const auto& p : palette) alive.push_back(p.getComponent());
                       self->HandleAddMenuChoice(chosen, alive);
                     });
}

void ElementLayoutEditor::HandleAddMenuChoice(int id,
                                              const std::vector<juce::Component*>& palette) {
  if (id == kAddLabel) {
    if (auto* label = AddLabel(text::kNewLabelText)) RenameLabel(label);
    return;
  }
  if (id == kAddBox) {
    if (onAddBox) onAddBox();
    return;
  }
  const int position = id - kFirstListedItem;
  if (position < 0 || position >= static_cast<int>(palette.size())) return;
  // Palette entries are restored with place set, so RestoreElement records them as
  // pendingPlacement.
  if (auto* c = palette[static_cast<std::size_t>(position)]) RestoreElement(c, true);
}

// Returns the new label's view, or nullptr when the label limit is reached or no juce::Label is
// indexed under the new key after Apply.
juce::Component* ElementLayoutEditor::AddLabel(const juce::String& labelText) {
  Apply();
  if (document.labels.size() >= kMaxLayoutLabels) return nullptr;

  juce::Component* container = nullptr;
  // With one selection, a box hosts the label itself and any other element hosts it in its parent.
  // With several, their common parent is used only when every one is alive and shares it.
  if (selection.size() == 1) {
    if (auto* c = selection.front().getComponent())
      container = LayoutFlag(*c, lp::kBox) ? c : c->getParentComponent();
  } else if (selection.size() > 1) {
    auto* first = selection.front().getComponent();
    juce::Component* parent = first != nullptr ? first->getParentComponent() : nullptr;
    const bool same = std::all_of(selection.begin(), selection.end(), [&](const auto& entry) {
      return entry.getComponent() != nullptr && entry->getParentComponent() == parent;
    });
    if (same) container = parent;
  }
  // The editor itself and components inside it cannot host a label; the fallback is the indexed
  // workspace element, or root when the workspace is missing.
  if (container == this || (container != nullptr && isParentOf(container))) container = nullptr;
  if (container == nullptr) {
    registry.Ensure();
    const auto found = registry.index.find(text::kWorkspaceKey);
    container = found != registry.index.end() && found->second.getComponent() != nullptr
                    ? found->second.getComponent()
                    : &root;
  }

  const std::string parentKey = KeyOf(*container).toStdString();
  std::string key;
  // nextLabel advances on every attempt and skips keys already present. For example, if the
  // counter is 3 and key 3 is already used, the label gets key 4 and nextLabel ends at 5.
  do {
    key = parentKey + kLayoutLabelInfix + std::to_string(document.nextLabel);
    ++document.nextLabel;
  } while (document.labels.count(key) > 0);

  LayoutLabel label;
  label.parent = parentKey;
  label.text = StoredText(labelText);
  if (label.text.empty()) label.text = text::kNewLabelText;
  label.x = kNewLabelX;
  label.y = kNewLabelY;
  // A 200 px default in a 1000 px wide container gives 0.2; in a 150 px container 200/150 is
  // capped at 1.0. max(…, 1) avoids dividing by zero for an unsized container.
  label.width =
      std::min(kNewLabelWidth / static_cast<float>(std::max(container->getWidth(), 1)), 1.0f);
  label.height =
      std::min(kNewLabelHeight / static_cast<float>(std::max(container->getHeight(), 1)), 1.0f);
  document.labels[key] = label;

  // The new key is looked up only after this Apply. If no juce::Label is found under it, the label
  // still stays in the document but nothing is selected.
  Apply();
  juce::Component* made = nullptr;
  const auto found = registry.index.find(key);
  if (found != registry.index.end())
    if (auto* view = dynamic_cast<juce::Label*>(found->second.getComponent())) {
      SelectElement(view, false, false, true);
      made = view;
    }
  Save();
  return made;
}

// An empty trimmed text or an unknown key leaves the stored label unchanged and returns false.
bool ElementLayoutEditor::SetLabelText(const std::string& labelKey, const juce::String& typed) {
  const std::string stored = StoredText(typed);
  const auto found = document.labels.find(labelKey);
  if (stored.empty() || found == document.labels.end()) return false;
  found->second.text = stored;
  Save();
  Apply();
  return true;
}

void ElementLayoutEditor::RenameLabel(juce::Component* component) {
  if (component == nullptr) return;
  const std::string key = KeyOf(*component).toStdString();
  const auto found = document.labels.find(key);
  if (found == document.labels.end()) return;

  // The window is owned by the modal manager: the last argument to enterModalState asks for it to
  // be deleted when dismissed.
  auto* window =
      new juce::AlertWindow(kRenameTitle, kRenameMessage, juce::MessageBoxIconType::NoIcon);
  window->setLookAndFeel(&SharedLookAndFeel());
  window->addTextEditor(kRenameField, FromBytes(found->second.text), kRenameCaption);
  // Save returns 1 (Return key) and Cancel returns 0 (Escape key); only 1 writes the text.
  window->addButton(kRenameSave, 1, juce::KeyPress(juce::KeyPress::returnKey));
  window->addButton(kRenameCancel, 0, juce::KeyPress(juce::KeyPress::escapeKey));
  juce::Component::SafePointer<ElementLayoutEditor> self(this);
  juce::Component::SafePointer<juce::AlertWindow> safeWindow(window);
  // The key is captured by value, so the dialog edits the label it was opened for even if the
  // selection changes. The callback does nothing if the editor or the window is gone.
  window->enterModalState(
      true, juce::ModalCallbackFunction::create([self, key, safeWindow](int result) {
        if (result != 1 || self == nullptr || safeWindow == nullptr) return;
        self->SetLabelText(key, safeWindow->getTextEditorContents(kRenameField));
      }),
      true);
}

bool ElementLayoutEditor::GroupSelection() {
  Apply();
  // Only a group that AddGroup accepts is saved and repainted; the result tells the caller whether
  // one was made.
  const bool added = document.AddGroup(SelectedKeys());
  if (added) {
    Save();
    repaint();
  }
  return added;
}

void ElementLayoutEditor::UngroupSelection() {
  const auto keys = SelectedKeys();
  // Every group that contains any selected key is removed whole. For example, with groups {a,b}
  // and {c,d} and only b selected, {a,b} disappears and {c,d} stays.
  std::erase_if(document.groups, [&](const auto& group) {
    return std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return group.count(k); });
  });
  Save();
  repaint();
}

void ElementLayoutEditor::DeleteSelection() {
  Apply();
  PruneSelection();
  for (const auto& entry : selection) {
    auto* c = entry.getComponent();
    // Protected items cannot be deleted. Each deleted key stores its description, limited in
    // length, for the restore submenu.
    if (c == nullptr || ProtectedItem(*c)) continue;
    document.deleted[KeyOf(*c).toStdString()] = LimitLayoutText(Description(*c).toStdString());
  }
  // Selection and drag state are cleared so that no drag continues on the components about to be
  // hidden.
  selection.clear();
  dragging = false;
  dragItems.clear();
  dragStart.clear();
  Save();
  // The walk hides every unprotected child whose key is in document.deleted.
  RelayoutRoot();
  Apply();
  repaint();
}

void ElementLayoutEditor::RestoreElement(juce::Component* element, bool place) {
  if (element == nullptr) return;
  // Relayout and Apply may destroy the element; the SafePointer stops selection and placement of a
  // dead component.
  juce::Component::SafePointer<juce::Component> safe(element);
  Apply();
  // Every member of the element's control unit is undeleted and shown together.
  for (auto* member : ControlUnit(*element)) {
    document.deleted.erase(KeyOf(*member).toStdString());
    member->setVisible(true);
  }
  RelayoutRoot();
  Apply();
  if (safe == nullptr) return;
  SelectElement(safe.getComponent(), false, false, true);
  pendingPlacement = place ? safe.getComponent() : nullptr;
  Save();
  repaint();
}

// Batch form of RestoreElement: one relayout for all elements, with no selection or placement
// change.
void ElementLayoutEditor::RestoreElements(const std::vector<juce::Component*>& elements) {
  Apply();
  for (auto* element : elements) {
    if (element == nullptr) continue;
    for (auto* member : ControlUnit(*element)) {
      document.deleted.erase(KeyOf(*member).toStdString());
      member->setVisible(true);
    }
  }
  RelayoutRoot();
  Apply();
  Save();
  repaint();
}

// Puts each element back at the baseline bounds the walk recorded, then drops its tracking,
// adjustment and source-bottom property and removes it from the selection. With no adjustment
// left, later walks leave the element where its own layout puts it.
void ElementLayoutEditor::ResetElementPositions(const std::vector<juce::Component*>& elements) {
  for (auto* element : elements) {
    if (element == nullptr) continue;
    const juce::String key = KeyOf(*element);
    const auto found = tracked.find(key);
    if (found != tracked.end()) {
      element->setBounds(found->second.baseline);
      tracked.erase(found);
    }
    adjustments.erase(key);
    element->getProperties().remove(lp::kSourceBottom);
    std::erase_if(selection, [&](const auto& entry) { return entry.getComponent() == element; });
  }
  Save();
  RelayoutRoot();
  Apply();
  repaint();
}

}  // namespace vantorel::desktop
