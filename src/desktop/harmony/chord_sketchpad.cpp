/*
 * Builds the chord-pad editor panel: a header with title, presets, edit and close controls above a
 * scrolling content area. The content holds eight pad cards plus the progression, voicing and
 * transform controls. Free layout functions compute every rectangle from the available width, and
 * resized() applies them, hiding the editing controls while collapsed. Each edit copies the
 * current bank, changes the copy, records per-pad motion for the cards, and hands the copy to
 * Submit. Submit sanitises the bank, reports it through onBankChange and adopts it, while SetPatch
 * brings outside changes back in. Presets, clipboard, import menus and the file chooser run
 * asynchronously behind SafePointer checks.
 */
#include "desktop/harmony/chord_sketchpad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "desktop/browser/user_presets.h"
#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/harmony/chord_preset.h"
#include "desktop/harmony/chord_progressions.h"
#include "desktop/harmony/harmony_focus.h"
#include "dsp/keyboard_chords.h"
#include "io/patch_file.h"

namespace vantorel::desktop {

namespace text = chord_sketchpad_text;

namespace {

// Height of one control row in the content layout.
constexpr int kRow = 28;

juce::Colour ChordSketchpadAccent() {
  return juce::Colour(ui::kAccentArgb);
}

// Negative widths and heights are clamped to zero, so a narrow window gives empty rectangles
// rather than inverted ones; x and y pass through unchanged.
juce::Rectangle<int> Box(int x, int y, int w, int h) {
  return {x, y, std::max(w, 0), std::max(h, 0)};
}

// A cell (x, w) of a 28-high row: the control sits 1 in and is 2 narrower.
juce::Rectangle<int> Cell(int x, int w, int y) {
  return Box(x + 1, y, w - 2, kRow);
}

juce::String Utf8(const std::string& value) {
  return juce::String::fromUTF8(value.c_str());
}

// Two banks agree on a pad when SameNotes matches the chords and all kChordLabelBytes label bytes
// are equal, including any bytes after the label text.
bool SamePad(const dsp::ChordKeyboard& a, const dsp::ChordKeyboard& b, std::size_t pad) {
  return harmony::SameNotes(a.chord[pad], b.chord[pad]) &&
         std::memcmp(a.label[pad], b.label[pad], dsp::kChordLabelBytes) == 0;
}

juce::String NoExtension(const juce::File& file) {
  return file.getFileNameWithoutExtension();
}

constexpr const char* kEditTooltip = "Edit notes, voicing, voices and transform scope.";
// This tooltip is held as UTF-8 bytes, so the constructor converts it with juce::String::fromUTF8.
// The other tooltips are passed as plain char strings.
constexpr const char* kVoicesTooltip =
    "Auto keeps the authored voicing. Choose 3\xe2\x80\x93"
    "6 notes: preserve defining tones when reducing, or add octave doublings when more voices "
    "are requested.";
constexpr const char* kPlayStyleTooltip =
    "UI audition style. Strum spreads notes with a short UI timer; Block plays together.";
constexpr const char* kScopeTooltip =
    "Selected: invert/transpose/octave act on the highlighted pad only. All pads: one Undoable "
    "action updates every chord. Voice Chord always builds the selected pad.";
constexpr const char* kSmoothTooltip =
    "Keep consecutive chords close in register. Explicit inversions and slash basses retain "
    "their lowest note.";
constexpr const char* kInversionTooltip =
    "Invert the selected voicing by moving its lowest voices up an octave. As voiced keeps the "
    "style's original order.";
constexpr const char* kRegisterTooltip =
    "Starting register for newly voiced chords and generated progressions. C4 is middle C.";
constexpr const char* kBassTooltip =
    "Optional fixed bass for the selected chord, including slash chords.";
constexpr const char* kNotesTooltip =
    "Exact pitches, up to eight notes. C4 = MIDI 60. APPLY stores the selected chord.";

}  // namespace

// Label for a transpose edit. Exactly +12 and -12 read as octaves. Any other negative amount reads
// as down, and zero or any other positive amount as up; for example, -1 with all gives "Transpose
// all down".
const char* TransposeLabel(int semitones, bool all) {
  if (semitones == 12) return all ? "Raise all an octave" : "Raise chord an octave";
  if (semitones == -12) return all ? "Lower all an octave" : "Lower chord an octave";
  if (semitones < 0) return all ? "Transpose all down" : "Transpose chord down";
  return all ? "Transpose all up" : "Transpose chord up";
}

// Any direction of 1 or more is up; everything else, including 0, is down.
const char* InvertLabel(int direction, bool all) {
  if (direction >= 1) return all ? "Invert all up" : "Invert chord up";
  return all ? "Invert all down" : "Invert chord down";
}

// ---- geometry ---------------------------------------------------------------------------------

ChordSketchpadHeader LayoutChordSketchpadHeader(int width, int height) {
  // Lays out the header inside a 12-pixel margin. Close sits at the right, with a fixed 84 by 22
  // actions box to its left. Up to an inner width of 759, the title stays on the top line and
  // presets and edit drop to a row of their own. Above that, all of them share the top line.
  ChordSketchpadHeader layout;
  const int x = 12;
  const int y = 12;
  const int iw = std::max(width - 24, 0);
  const int ih = std::max(height - 24, 0);
  const int h = std::min(ih, 30);
  const int closeWidth = std::min(iw, 56);
  layout.close = Box(x + iw - closeWidth, y, closeWidth, h);
  const int r = std::max(iw - closeWidth - 4, 0);
  // When fewer than 84 pixels remain left of close, the actions box is centred on that span and
  // may start left of the margin; for example, r = 40 gives actionsX = 12 + (40 - 84) / 2 = -10.
  const int actionsX = r >= 84 ? x + r - 84 : x + (r - 84) / 2;
  layout.actions = {actionsX, y + (h - 22) / 2, 84, 22};
  // The width left for the title, or for the title's row, after the actions box and a 4-pixel gap;
  // never negative.
  const int t = std::max(std::max(r - 84, 0) - 4, 0);

  juce::Rectangle<int> row;
  int below = y + h;
  // Narrow header: the row for presets and edit goes below the top line, and the viewport moves
  // down by that row's height (at most 28).
  if (iw <= 759) {
    layout.title = Box(x, y, t, h);
    const int rowHeight = std::min(ih - h, 28);
    row = Box(x, y + h, iw, rowHeight);
    below += std::max(rowHeight, 0);
  } else {
    // Wide header: presets, edit and title all use the width left of the actions box on the top
    // line.
    row = Box(x, y, t, h);
  }
  // Edit takes up to 72 pixels and presets up to 108 from the right end of the row, each inset by
  // one pixel on every side.
  const int e = std::min(row.getWidth(), 72);
  const int p = std::min(row.getWidth() - e, 108);
  const auto inside = [](int cx, int cy, int cw, int ch) {
    return Box(cx + 1, cy + 1, cw - 2, ch - 2);
  };
  layout.edit = inside(row.getRight() - e, row.getY(), e, row.getHeight());
  layout.presets = inside(row.getRight() - e - p, row.getY(), p, row.getHeight());
  if (iw > 759) layout.title = Box(row.getX(), row.getY(), row.getWidth() - e - p, row.getHeight());
  // The viewport fills the remaining inner height, which is zero on a panel too short to hold it.
  layout.viewport = Box(x, below, iw, y + ih - below);
  return layout;
}

// Positions every content control for content width c. Widths below 224 are laid out as if they
// were 224, so the content may overflow but never collapses. When expanded, the editing sections
// go between the progression controls and the stop and status line.
ChordSketchpadContent LayoutChordSketchpadContent(int c, bool expanded) {
  ChordSketchpadContent l;
  const int t = std::max(c, 224);
  const int u = t - 4;
  // Four card columns from 524 pixels, two below that. Each card is a 78-high box on an 82-pixel
  // row pitch.
  l.columns = c >= 524 ? 4 : 2;
  // v is the column pitch and cards are v - 4 wide; for example, c = 600 gives u = 596, v = 149
  // and 145-wide cards.
  const int v = u / l.columns;
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    const int column = static_cast<int>(i) % l.columns;
    const int rowIndex = static_cast<int>(i) / l.columns;
    l.cards[i] = Box(column * v, 6 + rowIndex * 82, v - 4, 78);
  }
  // Height of the card grid at 82 per row: 164 for four columns, 328 for two.
  const int b = (8 / l.columns) * 82;
  l.progressionHeading = Box(4, b + 12, t - 12, 16);

  int y0 = 0;
  // From 744 pixels, progression, key, use and import share one row, with play style on the next.
  // Narrower, use and import move to a row of their own, which costs 32 more pixels before y0.
  const bool wide = c >= 744;
  if (wide) {
    // Progression gets up to 460 pixels while leaving 364 for the rest. Key gets up to 78 and use
    // up to 132. Import takes what remains, at least 2 and at most 150.
    const int p = std::min(t - 364, 460);
    const int k = std::min(u - p, 78);
    const int uw = std::min(u - p - k, 132);
    const int f = std::max(u - p - k - uw, 2);
    l.progression = Cell(0, p, b + 31);
    l.key = Cell(p, k, b + 31);
    l.use = Cell(p + k, uw, b + 31);
    l.import = Cell(p + k + uw, std::min(f, 150), b + 31);
    l.playStyle = Cell(0, std::min(u, 128), b + 63);
    y0 = b + 94;
  } else {
    // Narrow layout: progression and an 86-wide key box share the first row.
    l.progression = Box(1, b + 31, t - 94, kRow);
    l.key = Box(t - 91, b + 31, 86, kRow);
    l.use = Cell(0, u / 2, b + 63);
    l.import = Box(u / 2 + 1, b + 63, t - u / 2 - 6, kRow);
    l.playStyle = Cell(0, u / 2, b + 95);
    y0 = b + 126;
  }

  int yb = y0;
  // The editing rectangles are filled only when expanded. Collapsed, they keep their default
  // values, and resized() hides those controls.
  if (expanded) {
    l.selectedHeading = Box(4, y0, t - 12, 16);
    l.root = Box(1, y0 + 19, 82, kRow);
    int y1 = 0;
    if (wide) {
      l.quality = Box(85, y0 + 19, 238, kRow);
      // m is the voicing box width plus 2: what is left of at most 460 after the 328-pixel left
      // part, less 140 for the voice button. Below 3 it becomes 0, which Box turns into a zero
      // width.
      int m = std::min(t - 328, 460) - 140;
      if (m < 3) m = 0;
      l.voicing = Box(325, y0 + 19, m - 2, kRow);
      l.voice = Box(m + 325, y0 + 19, std::min(std::max(t - 328 - m, 2), 140) - 2, kRow);
      y1 = y0 + 50;
    } else {
      l.quality = Box(85, y0 + 19, t - 90, kRow);
      l.voicing = Box(1, y0 + 51, t - 146, kRow);
      l.voice = Box(t - 143, y0 + 51, 138, kRow);
      y1 = y0 + 82;
    }
    l.guidance = Box(4, y1, t - 12, 28);
    int y2 = 0;
    // From 684 pixels, name, notes and apply share one row. Narrower, name takes a full row and
    // notes with apply take the next, costing 32 more pixels.
    if (c >= 684) {
      l.name = Box(1, y1 + 31, 138, kRow);
      l.notes = Box(141, y1 + 31, t - 210, kRow);
      l.apply = Box(t - 67, y1 + 31, 62, kRow);
      y2 = y1 + 62;
    } else {
      l.name = Box(1, y1 + 31, t - 6, kRow);
      l.notes = Box(1, y1 + 63, t - 70, kRow);
      l.apply = Box(t - 67, y1 + 63, 62, kRow);
      y2 = y1 + 94;
    }
    l.voicingHeading = Box(4, y2, t - 12, 16);
    int y3 = 0;
    if (wide) {
      const int y = y2 + 19;
      l.reg = Cell(0, 110, y);
      // Wide voicing row: register takes 110, inversion up to 120 and voices up to 110. The rest
      // holds bass and the 118-wide smooth toggle, and bass gets zero width unless at least 123
      // pixels remain.
      const int j = std::min(u - 110, 120);
      l.inversion = Cell(110, j, y);
      const int k = u - 110 - j;
      const int voicesWidth = std::min(k, 110);
      l.voices = Cell(110 + j, voicesWidth, y);
      const int rest = k - voicesWidth;
      const int x = 110 + j + voicesWidth;
      l.bass = Box(x + 1, y, rest < 123 ? 0 : rest - 122, kRow);
      l.smooth = Box(x + rest - 119, y, 118, kRow);
      y3 = y2 + 50;
    } else {
      // Narrow voicing row: register, inversion and voices split u into thirds, with voices taking
      // any remainder. Bass and smooth move to the next row.
      const int third = u / 3;
      const int j = std::min(u - third, third);
      l.reg = Cell(0, third, y2 + 19);
      l.inversion = Cell(third, j, y2 + 19);
      l.voices = Cell(third + j, u - third - j, y2 + 19);
      l.bass = Box(1, y2 + 51, u < 123 ? 0 : u - 122, kRow);
      l.smooth = Box(u - 119, y2 + 51, 118, kRow);
      y3 = y2 + 82;
    }
    // Copy, paste, left, right and clear share one row of five cells, each up to 120 wide.
    const int n = std::min(u / 5, 120);
    juce::Rectangle<int>* five[] = {&l.copy, &l.paste, &l.left, &l.right, &l.clear};
    for (int i = 0; i < 5; ++i) *five[i] = Cell(i * n, n, y3 + 1);
    l.transformsHeading = Box(4, y3 + 32, 110, 26);
    l.scope = Box(120, y3 + 32, 150, 26);
    // Below 560 pixels the four invert and octave buttons split u into quarters; otherwise each is
    // 140. The two semitone buttons likewise halve u below 280.
    const int vw = u < 560 ? u / 4 : 140;
    juce::Rectangle<int>* four[] = {&l.invertDown, &l.invertUp, &l.octaveDown, &l.octaveUp};
    for (int i = 0; i < 4; ++i) *four[i] = Cell(i * vw, vw, y3 + 63);
    const int d = u < 280 ? u / 2 : 140;
    l.semitoneDown = Cell(0, d, y3 + 95);
    l.semitoneUp = Cell(d, d, y3 + 95);
    yb = y3 + 126;
  }
  // Stop and status always end the content, right after the last visible section. The content size
  // spans u wide and reaches 32 below that line.
  l.stop = Box(t - 73, yb + 1, 68, 28);
  l.status = Box(2, yb, t - 78, 30);
  l.size = Box(0, 0, u, yb + 32);
  return l;
}

MotionMarks PlanMotion(const dsp::KeyboardChord& current, const dsp::KeyboardChord& previous,
                       bool shown) {
  // Plans a card's motion box. low and high bound the notes with 2 semitones of margin. When
  // motion is shown, each current note may get an arrow from one previous note.
  MotionMarks marks;
  // Counts are capped at kChordNoteCount before the note arrays are indexed.
  const std::size_t nowCount = std::min<std::size_t>(current.count, dsp::kChordNoteCount);
  const std::size_t beforeCount = std::min<std::size_t>(previous.count, dsp::kChordNoteCount);
  // Motion needs the shown flag and at least one note in either chord; two empty chords give no
  // motion.
  marks.motion = shown && (nowCount > 0 || beforeCount > 0);
  const auto widen = [&](int note) {
    marks.low = std::min(marks.low, note - 2);
    marks.high = std::max(marks.high, note + 2);
  };
  for (std::size_t i = 0; i < nowCount; ++i) widen(current.note[i]);
  // Without motion only the current notes set the range, so a static card is scaled to its own
  // chord.
  if (!marks.motion) return marks;
  for (std::size_t i = 0; i < beforeCount; ++i) widen(previous.note[i]);
  const auto before = previous.note.begin();
  for (std::size_t j = 0; j < nowCount; ++j) {
    const int n = current.note[j];
    int source = -1;
    for (std::size_t i = 0; i < beforeCount && source < 0; ++i)
      if (previous.note[i] % 12 == n % 12 && previous.note[i] != n) source = previous.note[i];
    // Otherwise, when both chords have the same count and the note is new, it pairs with the
    // previous note at the same index. For example, previous {60, 64, 67} and current {60, 65, 67}
    // give only the arrow 64 to 65; 60 and 67 are unchanged and get none.
    if (source < 0 && nowCount == beforeCount &&
        std::find(before, before + static_cast<std::ptrdiff_t>(beforeCount), n) ==
            before + static_cast<std::ptrdiff_t>(beforeCount) &&
        previous.note[j] != n)
      source = previous.note[j];
    if (source >= 0) marks.arrows.emplace_back(source, n);
  }
  return marks;
}

// ---- cards ------------------------------------------------------------------------------------

ChordSketchpad::Card::Card(ChordSketchpad& o, std::size_t i) : owner(o), index(i) {
  // Each card's ID carries its pad index; for example, pad 3 becomes "chord-pad-3".
  setComponentID("chord-pad-" + juce::String(static_cast<int>(i)));
  harmony::RefuseFocus(*this);
}

ChordSketchpad::Card::~Card() = default;

void ChordSketchpad::Card::mouseDown(const juce::MouseEvent& event) {
  // Any click selects the pad. A context click stops there, so it never sends a pad key.
  owner.Select(index);
  if (IsContextClick(event.mods)) {
    repaint();
    return;
  }
  // held records that this card sent a key-down, so mouseUp sends the matching key-up only for
  // presses it started.
  held = true;
  if (owner.onPadKey) owner.onPadKey(index, true);
  if (owner.onFocusReturn) owner.onFocusReturn();
  repaint();
}

void ChordSketchpad::Card::mouseUp(const juce::MouseEvent&) {
  if (held && owner.onPadKey) owner.onPadKey(index, false);
  held = false;
  repaint();
}

void ChordSketchpad::Card::paint(juce::Graphics& g) {
  using harmony_paint::Fold;
  // The key given to cache_.Paint folds in the theme, the held and selection state, the pad's
  // chord and label, and its motion data. A change in any of them gives a different key.
  std::uint64_t key = Fold(harmony_paint::kKeySeed, visual_v2::ThemeStorage());
  key = Fold(Fold(key, held), index == owner.selected);
  key = Fold(Fold(key, owner.bank.chord[index]), owner.bank.label[index]);
  key = Fold(Fold(key, owner.motionFrom[index]), owner.motionShown[index]);
  cache_.Paint(g, getWidth(), getHeight(), key, [this](juce::Graphics& layer) { Draw(layer); });
}

void ChordSketchpad::Card::Draw(juce::Graphics& g) const {
  // Draws the frame, tinted while held and outlined in the accent colour when selected. Then it
  // draws a text column with pad number and key, name and notes, and a motion box up to 54 pixels
  // wide on the right.
  const int w = getWidth();
  const int h = getHeight();
  const auto frame = Box(2, 2, w - 4, h - 4).toFloat();
  visual::Panel(g, frame, ChordSketchpadAccent());
  if (held) {
    g.setColour(ChordSketchpadAccent().withAlpha(0.18f));
    g.fillRoundedRectangle(frame, 8.0f);
  }
  if (index == owner.selected) {
    g.setColour(ChordSketchpadAccent());
    g.drawRoundedRectangle(frame.reduced(1.0f), 8.0f, 2.0f);
  } else {
    g.setColour(PaletteColour(PaletteRole::Line));
    g.drawRoundedRectangle(frame.reduced(0.5f), 8.0f, 1.0f);
  }

  // a is the inner width; the motion box takes up to 54 of it and the text column the rest. For
  // example, a 140-wide card gives a = 120, m = 54 and a 66-wide text column.
  const int a = std::max(w - 20, 0);
  const int m = std::min(a, 54);
  const int textWidth = a - m;
  const int hh = std::max(h - 12, 0);
  // Rows of the text column: the caption up to 14 high, the name up to 20, and the notes in
  // whatever remains, on up to two lines.
  const int h1 = std::min(hh, 14);
  const int h2 = std::min(hh - h1, 20);
  g.setFont(MakeUiFont(10.0f, false));
  g.setColour(PaletteColour(PaletteRole::MutedInk));
  // Pads are numbered from 1 on screen, so index 0 shows as "1 / " followed by its key from
  // kPadKeys.
  g.drawText(juce::String(static_cast<int>(index) + 1) + " / " +
                 juce::String::charToString(text::kPadKeys[index]),
             Box(10, 6, textWidth, h1), juce::Justification::centredLeft, true);
  g.setFont(MakeUiFont(15.0f, true));
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.drawFittedText(Utf8(harmony::Name(owner.bank, index)), Box(10, 6 + h1, textWidth, h2),
                   juce::Justification::centredLeft, 1);
  g.setFont(MakeUiFont(10.0f, false));
  g.setColour(ChordSketchpadAccent());
  g.drawFittedText(juce::String(dsp::KeyboardChordText(owner.bank.chord[index])),
                   Box(10, 6 + h1 + h2, textWidth, hh - h1 - h2), juce::Justification::centredLeft,
                   2);

  // The motion box.
  const int bx = 10 + textWidth + 2;
  const int by = 6 + 4;
  const int bw = std::max(m - 4, 0);
  const int bh = std::max(hh - 8, 0);
  const auto box = Box(bx, by, bw, bh).toFloat();
  g.setColour(PaletteColour(PaletteRole::Surface).withAlpha(0.4f));
  g.fillRoundedRectangle(box, 4.0f);
  g.setColour(PaletteColour(PaletteRole::Line).withAlpha(0.35f));
  g.drawRoundedRectangle(box, 4.0f, 1.0f);
  const dsp::KeyboardChord& current = owner.bank.chord[index];
  const dsp::KeyboardChord& previous = owner.motionFrom[index];
  const MotionMarks marks = PlanMotion(current, previous, owner.motionShown[index]);
  const std::size_t count = std::min<std::size_t>(current.count, dsp::kChordNoteCount);
  // An empty pad with no motion shows only the empty box.
  if (!marks.motion && count == 0) return;
  // span is at least 2 so the mapping never divides by zero. yOf puts low 3 pixels above the
  // bottom of the box and high 3 pixels below its top.
  const float span = static_cast<float>(std::max(marks.high - marks.low, 2));
  const auto yOf = [&](int note) {
    return static_cast<float>(by + bh - 3) -
           static_cast<float>(note - marks.low) / span * static_cast<float>(bh - 6);
  };
  // Static card: the current notes are drawn as dots on the box's vertical centre line.
  if (!marks.motion) {
    g.setColour(ChordSketchpadAccent().withAlpha(0.8f));
    for (std::size_t i = 0; i < count; ++i)
      g.fillEllipse(static_cast<float>(bx) + static_cast<float>(bw) / 2.0f - 2.0f,
                    yOf(current.note[i]) - 2.0f, 4.0f, 4.0f);
    return;
  }
  // Motion: previous notes are drawn as muted dots on the left, then arrows from each planned
  // source to its target, then the current notes as accent dots at the arrows' right end.
  g.setColour(PaletteColour(PaletteRole::MutedInk).withAlpha(0.55f));
  for (std::size_t i = 0; i < std::min<std::size_t>(previous.count, 8); ++i)
    g.fillEllipse(static_cast<float>(bx + 6), yOf(previous.note[i]) - 2.0f, 4.0f, 4.0f);
  const float xl = static_cast<float>(bx + 8);
  const float xr = static_cast<float>(bx + bw - 10);
  g.setColour(ChordSketchpadAccent().withAlpha(0.75f));
  for (const auto& [from, to] : marks.arrows) {
    g.drawLine(xl, yOf(from), xr, yOf(to), 1.2f);
    juce::Path head;
    // The arrowhead is a triangle 5 pixels long pointing right, at the target note's height.
    head.addTriangle(xr, yOf(to), xr - 5.0f, yOf(to) - 3.0f, xr - 5.0f, yOf(to) + 3.0f);
    g.fillPath(head);
  }
  g.setColour(ChordSketchpadAccent());
  for (std::size_t i = 0; i < count; ++i)
    g.fillEllipse(xr - 2.0f, yOf(current.note[i]) - 2.5f, 5.0f, 5.0f);
}

ChordSketchpad::RotateButton::RotateButton(const juce::String& caption, bool u)
    : juce::TextButton(caption), up(u) {}

ChordSketchpad::RotateButton::~RotateButton() = default;

void ChordSketchpad::RotateButton::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  // Hover or toggle state draws the arc, head and caption in the accent colour; otherwise they use
  // ink.
  const juce::Colour content =
      highlighted || getToggleState() ? ChordSketchpadAccent() : PaletteColour(PaletteRole::Ink);
  const auto box = Box(1, 1, getWidth() - 2, getHeight() - 2).toFloat();
  g.setColour(PaletteColour(PaletteRole::Surface).withAlpha(down ? 0.55f : 0.35f));
  g.fillRoundedRectangle(box, 6.0f);
  g.setColour(PaletteColour(PaletteRole::Line).withAlpha(0.55f));
  g.drawRoundedRectangle(box, 6.0f, 1.0f);

  const juce::Point<float> centre(box.getX() + 16.0f, box.getY() + box.getHeight() / 2.0f);
  constexpr float radius = 7.0f;
  juce::Path arc;
  // Up draws the arc from -2.2 to 2.2 radians and puts the head at 2.2; down draws from 0.6 to 5.0
  // with the head at 0.6.
  arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, up ? -2.2f : 0.6f, up ? 2.2f : 5.0f,
                    true);
  g.setColour(content);
  g.strokePath(arc, juce::PathStrokeType(1.6f));
  const float angle = up ? 2.2f : 0.6f;
  const juce::Point<float> tip(centre.x + radius * std::cos(angle),
                               centre.y + radius * std::sin(angle));
  // sign mirrors the head triangle horizontally between the up and down buttons.
  const float sign = up ? -1.0f : 1.0f;
  juce::Path head;
  head.addTriangle(tip.x, tip.y, tip.x + sign * 5.0f, tip.y - 1.0f, tip.x + sign * 1.0f,
                   tip.y + 5.0f);
  g.fillPath(head);
  g.setFont(MakeUiFont(11.0f, true));
  // The caption starts 32 pixels in, right of the arc icon.
  g.drawText(getButtonText(),
             Box(static_cast<int>(box.getX()) + 32, static_cast<int>(box.getY()),
                 std::max(static_cast<int>(box.getWidth()) - 30, 0) - 4,
                 static_cast<int>(box.getHeight())),
             juce::Justification::centredLeft, true);
}

// ---- the sketchpad ----------------------------------------------------------------------------

ChordSketchpad::ChordSketchpad() {
  addAndMakeVisible(actions);
  actions.Identify("chord-sketchpad");
  // A patch changed through the actions strip goes to onChange first and is then applied here
  // through SetPatch, so the sketchpad shows the same patch its owner received.
  actions.onChange = [this](const dsp::Patch& rolled) {
    const dsp::Patch result = rolled;
    if (onChange) onChange(result);
    SetPatch(result);
  };
  setComponentID("chord-sketchpad");
  getProperties().set("layoutProtected", true);
  harmony::RefuseFocus(*this);

  editButton.setTooltip(kEditTooltip);
  editButton.onClick = [this] { ToggleExpanded(); };
  titleLabel.setText(text::kTitle, juce::dontSendNotification);
  titleLabel.setFont(MakeUiFont(16.0f, true));
  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&editButton, &titleLabel, &closeButton, &viewport})
    addAndMakeVisible(*c);
  // The viewport does not own content; the destructor detaches it before the members are
  // destroyed.
  viewport.setViewedComponent(&content, false);
  // Only the vertical scroll bar is shown.
  viewport.setScrollBarsShown(true, false);
  viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  viewport.setComponentID("chord-scroll");
  content.setComponentID("chord-content");

  invertDownButton = std::make_unique<RotateButton>("INVERT DOWN", false);
  invertUpButton = std::make_unique<RotateButton>("INVERT UP", true);
  juce::Component* children[] = {&progressionBox,
                                 &keyBox,
                                 &voicingBox,
                                 &voicesBox,
                                 &playStyleBox,
                                 &scopeBox,
                                 &useButton,
                                 &rootBox,
                                 &qualityBox,
                                 &inversionBox,
                                 &registerBox,
                                 &bassBox,
                                 &voiceButton,
                                 &smoothToggle,
                                 &importButton,
                                 &nameEditor,
                                 &notesEditor,
                                 &applyButton,
                                 &copyButton,
                                 &pasteButton,
                                 &leftButton,
                                 &rightButton,
                                 invertDownButton.get(),
                                 invertUpButton.get(),
                                 &octaveDownButton,
                                 &octaveUpButton,
                                 &semitoneDownButton,
                                 &semitoneUpButton,
                                 &clearButton,
                                 &stopButton,
                                 &statusLabel,
                                 &progressionHeading,
                                 &voicingHeading,
                                 &selectedHeading,
                                 &transformsHeading,
                                 &guidanceLabel};
  // Every content child refuses focus except the name and notes editors.
  for (juce::Component* c : children) {
    content.addAndMakeVisible(*c);
    if (c != &nameEditor && c != &notesEditor) harmony::RefuseFocus(*c);
  }
  for (juce::Component* c : std::initializer_list<juce::Component*>{&editButton, &closeButton,
                                                                    &presetsButton, &titleLabel})
    harmony::RefuseFocus(*c);

  // The menu items must exist before setSelectedId can pick the first built-in progression.
  ReloadProgressions();
  progressionBox.setSelectedId(1, juce::dontSendNotification);
  // Choosing the save item resets the box to no selection before saving, so the same item
  // registers as a change the next time it is picked. Built-in ids show their description as
  // guidance, and saved ids show a shared guidance text.
  progressionBox.onChange = [this] {
    const int id = progressionBox.getSelectedId();
    if (id == kSaveProgressionId) {
      progressionBox.setSelectedId(0, juce::dontSendNotification);
      SaveProgression();
    } else if (id >= 1 && id <= static_cast<int>(harmony::Progressions().size())) {
      guidanceLabel.setText(
          juce::String(
              std::string(harmony::Progressions()[static_cast<std::size_t>(id - 1)].description)),
          juce::dontSendNotification);
    } else if (id >= kSavedProgressionBaseId) {
      guidanceLabel.setText(text::kSavedProgressionGuidance, juce::dontSendNotification);
    }
  };
  addAndMakeVisible(presetsButton);
  presetsButton.setComponentID("chord-presets");
  presetsButton.onClick = [this] { ShowChordPresets(); };

  // Key and root ids are 1-based, so id 1 is kRoots[0].
  for (int i = 0; i < 12; ++i) {
    const auto name = juce::String(std::string(harmony::kRoots[static_cast<std::size_t>(i)]));
    keyBox.addItem("Key " + name, i + 1);
    rootBox.addItem("Root " + name, i + 1);
  }
  for (int i = 0; i < static_cast<int>(harmony::kVoicingCount); ++i)
    voicingBox.addItem(
        juce::String(std::string(harmony::kVoicingCaptions[static_cast<std::size_t>(i)])), i + 1);
  ReloadQualities();
  inversionBox.addItem("Inv: as voiced", 1);
  // Inversion id 1 means as voiced, and ids 2 to 8 rotate 1 to 7 times; VoicingOptions() subtracts
  // one to get the count.
  for (int i = 1; i <= 7; ++i) inversionBox.addItem("Rotate " + juce::String(i), i + 1);
  // Register ids 1 to 4 stand for C2 to C5; BaseNote() maps id k to 12k + 24, so id 2 (C3) gives
  // 48.
  for (int octave = 2; octave <= 5; ++octave)
    registerBox.addItem("Reg C" + juce::String(octave), octave - 1);
  bassBox.addItem("Bass: voicing", 1);
  // Bass ids are offset by 2, so id 2 is kRoots[0]; VoicingOptions() subtracts 2.
  for (int i = 0; i < 12; ++i)
    bassBox.addItem(
        "Bass " + juce::String(std::string(harmony::kRoots[static_cast<std::size_t>(i)])), i + 2);
  voicesBox.addItem("Voices: Auto", 1);
  // Voices ids equal the voice count, 3 to 6, with id 1 for Auto.
  for (int voices = 3; voices <= 6; ++voices)
    voicesBox.addItem("Voices: " + juce::String(voices), voices);
  playStyleBox.addItem("Play: Block", 1);
  playStyleBox.addItem("Play: Strum up", 2);
  playStyleBox.addItem("Play: Strum down", 3);
  scopeBox.addItem("Edit: Selected", 1);
  scopeBox.addItem("Edit: All pads", 2);
  // The initial choices are set without notification, so no onChange handler runs during
  // construction.
  const std::pair<juce::ComboBox*, int> defaults[] = {
      {&keyBox, 1},      {&voicingBox, 3}, {&rootBox, 1},   {&qualityBox, 6},   {&inversionBox, 1},
      {&registerBox, 2}, {&bassBox, 1},    {&voicesBox, 1}, {&playStyleBox, 1}, {&scopeBox, 1}};
  for (const auto& [box, id] : defaults) box->setSelectedId(id, juce::dontSendNotification);
  voicesBox.setTooltip(juce::String::fromUTF8(kVoicesTooltip));
  playStyleBox.setTooltip(kPlayStyleTooltip);
  scopeBox.setTooltip(kScopeTooltip);
  smoothToggle.setTooltip(kSmoothTooltip);
  inversionBox.setTooltip(kInversionTooltip);
  registerBox.setTooltip(kRegisterTooltip);
  bassBox.setTooltip(kBassTooltip);
  // Smoothing starts on.
  smoothToggle.setToggleState(true, juce::dontSendNotification);
  playStyleBox.onChange = [this] {
    if (onPlayStyle) onPlayStyle(harmony::PlayStyleOfItem(playStyleBox.getSelectedId()));
  };
  qualityBox.onChange = [this] { DescribeChoice(false); };
  voicingBox.onChange = [this] { DescribeChoice(true); };
  const std::pair<juce::Component*, const char*> ids[] = {
      {&progressionBox, "chord-progressions"},
      {&keyBox, "chord-key"},
      {&voicingBox, "chord-style"},
      {&rootBox, "chord-root"},
      {&qualityBox, "chord-quality"},
      {&inversionBox, "chord-inversion"},
      {&registerBox, "chord-register"},
      {&bassBox, "chord-bass"},
      {&voicesBox, "chord-voices"},
      {&playStyleBox, "chord-play-style"},
      {&scopeBox, "chord-edit-scope"},
      {&editButton, "chord-more"},
      {&useButton, "chord-use-progression"},
      {&importButton, "chord-import"},
      {&voiceButton, "chord-voice"},
      {&applyButton, "chord-apply"},
      {&copyButton, "chord-copy"},
      {&pasteButton, "chord-paste"},
      {&leftButton, "chord-move-left"},
      {&rightButton, "chord-move-right"},
      {invertDownButton.get(), "chord-invert-down"},
      {invertUpButton.get(), "chord-invert-up"},
      {&octaveDownButton, "chord-octave-down"},
      {&octaveUpButton, "chord-octave-up"},
      {&semitoneDownButton, "chord-transpose-down"},
      {&semitoneUpButton, "chord-transpose-up"},
      {&clearButton, "chord-clear"},
      {&stopButton, "chord-stop"},
      {&smoothToggle, "chord-smooth"},
      {&nameEditor, "chord-name"},
      {&notesEditor, "chord-notes"},
      {&guidanceLabel, "chord-guidance"}};
  for (const auto& [component, id] : ids) component->setComponentID(id);

  for (juce::Label* heading :
       {&progressionHeading, &voicingHeading, &selectedHeading, &transformsHeading}) {
    heading->setFont(MakeUiFont(10.0f, true));
    heading->setBorderSize({});
  }
  progressionHeading.setText("PROGRESSION", juce::dontSendNotification);
  voicingHeading.setText("VOICING", juce::dontSendNotification);
  selectedHeading.setText("SELECTED CHORD", juce::dontSendNotification);
  transformsHeading.setText("TRANSFORMS", juce::dontSendNotification);
  guidanceLabel.setFont(MakeUiFont(11.0f, false));
  guidanceLabel.setBorderSize({});
  // Called directly because the default selections above sent no notifications.
  DescribeChoice(true);

  closeButton.onClick = [this] {
    if (onClose) onClose();
  };
  stopButton.onClick = [this] {
    if (onStop) onStop();
  };
  useButton.onClick = [this] { Use(); };
  voiceButton.onClick = [this] { Voice(); };
  importButton.onClick = [this] { ImportPatch(); };
  applyButton.onClick = [this] { ApplyNotes(); };
  copyButton.onClick = [this] { Copy(); };
  pasteButton.onClick = [this] { Paste(); };
  leftButton.onClick = [this] { Move(-1); };
  rightButton.onClick = [this] { Move(1); };
  invertDownButton->onClick = [this] { Invert(-1); };
  invertUpButton->onClick = [this] { Invert(1); };
  octaveDownButton.onClick = [this] { TransposeBy(-12); };
  octaveUpButton.onClick = [this] { TransposeBy(12); };
  semitoneDownButton.onClick = [this] { TransposeBy(-1); };
  semitoneUpButton.onClick = [this] { TransposeBy(1); };
  clearButton.onClick = [this] { ClearPad(); };
  // Return in either editor applies both the name and the notes.
  for (juce::TextEditor* editor : {&nameEditor, &notesEditor}) {
    editor->onReturnKey = [this] { ApplyNotes(); };
    editor->setSelectAllWhenFocused(true);
    editor->setMultiLine(false);
  }
  nameEditor.setTextToShowWhenEmpty("Name", PaletteColour(PaletteRole::MutedInk));
  notesEditor.setTextToShowWhenEmpty("C3 G3 B3 E4", PaletteColour(PaletteRole::MutedInk));
  notesEditor.setTooltip(kNotesTooltip);
  invertDownButton->setTooltip("Rotate voices down for the Edit scope (Selected or All pads).");
  invertUpButton->setTooltip("Rotate voices up for the Edit scope (Selected or All pads).");
  semitoneDownButton.setTooltip("Transpose the Edit scope down one semitone.");
  semitoneUpButton.setTooltip("Transpose the Edit scope up one semitone.");
  octaveDownButton.setTooltip("Transpose the Edit scope down one octave.");
  octaveUpButton.setTooltip("Transpose the Edit scope up one octave.");

  statusLabel.setText(text::kStartStatus, juce::dontSendNotification);
  statusLabel.setFont(MakeUiFont(10.0f, false));

  // Copy and Paste go through these replaceable members instead of calling the system clipboard
  // themselves.
  writeClipboard = [](const juce::String& value) {
    juce::SystemClipboard::copyTextToClipboard(value);
  };
  readClipboard = [] { return juce::SystemClipboard::getTextFromClipboard(); };

  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    cards[i] = std::make_unique<Card>(*this, i);
    content.addAndMakeVisible(*cards[i]);
  }
  // The bank starts from the default patch member, and Select(0) fills the editors from it.
  actions.SetPatch(patch, dsp::RandomPanel::ChordPads);
  bank = patch.performance.keyboard;
  Select(0);
  lookAndFeelChanged();
}

ChordSketchpad::~ChordSketchpad() {
  // Detaches content before the members, content among them, are destroyed.
  viewport.setViewedComponent(nullptr, false);
  chooser.reset();
}

void ChordSketchpad::lookAndFeelChanged() {
  // Recolours labels and editors from the current palette. applyColourToAllText recolours text
  // already in the editors, and the placeholders are set again with the muted colour.
  visual::Tint(*this, ChordSketchpadAccent());
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  for (juce::Label* label : {&progressionHeading, &voicingHeading, &selectedHeading,
                             &transformsHeading, &guidanceLabel, &statusLabel})
    label->setColour(juce::Label::textColourId, muted);
  for (juce::TextEditor* editor : {&nameEditor, &notesEditor}) {
    editor->setColour(juce::TextEditor::textColourId, PaletteColour(PaletteRole::Ink));
    editor->applyColourToAllText(PaletteColour(PaletteRole::Ink));
  }
  nameEditor.setTextToShowWhenEmpty("Name", muted);
  notesEditor.setTextToShowWhenEmpty("C3 G3 B3 E4", muted);
  repaint();
}

void ChordSketchpad::paint(juce::Graphics& g) {
  // The housing changes only with the size and the theme.
  const auto bounds = getLocalBounds().toFloat();
  housing_.Paint(
      g, getWidth(), getHeight(),
      harmony_paint::Fold(harmony_paint::kKeySeed, visual_v2::ThemeStorage()),
      [&](juce::Graphics& layer) { visual::Panel(layer, bounds, ChordSketchpadAccent()); },
      getLocalBounds().reduced(2, 14));
}

void ChordSketchpad::resized() {
  const auto header = LayoutChordSketchpadHeader(getWidth(), getHeight());
  closeButton.setBounds(header.close);
  actions.setBounds(header.actions);
  titleLabel.setBounds(header.title);
  presetsButton.setBounds(header.presets);
  editButton.setBounds(header.edit);
  viewport.setBounds(header.viewport);

  // Content is laid out for the viewport width minus the scroll bar thickness.
  const int c = std::max(viewport.getWidth() - viewport.getScrollBarThickness(), 0);
  const auto l = LayoutChordSketchpadContent(c, expanded);
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) cards[i]->setBounds(l.cards[i]);
  const std::pair<juce::Component*, juce::Rectangle<int>> always[] = {
      {&progressionHeading, l.progressionHeading},
      {&progressionBox, l.progression},
      {&keyBox, l.key},
      {&useButton, l.use},
      {&importButton, l.import},
      {&playStyleBox, l.playStyle},
      {&stopButton, l.stop},
      {&statusLabel, l.status}};
  for (const auto& [component, bounds] : always) component->setBounds(bounds);
  const std::pair<juce::Component*, juce::Rectangle<int>> editing[] = {
      {&selectedHeading, l.selectedHeading},
      {&rootBox, l.root},
      {&qualityBox, l.quality},
      {&voicingBox, l.voicing},
      {&voiceButton, l.voice},
      {&guidanceLabel, l.guidance},
      {&nameEditor, l.name},
      {&notesEditor, l.notes},
      {&applyButton, l.apply},
      {&voicingHeading, l.voicingHeading},
      {&registerBox, l.reg},
      {&inversionBox, l.inversion},
      {&voicesBox, l.voices},
      {&bassBox, l.bass},
      {&smoothToggle, l.smooth},
      {&copyButton, l.copy},
      {&pasteButton, l.paste},
      {&leftButton, l.left},
      {&rightButton, l.right},
      {&clearButton, l.clear},
      {&transformsHeading, l.transformsHeading},
      {&scopeBox, l.scope},
      {invertDownButton.get(), l.invertDown},
      {invertUpButton.get(), l.invertUp},
      {&octaveDownButton, l.octaveDown},
      {&octaveUpButton, l.octaveUp},
      {&semitoneDownButton, l.semitoneDown},
      {&semitoneUpButton, l.semitoneUp}};
  // Editing controls are hidden while collapsed and keep their last bounds until shown again.
  for (const auto& [component, bounds] : editing) {
    component->setVisible(expanded);
    if (expanded) component->setBounds(bounds);
  }
  // The layout's size sets the content height, which is what the viewport scrolls.
  content.setSize(l.size.getWidth(), l.size.getHeight());
  KeepChildrenInside(*this);
}

void ChordSketchpad::ToggleExpanded() {
  // Flipping expanded re-runs resized(), which shows or hides the editing controls and resizes the
  // content.
  expanded = !expanded;
  editButton.setToggleState(expanded, juce::dontSendNotification);
  editButton.setButtonText(expanded ? "LESS" : "EDIT");
  resized();
}

void ChordSketchpad::SetPatch(const dsp::Patch& newPatch) {
  // The actions strip and the bank follow the new patch; SetBank decides whether the editors are
  // refilled.
  patch = newPatch;
  actions.SetPatch(patch, dsp::RandomPanel::ChordPads);
  SetBank(patch.performance.keyboard);
}

void ChordSketchpad::SetBank(const dsp::ChordKeyboard& newBank) {
  // The editors are refilled only when the selected pad itself changed and neither editor has
  // keyboard focus, so text being typed is not replaced by an outside update.
  const bool selectedChanged = !SamePad(bank, newBank, selected);
  bank = newBank;
  if (selectedChanged && !nameEditor.hasKeyboardFocus(true) && !notesEditor.hasKeyboardFocus(true))
    Select(selected);
  repaint();
  for (auto& card : cards)
    if (card != nullptr) card->repaint();
}

void ChordSketchpad::Select(std::size_t pad) {
  // Out-of-range pads are ignored, so Select never stores an index past the last pad.
  if (pad >= dsp::kChordPadCount) return;
  selected = pad;
  nameEditor.setText(Utf8(harmony::Label(bank, pad)), juce::dontSendNotification);
  notesEditor.setText(juce::String(dsp::KeyboardChordText(bank.chord[pad])),
                      juce::dontSendNotification);
  for (auto& card : cards)
    if (card != nullptr) card->repaint();
  // The move buttons are disabled at the two ends of the row of pads.
  leftButton.setEnabled(pad > 0);
  rightButton.setEnabled(pad < dsp::kChordPadCount - 1);
}

void ChordSketchpad::Submit(dsp::ChordKeyboard edited, const juce::String& label) {
  // Every submitted bank is enabled and sanitised before onBankChange receives it together with
  // the label that describes the edit.
  edited.enabled = true;
  dsp::SanitizeChordKeyboard(edited);
  if (onBankChange) onBankChange(edited, label);
  // The bank is adopted after notifying. Select then refills the editors even when SetBank skipped
  // them because an editor had focus.
  SetBank(edited);
  Select(selected);
  if (onFocusReturn) onFocusReturn();
}

void ChordSketchpad::RememberMotion(std::size_t pad, const dsp::KeyboardChord& before,
                                    const dsp::KeyboardChord& after) {
  // Stores the pad's previous chord for its card. Motion is shown when either chord has notes, so
  // clearing an already empty pad shows none.
  if (pad >= dsp::kChordPadCount) return;
  motionFrom[pad] = before;
  motionShown[pad] = before.count != 0 || after.count != 0;
  if (cards[pad] != nullptr) cards[pad]->repaint();
}

void ChordSketchpad::CaptureMotion(const dsp::ChordKeyboard& before,
                                   const dsp::ChordKeyboard& after) {
  // Records motion for all pads, as when a whole bank is replaced.
  for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad)
    RememberMotion(pad, before.chord[pad], after.chord[pad]);
}

// ---- progressions and voicing -----------------------------------------------------------------

void ChordSketchpad::ReloadProgressions() {
  // Rebuilds the menu from scratch. Built-ins come first, grouped under their categories in
  // first-seen order with ids of index plus one. Saved progressions follow from
  // kSavedProgressionBaseId, and the save item comes last.
  progressionBox.clear(juce::dontSendNotification);
  const auto& list = harmony::Progressions();
  std::vector<std::string_view> categories;
  for (const auto& progression : list)
    if (std::find(categories.begin(), categories.end(), progression.category) == categories.end())
      categories.push_back(progression.category);
  for (const auto category : categories) {
    progressionBox.addSectionHeading(juce::String(std::string(category)));
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].category == category)
        progressionBox.addItem(juce::String(std::string(list[i].name)), static_cast<int>(i) + 1);
  }
  // progressionFiles maps saved ids back to files by position, so it is reloaded together with the
  // menu.
  progressionFiles = UserPresets::List(text::kProgressionsKind);
  if (!progressionFiles.isEmpty()) {
    progressionBox.addSectionHeading(text::kMyPresets);
    for (int k = 0; k < progressionFiles.size(); ++k)
      progressionBox.addItem(NoExtension(progressionFiles[k]), kSavedProgressionBaseId + k);
  }
  progressionBox.addSeparator();
  progressionBox.addItem(text::kSaveProgressionItem, kSaveProgressionId);
}

// Groups qualities by category in first-seen order. Each id is the quality index plus one, which
// QualityIndex undoes.
void ChordSketchpad::ReloadQualities() {
  std::vector<std::string_view> categories;
  for (const auto& definition : harmony::kQualityDefinitions)
    if (std::find(categories.begin(), categories.end(), definition.category) == categories.end())
      categories.push_back(definition.category);
  for (const auto category : categories) {
    qualityBox.addSectionHeading(juce::String(std::string(category)));
    for (std::size_t q = 0; q < harmony::kQualityCount; ++q)
      if (harmony::kQualityDefinitions[q].category == category)
        qualityBox.addItem(juce::String(std::string(harmony::kQualities[q])),
                           static_cast<int>(q) + 1);
  }
}

namespace {

std::size_t VoicingIndex(const juce::ComboBox& box) {
  // The selected id minus one, clamped into the voicing table, so no selection (id 0) maps to
  // index 0.
  return static_cast<std::size_t>(
      std::clamp(box.getSelectedId() - 1, 0, static_cast<int>(harmony::kVoicingCount) - 1));
}

std::size_t QualityIndex(const juce::ComboBox& box) {
  return static_cast<std::size_t>(
      std::clamp(box.getSelectedId() - 1, 0, static_cast<int>(harmony::kQualityCount) - 1));
}

}  // namespace

void ChordSketchpad::DescribeChoice(bool voicing) {
  // Both tooltips are refreshed each time; the guidance line shows the voicing text when voicing
  // is true and the quality text otherwise.
  const auto voicingText =
      juce::String(std::string(harmony::kVoicingDescriptions[VoicingIndex(voicingBox)]));
  const auto qualityText =
      juce::String(std::string(harmony::kQualityDefinitions[QualityIndex(qualityBox)].description));
  guidanceLabel.setText(voicing ? voicingText : qualityText, juce::dontSendNotification);
  voicingBox.setTooltip(voicingText);
  qualityBox.setTooltip(qualityText);
}

harmony::VoicingOptions ChordSketchpad::VoicingOptions() const {
  harmony::VoicingOptions options;
  const int inversion = inversionBox.getSelectedId();
  // Inversion id k means k - 1 rotations, so id 4 gives 3. Bass id k means pitch class k - 2. For
  // all three boxes, id 1 or no selection means the default: no inversion, bass -1, or 0 voices
  // for Auto.
  options.inversion = inversion <= 1 ? 0 : inversion - 1;
  const int bass = bassBox.getSelectedId();
  options.bass = bass <= 1 ? -1 : bass - 2;
  const int voices = voicesBox.getSelectedId();
  options.voices = voices <= 1 ? 0 : voices;
  return options;
}

int ChordSketchpad::BaseNote() const {
  // The register id is clamped to 1..4 and mapped to C of octaves 2 to 5 with C4 = 60: id 1 gives
  // 36 and id 4 gives 72.
  return std::clamp(registerBox.getSelectedId(), 1, 4) * 12 + 24;
}

void ChordSketchpad::SaveProgression() {
  // The bank is encoded now, so edits made while the name dialog is open do not change what is
  // saved. The SafePointer check skips the save if the sketchpad is gone.
  const juce::String data = ChordPreset::Encode(bank);
  juce::Component::SafePointer<ChordSketchpad> self(this);
  UserPresets::AskName(this, text::kSaveProgressionTitle, text::kDefaultProgressionName,
                       [self, data](const juce::String& name) {
                         if (self != nullptr) self->SaveProgressionAs(name, data);
                       });
}

void ChordSketchpad::SaveProgressionAs(const juce::String& name, const juce::String& data) {
  // After writing, the menu is rebuilt and the new file is selected by its position; if indexOf
  // finds it nowhere, the selection is left as it is.
  const juce::File file = UserPresets::Write(text::kProgressionsKind, name, data);
  ReloadProgressions();
  const int position = progressionFiles.indexOf(file);
  if (position >= 0)
    progressionBox.setSelectedId(kSavedProgressionBaseId + position, juce::dontSendNotification);
  statusLabel.setText(text::kPresetSaved + NoExtension(file), juce::dontSendNotification);
}

void ChordSketchpad::Use() {
  // Saved ids decode a preset file into the whole bank. Built-in ids voice a progression from the
  // current key, voicing, smoothing and options.
  const int id = progressionBox.getSelectedId();
  const int builtIns = static_cast<int>(harmony::Progressions().size());
  if (id >= kSavedProgressionBaseId) {
    const int position = id - kSavedProgressionBaseId;
    // A saved id past the current file list does nothing.
    if (position >= progressionFiles.size()) return;
    try {
      const dsp::ChordKeyboard loaded = ChordPreset::Decode(
          UserPresets::Read(progressionFiles[position], text::kProgressionsKind));
      CaptureMotion(bank, loaded);
      Submit(loaded, text::kLoadProgressionPreset);
      statusLabel.setText(text::kPresetRestored, juce::dontSendNotification);
    } catch (const std::exception& error) {
      statusLabel.setText(juce::String(error.what()), juce::dontSendNotification);
    }
    return;
  }
  // Any other id, such as no selection, does nothing.
  if (id < 1 || id > builtIns) return;
  harmony::VoicingOptions options = VoicingOptions();
  options.bass = -1;  // a fixed bass belongs to single chords, never to a progression
  const auto index = static_cast<std::size_t>(id - 1);
  // keyBox's id minus one is the key, 0 to 11.
  const dsp::ChordKeyboard built = harmony::BuildProgression(
      index, keyBox.getSelectedId() - 1, static_cast<harmony::Voicing>(VoicingIndex(voicingBox)),
      smoothToggle.getToggleState(), options, BaseNote());
  CaptureMotion(bank, built);
  Submit(built, text::kBuildProgression);
  statusLabel.setText(juce::String(std::string(harmony::Progressions()[index].description)),
                      juce::dontSendNotification);
}

void ChordSketchpad::Voice() {
  // Voices the root and quality chosen in the editor into the selected pad only, whatever the edit
  // scope.
  dsp::ChordKeyboard copy = bank;
  const std::size_t s = selected;
  const dsp::KeyboardChord old = copy.chord[s];
  const int root = std::clamp(rootBox.getSelectedId() - 1, 0, 11);
  const auto quality = static_cast<harmony::Quality>(QualityIndex(qualityBox));
  const std::size_t v = VoicingIndex(voicingBox);
  const harmony::VoicingOptions options = VoicingOptions();
  dsp::KeyboardChord chord =
      harmony::Make(BaseNote() + root, quality, static_cast<harmony::Voicing>(v), options);
  // An explicit bass is a fixed bass or any inversion. It makes voice leading keep the lowest note
  // and adds a slash bass to the symbol.
  const bool explicitBass = options.bass != -1 || options.inversion != 0;
  if (smoothToggle.getToggleState() && s > 0) {
    // Voicing indices are chosen by number here. The lowest note is kept for an explicit bass or
    // for voicing index 0, 1, 2, 7, 8 or 13. The last VoiceLead flag holds for index 2 and above,
    // except 10.
    const bool keepLowest =
        explicitBass || v == 0 || v == 1 || v == 2 || v == 7 || v == 8 || v == 13;
    // Leading starts from the pad before the selected one, so pad 0 is never led.
    chord = harmony::VoiceLead(chord, copy.chord[s - 1], keepLowest, v >= 2 && v != 10);
  }
  // An empty result leaves the bank untouched and reports kNoFit.
  if (chord.count == 0) {
    statusLabel.setText(text::kNoFit, juce::dontSendNotification);
    return;
  }
  copy.chord[s] = chord;
  // The slash bass is the pitch class of the lowest voiced note; for example, note 52 gives 4.
  const int bass = explicitBass ? chord.note[0] % 12 : -1;
  harmony::SetName(copy, s, harmony::Symbol(root, quality, bass));
  RememberMotion(s, old, chord);
  Submit(copy, text::kVoiceChord);
  // Runs after Submit, so Name reads the newly set label.
  statusLabel.setText(text::kVoiced + Utf8(harmony::Name(bank, s)) + " / " +
                          juce::String(dsp::KeyboardChordText(chord)),
                      juce::dontSendNotification);
}

// ---- pad edits and transforms -----------------------------------------------------------------

void ChordSketchpad::ApplyNotes() {
  // The Unicode flat and sharp signs are replaced with b and # before parsing, so those symbols
  // read the same as typed letters.
  const juce::String typed = notesEditor.getText()
                                 .replace(juce::String::charToString(0x266D), "b")
                                 .replace(juce::String::charToString(0x266F), "#");
  const dsp::KeyboardChordParse parsed = dsp::ParseKeyboardChord(typed.toStdString());
  if (!parsed.ok()) {
    // Parse errors go to the status line and leave the bank and the editors as they are.
    statusLabel.setText(juce::String(parsed.error), juce::dontSendNotification);
    return;
  }
  dsp::ChordKeyboard copy = bank;
  const std::size_t s = selected;
  // Motion is recorded against the old chord before it is overwritten.
  RememberMotion(s, copy.chord[s], parsed.chord);
  copy.chord[s] = parsed.chord;
  // The trimmed name is stored along with the notes in the same edit.
  harmony::SetName(copy, s, nameEditor.getText().trim().toStdString());
  Submit(copy, text::kEditNotes);
}

void ChordSketchpad::Move(int delta) {
  // Swaps the selected pad with its neighbour, moving chord, label and card motion together, and
  // the selection follows the moved chord. A target past either end does nothing.
  const int target = static_cast<int>(selected) + delta;
  if (target < 0 || target >= static_cast<int>(dsp::kChordPadCount)) return;
  const auto t = static_cast<std::size_t>(target);
  dsp::ChordKeyboard copy = bank;
  std::swap(copy.chord[selected], copy.chord[t]);
  std::swap(copy.label[selected], copy.label[t]);
  std::swap(motionFrom[selected], motionFrom[t]);
  std::swap(motionShown[selected], motionShown[t]);
  selected = t;
  Submit(copy, text::kReorder);
}

void ChordSketchpad::Invert(int direction) {
  // Acts on the selected pad or on all pads, depending on the scope box. Pads that harmony::Invert
  // refuses are skipped, and the limit message appears only when no pad changed.
  dsp::ChordKeyboard copy = bank;
  const bool all = scopeBox.getSelectedId() == 2;
  bool changed = false;
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    if (!all && i != selected) continue;
    const dsp::KeyboardChord old = copy.chord[i];
    if (!harmony::Invert(copy.chord[i], direction)) continue;
    changed = true;
    // A name that parses as a chord symbol is rewritten with copy.chord[i].note[0] passed as its
    // bass; other names stay as they are.
    const auto symbol = harmony::ParsedSymbol(harmony::Name(copy, i));
    if (symbol && copy.chord[i].count > 0)
      harmony::SetName(copy, i,
                       harmony::Symbol(symbol->root, symbol->quality, copy.chord[i].note[0]));
    RememberMotion(i, old, copy.chord[i]);
  }
  if (!changed) {
    statusLabel.setText(text::kInversionLimit, juce::dontSendNotification);
    return;
  }
  Submit(copy, InvertLabel(direction, all));
}

void ChordSketchpad::TransposeBy(int semitones) {
  dsp::ChordKeyboard copy = bank;
  const bool all = scopeBox.getSelectedId() == 2;
  // The shift folded into 0..11 for the symbols, so -1 gives 11 and 12 gives 0, which leaves names
  // unchanged by octave moves.
  const int offset = ((semitones % 12) + 12) % 12;
  std::array<dsp::KeyboardChord, dsp::kChordPadCount> old{};
  std::array<bool, dsp::kChordPadCount> moved{};
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    if (!all && i != selected) continue;
    old[i] = copy.chord[i];
    // If any pad in scope cannot be transposed, the whole edit is dropped: nothing is submitted
    // and no motion is recorded.
    if (!harmony::Transpose(copy.chord[i], semitones)) {
      statusLabel.setText(text::kTransposeLimit, juce::dontSendNotification);
      return;
    }
    moved[i] = true;
  }
  for (std::size_t i = 0; i < dsp::kChordPadCount; ++i) {
    if (!moved[i]) continue;
    RememberMotion(i, old[i], copy.chord[i]);
    // Only labels that parse as symbols are renamed, with root and any bass shifted by offset.
    if (const auto symbol = harmony::ParsedSymbol(harmony::Label(copy, i)))
      harmony::SetName(copy, i,
                       harmony::Symbol(symbol->root + offset, symbol->quality,
                                       symbol->bass >= 0 ? symbol->bass + offset : -1));
  }
  Submit(copy, TransposeLabel(semitones, all));
}

void ChordSketchpad::ClearPad() {
  // `Select` keeps the index in range; said again here because GCC, inlining this with its
  // neighbours, cannot see that and warns of an out-of-range pad.
  if (selected >= dsp::kChordPadCount) return;
  dsp::ChordKeyboard copy = bank;
  const std::size_t s = selected;
  // The pad becomes a value-initialised chord with an empty name.
  RememberMotion(s, copy.chord[s], dsp::KeyboardChord{});
  copy.chord[s] = dsp::KeyboardChord{};
  harmony::SetName(copy, s, "");
  Submit(copy, text::kClearChord);
}

// ---- presets, clipboard and patch import ------------------------------------------------------

void ChordSketchpad::ShowChordPresets() {
  // Menu ids: 1 saves the selected chord, 2 saves the whole bank, and chord presets use
  // kSavedProgressionBaseId plus their position. The file list is captured by the callback, so
  // positions match the menu that was shown.
  const juce::Array<juce::File> files = UserPresets::List(text::kChordsKind);
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addSectionHeader(text::kChordPresetsHeader);
  for (int k = 0; k < files.size(); ++k)
    menu.addItem(kSavedProgressionBaseId + k, NoExtension(files[k]));
  menu.addSeparator();
  menu.addItem(1, text::kSaveChordItem);
  menu.addItem(2, text::kSaveAllItem);
  juce::Component::SafePointer<ChordSketchpad> self(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&presetsButton),
                     [self, files](int result) {
                       if (self != nullptr) self->ChoosePreset(result, files);
                     });
}

void ChordSketchpad::ChoosePreset(int result, const juce::Array<juce::File>& files) {
  // Saving all stores the bank as a progression preset, not a chord preset.
  if (result == 2) {
    SaveProgression();
  } else if (result == 1) {
    // A single-chord preset is still a full bank: pad 0 holds the selected chord and its label,
    // and the other pads are empty.
    dsp::ChordKeyboard single;
    std::memset(single.label, 0, sizeof single.label);
    for (auto& chord : single.chord) chord = {};
    single.chord[0] = bank.chord[selected];
    std::memcpy(single.label[0], bank.label[selected], dsp::kChordLabelBytes);
    const juce::String data = ChordPreset::Encode(single);
    juce::Component::SafePointer<ChordSketchpad> self(this);
    UserPresets::AskName(this, text::kSaveChordTitle, Utf8(harmony::Name(bank, selected)),
                         [self, data](const juce::String& name) {
                           if (self != nullptr) self->SaveChordPresetAs(name, data);
                         });
  } else if (result >= kSavedProgressionBaseId && result - kSavedProgressionBaseId < files.size()) {
    LoadChordPreset(files[result - kSavedProgressionBaseId]);
  }
}

void ChordSketchpad::SaveChordPresetAs(const juce::String& name, const juce::String& data) {
  const juce::File file = UserPresets::Write(text::kChordsKind, name, data);
  statusLabel.setText(text::kPresetSaved + NoExtension(file), juce::dontSendNotification);
}

void ChordSketchpad::LoadChordPreset(const juce::File& file) {
  // Only pad 0 of the decoded preset is used; its chord and raw label bytes go into the selected
  // pad. Errors leave the bank unchanged.
  try {
    const dsp::ChordKeyboard preset =
        ChordPreset::Decode(UserPresets::Read(file, text::kChordsKind));
    dsp::ChordKeyboard copy = bank;
    const std::size_t s = selected;
    RememberMotion(s, copy.chord[s], preset.chord[0]);
    copy.chord[s] = preset.chord[0];
    std::memcpy(copy.label[s], preset.label[0], dsp::kChordLabelBytes);
    Submit(copy, text::kLoadChordPreset);
  } catch (const std::exception& error) {
    statusLabel.setText(juce::String(error.what()), juce::dontSendNotification);
  }
}

void ChordSketchpad::Copy() {
  // Writes the selected pad in the three-line clipboard form.
  if (writeClipboard) writeClipboard(Utf8(chord_clipboard::Text(bank, selected)));
  statusLabel.setText(text::kCopied, juce::dontSendNotification);
}

void ChordSketchpad::Paste() {
  const juce::String clip = readClipboard ? readClipboard() : juce::String();
  const chord_clipboard::Paste paste = chord_clipboard::Read(clip.toStdString());
  // Nothing is ignored silently, and refused text shows the parser's message.
  if (paste.kind == chord_clipboard::Paste::Kind::Nothing) return;
  if (paste.kind == chord_clipboard::Paste::Kind::Refused) {
    statusLabel.setText(juce::String(paste.message), juce::dontSendNotification);
    return;
  }
  dsp::ChordKeyboard copy = bank;
  const std::size_t s = selected;
  RememberMotion(s, copy.chord[s], paste.chord);
  copy.chord[s] = paste.chord;
  // A bare chord text carries an empty name, so pasting one clears the pad's label.
  harmony::SetName(copy, s, paste.name);
  Submit(copy, text::kPasteChord);
}

void ChordSketchpad::ImportPatch() {
  // The chooser is kept in a member while its dialog is open. The callback returns early if the
  // sketchpad is gone or the result is not an existing file.
  chooser = std::make_unique<juce::FileChooser>(text::kChooserTitle, juce::File(),
                                                text::kPatchPattern, true);
  juce::Component::SafePointer<ChordSketchpad> self(this);
  chooser->launchAsync(
      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
      [self](const juce::FileChooser& chosen) {
        if (self == nullptr) return;
        const juce::File file = chosen.getResult();
        if (!file.existsAsFile()) return;
        self->OfferImport(file);
      });
}

// Id 1 replaces the whole bank; ids 10 and up pick one imported pad, so id 12 is pad 2. Each pad
// item shows its key, name and notes.
std::vector<std::pair<int, juce::String>> ImportMenuItems(const dsp::ChordKeyboard& imported) {
  std::vector<std::pair<int, juce::String>> items;
  items.emplace_back(1, text::kReplaceAll);
  for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad)
    items.emplace_back(10 + static_cast<int>(pad),
                       juce::String::charToString(text::kPadKeys[pad]) + " / " +
                           Utf8(harmony::Name(imported, pad)) + " / " +
                           juce::String(dsp::KeyboardChordText(imported.chord[pad])));
  return items;
}

std::optional<io::PatchDocument> ChordSketchpad::ReadImport(const juce::File& file) {
  try {
    // Any exception from reading the patch file is reported with the import-error prefix and turns
    // into nullopt.
    return io::PatchFile::Read(file.getFullPathName().toStdString());
  } catch (const std::exception& error) {
    statusLabel.setText(text::kImportError + juce::String(error.what()),
                        juce::dontSendNotification);
    return std::nullopt;
  }
}

bool ChordSketchpad::OfferImport(const juce::File& file) {
  const auto document = ReadImport(file);
  if (!document) return false;
  // The imported bank is copied into the menu callback, so the document need not outlive this
  // call.
  const dsp::ChordKeyboard imported = document->patch.performance.keyboard;
  juce::PopupMenu menu;
  menu.setLookAndFeel(&SharedLookAndFeel());
  menu.addSectionHeader(text::kChordsFrom + Utf8(document->name));
  for (const auto& [id, caption] : ImportMenuItems(imported)) {
    menu.addItem(id, caption);
    // A separator follows the replace-all item.
    if (id == 1) menu.addSeparator();
  }
  juce::Component::SafePointer<ChordSketchpad> self(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&importButton),
                     [self, imported](int result) {
                       if (self != nullptr) self->ChooseImport(result, imported);
                     });
  return true;
}

void ChordSketchpad::ChooseImport(int result, const dsp::ChordKeyboard& imported) {
  // Replace-all adopts the imported bank, with Submit enabling and sanitising it. A pad choice
  // copies one chord and its label bytes into the selected pad.
  if (result == 1) {
    CaptureMotion(bank, imported);
    Submit(imported, text::kImportProgression);
  } else if (result >= 10 && result <= 17) {
    const auto pad = static_cast<std::size_t>(result - 10);
    dsp::ChordKeyboard copy = bank;
    const std::size_t s = selected;
    RememberMotion(s, copy.chord[s], imported.chord[pad]);
    copy.chord[s] = imported.chord[pad];
    std::memcpy(copy.label[s], imported.label[pad], dsp::kChordLabelBytes);
    Submit(copy, text::kImportChord);
  }
}

}  // namespace vantorel::desktop
