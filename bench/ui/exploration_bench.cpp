// What a frame of the design launchpad costs at the largest editor size with a full history of
// 128 variations: the first frame, which builds every cached wave, and the frames after it,
// which reuse them and only draw the live tail of the current variation.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "desktop/design/design_graph.h"
#include "desktop/design/design_launchpad.h"
#include "desktop/design/woven_canvas.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/text_stamps.h"
#include "dsp/control_access.h"

namespace {

using vantorel::desktop::DesignHistory;

DesignHistory FullHistory() {
  DesignHistory history;
  const vantorel::dsp::Patch start;
  history.Reset("root", vantorel::desktop::design::Preview(start));
  for (int i = 1; history.nodes.size() < vantorel::desktop::kDesignMaxNodes; ++i) {
    vantorel::dsp::Patch patch = start;
    const auto cutoff = static_cast<vantorel::dsp::ControlId>(89);
    vantorel::dsp::WriteControlUnchecked(
        patch, cutoff, vantorel::dsp::ControlFromNormalized(cutoff, 0.2f + 0.05f * (i % 12)));
    if (i % 9 == 0) history.current = history.nodes[static_cast<std::size_t>(i / 2)].id;
    std::string state("state");
    state.append(std::to_string(i));
    history.Append(state, "Variation", vantorel::desktop::design::Preview(patch), i % 4 == 0);
  }
  return history;
}

// A launchpad at the largest editor size showing the full history fitted, after its first
// frame.
struct FittedLaunchpad {
  FittedLaunchpad() {
    launchpad.setBounds(0, 0, 2400, 1600);
    launchpad.SetHistory(history);
    launchpad.FitButton().onClick();
    Paint();
    launchpad.Canvas().SettlePictures();
    Paint();
  }
  void Paint() {
    juce::Graphics g(frame);
    launchpad.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
  // The zoom buttons as a musician presses them: three steps in, three steps out, again.
  void ZoomStep() {
    juce::Button& button = step_++ % 6 < 3 ? static_cast<juce::Button&>(launchpad.ZoomInButton())
                                           : static_cast<juce::Button&>(launchpad.ZoomOutButton());
    button.onClick();
  }

  DesignHistory history = FullHistory();
  vantorel::desktop::DesignLaunchpad launchpad;
  juce::Image frame{juce::Image::ARGB, 2400, 1600, true};

 private:
  int step_ = 0;
};

void BM_DesignLaunchpadFrame128Nodes(benchmark::State& state) {
  FittedLaunchpad pad;
  for (auto _ : state) pad.Paint();
  state.counters["nodes"] = static_cast<double>(pad.history.nodes.size());
}
BENCHMARK(BM_DesignLaunchpadFrame128Nodes)->Unit(benchmark::kMillisecond);

// A frame while panning a zoomed-in view: every movement rebuilds the waves, but only the
// visible ones are painted. The view has been shown before the pan starts, as on screen: its
// housing is painted once when it first shows, not while panning.
void BM_DesignLaunchpadFrameWhilePanningZoomed128Nodes(benchmark::State& state) {
  DesignHistory history = FullHistory();
  vantorel::desktop::DesignLaunchpad launchpad;
  launchpad.setBounds(0, 0, 2400, 1600);
  launchpad.SetHistory(history);
  for (int i = 0; i < 5; ++i) launchpad.ZoomInButton().onClick();
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    launchpad.paintEntireComponent(first, true);
  }
  float pan = 0.0f;
  for (auto _ : state) {
    pan = pan >= 1.0f ? 0.0f : pan + 0.01f;
    launchpad.Canvas().SetView(launchpad.Zoom(), pan, 0.5f);
    juce::Graphics g(frame);
    launchpad.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_DesignLaunchpadFrameWhilePanningZoomed128Nodes)->Unit(benchmark::kMillisecond);

// The frame right after a zoom step, the one the musician sees at the press: every wave has a
// new shape, rendered behind it while the frame shows their drafts.
void BM_DesignLaunchpadFrameAfterViewChange128Nodes(benchmark::State& state) {
  FittedLaunchpad pad;
  for (auto _ : state) {
    pad.ZoomStep();
    pad.Paint();
  }
  state.counters["nodes"] = static_cast<double>(pad.history.nodes.size());
}
BENCHMARK(BM_DesignLaunchpadFrameAfterViewChange128Nodes)->Unit(benchmark::kMillisecond);

// The frame that shows a zoom step's finished waves, and (as a counter) how long after the press
// they are all rendered.
void BM_DesignLaunchpadFrameWhenZoomedWavesArrive128Nodes(benchmark::State& state) {
  FittedLaunchpad pad;
  double waited = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const double pressed = juce::Time::getMillisecondCounterHiRes();
    pad.ZoomStep();
    pad.Paint();
    pad.launchpad.Canvas().SettlePictures();
    waited += juce::Time::getMillisecondCounterHiRes() - pressed;
    state.ResumeTiming();
    pad.Paint();
  }
  state.counters["finished_after_ms"] =
      waited / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_DesignLaunchpadFrameWhenZoomedWavesArrive128Nodes)->Unit(benchmark::kMillisecond);

// What the launchpad's message thread spends on the texts of the still picture it hands its
// worker (ruler numbers, names and sources of the variations shown), set into stamps, with the
// picture traced rather than painted: at the largest size, fitted and zoomed in two steps.
void BM_DesignLaunchpadWorkerStillTexts128Nodes(benchmark::State& state) {
  FittedLaunchpad pad;
  for (int step = 0; step < state.range(0); ++step) {
    pad.ZoomStep();
    pad.Paint();
    pad.launchpad.Canvas().SettlePictures();
  }
  for (auto _ : state) {
    vantorel::desktop::visual_v2::TracingGraphicsContext traced({0, 0, 2400, 1600});
    juce::Graphics g(traced);
    pad.launchpad.Canvas().PaintWorkerStill(g);
    benchmark::DoNotOptimize(traced.ShapeCalls());
  }
}
BENCHMARK(BM_DesignLaunchpadWorkerStillTexts128Nodes)
    ->ArgName("zoom_steps")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One cached edge between two generations, painted as every frame paints it.
void BM_DesignWaveGeometryPaint(benchmark::State& state) {
  vantorel::desktop::design::WaveGeometry geometry;
  geometry.Build({100.0f, 300.0f}, {280.0f, 200.0f},
                 vantorel::desktop::design::Preview(vantorel::dsp::Patch{}), 25.0f,
                 state.range(0) != 0);
  juce::Image frame(juce::Image::ARGB, 400, 400, true);
  juce::Graphics g(frame);
  for (auto _ : state) geometry.Paint(g, juce::Colour(0xff2597ff), 1.0f);
}
BENCHMARK(BM_DesignWaveGeometryPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The pieces of a launchpad frame on their own: the canvas and the mini map.
void BM_DesignPiecesFrame128Nodes(benchmark::State& state) {
  DesignHistory history = FullHistory();
  vantorel::desktop::DesignLaunchpad launchpad;
  launchpad.setBounds(0, 0, 2400, 1600);
  launchpad.SetHistory(history);
  launchpad.FitButton().onClick();
  juce::Component& piece = state.range(0) == 0 ? static_cast<juce::Component&>(launchpad.Canvas())
                                               : static_cast<juce::Component&>(launchpad.MiniMap());
  juce::Image frame(juce::Image::ARGB, piece.getWidth(), piece.getHeight(), true);
  for (auto _ : state) {
    juce::Graphics g(frame);
    piece.paintEntireComponent(g, true);
  }
}
BENCHMARK(BM_DesignPiecesFrame128Nodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The woven canvas at the largest editor size over a hybrid of three sources, in design mode.
// Returns the patch it shows.
vantorel::dsp::Patch ShowThreeSourceHybrid(vantorel::desktop::WovenCanvas& canvas) {
  vantorel::dsp::Patch patch;
  patch.architecture = vantorel::dsp::Architecture::Hybrid;
  for (std::size_t s : {0u, 1u, 2u})
    vantorel::dsp::WriteControlUnchecked(patch, vantorel::desktop::woven::WeightControl(s), 0.6f);
  canvas.setBounds(0, 0, 2400, 1600);
  canvas.SetPatch(patch, 1, true);
  return patch;
}

// A frame of the woven canvas at the largest editor size over a hybrid of three sources, after
// the first frame filled its material caches.
void BM_WovenCanvasFrame(benchmark::State& state) {
  vantorel::desktop::WovenCanvas canvas;
  ShowThreeSourceHybrid(canvas);
  canvas.SetReducedVisuals(state.range(0) != 0);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    canvas.paintEntireComponent(first, true);
  }
  for (auto _ : state) {
    juce::Graphics g(frame);
    canvas.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_WovenCanvasFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the frame that asks the worker for the exact picture spends on its texts: the copy of the
// scene with every text of the still frame set into stamps on the message thread (the worker
// makes no font), at the largest size with a grip armed (explanation and map button shown).
void BM_WovenCanvasWorkerTexts(benchmark::State& state) {
  vantorel::desktop::WovenCanvas canvas;
  ShowThreeSourceHybrid(canvas);
  canvas.armedHandle = 1;
  std::size_t stamps = 0;
  for (auto _ : state) {
    const vantorel::desktop::WovenScene scene = canvas.WorkerScene(1.0f);
    stamps = scene.textPen.StampCount();
    benchmark::DoNotOptimize(stamps);
  }
  state.counters["stamps"] = static_cast<double>(stamps);
}
BENCHMARK(BM_WovenCanvasWorkerTexts)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Frames of the woven canvas whose picture changes every frame: while sound plays (the surface
// sways with the scope) and while a grip is dragged (the surface leans with the drag).
void BM_WovenCanvasMovingFrame(benchmark::State& state) {
  const bool dragging = state.range(0) == 1;
  vantorel::desktop::WovenCanvas canvas;
  // As on screen: drafts are painted small by the canvas's worker while frames scale them up.
  canvas.SetExactRendering(vantorel::desktop::WovenCanvas::ExactRendering::kBackground);
  ShowThreeSourceHybrid(canvas);
  canvas.SetReducedVisuals(state.range(1) != 0);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    canvas.paintEntireComponent(first, true);
  }
  // The still picture is exact before anything moves.
  while (canvas.AwaitingExactPicture() && !canvas.CollectExactPicture())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    juce::Graphics exact(frame);
    canvas.paintEntireComponent(exact, true);
  }
  if (dragging) {
    canvas.activeHandle = 1;
    canvas.moved = true;
  } else {
    canvas.scopePeak = 0.4f;
  }
  float step = 0.0f;
  for (auto _ : state) {
    step += 0.001f;
    if (dragging) canvas.dragTotal = {step, -0.5f * step};
    juce::Graphics g(frame);
    canvas.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
  // The share of the canvas a drag frame scales up from its draft.
  double drafted = 0.0;
  for (const juce::Rectangle<int>& tile : canvas.Draft().Tiles())
    drafted += static_cast<double>(tile.getWidth()) * tile.getHeight();
  state.counters["drafted_share"] = drafted / (2400.0 * 1600.0);
}
BENCHMARK(BM_WovenCanvasMovingFrame)
    ->ArgNames({"drag", "reduced"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A frame of the woven canvas right after a patch change from elsewhere, at the largest editor
// size, as the user sees it on screen: during a run of changes (a knob dragged on the board,
// automation) the material is a draft; after a change on its own (arg 1: the pause has passed
// before each change) a worker renders the exact material and the frame shows the draft until it
// arrives (BM_WovenCanvasExactPictureArrives measures that).
void BM_WovenCanvasPatchChangeFrame(benchmark::State& state) {
  const bool alone = state.range(0) == 1;
  vantorel::desktop::WovenCanvas canvas;
  canvas.SetExactRendering(vantorel::desktop::WovenCanvas::ExactRendering::kBackground);
  canvas.setVisible(true);
  vantorel::dsp::Patch patch = ShowThreeSourceHybrid(canvas);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    canvas.paintEntireComponent(first, true);
  }
  const auto body =
      static_cast<vantorel::dsp::ControlId>(vantorel::desktop::performance::kAmpStarts[1] + 2);
  float level = 0.3f;
  int awaiting = 0;
  for (auto _ : state) {
    if (alone) canvas.SettleChanges();
    level = level > 0.9f ? 0.3f : level + 0.001f;
    vantorel::dsp::WriteControlUnchecked(patch, body,
                                         vantorel::dsp::ControlFromNormalized(body, level));
    canvas.SetPatch(patch, 1, true);
    juce::Graphics g(frame);
    canvas.paintEntireComponent(g, true);
    awaiting += canvas.AwaitingExactPicture() ? 1 : 0;
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
  state.counters["drafted"] = canvas.DraftingChanges() ? 1.0 : 0.0;
  state.counters["awaiting_worker"] =
      static_cast<double>(awaiting) /
      static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_WovenCanvasPatchChangeFrame)
    ->ArgName("alone")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A sound loaded on the Perform screen at the largest size, as far as the exact picture: the
// frame that draws the worker's exact material once it arrives (timed), after the draft frame and
// the wait for the worker (not timed; the wait is the counter worker_ms). The counter
// exact_largest_difference is the largest difference of any channel between the last arrived
// frame and the same picture painted at once, off screen: at most 2 levels, where the worker's
// texts (stamps set on the message thread) round a glyph's edge coverage once more.
void BM_WovenCanvasExactPictureArrives(benchmark::State& state) {
  using vantorel::desktop::WovenCanvas;
  WovenCanvas canvas;
  canvas.SetExactRendering(WovenCanvas::ExactRendering::kBackground);
  vantorel::dsp::Patch patch = ShowThreeSourceHybrid(canvas);
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  const auto body =
      static_cast<vantorel::dsp::ControlId>(vantorel::desktop::performance::kAmpStarts[1] + 2);
  float level = 0.3f;
  double waited = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    level = level > 0.9f ? 0.3f : level + 0.05f;
    vantorel::dsp::WriteControlUnchecked(patch, body,
                                         vantorel::dsp::ControlFromNormalized(body, level));
    canvas.SetPatch(patch, 1, true);
    {
      juce::Graphics draft(frame);
      canvas.paintEntireComponent(draft, true);
    }
    const double asked = juce::Time::getMillisecondCounterHiRes();
    while (!canvas.CollectExactPicture())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    waited += juce::Time::getMillisecondCounterHiRes() - asked;
    frame.clear(frame.getBounds());
    state.ResumeTiming();
    juce::Graphics g(frame);
    canvas.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
  state.counters["worker_ms"] =
      waited / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  WovenCanvas reference;
  ShowThreeSourceHybrid(reference);
  reference.SetExactRendering(WovenCanvas::ExactRendering::kAtOnce);
  reference.SetPatch(patch, 1, true);
  juce::Image atOnce(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics g(atOnce);
    reference.paintEntireComponent(g, true);
  }
  int largest = 0;
  for (int y = 0; y < 1600; ++y)
    for (int x = 0; x < 2400; ++x) {
      const juce::PixelARGB p = frame.getPixelAt(x, y).getPixelARGB();
      const juce::PixelARGB q = atOnce.getPixelAt(x, y).getPixelARGB();
      largest = std::max({largest, std::abs(p.getAlpha() - q.getAlpha()),
                          std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                          std::abs(p.getBlue() - q.getBlue())});
    }
  state.counters["exact_largest_difference"] = largest;
}
BENCHMARK(BM_WovenCanvasExactPictureArrives)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

namespace {

// What the window repaints while sound plays and nothing else moves: the canvas asks only for
// the strip its glows can reach (the frames above paint the whole canvas, as the first live
// frame does).
void BM_WovenCanvasLiveRepaint(benchmark::State& state) {
  vantorel::desktop::WovenCanvas canvas;
  ShowThreeSourceHybrid(canvas);
  canvas.SetReducedVisuals(state.range(0) != 0);
  canvas.scopePeak = 0.4f;
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    canvas.paintEntireComponent(first, true);
  }
  const juce::Rectangle<int> dirty = canvas.LiveArea();
  for (auto _ : state) {
    juce::Graphics g(frame);
    g.reduceClipRegion(dirty);
    canvas.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
  state.counters["dirty_share"] =
      static_cast<double>(dirty.getWidth()) * dirty.getHeight() / (2400.0 * 1600.0);
}
BENCHMARK(BM_WovenCanvasLiveRepaint)
    ->ArgName("reduced")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// What a pan repaints: the canvas (opaque, so nothing behind it) and the mini map; the
// launchpad's own housing stays on screen.
void BM_DesignLaunchpadPanRepaint128Nodes(benchmark::State& state) {
  DesignHistory history = FullHistory();
  vantorel::desktop::DesignLaunchpad launchpad;
  launchpad.setBounds(0, 0, 2400, 1600);
  launchpad.SetHistory(history);
  for (int i = 0; i < 5; ++i) launchpad.ZoomInButton().onClick();
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    launchpad.paintEntireComponent(first, true);
  }
  float pan = 0.0f;
  for (auto _ : state) {
    pan = pan >= 1.0f ? 0.0f : pan + 0.01f;
    launchpad.Canvas().SetView(launchpad.Zoom(), pan, 0.5f);
    launchpad.MiniMap().SetView(launchpad.Canvas().VisibleFraction(), pan, 0.5f);
    for (juce::Component* view : {static_cast<juce::Component*>(&launchpad.Canvas()),
                                  static_cast<juce::Component*>(&launchpad.MiniMap())}) {
      juce::Graphics g(frame);
      g.reduceClipRegion(view->getBounds());
      launchpad.paintEntireComponent(g, true);
    }
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_DesignLaunchpadPanRepaint128Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// What a new scope repaints on the launchpad: the current variation's live tail, where it was
// and where it goes; the rest of the canvas stands.
void BM_DesignLaunchpadScopeRepaint128Nodes(benchmark::State& state) {
  DesignHistory history = FullHistory();
  vantorel::desktop::DesignLaunchpad launchpad;
  launchpad.setBounds(0, 0, 2400, 1600);
  launchpad.SetHistory(history);
  launchpad.FitButton().onClick();
  juce::Image frame(juce::Image::ARGB, 2400, 1600, true);
  {
    juce::Graphics first(frame);
    launchpad.paintEntireComponent(first, true);
  }
  vantorel::desktop::DesignSoundCanvas& canvas = launchpad.Canvas();
  std::vector<float> scope(256);
  float phase = 0.0f;
  juce::Rectangle<int> last = canvas.LiveTailArea().value_or(canvas.getLocalBounds());
  for (auto _ : state) {
    phase += 0.37f;
    for (std::size_t i = 0; i < scope.size(); ++i)
      scope[i] = 0.6f * std::sin(phase + 0.2f * static_cast<float>(i));
    canvas.SetScope(scope, scope);
    const juce::Rectangle<int> next = canvas.LiveTailArea().value_or(canvas.getLocalBounds());
    juce::Graphics g(frame);
    g.reduceClipRegion(last.getUnion(next) + canvas.getPosition());
    launchpad.paintEntireComponent(g, true);
    last = next;
    benchmark::DoNotOptimize(frame.getPixelAt(1200, 800));
  }
}
BENCHMARK(BM_DesignLaunchpadScopeRepaint128Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
