/*
 * Keeps a component's layout metadata as named values in its own property set, under identifiers
 * pooled once per key. Registration and control linking write the values, and the readers fetch
 * them back, supplying defaults for absent keys. Every access goes through LayoutPropertyName, so
 * each key's identifier is created the first time it is used and reused after that.
 */
#include "desktop/foundation/layout_element.h"

#include <deque>
#include <string>

namespace vantorel::desktop {

const juce::Identifier& LayoutPropertyName(const char* key) {
  struct Name {
    const char* address;
    std::string text;
    juce::Identifier name;
  };
  // The keys are constants, found again by their address (their text checked, should a key ever
  // come from elsewhere) or by their text. A deque keeps the names handed out where they are as
  // more are added.
  static std::deque<Name> names;
  // The lock covers both the search and the append. The returned reference stays usable after the
  // lock is released because entries are never removed.
  static juce::SpinLock lock;
  const juce::SpinLock::ScopedLockType held(lock);
  for (const Name& entry : names)
    if (entry.address == key && entry.text == key) return entry.name;
  for (const Name& entry : names)
    if (entry.text == key) return entry.name;
  return names.emplace_back(Name{key, key, juce::Identifier(key)}).name;
}

void RegisterLayoutElement(juce::Component& component, const LayoutElementSpec& spec) {
  auto& properties = component.getProperties();
  properties.set(LayoutPropertyName(layout_property::kMinWidth), spec.minWidth);
  properties.set(LayoutPropertyName(layout_property::kMinHeight), spec.minHeight);
  properties.set(LayoutPropertyName(layout_property::kPalette), spec.palette);
  // Item and box are written as opposite flags, so exactly one of them is set on every registered
  // component.
  properties.set(LayoutPropertyName(layout_property::kItem), spec.kind != kLayoutBoxKind);
  properties.set(LayoutPropertyName(layout_property::kBox), spec.kind == kLayoutBoxKind);
  // An empty name leaves the component's existing name in place.
  if (spec.name.isNotEmpty()) component.setName(spec.name);
}

void LinkLayoutControl(juce::Component& control, std::initializer_list<juce::Label*> captions) {
  juce::String unit = LayoutText(control, layout_property::kControlUnit);
  // Reusing the existing unit keeps earlier captions linked when more are added later. A new UUID
  // string makes each first unit distinct.
  if (unit.isEmpty()) unit = juce::Uuid().toString();
  const juce::Identifier& unitName = LayoutPropertyName(layout_property::kControlUnit);
  control.getProperties().set(unitName, unit);
  for (juce::Label* caption : captions) {
    auto& properties = caption->getProperties();
    properties.set(unitName, unit);
    properties.set(LayoutPropertyName(layout_property::kControlCaption), true);
    // Any minimum size the caption already had is overwritten.
    properties.set(LayoutPropertyName(layout_property::kMinWidth),
                   layout_property::kCaptionMinWidth);
    properties.set(LayoutPropertyName(layout_property::kMinHeight),
                   layout_property::kCaptionMinHeight);
  }
}

bool HasLayoutProperty(const juce::Component& component, const char* key) {
  return component.getProperties().contains(LayoutPropertyName(key));
}

bool LayoutFlag(const juce::Component& component, const char* key) {
  // A missing key yields a void value, which converts to false.
  return static_cast<bool>(component.getProperties()[LayoutPropertyName(key)]);
}

int LayoutInt(const juce::Component& component, const char* key, int fallback) {
  return static_cast<int>(
      component.getProperties().getWithDefault(LayoutPropertyName(key), fallback));
}

double LayoutDouble(const juce::Component& component, const char* key, double fallback) {
  return static_cast<double>(
      component.getProperties().getWithDefault(LayoutPropertyName(key), fallback));
}

juce::String LayoutText(const juce::Component& component, const char* key) {
  return component.getProperties()[LayoutPropertyName(key)].toString();
}

int LayoutMinWidth(const juce::Component& component) {
  return LayoutInt(component, layout_property::kMinWidth, layout_property::kDefaultMinWidth);
}

int LayoutMinHeight(const juce::Component& component) {
  return LayoutInt(component, layout_property::kMinHeight, layout_property::kDefaultMinHeight);
}

}  // namespace vantorel::desktop
