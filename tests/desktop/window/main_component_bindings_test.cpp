// The window's own buttons, clicked as a musician would, with the real processor: what each
// opens, closes or stops, and the accent and caption links they are wired with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "desktop/foundation/surface_palette.h"
#include "desktop/window/window_commands_support.h"
#include "io/wav_file.h"

namespace vantorel::desktop {
namespace {

using test::WindowCommandsTest;

// The accent colour, as ARGB, that the toggled-on buttons and the morph rail are expected to
// carry.
constexpr juce::uint32 kAccent = 0xff2f9bff;

// Adds lookups over the window's child components and a generated recording to the command
// fixture.
class WindowBindingsTest : public WindowCommandsTest {
 protected:
  // The window's own buttons with this caption, in the order the window added them.
  std::vector<juce::TextButton*> Buttons(const juce::String& caption) {
    std::vector<juce::TextButton*> found;
    // Only direct children of the window are searched; a button nested inside another component is
    // not found.
    for (auto* child : window->getChildren())
      if (auto* button = dynamic_cast<juce::TextButton*>(child))
        if (button->getButtonText() == caption) found.push_back(button);
    return found;
  }
  juce::TextButton& Button(const juce::String& caption) {
    const auto found = Buttons(caption);
    // A missing or repeated caption fails the expectation with the caption named, and the first
    // match is returned.
    EXPECT_EQ(found.size(), 1u) << caption;
    return *found.front();
  }
  // DETAILS is captioned "SOURCE" as well; it is added first.
  juce::TextButton& DetailsButton() { return *Buttons("SOURCE").at(0); }
  // at() throws std::out_of_range when fewer than two SOURCE buttons exist, so a changed layout
  // fails loudly.
  juce::TextButton& SourceTab() { return *Buttons("SOURCE").at(1); }
  juce::Label& MorphCaption() {
    for (auto* child : window->getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child))
        if (label->getText() == "A  <  MORPH  >  B") return *label;
    // Throwing fails the calling test instead of handing back a dangling reference.
    throw std::runtime_error("no morph caption");
  }
  juce::File Recording(const char* name) {
    const juce::File file = File(name);
    // 24000 samples at 48000 Hz make half a second of a 220 Hz sine at half scale, written as
    // 16-bit mono.
    std::vector<float> samples(24000);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 220.0 *
                                                      static_cast<double>(i) / 48000.0));
    io::WavFile::WriteMono16(file.getFullPathName().toStdString(), samples, 48000);
    return file;
  }
  bool UnitHolds(juce::Component& control, juce::Component& caption) {
    // ControlUnit lists the components that layout editing moves together with the control; the
    // caption belongs to the unit only if it is in that list.
    const auto unit = window->LayoutEditor().ControlUnit(control);
    return std::find(unit.begin(), unit.end(), &caption) != unit.end();
  }
};

TEST_F(WindowBindingsTest, BackToSoundStopsARunningLearnAndUnlightsLearn) {
  auto& w = Open();
  w.SetLearnBudget(6);
  const juce::String name = w.PatchName();
  test::Click(Button("LEARN"));
  w.BeginLearn(Recording("take.wav"));
  ASSERT_TRUE(w.LearnBusy()) << w.StatusText() << " / " << w.LearnText();
  ASSERT_TRUE(w.LearnMode());
  juce::TextButton& back = Button("BACK TO SOUND");
  ASSERT_TRUE(back.isVisible());

  test::Click(back);
  EXPECT_FALSE(w.LearnMode());
  EXPECT_FALSE(w.LearnBusy()) << "a learn left running would replace the sound later";
  EXPECT_FALSE(Button("LEARN").getToggleState());
  // About 300 ms of ticks gives a learn that had kept running time to finish and replace the
  // sound, which the name check would then catch.
  for (int i = 0; i < 30; ++i) {
    Tick();
    juce::Thread::sleep(10);
  }
  EXPECT_EQ(w.PatchName(), name);
}

TEST_F(WindowBindingsTest, ClosingTheBrowserCancelsItsPendingLoad) {
  auto& w = Open();
  io::PatchDocument document;
  document.name = "FROM FILE";
  const juce::File file = File("Pending.vantorel");
  io::PatchFile::Write(file.getFullPathName().toStdString(), document);
  const juce::String name = w.PatchName();

  test::Click(w.BrowseButton());
  ASSERT_TRUE(w.Browser().isVisible());
  // The browser's own folder scan finishes first.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (w.Browser().IsBusy() && std::chrono::steady_clock::now() < settled) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    w.Browser().timerCallback();
  }
  ASSERT_FALSE(w.Browser().IsBusy());
  // A load started on an idle browser leaves it busy, so the second Browse click closes it while
  // the load is pending.
  w.Browser().LoadFile(file, false);
  ASSERT_TRUE(w.Browser().IsBusy());
  test::Click(w.BrowseButton());
  EXPECT_FALSE(w.Browser().isVisible());
  EXPECT_FALSE(w.Browser().IsBusy());
  // Ticks both browser and window for 300 ms, long enough for an uncancelled load to reach the
  // patch.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w.Browser().timerCallback();
    Tick();
  }
  EXPECT_EQ(w.PatchName(), name) << "the closed browser's load must not replace the sound";
}

TEST_F(WindowBindingsTest, SourceOpensTheSurfaceOfTheWorkspacesSelectedSource) {
  auto& w = Open();
  using S = dsp::ControlSurface;
  struct Case {
    unsigned long source;
    S surface;
  };
  const Case cases[] = {
      {0, S::Subtractive}, {1, S::Fm}, {2, S::Additive}, {4, S::Wavetable}, {1, S::Fm}};
  w.ShowInspector(true);
  for (const Case c : cases) {
    SCOPED_TRACE(c.source);
    w.Workspace().Navigation().FocusSource(c.source);
    ASSERT_EQ(w.Workspace().Navigation().State().source, c.source);
    // Each case starts from Voice, so a surface left over from the previous case cannot pass on
    // its own.
    w.SetInspectorSurface(S::Voice);
    test::Click(SourceTab());
    EXPECT_EQ(w.InspectorSurface(), c.surface);
  }
  EXPECT_EQ(w.InspectorTitleLabel().getText(), "FM / OPERATORS");
  w.Workspace().Navigation().FocusSource(4);
  test::Click(SourceTab());
  EXPECT_EQ(w.InspectorTitleLabel().getText(), "WAVETABLE");
}

TEST_F(WindowBindingsTest, DetailsClosesTheInspectorOnTheSelectedSourcesArea) {
  auto& w = Open();
  // Starting on the shared Mix page shows that DETAILS moves to the Source page as well as closing
  // the inspector.
  w.Workspace().ShowSharedArea(WorkspacePage::Mix);
  ASSERT_EQ(w.Workspace().Navigation().State().page, WorkspacePage::Mix);
  w.ShowInspector(true);
  test::Click(DetailsButton());
  EXPECT_FALSE(w.InspectorShown());
  EXPECT_EQ(w.Workspace().Navigation().State().page, WorkspacePage::Source);
  EXPECT_TRUE(w.Workspace().isVisible());
}

TEST_F(WindowBindingsTest, CaptionsMoveWithTheirControlsInLayoutEditing) {
  auto& w = Open();
  w.ShowInspector(true);
  w.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  for (int i = 0; i < kInspectorSlotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(UnitHolds(w.Slot(i).slider, w.Slot(i).label));
  }
  // A caption must not join a neighbouring slot's unit, or dragging one control would carry
  // another's caption.
  EXPECT_FALSE(UnitHolds(w.Slot(0).slider, w.Slot(1).label));
  EXPECT_TRUE(UnitHolds(w.MorphSlider(), MorphCaption()));
}

TEST_F(WindowBindingsTest, ModeButtonsArpsSeqChordsAndTheMorphRailCarryTheAccent) {
  auto& w = Open();
  // Button() also fails if any of these captions is missing or duplicated among the window's
  // children.
  for (const char* caption : {"DESIGN", "PERFORM", "ARPS", "SEQ", "CHORDS", "A", "B"}) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(Button(caption).findColour(juce::TextButton::buttonOnColourId).getARGB(), kAccent);
  }
  EXPECT_EQ(w.MorphSlider().findColour(juce::Slider::trackColourId).getARGB(), kAccent);
  EXPECT_EQ(w.MorphSlider().findColour(juce::Slider::thumbColourId).getARGB(), kAccent);

  // A theme change re-derives the tint's housing colour and keeps the accent.
  const juce::Colour before = Button("ARPS").findColour(juce::TextButton::buttonColourId);
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  // Switches to whichever dark theme is not stored now, so the colour is certain to change.
  w.HandleToolsChoice(theme == ui::SurfaceTheme::Obsidian ? tools::kGraphiteTheme
                                                          : tools::kObsidianTheme);
  // A changed housing colour proves that the theme took effect, so an unchanged accent is a real
  // result.
  EXPECT_NE(Button("ARPS").findColour(juce::TextButton::buttonColourId), before);
  EXPECT_EQ(Button("ARPS").findColour(juce::TextButton::buttonOnColourId).getARGB(), kAccent);
  // Restores the theme that was stored at the start.
  w.SetSurfaceTheme(theme);
}

}  // namespace
}  // namespace vantorel::desktop
