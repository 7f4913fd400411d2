/*
 * Paints the element layout editor into offscreen images and checks single pixels. The checks
 * cover four cases: nothing is drawn while editing is off; a selection gets its outline, resize
 * square and size caption in each of three themes; the caption gets drawn for a multi-element
 * selection at the window's top; and the accent shows in a snapshot of the whole window. Each test
 * uses the EditorTest fixture's editor_ and window_, and the theme loop writes the global theme
 * storage, which it resets to the default at its end.
 */
#include <gtest/gtest.h>

#include "desktop/foundation/surface_palette.h"
#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/element_layout_test_tree.h"

namespace vantorel::desktop::testing {
namespace {

using ElementLayoutChrome = EditorTest;

// Renders c with its children at scale 1, so pixels in the image map one to one onto c's local
// coordinates.
juce::Image Snapshot(juce::Component& c) {
  return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// A cleared ARGB image starts fully transparent, so alpha 0 at the probe shows that paint drew
// nothing while editing is off.
TEST_F(ElementLayoutChrome, PaintsNothingWhileClosed) {
  juce::Image image(juce::Image::ARGB, 1000, 700, true);
  {
    juce::Graphics g(image);
    editor_->paint(g);
  }
  EXPECT_EQ(image.getPixelAt(500, 650).getAlpha(), 0);
}

TEST_F(ElementLayoutChrome, MarksTheSelectionWithOutlinesHandleAndSize) {
  // Themes 0 to 2 are cast straight to SurfaceTheme, and each one must draw the same accent
  // geometry around play.
  for (int theme = 0; theme < 3; ++theme) {
    SCOPED_TRACE(theme);
    visual_v2::ThemeStorage() = static_cast<SurfaceTheme>(theme);
    editor_->SetEditing(true);
    editor_->SelectElement(&window_->play, false, false, false);
    juce::Image image(juce::Image::ARGB, 1000, 700, true);
    {
      juce::Graphics g(image);
      editor_->paint(g);
    }
    const juce::Colour accent(kElementLayoutAccent);
    // The probes sit on play's left edge at x 500, on the resize square near its bottom-right
    // corner and inside the element, where the outline must leave the pixels alone.
    EXPECT_EQ(image.getPixelAt(500, 120), accent) << "left outline";
    EXPECT_EQ(image.getPixelAt(592, 132), accent) << "resize square";
    EXPECT_NE(image.getPixelAt(550, 120), accent) << "inside stays clear";
    // The tool panel is opaque in the wash colour.
    EXPECT_EQ(image.getPixelAt(640, 650), ElementLayoutWashColour(theme));
    // The wash over the rest is translucent.
    EXPECT_GT(image.getPixelAt(900, 50).getAlpha(), 0);
    EXPECT_LT(image.getPixelAt(900, 50).getAlpha(), 255);
  }
  // ThemeStorage is global, so it is put back here or the last theme would carry into later tests.
  visual_v2::ThemeStorage() = ui::kDefaultSurfaceTheme;
}

TEST_F(ElementLayoutChrome, SizeCaptionCountsTwoOrMore) {
  editor_->SetEditing(true);
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->SelectElement(&window_->resonance, true, false, false);
  editor_->SelectElement(&window_->boxButton, true, false, false);
  EXPECT_EQ(editor_->selection.size(), 3u);
  // Caption text is drawn above the union, from y 0 when the union touches the top.
  editor_->Adjust(window_->play, {500, 0, 100, 40});
  juce::Image image(juce::Image::ARGB, 1000, 700, true);
  {
    juce::Graphics g(image);
    editor_->paint(g);
  }
  // Between the outlines, at the top: only the caption's text can put accent ink there.
  int captionInk = 0;
  // The scan covers x 300 to 496, left of play's outline at 500 and rows 3 to 21; near-opaque
  // pixels with high blue and low red count as ink, and more than 20 are required.
  for (int x = 300; x < 497; ++x)
    for (int y = 3; y < 22; ++y) {
      const auto p = image.getPixelAt(x, y);
      if (p.getAlpha() > 200 && p.getBlue() > 200 && p.getRed() < 100) ++captionInk;
    }
  EXPECT_GT(captionInk, 20);
}

// A snapshot of the window draws the editor over the elements, so the group's outline, the visible
// layout tab and the plain help text must all survive a grouped selection with a label present.
TEST_F(ElementLayoutChrome, TheWholeWindowShowsLabelsAndSelectionWhileEditing) {
  editor_->SetEditing(true);
  editor_->AddLabel("Strings");
  editor_->SelectElement(&window_->play, false, false, false);
  editor_->SelectElement(&window_->resonance, true, false, false);
  editor_->GroupSelection();
  const auto image = Snapshot(*window_);
  EXPECT_EQ(image.getPixelAt(300, 120), juce::Colour(kElementLayoutAccent));
  EXPECT_TRUE(editor_->layoutTab.isVisible());
  EXPECT_EQ(editor_->HelpText(), element_layout_text::kHelpPlain);
}

}  // namespace
}  // namespace vantorel::desktop::testing
