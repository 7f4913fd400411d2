// Dimmed faders paint from a picture of themselves; every change to what they show must reach
// the next frame, as if the panel had never painted before.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/foundation/paint_probe.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/panels/source_mixer_panel.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// A hybrid patch in which sources 0, 2 and 4 play and source 1 is absent, with its reverb send
// switched off on source 0: the absent strip's faders and source 0's reverb send are dimmed.
dsp::Patch DimmedPatch() {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  for (const std::size_t source : {0u, 2u, 4u})
    dsp::WriteControl(patch, performance::kLayerWeights[source], 0.5f);
  dsp::WriteControl(patch, performance::kLayerWeights[1], 0.0f);
  patch.mix.engine[0].reverb_send_enabled = false;
  dsp::SanitizePatch(patch);
  return patch;
}

juce::Image Frame(juce::Component& component) {
  juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
  juce::Graphics g(image);
  component.paintEntireComponent(g, true);
  return image;
}

class MixerPicturesTest : public ::testing::Test {
 protected:
  juce::ScopedJuceInitialiser_GUI juce_;
  paint_probe::ScopedThemeChanges themes_;
};

TEST_F(MixerPicturesTest, DimmedFadersKeepAPictureAndLitOnesDoNot) {
  SourceMixerPanel panel("", false);
  panel.setSize(1400, 700);
  panel.SetPatch(DimmedPatch());
  EXPECT_NE(panel.StripFor(1)->level.slider.getCachedComponentImage(), nullptr);
  EXPECT_NE(panel.StripFor(0)->reverb.slider.getCachedComponentImage(), nullptr);
  EXPECT_EQ(panel.StripFor(0)->level.slider.getCachedComponentImage(), nullptr);
  EXPECT_EQ(panel.StripFor(0)->delay.slider.getCachedComponentImage(), nullptr);
  // Lit again, the fader paints itself.
  dsp::Patch lit = DimmedPatch();
  lit.mix.engine[0].reverb_send_enabled = true;
  panel.SetPatch(lit);
  EXPECT_EQ(panel.StripFor(0)->reverb.slider.getCachedComponentImage(), nullptr);
}

TEST_F(MixerPicturesTest, FramesAfterAChangeMatchAFreshPanel) {
  struct Case {
    const char* name;
    std::function<void(SourceMixerPanel&)> change;
  };
  const auto edit = [](SourceMixerPanel& panel, auto&& apply) {
    dsp::Patch next = panel.PatchCopy();
    apply(next);
    panel.SetPatch(next);
  };
  const Case cases[] = {
      {"absent level",
       [&](SourceMixerPanel& p) {
         edit(p, [](dsp::Patch& n) { dsp::WriteControl(n, performance::kLevels[1], 0.2f); });
       }},
      {"switched-off send",
       [&](SourceMixerPanel& p) {
         edit(p, [](dsp::Patch& n) { dsp::WriteControl(n, performance::kReverbSends[0], 0.9f); });
       }},
      {"source joins",
       [&](SourceMixerPanel& p) {
         edit(p, [](dsp::Patch& n) { dsp::WriteControl(n, performance::kLayerWeights[1], 0.5f); });
       }},
      // As the window changes the theme: every view re-reads its colours.
      {"theme",
       [](SourceMixerPanel& p) {
         visual_v2::SetActiveTheme(ui::SurfaceTheme::Obsidian);
         p.sendLookAndFeelChange();
       }},
      {"size", [](SourceMixerPanel& p) { p.setSize(900, 800); }},
      {"details", [](SourceMixerPanel& p) { p.StripFor(1)->details.onClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
    SourceMixerPanel used("", false);
    used.setSize(1400, 700);
    used.SetPatch(DimmedPatch());
    const juce::Image before = Frame(used);
    c.change(used);
    const juce::Image after = Frame(used);
    EXPECT_FALSE(paint_probe::SamePixels(before, after)) << "the change shows nothing";

    visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
    SourceMixerPanel fresh("", false);
    fresh.setSize(1400, 700);
    fresh.SetPatch(DimmedPatch());
    c.change(fresh);
    EXPECT_TRUE(paint_probe::SamePixels(after, Frame(fresh)));
  }
}

}  // namespace
}  // namespace vantorel::desktop
