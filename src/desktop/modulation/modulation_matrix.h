/*
 * Declares the geometry record for the modulation matrix and the matrix component itself, which is
 * both a juce::Component and the juce::ListBoxModel of its own list_. LayoutModulationMatrix is a
 * free function of size and flags that yields a MatrixLayout; the component keeps that layout in
 * layout_ and exposes it through Layout() and IsWide(). The component holds its own dsp::Patch in
 * patch_ and reports edits only through its three std::function members, which stay empty until
 * the owner assigns them. The accessors that return child controls by reference let the owner and
 * tests drive the same widgets a user would.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/modulation/modulation_feedback.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "ui/surface_theme.h"

namespace vantorel::desktop {

// Where the matrix's children sit, for the full and the compact layout. Painting, hit testing
// and tests read the same numbers.
struct MatrixLayout {
  juce::Rectangle<int> strip, details, add, remove, reverse, expression, search;
  juce::Rectangle<int> list, emptyText, routePicker, selectedLock, selectedBypass;
  juce::Rectangle<int> routeState, source, destination, depth, midiCc, mode, bias, smoothing;
  // Panel and graphic are kept as float rectangles, while every other field is an integer child
  // bound.
  juce::Rectangle<float> panel, graphic;
  // Defaults to false, so a MatrixLayout that is only default-constructed reads as the narrow
  // case.
  bool wide = false;
};

// Takes only sizes and flags and no matrix instance, so the same geometry can be computed outside
// a live component.
MatrixLayout LayoutModulationMatrix(int width, int height, bool compact, bool details,
                                    bool showsMidiCc);

// The editor of the 24 modulation routes of a patch: a filtered, sorted list of route cards, the
// editors of the selected route, add, remove, reverse, bypass and lock. It holds its own copy of
// the patch and hands every edit to its owner. Message thread only.
class ModulationMatrix : public juce::Component, public juce::ListBoxModel {
 public:
  // The lock and bypass buttons of one visible list row.
  class RowActions : public juce::Component {
   public:
    RowActions();
    void resized() override;
    juce::TextButton lock;
    juce::TextButton bypass;
  };

  // A constexpr reference to kModSourceNames rather than a copy, so both names denote the same
  // ten-entry array.
  static constexpr const std::array<const char*, 10>& kSourceNames = kModSourceNames;

  // Empty until the owner assigns it; onLabelledEdit also passes a label string, and
  // onEditExpression receives an index of type std::size_t.
  std::function<void(const dsp::Patch&)> onPatchEdit;
  std::function<void(const dsp::Patch&, const juce::String&)> onLabelledEdit;
  std::function<void(std::size_t)> onEditExpression;

  ModulationMatrix();
  ~ModulationMatrix() override;
  // Copying is removed because the matrix owns its child widgets and callbacks as members.
  ModulationMatrix(const ModulationMatrix&) = delete;
  ModulationMatrix& operator=(const ModulationMatrix&) = delete;

  void SetPatch(const dsp::Patch& patch);
  void SetFeedback(const dsp::ControlFeedback* feedback);
  void SetReducedVisuals(bool reduced);
  void SetCompact(bool compact);
  void FocusDestination(dsp::ControlId id);
  void SelectRoute(int slot);
  void Refresh();
  void RefreshRouteState();
  void Submit(const juce::String& label);
  void ToggleBypass(int slot);
  void ToggleRowLock(int slot);
  // Static and given the button to describe, so any button can be labelled for a slot without a
  // matrix instance.
  static void DescribeBypass(juce::TextButton& button, int slot, bool enabled);
  static void DescribeLock(juce::TextButton& button, int slot, bool locked);
  juce::String RouteLabel(int slot) const;
  // Static, so a route's identity depends on the route alone and not on any matrix state.
  static std::uint64_t RowIdentity(const dsp::ModRoute& route);
  bool SameRouteList(const juce::String& search) const;
  void RememberRouteList(const juce::String& search);
  bool ShowsMidiCc() const;
  static juce::String SignedDepth(float amount);

  // Palette index of a source kind's colour.
  static unsigned SourceColour(dsp::ModSourceKind kind);
  // Whether the matrix panel is protected from Randomize and Mutate, by itself or from above.
  static bool MatrixLocked(const dsp::Patch& patch);

  // ListBoxModel
  int getNumRows() override;
  void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
  juce::Component* refreshComponentForRow(int row, bool selected,
                                          juce::Component* existing) override;
  void selectedRowsChanged(int lastRowSelected) override;

  // Component
  void paint(juce::Graphics& g) override;
  void resized() override;
  void lookAndFeelChanged() override;

  // What tests and the owner read.
  const dsp::Patch& Patch() const { return patch_; }
  // Returned by const reference, so a caller that keeps it sees later changes to rows_.
  const std::vector<int>& Rows() const { return rows_; }
  int SelectedSlot() const { return selected_; }
  int AssignedCount() const { return assigned_count_; }
  bool IsCompact() const { return compact_; }
  bool FocusActive() const { return focus_active_; }
  bool IsWide() const { return layout_.wide; }
  const MatrixLayout& Layout() const { return layout_; }
  juce::String ListHeader() const;
  juce::ListBox& List() { return list_; }
  juce::ComboBox& SourcePicker() { return source_; }
  juce::ComboBox& DestinationPicker() { return destination_; }
  juce::ComboBox& ModePicker() { return mode_; }
  juce::ComboBox& RoutePicker() { return route_picker_; }
  juce::TextEditor& Search() { return search_; }
  juce::Label& EmptyText() { return empty_text_; }
  juce::Label& RouteState() { return route_state_; }
  juce::Slider& DepthSlider() { return depth_; }
  juce::Slider& BiasSlider() { return bias_; }
  juce::Slider& MidiCcSlider() { return midi_cc_; }
  juce::Slider& SmoothingSlider() { return smoothing_; }
  juce::TextButton& AddButton() { return add_; }
  juce::TextButton& RemoveButton() { return remove_; }
  juce::TextButton& ReverseButton() { return reverse_; }
  juce::TextButton& ExpressionButton() { return expression_; }
  juce::TextButton& DetailsButton() { return details_button_; }
  juce::TextButton& SelectedBypassButton() { return selected_bypass_; }
  juce::TextButton& SelectedLockButton() { return selected_lock_; }
  PanelActions& Actions() { return actions_; }

 private:
  dsp::ModRoute* SelectedRoute();
  bool HasFreeSlot() const;
  bool Matches(int slot, const juce::String& search) const;
  void SelectListedSlot(int slot);
  void EditSelected(const std::function<void(dsp::ModRoute&)>& change);
  void PaintRelationship(juce::Graphics& g) const;
  void ApplyThemeColours();
  juce::Colour RouteColour(const dsp::ModRoute& route) const;

  // Built from the shared kPanelActionsRules constant.
  PanelActions actions_{kPanelActionsRules};
  juce::TextButton selected_lock_;
  juce::TextButton selected_bypass_;
  dsp::Patch patch_{};
  std::vector<int> rows_;
  // A snapshot with one 64-bit identity per route slot (the type RowIdentity returns), every macro
  // name, the search text and the focus; valid starts false, which marks the snapshot as not yet
  // filled.
  struct RememberedList {
    bool valid = false;
    std::array<std::uint64_t, dsp::kModRouteCount> identity{};
    // Fixed byte arrays, one per macro, sized by kMacroNameBytes rather than held as juce::String.
    std::array<std::array<char, dsp::kMacroNameBytes>, dsp::kMacroCount> macroNames{};
    juce::String search;
    dsp::ControlId focus = dsp::kNoControl;
    bool focusActive = false;
  } remembered_;
  // Starts at -1 rather than 0, so a fresh matrix reports no slot index through SelectedSlot().
  int selected_ = -1;
  int assigned_count_ = 0;
  bool refreshing_ = false;
  bool compact_ = false;
  bool details_shown_ = false;
  bool feedback_available_ = false;
  bool reduced_visuals_ = false;
  bool focus_active_ = false;
  dsp::ControlId focus_control_ = dsp::kNoControl;
  // Held by value, separately from the pointer that SetFeedback receives.
  dsp::ControlFeedback feedback_{};
  MatrixLayout layout_;
  juce::Image housing_;
  ui::SurfaceTheme housing_theme_{};

  juce::ListBox list_;
  juce::ComboBox source_;
  juce::ComboBox destination_;
  juce::ComboBox mode_;
  juce::ComboBox route_picker_;
  juce::TextEditor search_;
  juce::Label empty_text_;
  juce::Label route_state_;
  juce::Slider depth_;
  juce::Slider bias_;
  juce::Slider midi_cc_;
  juce::Slider smoothing_;
  juce::TextButton add_;
  juce::TextButton remove_;
  juce::TextButton reverse_;
  juce::TextButton expression_;
  juce::TextButton details_button_;
};

}  // namespace vantorel::desktop
