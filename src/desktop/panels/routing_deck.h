#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/panels/panel_housing.h"
#include "dsp/patch.h"

// The patch bay of the typed engine routes: an editor for one route and the list of active
// routes. It asks its owner to add, update, remove or clear routes and never writes the patch it
// holds. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kRoutingDeckId = "routing-editor";
inline constexpr std::size_t kNewRouteSlot = dsp::kEngineRouteCount;
inline constexpr int kRoutingRowHeight = 48;

// Where the deck's parts sit for a deck of the given size.
struct RoutingDeckLayout {
  juce::Rectangle<int> actions, header, block, list;
  juce::Rectangle<int> source, target, destination, amount;
  juce::Rectangle<int> adapter, smoothing, tempo;
  juce::Rectangle<int> details, commit, remove, clear;
};
RoutingDeckLayout LayoutRoutingDeck(int width, int height, bool destinationVisible,
                                    bool adapterVisible);

// The slot of the `row`-th active route (counting active slots in slot order), or kNewRouteSlot.
std::size_t ActiveRouteSlot(const dsp::Patch& patch, int row);
int ActiveRouteCount(const dsp::Patch& patch);
// The largest scroll for a list of the given height.
int MaxRoutingScroll(const dsp::Patch& patch, int listHeight);

// The texts of one listed route: "FM AUDIO  >  CUTOFF", "[ENVELOPE FOLLOWER]" or "DIRECT", and
// the amount with two decimals.
struct RoutingRowText {
  juce::String first, second, amount;
};
RoutingRowText DescribeEngineRoute(const dsp::EngineRoute& route);

class RoutingDeck : public juce::Component {
 public:
  RoutingDeck();
  ~RoutingDeck() override;

  std::function<void(const dsp::EngineRoute&)> onAddRoute;
  std::function<void(std::size_t, const dsp::EngineRoute&)> onUpdateRoute;
  std::function<void(std::size_t)> onRemoveRoute;
  std::function<void()> onClearRoutes;
  std::function<void(const dsp::Patch&)> onPanelPatch;

  void SetPatch(const dsp::Patch& patch);
  void SelectRoute(std::size_t slot);
  dsp::EngineRoute SelectedRoute() const;
  void UpdateDestinationVisibility();
  // What a chosen tempo-menu item does: ids 100..133 pick a division, others nothing.
  void ChooseTempo(int menuResult);

  std::size_t SelectedSlot() const { return selectedSlot; }
  int ScrollRows() const { return scrollRows; }
  juce::Rectangle<int> ListArea() const { return listArea; }
  const dsp::Patch& PatchCopy() const { return patch_; }

  void resized() override;
  void paint(juce::Graphics& g) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

  juce::ComboBox source, target, destination, adapter;
  juce::Slider amount, smoothing;
  juce::TextButton tempo, details, commit, remove, clear;
  // DICE/LOCK for the engine routes random panel.
  PanelActions actions{kPanelActionsRules};

 private:
  void ShowSelectionState();
  void OpenTempoMenu();

  dsp::Patch patch_;
  bool detailsOpen = false;
  std::uint8_t tempoDivision = 0;
  std::size_t selectedSlot = kNewRouteSlot;
  int scrollRows = 0;
  juce::Rectangle<int> listArea;
  PanelHousing housing_;  // the panel and the header texts
  juce::WeakReference<RoutingDeck>::Master masterReference;
  friend class juce::WeakReference<RoutingDeck>;
};

}  // namespace vantorel::desktop
