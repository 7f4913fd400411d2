// The colours the instrument's design names for a view's surfaces are the colours it paints:
// each view is painted off screen in each dark theme and a pixel of that surface, where nothing
// covers it, is read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/paint_probe.h"
#include "desktop/harmony/rhythm_editor.h"
#include "desktop/panels/additive_spectrum_control.h"
#include "desktop/panels/routing_deck.h"
#include "desktop/panels/source_mixer_panel.h"
#include "desktop/panels/wavetable_control.h"
#include "desktop/workspace/performance_workspace.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/rhythm_rules.h"

namespace vantorel::desktop {
namespace {

// The colours as the design names them, on graphite and on obsidian.
struct Stated {
  juce::uint32 graphite;
  juce::uint32 obsidian;
};
constexpr Stated kCardColour{0xff11171b, 0xff090d10};   // the theme's card and panel fill
constexpr Stated kPlateColour{0xff0c1114, 0xff05080a};  // the plate under a drawn wave
constexpr Stated kStepBarColour{0xffd2dce1, 0xffd2dce1};

// A pixel of the view and the colour the stated colour gives there.
struct Reading {
  juce::Point<int> at;
  juce::Colour painted;
  juce::Colour expected;
};

// The component and its children over opaque black, as a frame would show them.
juce::Image Snapshot(juce::Component& component) {
  juce::Image image(juce::Image::ARGB, std::max(component.getWidth(), 1),
                    std::max(component.getHeight(), 1), true);
  juce::Graphics g(image);
  g.fillAll(juce::Colours::black);
  component.paintEntireComponent(g, true);
  return image;
}

dsp::Patch Sanitized(dsp::Patch patch) {
  dsp::SanitizePatch(patch);
  return patch;
}

std::unique_ptr<PerformanceWorkspace> PlayingSurface() {
  auto workspace = std::make_unique<PerformanceWorkspace>();
  workspace->setSize(1400, 900);
  workspace->SetPatch(Sanitized({}));
  return workspace;
}

// The glass behind the woven canvas, 3 above the canvas, where only the metal lies beneath.
std::vector<Reading> WorkspaceGlass(juce::Colour stated) {
  auto workspace = PlayingSurface();
  const juce::Rectangle<int> surface = workspace->PlayingSurfaceBounds();
  EXPECT_FALSE(surface.isEmpty());
  const juce::Point<int> at(surface.getCentreX(), surface.getY() - 3);
  const juce::Image metal = paint_probe::PaintInto(
      [&](juce::Graphics& g) {
        visual::FillMetallicShell(g, workspace->getLocalBounds().toFloat());
      },
      workspace->getWidth(), workspace->getHeight());
  return {{at, Snapshot(*workspace).getPixelAt(at.x, at.y),
           metal.getPixelAt(at.x, at.y).overlaidWith(stated.withAlpha(0.78f))}};
}

// The mixer disclosure under the pointer, between its texts.
std::vector<Reading> MixerDisclosure(juce::Colour stated) {
  auto workspace = PlayingSurface();
  auto& disclosure = workspace->mixDisclosure;
  disclosure.setState(juce::Button::buttonOver);
  const juce::Point<int> at(disclosure.getWidth() - 90, disclosure.getHeight() / 2);
  return {{at, Snapshot(disclosure).getPixelAt(at.x, at.y),
           juce::Colours::black.overlaidWith(stated.withAlpha(0.65f))}};
}

// An unselected route row, left of its texts, over the deck's own panel.
std::vector<Reading> RouteRow(juce::Colour stated) {
  RoutingDeck empty;
  empty.setSize(600, 500);
  const juce::Image beneath = Snapshot(empty);
  dsp::Patch patch = Sanitized({});
  auto& route = patch.route.engine[0];
  route.enabled = true;
  route.source = dsp::EngineSignalSource::AmpEnvelope;
  route.target = dsp::EngineRouteTarget::Control;
  route.control = dsp::ControlId{9};
  route.amount = 0.5f;
  RoutingDeck deck;
  deck.setSize(600, 500);
  deck.SetPatch(patch);
  const juce::Point<int> at(deck.ListArea().getX() + 5, deck.ListArea().getY() + 30);
  return {{at, Snapshot(deck).getPixelAt(at.x, at.y),
           beneath.getPixelAt(at.x, at.y).overlaidWith(stated.withAlpha(0.76f))}};
}

// A source strip's card, down its middle. A tenth of the panel colour weighs less than one level
// in any one pixel, so every pixel of the column is compared with the card painted from the
// stated colour: a gradient from the surface at alpha 0.25 to the panel colour at alpha 0.1.
std::vector<Reading> StripCard(juce::Colour stated) {
  SourceMixerPanel panel("", false);
  panel.setSize(1000, 520);
  SourceMixerPanel::Strip& strip = *panel.StripFor(0);
  const int w = strip.getWidth();
  const int h = strip.getHeight();
  const juce::Image painted =
      paint_probe::PaintInto([&](juce::Graphics& g) { strip.PaintCard(g); }, w, h);
  const juce::Rectangle<float> card(0.5f, 0.5f, static_cast<float>(w) - 1.0f,
                                    static_cast<float>(h) - 1.0f);
  const juce::Image expected = paint_probe::PaintInto(
      [&](juce::Graphics& g) {
        g.setGradientFill(juce::ColourGradient(
            PaletteColour(ui::PaletteRole::Surface).withAlpha(0.25f), card.getX(), card.getY(),
            stated.withAlpha(0.1f), card.getX(), card.getBottom(), false));
        g.fillRoundedRectangle(card, 8.0f);
      },
      w, h);
  std::vector<Reading> column;
  for (int y = 3; y < h - 3; ++y)  // inside the border
    column.push_back({{w / 2, y}, painted.getPixelAt(w / 2, y), expected.getPixelAt(w / 2, y)});
  return column;
}

// The additive control's wave preview, left of the wave.
std::vector<Reading> WavePreview(juce::Colour stated) {
  AdditiveSpectrumControl control;
  control.setSize(520, 360);
  EXPECT_TRUE(control.preview.isVisible());
  const juce::Point<int> at(4, control.preview.getHeight() / 2);
  return {{at, Snapshot(control.preview).getPixelAt(at.x, at.y), stated}};
}

// The wavetable's graph, above the highest the wave reaches and away from the position mark.
std::vector<Reading> WavetableGraph(juce::Colour stated) {
  WavetableControl control;
  control.setSize(420, 260);
  dsp::Patch patch = Sanitized({});
  dsp::WriteControlUnchecked(patch, dsp::ControlId{203}, 0.0f);
  control.SetPatch(patch);
  const juce::Point<int> at(juce::roundToInt(control.graph_.getCentreX()),
                            juce::roundToInt(control.graph_.getY()) + 3);
  return {{at, Snapshot(control).getPixelAt(at.x, at.y), stated}};
}

// The middle of a full, playing step bar: halfway along its gradient from the base colour
// brightened by 0.3 to the base colour darkened by 0.55.
std::vector<Reading> StepBar(juce::Colour stated) {
  dsp::Patch patch;
  dsp::AddRhythmModule(patch.rhythm, true);
  patch.rhythm.modules[0].step[0] = {true, 1.0f};
  RhythmEditor editor;
  editor.setSize(900, 640);
  editor.SetPatch(Sanitized(patch));
  editor.Select(0);
  auto& grid = *editor.stepGrid;
  const float column = static_cast<float>(grid.getWidth()) / 16.0f;
  const juce::Point<int> at(
      juce::roundToInt(4.0f + (column - 8.0f) / 2.0f),
      juce::roundToInt(6.0f + static_cast<float>(grid.getHeight() - 40) / 2.0f));
  const juce::ColourGradient bar(stated.brighter(0.3f), 0.0f, 0.0f, stated.darker(0.55f), 1.0f,
                                 1.0f, false);
  return {{at, Snapshot(grid).getPixelAt(at.x, at.y), bar.getColourAtPosition(0.5)}};
}

TEST(ViewColours, EachViewPaintsTheColourItsDesignNamesInEachDarkTheme) {
  juce::ScopedJuceInitialiser_GUI gui;
  paint_probe::ScopedThemeChanges themes;
  struct Case {
    const char* name;
    Stated stated;
    std::function<std::vector<Reading>(juce::Colour)> read;
    int tolerance;  // levels per channel
  };
  const Case cases[] = {
      {"playing surface glass", kCardColour, WorkspaceGlass, 2},
      {"mixer disclosure", kCardColour, MixerDisclosure, 2},
      {"unselected route row", kCardColour, RouteRow, 2},
      {"source strip card", kCardColour, StripCard, 0},
      {"wave preview", kPlateColour, WavePreview, 0},
      {"wavetable graph", kPlateColour, WavetableGraph, 0},
      {"step bar", kStepBarColour, StepBar, 3},
  };
  for (const ui::SurfaceTheme theme : ui::kChoosableSurfaceThemes) {
    visual_v2::SetActiveTheme(theme);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " on " << visual_v2::ThemeName(theme));
      const juce::Colour stated(theme == ui::SurfaceTheme::Obsidian ? c.stated.obsidian
                                                                    : c.stated.graphite);
      const std::vector<Reading> readings = c.read(stated);
      ASSERT_FALSE(readings.empty());
      const auto painted = [&]() -> testing::AssertionResult {
        for (const Reading& r : readings)
          if (!paint_probe::NearColour(r.painted, r.expected, c.tolerance))
            return testing::AssertionFailure()
                   << "at " << r.at.toString() << ": painted " << r.painted.toDisplayString(true)
                   << ", expected " << r.expected.toDisplayString(true);
        return testing::AssertionSuccess();
      };
      EXPECT_TRUE(painted());
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
