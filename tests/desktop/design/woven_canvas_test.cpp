#include "desktop/design/woven_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/foundation/paint_probe.h"
#include "desktop/foundation/text_stamps.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

using synthetic::MouseAt;
using woven::Handle;

constexpr dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

float Normalised(const dsp::Patch& patch, int id) {
  return dsp::ControlToNormalized(Id(id), dsp::ReadControl(patch, Id(id)));
}

dsp::Patch Hybrid(std::initializer_list<std::size_t> sources) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  for (std::size_t s : dsp::kActiveSourceIndices)
    dsp::WriteControlUnchecked(patch, woven::WeightControl(s), 0.0f);
  for (std::size_t s : sources) dsp::WriteControlUnchecked(patch, woven::WeightControl(s), 0.6f);
  for (std::size_t s : dsp::kActiveSourceIndices)
    for (int k : {0, 2, 3})
      dsp::WriteControlUnchecked(
          patch, Id(performance::kAmpStarts[s] + k),
          dsp::ControlFromNormalized(Id(performance::kAmpStarts[s] + k), 0.5f));
  return patch;
}

struct WovenFixture : ::testing::Test {
  WovenFixture() {
    canvas.setBounds(0, 0, 1000, 520);
    canvas.SetPatch(Hybrid({0, 1, 2}), 0, false);
    canvas.onPatchChange = [this](const dsp::Patch& p) { changed = p; };
    canvas.onGesture = [this](bool open) { gestures.push_back(open); };
    canvas.onShowArea = [this](int area) { areas.push_back(area); };
    canvas.onSelectSource = [this](std::size_t s) { selectedSources.push_back(s); };
    canvas.onMapToMacro = [this](Handle h) { mapped = h; };
  }
  juce::MouseEvent At(juce::Point<float> p,
                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) {
    return MouseAt(canvas, p, mods);
  }

  WovenCanvas canvas;
  std::optional<dsp::Patch> changed;
  std::vector<bool> gestures;
  std::vector<int> areas;
  std::vector<std::size_t> selectedSources;
  std::optional<Handle> mapped;
};

TEST_F(WovenFixture, LayoutIsCompactOnlyOutsideDesignBelow260) {
  canvas.setSize(1000, 259);
  EXPECT_TRUE(canvas.Compact());
  EXPECT_EQ(canvas.Field().getY(), 34.0f);
  EXPECT_EQ(canvas.Source(0).getY(), 18.0f);
  canvas.SetPatch(canvas.patch, 0, true);
  EXPECT_FALSE(canvas.Compact());
  EXPECT_EQ(canvas.Field().getY(), 51.0f);
  EXPECT_EQ(canvas.Source(0).getY(), 62.0f);
  const float slot = std::min((259.0f - 62.0f - 44.0f) * 0.25f, 52.0f);
  EXPECT_EQ(canvas.Source(4).getY(), 62.0f + 3.0f * slot);
  EXPECT_EQ(canvas.selectButtons[4].getComponentID(), "weave-select-4");
  EXPECT_EQ(canvas.selectButtons[4].getButtonText(), "WAVETABLE");
  EXPECT_EQ(canvas.openButtons[1].getComponentID(), "weave-open-1");
  EXPECT_EQ(canvas.openButtons[4].getComponentID(), "weave-add-4");
  EXPECT_EQ(canvas.openButtons[4].getButtonText(), "Add WAVETABLE");
}

TEST_F(WovenFixture, DraggingAGripShapesThePatchPastTheThreshold) {
  const juce::Point<float> grip = canvas.Handle(Handle::Attack);
  ASSERT_EQ(canvas.HitHandle(grip), static_cast<int>(Handle::Attack));
  canvas.mouseDown(At(grip));
  canvas.mouseDrag(At(grip.translated(2.0f, 0.0f)));
  EXPECT_FALSE(changed.has_value());
  EXPECT_TRUE(gestures.empty());
  canvas.mouseDrag(At(grip.translated(50.0f, 0.0f)));
  canvas.mouseDrag(At(grip.translated(100.0f, 0.0f)));
  EXPECT_EQ(gestures, std::vector<bool>{true});
  ASSERT_TRUE(changed.has_value());
  const float scale = std::max(0.5f * canvas.Field().getWidth(), 220.0f);
  EXPECT_NEAR(Normalised(*changed, 85), 0.5f + 100.0f / scale, 0.003f);
  // Only the selected source moves outside whole-sound mode.
  EXPECT_NEAR(Normalised(*changed, 96), 0.5f, 0.003f);
  canvas.mouseUp(At(grip.translated(100.0f, 0.0f), {}));
  EXPECT_EQ(gestures, (std::vector<bool>{true, false}));
  EXPECT_TRUE(areas.empty());
}

TEST_F(WovenFixture, OptionSlowsOnlyTheMovementMadeWhileHeld) {
  const juce::Point<float> grip = canvas.Handle(Handle::Tail);
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  const juce::ModifierKeys alt(juce::ModifierKeys::leftButtonModifier |
                               juce::ModifierKeys::altModifier);
  canvas.mouseDown(At(grip));
  canvas.mouseDrag(At(grip.translated(40.0f, 0.0f), left));
  canvas.mouseDrag(At(grip.translated(80.0f, 0.0f), alt));
  const float scale = std::max(0.5f * canvas.Field().getWidth(), 220.0f);
  EXPECT_NEAR(canvas.dragTotal.x, (40.0f + 0.2f * 40.0f) / scale, 1e-5f);
  canvas.mouseDrag(At(grip.translated(90.0f, 0.0f), left));
  EXPECT_NEAR(canvas.dragTotal.x, (50.0f + 0.2f * 40.0f) / scale, 1e-5f);
  ASSERT_TRUE(changed.has_value());
  EXPECT_NEAR(Normalised(*changed, 88), 0.5f + canvas.dragTotal.x, 0.003f);
}

TEST_F(WovenFixture, GripClicksShowTheirAreas) {
  struct Case {
    Handle handle;
    std::vector<int> areas;
  };
  for (const Case& c :
       {Case{Handle::Attack, {2}}, Case{Handle::Tail, {2}}, Case{Handle::Cutoff, {1}},
        Case{Handle::Sustain, {}}, Case{Handle::Width, {}}}) {
    areas.clear();
    const juce::Point<float> grip = canvas.Handle(c.handle);
    canvas.mouseDown(At(grip));
    canvas.mouseUp(At(grip, {}));
    EXPECT_EQ(areas, c.areas) << static_cast<int>(c.handle);
  }
  // Without an area handler the filter grip asks for the filter.
  canvas.onShowArea = nullptr;
  bool filter = false;
  canvas.onFilterClick = [&] { filter = true; };
  canvas.mouseDown(At(canvas.Handle(Handle::Cutoff)));
  canvas.mouseUp(At(canvas.Handle(Handle::Cutoff), {}));
  EXPECT_TRUE(filter);
}

// A context click (the right button, or any click with control held, on every platform) asks for
// the control's menu and changes nothing: no drag, no scope switch.
TEST_F(WovenFixture, AContextClickOpensTheMenuAndMovesNothing) {
  std::vector<dsp::ControlId> menus;
  canvas.onControlMenu = [&](dsp::ControlId control, juce::Component*) {
    menus.push_back(control);
  };
  const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier |
                                juce::ModifierKeys::ctrlModifier);
  const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
  for (const juce::ModifierKeys& mods : {ctrl, right}) {
    SCOPED_TRACE(mods.isCtrlDown() ? "ctrl-click" : "right click");
    menus.clear();
    changed.reset();
    const juce::Point<float> grip = canvas.Handle(Handle::Attack);
    canvas.mouseDown(At(grip, mods));
    canvas.mouseDrag(At(grip.translated(100.0f, 0.0f), mods));
    canvas.mouseUp(At(grip.translated(100.0f, 0.0f), mods));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], woven::GestureControl(canvas.patch, canvas.selectedSource,
                                              canvas.wholeSound, Handle::Attack));
    EXPECT_FALSE(changed.has_value());
    EXPECT_TRUE(gestures.empty());
    canvas.mouseDown(At(canvas.ScopeBounds(true).getCentre(), mods));
    EXPECT_FALSE(canvas.wholeSound);
  }
}

TEST_F(WovenFixture, SelectButtonsSwitchWholeSound) {
  std::vector<bool> modes;
  canvas.onWholeSoundChange = [&](bool whole) { modes.push_back(whole); };
  canvas.selectButtons[0].onClick();
  EXPECT_TRUE(canvas.wholeSound);
  EXPECT_FALSE(canvas.selectButtons[0].getToggleState());
  canvas.selectButtons[0].onClick();
  EXPECT_FALSE(canvas.wholeSound);
  EXPECT_EQ(modes, (std::vector<bool>{true, false}));
  EXPECT_EQ(selectedSources, std::vector<std::size_t>{0});
  EXPECT_TRUE(canvas.selectButtons[0].getToggleState());

  std::vector<std::size_t> added;
  canvas.onAddSource = [&](std::size_t s) { added.push_back(s); };
  canvas.selectButtons[4].onClick();
  canvas.openButtons[4].onClick();
  EXPECT_EQ(added, (std::vector<std::size_t>{4, 4}));

  // The toggle boxes at the top.
  canvas.mouseDown(At(canvas.ScopeBounds(true).getCentre()));
  EXPECT_TRUE(canvas.wholeSound);
  canvas.mouseDown(At(canvas.ScopeBounds(false).getCentre()));
  EXPECT_FALSE(canvas.wholeSound);
}

TEST_F(WovenFixture, ShiftArmsASelectionThatMapsToAMacro) {
  const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier |
                                 juce::ModifierKeys::shiftModifier);
  canvas.mouseDown(At(canvas.Handle(Handle::Cutoff), shift));
  EXPECT_EQ(canvas.armedHandle, static_cast<int>(Handle::Cutoff));
  canvas.mouseDown(At({5.0f, 500.0f}));
  EXPECT_EQ(canvas.armedHandle, -1);
  EXPECT_FALSE(mapped.has_value());

  canvas.mouseDown(At(canvas.Handle(Handle::Attack), shift));
  EXPECT_EQ(canvas.ExplanationText(), "Attack / 3 SOURCES SELECTED / BASE VALUES PRESERVED");
  canvas.mouseDown(At(canvas.MapButtonBounds().getCentre()));
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(*mapped, Handle::Attack);
  EXPECT_EQ(canvas.armedHandle, -1);
}

TEST_F(WovenFixture, StrandsPickSourcesAndMissWhenTheSelectedOneIsAbsent) {
  // A press on the selected source's strand, released without moving, selects it.
  const juce::Rectangle<float> field = canvas.Field();
  const float u = 0.62f;
  const std::array<ui::SoundAnchor, 5> anchors = [&] {
    std::array<ui::SoundAnchor, 5> a{};
    const std::array<float, 5> positions = {0.16f, 0.39f, 0.52f, 0.73f, 0.88f};
    const std::array<Handle, 5> handles = {Handle::Attack, Handle::Cutoff, Handle::Sustain,
                                           Handle::Tail, Handle::Width};
    for (std::size_t i = 0; i < 5; ++i) a[i] = {positions[i], canvas.AnchorValue(handles[i])};
    return a;
  }();
  const std::array<float, 2> faces = ui::SoundSurfaceFaces(anchors, u);
  const float v = faces[0] + (faces[1] - faces[0]) * WovenCanvas::StrandDepth(1, u);
  const juce::Point<float> onFm(field.getX() + u * field.getWidth(),
                                field.getY() + v * field.getHeight());
  const woven::RibbonHit hit = canvas.HitRibbon(onFm);
  EXPECT_EQ(hit.source, 1);
  EXPECT_EQ(hit.handle, Handle::Sustain);
  ASSERT_LT(canvas.HitHandle(onFm), 0);
  canvas.mouseDown(At(onFm));
  EXPECT_TRUE(canvas.ribbonPress);
  canvas.mouseUp(At(onFm, {}));
  EXPECT_EQ(selectedSources, std::vector<std::size_t>{1});
  EXPECT_FALSE(changed.has_value());
  // A double click on a strand opens its source.
  std::vector<std::size_t> opened;
  canvas.onOpenSource = [&](std::size_t s) { opened.push_back(s); };
  canvas.mouseDoubleClick(At(onFm));
  EXPECT_EQ(opened, std::vector<std::size_t>{1});

  canvas.SetPatch(canvas.patch, 4, false);
  EXPECT_EQ(canvas.HitRibbon(onFm).source, -1);
  EXPECT_GE(canvas.HitHandle(canvas.Handle(Handle::Sustain)), 0);
  EXPECT_EQ(canvas.HitRibbon({10.0f, 10.0f}).source, -1);
}

TEST_F(WovenFixture, ExplanationNamesTheControlInPlay) {
  canvas.hoverHandle = static_cast<int>(Handle::Width);
  dsp::WriteControl(canvas.patch, Id(137), 1.0f);
  juce::String text = canvas.ExplanationText();
  EXPECT_TRUE(text.startsWith("GLOBAL WIDTH  ")) << text;
  EXPECT_TRUE(text.endsWith("   /   LIFT OR LOWER   /   USE 2+ UNISON VOICES")) << text;

  dsp::Patch withMacro = canvas.patch;
  withMacro.macro[2].present = true;
  withMacro.macro[2].target.fill(dsp::kEmptyRelativeTarget);
  withMacro.macro[2].target[0].control = Id(139);
  canvas.SetPatch(withMacro, 0, false);
  canvas.SetWholeSound(true);
  canvas.hoverHandle = static_cast<int>(Handle::Width);
  text = canvas.ExplanationText();
  EXPECT_TRUE(text.startsWith("RELATIVE MACRO / Width")) << text;

  canvas.SetWholeSound(false);
  canvas.hoverHandle = static_cast<int>(Handle::Cutoff);
  text = canvas.ExplanationText();
  EXPECT_TRUE(text.startsWith("Subtractive / Filter  ")) << text;
  EXPECT_TRUE(text.contains("   RES ")) << text;
  EXPECT_TRUE(text.endsWith("LEFT-RIGHT: TONE / UP-DOWN: RES")) << text;
  canvas.hoverHandle = -1;
  EXPECT_EQ(canvas.ExplanationText(), kWovenHint);
}

TEST_F(WovenFixture, WholeSoundDoubleClickCentresTheMacro) {
  dsp::Patch patch = canvas.patch;
  const std::vector<int> attack = {85, 96, 107, 14, 91, 102, 113, 21, 28, 35, 42};
  patch.macro[0].present = true;
  patch.macro[0].amount = 0.6f;
  patch.macro[0].target.fill(dsp::kEmptyRelativeTarget);
  for (std::size_t i = 0; i < attack.size(); ++i)
    patch.macro[0].target[i] = dsp::DefaultRelativeTarget(Id(attack[i]));
  canvas.SetPatch(patch, 0, false);
  canvas.SetWholeSound(true);
  canvas.mouseDoubleClick(At(canvas.Handle(Handle::Attack)));
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->macro[0].amount, 0.0f);
}

TEST_F(WovenFixture, PaintsInEveryModeAndCountsItsTime) {
  juce::Image image(juce::Image::ARGB, 1000, 520, true);
  for (bool reduced : {false, true}) {
    canvas.SetReducedVisuals(reduced);
    juce::Graphics g(image);
    canvas.paint(g);
  }
  EXPECT_GT(canvas.TakePaintMilliseconds(), 0.0);
  EXPECT_EQ(canvas.TakePaintMilliseconds(), 0.0);
  bool drawn = false;
  for (int x = 200; x < 900 && !drawn; x += 7) drawn = image.getPixelAt(x, 260).getAlpha() != 0;
  EXPECT_TRUE(drawn);
}

TEST_F(WovenFixture, AStillFrameIsReusedUntilWhatItShowsChanges) {
  const auto frame = [this] {
    juce::Image image(juce::Image::ARGB, 1000, 520, true);
    juce::Graphics g(image);
    canvas.paint(g);
    return image;
  };
  const auto same = [](const juce::Image& a, const juce::Image& b) {
    for (int y = 0; y < a.getHeight(); y += 3)
      for (int x = 0; x < a.getWidth(); x += 3)
        if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    return true;
  };
  const juce::Image first = frame();
  EXPECT_TRUE(same(first, frame()));
  canvas.hoverHandle = static_cast<int>(Handle::Tail);
  EXPECT_FALSE(same(first, frame()));
  canvas.hoverHandle = -1;
  EXPECT_TRUE(same(first, frame()));
  dsp::Patch louder = canvas.patch;
  dsp::WriteControl(louder, Id(87), dsp::ControlFromNormalized(Id(87), 0.95f));
  canvas.SetPatch(louder, 0, false);
  EXPECT_FALSE(same(first, frame()));
}

TEST_F(WovenFixture, ScopeIsIgnoredWhileHidden) {
  const std::vector<float> loud(600, 0.5f);
  canvas.SetScope(loud, loud);
  EXPECT_EQ(canvas.scopePeak, 0.0f);
  EXPECT_EQ(canvas.scopeLeft[10], 0.0f);
}

// ---- the exact picture rendered in the background --------------------------------------------

juce::Image Frame(WovenCanvas& canvas) {
  juce::Image image(juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
  juce::Graphics g(image);
  canvas.paintEntireComponent(g, true);
  return image;
}

int DifferingPixels(const juce::Image& a, const juce::Image& b) {
  int count = 0;
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x) count += a.getPixelAt(x, y) != b.getPixelAt(x, y);
  return count;
}

// A frame the worker painted has its texts from stamps set on the message thread: a glyph's
// edge coverage is rounded once more on the way, by up to two levels. Anything else that differs
// from the frame painted at once (a stale material, a missing text) differs by far more.
constexpr int kStampRounding = 2;

// Polls as the canvas's own timer would, until the worker's picture arrives.
bool AwaitArrival(WovenCanvas& canvas) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < limit) {
    if (canvas.CollectExactPicture()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The largest difference of any channel between two frames of one size above the status line
// at their foot, which says whether sound plays.
int LargestAboveStatus(const juce::Image& a, const juce::Image& b) {
  int largest = 0;
  for (int y = 0; y < a.getHeight() - 26; ++y)
    for (int x = 0; x < a.getWidth(); ++x) {
      const juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB();
      const juce::PixelARGB q = b.getPixelAt(x, y).getPixelARGB();
      largest = std::max({largest, std::abs(p.getAlpha() - q.getAlpha()),
                          std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                          std::abs(p.getBlue() - q.getBlue())});
    }
  return largest;
}

// While sound plays a frame is drawn from kept layers: the frame without the material's glows,
// and the layers under and over the material in the strip the glows sway in, with the glows
// painted between them. A faint sound barely moves or brightens the glows, so the first live
// frame and the ones after it, drawn from the kept layers, look like the still frame.
TEST_F(WovenFixture, WhileSoundPlaysTheFramesFromKeptLayersLookLikeTheStillOne) {
  for (const bool design : {false, true})
    for (const bool reduced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "design " << design << " reduced " << reduced);
      canvas.SetPatch(canvas.patch, 0, design);
      canvas.SetReducedVisuals(reduced);
      canvas.scopePeak = 0.0f;
      const juce::Image still = Frame(canvas);
      canvas.scopePeak = 0.0002f;
      const juce::Rectangle<int> strip = canvas.LiveArea();
      ASSERT_FALSE(strip.isEmpty());
      ASSERT_LT(strip.getWidth(), canvas.getWidth() / 2) << "the glows sway in a strip";
      // Live glows are drawn from a kept picture of their light, up to half a pixel off: a few
      // steps where they are steepest.
      for (int frame = 0; frame < 3; ++frame)
        EXPECT_LE(LargestAboveStatus(Frame(canvas), still), 6);
    }
}

struct BackgroundCase {
  const char* name;
  bool design;
  bool reduced;
};

std::unique_ptr<WovenCanvas> Canvas(const dsp::Patch& patch, const BackgroundCase& c,
                                    WovenCanvas::ExactRendering rendering) {
  auto canvas = std::make_unique<WovenCanvas>();
  canvas->SetExactRendering(rendering);
  canvas->setBounds(0, 0, 1000, 560);
  canvas->SetPatch(patch, 1, c.design);
  canvas->SetReducedVisuals(c.reduced);
  return canvas;
}

dsp::Patch WithSustain(dsp::Patch patch, float level) {
  const auto id = Id(performance::kAmpStarts[1] + 2);
  dsp::WriteControlUnchecked(patch, id, dsp::ControlFromNormalized(id, level));
  return patch;
}

TEST(WovenCanvasBackground, ShowsTheDraftUntilTheExactPictureArrivesEqualToTheOneAtOnce) {
  using Rendering = WovenCanvas::ExactRendering;
  const BackgroundCase cases[] = {
      {"design", true, false}, {"perform", false, false}, {"design, reduced", true, true}};
  for (const BackgroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const dsp::Patch start = Hybrid({0, 1, 2});
    auto canvas = Canvas(start, c, Rendering::kBackground);
    for (const dsp::Patch& patch : {start, WithSustain(start, 0.9f)}) {
      // A sound loaded: the frame that follows is a draft, painted without waiting.
      canvas->SetPatch(patch, 1, c.design);
      const juce::Image drafted = Frame(*canvas);
      EXPECT_TRUE(canvas->AwaitingExactPicture());
      EXPECT_TRUE(canvas->Draft().Small().isValid());
      const juce::Image atOnce = Frame(*Canvas(patch, c, Rendering::kAtOnce));
      EXPECT_GT(paint_probe::LargestDifference(drafted, atOnce), kStampRounding)
          << "a draft, not the exact picture";
      EXPECT_LE(paint_probe::BlockDifference(drafted, atOnce, true), 30);

      ASSERT_TRUE(AwaitArrival(*canvas));
      EXPECT_FALSE(canvas->AwaitingExactPicture());
      EXPECT_FALSE(canvas->Draft().Small().isValid()) << "the draft is let go";
      EXPECT_LE(paint_probe::LargestDifference(Frame(*canvas), atOnce), kStampRounding)
          << "exact once it arrives";
      EXPECT_FALSE(canvas->AwaitingExactPicture()) << "an exact frame asks for nothing more";
    }
  }
}

// The worker paints the whole frame the material stands in, so the frame after it arrives only
// draws it; a frame painted for what the canvas no longer shows (the pointer moved meanwhile) is
// dropped and the next frame paints its own. Either way it is the picture painted at once.
TEST(WovenCanvasBackground, TheFrameAfterTheExactPictureArrivesIsTheWorkersAndEqualToTheOneAtOnce) {
  using Rendering = WovenCanvas::ExactRendering;
  struct ArrivalCase {
    BackgroundCase canvas;
    float scope;      // the sound's peak: above zero the frame under the moving glows is kept
    bool hoverAfter;  // the pointer rests on a grip after the worker was asked
  };
  const ArrivalCase cases[] = {
      {{"design", true, false}, 0.0f, false},
      {{"perform", false, false}, 0.0f, false},
      {{"design, reduced", true, true}, 0.0f, false},
      {{"perform, sound plays", false, false}, 0.0002f, false},
      {{"design, pointer moved", true, false}, 0.0f, true},
  };
  for (const ArrivalCase& c : cases) {
    SCOPED_TRACE(c.canvas.name);
    const dsp::Patch patch = WithSustain(Hybrid({0, 1, 2}), 0.8f);
    auto canvas = Canvas(Hybrid({0, 1, 2}), c.canvas, Rendering::kBackground);
    canvas->scopePeak = c.scope;
    canvas->SetPatch(patch, 1, c.canvas.design);
    Frame(*canvas);
    ASSERT_TRUE(canvas->AwaitingExactPicture());
    EXPECT_FALSE(canvas->FramePainted());
    if (c.hoverAfter) canvas->hoverHandle = static_cast<int>(Handle::Tail);
    ASSERT_TRUE(AwaitArrival(*canvas));
    EXPECT_EQ(canvas->FramePainted(), !c.hoverAfter);

    auto atOnce = Canvas(patch, c.canvas, Rendering::kAtOnce);
    atOnce->scopePeak = c.scope;
    atOnce->hoverHandle = canvas->hoverHandle;
    const juce::Image expected = Frame(*atOnce);
    const juce::Image arrived = Frame(*canvas);
    EXPECT_FALSE(canvas->AwaitingExactPicture());
    EXPECT_TRUE(canvas->FramePainted());
    if (c.scope > 0.0f)
      EXPECT_LE(LargestAboveStatus(arrived, expected), 6) << "glows drawn from their kept light";
    else
      EXPECT_LE(paint_probe::LargestDifference(arrived, expected), kStampRounding);
  }
}

// The worker paints the exact frame from a copy of the scene whose texts (title, toggles,
// captions, rail, header, grip names, explanation, status) the message thread set into stamps.
// Handed to the real worker, the frame puts its texts down as stamps on the worker's thread and
// makes no font, lays out no text and draws none straight there. Traced, its painting asks the
// graphics for no font, glyph or text layout, where the canvas's own scene, which paints on the
// message thread, draws its texts straight.
TEST(WovenCanvasBackground, TheWorkersFrameAsksForNoFont) {
  const juce::ScopedJuceInitialiser_GUI juce;
  ASSERT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
  struct FontCase {
    BackgroundCase canvas;
    float scale;
    int armed;  // a grip armed for a macro: explanation and map button
    int hover;  // a grip under the pointer: the region's caption
  };
  const FontCase cases[] = {
      {{"design", true, false}, 1.0f, -1, -1},
      {{"perform, armed", false, false}, 1.0f, static_cast<int>(Handle::Cutoff), -1},
      {{"design, reduced, hovered", true, true}, 2.0f, -1, static_cast<int>(Handle::Attack)},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.canvas.name);
    auto canvas = Canvas(Hybrid({0, 1, 2}), c.canvas, WovenCanvas::ExactRendering::kBackground);
    canvas->armedHandle = c.armed;
    canvas->hoverHandle = c.hover;

    const paint_probe::TextsOffMessageThreadSince counted;
    Frame(*canvas);
    ASSERT_TRUE(canvas->AwaitingExactPicture()) << "the worker paints the exact frame";
    ASSERT_TRUE(AwaitArrival(*canvas));
    EXPECT_EQ(counted.Now().fontWork, 0u) << "text work on the worker's thread";
    EXPECT_GE(counted.Now().stamps, 15u) << "the worker put the frame's texts down";
    EXPECT_TRUE(canvas->FramePainted());

    const juce::Rectangle<int> pixels =
        (canvas->getLocalBounds().toFloat() * c.scale).getSmallestIntegerContainer();
    const juce::AffineTransform device = juce::AffineTransform::scale(c.scale);
    WovenScene::MaterialCaches caches;
    const WovenScene worker = canvas->WorkerScene(c.scale);
    EXPECT_GE(worker.textPen.StampCount(), 15u);
    visual_v2::TracingGraphicsContext traced(pixels, device);
    {
      juce::Graphics g(traced);
      worker.PaintFrame(g, caches);
    }
    EXPECT_EQ(traced.TextCalls(), 0);
    EXPECT_GT(traced.ShapeCalls(), 50);
    EXPECT_GE(traced.ImageCalls(), static_cast<int>(worker.textPen.StampCount()));

    visual_v2::TracingGraphicsContext own(pixels, device);
    {
      juce::Graphics g(own);
      static_cast<const WovenScene&>(*canvas).PaintFrame(g, caches);
    }
    EXPECT_GT(own.TextCalls(), 15);
  }
}

TEST(WovenCanvasBackground, ANewerPictureReplacesTheRenderOfTheOlderOne) {
  using Rendering = WovenCanvas::ExactRendering;
  const BackgroundCase c{"design", true, false};
  const dsp::Patch start = Hybrid({0, 1, 2});
  auto canvas = Canvas(start, c, Rendering::kBackground);
  Frame(*canvas);
  ASSERT_TRUE(canvas->AwaitingExactPicture());
  const dsp::Patch later = WithSustain(start, 0.25f);
  canvas->SetPatch(later, 1, true);
  Frame(*canvas);
  ASSERT_TRUE(AwaitArrival(*canvas));
  // What arrived is the newer picture: the older one's render never reaches the screen.
  EXPECT_LE(
      paint_probe::LargestDifference(Frame(*canvas), Frame(*Canvas(later, c, Rendering::kAtOnce))),
      kStampRounding);
  EXPECT_FALSE(canvas->AwaitingExactPicture());

  // Changing the way back to painting at once drops the render under way.
  canvas->SetPatch(start, 1, true);
  Frame(*canvas);
  ASSERT_TRUE(canvas->AwaitingExactPicture());
  canvas->SetExactRendering(Rendering::kAtOnce);
  EXPECT_FALSE(canvas->AwaitingExactPicture());
  EXPECT_EQ(DifferingPixels(Frame(*canvas), Frame(*Canvas(start, c, Rendering::kAtOnce))), 0);
}

TEST(WovenCanvasBackground, OffScreenTheExactPictureIsPaintedAtOnce) {
  // A canvas in no window (a snapshot, the gallery) has no frames to keep smooth.
  auto canvas = std::make_unique<WovenCanvas>();
  canvas->setBounds(0, 0, 1000, 560);
  canvas->SetPatch(Hybrid({0, 1, 2}), 1, true);
  const juce::Image first = Frame(*canvas);
  EXPECT_FALSE(canvas->AwaitingExactPicture());
  EXPECT_FALSE(canvas->Draft().Small().isValid());
  const BackgroundCase c{"design", true, false};
  EXPECT_EQ(DifferingPixels(
                first, Frame(*Canvas(Hybrid({0, 1, 2}), c, WovenCanvas::ExactRendering::kAtOnce))),
            0);
}

TEST(WovenCanvasBackground, DestroyingTheCanvasLeavesNoRenderRunning) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto canvas = Canvas(Hybrid({0, 1, 2}), {"design", true, false},
                         WovenCanvas::ExactRendering::kBackground);
    canvas->setSize(2400, 1600);
    Frame(*canvas);
    ASSERT_TRUE(canvas->AwaitingExactPicture());
    // Wait until the worker is inside the render, then take the canvas away under it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (WovenCanvas::MaterialRendersRunning() == 0 && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
    ASSERT_EQ(WovenCanvas::MaterialRendersRunning(), 1);
    canvas.reset();
    EXPECT_EQ(WovenCanvas::MaterialRendersRunning(), 0);
  }
}

}  // namespace
}  // namespace vantorel::desktop
