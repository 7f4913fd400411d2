#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/layout/layout_handle.h"
#include "desktop/workbench/workbench_bindings.h"
#include "desktop/workbench/workbench_layout_state.h"
#include "dsp/patch.h"

// The foldable groups of the source workbench and the resizable tiles inside them. Both store
// their dragged sizes and the fold state in the workbench layout state under their keys and
// reach the workbench only through their layout binding. Message thread only.
namespace vantorel::desktop {

// The header row's height; tiles start below it.
inline constexpr int kWorkbenchHeaderHeight = 38;
inline constexpr int kWorkbenchTileGap = 6;
inline constexpr int kWorkbenchRowGap = 4;
// A group changes the painting of its panel when it carries this property.
inline constexpr const char* kEffectPanelProperty = "effectPanel";
inline constexpr const char* kDetailsCaption = "DETAILS";
inline constexpr const char* kLessCaption = "LESS";
inline constexpr const char* kDiceCaption = "DICE";
inline constexpr const char* kLockCaption = "LOCK";
inline constexpr const char* kLockedCaption = "LOCKED";

// The limits a handle drag keeps a group and a tile within.
inline constexpr WorkbenchSize kGroupMinSize = {240, 40};
inline constexpr WorkbenchSize kGroupMaxSize = {2200, 2400};
inline constexpr WorkbenchSize kTileMinSize = {72, 32};
inline constexpr WorkbenchSize kTileMaxSize = {1800, 1000};

// The size a handle drag stores from the size at the drag's start and the pointer's offset.
WorkbenchSize DraggedSize(WorkbenchSize start, juce::Point<int> offset, WorkbenchSize low,
                          WorkbenchSize high);

// A key with every "/" replaced by "-", for component ids.
juce::String DashedKey(const std::string& key);

class WorkbenchTile : public juce::Component {
 public:
  WorkbenchTile(WorkbenchLayoutBinding binding, std::string key,
                std::unique_ptr<juce::Component> control, int width, int height, bool detail);
  ~WorkbenchTile() override;

  // The stored size of the key, else the requested size.
  WorkbenchSize Requested() const;
  bool HasExplicitHeight() const;
  juce::Component& Control() { return *control_; }

  void resized() override;
  void paint(juce::Graphics& g) override;

  WorkbenchLayoutBinding binding;
  std::string key;
  WorkbenchSize requested;
  WorkbenchSize dragStart;
  bool detail = false;
  bool ownRow = false;
  int shareCount = 1;
  int shareMinWidth = 40;
  LayoutHandle handle;

 private:
  std::unique_ptr<juce::Component> control_;
};

class WorkbenchGroup : public juce::Component {
 public:
  WorkbenchGroup(WorkbenchLayoutBinding binding, std::string key, juce::String title, bool open);
  ~WorkbenchGroup() override;

  // The control ids shown inside the group, each once, relative macros left out.
  std::vector<dsp::ControlId> Controls() const;
  WorkbenchSize AuthoredSize() const;
  // Sizes the group for an offered width and a minimum height and returns its height.
  int BuildLayout(int width, int minimumHeight);
  // Adds a tile made by the workbench's factories.
  WorkbenchTile& AddTile(std::unique_ptr<WorkbenchTile> tile);
  void SetEffectToggle(std::unique_ptr<juce::Component> toggle);
  juce::Component* EffectToggle() const { return effectToggle_.get(); }
  // The group id: the key's text after its last "/".
  juce::String Id() const;
  bool HasDetails() const { return hasDetails_; }

  void paint(juce::Graphics& g) override;

  WorkbenchLayoutBinding binding;
  std::string key;
  juce::String title;
  bool open = true;
  bool showDetails = false;
  bool componentTools = false;
  WorkbenchSize dragStart;
  juce::TextButton header;
  juce::TextButton details;
  juce::TextButton lock;
  juce::TextButton dice;
  LayoutHandle handle;
  std::vector<std::unique_ptr<WorkbenchTile>> tiles;
  std::size_t splitIndex = 0;
  int splitX = 0;
  WorkbenchTile* stretchTile = nullptr;
  std::function<bool(const dsp::Patch&)> lockQuery;

 private:
  void PlaceColumn(std::size_t first, std::size_t last, int left, int right, int& contentBottom);
  void LayoutHeader(int width, int height);

  std::unique_ptr<juce::Component> effectToggle_;
  bool hasDetails_ = false;
};

}  // namespace vantorel::desktop
