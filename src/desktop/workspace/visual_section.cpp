/*
 * Shows the visual editor of one sound source, with a filter row above it in the filter area that
 * holds a scope selector, a type selector and an on/off switch. The constructor fills both
 * selectors and wires their callbacks. Each callback either edits the section's own copy of the
 * patch and passes it out through onEdit, or, for the scope selector, re-applies that copy and
 * lays the section out again. SetPatch refreshes the children from a patch without firing their
 * callbacks. resized places the children with LayoutVisualSection, whose result depends only on
 * the size, the area and whether the layer scope is chosen.
 */
#include "desktop/workspace/visual_section.h"

#include <algorithm>

#include "desktop/foundation/layer_edit_helpers.h"

namespace vantorel::desktop {

// Every area except the filter area gives the whole rectangle to the editor. Example: 300 by 200
// in the filter area with layer scope gives a 32 px row, controls 26 high, the switch at {259, 3,
// 40, 26}, scope at {1, 3, 121, 26}, type at {124, 3, 133, 26} and the editor at {0, 32, 300,
// 168}.
VisualSectionLayout LayoutVisualSection(int width, int height, int area, bool layerScope) {
  VisualSectionLayout layout;
  const int w = std::max(width, 0);
  const int h = std::max(height, 0);
  layout.filterRow = area == static_cast<int>(VisualArea::Filter);
  if (!layout.filterRow) {
    layout.editor = {0, 0, w, h};
    return layout;
  }
  layout.filterSwitch = layerScope;
  // The row is 32 px, or the whole height when the section is shorter. A 3 px inset above and
  // below leaves row - 6 for the controls, never negative.
  const int row = std::min(h, 32);
  const int controlHeight = std::max(row - 6, 0);
  int rest = w;
  if (layout.filterSwitch) {
    const int s = std::min(w, 42);
    // The switch takes the rightmost 42 px, or the whole width when narrower, inset 1 px on each
    // side.
    layout.toggle = {w - s + 1, 3, std::max(s - 2, 0), controlHeight};
    rest = w - s;
  }
  // The scope selector gets 48% of the width left of the switch, rounded down. The type selector
  // gets the remainder.
  const int scope = std::min(rest * 48 / 100, rest);
  layout.scope = {1, 3, std::max(scope - 2, 0), controlHeight};
  layout.type = {1 + scope, 3, std::max(rest - scope - 2, 0), controlHeight};
  // With a height under 32 the row takes it all and the editor's height is 0.
  layout.editor = {0, row, w, h - row};
  return layout;
}

int VisualSectionTypeItem(const dsp::Patch& patch, std::size_t source, bool bus) {
  // ComboBox item ids must be non-zero, so type n is item n + 1, matching the ids the constructor
  // gives the type items.
  return static_cast<int>(VisualFilterType(patch, bus, source)) + 1;
}

VisualSection::VisualSection() {
  using namespace visual_section_text;
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  scopeSelector.addItem(kLayerFilter, kVisualLayerScopeId);
  scopeSelector.addItem(kFilterBus, kVisualBusScopeId);
  // The section starts in layer scope without firing onChange.
  scopeSelector.setSelectedId(kVisualLayerScopeId, juce::dontSendNotification);
  scopeSelector.setTooltip(kScopeTooltip);
  for (std::size_t t = 0; t < visual_editor_text::kFilterNames.size(); ++t)
    typeSelector.addItem(visual_editor_text::kFilterNames[t], static_cast<int>(t) + 1);
  filterSwitch.setButtonText(kOff);
  // No child takes keyboard focus, by click or otherwise, matching the section itself.
  for (juce::Component* child :
       {static_cast<juce::Component*>(&scopeSelector), static_cast<juce::Component*>(&typeSelector),
        static_cast<juce::Component*>(&filterSwitch), static_cast<juce::Component*>(&editor)}) {
    child->setWantsKeyboardFocus(false);
    child->setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(*child);
  }

  // A scope change points the editor at the bus or layer filter and re-applies the stored patch so
  // the type selector shows that scope's filter. It lays out again because the switch exists only
  // in layer scope.
  scopeSelector.onChange = [this] {
    editor.busFilter = BusScope();
    editor.repaint();
    SetPatch(patch, source);
    resized();
    if (onSelectionChange) onSelectionChange();
  };
  typeSelector.onChange = [this] {
    // Turns the item id back into a filter type; an empty box (id 0) clamps to type 0.
    const int type = std::clamp(typeSelector.getSelectedId() - 1, 0, 4);
    // The edit lands in the section's copy of the patch, which stays edited until the next
    // SetPatch.
    performance::SelectFilter(patch, source, static_cast<dsp::FilterType>(type), BusScope());
    if (onEdit) onEdit(patch);
  };
  filterSwitch.onClick = [this] {
    // Uses the same clamped index as SetPatch. The button's text changes only when SetPatch runs
    // again.
    bool& enabled = patch.mix.engine[std::min<std::size_t>(source, 4)].filter_enabled;
    enabled = !enabled;
    if (onEdit) onEdit(patch);
  };
  editor.onEdit = [this](const dsp::Patch& edited) {
    if (onEdit) onEdit(edited);
  };
  editor.onControlMenu = [this](dsp::ControlId id, juce::Component* component) {
    if (onControlMenu) onControlMenu(id, component);
  };
  SetArea(0);
}

bool VisualSection::BusScope() const {
  return scopeSelector.getSelectedId() == kVisualBusScopeId;
}

void VisualSection::SetArea(int next) {
  // Out-of-range areas clamp to the nearest valid one, and the editor's area is kept in step.
  area = std::clamp(next, 0, kVisualAreaCount - 1);
  editor.area = area;
  editor.repaint();
  resized();
  repaint();
}

void VisualSection::SetPatch(const dsp::Patch& next, std::size_t nextSource) {
  patch = next;
  // The source is kept unclamped for later edits, while the view shows at most source 4.
  source = nextSource;
  const std::size_t shown = std::min<std::size_t>(nextSource, 4);
  editor.SetPatch(patch, shown);
  filterSwitch.setButtonText(patch.mix.engine[shown].filter_enabled ? visual_section_text::kOn
                                                                    : visual_section_text::kOff);
  // No notification, so refreshing the box never writes the type back into the patch.
  typeSelector.setSelectedId(VisualSectionTypeItem(patch, shown, BusScope()),
                             juce::dontSendNotification);
  repaint();
}

// Unlike a user's scope change, this does not call onSelectionChange.
void VisualSection::ShowLayerScope() {
  scopeSelector.setSelectedId(kVisualLayerScopeId, juce::dontSendNotification);
  editor.busFilter = false;
  editor.repaint();
  SetPatch(patch, source);
  resized();
}

void VisualSection::resized() {
  const VisualSectionLayout layout =
      LayoutVisualSection(getWidth(), getHeight(), area, !BusScope());
  scopeSelector.setVisible(layout.filterRow);
  typeSelector.setVisible(layout.filterRow);
  filterSwitch.setVisible(layout.filterSwitch);
  // Hidden children still get bounds, the empty rectangles the layout leaves them.
  scopeSelector.setBounds(layout.scope);
  typeSelector.setBounds(layout.type);
  filterSwitch.setBounds(layout.toggle);
  editor.setBounds(layout.editor);
}

}  // namespace vantorel::desktop
