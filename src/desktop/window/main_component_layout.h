#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The main window's layout numbers as pure functions of the window size and its view flags, so
// that every breakpoint can be checked without a window.
namespace vantorel::desktop {

// Below this width the toolbar takes two rows.
inline constexpr int kCompactToolbarWidth = 1200;
// Below this width the keyboard deck's A/B morph row moves to a second line.
inline constexpr int kCompactDeckWidth = 1180;

struct ShellToolbarLayout {
  int height = 0;
  bool compact = false;
  juce::Rectangle<int> logo, brand, design, perform, patchBox, newButton, openButton, saveButton,
      browseButton, undoButton, redoButton, mutateButton, toolsButton;
};

namespace visual {
ShellToolbarLayout LayoutShellToolbar(int width, bool performance);
}  // namespace visual

// The height of the keyboard deck's buttons part.
int DeckButtonsHeight(int windowWidth);

// The deck: the chord rows and the keys when shown, and always the buttons.
int KeyboardDeckHeight(int windowWidth, bool deckShown, bool chordKeyboard, bool performance,
                       int keyHeight);

struct KeyboardDeckLayout {
  juce::Rectangle<int> keys, chords, octaveDown, octaveLabel, octaveUp, poly, latch, arp, seq, bars,
      details;
  juce::Rectangle<int> morphRow, aButton, bButton, moreButton, morphSlider;
  juce::Rectangle<int> chordKeyboard, keyboard;
  bool performanceButtons = false;  // ARP, SEQ, 1 BAR and DETAILS are shown
  bool chordKeyboardVisible = false;
  bool keyboardVisible = false;
};

// `design` is the design workspace (no performance layout shown).
KeyboardDeckLayout LayoutKeyboardDeck(juce::Rectangle<int> strip, int windowWidth, bool deckShown,
                                      bool chordKeyboard, bool design);

// The patch browser column. `floating` overlays the workspace instead of narrowing it.
struct BrowserColumn {
  int width = 0;
  bool floating = false;
};
BrowserColumn PlaceBrowserColumn(int windowWidth, int areaWidth, int wantedWidth,
                                 bool performanceBoard);

inline constexpr int kMaxControlGroups = 12;
inline constexpr int kMaxGroupCells = 12;

struct ControlGroupsLayout {
  struct Group {
    juce::Rectangle<int> bounds;
    std::array<juce::Rectangle<int>, kMaxGroupCells> cells{};
  };
  std::array<Group, kMaxControlGroups> groups{};
  int height = 0;
};

// Packs captioned control groups: groups of up to three controls share a row in halves, larger
// ones take the whole width.
ControlGroupsLayout LayoutControlGroups(int width, const std::array<int, kMaxControlGroups>& counts,
                                        int groupCount, int rowHeight);

// The pixels of drag that move an inspector knob over its whole range.
int InspectorDragSensitivity(float displayFactor);

}  // namespace vantorel::desktop
