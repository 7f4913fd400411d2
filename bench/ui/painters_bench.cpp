// What each shared painter costs at the size a view typically paints it, into an image with the
// framework's software renderer. The material bodies are measured with their texture (and, for
// the plain body, the whole render) reused from the cache, as every repaint after the first is,
// and once rebuilding it on each paint for comparison.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/morph_painters.h"
#include "ui/material_geometry.h"

namespace vantorel {
namespace {

using desktop::visual_v2::VolumeCache;
using ui::material::Kind;

constexpr ui::SurfaceTheme kTheme = ui::SurfaceTheme::Graphite;

// A target image and a graphics context on it, made once per benchmark.
struct Canvas {
  juce::Image image{juce::Image::ARGB, 640, 400, true};
  juce::Graphics g{image};
};

ui::SourceMaterialState Source() {
  return {0.62f, 0.45f, 0.55f, 0.5f, 0.35f, 0.5f, -1, 0.0f, 0.0f};
}

void BM_Panel(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) desktop::visual::Panel(canvas.g, {10.0f, 10.0f, 300.0f, 160.0f}, {}, kTheme);
}
BENCHMARK(BM_Panel);

void BM_FillMetallicShell(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) desktop::visual::FillMetallicShell(canvas.g, {0.0f, 0.0f, 600.0f, 200.0f});
}
BENCHMARK(BM_FillMetallicShell);

void BM_DrawFoldedGrip(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state)
    desktop::visual::DrawFoldedGrip(canvas.g, {100.0f, 100.0f}, 14.0f, juce::Colour(0xff90b9dc),
                                    true, true);
}
BENCHMARK(BM_DrawFoldedGrip);

void BM_DrawDataRibbon(benchmark::State& state) {
  Canvas canvas;
  juce::Path curve;
  curve.startNewSubPath(20.0f, 150.0f);
  curve.quadraticTo(50.0f, 30.0f, 90.0f, 40.0f);
  curve.quadraticTo(140.0f, 100.0f, 200.0f, 100.0f);
  curve.lineTo(260.0f, 100.0f);
  curve.quadraticTo(290.0f, 150.0f, 320.0f, 150.0f);
  for (auto _ : state)
    desktop::visual::DrawDataRibbon(canvas.g, curve, {10.0f, 20.0f, 320.0f, 140.0f},
                                    juce::Colour(0xff76c2b1), 8.0f);
}
BENCHMARK(BM_DrawDataRibbon);

// A source material body of 280 x 150 (the source sculpture's size) with its texture reused.
void BM_PaintVolumetricMaterial(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::vector<ui::Point> outline = ui::SourceMaterial(ui::SourceKind::kFm, Source(), 120);
  Canvas canvas;
  VolumeCache cache;
  for (auto _ : state)
    desktop::visual_v2::PaintVolumetricMaterial(canvas.g, outline, {20.0f, 20.0f, 280.0f, 150.0f},
                                                kTheme, kind, 0.6f, 0.4f, cache, true, false, 1.0f,
                                                false);
}
BENCHMARK(BM_PaintVolumetricMaterial)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The same body when nothing is kept: the texture (and the plain render) rebuilt on every paint.
void BM_PaintVolumetricMaterialRebuilt(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::vector<ui::Point> outline = ui::SourceMaterial(ui::SourceKind::kFm, Source(), 120);
  Canvas canvas;
  for (auto _ : state) {
    VolumeCache cache;
    desktop::visual_v2::PaintVolumetricMaterial(canvas.g, outline, {20.0f, 20.0f, 280.0f, 150.0f},
                                                kTheme, kind, 0.6f, 0.4f, cache, true, false, 1.0f,
                                                false);
  }
}
BENCHMARK(BM_PaintVolumetricMaterialRebuilt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The woven surface across a large canvas (600 x 300), whole render reused.
void BM_PaintVolumetricMaterialWovenLarge(benchmark::State& state) {
  const std::vector<ui::Point> outline = ui::SoundSurfaceBody({}, 160);
  Canvas canvas;
  VolumeCache cache;
  for (auto _ : state)
    desktop::visual_v2::PaintVolumetricMaterial(canvas.g, outline, {20.0f, 50.0f, 600.0f, 300.0f},
                                                kTheme, Kind::kPlain, 0.3f, 0.5f, cache, true,
                                                false, 1.0f, false);
}
BENCHMARK(BM_PaintVolumetricMaterialWovenLarge)->Unit(benchmark::kMicrosecond);

// An elastic control's body at a rack knob's size (96 x 64), texture reused.
void BM_PaintSculptedObject(benchmark::State& state) {
  const std::vector<ui::Point> outline =
      ui::ElasticShape(ui::ElasticRole::kCutoff, {0.6f, 1.0f, 0.0f, 0.0f, 0.0f, false}, 48);
  Canvas canvas;
  VolumeCache cache;
  for (auto _ : state)
    desktop::visual_v2::PaintSculptedObject(canvas.g, outline, {20.0f, 20.0f, 96.0f, 64.0f}, kTheme,
                                            0.7f, true, cache, 0.6f);
}
BENCHMARK(BM_PaintSculptedObject)->Unit(benchmark::kMicrosecond);

void BM_PaintMaterialGrip(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state)
    desktop::visual_v2::PaintMaterialGrip(canvas.g, {100.0f, 100.0f}, 11.0f, kTheme, 1.0f, true,
                                          15.0f);
}
BENCHMARK(BM_PaintMaterialGrip);

void BM_PaintMorphRail(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state)
    desktop::visual_v2::PaintMorphRail(canvas.g, {40.0f, 60.0f, 240.0f, 30.0f}, 150.0f, true, true,
                                       true, false, kTheme);
}
BENCHMARK(BM_PaintMorphRail);

void BM_PaintMorphEndpoint(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state)
    desktop::visual_v2::PaintMorphEndpoint(canvas.g, {20.0f, 20.0f, 40.0f, 30.0f}, true, true,
                                           false, true, true, kTheme);
}
BENCHMARK(BM_PaintMorphEndpoint);

void BM_PaintLinearModulation(benchmark::State& state) {
  Canvas canvas;
  juce::Slider control;
  control.getProperties().set(desktop::visual_v2::kModAssignedProperty, true);
  control.getProperties().set(desktop::visual_v2::kModFeedbackAvailableProperty, true);
  control.getProperties().set(desktop::visual_v2::kModTargetProperty, 0.8);
  for (auto _ : state)
    desktop::visual_v2::PaintLinearModulation(canvas.g, control, {20.0f, 50.0f}, {220.0f, 50.0f},
                                              0.3f, false);
}
BENCHMARK(BM_PaintLinearModulation);

void BM_DrawSourceGlyph(benchmark::State& state) {
  Canvas canvas;
  const auto glyph = static_cast<desktop::visual_v2::SourceGlyph>(state.range(0));
  for (auto _ : state)
    desktop::visual_v2::DrawSourceGlyph(canvas.g, {20.0f, 20.0f, 28.0f, 20.0f}, glyph,
                                        juce::Colour(0xffe9b46c));
}
BENCHMARK(BM_DrawSourceGlyph)->DenseRange(0, 2);

// The outlines themselves, at the resolutions the views ask for.
void BM_ElasticShape(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ui::ElasticShape(ui::ElasticRole::kTone, {0.6f, 1.0f, 1.0f, 0.2f, 0.4f, true}, 48));
}
BENCHMARK(BM_ElasticShape);

void BM_SourceMaterial(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ui::SourceMaterial(ui::SourceKind::kAdditive, Source(), 120));
}
BENCHMARK(BM_SourceMaterial);

}  // namespace
}  // namespace vantorel
