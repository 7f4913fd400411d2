#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/control_catalogue.h"
#include "dsp/patch.h"
#include "ui/fm_connection.h"

// The FM engine's editor inside the control board: not a component of its own but a set of
// cards placed directly on a host component (the board's canvas). It keeps them in step with
// the patch, lays them out inside the rectangle the board chooses, and reports edits, layout
// changes and control-option requests through three callbacks. Message thread only.
namespace vantorel::desktop {

// The undo label of a connection preset: this, followed by the preset's name.
inline constexpr const char* kFmConnectionsEditPrefix = "FM connections: ";
inline constexpr const char* kFmUtilitiesId = "fm-source-utilities";
inline constexpr const char* kFmConnectionsId = "fm-connections";
inline constexpr const char* kFmSignalFlowId = "fm-signal-flow";
inline constexpr const char* kFmFreeRoutingId = "fm-free-routing";

// Where the rack's parts go inside the area the board gives it, with the operator cards of the
// upper (1, 2) and lower (3, 4) row open or closed.
struct FmRackLayout {
  juce::Rectangle<int> presets;
  juce::Rectangle<int> signal;
  std::array<juce::Rectangle<int>, 4> operators;
  juce::Rectangle<int> utilities;
  juce::Rectangle<int> filter;
  juce::Rectangle<int> levelAndSends;
  juce::Rectangle<int> ampEnvelope;
  juce::Rectangle<int> filterEnvelope;
};
FmRackLayout LayoutFmRack(juce::Rectangle<int> area, bool upperOpen, bool lowerOpen);

// The height the rack needs: the two operator rows (at least 624), raised to the deepest
// element the musician moved (`sourceBottom`, 0 when none), the free-routing matrix while the
// connection is Free, and a margin.
int FmRackHeight(bool upperOpen, bool lowerOpen, bool free, int sourceBottom);

// Which of the rack's parts holds a control.
enum class FmRackCard {
  None,
  Operator1,
  Operator2,
  Operator3,
  Operator4,
  AmpEnvelope,
  Filter,
  FilterEnvelope,
  LevelAndSends,
  Utilities,
  FreeRouting
};
FmRackCard FmRackCardFor(dsp::ControlId id);

class FmCompactRack {
 public:
  explicit FmCompactRack(juce::Component& host);
  ~FmCompactRack();

  // Refreshes every card from a new patch; never reports an edit.
  void SetPatch(const dsp::Patch& patch);
  void SetVisible(bool visible);
  int PreferredHeight(int width) const;
  void BuildLayout(juce::Rectangle<int> area, bool editing);
  juce::Component* ControlView(dsp::ControlId id) const;
  juce::Component* CardFor(dsp::ControlId id) const;
  // The nine cards: operators 1 to 4, amp envelope, filter, filter envelope, level and sends,
  // utilities.
  std::vector<juce::Component*> Cards() const;
  bool Owns(const juce::Component& component) const;
  // The connection the preset row shows.
  ui::FmConnection Connection() const;

  std::function<void(const dsp::Patch&, const juce::String&)> onEdit;
  std::function<void()> onLayoutChanged;
  std::function<void(dsp::ControlId, juce::Component*)> onControlOptions;

 private:
  struct Impl;
  // Declared after the callbacks so that it goes first: the cards' callbacks call them.
  std::unique_ptr<Impl> impl;

  JUCE_DECLARE_NON_COPYABLE(FmCompactRack)
};

}  // namespace vantorel::desktop
