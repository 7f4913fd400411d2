/*
 * Computes the main window's rectangles and heights from the window width and view flags, with no
 * component state, so each function can be called and checked without a window. The toolbar and
 * keyboard deck share one pattern: a `WidthBudget` hands out widths in a fixed order, so the items
 * placed first keep their size and the later ones shrink to zero when the window is narrow. The
 * deck height functions size the strip that `LayoutKeyboardDeck` then divides. The browser column,
 * the control-group packing and the drag sensitivity are separate calculations built on clamped
 * numbers.
 */
#include "desktop/window/main_component_layout.h"

#include <algorithm>

namespace vantorel::desktop {

namespace {

// Hands out widths from one shared budget: an item gets what it asks for while the budget
// lasts, then whatever is left, down to nothing.
struct WidthBudget {
  int free = 0;
  int Take(int wanted) {
    // The upper bound is floored at zero, so an overdrawn budget or a negative request gives 0;
    // for example free 50 and wanted 76 gives 50 and leaves 0.
    const int given = std::clamp(wanted, 0, std::max(free, 0));
    free -= given;
    return given;
  }
};

}  // namespace

namespace visual {

ShellToolbarLayout LayoutShellToolbar(int width, bool performance) {
  ShellToolbarLayout layout;
  layout.compact = width < kCompactToolbarWidth;
  layout.height = layout.compact ? 96 : 64;
  const int rh = layout.compact ? 36 : 40;
  constexpr int kRowY = 12;
  // Flooring at 24 keeps the starting budget, `w0 - 24`, non-negative for any width.
  const int w0 = std::max(width, 24);
  WidthBudget budget{w0 - 24};

  int left = 12;
  auto fromLeft = [&](int wanted, int gap, int y) {
    const int w = budget.Take(wanted);
    juce::Rectangle<int> piece(left, y, w, rh);
    left += w + budget.Take(gap);
    return piece;
  };
  int right = w0 - 12;
  auto fromRight = [&](int wanted, int gap, int y) {
    const int w = budget.Take(wanted);
    right -= w;
    juce::Rectangle<int> piece(right, y, w, rh);
    right -= budget.Take(gap);
    return piece;
  };

  // This reserves the logo's slot before the brand; the logo itself sits at a fixed x.
  left += budget.Take(36);
  layout.logo = {14, kRowY + (rh - 32) / 2, 32, 32};
  layout.brand = fromLeft(layout.compact ? 112 : 132, 12, kRowY);
  layout.design = fromLeft(76, 4, kRowY);
  layout.perform = fromLeft(84, 16, kRowY);

  layout.toolsButton = fromRight(60, 12, kRowY);
  layout.redoButton = fromRight(84, 4, kRowY);
  layout.undoButton = fromRight(84, 12, kRowY);
  if (performance) layout.mutateButton = fromRight(74, 12, kRowY);

  // In compact mode the second row gets a fresh budget, so the first row's buttons never starve
  // it.
  int rowY = kRowY;
  if (layout.compact) {
    rowY = 56;
    budget.free = w0 - 24;
    left = 12;
    right = w0 - 12;
  }
  layout.browseButton = fromRight(72, 4, rowY);
  layout.saveButton = fromRight(48, 4, rowY);
  layout.openButton = fromRight(48, 4, rowY);
  layout.newButton = fromRight(44, 12, rowY);
  // The patch box comes last, so on a narrow row the right-hand buttons keep their widths and the
  // box takes what remains, up to its nominal width. At width 1300 outside performance, 424 pixels
  // remain, so it gets its full 380.
  layout.patchBox = fromLeft(layout.compact ? 560 : 380, 0, rowY);
  return layout;
}

}  // namespace visual

int DeckButtonsHeight(int windowWidth) {
  return windowWidth >= kCompactDeckWidth ? 88 : 130;
}

int KeyboardDeckHeight(int windowWidth, bool deckShown, bool chordKeyboard, bool performance,
                       int keyHeight) {
  const int buttons = DeckButtonsHeight(windowWidth);
  if (!deckShown) return buttons;
  // With a chord keyboard in performance the chord rows add 120. Otherwise a 6-pixel gap is added,
  // so width 1300 with key height 162 gives 120 + 162 + 88 = 370.
  const int chords = chordKeyboard && performance ? 120 : 6;
  return chords + keyHeight + buttons;
}

KeyboardDeckLayout LayoutKeyboardDeck(juce::Rectangle<int> strip, int windowWidth, bool deckShown,
                                      bool chordKeyboard, bool design) {
  KeyboardDeckLayout deck;
  const int x0 = strip.getX() + 12;
  const int y0 = strip.getY() + 12;
  const int iw = std::max(strip.getWidth() - 24, 0);
  const int ih = std::max(strip.getHeight() - 24, 0);
  const bool compact = windowWidth < kCompactDeckWidth;
  const int rb = std::min(ih, compact ? 36 : 64);
  const int buttonY = y0 + (rb - 36) / 2;

  WidthBudget budget{iw};
  int x = x0;
  // Each button keeps its own size and sits centred on the slot it was given.
  auto item = [&](int nominal) {
    const int slot = budget.Take(nominal);
    // A slot smaller than the button gives a negative offset: slot 40 for nominal 76 shifts the
    // button 18 pixels left, and it keeps its 76-pixel width.
    juce::Rectangle<int> button(x + (slot - nominal) / 2, buttonY, nominal, 36);
    x += slot + budget.Take(6);
    return button;
  };
  deck.keys = item(76);
  deck.chords = item(80);
  deck.octaveDown = item(36);
  deck.octaveLabel = item(48);
  deck.octaveUp = item(36);
  x += budget.Take(6);
  deck.poly = item(60);
  deck.latch = item(68);
  deck.performanceButtons = !design;
  if (!design) {
    deck.arp = item(60);
    deck.seq = item(56);
    deck.bars = item(64);
    const int slot = budget.Take(82);
    // DETAILS is aligned to the inner area's right edge rather than following the left-to-right
    // run.
    const int slotX = x0 + iw - slot;
    deck.details = {slotX + (slot - 82) / 2, buttonY, 82, 36};
  }

  int y = y0 + rb;
  int rest = ih - rb;
  if (compact) {
    const int gap = std::min(rest, 6);
    y += gap;
    rest -= gap;
    const int h = std::min(rest, 64);
    deck.morphRow = {x0, y, iw, h};
    y += h;
    rest -= h;
  } else {
    x += budget.Take(12);
    // Outside compact mode the morph row sits beside the buttons and takes every pixel the buttons
    // left over.
    deck.morphRow = {x, y0, std::max(budget.free, 0), rb};
  }

  const auto row = deck.morphRow;
  deck.aButton = {row.getX(), row.getY() + (row.getHeight() - 48) / 2, 44, 48};
  deck.moreButton = {row.getRight() - 36, row.getY() + (row.getHeight() - 36) / 2, 36, 36};
  // B sits 6 pixels left of the more button. The slider fills the space between A and B with
  // 8-pixel margins and is clamped at zero width.
  deck.bButton = {deck.moreButton.getX() - 6 - 44, row.getY() + (row.getHeight() - 48) / 2, 44, 48};
  const int sliderX = deck.aButton.getRight() + 8;
  deck.morphSlider = {sliderX, row.getY(), std::max(deck.bButton.getX() - 8 - sliderX, 0),
                      row.getHeight()};

  if (deckShown) {
    const int gap = std::min(rest, 6);
    y += gap;
    rest -= gap;
  }
  deck.chordKeyboardVisible = deckShown && chordKeyboard && !design;
  // The chord keyboard's space is taken whenever chord keys apply in performance;
  // `chordKeyboardVisible` additionally needs the deck to be shown.
  if (chordKeyboard && !design) {
    const int h = std::min(rest, 108);
    deck.chordKeyboard = {x0, y, iw, h};
    y += h;
    rest -= h;
    const int gap = std::min(rest, 6);
    y += gap;
    rest -= gap;
  }
  deck.keyboardVisible = deckShown;
  deck.keyboard = {x0, y, iw, std::max(rest, 0)};
  return deck;
}

BrowserColumn PlaceBrowserColumn(int windowWidth, int areaWidth, int wantedWidth,
                                 bool performanceBoard) {
  // For example window 1400, area 1100 and wanted 258 gives width 258, and 1100 - 258 = 842 < 946,
  // so a performance board floats it.
  int bw = windowWidth < 362 ? 180 : windowWidth / 2;
  bw = std::min(bw, wantedWidth);
  BrowserColumn column;
  column.floating = performanceBoard && areaWidth - bw < 946;
  column.width = std::max(bw, 0);
  return column;
}

ControlGroupsLayout LayoutControlGroups(int width, const std::array<int, kMaxControlGroups>& counts,
                                        int groupCount, int rowHeight) {
  ControlGroupsLayout layout;
  const int rh = std::clamp(rowHeight, 112, 300);
  const int half = (width - 8) / 2;
  int y = 0;
  bool halfOpen = false;
  const int groups = std::clamp(groupCount, 0, kMaxControlGroups);
  for (int g = 0; g < groups; ++g) {
    const int n = std::clamp(counts[static_cast<std::size_t>(g)], 0, kMaxGroupCells);
    const int cols = std::clamp(n, 1, 4);
    const int rows = (n + cols - 1) / cols;
    const int groupHeight = rows * rh + 36;
    auto& group = layout.groups[static_cast<std::size_t>(g)];
    if (n >= 4) {
      if (halfOpen) {
        // A pending half group has one to three controls, so it is one row of rh + 36; moving down
        // rh + 44 clears it and its gap.
        y += rh + 44;
        halfOpen = false;
      }
      group.bounds = {0, y, width, groupHeight};
      y += groupHeight + 8;
    } else if (!halfOpen) {
      group.bounds = {0, y, half, groupHeight};
      halfOpen = true;
    } else {
      group.bounds = {half + 8, y, half, groupHeight};
      halfOpen = false;
      y += groupHeight + 8;
    }
    // For width 600 and six controls: four columns, two rows, cells (600 - 16) / 4 = 146 wide.
    const int cellWidth = (group.bounds.getWidth() - 16) / cols;
    for (int i = 0; i < n; ++i)
      group.cells[static_cast<std::size_t>(i)] = {group.bounds.getX() + 8 + (i % cols) * cellWidth,
                                                  group.bounds.getY() + 28 + (i / cols) * rh,
                                                  cellWidth, rh};
    // Taking the lowest bottom counts a trailing unpaired half, whose row never advanced `y`.
    layout.height = std::max(layout.height, group.bounds.getBottom());
  }
  return layout;
}

int InspectorDragSensitivity(float displayFactor) {
  // Factor 1 gives 300 pixels. Factor 2 gives 150, raised to 220. Factor 0.1 is floored to 0.25,
  // giving 1200, capped at 900.
  const float pixels = 300.0f / std::max(displayFactor, 0.25f);
  return static_cast<int>(std::clamp(pixels, 220.0f, 900.0f));
}

}  // namespace vantorel::desktop
