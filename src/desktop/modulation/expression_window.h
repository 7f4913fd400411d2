#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "desktop/modulation/expression_builder_panel.h"
#include "desktop/modulation/expression_curve.h"
#include "dsp/expression.h"
#include "dsp/instrument_engine.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

// The draft editor of the expression window: a plain text editor that lets the window group a
// builder addition into one undo step.
class ExpressionDraftEditor : public juce::TextEditor {
 public:
  ~ExpressionDraftEditor() override;
  void NewTransaction() { newTransaction(); }
};

// One quick-start button or built-in preset: caption or menu text, and the draft it sets.
struct ExpressionStarter {
  const char* caption;
  const char* id;  // component id; empty for presets
  const char* text;
};
extern const std::array<ExpressionStarter, 4> kExpressionQuickStarts;
extern const std::array<ExpressionStarter, 13> kExpressionPresets;
extern const char* const kExpressionHelpText;

inline constexpr int kSavePresetItem = 10000;
inline constexpr int kUserPresetItemBase = 100;

// Whether the control has one shared modulation output for the whole sound rather than one per
// voice.
bool IsWholeSoundControl(dsp::ControlId id);

// Whether two feedback snapshots look the same in the window of a control: its resolved and live
// values, the inputs its preview reads (engine or newest voice), the tempo, the route's CC, the
// voice and note, and the shape running in the route's slot when it runs this program. The
// engine's clock moving on alone changes nothing shown.
bool SameShownFeedback(const dsp::ControlFeedback& a, const dsp::ControlFeedback& b,
                       dsp::ControlId control, int slot, std::size_t cc, std::uint64_t program);

// The editor of one control's expression route: a draft that compiles on every change, a curve
// preview with scrub and play, readouts of what the draft does, a builder, presets and route
// sends. It never writes the patch: APPLY hands the draft to the owner. Message thread only.
class ExpressionWindow : public juce::Component, private juce::Timer {
 public:
  std::function<void(const std::string&)> onApply;
  std::function<void()> onCancel;

  ExpressionWindow();
  ~ExpressionWindow() override;

  void Open(const dsp::Patch& patch, dsp::ControlId control, const dsp::ModRoute* route, int slot);
  void Refresh();
  void ObservePatch(const dsp::Patch& patch);
  void SetFeedback(const dsp::ControlFeedback* feedback);
  void SetReducedVisuals(bool reduced);
  void ShowError(const juce::String& text);
  void FocusDraft();
  bool IsHelpOpen() const { return help_open_; }
  bool IsBuilderOpen() const { return builder_open_; }
  bool IsPreviewPlaying() const { return preview_playing_; }
  float PreviewNorm() const { return curve_.previewPosition; }
  void StartPreviewPlay();
  void StopPreviewPlay();
  void RefreshPreviewAt(float position);
  void ReloadExpressionPresets();
  void SaveExpressionPreset();
  void AddBuilderElement(expression_builder::Element element,
                         const expression_builder::Settings& settings);
  // Replaces the draft; with notify it recompiles and refreshes as a typed change does.
  void SetDraftText(const juce::String& text, bool notify);

  void paint(juce::Graphics& g) override;
  void resized() override;
  void lookAndFeelChanged() override;
  void visibilityChanged() override;

  // For the owner and tests.
  dsp::ControlId Control() const { return control_; }
  int Slot() const { return slot_; }
  const dsp::ExpressionCompileResult& Compiled() const { return compiled_; }
  std::string DraftText() const;
  ExpressionDraftEditor& Draft() { return draft_; }
  ExpressionCurve& Curve() { return curve_; }
  ExpressionBuilderPanel& Builder() { return builder_; }
  juce::TextButton& ApplyButton() { return apply_; }
  juce::TextButton& CancelButton() { return cancel_; }
  juce::TextButton& HelpButton() { return help_; }
  juce::TextButton& PlayButton() { return preview_play_; }
  juce::TextButton& BuilderToggle() { return builder_toggle_; }
  juce::TextButton& DetailsToggle() { return details_toggle_; }
  juce::TextButton& QuickStart(int i) { return quick_[static_cast<std::size_t>(i)]; }
  juce::ComboBox& Presets() { return presets_; }
  juce::ComboBox& RouteSend() { return route_send_; }
  juce::Label& Title() { return title_; }
  juce::Label& BaseLine() { return base_line_; }
  juce::Label& Readout() { return readout_; }
  juce::Label& LiveValues() { return live_values_; }
  juce::Label& RouteMode() { return route_mode_; }
  juce::Label& Scope() { return scope_; }
  juce::Label& DraftStatus() { return draft_status_; }
  juce::TextEditor& HelpText() { return help_text_; }
  const juce::Array<juce::File>& UserPresetFiles() const { return user_presets_; }
  // How often the window has brought its texts and curve up to date.
  std::size_t RefreshCount() const { return refreshes_; }
  // One tick of preview play, as the timer runs it.
  void TickPreview() { timerCallback(); }

 private:
  void timerCallback() override;
  void DraftChanged();
  void Compile();
  void PresetChosen();
  void RouteSendChosen();
  void SetPlayCaption(bool playing);

  ExpressionDraftEditor draft_;
  juce::TextButton apply_{"APPLY"};
  juce::TextButton cancel_{"CANCEL"};
  juce::TextButton help_{"HELP"};
  juce::Array<juce::File> user_presets_;
  juce::Viewport viewport_;
  juce::Component content_;
  juce::Label title_, base_line_, readout_, live_values_, route_mode_, scope_, draft_status_;
  juce::TextEditor help_text_;
  ExpressionCurve curve_;
  bool help_open_ = false;
  bool builder_open_ = false;
  bool details_open_ = false;
  bool preview_playing_ = false;
  juce::TextButton builder_toggle_, details_toggle_, preview_play_;
  std::array<juce::TextButton, 4> quick_;
  ExpressionBuilderPanel builder_;
  float preview_position_ = 0.0f;
  ExpressionPreview preview_;
  juce::ComboBox presets_;
  juce::ComboBox route_send_;
  float base_ = 0.0f;
  float tempo_ = 120.0f;
  dsp::ControlId control_ = dsp::kNoControl;
  int slot_ = 24;
  dsp::ModRoute route_{};
  dsp::ExpressionCompileResult compiled_{};
  dsp::ControlFeedback feedback_{};
  bool feedback_available_ = false;
  std::size_t refreshes_ = 0;
  // A patch observed since the last refresh brought a new base or tempo to show.
  bool observed_news_ = false;
  juce::String error_text_;
  std::string applied_text_;
};

}  // namespace vantorel::desktop
