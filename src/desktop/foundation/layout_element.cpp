#include "desktop/foundation/layout_element.h"

namespace vantorel::desktop {

void RegisterLayoutElement(juce::Component& component, const LayoutElementSpec& spec) {
  auto& properties = component.getProperties();
  properties.set(layout_property::kMinWidth, spec.minWidth);
  properties.set(layout_property::kMinHeight, spec.minHeight);
  properties.set(layout_property::kPalette, spec.palette);
  properties.set(layout_property::kItem, spec.kind != kLayoutBoxKind);
  properties.set(layout_property::kBox, spec.kind == kLayoutBoxKind);
  if (spec.name.isNotEmpty()) component.setName(spec.name);
}

void LinkLayoutControl(juce::Component& control, std::initializer_list<juce::Label*> captions) {
  juce::String unit = LayoutText(control, layout_property::kControlUnit);
  if (unit.isEmpty()) unit = juce::Uuid().toString();
  control.getProperties().set(layout_property::kControlUnit, unit);
  for (juce::Label* caption : captions) {
    auto& properties = caption->getProperties();
    properties.set(layout_property::kControlUnit, unit);
    properties.set(layout_property::kControlCaption, true);
    properties.set(layout_property::kMinWidth, layout_property::kCaptionMinWidth);
    properties.set(layout_property::kMinHeight, layout_property::kCaptionMinHeight);
  }
}

bool HasLayoutProperty(const juce::Component& component, const char* key) {
  return component.getProperties().contains(key);
}

bool LayoutFlag(const juce::Component& component, const char* key) {
  return static_cast<bool>(component.getProperties()[key]);
}

int LayoutInt(const juce::Component& component, const char* key, int fallback) {
  return static_cast<int>(component.getProperties().getWithDefault(key, fallback));
}

double LayoutDouble(const juce::Component& component, const char* key, double fallback) {
  return static_cast<double>(component.getProperties().getWithDefault(key, fallback));
}

juce::String LayoutText(const juce::Component& component, const char* key) {
  return component.getProperties()[key].toString();
}

int LayoutMinWidth(const juce::Component& component) {
  return LayoutInt(component, layout_property::kMinWidth, layout_property::kDefaultMinWidth);
}

int LayoutMinHeight(const juce::Component& component) {
  return LayoutInt(component, layout_property::kMinHeight, layout_property::kDefaultMinHeight);
}

}  // namespace vantorel::desktop
