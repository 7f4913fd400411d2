/*
 * Lays out, draws and edits a step sequencer's note grid and velocity lane, and keeps a working
 * copy of the patch. Free functions compute the layout, map points to cells and pages, and make
 * each grid edit on a copy of the patch. SequenceCanvas keeps its own copy of the patch. Each user
 * edit changes that copy and reports it through onChange. SetPatch then refreshes every control
 * under the updating flag, so control callbacks do not report the refresh as a new edit. The page,
 * the lowest shown note, follow mode, the playhead and the hover cell are view state. Painting
 * uses them but never writes them into the patch.
 */
#include "desktop/workspace/sequence_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/harmony/harmony_focus.h"
#include "desktop/harmony/rhythm_editor.h"
#include "dsp/keyboard_chords.h"
#include "dsp/motion_clock.h"

namespace vantorel::desktop {

namespace text = sequence_canvas_text;

namespace {

// The sequence's accent among the category colours.
constexpr unsigned kSequenceColourIndex = 2;

// Widths and heights below zero become zero, so a window too small for the layout gives empty
// rectangles and never inverted ones.
juce::Rectangle<int> Box(int x, int y, int w, int h) {
  return {x, y, std::max(w, 0), std::max(h, 0)};
}

// A slot shrunk by `dx` on the left and right, never to a negative width.
juce::Rectangle<int> InsetX(juce::Rectangle<int> slot, int dx) {
  return Box(slot.getX() + dx, slot.getY(), slot.getWidth() - 2 * dx, slot.getHeight());
}

// Takes slots from a row of `space` pixels, each as much of its size as is left.
struct RowSlots {
  // The next free pixel from the left; FromLeft moves it rightwards.
  int left;
  // The edge of the space still free on the right; FromRight moves it leftwards. Once left reaches
  // right, every later slot has zero width.
  int right;
  int y;
  int height;
  juce::Rectangle<int> FromLeft(int size) {
    const int w = std::min(std::max(right - left, 0), size);
    const auto slot = Box(left, y, w, height);
    left += w;
    return slot;
  }
  juce::Rectangle<int> FromRight(int size) {
    const int w = std::min(std::max(right - left, 0), size);
    right -= w;
    return Box(right, y, w, height);
  }
};

bool IsBlackKey(int note) {
  // Brings negative notes into 0..11 before the switch, so -1 maps to 11 and counts as a white
  // key.
  switch (((note % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
      return true;
    default:
      return false;
  }
}

// Note names are asked for on every frame; they are built once.
const juce::String& NoteName(int note) {
  // Holds every note number from 0 to 127. Lookups outside that range are clamped below, so a step
  // offset far from the root still gets a name.
  static const std::array<juce::String, 128> names = [] {
    std::array<juce::String, 128> all;
    for (int n = 0; n < 128; ++n) all[static_cast<std::size_t>(n)] = dsp::KeyboardNoteName(n);
    return all;
  }();
  return names[static_cast<std::size_t>(std::clamp(note, 0, 127))];
}

int StepNote(const dsp::Patch& patch, const dsp::SequenceStep& step) {
  // The root plus the step's signed offset. The sum is not clamped, so it can fall outside 0..127.
  return static_cast<int>(patch.performance.sequence_root) + static_cast<int>(step.note);
}

}  // namespace

// ---- model
// ---------------------------------------------------------------------------------------

int SequenceStepCount(const dsp::Patch& patch) {
  return static_cast<int>(dsp::SequenceLength(patch.performance));
}

int SequencePageCount(int steps) {
  // Rounds up to whole pages and keeps the count between 1 and 8. A length of 0 still gives one
  // page, so page indices from 0 to count - 1 are always valid.
  return std::clamp((steps + kStepsPerPage - 1) / kStepsPerPage, 1, 8);
}

// A pure function of the size and the options flag. Every handler below calls it again, so layout
// and hit testing cannot drift apart. Example with W 1000, H 600 and options on: the layout is not
// compact, the reserve is 300 and the grid is 700 wide at y 112 and 406 high. The lane starts at
// 524 and is 40 high.
SequenceCanvasLayout LayoutSequenceCanvas(int W, int H, bool options) {
  SequenceCanvasLayout l;
  W = std::max(W, 0);
  H = std::max(H, 0);
  // Shorter windows switch to tighter row heights, offsets and fonts here and in the painters.
  l.compact = H < 480;
  // Leaves room on the right for the options column when it is shown, and a narrower margin
  // otherwise.
  const int reserve = !options ? 90 : (W < 800 ? 280 : 300);
  const int gridWidth = std::max(0, W - reserve);
  l.grid = Box(kSequenceGridLeft, l.compact ? 88 : 112, gridWidth, l.compact ? H - 150 : H - 194);
  l.lane = Box(kSequenceGridLeft, l.grid.getBottom() + (l.compact ? 4 : 6), gridWidth,
               l.compact ? 28 : 40);

  // Splits the height for the two control rows. r1 and r2 are row heights and g is the gap between
  // them. Each is capped by what is left, so a tiny H gives zero-height rows.
  const int h0 = std::max(H - 16, 0);
  const int r1 = std::min(h0, l.compact ? 32 : 36);
  const int g = std::min(h0 - r1, 4);
  const int r2 = std::max(std::min(h0 - r1 - g, l.compact ? 30 : 36), 0);
  const int iw = std::max(W - 24, 0);

  // Top row, for the 1000-wide example: play takes 12..118 and is inset to 14 with width 102. More
  // takes 900..988 from the right. Rate takes 118..210. Gate and length split the remaining 690
  // pixels into 345 each.
  RowSlots top{12, 12 + iw, 10, std::max(r1 - 4, 0)};
  l.play = InsetX(top.FromLeft(106), 2);
  l.more = InsetX(top.FromRight(88), 2);
  l.rate = InsetX(top.FromLeft(92), 2);
  const int rest = std::max(top.right - top.left, 0);
  l.gate = InsetX(top.FromLeft(rest / 2), 3);
  l.length = InsetX(top.FromLeft(rest - rest / 2), 3);

  // The second row starts below the first row and the gap. Previous, next and follow fill it from
  // the left and the octave buttons from the right.
  RowSlots second{12, 12 + iw, r1 + g + 9, std::max(r2 - 2, 0)};
  l.previous = InsetX(second.FromLeft(36), 1);
  l.next = InsetX(second.FromLeft(36), 1);
  second.FromLeft(106);  // the page label
  l.follow = InsetX(second.FromLeft(82), 1);
  l.octaveUp = InsetX(second.FromRight(82), 1);
  l.octaveDown = InsetX(second.FromRight(82), 1);

  l.scroll =
      Box(kSequenceGridLeft, std::max(H - (l.compact ? 10 : 16), 0), gridWidth, l.compact ? 8 : 10);

  if (options) {
    const int gw = gridWidth;
    const int gy = l.grid.getY();
    // The options panel sits right of the grid plus its 90-pixel margin. In the example it is
    // Box(790, 110, 198, 478).
    l.options = Box(gw + 90, gy - 2, W - gw - 102, H - gy - 10);
    const int x = gw + 98;
    const int width = std::max(W - gw - 118, 0);
    int budget = std::max(H - gy - 26, 0);
    int y = gy;
    // Hands out vertical slices until the budget runs out. Each box starts 8 pixels into its slice
    // and is 4 pixels shorter, so an exhausted budget gives zero-height boxes. In the example the
    // heading takes 112..134 and tempo is Box(798, 142, 182, 36).
    const auto take = [&](int size) {
      const int h = std::min(budget, size);
      const int slotTop = y;
      y += h;
      budget -= h;
      return Box(x, slotTop + 8, width, h - 4);
    };
    // Room for the options title, which PaintHousing draws.
    take(22);
    l.tempo = take(40);
    l.swing = take(40);
    take(8);
    l.keyTrigger = take(34);
    l.clearPage = take(34);
    take(8);
    // The strip keeps its 90 x 24 while the column has room, and shrinks into it otherwise.
    const int stripWidth = std::min(width, 90);
    const int stripHeight = std::clamp(budget - 6, 0, 24);
    // Centres the strip in the column. In the example 276 pixels are left, so the strip is 90 x 24
    // at (844, 306).
    l.actions = Box(x + (width - stripWidth) / 2,
                    y + 6 + std::max(std::min(budget, 28) - 24, 0) / 2, stripWidth, stripHeight);
  }
  return l;
}

SequenceCell SequenceCellAt(juce::Point<float> point, juce::Rectangle<int> grid) {
  // An empty grid or a point outside it gives the default-constructed cell, which the hover code
  // stores as "no cell".
  if (grid.getWidth() <= 0 || grid.getHeight() <= 0 || !grid.toFloat().contains(point)) return {};
  const float x = point.x - static_cast<float>(grid.getX());
  const float y = point.y - static_cast<float>(grid.getY());
  // Columns are always 16 wide across the grid. Rows divide the height into kSequenceRows bands.
  // Clamping keeps a point on the far edge inside the last cell.
  return {std::clamp(static_cast<int>(x * 16.0f / static_cast<float>(grid.getWidth())), 0, 15),
          std::clamp(static_cast<int>(y * static_cast<float>(kSequenceRows) /
                                      static_cast<float>(grid.getHeight())),
                     0, kSequenceRows - 1)};
}

int SequenceLaneVelocity(float y, juce::Rectangle<int> lane) {
  const float height = static_cast<float>(std::max(lane.getHeight(), 1));
  // The top of the lane is full velocity and the bottom is none. For a lane at y 100 that is 40
  // high, y 110 gives a share of 0.75 and a velocity of 95. The value is clamped to 1..127, so a
  // point dragged past either edge still gives a valid velocity.
  const float share = 1.0f - (y - static_cast<float>(lane.getY())) / height;
  return std::clamp(static_cast<int>(std::round(share * 127.0f)), 1, 127);
}

int SequencePlacedLowNote(const dsp::Patch& patch) {
  const int steps = SequenceStepCount(patch);
  // With no enabled step the view is placed by the root alone.
  int reference = patch.performance.sequence_root;
  for (int s = 0; s < steps; ++s) {
    const auto& step = patch.performance.step[static_cast<std::size_t>(s)];
    if (step.enabled) {
      reference = StepNote(patch, step);
      break;
    }
  }
  // Division truncates toward zero, as the view has always been placed.
  return std::clamp(reference / 12 * 12, 0, kSequenceLowNoteMax);
}

int SequenceOctaveDown(int lowNote) {
  // Any low note below 13 goes to 0, so the view never starts below note 0.
  return lowNote < 13 ? 0 : lowNote - 12;
}

int SequenceOctaveUp(int lowNote) {
  // Stops at kSequenceLowNoteMax rather than stepping past it.
  return lowNote >= kSequenceLowNoteMax - 12 ? kSequenceLowNoteMax : lowNote + 12;
}

// Returns a new low note only when no enabled step on the page is already in view. The result is
// the octave floor of the first enabled step whose pitch is not negative. Example: if nothing is
// visible and the first such step is 74, the result is 72, capped at kSequenceLowNoteMax.
std::optional<int> SequenceRevealedLowNote(const dsp::Patch& patch, int page, int lowNote) {
  const int steps = SequenceStepCount(patch);
  const int first = std::clamp(page, 0, 7) * kStepsPerPage;
  std::optional<int> reachable;
  // Stops at the sequence length as well as the page end, so a short last page does not look at
  // steps that do not play.
  for (int s = first; s < std::min(first + kStepsPerPage, steps); ++s) {
    const auto& step = patch.performance.step[static_cast<std::size_t>(s)];
    if (!step.enabled) continue;
    const int note = StepNote(patch, step);
    if (note >= lowNote && note <= lowNote + kSequenceRows - 1) return std::nullopt;
    if (!reachable && note >= 0) reachable = note;
  }
  if (!reachable) return std::nullopt;
  return std::min(*reachable / 12 * 12, kSequenceLowNoteMax);
}

void FixSequenceLength(dsp::Patch& patch) {
  // Writes the length that SequenceLength derives back into the stored field. Edits that follow
  // then start from the length that is actually used.
  patch.performance.sequence_length = static_cast<std::uint8_t>(SequenceStepCount(patch));
}

void ClearSequencePage(dsp::Patch& patch, int page) {
  const int steps = SequenceStepCount(patch);
  const int first = std::clamp(page, 0, 7) * kStepsPerPage;
  // Only clears the enabled flag. Note and velocity stay, so redrawing a cell on this step reuses
  // its old velocity.
  for (int s = first; s < std::min(first + kStepsPerPage, steps); ++s)
    patch.performance.step[static_cast<std::size_t>(s)].enabled = false;
}

int SequenceRateItem(const dsp::Patch& patch) {
  const auto& p = patch.performance;
  // A length of 0 and any rate other than 1, 2, 4 or 8 both select item 3. Through the rate box,
  // item 3 maps back to a rate of 4.
  if (p.sequence_length == 0) return 3;
  switch (p.sequence_rate) {
    case 1:
    case 2:
    case 4:
    case 8:
      // The rhythm editor's rate box lists the same four note values.
      return RateItem(p.sequence_rate);
    default:
      return 3;
  }
}

// Makes the edit on a copy and commits it only if the step really changed, so a drag across one
// cell does not report a change on every mouse move. It returns whether the patch changed, and
// callers send onChange only then.
bool ApplySequenceEdit(dsp::Patch& patch, const SequenceCanvasLayout& layout,
                       juce::Point<float> point, int page, int lowNote, bool erase) {
  const bool inGrid = layout.grid.toFloat().contains(point);
  const bool inLane = layout.lane.toFloat().contains(point);
  if (!inGrid && !inLane) return false;
  const auto& grid = layout.grid;
  const float width = static_cast<float>(std::max(grid.getWidth(), 1));
  // The column is measured from kSequenceGridLeft, which is where LayoutSequenceCanvas places the
  // grid. That holds for a point in the lane too, because the lane shares the grid's x and width.
  const int column = std::clamp(
      static_cast<int>((point.x - static_cast<float>(kSequenceGridLeft)) / width * 16.0f), 0, 15);
  const int s = std::clamp(page, 0, 7) * kStepsPerPage + column;
  // Clicks on columns past the sequence length do nothing.
  if (s >= SequenceStepCount(patch)) return false;

  dsp::Patch edited = patch;
  auto& step = edited.performance.step[static_cast<std::size_t>(s)];
  if (inGrid) {
    FixSequenceLength(edited);
    if (!erase) {
      const int row =
          std::clamp(static_cast<int>((point.y - static_cast<float>(grid.getY())) *
                                      static_cast<float>(kSequenceRows) /
                                      static_cast<float>(std::max(grid.getHeight(), 1))),
                     0, kSequenceRows - 1);
      // Row 0 is the highest pitch. The bottom row gives lowNote itself, stored as an offset from
      // the root. Example: a low note of 48 and a root of 60 store -12.
      step.note = static_cast<std::int8_t>(lowNote + kSequenceRows - 1 - row -
                                           static_cast<int>(edited.performance.sequence_root));
      // A step that is already on keeps its velocity when its pitch moves. Only a newly enabled
      // step gets the default.
      if (!step.enabled) step.velocity = kSequenceNewVelocity;
    }
    // An erase leaves the note in place and only disables the step.
    step.enabled = !erase;
  } else {
    // Only a step that plays has a velocity to drag.
    if (!step.enabled) return false;
    step.velocity = static_cast<std::uint8_t>(SequenceLaneVelocity(point.y, layout.lane));
  }
  // Only the step is compared. A length written by FixSequenceLength with no change to the step is
  // not committed.
  if (step == patch.performance.step[static_cast<std::size_t>(s)]) return false;
  patch = edited;
  return true;
}

int SequenceWheelPages(float& remainder, float delta, bool smooth) {
  // Tiny deltas are ignored, so they do not add to the remainder.
  if (std::abs(delta) < 0.0001f) return 0;
  // A notched wheel turns one page per event. A downward notch gives a negative delta and moves
  // forward.
  if (!smooth) return delta < 0.0f ? 1 : -1;
  // Smooth deltas build up with their sign flipped. Whole multiples of kSequenceWheelPage become
  // pages, and the rest carries over. Example: a remainder of 2.3 pages returns 2 and keeps 0.3.
  // The cast truncates toward zero, so backward scrolling splits the same way.
  remainder -= delta;
  if (std::abs(remainder) < kSequenceWheelPage) return 0;
  const int pages = static_cast<int>(remainder / kSequenceWheelPage);
  remainder -= static_cast<float>(pages) * kSequenceWheelPage;
  return pages;
}

// ---- the canvas
// ----------------------------------------------------------------------------------

SequenceCanvas::SequenceCanvas() {
  setComponentID(text::kComponentId);
  setOpaque(true);
  // Keyboard focus is refused for the canvas here and for every child below.
  harmony::RefuseFocus(*this);

  pageScroll.setComponentID(text::kPagesId);
  pageScroll.setAutoHide(false);
  pageScroll.setSingleStepSize(1.0);
  pageScroll.addListener(this);
  addAndMakeVisible(pageScroll);

  // Each button gets its tooltip and is added to the canvas. Only the more button gets a component
  // ID.
  const struct {
    juce::TextButton* button;
    const char* id;
    const char* tip;
  } buttons[] = {
      {&followButton, nullptr, text::kFollowTip},
      {&moreButton, text::kAdvancedId, text::kMoreTip},
      {&previousButton, nullptr, text::kPreviousTip},
      {&nextButton, nullptr, text::kNextTip},
      {&playButton, nullptr, text::kPlayLoopTip},
      {&keyTriggerButton, nullptr, text::kKeyTriggerTip},
      {&clearPageButton, nullptr, text::kClearPageTip},
      {&octaveDownButton, nullptr, text::kOctaveDownTip},
      {&octaveUpButton, nullptr, text::kOctaveUpTip},
  };
  for (const auto& b : buttons) {
    if (b.id != nullptr) b.button->setComponentID(b.id);
    b.button->setTooltip(b.tip);
    addAndMakeVisible(*b.button);
  }

  rateBox.setComponentID(text::kRateId);
  // Item IDs 1..4 are the positions in kRates. rateBox.onChange turns ID n back into a rate of 1
  // << (n - 1).
  for (int i = 0; i < 4; ++i) rateBox.addItem(text::kRates[i], i + 1);
  rateBox.setTooltip(text::kRateTip);
  addAndMakeVisible(rateBox);

  const struct {
    juce::Slider* slider;
    const char* id;
    double minimum, maximum, interval;
    const char* suffix;
  } sliders[] = {
      {&tempoSlider, text::kTempoId, 30.0, 300.0, 1.0, text::kBpmSuffix},
      {&gateSlider, text::kGateId, 0.05, 1.0, 0.01, text::kGateSuffix},
      {&swingSlider, text::kSwingId, 0.0, 0.49, 0.01, text::kSwingSuffix},
      {&lengthSlider, text::kLengthId, 1.0, 128.0, 1.0, text::kStepsSuffix},
  };
  for (const auto& s : sliders) {
    s.slider->setComponentID(s.id);
    s.slider->setLookAndFeel(&SharedLookAndFeel());
    s.slider->setSliderStyle(juce::Slider::LinearHorizontal);
    s.slider->setScrollWheelEnabled(false);
    s.slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 74, 22);
    s.slider->setRange(s.minimum, s.maximum, s.interval);
    s.slider->setTextValueSuffix(s.suffix);
    ReadTypedNumbers(*s.slider);
    juce::Slider* slider = s.slider;
    // Every slider sends its changes to EditSlider, which tells the sliders apart by address.
    slider->onValueChange = [this, slider] { EditSlider(*slider); };
    addAndMakeVisible(*slider);
  }
  tempoSlider.setTooltip(text::kTempoTip);

  actions.Identify(text::kActionsId);
  actions.SetPatch(patch, dsp::RandomPanel::Sequence);
  // A new patch from the actions strip replaces the canvas's copy and is reported to the owner.
  // SetPatch then brings the other controls in line with it.
  actions.onChange = [this](const dsp::Patch& rolled) {
    patch = rolled;
    if (onChange) onChange(patch);
    SetPatch(patch);
  };
  addAndMakeVisible(actions);

  // Runs after every child is added, so each one refuses focus.
  for (juce::Component* c : getChildren()) harmony::RefuseFocus(*c);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &keyTriggerButton, &clearPageButton, &tempoSlider, &swingSlider, &actions})
    c->setVisible(false);

  playButton.onClick = [this] {
    // The canvas only asks the owner to start or stop. running itself changes only through
    // SetRunning.
    if (onPlayLoop) onPlayLoop(!running);
  };
  keyTriggerButton.onClick = [this] {
    const bool sequencerOn = patch.performance.mode == dsp::PerformanceMode::Sequence;
    // In sequence mode the request follows the running state. Otherwise it always passes true.
    if (onKeyTrigger) onKeyTrigger(sequencerOn ? running : true);
  };
  followButton.onClick = [this] { SetFollow(!follow); };
  previousButton.onClick = [this] { ShowPage(page - 1); };
  nextButton.onClick = [this] { ShowPage(page + 1); };
  octaveDownButton.onClick = [this] {
    viewLowNote = SequenceOctaveDown(viewLowNote);
    repaint();
  };
  octaveUpButton.onClick = [this] {
    viewLowNote = SequenceOctaveUp(viewLowNote);
    repaint();
  };
  moreButton.onClick = [this] {
    showOptions = !showOptions;
    moreButton.setToggleState(showOptions, juce::dontSendNotification);
    moreButton.setButtonText(showOptions ? text::kLess : text::kMore);
    // Toggling the options column changes the layout, so every bound is set again.
    resized();
    repaint();
  };
  clearPageButton.onClick = [this] {
    ClearSequencePage(patch, page);
    Submit();
  };
  rateBox.onChange = [this] {
    const int item = rateBox.getSelectedId();
    // Ignores changes made while SetPatch is refreshing the box, and IDs outside 1..4.
    if (updating || item < 1 || item > 4) return;
    FixSequenceLength(patch);
    patch.performance.sequence_rate = static_cast<std::uint8_t>(1 << (item - 1));
    Submit();
  };

  lookAndFeelChanged();
  SetPatch(patch);
  // The first patch from the owner places the note view.
  viewPlaced = false;
  viewLowNote = kSequenceFirstLowNote;
}

SequenceCanvas::~SequenceCanvas() {
  // Removes the listener and clears the sliders' look-and-feel before the members are destroyed,
  // so no slider still points to the shared look-and-feel.
  pageScroll.removeListener(this);
  for (juce::Slider* s : {&tempoSlider, &gateSlider, &swingSlider, &lengthSlider})
    s->setLookAndFeel(nullptr);
}

void SequenceCanvas::lookAndFeelChanged() {
  visual::Tint(*this, visual::Colour(kSequenceColourIndex));
  repaint();
}

void SequenceCanvas::EditSlider(juce::Slider& slider) {
  // Set while SetPatch or SetHostTempo moves the sliders, so those moves are not stored back into
  // the patch.
  if (updating) return;
  auto& p = patch.performance;
  const double value = slider.getValue();
  if (&slider == &tempoSlider)
    p.bpm = static_cast<float>(value);
  else if (&slider == &gateSlider)
    p.gate = static_cast<float>(value);
  else if (&slider == &swingSlider)
    p.swing = static_cast<float>(value);
  else
    p.sequence_length = static_cast<std::uint8_t>(std::clamp(juce::roundToInt(value), 1, 128));
  Submit();
}

// ---- patch flow
// ----------------------------------------------------------------------------------

void SequenceCanvas::SetPatch(const dsp::Patch& next) {
  // Guards the control callbacks while the controls are updated below.
  updating = true;
  // The note view moves only for the first patch or a new root. Other patch changes leave the
  // user's scroll position alone.
  if (!viewPlaced || next.performance.sequence_root != patch.performance.sequence_root) {
    viewLowNote = SequencePlacedLowNote(next);
    viewPlaced = true;
  }
  // Submit and EditAt pass the canvas's own patch, so the copy is skipped when the source is the
  // canvas's own patch.
  if (&next != &patch) patch = next;
  actions.SetPatch(patch, dsp::RandomPanel::Sequence);

  const int steps = SequenceStepCount(patch);
  // A shorter sequence can remove the page being shown, so the page is clamped to the new count.
  page = std::clamp(page, 0, SequencePageCount(steps) - 1);
  UpdateNavigation();

  const auto& p = patch.performance;
  // While the host supplies a tempo, the slider shows it in place of the patch's bpm.
  tempoSlider.setValue(hostTempo > 0.0 ? hostTempo : p.bpm, juce::dontSendNotification);
  lengthSlider.setValue(steps, juce::dontSendNotification);
  gateSlider.setValue(p.gate, juce::dontSendNotification);
  swingSlider.setValue(p.swing, juce::dontSendNotification);
  rateBox.setSelectedId(SequenceRateItem(patch), juce::dontSendNotification);

  playButton.setButtonText(running ? text::kStop : text::kPlayLoop);
  playButton.setToggleState(running, juce::dontSendNotification);
  // Lit only while stopped in sequence mode, the state in which key presses start the sequence.
  keyTriggerButton.setToggleState(!running && p.mode == dsp::PerformanceMode::Sequence,
                                  juce::dontSendNotification);
  updating = false;
  repaint();
}

void SequenceCanvas::SetHostTempo(double bpm) {
  // NaN, infinity and values of zero or less all mean no host tempo. The slider is then enabled
  // again and shows the patch's bpm.
  hostTempo = std::isfinite(bpm) && bpm > 0.0 ? bpm : 0.0;
  const bool hosted = hostTempo > 0.0;
  tempoSlider.setEnabled(!hosted);
  tempoSlider.setTooltip(hosted ? text::kHostTempoTip : text::kTempoTip);
  const juce::ScopedValueSetter<bool> quiet(updating, true);
  tempoSlider.setValue(hosted ? hostTempo : patch.performance.bpm, juce::dontSendNotification);
}

void SequenceCanvas::SetPlayhead(int step) {
  if (step == playhead) return;
  playhead = step;
  // Follow mode turns the page when the playhead leaves it, but not during a mouse edit, so the
  // cells under a drag stay where they are. UpdateNavigation repaints, so both branches redraw.
  if (follow && !editing && step >= 0 && step < SequenceStepCount(patch) &&
      step / kStepsPerPage != page) {
    page = step / kStepsPerPage;
    UpdateNavigation();
  } else {
    repaint();
  }
}

void SequenceCanvas::SetRunning(bool isRunning) {
  if (isRunning == running) return;
  running = isRunning;
  SetPatch(patch);
}

void SequenceCanvas::RevealCurrentNotes() {
  // Moves the view only when no enabled step on the page is in view.
  if (const auto low = SequenceRevealedLowNote(patch, page, viewLowNote)) {
    viewLowNote = *low;
    // Rows now stand for other notes, so the hover cell is cleared until the mouse moves again.
    hoverColumn = -1;
    hoverRow = -1;
    repaint();
  }
}

void SequenceCanvas::Submit() {
  // Reports first, then refreshes every control from the edited patch.
  if (onChange) onChange(patch);
  SetPatch(patch);
}

// ---- navigation
// ----------------------------------------------------------------------------------

void SequenceCanvas::ShowPage(int p) {
  // Any manual page change ends follow mode. Only SetFollow and ForgetView turn it back on.
  follow = false;
  page = std::clamp(p, 0, SequencePageCount(SequenceStepCount(patch)) - 1);
  UpdateNavigation();
}

void SequenceCanvas::ForgetView() {
  // Nothing is repainted here. The next SetPatch places the note view again because viewPlaced is
  // false.
  viewPlaced = false;
  page = 0;
  follow = true;
  wheelRemainder = 0.0f;
}

void SequenceCanvas::SetFollow(bool on) {
  follow = on;
  // Turning follow on jumps straight to the playhead's page when the playhead is inside the
  // sequence.
  if (on && playhead >= 0 && playhead < SequenceStepCount(patch)) page = playhead / kStepsPerPage;
  UpdateNavigation();
}

void SequenceCanvas::UpdateNavigation() {
  const int steps = SequenceStepCount(patch);
  const int pages = SequencePageCount(steps);
  previousButton.setEnabled(page > 0);
  nextButton.setEnabled(page + 1 < pages);
  {
    // Moving the thumb here must not read as the user dragging it.
    const juce::ScopedValueSetter<bool> quiet(updating, true);
    // The bar covers one unit per page with a thumb one page wide. The thumb's start is the page
    // index.
    pageScroll.setRangeLimits(0.0, static_cast<double>(pages), juce::dontSendNotification);
    pageScroll.setCurrentRange(static_cast<double>(page), 1.0, juce::dontSendNotification);
  }
  // With a single page there is nothing to scroll.
  pageScroll.setEnabled(steps > kStepsPerPage);
  followButton.setToggleState(follow, juce::dontSendNotification);
  repaint();
}

void SequenceCanvas::scrollBarMoved(juce::ScrollBar*, double newRangeStart) {
  if (updating) return;
  // Rounds the thumb position to a page. ShowPage clamps it and turns follow off.
  ShowPage(juce::roundToInt(newRangeStart));
}

// ---- layout
// --------------------------------------------------------------------------------------

juce::Rectangle<int> SequenceCanvas::Grid() const {
  // Works out the whole layout again. The function is pure, so the result matches what resized and
  // paint use.
  return LayoutSequenceCanvas(getWidth(), getHeight(), showOptions).grid;
}

juce::Rectangle<int> SequenceCanvas::VelocityLane() const {
  return LayoutSequenceCanvas(getWidth(), getHeight(), showOptions).lane;
}

void SequenceCanvas::resized() {
  const SequenceCanvasLayout l = LayoutSequenceCanvas(getWidth(), getHeight(), showOptions);
  playButton.setBounds(l.play);
  moreButton.setBounds(l.more);
  rateBox.setBounds(l.rate);
  gateSlider.setBounds(l.gate);
  lengthSlider.setBounds(l.length);
  previousButton.setBounds(l.previous);
  nextButton.setBounds(l.next);
  followButton.setBounds(l.follow);
  octaveDownButton.setBounds(l.octaveDown);
  octaveUpButton.setBounds(l.octaveUp);
  pageScroll.setBounds(l.scroll);
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &keyTriggerButton, &clearPageButton, &tempoSlider, &swingSlider, &actions})
    c->setVisible(showOptions);
  tempoSlider.setBounds(l.tempo);
  swingSlider.setBounds(l.swing);
  keyTriggerButton.setBounds(l.keyTrigger);
  clearPageButton.setBounds(l.clearPage);
  actions.setBounds(l.actions);
  // Kept for other code in the class. Painting uses the layout directly.
  optionsBounds = l.options;
}

// ---- mouse
// ---------------------------------------------------------------------------------------

void SequenceCanvas::EditAt(juce::Point<float> point, bool erase) {
  const SequenceCanvasLayout l = LayoutSequenceCanvas(getWidth(), getHeight(), showOptions);
  // Nothing is reported or refreshed when the edit changed nothing.
  if (!ApplySequenceEdit(patch, l, point, page, viewLowNote, erase)) return;
  if (onChange) onChange(patch);
  SetPatch(patch);
}

void SequenceCanvas::UpdateHover(juce::Point<float> point) {
  const SequenceCanvasLayout l = LayoutSequenceCanvas(getWidth(), getHeight(), showOptions);
  const SequenceCell cell = SequenceCellAt(point, l.grid);
  // Grid, lane and background each get their own cursor. The cursor is set on every move, even
  // when the cell is unchanged.
  if (l.grid.toFloat().contains(point))
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
  else if (l.lane.toFloat().contains(point))
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
  else
    setMouseCursor(juce::MouseCursor::NormalCursor);
  if (cell.column == hoverColumn && cell.row == hoverRow) return;
  hoverColumn = cell.column;
  hoverRow = cell.row;
  repaint();
}

void SequenceCanvas::mouseMove(const juce::MouseEvent& e) {
  UpdateHover(e.position);
}

void SequenceCanvas::mouseExit(const juce::MouseEvent&) {
  // (-1, -1) lies outside the grid, so the hover cell is cleared.
  UpdateHover({-1.0f, -1.0f});
}

void SequenceCanvas::mouseDown(const juce::MouseEvent& e) {
  const SequenceCanvasLayout l = LayoutSequenceCanvas(getWidth(), getHeight(), showOptions);
  // A drag only edits if it started in the grid or the lane. Its erase mode is fixed when the
  // button goes down and kept for the whole drag.
  editing = e.position.x >= static_cast<float>(kSequenceGridLeft) &&
            (l.grid.toFloat().contains(e.position) || l.lane.toFloat().contains(e.position));
  // A context click or Alt erases, so one gesture can draw and another clear.
  erasing = IsContextClick(e.mods) || e.mods.isAltDown();
  UpdateHover(e.position);
  if (editing) EditAt(e.position, erasing);
}

void SequenceCanvas::mouseDrag(const juce::MouseEvent& e) {
  UpdateHover(e.position);
  if (editing) EditAt(e.position, erasing);
}

void SequenceCanvas::mouseUp(const juce::MouseEvent&) {
  editing = false;
}

void SequenceCanvas::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) {
  // No page turns during a mouse edit, so the step under the drag cannot move.
  if (editing) return;
  const SequenceCanvasLayout l = LayoutSequenceCanvas(getWidth(), getHeight(), showOptions);
  if (!l.grid.toFloat().contains(e.position) && !l.lane.toFloat().contains(e.position)) {
    // Wheel events outside the grid and lane go to the base component, so an enclosing view can
    // still scroll.
    juce::Component::mouseWheelMove(e, w);
    return;
  }
  // Takes the axis with the larger motion, so horizontal and vertical scrolling both turn pages.
  const float delta = std::abs(w.deltaX) > std::abs(w.deltaY) ? w.deltaX : w.deltaY;
  const int pages = SequenceWheelPages(wheelRemainder, delta, w.isSmooth);
  if (pages != 0) ShowPage(page + pages);
}

// ---- painting
// ------------------------------------------------------------------------------------

void SequenceCanvas::paint(juce::Graphics& g) {
  const SequenceCanvasLayout l = LayoutSequenceCanvas(getWidth(), getHeight(), showOptions);
  // Everything but the steps, the playhead and the hovered cell changes only with the page, the
  // shown notes, the length, the size and the theme.
  using harmony_paint::Fold;
  std::uint64_t key = Fold(harmony_paint::kKeySeed, visual_v2::ThemeStorage());
  // Folds in each value the housing draws from, so the key changes whenever the housing would look
  // different.
  key = Fold(Fold(Fold(key, page), viewLowNote), SequenceStepCount(patch));
  key = Fold(key, showOptions);
  // Every pixel of the housing is opaque, so it is copied rather than blended.
  housing_.Paint(
      g, getWidth(), getHeight(), key,
      [this, &l](juce::Graphics& layer) { PaintHousing(layer, l); }, getLocalBounds());
  // Steps are painted on top of the housing and only when the grid has area.
  if (l.grid.getWidth() < 1 || l.grid.getHeight() < 1) return;
  PaintSteps(g, l);
}

void SequenceCanvas::PaintHousing(juce::Graphics& g, const SequenceCanvasLayout& l) const {
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  const juce::Colour line = PaletteColour(PaletteRole::Line);
  const juce::Colour shade = PaletteColour(PaletteRole::Window);
  const juce::Colour rowColour = PaletteColour(PaletteRole::Surface);
  const juce::Colour card = PaletteColour(PaletteRole::Field);
  const juce::Colour accent = PaletteColour(PaletteRole::Accent);
  const juce::Colour tint = visual::Colour(kSequenceColourIndex);

  // The canvas is opaque, so that nothing under the floating panel is painted: the corners
  // outside its rounded frame take the metal of the workspace around it.
  visual::FillMetallicShell(g, getLocalBounds().toFloat());
  // Rows, labels and lane are drawn only when the grid has area. The panel frame is drawn at any
  // size.
  visual::Panel(g, getLocalBounds().toFloat().reduced(1.0f), tint);
  const auto& grid = l.grid;
  if (grid.getWidth() < 1 || grid.getHeight() < 1) return;
  const int steps = SequenceStepCount(patch);
  const int pages = SequencePageCount(steps);

  g.setColour(ink);
  g.setFont(MakeUiFont(12.0f, true));
  g.drawText(
      text::kPagePrefix + juce::String(page + 1) + text::kPageSeparator + juce::String(pages),
      juce::Rectangle<int>(90, l.compact ? 44 : 48, 92, l.compact ? 30 : 36),
      juce::Justification::centredLeft, false);

  const auto gridF = grid.toFloat();
  const float rowHeight = gridF.getHeight() / static_cast<float>(kSequenceRows);
  const float columnWidth = gridF.getWidth() / 16.0f;
  for (int row = 0; row < kSequenceRows; ++row) {
    // Row 0 is the highest pitch, matching ApplySequenceEdit.
    const int note = viewLowNote + kSequenceRows - 1 - row;
    const bool black = IsBlackKey(note);
    // C rows get a stronger line and a bold label to mark each octave.
    const bool isC = note % 12 == 0;
    const float y = gridF.getY() + static_cast<float>(row) * rowHeight;
    g.setColour(black ? shade.withAlpha(0.9f) : rowColour.withAlpha(0.65f));
    g.fillRect(gridF.getX(), y, gridF.getWidth(), rowHeight);
    g.setColour(line.withAlpha(isC ? 0.85f : 0.45f));
    g.fillRect(gridF.getX(), y, gridF.getWidth(), 1.0f);

    const float labelHeight = std::max(rowHeight - 2.0f, 1.0f);
    // Black-key labels are narrower and start further right, like a piano keyboard drawn sideways.
    const juce::Rectangle<float> label =
        black ? juce::Rectangle<float>(27.0f, y + 1.0f, 43.0f, labelHeight)
              : juce::Rectangle<float>(12.0f, y + 1.0f, 58.0f, labelHeight);
    g.setColour(black ? shade.darker(0.2f) : rowColour.interpolatedWith(card, 0.25f));
    g.fillRoundedRectangle(label, 2.0f);
    g.setColour(line.withAlpha(isC ? 0.9f : 0.55f));
    g.drawRoundedRectangle(label, 2.0f, 1.0f);
    g.setColour(black ? ink.withAlpha(0.85f) : ink);
    g.setFont(MakeUiFont(std::clamp(rowHeight - 3.0f, 1.0f, 13.0f), isC));
    g.drawText(NoteName(note), label.reduced(4.0f, 0.0f), juce::Justification::centredRight, false);
  }

  const auto laneF = l.lane.toFloat();
  g.setColour(shade.withAlpha(0.92f));
  g.fillRoundedRectangle(laneF, 3.0f);
  g.setColour(line.withAlpha(0.35f));
  g.fillRect(laneF.getX(), laneF.getCentreY(), laneF.getWidth(), 1.0f);

  for (int column = 0; column < 16; ++column) {
    const float x = gridF.getX() + static_cast<float>(column) * columnWidth;
    // Every fourth column gets a full-strength line and a faint accent stroke to mark beats.
    const bool beat = column % 4 == 0;
    g.setColour(line.withAlpha(beat ? 1.0f : 0.32f));
    g.fillRect(x, gridF.getY(), 1.0f, laneF.getBottom() - gridF.getY());
    if (beat) {
      g.setColour(accent.withAlpha(0.08f));
      g.fillRect(x, gridF.getY(), 1.5f, laneF.getBottom() - gridF.getY());
    }
    // Step numbers start at 1 and continue across pages.
    const int number = kStepsPerPage * page + column + 1;
    g.setColour(beat ? ink : muted);
    g.setFont(MakeUiFont(l.compact ? 10.0f : 12.0f, beat));
    g.drawText(juce::String(number),
               juce::Rectangle<float>(x, gridF.getY() - 23.0f + (l.compact ? 9.0f : 0.0f),
                                      columnWidth, l.compact ? 12.0f : 20.0f),
               juce::Justification::centred, false);
    // Columns past the sequence length are shaded in the grid and the lane, which matches the
    // clicks ApplySequenceEdit ignores.
    if (number > steps) {
      g.setColour(shade.withAlpha(0.8f));
      g.fillRect(x, gridF.getY(), columnWidth, gridF.getHeight());
      g.fillRect(x, laneF.getY(), columnWidth, laneF.getHeight());
    }
  }

  g.setColour(line);
  g.drawRect(grid, 1);
  g.drawRect(l.lane, 1);
  g.setColour(ink);
  g.setFont(MakeUiFont(10.0f, true));
  g.drawText(text::kVelocity, juce::Rectangle<int>(8, l.lane.getY(), 62, l.lane.getHeight()),
             juce::Justification::centredRight, false);

  g.setColour(muted);
  g.setFont(MakeUiFont(11.0f, false));
  const int H = getHeight();
  // Drawn near the bottom, close to the page scroll bar.
  g.drawText(text::kHint,
             juce::Rectangle<int>(kSequenceGridLeft, l.compact ? H - 26 : H - 36, grid.getWidth(),
                                  l.compact ? 14 : 18),
             juce::Justification::centredLeft, true);

  // The options rectangle is empty unless the options column is shown.
  if (!l.options.isEmpty()) {
    visual::Panel(g, l.options.toFloat(), tint);
    g.setColour(muted);
    g.setFont(MakeUiFont(10.0f, true));
    g.drawText(text::kOptionsTitle,
               juce::Rectangle<int>(l.options.getX() + 8, l.options.getY(),
                                    std::max(l.options.getWidth() - 16, 0), 20),
               juce::Justification::centredLeft, true);
  }
}

void SequenceCanvas::PaintSteps(juce::Graphics& g, const SequenceCanvasLayout& l) const {
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour line = PaletteColour(PaletteRole::Line);
  const juce::Colour rowColour = PaletteColour(PaletteRole::Surface);
  const juce::Colour accent = PaletteColour(PaletteRole::Accent);
  // Mixes the category colour a little toward the surface colour, so blocks read well against the
  // rows.
  const juce::Colour noteColour =
      visual::Colour(kSequenceColourIndex).interpolatedWith(rowColour, 0.2f);

  const auto gridF = l.grid.toFloat();
  const auto laneF = l.lane.toFloat();
  const float rowHeight = gridF.getHeight() / static_cast<float>(kSequenceRows);
  const float columnWidth = gridF.getWidth() / 16.0f;
  const int steps = SequenceStepCount(patch);
  // Note names only go inside blocks that have room for them.
  const bool named = rowHeight >= 18.0f && columnWidth >= 36.0f;

  for (int column = 0; column < 16; ++column) {
    const int s = kStepsPerPage * page + column;
    // The page's last columns may lie past the sequence length, and those are left as the housing
    // shaded them.
    if (s >= steps) break;
    const float x = gridF.getX() + static_cast<float>(column) * columnWidth;
    const bool head = s == playhead;
    if (head) {
      g.setColour(accent.withAlpha(0.18f));
      g.fillRect(x, gridF.getY(), columnWidth, laneF.getBottom() - gridF.getY());
      g.setColour(accent.withAlpha(0.75f));
      g.fillRect(x, gridF.getY(), 2.0f, laneF.getBottom() - gridF.getY());
    }
    if (column == hoverColumn && hoverRow >= 0) {
      const juce::Rectangle<float> cell(x, gridF.getY() + static_cast<float>(hoverRow) * rowHeight,
                                        columnWidth, rowHeight);
      g.setColour(accent.withAlpha(0.16f));
      g.fillRect(cell.reduced(1.0f));
      g.setColour(accent.withAlpha(0.6f));
      g.drawRect(cell.reduced(1.0f), 1.0f);
    }
    const auto& step = patch.performance.step[static_cast<std::size_t>(s)];
    if (!step.enabled) continue;
    // Quieter steps are more transparent. Velocity 127 gives alpha 1.0, 64 gives about 0.86 and 0
    // gives 0.72, so no step fades out entirely.
    const juce::Colour base =
        (head ? accent : noteColour)
            .withAlpha(0.72f + 0.28f * static_cast<float>(step.velocity) / 127.0f);
    const int note = StepNote(patch, step);
    // A negative row means the pitch is above the top row, and a row of kSequenceRows or more
    // means it is below the bottom row.
    const int row = viewLowNote + kSequenceRows - 1 - note;
    if (row >= kSequenceRows || row < 0) {
      // A pitch outside the shown octave is a bar at the edge it lies beyond.
      const float y = row < 0 ? gridF.getY() + 1.0f : gridF.getBottom() - 4.0f;
      g.setColour(base);
      g.fillRect(x + 3.0f, y, std::max(columnWidth - 6.0f, 0.0f), 3.0f);
    } else {
      // Inset by 2 pixels on each side and 1 on top and bottom. The height never goes below 2, so
      // blocks stay visible in a squeezed grid.
      const juce::Rectangle<float> block(
          x + 2.0f, gridF.getY() + static_cast<float>(row) * rowHeight + 1.0f,
          std::max(columnWidth - 4.0f, 0.0f), std::max(rowHeight - 2.0f, 2.0f));
      g.setGradientFill(juce::ColourGradient(base.brighter(0.1f), block.getX(), block.getY(),
                                             base.darker(0.35f), block.getX(), block.getBottom(),
                                             false));
      g.fillRoundedRectangle(block, 4.0f);
      g.setColour(line.withAlpha(0.7f));
      g.drawRoundedRectangle(block, 4.0f, 1.0f);
      g.setColour(ink.withAlpha(0.28f));
      g.fillRect(block.getX() + 3.0f, block.getY() + 1.0f, std::max(block.getWidth() - 6.0f, 0.0f),
                 1.0f);
      if (named) {
        g.setColour(ink);
        g.setFont(MakeUiFont(12.0f, true));
        g.drawText(NoteName(note), block, juce::Justification::centred, false);
      }
    }
    // The bar's height is the share of the lane that matches velocity over 127, but at least 2
    // pixels. Example: a lane 40 high and velocity 64 give a 20.16-pixel bar.
    const float barHeight =
        std::max(laneF.getHeight() * static_cast<float>(step.velocity) / 127.0f, 2.0f);
    const juce::Rectangle<float> bar(x + 4.0f, laneF.getBottom() - barHeight,
                                     std::max(columnWidth - 8.0f, 0.0f), barHeight);
    g.setColour((head ? accent : noteColour).withAlpha(head ? 0.95f : 0.8f));
    g.fillRoundedRectangle(bar, 2.0f);
    g.setColour(line.withAlpha(0.45f));
    g.drawRoundedRectangle(bar, 2.0f, 0.8f);
  }
}

}  // namespace vantorel::desktop
