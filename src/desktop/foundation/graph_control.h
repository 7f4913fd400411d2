#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/foundation/value_field.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"

// The shared base of the graph controls: a titled panel that edits a handful of the patch's
// controls by dragging handles on a schematic graph and through a row of value fields under it.
// It edits its own whole copy of the patch and hands the whole edited copy to its owner.
// Message thread only.
namespace vantorel::desktop::musical {

inline constexpr int kGraphMinWidth = 190;
inline constexpr int kGraphMinHeight = 147;
// The tooltip that follows a field's control name.
inline constexpr const char* kFieldTooltipSuffix =
    ". Drag the graph or type a precise value. Right-click for control options.";

class GraphControl : public juce::Component, public juce::SettableTooltipClient {
 public:
  explicit GraphControl(const juce::String& titleText);
  ~GraphControl() override;

  // The owner hands a new patch: the graph and the fields follow it. Never reports an edit.
  void SetPatch(const dsp::Patch& next);
  // The owner only mirrors a patch that changed elsewhere: the fields are left as they are.
  void ObservePatch(const dsp::Patch& next);
  void RefreshValues();
  // After an edit of the copy: re-reads, repaints and reports the whole copy once.
  void Submit();

  ValueField& AddValue(dsp::ControlId id, const juce::String& fieldCaption,
                       std::unique_ptr<ValueField> field);
  ValueField& AddRackParameter(dsp::ControlId id, const juce::String& fieldCaption);
  void BindValue(ValueField& field, dsp::ControlId id, const juce::String& fieldCaption);
  ValueField* ControlView(dsp::ControlId id) const;

  void SetAccent(juce::Colour colour);
  void SetTitle(const juce::String& text);
  void SetRackPresentation(bool on);
  juce::Colour CurveColour() const;
  // The point as a fraction of the graph area, each axis held to 0..1.
  juce::Point<float> Relative(juce::Point<float> point) const;
  // Writes one control into the copy by the graph controls' write rule; does not submit.
  void WriteValue(dsp::ControlId id, float value);

  void BuildLayout(int header, bool allowTwoRows);
  void Frame(juce::Graphics& g, const juce::String& headerLeft, const juce::String& headerRight,
             const juce::String& axisLeft, const juce::String& axisCentre,
             const juce::String& axisRight) const;
  void Handle(juce::Graphics& g, juce::Point<float> point, bool active) const;
  void Crosshair(juce::Graphics& g, juce::Point<float> point) const;
  // Where the two header captions print: the header caption area, starting after the title's
  // text when the two share the title row in a rack.
  juce::Rectangle<int> HeaderCaptionsDrawn() const;

  void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
  void lookAndFeelChanged() override;

  // Derived controls re-derive what they show from the copy here.
  virtual void Refresh() {}

  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  dsp::Patch patch;
  int sourceAccent = -1;
  bool sharedAccent = false;
  std::vector<std::unique_ptr<ValueField>> values;
  juce::Rectangle<float> graphArea;
  juce::Rectangle<int> titleArea;
  juce::Rectangle<int> headerCaptionArea;
  juce::Rectangle<int> captionArea;
  bool busy = false;
  bool rackPresentation = false;
  juce::String title;
  int headerWidth = 0;

 protected:
  // Sets every field from the copy without notifying; callers hold the busy guard.
  void SetFieldsFromPatch();
  // Whether a press at this point starts nothing because it lies outside the graph area grown
  // by `margin` on every side.
  bool OutsideGraph(juce::Point<float> point, float margin) const;
  // Asks the owner for the options of a control, naming the field bound to it.
  void AskControlMenu(dsp::ControlId id);

 private:
  void FieldEdited(ValueField& field);
};

}  // namespace vantorel::desktop::musical
