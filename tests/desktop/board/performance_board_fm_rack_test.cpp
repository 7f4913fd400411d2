/*
 * Exercises the compact FM rack inside PerformanceBoard: once every control from 18 to 45 is
 * pinned on a main board, or on the board built as the FM source, one FmCompactRack takes over
 * their cards, layout band, view lookups and edits. Tests build boards through the BoardTest
 * fixture and size them so layout runs. They then drive the boards with synthetic clicks and drags
 * while watching onPatchEdit, onComponentEdit, onControlChange and onResetPositions. The last test
 * publishes edits to a hosted processor and measures the rendered peak to show that rack changes
 * are heard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "desktop/board/board_test_support.h"
#include "desktop/board/performance_board.h"
#include "desktop/component_lookup.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/value_field.h"
#include "desktop/panels/fm_compact_rack.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "ui/fm_connection.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;

// Searches under the canvas by component id and throws, so a missing id fails with its name.
juce::Component& Find(PerformanceBoard& board, const juce::String& id) {
  juce::Component* found = lookup::FindById(board.GetCanvas(), id);
  if (found == nullptr) throw std::runtime_error("no component " + id.toStdString());
  return *found;
}

class PerformanceBoardFmRackTest : public board_test::BoardTest {
 protected:
  // The main board with every FM operator control pinned, plus `more`.
  std::unique_ptr<PerformanceBoard> FmBoard(std::initializer_list<int> more = {}) {
    auto board = MainBoard();
    board->SetPatch(board_test::SanitizedPatch());
    for (int id = 18; id <= 45; ++id) board->Pin(Id(id));
    for (const int id : more) board->Pin(Id(id));
    return board;
  }
};

TEST_F(PerformanceBoardFmRackTest, TheRackTakesChargeOnceEveryOperatorControlIsPinned) {
  auto board = MainBoard();
  board->SetPatch(board_test::SanitizedPatch());
  ASSERT_NE(board->CompactRack(), nullptr);
  // Pinning 18 to 44 is not enough; the rack takes charge only when 45 completes the set.
  for (int id = 18; id <= 44; ++id) board->Pin(Id(id));
  EXPECT_FALSE(board->CompactFm());
  board->Pin(Id(45));
  EXPECT_TRUE(board->CompactFm());

  // Box boards and the board built with 0 as its last argument have no compact rack at all.
  EXPECT_EQ(BoxBoard()->CompactRack(), nullptr);
  EXPECT_EQ(PerformanceBoard(juce::File(), false, false, 0).CompactRack(), nullptr);
  // The FM source rack pins the whole FM bank, so its compact rack is in charge at once and
  // no FM group keeps a graph of its own.
  PerformanceBoard source(juce::File(), false, false, 1);
  source.SetPatch(board_test::SanitizedPatch());
  // Sizing runs the layout, so the visibility checks below see placed components.
  source.setSize(1200, 900);
  EXPECT_TRUE(source.CompactFm());
  EXPECT_EQ(source.FindVisualModule("FM / Operator routing"), nullptr);
  EXPECT_EQ(source.FindVisualModule("FM / Amp envelope"), nullptr);
  EXPECT_TRUE(Find(source, "fm-connections").isVisible());
}

TEST_F(PerformanceBoardFmRackTest, TheFmBandHoldsTheRackAndPushesLaterRacksDown) {
  auto board = FmBoard({9, 10, 146});
  dsp::Patch pair = board_test::SanitizedPatch();
  ui::ApplyFmConnection(pair, ui::FmConnection::Pair);
  board->SetPatch(pair);
  board->setSize(1400, 900);
  FmCompactRack& rack = *board->CompactRack();
  // Finds a rack band by name, returning an empty rectangle when absent so the assertions below
  // fail visibly.
  const auto band = [&board](const char* name) {
    for (const auto& b : board->RackHeaderBounds())
      if (b.name == name) return b.bounds;
    return juce::Rectangle<int>();
  };
  const juce::Rectangle<int> fm = band("FM");
  ASSERT_FALSE(fm.isEmpty());
  // The FM band is expected to be 56 plus the rack's preferred height at the band width less 28,
  // and the racks after it start below its bottom.
  EXPECT_EQ(fm.getHeight(), 56 + rack.PreferredHeight(fm.getWidth() - 28));
  EXPECT_GE(band("WHOLE SOUND").getY(), fm.getBottom());
  EXPECT_GE(board->GetCanvas().getHeight(), band("FX").getBottom());
  // No FM module of its own: the rack shows them all, inside the band.
  for (const auto& section : board->PlacedSections())
    if (section.name.startsWith("FM / ")) {
      EXPECT_TRUE(section.bounds.isEmpty()) << section.name;
    }
  EXPECT_EQ(board->FindModulePanel("FM / Operator 1"), nullptr);
  // The board's own dial for 18 stays hidden because the rack's card shows that control.
  EXPECT_FALSE(board->Find(Id(18))->dial.isVisible());
  for (juce::Component* card : rack.Cards()) {
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(fm.contains(card->getBounds())) << card->getComponentID();
  }
  // The connections picker sits 14 right of and 44 below the band's corner.
  EXPECT_EQ(Find(*board, "fm-connections").getBounds().getPosition(),
            fm.getPosition().translated(14, 44));

  // Choosing Free makes room for the matrix below the cards.
  const int before = fm.getHeight();
  synthetic::Click(Find(*board, "fm-preset-5"));
  // Preset 5 adds exactly 278 to the band height and shows fm-free-routing.
  EXPECT_EQ(band("FM").getHeight(), before + 278);
  EXPECT_TRUE(Find(*board, "fm-free-routing").isVisible());

  // A closed FM rack hides the compact rack too.
  board->ToggleRack("FM");
  for (juce::Component* card : rack.Cards()) EXPECT_FALSE(card->isVisible());
  EXPECT_FALSE(Find(*board, "fm-connections").isVisible());
}

TEST_F(PerformanceBoardFmRackTest, LookupsAskTheRackFirst) {
  auto board = FmBoard({9});
  board->setSize(1400, 900);
  FmCompactRack& rack = *board->CompactRack();
  // For rack ids, ControlView answers with the rack's view, and those views and every card count
  // as owned for layout selection.
  for (const int id : {18, 30, 45}) {
    juce::Component* view = board->ControlView(Id(id));
    ASSERT_NE(view, nullptr) << id;
    EXPECT_EQ(view, rack.ControlView(Id(id)));
    EXPECT_TRUE(board->OwnsLayoutSelection(*view));
  }
  for (juce::Component* card : rack.Cards()) EXPECT_TRUE(board->OwnsLayoutSelection(*card));
  // Controls outside the rack still answer with their own dial.
  EXPECT_EQ(board->ControlView(Id(9)), &board->Find(Id(9))->dial);
  EXPECT_FALSE(board->OwnsLayoutSelection(Find(*board, "fm-connections")));
}

TEST_F(PerformanceBoardFmRackTest, RackEditsLeaveThroughTheBoardsOwner) {
  auto board = FmBoard();
  board->setSize(1400, 900);
  std::vector<dsp::Patch> plain;
  std::vector<std::pair<dsp::Patch, juce::String>> labelled;
  // Plain value edits arrive through onPatchEdit and labelled ones through onComponentEdit, so
  // each list shows which path an edit took.
  board->onPatchEdit = [&plain](const dsp::Patch& p) { plain.push_back(p); };
  board->onComponentEdit = [&labelled](const dsp::Patch& p, const juce::String& label) {
    labelled.push_back({p, label});
  };
  int menus = 0;
  board->onControlMenu = [&menus](dsp::ControlId, juce::Component*) { ++menus; };

  // A preset click is one labelled edit carrying the new connection, CurrentPatch agrees with it,
  // and onPatchEdit stays silent.
  synthetic::Click(Find(*board, "fm-preset-2"));
  ASSERT_EQ(labelled.size(), 1u);
  EXPECT_EQ(labelled[0].second, "FM connections: Four in series");
  EXPECT_EQ(ui::RecognizeFmConnection(labelled[0].first), ui::FmConnection::FourInSeries);
  EXPECT_EQ(ui::RecognizeFmConnection(board->CurrentPatch()), ui::FmConnection::FourInSeries);
  EXPECT_TRUE(plain.empty());

  // Dragging control 26's field lowers its value through onPatchEdit, and CurrentPatch matches the
  // last patch sent, with no labelled edit added.
  auto& level = dynamic_cast<musical::ValueField&>(*board->ControlView(Id(26)));
  const float before = dsp::ReadControl(board->CurrentPatch(), Id(26));
  test::DragSlider(level, -6, 6);
  ASSERT_FALSE(plain.empty());
  EXPECT_LT(dsp::ReadControl(plain.back(), Id(26)), before);
  EXPECT_EQ(dsp::ReadControl(board->CurrentPatch(), Id(26)),
            dsp::ReadControl(plain.back(), Id(26)));
  EXPECT_EQ(labelled.size(), 1u);

  // Arranging: the cards' controls take no clicks.
  board->SetLayoutEditing(true);
  // Both flags start true, so the check passes only if the call clears the children flag.
  bool self = true, children = true;
  board->CompactRack()->CardFor(Id(18))->getInterceptsMouseClicks(self, children);
  EXPECT_FALSE(children);
  board->SetLayoutEditing(false);
  board->CompactRack()->CardFor(Id(18))->getInterceptsMouseClicks(self, children);
  EXPECT_TRUE(children);
}

// Drags a routing cell sideways by `dx` pixels, as a user would.
void DragCell(juce::Component& cell, float dx) {
  // Sends down, one drag and up at the moved point. The drag event is rebuilt so that it names the
  // cell as both the event and the originating component, keeps the original down position and
  // time, counts one click and sets the dragged flag.
  const juce::MouseEvent down = synthetic::MouseAtCentre(cell);
  cell.mouseDown(down);
  const juce::MouseEvent moved = down.withNewPosition(down.position.translated(dx, 0.0f));
  cell.mouseDrag(juce::MouseEvent(moved.source, moved.position, moved.mods, moved.pressure,
                                  moved.orientation, moved.rotation, moved.tiltX, moved.tiltY,
                                  &cell, &cell, moved.eventTime, down.position, down.eventTime, 1,
                                  true));
  cell.mouseUp(moved);
}

TEST_F(PerformanceBoardFmRackTest, TheRoutingGridsAmountsReachTheOwner) {
  // The subtractive source rack has no compact FM rack: a whole matrix shows as the grid there.
  PerformanceBoard board(juce::File(), false, false, 0);
  board.SetPatch(board_test::SanitizedPatch());
  for (int id = 46; id <= 57; ++id) board.Pin(Id(id));
  board.setSize(1200, 900);
  const PerformanceBoard::VisualModule* module = board.FindVisualModule("FM / Operator routing");
  ASSERT_NE(module, nullptr);
  ASSERT_NE(module->fmRouting, nullptr);
  EXPECT_EQ(module->fmRouting->title, kFmRoutingTitle);  // its own heading
  // Cell (2, 3) drives control 53, as the callbacks below confirm.
  FmRoutingControl::Cell& cell = *module->fmRouting->CellFor(2, 3);
  ASSERT_GT(cell.getWidth(), 0);

  // Per control, when the owner listens per control...
  std::vector<std::pair<int, float>> changes;
  // While onControlChange is set, the drag reports the control id and its new value.
  board.onControlChange = [&changes](dsp::ControlId id, float v) { changes.push_back({id, v}); };
  DragCell(cell, 100.0f);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().first, 53);
  EXPECT_GT(changes.back().second, 0.0f);

  // ... and as a whole patch otherwise.
  board.onControlChange = nullptr;
  std::vector<dsp::Patch> patches;
  board.onPatchEdit = [&patches](const dsp::Patch& p) { patches.push_back(p); };
  DragCell(cell, 50.0f);
  ASSERT_FALSE(patches.empty());
  EXPECT_GT(dsp::ReadControl(patches.back(), Id(53)), 0.0f);
  EXPECT_EQ(dsp::ReadControl(board.CurrentPatch(), Id(53)),
            dsp::ReadControl(patches.back(), Id(53)));
}

TEST_F(PerformanceBoardFmRackTest, ReflowForgetsWhereTheCardsWereMoved) {
  auto board = FmBoard({78, 9});
  board->setSize(1400, 900);
  FmCompactRack& rack = *board->CompactRack();
  const int height = rack.PreferredHeight(0);
  // A stored kSourceBottom of 1400 on card 5 stretches the rack: the preferred height grows by
  // 1400 less 624, and the band follows.
  rack.Cards()[5]->getProperties().set(layout_property::kSourceBottom, 1400.0);
  board->resized();
  const auto band = [&board] {
    for (const auto& b : board->RackHeaderBounds())
      if (b.name == "FM") return b.bounds;
    return juce::Rectangle<int>();
  };
  EXPECT_EQ(rack.PreferredHeight(0), height - 624 + 1400);
  EXPECT_EQ(band().getHeight(), 56 + rack.PreferredHeight(0));
  std::vector<juce::Component*> reset;
  // Keeps the list of components whose positions Reflow resets; the rack's cards must lead it in
  // rack order.
  board->onResetPositions = [&reset](const std::vector<juce::Component*>& list) { reset = list; };
  board->SetLayoutEditing(true);
  board->Reflow("FM");
  const std::vector<juce::Component*> cards = rack.Cards();
  ASSERT_GE(reset.size(), cards.size());
  EXPECT_TRUE(std::equal(cards.begin(), cards.end(), reset.begin()));
  // Reflow clears the stored bottom and returns the rack and band to their starting heights, and
  // pinned control 78 ends with width 128.
  EXPECT_FALSE(cards[5]->getProperties().contains(layout_property::kSourceBottom));
  EXPECT_EQ(rack.PreferredHeight(0), height);
  EXPECT_EQ(band().getHeight(), 56 + height);
  EXPECT_EQ(board->Find(Id(78))->width, 128);
}

TEST(PerformanceBoardFmRackSound, TheRacksOutputSwitchesAndPresetsChangeWhatIsHeard) {
  // This test needs no preferences folder, only JUCE's GUI and a hosted processor that renders
  // sound.
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  dsp::Patch patch = host.processor->GetHostedSnapshot().session.patch;
  patch.architecture = dsp::Architecture::Fm;
  ui::ApplyFmConnection(patch, ui::FmConnection::Pair);
  dsp::SanitizePatch(patch);
  ASSERT_TRUE(host.Publish(patch));
  // Holds note 57 with the given timing arguments and returns the largest channel-0 magnitude over
  // every rendered buffer.
  const auto loudness = [&host] {
    float peak = 0.0f;
    host.HoldNote(57, 24, 8, 300, [&peak](const juce::AudioBuffer<float>& buffer) {
      peak = std::max(peak, buffer.getMagnitude(0, buffer.getNumSamples()));
    });
    return peak;
  };

  PerformanceBoard board(juce::File(), false, false, 1);
  board.SetPatch(patch);
  board.setSize(1400, 1200);
  // Both edit callbacks publish to the host, so board clicks change what the processor renders.
  board.onPatchEdit = [&host](const dsp::Patch& p) { EXPECT_TRUE(host.Publish(p)); };
  board.onComponentEdit = [&host](const dsp::Patch& p, const juce::String&) {
    EXPECT_TRUE(host.Publish(p));
  };
  const float open = loudness();
  // The Pair connection must be audible before anything is switched, or the later ratios would
  // mean nothing.
  ASSERT_GT(open, 0.01f);

  // Free routing: switching off the only heard operator silences the sound.
  synthetic::Click(Find(board, "fm-preset-5"));
  // fm-output-2 drives output index 1, as the patch check after the click shows.
  juce::Component& output = Find(board, "fm-output-2");
  ASSERT_TRUE(output.isVisible());
  synthetic::Click(output);
  EXPECT_FALSE(host.processor->GetHostedSnapshot().session.patch.fm.output[1]);
  // Under 1 percent of the first peak counts as silence, and TwoPairs must bring back more than a
  // quarter of it.
  EXPECT_LT(loudness(), open * 0.01f);

  // A preset brings two heard operators back.
  synthetic::Click(Find(board, "fm-preset-3"));
  const dsp::Patch heard = host.processor->GetHostedSnapshot().session.patch;
  EXPECT_EQ(ui::RecognizeFmConnection(heard), ui::FmConnection::TwoPairs);
  EXPECT_GT(loudness(), open * 0.25f);
}

}  // namespace
}  // namespace vantorel::desktop
