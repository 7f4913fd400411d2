#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_preset.h"

// A small editor window built from plain components, with panels that lay their children out
// again on every resized() as real panels do, and an element layout editor over it whose files
// live in a temporary preferences folder.
namespace vantorel::desktop::testing {

// A panel whose children go back to fixed places on every layout pass.
class Panel : public juce::Component {
 public:
  struct Place {
    juce::Component* child;
    juce::Rectangle<int> bounds;
  };
  std::vector<Place> places;
  int layouts = 0;

  juce::Component& Add(juce::Component& child, juce::Rectangle<int> bounds) {
    addAndMakeVisible(child);
    child.setBounds(bounds);
    places.push_back({&child, bounds});
    return child;
  }
  void resized() override {
    ++layouts;
    for (const auto& place : places) place.child->setBounds(place.bounds);
  }
};

// The window: a workspace panel with two sliders (one with a linked caption), a button, a box with
// a button inside, and a protected panel with a protected button. The workspace leaves a
// strip of bare window at the bottom, where a press starts a rubber band.
class Window : public Panel {
 public:
  Window() {
    setComponentID("window");
    workspace.setComponentID("workspace");
    Add(workspace, {0, 0, 1000, 600});
    cutoff.setComponentID("cutoff");
    cutoffCaption.setComponentID("cutoff-caption");
    cutoffCaption.setText("CUTOFF", juce::dontSendNotification);
    resonance.setComponentID("resonance");
    play.setComponentID("play");
    play.setButtonText("PLAY");
    box.setComponentID("box");
    boxButton.setComponentID("box-button");
    boxButton.setButtonText("HOLD");
    locked.setComponentID("locked");
    lockedButton.setComponentID("locked-button");
    lockedButton.setButtonText("LOCKED");
    workspace.Add(cutoff, {100, 100, 80, 80});
    workspace.Add(cutoffCaption, {100, 185, 80, 20});
    workspace.Add(resonance, {300, 100, 80, 80});
    workspace.Add(play, {500, 100, 100, 40});
    workspace.Add(box, {100, 300, 300, 200});
    box.Add(boxButton, {20, 20, 100, 40});
    workspace.Add(locked, {600, 300, 300, 200});
    locked.Add(lockedButton, {20, 20, 100, 40});
    LinkLayoutControl(cutoff, {&cutoffCaption});
    RegisterLayoutElement(box, {kLayoutBoxKind, {}, 0, 0, false});
    locked.getProperties().set(layout_property::kProtected, true);
    lockedButton.getProperties().set(layout_property::kProtected, true);
    setSize(1000, 700);
    setVisible(true);  // as the editor window is once opened
  }

  Panel workspace;
  juce::Slider cutoff;
  juce::Label cutoffCaption;
  juce::Slider resonance;
  juce::TextButton play;
  Panel box;
  juce::TextButton boxButton;
  Panel locked;
  juce::TextButton lockedButton;
};

// Checks captured element layout as a layout file save does: wrapped into an otherwise complete
// Layout element and validated whole. Throws with the file check's message when refused.
inline void ValidateAsLayoutFile(const juce::XmlElement& elements) {
  auto layout = juce::parseXML(
      R"(<Layout keyHeight="120" browser="240" inspector="150" order="0 1 2 3 4 5 6 7 8 9 10 11 ">)"
      R"(<Workspace panelWidth="300" panelHeight="200" rail="80" drawer="120">)"
      R"(<Boxes next="1"/><Controls version="4"/><Workbench/></Workspace></Layout>)");
  layout->addChildElement(new juce::XmlElement(elements));
  LayoutPreset::Validate(*layout);
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = juce::File::createTempFile("vantorel-element-layout");
    folder_.createDirectory();
    preferences_ = std::make_unique<ScopedPreferencesDirectoryOverride>(folder_);
    window_ = std::make_unique<Window>();
    MakeEditor();
  }
  void TearDown() override {
    editor_.reset();
    window_.reset();
    preferences_.reset();
    folder_.deleteRecursively();
  }

  // A new editor over the window, as a restart of the instrument makes one.
  void MakeEditor() {
    editor_.reset();
    editor_ = std::make_unique<ElementLayoutEditor>(*window_, juce::File());
    window_->addChildComponent(*editor_);
    editor_->setBounds(window_->getLocalBounds());
  }

  juce::File LayoutFile() const { return folder_.getChildFile(kElementLayoutFileName); }
  juce::File ItemsFile() const { return ElementLayoutItemsFile(LayoutFile()); }

  juce::String Key(juce::Component& c) const { return LayoutIdentityRegistry::KeyFor(*window_, c); }

  // Mouse events as the overlay receives them; positions in editor (= window) coordinates.
  juce::MouseEvent Event(juce::Point<int> at, juce::ModifierKeys mods, juce::Point<int> downAt,
                         int clicks = 1, bool dragged = false) {
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            editor_.get(), editor_.get(), time, downAt.toFloat(), time, clicks,
                            dragged);
  }
  void Press(juce::Point<int> at, juce::ModifierKeys mods = {}) {
    down_ = at;
    editor_->mouseDown(Event(at, mods.withFlags(juce::ModifierKeys::leftButtonModifier), at));
  }
  void DragTo(juce::Point<int> at, juce::ModifierKeys mods = {}) {
    editor_->mouseDrag(
        Event(at, mods.withFlags(juce::ModifierKeys::leftButtonModifier), down_, 1, true));
  }
  void Release(juce::Point<int> at, juce::ModifierKeys mods = {}) {
    editor_->mouseUp(Event(at, mods, down_, 1, at != down_));
  }
  void Click(juce::Point<int> at, juce::ModifierKeys mods = {}) {
    Press(at, mods);
    Release(at, mods);
  }

  std::vector<juce::Component*> Selected() const {
    std::vector<juce::Component*> out;
    for (const auto& entry : editor_->selection) out.push_back(entry.getComponent());
    return out;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder_;
  std::unique_ptr<ScopedPreferencesDirectoryOverride> preferences_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<ElementLayoutEditor> editor_;
  juce::Point<int> down_;
};

}  // namespace vantorel::desktop::testing
