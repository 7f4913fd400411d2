/*
 * Draws the overlay and places its chrome. The tool panel's grid is computed from the editor's
 * bounds, and resized places the eight tool buttons and the LAYOUT tab from it. While editing,
 * paint lays a translucent wash over the whole editor, then outlines each selected element and
 * their united bounds with a resize square and a size caption, then the rubber band while an area
 * drag runs, and last the panel with its one-line help. The overlay takes the mouse only while
 * editing. ResetTools returns every tool state to idle and runs resized again, so the chrome
 * follows a change of editing.
 */
#include <algorithm>
#include <cmath>

#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/layout/element_layout_editor.h"

// What the overlay looks like and where it takes the mouse: the LAYOUT tab, the tool panel, the
// wash, the selection marks and the rubber band.
namespace vantorel::desktop {

namespace text = element_layout_text;

namespace {

// Indexed by theme 0 to 2; the accessors clamp the index, so an out-of-range theme reads the
// nearest end of each table.
constexpr juce::uint32 kWashArgb[] = {0xffe8ebed, 0xff0c1114, 0xff05080a};
constexpr juce::uint32 kHelpArgb[] = {0xff14191d, 0xffeef2f4, 0xffecf0f2};
constexpr float kWashAlpha = 0.13f;
// Must equal the number of buttons ToolButtons returns, because resized indexes the computed
// geometry by that list.
constexpr int kToolCount = 8;
constexpr int kRowPitch = 40;
constexpr int kButtonHeight = 36;
constexpr int kHelpHeight = 22;
constexpr int kResizeSquare = 14;
constexpr int kCaptionHeight = 22;
constexpr juce::uint8 kTabRed = 37, kTabGreen = 151, kTabBlue = 255;
constexpr juce::uint8 kTabInkRed = 6, kTabInkGreen = 17, kTabInkBlue = 26;

int CurrentTheme() {
  return static_cast<int>(visual_v2::ThemeStorage());
}

}  // namespace

juce::Colour ElementLayoutWashColour(int theme) {
  return juce::Colour(kWashArgb[std::clamp(theme, 0, 2)]);
}

juce::Colour ElementLayoutHelpColour(int theme) {
  return juce::Colour(kHelpArgb[std::clamp(theme, 0, 2)]);
}

ElementLayoutToolbar LayoutElementToolbar(juce::Rectangle<int> bounds) {
  ElementLayoutToolbar toolbar;
  const int width = bounds.getWidth();
  const int usable = std::max(0, bounds.getHeight() - 8);
  // Columns of about 90 px each after the 24 px side margins. At width 500, d = 476 / 90 = 5, so 5
  // columns and (8 + 4) / 5 = 2 rows. At width 200 or below 24, d is under 2, so there is one
  // column. From 744 up, all 8 buttons share one row.
  const int d = (width - 24) / 90;
  toolbar.columns = width >= 744 ? 8 : (d < 2 ? 1 : d);
  const int rows = (kToolCount + toolbar.columns - 1) / toolbar.columns;
  // The panel takes 40 px per row plus 24 px, but never more than the usable height. With 2 rows
  // that is min(usable, 104).
  const int panel = std::min(usable, kRowPitch * rows + 24);
  // With usable = height - 8, the panel's bottom lands 4 px above the bottom of the bounds, 12 px
  // in from each side.
  toolbar.area = {bounds.getX() + 12, bounds.getY() + usable - panel + 4, std::max(0, width - 24),
                  panel};
  // Buttons fill the grid row by row. Each takes its cell less a 4 px gap on the right, and 36 of
  // the 40 px row pitch.
  const int cell = toolbar.area.getWidth() / toolbar.columns;
  for (int i = 0; i < kToolCount; ++i)
    toolbar.buttons.emplace_back(toolbar.area.getX() + (i % toolbar.columns) * cell,
                                 toolbar.area.getY() + (i / toolbar.columns) * kRowPitch, cell - 4,
                                 kButtonHeight);
  return toolbar;
}

std::vector<juce::TextButton*> ElementLayoutEditor::ToolButtons() {
  return {&addButton,      &selectAreaButton, &groupButton, &ungroupButton,
          &mapMacroButton, &deleteButton,     &moreButton,  &doneButton};
}

void ElementLayoutEditor::resized() {
  layoutTab.setVisible(editing);
  const auto toolbar = LayoutElementToolbar(getLocalBounds());
  toolbarArea = toolbar.area;
  const auto buttons = ToolButtons();
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setBounds(toolbar.buttons[i]);
  // The tab follows the anchor the owner set. Until an anchor with area is given, it sits at a
  // fixed spot on the left edge.
  if (tabAnchor.getWidth() > 0 && tabAnchor.getHeight() > 0)
    layoutTab.setBounds(tabAnchor.getX() + 3, tabAnchor.getY() + 8, 40, 104);
  else
    layoutTab.setBounds(0, 80, 40, 104);
}

// Outside editing, every point falls through to the components beneath, so the overlay never
// blocks the editor.
bool ElementLayoutEditor::hitTest(int, int) {
  return editing;
}

juce::String ElementLayoutEditor::HelpText() const {
  if (pendingPlacement != nullptr) return text::kHelpPlacing;
  if (selectAreaMode) return text::kHelpArea;
  return text::kHelpPlain;
}

void ElementLayoutEditor::paint(juce::Graphics& g) {
  if (!editing) return;
  const int theme = CurrentTheme();
  g.fillAll(ElementLayoutWashColour(theme).withAlpha(kWashAlpha));
  // Painting also drops dead selection entries and refreshes the tool buttons' state, so what is
  // drawn matches what the buttons act on.
  PruneSelection();
  UpdateActions();

  const juce::Colour accent(kElementLayoutAccent);
  if (!selection.empty()) {
    const auto united = SelectedBounds();
    g.setColour(accent);
    for (const auto& entry : selection) {
      auto* component = entry.getComponent();
      if (component == nullptr) continue;
      // Each selected element's bounds are in its own parent's coordinates, so they are mapped
      // into the editor's before drawing.
      g.drawRect(getLocalArea(component->getParentComponent(), component->getBounds()), 1);
    }
    g.drawRect(united, 2);
    g.fillRect(united.getRight() - kResizeSquare, united.getBottom() - kResizeSquare, kResizeSquare,
               kResizeSquare);
    juce::String caption =
        juce::String(united.getWidth()) + " x " + juce::String(united.getHeight());
    if (selection.size() >= 2)
      caption << " / " << static_cast<int>(selection.size()) << " SELECTED";
    g.setFont(MakeUiFont(12.0f, false));
    // The caption sits just above the united bounds, or at the top edge when the selection starts
    // within the caption's height of it.
    const int captionY = united.getY() < kCaptionHeight + 1 ? 0 : united.getY() - kCaptionHeight;
    g.drawText(caption, united.getX(), captionY, united.getWidth(), kCaptionHeight,
               juce::Justification::centredRight, true);
  }

  if (areaDragging) {
    g.setColour(accent.withAlpha(0.1f));
    g.fillRect(areaRect);
    g.setColour(accent);
    g.drawRect(areaRect, 1);
  }

  g.setColour(ElementLayoutWashColour(theme));
  g.fillRoundedRectangle(toolbarArea.toFloat(), 7.0f);
  g.setColour(ElementLayoutHelpColour(theme));
  g.setFont(MakeUiFont(11.0f, false));
  const int helpHeight = std::min(toolbarArea.getHeight(), kHelpHeight);
  g.drawFittedText(HelpText(), toolbarArea.getX() + 9, toolbarArea.getBottom() - helpHeight,
                   std::max(0, toolbarArea.getWidth() - 18), helpHeight,
                   juce::Justification::centredLeft, 2, 1.0f);
}

// Drops any pending placement, handle, arranger, area mode and drag, so the next gesture starts
// from idle.
void ElementLayoutEditor::ResetTools() {
  layoutTab.setVisible(editing);
  layoutTab.setToggleState(editing, juce::dontSendNotification);
  for (auto* button : ToolButtons()) button->setVisible(editing);
  doneButton.setButtonText(text::kDone);
  pendingPlacement = nullptr;
  handleTarget = nullptr;
  arrangeTarget = nullptr;
  selectAreaMode = false;
  areaDragging = false;
  dragging = false;
  selectAreaButton.setToggleState(false, juce::dontSendNotification);
  resized();
  toFront(false);
  repaint();
  if (onToolsReset) onToolsReset();
}

ElementLayoutEditor::VerticalTab::VerticalTab(const juce::String& caption) : juce::Button(caption) {
  setClickingTogglesState(false);
}

void ElementLayoutEditor::VerticalTab::paintButton(juce::Graphics& g, bool, bool) {
  const auto bounds = getLocalBounds().toFloat();
  g.setColour(juce::Colour(kTabRed, kTabGreen, kTabBlue));
  g.fillRoundedRectangle(bounds, 7.0f);
  g.setFont(MakeUiFont(11.0f, true));
  g.setColour(juce::Colour(kTabInkRed, kTabInkGreen, kTabInkBlue));
  const float pi = juce::MathConstants<float>::pi;
  juce::Graphics::ScopedSaveState state(g);
  // Rotating by a negative quarter turn and shifting down by the height maps a box of height ×
  // width onto the tab. Text drawn along x runs up from the bottom, so the caption reads bottom to
  // top.
  g.addTransform(juce::AffineTransform::rotation(-pi / 2.0f)
                     .translated(0.0f, static_cast<float>(getHeight())));
  g.drawText(getButtonText(), 0, 0, getHeight(), getWidth(), juce::Justification::centred, true);
}

}  // namespace vantorel::desktop
