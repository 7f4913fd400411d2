#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

#include "desktop/design/design_history.h"
#include "dsp/patch.h"
#include "ui/surface_theme.h"

// What the design views share: the picture of a variation, the arrangement of a history into
// generations and rows, the wave-shaped ribbon drawn between two nodes, and the node dot, font and
// focus rule. Message thread.
namespace vantorel::desktop::design {

inline constexpr const char* kSubtractiveName = "Subtractive";
inline constexpr const char* kFmName = "FM";
inline constexpr const char* kAdditiveName = "Additive";
inline constexpr const char* kWavetableName = "Wavetable";
inline constexpr const char* kSourceJoin = " + ";

// The picture of a variation: the mean wave of the sounding sources and their names.
DesignHistory::Preview Preview(const dsp::Patch& patch);

// The colours the design views paint with besides the accent, per surface theme.
enum class Role { Text, Ground, Outline, Muted, Plate, Well };
juce::Colour RoleColour(Role role, ui::SurfaceTheme theme);
// On the current theme.
juce::Colour RoleColour(Role role);

inline constexpr std::uint32_t kAccentBlue = 0xff2597ff;

// Places the nodes of a history in generations (depth, left to right) and rows.
class GraphLayout {
 public:
  struct Entry {
    std::uint64_t id = 0;
    std::int32_t depth = 0;
    std::int32_t row = 0;
    float position = 0.0f;
  };

  // Lays out the nodes whose ids are listed (all when the list is empty), by lanes or as a tree.
  void Update(const DesignHistory& history, const std::vector<std::uint64_t>& ids, bool byLanes);
  const Entry* Find(std::uint64_t id) const;
  Entry* Find(std::uint64_t id);

  std::vector<Entry> entries;
  std::int32_t maxDepth = 0;
  std::int32_t rows = 0;
};

// The slot of the lane of rank r: 0, -1, 1, -2, 2, ... outwards from the middle.
std::int32_t LaneSlot(std::int32_t rank);
// The row of the lane of rank r among k lanes: its slot less the smallest slot in use.
std::int32_t LaneRow(std::int32_t rank, std::int32_t lanes);

// The number of segments a ribbon of this width is drawn with.
int WaveSegments(float width);

// A preview laid along a smooth curve between two points, built once and painted often.
class WaveGeometry {
 public:
  void Build(juce::Point<float> from, juce::Point<float> to, const DesignHistory::Preview& preview,
             float amplitude, bool detailed);
  void Paint(juce::Graphics& g, juce::Colour colour, float alpha) const;
  // With the theme's text and ground colours given: a worker thread must not read the theme.
  void Paint(juce::Graphics& g, juce::Colour colour, float alpha, juce::Colour text,
             juce::Colour ground) const;

  juce::Path spine;
  juce::Path band;
  juce::Path bandEdge;
  juce::Path wave;
  juce::Path echo1;
  juce::Path echo2;
  juce::Path echo3;
  juce::Rectangle<float> bounds;
  bool valid = false;
  bool detailed = false;
};

// Builds a temporary geometry and paints it: for drawings that change every frame or are cheap.
void WavePath(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to,
              const DesignHistory::Preview& preview, juce::Colour colour, float alpha,
              float amplitude, bool detailed);

// The shared node dot; the colour is accepted for callers' symmetry and not used.
void Dot(juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, bool selected,
         float radius);

juce::Font Font(float height, bool bold);

// The component wants no keyboard focus and is a navigation element of the layout editor.
void Quiet(juce::Component& component);

}  // namespace vantorel::desktop::design
