#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "desktop/foundation/volume_cache.h"
#include "ui/material_geometry.h"
#include "ui/surface_theme.h"

namespace vantorel::desktop::visual_v2 {

// Whether the live modulation currently moves the control; the modulation editors keep it.
inline constexpr const char* kModActiveProperty = "modActive";
// The sculpted marker of an assigned modulation.
inline constexpr juce::uint32 kElasticModulationArgb = 0xffa071ff;

// The shared value control of the editor: a slider that paints itself as a thin precision line
// (presentation 0), a small dial (1) or a shaded elastic body (any other value), reports the
// start and end of every drag, hands a context click to its owner and shows live modulation.
// Message thread only.
class ElasticControl : public juce::Slider {
 public:
  explicit ElasticControl(ui::ElasticRole shapeRole);
  ~ElasticControl() override;

  ui::SurfaceTheme ShownTheme() const;
  // The control's state for the elastic body; the pulls are 0 unless a drag is under way.
  ui::Interaction Interaction() const;
  // Where the presentations draw: the bounds without the value box.
  juce::Rectangle<float> ShapeBounds() const;
  void PaintPrecision(juce::Graphics& g);
  void PaintDial(juce::Graphics& g);

  void paint(juce::Graphics& g) override;
  void mouseEnter(const juce::MouseEvent& event) override;
  void mouseExit(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  bool keyPressed(const juce::KeyPress& key) override;

  std::function<void(bool)> onGesture;
  std::function<void()> onContextClick;
  ui::ElasticRole role;
  int presentation = 0;
  juce::String caption;
  bool hovered = false;
  bool pressed = false;
  juce::Point<float> pressPoint;
  juce::Point<float> dragPoint;
  VolumeCache shapeCache;

 private:
  float NormalizedValue() const;
  bool Active() const;
  void PaintSculpted(juce::Graphics& g);
};

}  // namespace vantorel::desktop::visual_v2
