#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Finding a component anywhere below a parent by its component id, as tests reach into views
// whose parts are private but tagged.
namespace vantorel::desktop::lookup {

inline juce::Component* FindById(juce::Component& parent, const juce::String& id) {
  for (juce::Component* child : parent.getChildren()) {
    if (child->getComponentID() == id) return child;
    if (juce::Component* found = FindById(*child, id)) return found;
  }
  return nullptr;
}

}  // namespace vantorel::desktop::lookup
