#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/surface_theme.h"

namespace vantorel::desktop::visual_v2 {

// The level every meter treats as silence.
inline constexpr float kMeterFloorDb = -60.0f;

// Where the scale shows the label of a level: a 12-pixel-high box in the scale column of the
// given width at the right of the meter area, centred on the level's height over the bars that
// run from top to bottom, moved inside the area where the level sits too near an edge for the
// whole text (the "0" at the very top).
juce::Rectangle<float> LevelMeterScaleLabelBox(juce::Rectangle<float> area, float scaleWidth,
                                               float top, float bottom, float decibels);

// The editor's signal meter: one or two vertical level bars in decibels with a peak line, a scale
// when there is room and an optional caption, or one compact horizontal bar. It shows exactly
// the last values it was given: no timer, smoothing or decay of its own. Message thread only.
class LevelMeter : public juce::Component {
 public:
  LevelMeter();
  ~LevelMeter() override;

  void SetLevels(float leftDb, float rightDb, float peakDb);
  // -60 dB and below is 0, 0 dB and above is 1, linear in decibels between.
  static float Normalized(float decibels);
  ui::SurfaceTheme ShownTheme() const;

  void paint(juce::Graphics& g) override;

  float left = kMeterFloorDb;
  float right = kMeterFloorDb;
  float peak = kMeterFloorDb;
  bool stereo = true;
  bool horizontal = false;
  bool clipped = false;
  juce::String caption;

 private:
  void PaintHorizontal(juce::Graphics& g, juce::Rectangle<float> area) const;
  void PaintBars(juce::Graphics& g, juce::Rectangle<float> area) const;
};

}  // namespace vantorel::desktop::visual_v2
