#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "desktop/layout/layout_document.h"
#include "desktop/layout/layout_identity_registry.h"
#include "desktop/layout/layout_persistence.h"
#include "dsp/control_catalogue.h"

// The overlay in which the musician rearranges, scales, labels, groups and hides the editor's
// elements. Whether editing or not, it keeps the saved arrangement and imposes it again on the
// live component tree every time Apply runs, so the arrangement survives every re-layout the
// panels do on their own.
namespace vantorel::desktop {

// Texts of the overlay, spelled once.
namespace element_layout_text {
inline constexpr const char* kOverlayId = "layout-overlay";
inline constexpr const char* kTabId = "layout-tab";
inline constexpr const char* kMapMacroId = "layout-map-macro";
inline constexpr const char* kDoneId = "layout-done";
inline constexpr const char* kAddId = "layout-add-label";
inline constexpr const char* kGroupId = "layout-group";
inline constexpr const char* kUngroupId = "layout-ungroup";
inline constexpr const char* kDeleteId = "layout-delete";
inline constexpr const char* kSelectAreaId = "layout-select-area";
inline constexpr const char* kMoreId = "layout-more";

inline constexpr const char* kTab = "LAYOUT";
inline constexpr const char* kMapMacro = "MAP MACRO";
inline constexpr const char* kDone = "DONE";
inline constexpr const char* kAdd = "+ ADD";
inline constexpr const char* kGroup = "GROUP";
inline constexpr const char* kUngroup = "UNGROUP";
inline constexpr const char* kDelete = "DELETE";
inline constexpr const char* kSelectArea = "SELECT AREA";
inline constexpr const char* kMore = "MORE...";

inline constexpr const char* kGroupTip =
    "Group selected elements (Cmd/Ctrl+G). Click any member to select the group.";
inline constexpr const char* kDeleteTip =
    "Remove selected views from the layout; the sound stays unchanged. Restore them from More.";
inline constexpr const char* kSelectAreaTip =
    "Drag a rectangle around controls and labels to select them together.";

inline constexpr const char* kHelpPlacing = "CLICK TO PLACE THE ELEMENT / THEN DRAG OR RESIZE";
inline constexpr const char* kHelpArea = "DRAG A RECTANGLE TO SELECT / SHIFT ADDS TO SELECTION";
inline constexpr const char* kHelpPlain =
    "CLICK TO SELECT / DRAG TO MOVE / SHIFT: ADD / CTRL/CMD: TOGGLE / DELETE: REMOVE / ESC: DONE";

inline constexpr const char* kElementsTag = "Elements";
inline constexpr const char* kItemsTag = "Items";
inline constexpr const char* kAdjustmentTag = "Adjustment";

inline constexpr const char* kNewLabelText = "Label";
inline constexpr const char* kWorkspaceKey = "root/workspace";
}  // namespace element_layout_text

// What a saved-layout policy may see and change before each walk of the tree.
struct LayoutAdjustmentPolicyContext {
  LayoutIdentityRegistry* registry = nullptr;
  LayoutAdjustments* adjustments = nullptr;
  // Drops the editor's record of the element's placed bounds, so its current bounds become its
  // baseline the next time it is adjusted.
  std::function<void(const juce::String&)> forget;
  // Copies the current adjustment lines into a backup file beside the preference file.
  std::function<void(const juce::String&)> backup;
};

class ElementLayoutEditor : public juce::Component {
 public:
  // A vertical tab button, drawn with its caption turned a quarter turn.
  class VerticalTab : public juce::Button {
   public:
    explicit VerticalTab(const juce::String& text);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
  };

  // What the editor knows about an adjusted element's own geometry.
  struct Tracked {
    juce::Component::SafePointer<juce::Component> component;
    juce::Rectangle<int> baseline;  // as its panel last placed it, in its parent
    juce::Rectangle<int> applied;   // as the editor last placed it
  };

  using Policy = bool (*)(LayoutAdjustmentPolicyContext&);

  // `layoutFile` empty means the element layout file in the preferences folder.
  ElementLayoutEditor(juce::Component& root, const juce::File& layoutFile);
  ~ElementLayoutEditor() override;

  // Owner callbacks; any may stay empty.
  std::function<void()> onDone;
  std::function<void()> onAddBox;
  std::function<void()> onMapMacro;
  std::function<void()> onLayoutChanged;
  std::function<void()> onSaveLayout;
  std::function<void()> onLoadLayout;
  std::function<void()> onEditLayoutCopy;
  std::function<bool()> canMapMacro;
  std::function<void()> onToolsReset;
  // After each walk that imposed the arrangement on the tree, once every element stands where
  // the arrangement put it (after the outermost walk, when a walk lays the root out again).
  std::function<void()> onApplied;
  Policy policy = nullptr;

  // Construction, state and apply.
  void Apply();
  void Save() const;
  juce::File ItemsFile() const;
  std::unique_ptr<juce::XmlElement> CaptureLayout() const;
  void RestoreLayout(const juce::XmlElement& elements);
  void SetEditing(bool on);
  void ResetAll();
  void RestoreAll();
  std::vector<dsp::ControlId> SelectedControls() const;
  std::vector<juce::Component*> ControlUnit(juce::Component& component) const;
  bool ProtectedItem(const juce::Component& component) const;
  bool InFixedInstrument(const juce::Component& component) const;
  bool Atomic(const juce::Component& component) const;
  bool ViewportContent(const juce::Component& component) const;
  bool VisibleInRoot(const juce::Component& component) const;
  juce::String Description(juce::Component& component) const;
  void PruneSelection();
  void UpdateActions();
  juce::Rectangle<int> SelectedBounds() const;
  // True while nothing of the musician's is stored: no adjustment, label, deleted element or
  // group.
  bool StoresNothing() const {
    return adjustments.empty() && document.labels.empty() && document.deleted.empty() &&
           document.groups.empty();
  }
  // An unprotected element whose key is among the deleted elements.
  bool IsRemovedFromLayout(juce::Component& component) const;

  // Composition migration and footers.
  bool MigrateIncompatibleCompositions();
  bool LayoutCompositionFooters();

  // The adjustment walk.
  void SyncLabels();
  void Visit(juce::Component& component);
  // The members and footers of compositions that the last walk from the root found visible, with
  // their keys. The composition passes read "shown" from here: asking each element whether it
  // shows is a round trip to the display server on Linux, and the walk has just looked at every
  // visible element.
  std::vector<std::pair<juce::String, juce::Component*>> walkedCompositionParts;
  std::optional<bool> walkedRootShown;

  // Chrome, painting and hit testing.
  void resized() override;
  void paint(juce::Graphics& g) override;
  bool hitTest(int x, int y) override;
  void ResetTools();
  // The tool panel's current one-line help.
  juce::String HelpText() const;

  // Selection and picking.
  void SelectElement(juce::Component* component, bool additive, bool toggle, bool ignoreGroups);
  juce::Component* Pick(juce::Component& from, juce::Point<float> point, bool deep);
  void CollectArea(juce::Component& parent, juce::Rectangle<int> area,
                   std::vector<juce::Component*>& out);
  void SelectArea(juce::Rectangle<int> area, bool keep);
  void SelectParent();
  void ResetSelection();
  std::set<std::string> SelectedKeys() const;

  // Gestures and keys.
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseDoubleClick(const juce::MouseEvent& event) override;
  void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
  bool keyPressed(const juce::KeyPress& key) override;
  void BeginDrag(const juce::MouseEvent& event, bool scale);
  // The component under a point (root coordinates) that arranges its own content while editing,
  // found beneath the overlay as the window's own hit test finds components; null when none.
  juce::Component* OwnArrangerAt(juce::Point<float> point);
  void Adjust(juce::Component& element, juce::Rectangle<int> bounds);

  // Menus, labels and groups.
  void ShowMenu();
  void ShowAddMenu();
  juce::Component* AddLabel(const juce::String& text);
  void RenameLabel(juce::Component* component);
  bool GroupSelection();
  void UngroupSelection();
  void DeleteSelection();
  void RestoreElement(juce::Component* element, bool place);
  void ResetElementPositions(const std::vector<juce::Component*>& elements);
  void RestoreElements(const std::vector<juce::Component*>& elements);
  // What the menus do with a chosen item id; the menus call these when they close.
  void HandleMenuChoice(int id, const std::vector<std::string>& deletedKeys);
  void HandleAddMenuChoice(int id, const std::vector<juce::Component*>& palette);
  // Sets a label's text as the rename dialog does: trimmed, limited, blanks ignored.
  bool SetLabelText(const std::string& labelKey, const juce::String& text);

  juce::Component& root;
  juce::File file;
  LayoutAdjustments adjustments;
  mutable LayoutPersistenceSnapshot lastSaved;
  std::map<juce::String, Tracked> tracked;
  std::vector<juce::Component::SafePointer<juce::Component>> selection;
  std::vector<juce::Component::SafePointer<juce::Component>> dragItems;
  std::vector<LayoutSelectionItem> dragStart;
  juce::Component::SafePointer<juce::Component> handleTarget;
  // The component that took the current gesture's press through the overlay, and its drag and
  // release with it.
  juce::Component::SafePointer<juce::Component> arrangeTarget;
  juce::Point<int> dragOrigin;
  bool dragScales = false;
  bool dragging = false;
  bool applying = false;
  bool editing = false;
  juce::Rectangle<int> tabAnchor;
  VerticalTab layoutTab{element_layout_text::kTab};
  juce::Component::SafePointer<juce::Component> pendingPlacement;
  LayoutDocument document;
  LayoutIdentityRegistry registry;
  std::map<std::string, std::unique_ptr<juce::Label>> labelViews;
  juce::Rectangle<int> toolbarArea;
  juce::Rectangle<int> areaRect;
  juce::Point<int> areaAnchor;
  bool selectAreaMode = false;
  bool areaDragging = false;
  juce::TextButton mapMacroButton{element_layout_text::kMapMacro};
  juce::TextButton doneButton{element_layout_text::kDone};
  juce::TextButton addButton{element_layout_text::kAdd};
  juce::TextButton groupButton{element_layout_text::kGroup};
  juce::TextButton ungroupButton{element_layout_text::kUngroup};
  juce::TextButton deleteButton{element_layout_text::kDelete};
  juce::TextButton selectAreaButton{element_layout_text::kSelectArea};
  juce::TextButton moreButton{element_layout_text::kMore};

 private:
  juce::String KeyOf(juce::Component& component) const;
  // The composition parts of the last walk that are the index's entries under their keys, in
  // key order: the registry's entries that show, without a look at every entry.
  std::vector<juce::Component::SafePointer<juce::Component>> ShownIndexedParts() const;
  // Whether the root is on screen, asked of the display server once per walk from the root.
  bool RootShownInWalk();
  // The walk below a component whose key is known, so each child's key extends its parent's
  // instead of being built again from the root.
  void VisitBelow(juce::Component& component, const juce::String& componentKey);
  juce::String WalkKey(juce::Component& child, const juce::Component* identityParent) const;
  // The components on the walk's path from the root, with their keys.
  std::vector<std::pair<const juce::Component*, juce::String>> walkedAncestors;
  // The adjusted keys, hashed on their bytes, built at the start of each walk: the walk asks for
  // every element's adjustment, and the ordered map compares long keys sharing long prefixes
  // character by character, which made those look-ups a large part of a walk over a window of
  // thousands of elements.
  struct KeyBytesHash {
    std::size_t operator()(const juce::String& key) const noexcept {
      return std::hash<std::string_view>()(std::string_view(key.toRawUTF8()));
    }
  };
  struct KeyBytesEqual {
    bool operator()(const juce::String& a, const juce::String& b) const noexcept {
      return std::string_view(a.toRawUTF8()) == std::string_view(b.toRawUTF8());
    }
  };
  std::unordered_set<juce::String, KeyBytesHash, KeyBytesEqual> walkedAdjustmentKeys;
  bool IsSelected(const juce::Component* component) const;
  void RestoreTrackedBaselines();
  void ShowDeletedElements();
  void RelayoutRoot();
  std::vector<juce::TextButton*> ToolButtons();  // in grid order
};

// Tool panel geometry, in the editor's coordinates: where the panel and each tool button go.
struct ElementLayoutToolbar {
  juce::Rectangle<int> area;
  std::vector<juce::Rectangle<int>> buttons;  // grid order
  int columns = 1;
};
ElementLayoutToolbar LayoutElementToolbar(juce::Rectangle<int> bounds);

// The surface theme colours of the overlay, by theme index 0 to 2.
juce::Colour ElementLayoutWashColour(int theme);
juce::Colour ElementLayoutHelpColour(int theme);
juce::Colour ElementLayoutLabelColour(int theme);
inline constexpr juce::uint32 kElementLayoutAccent = 0xff2597ff;

}  // namespace vantorel::desktop
