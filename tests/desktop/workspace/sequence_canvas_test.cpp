/*
 * Tests the sequence canvas in two layers. First come the free model functions: step and page
 * counts, layout of the grid, lane and controls, lane velocity, octave clamps and wheel-to-page
 * conversion. Then comes the component itself, driven by synthetic mouse and wheel events. The
 * fixture plays the owner: each onChange edit is counted, kept in `reported`, sanitised and handed
 * back through SetPatch, so `canvas.Patch()` reads the published state after every edit. Helpers
 * turn columns, note rows and lane shares into pixels from the canvas's own Grid and VelocityLane
 * rectangles. Later tests paint into images, play the drawn loop through the audio host, and throw
 * random patches, sizes and gestures at the canvas.
 */
#include "desktop/workspace/sequence_canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "desktop/design/panel_random.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/host/vantorel_audio.h"
#include "desktop/synthetic_events.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

namespace text = sequence_canvas_text;
using control_test::kLeft;
using control_test::kRight;

// Builds a sanitised patch from a stored length and bar count; length 0 leaves the step count to
// the bars, so 0 with 2 bars gives 32 steps.
dsp::Patch SequencePatch(int length, int bars = 1) {
  dsp::Patch patch;
  patch.performance.sequence_length = static_cast<std::uint8_t>(length);
  patch.performance.bars = static_cast<std::uint8_t>(bars);
  dsp::SanitizePatch(patch);
  return patch;
}

// Enables one step at an absolute MIDI note; the step stores its pitch relative to sequence_root,
// so with root 60 note 67 is stored as 7. The default velocity of 90 differs from the 100 a grid
// click draws with. The patch is taken by value so calls can chain.
dsp::Patch WithStep(dsp::Patch patch, int step, int note, int velocity = 90) {
  auto& s = patch.performance.step[static_cast<std::size_t>(step)];
  s.enabled = true;
  s.note = static_cast<std::int8_t>(note - patch.performance.sequence_root);
  s.velocity = static_cast<std::uint8_t>(velocity);
  return patch;
}

// The canvas with an owner that publishes every edit back, as the workspace and window do.
class SequenceCanvasTest : public control_test::ComponentTest {
 protected:
  // 1000 × 600 gives the non-compact layout whose grid starts at (78, 112) in the layout cases.
  void SetUp() override {
    canvas.setSize(1000, 600);
    // The raw edit is kept for inspection before a sanitised copy is pushed back, so the next
    // gesture acts on the published patch as it would in the window.
    canvas.onChange = [this](const dsp::Patch& edited) {
      ++edits;
      reported = edited;
      dsp::Patch published = edited;
      dsp::SanitizePatch(published);
      canvas.SetPatch(published);
    };
    // Transport requests are only recorded; the canvas learns it is running solely through
    // SetRunning.
    canvas.onPlayLoop = [this](bool on) { playLoops.push_back(on); };
    canvas.onKeyTrigger = [this](bool on) { keyTriggers.push_back(on); };
  }

  // The centre of a grid cell of the shown page; row 0 is the top row.
  juce::Point<float> Cell(int column, int row) const {
    // The grid has 16 columns, one per step of the shown page, and 13 rows spanning ViewLowNote to
    // ViewLowNote + 12; the 0.5 aims at a cell's centre so rounding never lands on a border.
    const auto grid = canvas.Grid().toFloat();
    return {grid.getX() + (static_cast<float>(column) + 0.5f) * grid.getWidth() / 16.0f,
            grid.getY() + (static_cast<float>(row) + 0.5f) * grid.getHeight() / 13.0f};
  }
  // The row that shows `note` in the current view.
  int RowOf(int note) const { return canvas.ViewLowNote() + 12 - note; }
  // A point in the velocity lane: share 0 at its top, 1 at its bottom.
  juce::Point<float> Lane(int column, float share) const {
    // Uses the same 16-column split as the grid; the share scales down from the lane's top, which
    // is the loud end per the lane velocity cases.
    const auto lane = canvas.VelocityLane().toFloat();
    return {lane.getX() + (static_cast<float>(column) + 0.5f) * lane.getWidth() / 16.0f,
            lane.getY() + share * lane.getHeight()};
  }
  void ClickAt(juce::Point<float> at, juce::ModifierKeys mods = kLeft) {
    // The release carries no buttons, as a real mouse-up does; only the press modifiers choose
    // between drawing and erasing.
    canvas.mouseDown(synthetic::MouseAt(canvas, at, mods));
    canvas.mouseUp(synthetic::MouseAt(canvas, at, {}));
  }
  void DragAlong(const std::vector<juce::Point<float>>& points, juce::ModifierKeys mods = kLeft) {
    // Every drag event is built from the press point plus the current point; the release uses the
    // last point with no buttons.
    canvas.mouseDown(synthetic::MouseAt(canvas, points.front(), mods));
    for (std::size_t i = 1; i < points.size(); ++i)
      canvas.mouseDrag(control_test::DragEvent(canvas, points.front(), points[i], mods));
    canvas.mouseUp(control_test::DragEvent(canvas, points.front(), points.back(), {}));
  }
  void Wheel(float delta, bool smooth, juce::Point<float> at) {
    // Only the vertical delta is set; isSmooth picks between accumulating fractional motion and
    // one page per event, per the wheel model test.
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = 0.0f;
    wheel.deltaY = delta;
    wheel.isSmooth = smooth;
    canvas.mouseWheelMove(synthetic::MouseAt(canvas, at, {}), wheel);
  }
  // Reads the step from the canvas's current patch, which after an edit is the sanitised copy the
  // fixture published.
  const dsp::SequenceStep& Step(int s) const {
    return canvas.Patch().performance.step[static_cast<std::size_t>(s)];
  }

  SequenceCanvas canvas;
  int edits = 0;
  dsp::Patch reported;
  std::vector<bool> playLoops;
  std::vector<bool> keyTriggers;
};

TEST(SequenceCanvasModel, StepAndPageCounts) {
  struct Case {
    int length, bars, steps, pages;
  };
  // Length 0 takes 16 steps per bar, and a nonzero length wins over bars ({16, 8} gives 16). Pages
  // hold 16 steps rounded up, so 17 steps need 2 pages and 33 need 3.
  const Case cases[] = {{0, 1, 16, 1}, {0, 2, 32, 2},    {0, 8, 128, 8}, {17, 1, 17, 2},
                        {1, 4, 1, 1},  {128, 1, 128, 8}, {16, 8, 16, 1}, {33, 1, 33, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " / " << c.bars);
    const dsp::Patch patch = SequencePatch(c.length, c.bars);
    EXPECT_EQ(SequenceStepCount(patch), c.steps);
    EXPECT_EQ(SequencePageCount(SequenceStepCount(patch)), c.pages);
  }
  // Unsanitised stored values still count inside 16..128.
  dsp::Patch raw;
  // Without SanitizePatch, bars 0 still counts 16 steps, and bars 20 or length 250 cap at 128, so
  // the count is clamped when read.
  raw.performance.sequence_length = 0;
  raw.performance.bars = 0;
  EXPECT_EQ(SequenceStepCount(raw), 16);
  raw.performance.bars = 20;
  EXPECT_EQ(SequenceStepCount(raw), 128);
  raw.performance.sequence_length = 250;
  EXPECT_EQ(SequenceStepCount(raw), 128);
}

TEST(SequenceCanvasModel, GridAndLaneFollowTheSizeAndTheOptionsColumn) {
  struct Case {
    int w, h;
    bool options, compact;
    juce::Rectangle<int> grid, lane;
  };
  // At 1000 × 600 the grid spans x 78 to 988, and the lane sits 6 px below it (112 + 406 + 6 =
  // 524); opening options takes 210 px from both. At height 400 the compact form moves the grid to
  // 88 and thins the lane to 28, 4 px below. At 60 × 100 sizes stop at zero rather than going
  // negative.
  const Case cases[] = {
      {1000, 600, false, false, {78, 112, 910, 406}, {78, 524, 910, 40}},
      {1000, 400, false, true, {78, 88, 910, 250}, {78, 342, 910, 28}},
      {1000, 600, true, false, {78, 112, 700, 406}, {78, 524, 700, 40}},
      {700, 600, true, false, {78, 112, 420, 406}, {78, 524, 420, 40}},
      {60, 100, false, true, {78, 88, 0, 0}, {78, 92, 0, 28}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.options ? " open" : ""));
    const auto l = LayoutSequenceCanvas(c.w, c.h, c.options);
    EXPECT_EQ(l.compact, c.compact);
    EXPECT_EQ(l.grid, c.grid);
    EXPECT_EQ(l.lane, c.lane);
    // The options rectangle is empty exactly when the column is closed.
    EXPECT_EQ(l.options.isEmpty(), !c.options);
  }
}

TEST(SequenceCanvasModel, ControlsStayInsideAtEverySize) {
  // Steps of 37 and 53 cover many uneven sizes, zero included, without visiting every pixel.
  for (int w = 0; w <= 2400; w += 37) {
    for (int h = 0; h <= 1600; h += 53) {
      for (const bool options : {false, true}) {
        const auto l = LayoutSequenceCanvas(w, h, options);
        const juce::Rectangle<int> bounds(0, 0, w, h);
        for (const auto& r :
             {l.play, l.more, l.rate, l.gate, l.length, l.previous, l.next, l.follow, l.octaveDown,
              l.octaveUp, l.tempo, l.swing, l.keyTrigger, l.clearPage, l.actions}) {
          // Every control must have non-negative extents; only non-empty ones must also lie inside
          // the canvas.
          ASSERT_GE(r.getWidth(), 0);
          ASSERT_GE(r.getHeight(), 0);
          if (!r.isEmpty()) {
            ASSERT_TRUE(bounds.contains(r)) << w << " x " << h;
          }
        }
        // The top row's controls never overlap one another.
        if (w >= 400 && h >= 200) {
          // Overlap is only required from 400 × 200 upward.
          EXPECT_FALSE(l.play.intersects(l.rate));
          EXPECT_FALSE(l.rate.intersects(l.gate));
          EXPECT_FALSE(l.gate.intersects(l.length));
          EXPECT_FALSE(l.length.intersects(l.more));
          EXPECT_FALSE(l.follow.intersects(l.octaveDown));
        }
      }
    }
  }
}

TEST(SequenceCanvasModel, LaneVelocityAndOctaveClamps) {
  const juce::Rectangle<int> lane(78, 500, 900, 40);
  // The lane runs from y 500 to 540: the top maps to 127, the bottom to 1, and points outside
  // clamp to those ends. The cases fit round(127 × (1 − share)) held within 1..127, so the
  // midpoint's 63.5 becomes 64.
  EXPECT_EQ(SequenceLaneVelocity(500.0f, lane), 127);
  EXPECT_EQ(SequenceLaneVelocity(540.0f, lane), 1);
  EXPECT_EQ(SequenceLaneVelocity(520.0f, lane), 64);  // 63.5 rounds away from zero
  EXPECT_EQ(SequenceLaneVelocity(600.0f, lane), 1);
  EXPECT_EQ(SequenceLaneVelocity(400.0f, lane), 127);

  struct Case {
    int from, down, up;
  };
  // Octaves move by 12 and stop at 0 below and 115 above, since a view starting at 115 already
  // reaches note 127 in its top row; 103 lands exactly on 115, while 102 gives 114.
  const Case cases[] = {{60, 48, 72},   {12, 0, 24},    {13, 1, 25},    {0, 0, 12},
                        {103, 91, 115}, {102, 90, 114}, {115, 103, 115}};
  for (const auto& c : cases) {
    EXPECT_EQ(SequenceOctaveDown(c.from), c.down) << c.from;
    EXPECT_EQ(SequenceOctaveUp(c.from), c.up) << c.from;
  }
}

TEST(SequenceCanvasModel, WheelRemainderTurnsPagesInWholeSteps) {
  float remainder = 0.0f;
  // Smooth deltas collect in the remainder with their sign flipped, and each 0.3 taken out turns
  // one page. Here −0.25 leaves 0.25 and no page; −0.1 makes 0.35, turning one page and keeping
  // 0.05.
  EXPECT_EQ(SequenceWheelPages(remainder, -0.25f, true), 0);
  EXPECT_NEAR(remainder, 0.25f, 1e-6f);
  EXPECT_EQ(SequenceWheelPages(remainder, -0.1f, true), 1);
  EXPECT_NEAR(remainder, 0.05f, 1e-5f);
  // A near-zero delta turns nothing and leaves the remainder within tolerance.
  EXPECT_EQ(SequenceWheelPages(remainder, 0.00001f, true), 0);
  EXPECT_NEAR(remainder, 0.05f, 1e-5f);
  // +1.0 takes 0.05 to −0.95, which is three whole pages back (−0.9) with −0.05 kept, so the count
  // truncates toward zero.
  EXPECT_EQ(SequenceWheelPages(remainder, 1.0f, true), -3);
  EXPECT_NEAR(remainder, -0.05f, 1e-5f);
  float untouched = 0.2f;
  // Stepped wheels ignore the remainder: each event turns one page by its sign, and negative
  // deltas go forward.
  EXPECT_EQ(SequenceWheelPages(untouched, -0.5f, false), 1);
  EXPECT_EQ(SequenceWheelPages(untouched, 0.5f, false), -1);
  EXPECT_FLOAT_EQ(untouched, 0.2f);
}

TEST_F(SequenceCanvasTest, TheFirstPatchPlacesTheViewAndOnlyARootChangeMovesIt) {
  // The first patch puts the view at 60 here; after that, only a change of sequence_root moves it,
  // as the 36 case shows.
  canvas.SetPatch(WithStep(SequencePatch(16), 3, 67));
  EXPECT_EQ(canvas.ViewLowNote(), 60);
  canvas.octaveUpButton.onClick();
  EXPECT_EQ(canvas.ViewLowNote(), 72);
  // Another change keeps the view where the user put it.
  canvas.SetPatch(WithStep(SequencePatch(16), 3, 40));
  EXPECT_EQ(canvas.ViewLowNote(), 72);
  dsp::Patch rooted = WithStep(SequencePatch(16), 0, 40);
  // The new root of 36 overrides the user's octave choice; none of these SetPatch calls reports an
  // edit.
  rooted.performance.sequence_root = 36;
  rooted.performance.step[0].note = 4;  // sounds at 40
  canvas.SetPatch(rooted);
  EXPECT_EQ(canvas.ViewLowNote(), 36);
  EXPECT_EQ(edits, 0);
}

TEST_F(SequenceCanvasTest, GridClicksDrawMoveAndEraseSteps) {
  canvas.SetPatch(SequencePatch(16));
  ASSERT_EQ(canvas.ViewLowNote(), 60);
  struct Case {
    const char* what;
    int column, note;
    juce::ModifierKeys mods;
    bool enabled;
    int sounds;  // root + note after the click
    int velocity;
  };
  // Alt with the left button erases like a right click.
  const juce::ModifierKeys alt(juce::ModifierKeys::leftButtonModifier |
                               juce::ModifierKeys::altModifier);
  // The cases run in order on one step and build on each other. After a right click the step is
  // disabled but keeps its pitch, so it still sounds 69 although row 62 was clicked. The
  // ctrl-click finds the step already off and changes nothing.
  const Case cases[] = {
      {"draw on an empty step", 2, 64, kLeft, true, 64, 100},
      {"move it to another row", 2, 69, kLeft, true, 69, 100},
      {"right-click erases, keeping pitch", 2, 62, kRight, false, 69, 100},
      {"draw again at a new pitch", 2, 72, kLeft, true, 72, 100},
      {"alt-click erases", 2, 60, alt, false, 72, 100},
      {"ctrl-click erases nothing more", 2, 60, control_test::kControlClick, false, 72, 100},
      {"the last column", 15, 60, kLeft, true, 60, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // RowOf uses the current view, so each case clicks the row that shows its note.
    ClickAt(Cell(c.column, RowOf(c.note)), c.mods);
    const auto& step = Step(c.column);
    EXPECT_EQ(step.enabled, c.enabled);
    EXPECT_EQ(canvas.Patch().performance.sequence_root + step.note, c.sounds);
    EXPECT_EQ(step.velocity, c.velocity);
  }
  EXPECT_EQ(edits, 6);  // the second erase changed nothing and reported nothing
}

TEST_F(SequenceCanvasTest, AMovedStepKeepsItsVelocityAndAReenabledOneStartsAt100) {
  canvas.SetPatch(WithStep(SequencePatch(16), 4, 62, 33));
  // Clicking another row of an enabled step moves it and keeps velocity 33. Erasing also keeps 33
  // stored, but drawing a disabled step again resets it to 100.
  ClickAt(Cell(4, RowOf(65)));
  EXPECT_EQ(Step(4).velocity, 33);
  EXPECT_EQ(canvas.Patch().performance.sequence_root + Step(4).note, 65);
  ClickAt(Cell(4, RowOf(65)), kRight);
  EXPECT_FALSE(Step(4).enabled);
  EXPECT_EQ(Step(4).velocity, 33);
  ClickAt(Cell(4, RowOf(67)));
  EXPECT_TRUE(Step(4).enabled);
  EXPECT_EQ(Step(4).velocity, 100);
}

TEST_F(SequenceCanvasTest, TheFirstGridEditFixesALengthThatCameFromBars) {
  canvas.SetPatch(SequencePatch(0, 2));
  // Two bars of 16 give a scroll range ending at 2, the page count.
  EXPECT_EQ(canvas.pageScroll.getRangeLimit().getEnd(), 2.0);
  // Any row of column 0 works here. Drawing makes the canvas write the 32 steps implied by the
  // bars into sequence_length, so the count no longer rests on bars.
  ClickAt(Cell(0, 6));
  ASSERT_EQ(edits, 1);
  EXPECT_EQ(reported.performance.sequence_length, 32);
  EXPECT_EQ(SequenceStepCount(reported), 32);
}

TEST_F(SequenceCanvasTest, LaneClicksSetTheVelocityOfPlayingStepsOnly) {
  canvas.SetPatch(WithStep(SequencePatch(16), 1, 64, 50));
  // Step 0 is disabled, so a lane click over it changes and reports nothing.
  ClickAt(Lane(0, 0.5f));
  EXPECT_EQ(edits, 0);
  EXPECT_FALSE(Step(0).enabled);
  struct Case {
    float share;
    int velocity;
  };
  // Traced through the mapping: 0 gives 127; 0.999 gives 0.127, rounded to 0 and held at 1; 0.25
  // gives 95.25, so 95; 0.5 gives 64.
  for (const Case& c : {Case{0.0f, 127}, Case{0.999f, 1}, Case{0.25f, 95}, Case{0.5f, 64}}) {
    ClickAt(Lane(1, c.share));
    EXPECT_EQ(Step(1).velocity, c.velocity) << c.share;
  }
  // The lane never changes the note or the length.
  EXPECT_EQ(canvas.Patch().performance.sequence_root + Step(1).note, 64);
  EXPECT_EQ(canvas.Patch().performance.sequence_length, 16);
}

TEST_F(SequenceCanvasTest, DraggingPaintsAlongItsPathAndReportsOnlyChanges) {
  canvas.SetPatch(SequencePatch(16));
  const int row = RowOf(67);
  // Four cells drawn give four edits; repeating the same path finds each step already set.
  DragAlong({Cell(0, row), Cell(1, row), Cell(2, row), Cell(3, row)});
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(Step(s).enabled) << s;
  EXPECT_EQ(edits, 4);
  // The same path again changes nothing and reports nothing.
  DragAlong({Cell(0, row), Cell(1, row), Cell(2, row), Cell(3, row)});
  EXPECT_EQ(edits, 4);
  // An erasing drag keeps erasing even where the button reads plain mid-gesture.
  canvas.mouseDown(synthetic::MouseAt(canvas, Cell(0, row), kRight));
  canvas.mouseDrag(control_test::DragEvent(canvas, Cell(0, row), Cell(2, 0), kLeft));
  canvas.mouseUp(control_test::DragEvent(canvas, Cell(0, row), Cell(2, 0), {}));
  EXPECT_FALSE(Step(0).enabled);
  EXPECT_FALSE(Step(2).enabled);
  EXPECT_TRUE(Step(1).enabled);
  // A press outside the grid never edits, even when dragged into it.
  DragAlong({{30.0f, Cell(0, row).y}, Cell(5, row)});
  EXPECT_FALSE(Step(5).enabled);
}

TEST_F(SequenceCanvasTest, ClicksOnStepsBeyondTheLengthDoNothing) {
  // 17 steps make two pages; page 1 shows steps 16 to 31, of which only step 16 lies inside the
  // length.
  canvas.SetPatch(SequencePatch(17));
  canvas.nextButton.onClick();
  ASSERT_EQ(canvas.Page(), 1);
  // Column 1 of page 1 is step 17, past the length, so the click is dropped.
  ClickAt(Cell(1, 4));
  EXPECT_EQ(edits, 0);
  ClickAt(Cell(0, 4));
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(Step(16).enabled);
}

TEST_F(SequenceCanvasTest, PagesButtonsAndScrollBarFollowTheStepCount) {
  struct Case {
    int length;
    int pages;
    bool scroll;
  };
  // With one page both page buttons and the scroll bar are disabled; the scroll range always ends
  // at the page count.
  for (const Case& c : {Case{16, 1, false}, Case{17, 2, true}, Case{128, 8, true}}) {
    SCOPED_TRACE(c.length);
    canvas.SetPatch(SequencePatch(c.length));
    canvas.ShowPage(0);
    EXPECT_FALSE(canvas.previousButton.isEnabled());
    EXPECT_EQ(canvas.nextButton.isEnabled(), c.pages > 1);
    EXPECT_EQ(canvas.pageScroll.isEnabled(), c.scroll);
    EXPECT_EQ(canvas.pageScroll.getRangeLimit().getEnd(), c.pages);
    // Page 99 clamps to the last page and disables the next button.
    canvas.ShowPage(99);
    EXPECT_EQ(canvas.Page(), c.pages - 1);
    EXPECT_FALSE(canvas.nextButton.isEnabled());
    EXPECT_EQ(canvas.pageScroll.getCurrentRangeStart(), c.pages - 1);
  }
  // A shorter patch pulls the page back inside.
  canvas.SetPatch(SequencePatch(20));
  // The previous 128-step case left page 7 shown; 20 steps allow only pages 0 and 1, so the page
  // becomes 1.
  EXPECT_EQ(canvas.Page(), 1);
  // A fractional scroll position of 0.4 lands on page 0.
  canvas.scrollBarMoved(&canvas.pageScroll, 0.4);
  EXPECT_EQ(canvas.Page(), 0);
}

TEST_F(SequenceCanvasTest, FollowTurnsToThePlayheadExceptMidGesture) {
  // 64 steps give four pages, and a fresh canvas follows the playhead.
  canvas.SetPatch(SequencePatch(64));
  ASSERT_TRUE(canvas.Following());
  // Step 20 is on page 1 (20 / 16 = 1); a negative playhead leaves the page where it is.
  canvas.SetPlayhead(20);
  EXPECT_EQ(canvas.Page(), 1);
  canvas.SetPlayhead(-1);
  EXPECT_EQ(canvas.Page(), 1);
  // While the mouse is down on the grid, the page stays.
  canvas.mouseDown(synthetic::MouseAt(canvas, Cell(3, 3), kLeft));
  canvas.SetPlayhead(40);
  EXPECT_EQ(canvas.Page(), 1);
  canvas.mouseUp(synthetic::MouseAt(canvas, Cell(3, 3), {}));
  // After release, playhead 41 turns to page 2 (41 / 16 = 2).
  canvas.SetPlayhead(41);
  EXPECT_EQ(canvas.Page(), 2);
  // A playhead past the length turns nothing.
  canvas.SetPlayhead(70);
  EXPECT_EQ(canvas.Page(), 2);
  // Turning a page by hand stops following; FOLLOW brings it back to the playing step.
  canvas.previousButton.onClick();
  EXPECT_FALSE(canvas.Following());
  EXPECT_FALSE(canvas.followButton.getToggleState());
  // With following off, playhead 50, which is on page 3, leaves page 1 shown; pressing FOLLOW
  // jumps straight to page 3 from the last playhead.
  canvas.SetPlayhead(50);
  EXPECT_EQ(canvas.Page(), 1);
  canvas.followButton.onClick();
  EXPECT_TRUE(canvas.Following());
  EXPECT_TRUE(canvas.followButton.getToggleState());
  EXPECT_EQ(canvas.Page(), 3);
}

TEST_F(SequenceCanvasTest, TheWheelTurnsPagesOverTheGridOnly) {
  canvas.SetPatch(SequencePatch(64));
  const auto over = Cell(5, 5);
  // A smooth −0.25 stays under the 0.3 a page needs, so it turns nothing and following stays on.
  Wheel(-0.25f, true, over);
  EXPECT_EQ(canvas.Page(), 0);
  EXPECT_TRUE(canvas.Following());
  // −0.1 lifts the remainder to 0.35: one page forward, 0.05 kept. A page turned by the wheel
  // stops following.
  Wheel(-0.1f, true, over);
  EXPECT_EQ(canvas.Page(), 1);
  EXPECT_NEAR(canvas.WheelRemainder(), 0.05f, 1e-5f);
  EXPECT_FALSE(canvas.Following());
  // The velocity lane counts as grid for the wheel; a stepped −1 turns one page forward.
  Wheel(-1.0f, false, Lane(2, 0.5f));
  EXPECT_EQ(canvas.Page(), 2);
  Wheel(1.0f, false, over);
  EXPECT_EQ(canvas.Page(), 1);
  // Beside the grid the wheel belongs to whatever scrolls the canvas.
  Wheel(-1.0f, false, {20.0f, 20.0f});
  EXPECT_EQ(canvas.Page(), 1);
  // Mid-gesture the wheel is ignored.
  canvas.mouseDown(synthetic::MouseAt(canvas, over, kLeft));
  Wheel(-1.0f, false, over);
  EXPECT_EQ(canvas.Page(), 1);
  canvas.mouseUp(synthetic::MouseAt(canvas, over, {}));
}

TEST_F(SequenceCanvasTest, OctaveButtonsStopAtTheKeyboardsEnds) {
  dsp::Patch high = SequencePatch(16);
  // Root 127 places the view at 115, the highest start, so octave-up has nowhere to go.
  high.performance.sequence_root = 127;
  canvas.SetPatch(high);
  EXPECT_EQ(canvas.ViewLowNote(), 115);
  canvas.octaveUpButton.onClick();
  EXPECT_EQ(canvas.ViewLowNote(), 115);
  // The top row then plays note 127.
  ClickAt(Cell(0, 0));
  EXPECT_EQ(canvas.Patch().performance.sequence_root + Step(0).note, 127);
  // From 115, nine octave-down steps reach 7, the tenth clamps to 0, and the rest stay there; row
  // 12 then draws note 0.
  for (int i = 0; i < 12; ++i) canvas.octaveDownButton.onClick();
  EXPECT_EQ(canvas.ViewLowNote(), 0);
  ClickAt(Cell(1, 12));
  EXPECT_EQ(canvas.Patch().performance.sequence_root + Step(1).note, 0);
}

TEST_F(SequenceCanvasTest, TransportButtonsAskTheOwner) {
  canvas.SetPatch(SequencePatch(16));
  // The first click asks to start because the canvas is not running. Only SetRunning(true) lights
  // the button and switches it to text::kStop; the next click then asks to stop.
  canvas.playButton.onClick();
  canvas.SetRunning(true);
  EXPECT_EQ(canvas.playButton.getButtonText(), text::kStop);
  EXPECT_TRUE(canvas.playButton.getToggleState());
  canvas.playButton.onClick();
  EXPECT_EQ(playLoops, (std::vector<bool>{true, false}));

  struct Case {
    bool running;
    dsp::PerformanceMode mode;
    bool lit;
    bool asks;
  };
  // The key-trigger button lights only in Sequence mode with the loop stopped. In each case a
  // click asks the owner for the opposite of the lit state and leaves the patch alone.
  const Case cases[] = {{true, dsp::PerformanceMode::Sequence, false, true},
                        {false, dsp::PerformanceMode::Sequence, true, false},
                        {false, dsp::PerformanceMode::Off, false, true}};
  for (const auto& c : cases) {
    dsp::Patch patch = SequencePatch(16);
    patch.performance.mode = c.mode;
    canvas.SetPatch(patch);
    canvas.SetRunning(c.running);
    EXPECT_EQ(canvas.keyTriggerButton.getToggleState(), c.lit);
    keyTriggers.clear();
    canvas.keyTriggerButton.onClick();
    EXPECT_EQ(keyTriggers, std::vector<bool>{c.asks});
  }
  EXPECT_EQ(edits, 0);
}

TEST_F(SequenceCanvasTest, ClearPageTouchesOnlyTheShownStepsBelowTheLength) {
  dsp::Patch patch = SequencePatch(17);
  // All of steps 0 to 19 are enabled at velocity 70 while the length is 17, so steps 17 to 19 lie
  // past the length.
  for (int s = 0; s < 20; ++s) patch = WithStep(patch, s, 60 + s % 5, 70);
  canvas.SetPatch(patch);
  canvas.nextButton.onClick();
  // On page 1 only step 16 is both shown and inside the length, so it alone is disabled;
  // velocities stay and one edit is reported.
  canvas.clearPageButton.onClick();
  ASSERT_EQ(edits, 1);
  for (int s = 0; s < 20; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Step(s).enabled, s != 16);
    EXPECT_EQ(Step(s).velocity, 70);
  }
}

TEST_F(SequenceCanvasTest, SettingsWriteThePatchAndNewPatchesReportNothing) {
  canvas.SetPatch(SequencePatch(0, 2));
  // Two bars at length 0 show 32 in the length slider, and this patch's stored rate selects id 3.
  EXPECT_EQ(canvas.rateBox.getSelectedId(), 3);
  EXPECT_EQ(canvas.lengthSlider.getValue(), 32.0);
  // A rate change reports once, storing rate 1 for id 1, and also writes the 32 steps into
  // sequence_length.
  canvas.rateBox.setSelectedId(1, juce::sendNotificationSync);
  ASSERT_EQ(edits, 1);
  EXPECT_EQ(reported.performance.sequence_rate, 1);
  EXPECT_EQ(reported.performance.sequence_length, 32);
  EXPECT_EQ(canvas.rateBox.getSelectedId(), 1);

  // Each setting is its own edit, so four more bring the count to 5.
  canvas.tempoSlider.setValue(96.0, juce::sendNotificationSync);
  canvas.gateSlider.setValue(0.4, juce::sendNotificationSync);
  canvas.swingSlider.setValue(0.2, juce::sendNotificationSync);
  canvas.lengthSlider.setValue(24.0, juce::sendNotificationSync);
  EXPECT_EQ(edits, 5);
  EXPECT_FLOAT_EQ(reported.performance.bpm, 96.0f);
  EXPECT_NEAR(reported.performance.gate, 0.4f, 1e-6f);
  EXPECT_NEAR(reported.performance.swing, 0.2f, 1e-6f);
  EXPECT_EQ(reported.performance.sequence_length, 24);

  // Patches from the owner set every control quietly.
  dsp::Patch other = SequencePatch(40);
  other.performance.bpm = 150.0f;
  other.performance.sequence_rate = 8;
  // Delivering pending messages makes sure no queued notification turns into a late edit; rate 8
  // selects id 4.
  canvas.SetPatch(other);
  synthetic::DeliverPendingMessages();
  EXPECT_EQ(edits, 5);
  EXPECT_EQ(canvas.tempoSlider.getValue(), 150.0);
  EXPECT_EQ(canvas.lengthSlider.getValue(), 40.0);
  EXPECT_EQ(canvas.rateBox.getSelectedId(), 4);
}

TEST_F(SequenceCanvasTest, AHostTempoTakesOverTheTempoSlider) {
  canvas.SetPatch(SequencePatch(16));
  // A positive host tempo disables the slider, shows the host value and swaps the tooltip; a new
  // patch does not overwrite the shown value.
  canvas.SetHostTempo(133.0);
  EXPECT_FALSE(canvas.tempoSlider.isEnabled());
  EXPECT_EQ(canvas.tempoSlider.getValue(), 133.0);
  EXPECT_EQ(canvas.tempoSlider.getTooltip(), text::kHostTempoTip);
  canvas.SetPatch(SequencePatch(20));
  EXPECT_EQ(canvas.tempoSlider.getValue(), 133.0);
  // Zero hands the slider back and shows the patch's 120 again, without reporting an edit.
  canvas.SetHostTempo(0.0);
  EXPECT_TRUE(canvas.tempoSlider.isEnabled());
  EXPECT_EQ(canvas.tempoSlider.getValue(), 120.0);
  EXPECT_EQ(canvas.tempoSlider.getTooltip(), text::kTempoTip);
  EXPECT_EQ(edits, 0);
}

TEST_F(SequenceCanvasTest, TheOptionsColumnFoldsWithoutChangingTheSound) {
  canvas.SetPatch(SequencePatch(16));
  // The closed grid is kept so the test can check the layout returns exactly once the column folds
  // again.
  const auto closedGrid = canvas.Grid();
  EXPECT_FALSE(canvas.tempoSlider.isVisible());
  canvas.moreButton.onClick();
  EXPECT_TRUE(canvas.OptionsShown());
  EXPECT_EQ(canvas.moreButton.getButtonText(), text::kLess);
  EXPECT_TRUE(canvas.moreButton.getToggleState());
  // Each options control must lie inside OptionsBounds, and the narrower grid must not overlap it.
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &canvas.tempoSlider, &canvas.swingSlider, &canvas.keyTriggerButton,
           &canvas.clearPageButton, &canvas.actions}) {
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(canvas.OptionsBounds().contains(c->getBounds())) << c->getComponentID();
  }
  EXPECT_LT(canvas.Grid().getWidth(), closedGrid.getWidth());
  EXPECT_FALSE(canvas.Grid().intersects(canvas.OptionsBounds()));
  canvas.moreButton.onClick();
  EXPECT_EQ(canvas.moreButton.getButtonText(), text::kMore);
  EXPECT_TRUE(canvas.OptionsBounds().isEmpty());
  EXPECT_EQ(canvas.Grid(), closedGrid);
  EXPECT_EQ(edits, 0);
}

TEST_F(SequenceCanvasTest, RevealingBringsThePagesNotesIntoView) {
  dsp::Patch patch = WithStep(SequencePatch(32), 0, 62);
  patch = WithStep(patch, 20, 90);
  patch = WithStep(patch, 22, 40);
  canvas.SetPatch(patch);
  EXPECT_EQ(canvas.ViewLowNote(), 60);
  // Page 0's only note, 62, already lies in the 60..72 view, so revealing keeps the view.
  canvas.RevealCurrentNotes();
  EXPECT_EQ(canvas.ViewLowNote(), 60);
  canvas.nextButton.onClick();
  // Hover is set first so the reveal can be seen clearing it.
  canvas.mouseMove(synthetic::MouseAt(canvas, Cell(2, 2), {}));
  ASSERT_EQ(canvas.Hover(), (SequenceCell{2, 2}));
  // The view becomes 84..96, which holds 90; step 22's note 40 stays out of view.
  canvas.RevealCurrentNotes();
  EXPECT_EQ(canvas.ViewLowNote(), 84);  // the first note of the page, 90
  EXPECT_EQ(canvas.Hover(), SequenceCell{});
  // A second reveal, with the note already shown, changes nothing.
  canvas.RevealCurrentNotes();
  EXPECT_EQ(canvas.ViewLowNote(), 84);
}

TEST_F(SequenceCanvasTest, HoverTracksGridCellsOnly) {
  canvas.SetPatch(SequencePatch(16));
  // Only grid cells set hover: the lane and leaving the canvas clear it, and Cell(15, 12) confirms
  // the bottom-right cell counts.
  canvas.mouseMove(synthetic::MouseAt(canvas, Cell(7, 4), {}));
  EXPECT_EQ(canvas.Hover(), (SequenceCell{7, 4}));
  canvas.mouseMove(synthetic::MouseAt(canvas, Lane(3, 0.5f), {}));
  EXPECT_EQ(canvas.Hover(), SequenceCell{});
  canvas.mouseMove(synthetic::MouseAt(canvas, Cell(15, 12), {}));
  EXPECT_EQ(canvas.Hover(), (SequenceCell{15, 12}));
  canvas.mouseExit(synthetic::MouseAt(canvas, {-1.0f, -1.0f}, {}));
  EXPECT_EQ(canvas.Hover(), SequenceCell{});
}

TEST_F(SequenceCanvasTest, DiceRollsTheSequenceThroughTheOwner) {
  canvas.SetPatch(SequencePatch(16));
  canvas.moreButton.onClick();
  // The options column is opened first so the actions strip, with its dice button, is shown.
  EXPECT_EQ(canvas.actions.getComponentID(), "sequence-actions");
  const auto before = canvas.Patch();
  ASSERT_TRUE(canvas.actions.DiceButton().isEnabled());
  // DiceButton is exposed as const, so a cast is needed to click it; JUCE's triggerClick is
  // asynchronous, hence the message delivery.
  const_cast<juce::TextButton&>(canvas.actions.DiceButton()).triggerClick();
  synthetic::DeliverPendingMessages();
  ASSERT_EQ(edits, 1);
  // The roll changes the performance and arrives through onChange, so the published patch matches
  // what was reported.
  EXPECT_FALSE(reported.performance == before.performance);
  EXPECT_TRUE(reported.performance == canvas.Patch().performance);
}

TEST_F(SequenceCanvasTest, NothingTakesTheKeyboardFocus) {
  // Neither the canvas nor its direct children ask for focus or take it on a click.
  EXPECT_FALSE(canvas.getWantsKeyboardFocus());
  for (auto* child : canvas.getChildren()) {
    EXPECT_FALSE(child->getWantsKeyboardFocus()) << child->getComponentID();
    EXPECT_FALSE(child->getMouseClickGrabsKeyboardFocus()) << child->getComponentID();
  }
}

// What a musician sees: notes where they were drawn, the playing column washed in the accent,
// velocity bars as tall as their velocity, steps past the length shaded, and the theme followed.
TEST_F(SequenceCanvasTest, PaintingShowsNotesPlayheadVelocitiesAndTheLength) {
  // Graphite is set first so the later switch to Obsidian has known colours to differ from.
  visual_v2::SetActiveTheme(ui::SurfaceTheme::Graphite);
  // Steps 0 and 2 both play note 64, at velocities 127 and 13; column 1 holds the playhead, and
  // column 3 stays empty as the reference.
  dsp::Patch patch = WithStep(SequencePatch(17), 0, 64, 127);
  patch = WithStep(patch, 2, 64, 13);
  canvas.SetPatch(patch);
  canvas.SetPlayhead(1);
  const auto paint = [this] {
    return paint_probe::PaintInto(
        [this](juce::Graphics& g) { canvas.paintEntireComponent(g, true); }, canvas.getWidth(),
        canvas.getHeight());
  };
  const auto at = [](const juce::Image& image, juce::Point<float> p) {
    return image.getPixelAt(juce::roundToInt(p.x), juce::roundToInt(p.y));
  };
  // The sum of the three channels, 0 to 765, serves as a coarse lightness.
  const auto brightness = [](juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
  const juce::Image first = paint();
  const int row = RowOf(64);
  const juce::Colour note = at(first, Cell(0, row));
  const juce::Colour empty = at(first, Cell(3, row));
  const juce::Colour washed = at(first, Cell(1, row));
  // A drawn note must be much lighter than an empty cell in the same row, and the playing column
  // must have a bluer wash than the empty one.
  EXPECT_GT(brightness(note), brightness(empty) + 150);
  EXPECT_GT(washed.getBlue() - empty.getBlue(), 15);
  // A loud step's bar reaches near the lane's top; a quiet one's stays at its bottom.
  EXPECT_GT(brightness(at(first, Lane(0, 0.2f))), brightness(at(first, Lane(3, 0.2f))) + 100);
  // Velocity 13 fills about a tenth of the lane, so its bar lights share 0.95 but leaves share 0.3
  // as dark as empty column 3.
  EXPECT_GT(brightness(at(first, Lane(2, 0.95f))), brightness(at(first, Lane(3, 0.95f))) + 100);
  EXPECT_LT(std::abs(brightness(at(first, Lane(2, 0.3f))) - brightness(at(first, Lane(3, 0.3f)))),
            10);

  // Past the 17th step the columns are shaded darker than the one usable column.
  canvas.ShowPage(1);
  const juce::Image second = paint();
  // On page 1, column 0 is step 16, inside the 17 steps, and column 5 is step 21, past them.
  EXPECT_GT(brightness(at(second, Cell(0, 0))), brightness(at(second, Cell(5, 0))) + 6);

  // Another theme repaints the cached housing in its colours.
  visual_v2::SetActiveTheme(ui::SurfaceTheme::Obsidian);
  // lookAndFeelChanged is called directly so the canvas rebuilds its cached housing in the new
  // theme.
  canvas.lookAndFeelChanged();
  const juce::Image dark = paint();
  EXPECT_NE(at(dark, Cell(0, 0)), at(second, Cell(0, 0)));
}

// The notes drawn on the grid are the notes the audio host plays once the loop runs.
TEST_F(SequenceCanvasTest, DrawnNotesPlayThroughTheAudioHost) {
  // Note 67 is drawn at step 0 and note 72 at step 4; the reported patch is then switched to
  // Sequence mode at 120 BPM.
  canvas.SetPatch(SequencePatch(16));
  ClickAt(Cell(0, RowOf(67)));
  ClickAt(Cell(4, RowOf(72)));
  ASSERT_EQ(edits, 2);
  dsp::Patch sound = reported;
  sound.performance.mode = dsp::PerformanceMode::Sequence;
  sound.performance.bpm = 120.0f;

  constexpr double kRate = 48000.0;
  constexpr int kBlock = 256;
  juce::MidiKeyboardState keys;
  // The host runs at 48 kHz in 256-sample blocks and is marked running, so processing advances the
  // sequencer with no MIDI input.
  VantorelAudio host(keys, true);
  host.PrepareHosted(kRate, kBlock);
  host.SetHostedPatch(sound);
  host.sequenceRunning.store(1, std::memory_order_release);
  std::vector<float> left(kBlock), right(kBlock);
  const auto sounding = [&host](int note) {
    // noteMask packs 128 notes into 64-bit words, so note 67 is bit 3 of word 1.
    return ((host.noteMask[static_cast<std::size_t>(note / 64)].load() >> (note % 64)) & 1u) != 0;
  };
  // At 120 BPM in sixteenths a step lasts 6000 samples: step 0 sounds first, step 4 from 24000.
  bool heard67 = false, heard72 = false, heardOther = false;
  std::vector<int> playheads;
  // 120 blocks cover 30720 samples, past step 4's start at 24000 and step 5's at 30000.
  for (int b = 0; b < 120; ++b) {
    float* channels[] = {left.data(), right.data()};
    host.ProcessHosted(channels, 2, kBlock, juce::MidiBuffer(), {});
    const int at = b * kBlock;
    // Notes are sampled once per block, against the block's first sample.
    if (at < 6000 && sounding(67)) heard67 = true;
    if (at > 24000 && sounding(72)) heard72 = true;
    for (int n = 0; n < 128; ++n)
      if (n != 67 && n != 72 && sounding(n)) heardOther = true;
    // The canvas is fed the host's published sequence clock, so the playheads it keeps come from
    // the engine.
    canvas.SetPlayhead(host.playheads[dsp::kSequenceClockIndex].load());
    playheads.push_back(canvas.Playhead());
  }
  EXPECT_TRUE(heard67);
  EXPECT_TRUE(heard72);
  EXPECT_FALSE(heardOther);
  EXPECT_EQ(playheads.front(), 0);
  EXPECT_GE(playheads.back(), 4);
}

// Random sequences at random sizes under random gestures: children stay inside, a new patch is
// never reported back, every edit sounds inside the MIDI range, and painting never fails.
TEST_F(SequenceCanvasTest, RandomSequencesSizesAndGesturesKeepEveryRule) {
  // A fixed seed keeps every round repeatable.
  std::mt19937_64 random(20261214);
  bool inRange = true;
  dsp::Patch shown;
  canvas.onChange = [&](const dsp::Patch& edited) {
    ++edits;
    // The steps the gesture changed sound inside the MIDI range at a valid velocity.
    const auto& p = edited.performance;
    for (std::size_t s = 0; s < p.step.size(); ++s) {
      const auto& step = p.step[s];
      // Only enabled steps that differ from the last shown patch are checked, so random content
      // that arrived through SetPatch is not blamed on a gesture.
      if (!step.enabled || step == shown.performance.step[s]) continue;
      const int note = p.sequence_root + step.note;
      inRange = inRange && note >= 0 && note <= 127 && step.velocity >= 1 && step.velocity <= 127;
    }
    // The edit becomes the new baseline and is set back unsanitised, unlike the fixture's owner.
    shown = edited;
    canvas.SetPatch(edited);
  };
  for (int round = 0; round < 40; ++round) {
    dsp::Patch sound = panel_random::Randomize(dsp::Patch{}, dsp::RandomPanel::Sequence, random());
    // A random root up to 127 puts drawable notes near both ends of the MIDI range.
    sound.performance.sequence_root = static_cast<std::uint8_t>(random() % 128);
    dsp::SanitizePatch(sound);
    const int width = static_cast<int>(random() % 2401);
    const int height = static_cast<int>(random() % 1601);
    SCOPED_TRACE(juce::String(width) + " x " + juce::String(height));
    canvas.setSize(width, height);
    // Every third round toggles the options column, so it opens and closes over the run.
    if (round % 3 == 0) canvas.moreButton.onClick();
    const int before = edits;
    shown = sound;
    canvas.SetPatch(sound);
    // Setting a patch must not call onChange.
    EXPECT_EQ(edits, before);
    for (auto* child : canvas.getChildren()) {
      // Hidden or empty children are skipped; every other child must lie within the canvas.
      if (!child->isVisible() || child->getBounds().isEmpty()) continue;
      EXPECT_TRUE(canvas.getLocalBounds().contains(child->getBounds())) << child->getComponentID();
    }
    for (int gesture = 0; gesture < 8; ++gesture) {
      const auto at = [&] {
        // Points fall up to 20 px outside each edge, so some presses miss the canvas and the grid.
        return juce::Point<float>(static_cast<float>(random() % (width + 40)) - 20.0f,
                                  static_cast<float>(random() % (height + 40)) - 20.0f);
      };
      // One gesture in three erases.
      const auto mods = random() % 3 == 0 ? kRight : kLeft;
      const auto from = at();
      canvas.mouseDown(synthetic::MouseAt(canvas, from, mods));
      canvas.mouseDrag(control_test::DragEvent(canvas, from, at(), mods));
      canvas.mouseUp(control_test::DragEvent(canvas, from, at(), {}));
      // Playheads from −4 to 135 include negatives and steps past any length.
      canvas.SetPlayhead(static_cast<int>(random() % 140) - 4);
      // Wheel deltas span −1 to 0.99, smooth or stepped, at a random point.
      Wheel(static_cast<float>(random() % 200) / 100.0f - 1.0f, random() % 2 == 0, at());
      EXPECT_GE(canvas.Page(), 0);
      // After every gesture the shown page stays inside the patch's page count.
      EXPECT_LT(canvas.Page(), SequencePageCount(SequenceStepCount(canvas.Patch())));
    }
    // Zero-size rounds skip painting, since a frame image needs positive dimensions.
    if (width > 0 && height > 0) {
      juce::Image frame(juce::Image::ARGB, width, height, true);
      juce::Graphics g(frame);
      canvas.paintEntireComponent(g, true);
    }
  }
  // inRange latches false at the first step that sounds outside 0..127 or has a velocity outside
  // 1..127.
  EXPECT_TRUE(inRange);
  // At least one gesture must have edited, or the range check would have nothing to check.
  EXPECT_GT(edits, 0);
}

}  // namespace
}  // namespace vantorel::desktop
