// The visual section and its editor with random sanitised patches at sizes from nothing to the
// largest window, in every area: children stay inside, presenting a patch never reports an edit,
// and random presses and drags hand on only finite values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "desktop/foundation/control_test_support.h"
#include "desktop/workspace/visual_section.h"
#include "dsp/control_access.h"
#include "learn/patch_randomiser.h"

namespace vantorel::desktop {
namespace {

bool AllFinite(const dsp::Patch& patch) {
  for (std::uint16_t id = 0; id < dsp::kControlCount; ++id)
    if (!std::isfinite(dsp::ReadControl(patch, dsp::ControlId{id}))) return false;
  return true;
}

TEST(VisualViewsSweep, RandomPatchesSizesAndDrags) {
  juce::ScopedJuceInitialiser_GUI juce;
  const learn::PatchRandomizer randomizer;
  std::mt19937_64 random(20261214);
  VisualSection section;
  int edits = 0;
  int reported = 0;
  bool finite = true;
  section.onEdit = [&](const dsp::Patch& edited) {
    ++edits;
    finite = finite && AllFinite(edited);
  };
  const int sizes[] = {0, 19, 150, 209, 210, 480, 1280, 2400};
  constexpr std::array<int, 4> kArchitectures = {0, 1, 2, 4};
  for (int round = 0; round < 8; ++round) {
    const dsp::Patch patch = randomizer.Generate(
        random(),
        static_cast<dsp::Architecture>(kArchitectures[static_cast<std::size_t>(round % 4)]));
    for (int area = 0; area < kVisualAreaCount; ++area) {
      const std::size_t source = static_cast<std::size_t>(random() % 6);
      section.SetArea(area);
      section.SetPatch(patch, source);
      const int w = sizes[static_cast<std::size_t>(random() % 8)];
      const int h = sizes[static_cast<std::size_t>(random() % 8)];
      section.setSize(w, h);
      SCOPED_TRACE(::testing::Message() << "round " << round << " area " << area << " source "
                                        << source << " " << w << "x" << h);
      EXPECT_EQ(edits, 0);
      for (juce::Component* child : section.getChildren()) {
        if (!child->isVisible() || child->getBounds().isEmpty()) continue;
        EXPECT_TRUE(section.getLocalBounds().contains(child->getBounds()))
            << child->getBounds().toString();
      }
      if (w > 0 && h > 0) {
        const juce::Image image = paint_probe::PaintInto(
            [&section](juce::Graphics& g) { section.paintEntireComponent(g, true); }, w, h);
        EXPECT_EQ(image.getWidth(), w);
      }
      // Presses and drags anywhere over the editor, edges and beyond included.
      VisualEditor& editor = section.editor;
      std::uniform_real_distribution<float> x(-20.0f,
                                              static_cast<float>(editor.getWidth()) + 20.0f);
      std::uniform_real_distribution<float> y(-20.0f,
                                              static_cast<float>(editor.getHeight()) + 20.0f);
      for (int gesture = 0; gesture < 4; ++gesture) {
        const juce::Point<float> from{x(random), y(random)};
        const juce::Point<float> to{x(random), y(random)};
        control_test::DragFromTo(editor, from, to);
        EXPECT_FALSE(editor.dragging);
      }
      section.SetPatch(patch, source);
      reported += edits;
      edits = 0;
    }
  }
  EXPECT_TRUE(finite);
  // The gestures did reach the plots: the sweep is not only presses outside.
  EXPECT_GT(reported, 20);
}

}  // namespace
}  // namespace vantorel::desktop
