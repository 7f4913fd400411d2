#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/foundation/graph_control.h"

// The graphic editor of one send effect (chorus, delay or reverb) in the workbench's effects
// area: a row of value fields over a plot of what the effect does to a signal, with drag handles
// on the plot; the delay switches its time between free seconds and tempo-synced note values.
// Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kDelayTooltip =
    "Drag Time horizontally or Feedback vertically. In Sync, Time snaps to note divisions with "
    "the selected timing style.";
inline constexpr const char* kReverbTooltip =
    "Drag Size to spread first arrivals; drag Decay to change the nominal tail. This parameter "
    "preview is not an audio analyzer.";
inline constexpr const char* kDelayFooter = "Mono repeats · Return adds echoes to dry";
inline constexpr const char* kDelayLimitFooter = "Mono repeats · LIMIT:";
inline constexpr const char* kReverbFooterPrefix = "Wet stereo spread ";
inline constexpr const char* kReverbFooterSuffix = "% · Return adds the tail";
inline constexpr const char* kChorusFooter = "Modulation shape · Mix blends dry and wet";

class EffectControls : public musical::GraphControl {
 public:
  enum class Kind { Chorus = 0, Delay = 1, Reverb = 2 };
  enum class Handle { None = 0, Time = 1, Feedback = 2, Size = 3, Decay = 4 };
  // The division list's items and the style list's items, by id from 1.
  static constexpr int kDivisionItems = 11;

  explicit EffectControls(Kind kind);
  ~EffectControls() override;

  void SetHostTempo(double bpm);
  void Refresh() override;
  double EffectiveTempo() const;
  float DelaySeconds() const;
  float EffectiveValue(dsp::ControlId id) const;
  float TimeDomain() const;
  juce::Rectangle<float> Plot() const;
  static dsp::ControlId HandleControl(Handle handle);
  juce::Rectangle<float> HandleBounds(Handle handle) const;
  juce::Rectangle<float> HandleBounds(dsp::ControlId id) const;
  // The reverb's time marks under its decay graph, each with where it prints; a mark the decay
  // tag would half cover is left out, as it would read as the tag's value.
  struct TimeMark {
    juce::Rectangle<float> area;
    juce::String text;
  };
  std::vector<TimeMark> ReverbTimeMarks() const;
  void SetDivision(std::uint8_t division);
  int SelectedDivision() const;
  bool DelaySynced() const;
  // The plots' captions, as painted.
  juce::String DelayLeftCaption() const;
  juce::String DelayFooterText() const;
  juce::String ReverbRightCaption() const;
  juce::String ReverbFooterText() const;

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;

  const Kind kind;
  std::function<void(bool)> onGesture;
  juce::TextButton freeButton{"FREE"};
  juce::TextButton syncButton{"SYNC"};
  juce::ComboBox division;
  juce::ComboBox style;
  juce::Rectangle<int> footer;
  juce::Rectangle<int> captionRow;
  double hostTempo = 0.0;
  Handle active = Handle::None;
  bool dragging = false;
  float startValue = 0.0f;
  float frozenDomain = 0.0f;
  juce::Point<float> pressPoint;

 private:
  bool Fits(int divisionIndex) const;
  void EditHandle(float delta);
  void PaintDelay(juce::Graphics& g);
  void PaintReverb(juce::Graphics& g);
  void PaintChorus(juce::Graphics& g);
  void Caption(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification) const;
  void PaintHandle(juce::Graphics& g, Handle handle, const juce::String& text) const;
  void DivisionChosen();
};

// The timing style of a tempo division: 0 triplet, 1 straight, 2 dotted. A delay that no
// division fits (division 0) shows the straight style.
int DivisionStyle(int division);

// The free delay time as its field shows it: milliseconds with one decimal below 0.1 s, whole
// milliseconds from 0.1 s on ("85.0 ms", "310 ms").
juce::String DelayTimeText(double seconds);

}  // namespace vantorel::desktop
