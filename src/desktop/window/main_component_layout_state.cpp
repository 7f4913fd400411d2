// The main window's own layout state: sizes, slot order, performance layout and layout file, kept
// in preference files and carried in the Layout element of layout files and undo snapshots.
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "core/number_text.h"
#include "desktop/foundation/guarded_xml.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kSlotOrderFile = "layout-v1.txt";
constexpr const char* kSizesFile = "layout-sizes-v2.txt";
constexpr const char* kOldSizesFile = "layout-sizes-v1.txt";
constexpr const char* kPresentationFile = "layout-presentation-v1.txt";
constexpr const char* kLayoutFileFile = "layout-file-v1.txt";
constexpr const char* kLayoutTag = "Layout";
constexpr const char* kWorkspaceTag = "Workspace";

constexpr const char* kEditLayoutStatus =
    "EDIT LAYOUT / SELECT AREA, GROUP, LABEL OR DELETE / ALT SELECTS ONE MEMBER";
constexpr const char* kLayoutLockedStatus = "LAYOUT LOCKED";
constexpr int kLayoutLockedTicks = 45;
constexpr const char* kVisualDetailStatus = "VISUAL DETAIL / ";
constexpr const char* kVisualAutoText = "AUTO";
constexpr const char* kVisualFullText = "FULL";
constexpr const char* kVisualReducedText = "REDUCED";
constexpr int kVisualDetailTicks = 90;

std::string ReadText(const juce::File& file) {
  return file.existsAsFile() ? file.loadFileAsString().toStdString() : std::string();
}

}  // namespace

LayoutSizes ReadLayoutSizes(const std::string& current, const std::string& older,
                            LayoutSizes sizes) {
  int a = 0, b = 0, c = 0;
  std::istringstream in(current);
  if (core::ReadNumberField(in, a) && core::ReadNumberField(in, b) &&
      core::ReadNumberField(in, c)) {
    sizes.keyHeight = std::clamp(a, 80, 480);
  } else {
    std::istringstream old(older);
    if (!core::ReadNumberField(old, a) || !core::ReadNumberField(old, b) ||
        !core::ReadNumberField(old, c))
      return sizes;
    // The older file measured the keyboard with its 46-pixel deck and at two thirds the scale.
    const double scaled = (std::clamp(a, 120, 320) - 46) * 1.5;
    sizes.keyHeight = std::clamp(static_cast<int>(std::round(scaled)), 80, 480);
  }
  sizes.browserWidth = std::clamp(b, 180, 480);
  sizes.inspectorRowHeight = std::clamp(c, 112, 300);
  return sizes;
}

bool ReadSlotOrder(const std::string& text, std::array<int, kInspectorSlotCount>& order) {
  std::array<int, kInspectorSlotCount> read{};
  std::istringstream in(text);
  for (auto& entry : read)
    if (!core::ReadNumberField(in, entry)) return false;
  auto sorted = read;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < kInspectorSlotCount; ++i)
    if (sorted[static_cast<std::size_t>(i)] != i) return false;
  order = read;
  return true;
}

std::string SlotOrderText(const std::array<int, kInspectorSlotCount>& order) {
  std::string text;
  for (int entry : order) text += std::to_string(entry) + " ";
  return text;
}

std::unique_ptr<juce::XmlElement> DefaultWorkspaceLayout() {
  auto workspace = std::make_unique<juce::XmlElement>(kWorkspaceTag);
  workspace->setAttribute("panelWidth", 0);
  workspace->setAttribute("panelHeight", 0);
  workspace->setAttribute("wave", 224);
  workspace->setAttribute("rail", 128);
  workspace->setAttribute("drawer", 320);
  workspace->createNewChildElement("Controls")->setAttribute("version", 4);
  workspace->createNewChildElement("Boxes")->setAttribute("next", 1);
  workspace->createNewChildElement("Workbench");
  return workspace;
}

void MainComponent::LoadLayoutPreferences() {
  const juce::File folder = PreferencesDirectory();
  performance_layout_ = std::clamp(
      ReadIntText(folder.getChildFile(kPresentationFile).loadFileAsString()).value_or(0), 0, 5);
  visual_performance_.SetMode(static_cast<VisualMode>(std::clamp(
      ReadIntText(folder.getChildFile(kVisualDetailFileName).loadFileAsString()).value_or(0), 0,
      2)));
  workspace_.SetReducedVisuals(visual_performance_.reduced);
  const LayoutSizes sizes = ReadLayoutSizes(ReadText(folder.getChildFile(kSizesFile)),
                                            ReadText(folder.getChildFile(kOldSizesFile)),
                                            {key_height_, browser_width_, inspector_row_height_});
  key_height_ = sizes.keyHeight;
  browser_width_ = sizes.browserWidth;
  inspector_row_height_ = sizes.inspectorRowHeight;
  const juce::String path = folder.getChildFile(kLayoutFileFile).loadFileAsString().trim();
  if (juce::File::isAbsolutePath(path)) layout_file_ = juce::File(path);
  ReadSlotOrder(ReadText(folder.getChildFile(kSlotOrderFile)), slot_order_);
}

void MainComponent::SaveLayoutPreferences() {
  edit_session_.RequestCapture(kLayoutEditLabel);
  const juce::File folder = PreferencesDirectory();
  folder.createDirectory();
  // Write failures are left silent: the state in memory stays as it is.
  folder.getChildFile(kSlotOrderFile).replaceWithText(SlotOrderText(slot_order_));
  folder.getChildFile(kSizesFile)
      .replaceWithText(juce::String(key_height_) + " " + juce::String(browser_width_) + " " +
                           juce::String(inspector_row_height_) + "\n",
                       false, false, "\n");
  folder.getChildFile(kPresentationFile).replaceWithText(juce::String(performance_layout_));
  folder.getChildFile(kLayoutFileFile).replaceWithText(layout_file_.getFullPathName());
}

std::unique_ptr<juce::XmlElement> MainComponent::CaptureLayoutState() const {
  auto layout = std::make_unique<juce::XmlElement>(kLayoutTag);
  layout->setAttribute("presentation", performance_layout_);
  layout->setAttribute(
      "mode", !performance_shown_ && !classic_shown_ && !modelling_shown_ ? "design" : "perform");
  // Only a recipe with panels is worth carrying; an empty one would not read back.
  if (!modelling_view_.ShownRecipe().sections.empty())
    layout->setAttribute(modelling::kModelRecipeAttribute,
                         juce::String::fromUTF8(modelling_view_.ShownRecipe().Serialize().c_str()));
  layout->setAttribute("keyHeight", key_height_);
  layout->setAttribute("browser", browser_width_);
  layout->setAttribute("inspector", inspector_row_height_);
  layout->setAttribute("order", juce::String(SlotOrderText(slot_order_)));
  layout->addChildElement(workspace_.CaptureLayout().release());
  layout->addChildElement(layout_editor_.CaptureLayout().release());
  return layout;
}

void MainComponent::RestoreLayoutState(const juce::XmlElement& layout) {
  // Read before anything changes: a recipe that does not parse leaves the window as it was.
  std::optional<modelling::Recipe> recipe;
  if (layout.hasAttribute(modelling::kModelRecipeAttribute))
    recipe = modelling::Recipe::Parse(
        layout.getStringAttribute(modelling::kModelRecipeAttribute).toStdString());
  // The saves below request captures of their own; a restore is never a new step.
  EditSession::Suppression restoring(edit_session_.restoring);
  // Start from no element adjustments, so a layout without them leaves none behind.
  ResetElementLayout();
  // Read as the layout file's check reads them, so a checked file applies the numbers checked.
  key_height_ = ReadWholeAttribute(layout, "keyHeight", 162).value_or(162);
  browser_width_ = ReadWholeAttribute(layout, "browser", 258).value_or(258);
  inspector_row_height_ = ReadWholeAttribute(layout, "inspector", 136).value_or(136);
  const std::vector<int> order = LayoutPreset::ReadSlotOrder(layout.getStringAttribute("order"));
  std::copy_n(order.begin(), std::min(order.size(), slot_order_.size()), slot_order_.begin());
  if (const auto* workspace = layout.getChildByName(kWorkspaceTag))
    workspace_.RestoreLayout(*workspace);
  // The recipe's panels are in place before the element layout is applied to them.
  if (recipe) modelling_view_.SetLayoutRecipe(std::move(*recipe));
  // Restoring the element layout lays the whole window out and applies that layout on top of it;
  // a second pass over a window of thousands of box controls would only repeat it.
  if (const auto* elements = layout.getChildByName(element_layout_text::kElementsTag))
    layout_editor_.RestoreLayout(*elements);
  else
    resized();
  SaveLayoutPreferences();
  repaint();
}

void MainComponent::ResetElementLayout() {
  juce::XmlElement empty(element_layout_text::kElementsTag);
  empty.createNewChildElement(element_layout_text::kItemsTag);
  layout_editor_.RestoreLayout(empty);
}

void MainComponent::SetLayoutEditing(bool on) {
  if (on) modelling_shown_ = false;
  layout_editing_ = on;
  edit_layout_button_.setToggleState(on, juce::dontSendNotification);
  layout_editor_.SetEditing(on);
  workspace_.SetLayoutEditing(on);
  // While editing, a drag on an inspector slot moves the slot instead of its value.
  for (auto& slot : control_slots_) slot.slider.layoutDragging = on;
  // The hint stays while editing: the idle summary is held back until editing ends.
  ShowStatus(on ? kEditLayoutStatus : kLayoutLockedStatus, on ? 0 : kLayoutLockedTicks);
  if (!on) {
    SaveLayoutPreferences();
    RestoreKeyboardFocus();
  }
  resized();
  repaint();
}

void MainComponent::SelectPerformanceLayout(int index) {
  performance_layout_ = std::clamp(index, 0, 5);
  if (performance_layout_ >= 3) heritage_view_.SetHeritageLayout(performance_layout_ - 3);
  if (layout_editing_) SetLayoutEditing(false);
  layout_editor_.ResetTools();
  performance_shown_ = true;
  inspector_shown_ = false;
  classic_shown_ = performance_layout_ == 1;
  modelling_shown_ = performance_layout_ >= 2;
  learn_mode_ = false;
  routing_requested_ = false;
  // Choosing a layout shows it whole: the classic view, or the surface beneath the overlays
  // (Your Controls, the rhythm editor, the sequence, the source editor), which all close.
  workspace_.SetClassic(classic_shown_);
  resized();
  repaint();
  PersistHostedSession();
  RestoreKeyboardFocus();
}

void MainComponent::SetVisualMode(VisualMode mode) {
  visual_performance_.SetMode(mode);
  // The timer hands the flag over only while the window shows; the canvas follows the choice now.
  workspace_.SetReducedVisuals(visual_performance_.reduced);
  // A preference that cannot be written leaves the mode in force for this session only.
  WritePreferenceText(PreferencesDirectory().getChildFile(kVisualDetailFileName),
                      juce::String(static_cast<int>(mode)));
  const char* name = mode == kVisualAutomatic ? kVisualAutoText
                     : mode == kVisualFull    ? kVisualFullText
                                              : kVisualReducedText;
  ShowStatus(kVisualDetailStatus + juce::String(name), kVisualDetailTicks);
  RestoreKeyboardFocus();
}

void MainComponent::LayoutDrag(std::size_t slot, juce::Point<int> position) {
  if (!layout_editing_ || !inspector_reorder_area_.contains(position)) return;
  const auto found = std::find(slot_order_.begin(), slot_order_.end(), static_cast<int>(slot));
  if (found == slot_order_.end()) return;
  const auto& area = inspector_reorder_area_;
  const int column =
      std::clamp((position.x - area.getX()) / std::max(area.getWidth() / 4, 1), 0, 3);
  const int row = std::clamp((position.y - area.getY()) / std::max(area.getHeight() / 3, 1), 0, 2);
  const auto target = static_cast<std::size_t>(row * 4 + column);
  const auto from = static_cast<std::size_t>(found - slot_order_.begin());
  if (target == from) return;
  std::swap(slot_order_[from], slot_order_[target]);
  resized();
}

}  // namespace vantorel::desktop
