// The pop-up pickers the window opens for its views: the design workspace's expression target.
#include "desktop/window/main_component_pickers.h"

#include <map>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/window/main_component.h"
#include "dsp/control_catalogue.h"

namespace vantorel::desktop {

namespace pickers {

// Builds the design workspace's expression picker and shows it as a pop-up menu.
// ExpressionPickerGroups walks every control id below kNoControl, keeps the learnable ones, files
// each under its sound component's caption and marks controls that already have an expression.
// ShowDesignExpressionPicker turns each group into a submenu. The chosen item id comes back
// through PickExpressionTarget, which uses ExpressionPickerControl to turn it back into a control
// and opens an expression route for it.
std::vector<PickerGroup> ExpressionPickerGroups(const dsp::Patch& patch) {
  // std::map orders the categories by their caption; ids arrive ascending within each.
  std::map<juce::String, std::vector<PickerItem>> byCategory;
  for (int id = 0; id < static_cast<int>(dsp::kNoControl); ++id) {
    const auto control = static_cast<dsp::ControlId>(id);
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(control);
    // The relative macros are not learnable: an expression cannot drive them.
    if (descriptor == nullptr || !descriptor->learnable) continue;
    const std::string_view component = creative::ComponentFor(control);
    juce::String text = ControlName(patch, control);
    if (HasExpression(patch, control)) text += kEditExistingSuffix;
    // The item id is the control id + 1, so control 0 becomes item 1 and id 0 stays free for a
    // dismissed menu.
    byCategory[juce::String::fromUTF8(component.data(), static_cast<int>(component.size()))]
        .push_back({id + 1, text});
  }
  std::vector<PickerGroup> groups;
  groups.reserve(byCategory.size());
  for (auto& [category, items] : byCategory) groups.push_back({category, std::move(items)});
  return groups;
}

dsp::ControlId ExpressionPickerControl(int result) {
  // This undoes the +1 offset. Result 1 gives control 0, while 0 (dismissed) or any value past
  // kNoControl gives kNoControl.
  if (result < 1 || result > static_cast<int>(dsp::kNoControl)) return dsp::kNoControl;
  return static_cast<dsp::ControlId>(result - 1);
}

}  // namespace pickers

void MainComponent::ShowDesignExpressionPicker() {
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addSectionHeader(pickers::kExpressionPickerHeader);
  for (const pickers::PickerGroup& group : pickers::ExpressionPickerGroups(patch_)) {
    juce::PopupMenu sub;
    for (const pickers::PickerItem& item : group.items) sub.addItem(item.id, item.text);
    menu.addSubMenu(group.category, sub);
  }
  // The weak reference lets the asynchronous callback skip the pick if the window is deleted
  // before the menu closes.
  juce::WeakReference<MainComponent> window(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&workspace_),
                     [window](int result) {
                       if (window != nullptr) window->PickExpressionTarget(result);
                     });
}

void MainComponent::PickExpressionTarget(int result) {
  const dsp::ControlId control = pickers::ExpressionPickerControl(result);
  // -1 names no existing route slot, unlike the modulation menu's edit action, which passes the
  // slot it opens.
  if (control != dsp::kNoControl) AddExpressionRoute(control, -1, {});
}

}  // namespace vantorel::desktop
