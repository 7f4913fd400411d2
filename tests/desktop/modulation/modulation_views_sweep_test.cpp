// Every modulation view with random sanitised patches at sizes from nothing to the largest
// window: children stay inside, presenting a patch never reports an edit, nothing paints NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/modulation/expression_window.h"
#include "desktop/modulation/modulation_matrix.h"
#include "desktop/modulation/relative_macro_editor.h"
#include "desktop/synthetic_events.h"
#include "learn/patch_randomiser.h"

namespace vantorel::desktop {
namespace {

// Fails for each visible, non-empty child whose bounds leave the parent, naming the view, size, id
// and bounds.
void ExpectChildrenInside(juce::Component& parent, const char* what, int w, int h) {
  for (juce::Component* child : parent.getChildren()) {
    if (!child->isVisible() || child->getBounds().isEmpty()) continue;
    EXPECT_TRUE(parent.getLocalBounds().contains(child->getBounds()))
        << what << " " << w << "x" << h << " " << child->getComponentID() << " "
        << child->getBounds().toString();
  }
}

void Paint(juce::Component& component) {
  // A juce::Image needs positive dimensions, so zero-sized components are not painted.
  if (component.getWidth() <= 0 || component.getHeight() <= 0) return;
  juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
  juce::Graphics g(image);
  component.paintEntireComponent(g, true);
}

TEST(ModulationViewsSweep, RandomPatchesAndSizesStayInsideAndReportNoEdits) {
  juce::ScopedJuceInitialiser_GUI juce;
  const juce::File preferences = juce::File::createTempFile("vantorel-modulation-sweep");
  // Preferences are pointed at a temporary file for the test's scope.
  const ScopedPreferencesDirectoryOverride override(preferences);
  const learn::PatchRandomizer randomizer;
  // A fixed seed makes the patches the same on every run.
  std::mt19937_64 random(7);
  ModulationMatrix matrix;
  ExpressionWindow window;
  int edits = 0;
  // Every edit callback of both views adds to one counter, which must stay zero.
  matrix.onPatchEdit = [&edits](const dsp::Patch&) { ++edits; };
  matrix.onLabelledEdit = [&edits](const dsp::Patch&, const juce::String&) { ++edits; };
  window.onApply = [&edits](const std::string&) { ++edits; };

  const int sizes[] = {0, 37, 150, 420, 790, 1280, 2400};
  for (int round = 0; round < 6; ++round) {
    // Rounds cycle through architectures 0, 1, 2 and 4.
    const dsp::Patch patch = randomizer.Generate(
        random(), static_cast<dsp::Architecture>(std::array<int, 4>{0, 1, 2, 4}[round % 4]));
    matrix.SetPatch(patch);
    // Rounds 2 and 5 use compact mode.
    matrix.SetCompact(round % 3 == 2);
    window.Open(patch, static_cast<dsp::ControlId>(9 + round), nullptr, -1);
    window.ObservePatch(patch);
    for (int w : sizes) {
      // The height is another entry of sizes, offset by width and round, so each round pairs
      // widths with different heights.
      const int h = sizes[(static_cast<std::size_t>(w) + static_cast<std::size_t>(round)) % 7];
      matrix.setSize(w, h);
      window.setSize(w, h);
      ExpectChildrenInside(matrix, "matrix", w, h);
      ExpectChildrenInside(window, "expression window", w, h);
      Paint(matrix);
      Paint(window);
    }
    // The expression window's curve samples must all be finite.
    for (const float s : window.Curve().samples) EXPECT_TRUE(std::isfinite(s));
    RelativeMacroEditor editor(patch, patch.macro[0], false, nullptr);
    ExpectChildrenInside(editor, "macro editor", editor.getWidth(), editor.getHeight());
    Paint(editor);
  }
  // Pending messages are delivered so that an edit posted asynchronously is also counted.
  synthetic::DeliverPendingMessages();
  EXPECT_EQ(edits, 0);
}

}  // namespace
}  // namespace vantorel::desktop
