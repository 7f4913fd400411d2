#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

#include "desktop/workbench/workbench_bindings.h"
#include "dsp/control_catalogue.h"

// The heads of the oscillator and filter groups of the source workbench: the oscillator head
// chooses a waveform family and drags the pulse edge on a live trace; the filter signal bar
// draws the signal direction, switches the source's filter and opens the modulation options of
// its cutoff or envelope amount. Both read the workbench's patch through their binding.
// Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kOscillatorHeadTooltip =
    "Choose the waveform; when Square/Pulse is audible, drag the blue pulse edge to shape width. "
    "The numeric field remains available for exact values.";
inline constexpr const char* kOscillatorWaveTooltip =
    "Waveform family. The adjacent trace shows the current oscillator shape.";
inline constexpr const char* kWaveBlendGroupId = "wave-blend";
inline constexpr const char* kFilterEnableTooltip =
    "Enable or bypass this source's filter without changing its settings.";
inline constexpr const char* kFilterContourModTooltip = "Modulate the filter envelope amount";
inline constexpr const char* kFilterResponseModTooltip =
    "Modulate cutoff with LFO, envelope, expression or macro";
inline constexpr const char* kFilterOnCaption = "FILTER ON";
inline constexpr const char* kFilterOffCaption = "FILTER OFF";
inline constexpr const char* kModMappedCaption = "MAPPED";
inline constexpr const char* kModAddCaption = "+ MOD";

// The waveform the head draws at phase p (0..1) for the shape index of the second oscillator's
// wave byte (0 saw, 1 pulse, 2 triangle, 3 sine), with pulse width a.
float OscillatorShape(int shape, float p, float a);

class SourceOscillatorHead : public juce::Component, public juce::SettableTooltipClient {
 public:
  SourceOscillatorHead(SourceModuleBinding binding, int oscillatorIndex);
  ~SourceOscillatorHead() override;

  void Refresh();
  bool PulseEditable() const;
  dsp::ControlId PulseId() const;
  juce::Rectangle<float> PreviewBounds() const;
  void SetPulseFromPointer(float x);
  // The item the combo shows for the patch (1-based).
  int ShownWave() const;
  // The trace's sample at u (0..1 across the trace), -1..1.
  float TraceAt(float u) const;

  void resized() override;
  void paint(juce::Graphics& g) override;
  void mouseMove(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseDoubleClick(const juce::MouseEvent& event) override;

  SourceModuleBinding binding;
  int index = 0;
  bool dragging = false;
  juce::ComboBox wave;

 private:
  void WaveChosen();
};

class SourceFilterSignalBar : public juce::Component {
 public:
  SourceFilterSignalBar(SourceModuleBinding binding, std::size_t source, bool contour);
  ~SourceFilterSignalBar() override;

  dsp::ControlId Control() const;
  void Refresh();
  void resized() override;
  void paint(juce::Graphics& g) override;

  SourceModuleBinding binding;
  std::size_t source = 0;
  bool contour = false;
  juce::TextButton mod;
  juce::TextButton enable;
};

}  // namespace vantorel::desktop
