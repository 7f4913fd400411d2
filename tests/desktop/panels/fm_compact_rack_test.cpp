/*
 * Checks the compact FM rack, from its pure helpers up to the live component. The helpers cover
 * the card text (operator roles, output text), the card and row geometry, and the rack's height
 * and layout numbers together with the control-to-card mapping. A fixture then builds
 * FmCompactRack on a bare host component and records onEdit, onLayoutChanged and onControlOptions.
 * By default the fixture feeds each edit straight back through SetPatch, the way the owning board
 * would; handBack = false stops this so a test can see the rack before the owner answers.
 * Components are looked up by component ID under the host.
 */
#include "desktop/panels/fm_compact_rack.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "desktop/component_lookup.h"
#include "desktop/foundation/graph_control.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/panels/fm_rack_cards.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using ui::FmConnection;

// Converts a plain int into a control id, so that the tables can list controls by number.
dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

// Applies one connection preset to a default patch, so the operator settings stay at their
// defaults and only the routing differs.
dsp::Patch WithConnection(FmConnection connection) {
  dsp::Patch patch;
  ui::ApplyFmConnection(patch, connection);
  return patch;
}

// ---- what the cards say ---------------------------------------------------------------------

TEST(FmRackCards, OperatorCardsNameTheirRoleInTheRouting) {
  // op is 0-based, while the expected texts number operators from 1, so op 0 "Modulates 2".
  struct Case {
    FmConnection connection;
    int op;
    const char* status;
    std::string description;
  };
  // Goes through juce::String because the constant is UTF-8 text; this makes the comparison byte
  // for byte with the same std::string the description converts to.
  const std::string feedsAfter =
      juce::String::fromUTF8(fm_rack::kFeedsOutputAfterText).toStdString();
  const Case cases[] = {
      {FmConnection::Pair, 0, "MODULATOR", "Modulates 2"},
      {FmConnection::Pair, 1, "OUTPUT", "Feeds output"},
      {FmConnection::Pair, 2, "INACTIVE", "Unused in this connection preset"},
      {FmConnection::Pair, 3, "INACTIVE", "Unused in this connection preset"},
      {FmConnection::CrossConnected, 0, "MODULATOR", "Modulates 2"},
      {FmConnection::CrossConnected, 1, "OUTPUT + MOD", "Modulates 1" + feedsAfter},
      {FmConnection::FourInSeries, 2, "MODULATOR", "Modulates 4"},
      {FmConnection::FourInSeries, 3, "OUTPUT", "Feeds output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ui::kFmConnectionNames[static_cast<std::size_t>(c.connection)]) +
                 " operator " + std::to_string(c.op + 1));
    const fm_rack::OperatorRole role =
        fm_rack::ReadOperatorRole(WithConnection(c.connection), c.op);
    EXPECT_EQ(fm_rack::OperatorStatus(role).toStdString(), c.status);
    EXPECT_EQ(fm_rack::OperatorDescription(role).toStdString(), c.description);
  }
  // Heard, with no links at all; and modulating two operators at once.
  dsp::Patch patch = WithConnection(FmConnection::Pair);
  // Turning on output 4 in the Pair preset makes operator 4 an OUTPUT even though nothing links to
  // it.
  patch.fm.output[3] = true;
  EXPECT_EQ(fm_rack::OperatorStatus(fm_rack::ReadOperatorRole(patch, 3)), "OUTPUT");
  EXPECT_EQ(fm_rack::OperatorDescription(fm_rack::ReadOperatorRole(patch, 3)), "Feeds output");
  // The matrix is indexed as [4 * target + source] with 0-based operators, so 4 * 3 + 0 links
  // operator 1 into operator 4; operator 1 then targets "2 + 4", while operator 4 stays OUTPUT.
  patch.fm.matrix[4 * 3 + 0] = 0.3f;  // 1 -> 4
  EXPECT_EQ(fm_rack::ReadOperatorRole(patch, 0).targets, "2 + 4");
  EXPECT_EQ(fm_rack::OperatorStatus(fm_rack::ReadOperatorRole(patch, 3)), "OUTPUT");
}

TEST(FmRackCards, SignalViewNamesTheHeardOperators) {
  const std::string arrow = juce::String::fromUTF8(fm_rack::kToOutputSuffix).toStdString();
  // Two pairs sends operators 2 and 4 to the output; with every output off the text reads NONE.
  dsp::Patch patch = WithConnection(FmConnection::TwoPairs);
  EXPECT_EQ(fm_rack::OutputText(patch).toStdString(), "2 + 4" + arrow);
  patch.fm.output = {false, false, false, false};
  EXPECT_EQ(fm_rack::OutputText(patch).toStdString(), "NONE" + arrow);
}

TEST(FmRackCards, GeometryOfCardsMatrixAndPresetRow) {
  // Operator card: viewport below the header, content room for the scroll bar when open.
  const fm_rack::OperatorCardGeometry closed = fm_rack::LayoutOperatorCard(215, 192, false);
  EXPECT_EQ(closed.viewport, juce::Rectangle<int>(8, 56, 199, 128));
  EXPECT_EQ(closed.contentWidth, 199);
  EXPECT_EQ(closed.contentHeight, 128);
  // An open card keeps 12 pixels for the scroll bar, so its content is 187 wide instead of 199.
  const fm_rack::OperatorCardGeometry open = fm_rack::LayoutOperatorCard(215, 344, true);
  EXPECT_EQ(open.contentWidth, 187);
  EXPECT_EQ(open.contentHeight, 280);
  EXPECT_EQ(open.envelope, juce::Rectangle<int>(0, 130, 187, 146));
  // When the header and insets exceed the height (60 - 56 - 8 < 0), the viewport height clamps to
  // 0 rather than going negative; the shape card does the same at 40.
  EXPECT_EQ(fm_rack::LayoutOperatorCard(100, 60, true).viewport.getHeight(), 0);
  EXPECT_EQ(fm_rack::ShapeCardViewport(300, 40).getHeight(), 0);
  EXPECT_EQ(fm_rack::ShapeCardViewport(300, 200), juce::Rectangle<int>(10, 35, 280, 155));

  struct Cell {
    int width, from, to;
    juce::Rectangle<int> bounds;
  };
  const Cell cells[] = {{488, 0, 1, {180, 57, 96, 28}},
                        {488, 3, 2, {280, 156, 96, 28}},
                        {490, 2, 3, {381, 123, 97, 28}}};
  for (const Cell& c : cells)
    EXPECT_EQ(fm_rack::RouteCellBounds(c.width, c.from, c.to), c.bounds) << c.from << c.to;
  EXPECT_EQ(fm_rack::RouteAmountBounds(400), juce::Rectangle<int>(139, 194, 248, 25));
  // Below a certain width the amount field stops shrinking at 80 pixels; from 233 on it widens
  // again, one pixel per pixel of width.
  EXPECT_EQ(fm_rack::RouteAmountBounds(232).getWidth(), 80);  // narrow: a usable field
  EXPECT_EQ(fm_rack::RouteAmountBounds(233).getWidth(), 81);
  EXPECT_EQ(fm_rack::RouteOutputBounds(490, 3), juce::Rectangle<int>(379, 229, 100, 26));

  // Six buttons with 8-pixel gaps that end flush with the row's right edge.
  EXPECT_EQ(fm_rack::PresetButtonBounds(640, 0), juce::Rectangle<int>(0, 23, 100, 62));
  EXPECT_EQ(fm_rack::PresetButtonBounds(640, 5), juce::Rectangle<int>(540, 23, 100, 62));
  EXPECT_EQ(fm_rack::PresetButtonBounds(645, 5).getRight(), 645);

  EXPECT_EQ(fm_rack::ScalarFieldBounds(300, 75, 3, 0), juce::Rectangle<int>(4, 18, 92, 57));
  // At 301 the extra pixel goes to the last field, which is 93 wide against the 92 of the others.
  EXPECT_EQ(fm_rack::ScalarFieldBounds(301, 75, 3, 2), juce::Rectangle<int>(204, 18, 93, 57));
  // A row too narrow for its fields yields a zero-sized rectangle rather than a negative width.
  EXPECT_EQ(fm_rack::ScalarFieldBounds(21, 10, 3, 1), juce::Rectangle<int>(11, 10, 0, 0));
}

// ---- the rack's layout numbers --------------------------------------------------------------

TEST(FmRackLayoutNumbers, HeightsFollowTheOpenRowsTheMatrixAndMovedCards) {
  struct Case {
    bool upper, lower, free;
    int sourceBottom, height;
  };
  // The height is the larger of the 624 floor, the open rows' depth and a moved card's bottom,
  // plus 16; the matrix adds 278, so 624 + 16 = 640, and 640 + 278 = 918.
  const Case cases[] = {
      {false, false, false, 0, 640},    // 421 + 192 is below the 624 floor
      {false, false, true, 0, 918},     // plus the matrix' 278
      {true, true, true, 0, 1211},      // 573 + 344 + 278 + 16
      {true, false, false, 0, 781},     // 573 + 192 + 16
      {false, true, false, 0, 781},     // 421 + 344 + 16
      {false, false, false, 700, 716},  // a card moved deeper
      {true, true, false, 950, 966},    // ... deeper than the open rows
      {true, true, false, 800, 933},    // ... not as deep as them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.upper) + std::to_string(c.lower) + std::to_string(c.free) + " " +
                 std::to_string(c.sourceBottom));
    const int expected = c.height;
    EXPECT_EQ(FmRackHeight(c.upper, c.lower, c.free, c.sourceBottom), expected);
  }
}

TEST(FmRackLayoutNumbers, CardsTakeTheirColumnsAndRows) {
  // In the closed layout, the presets take the top 88 pixels and the signal view starts 20 pixels
  // lower; the operators fill a two-by-two block at 14 and 239, then come the utilities column at
  // 449 and the envelopes at 694, which end at 1014.
  const FmRackLayout closed = LayoutFmRack({14, 100, 1000, 900}, false, false);
  EXPECT_EQ(closed.presets, juce::Rectangle<int>(14, 100, 1000, 88));
  EXPECT_EQ(closed.signal, juce::Rectangle<int>(14, 208, 1000, 96));
  EXPECT_EQ(closed.operators[0], juce::Rectangle<int>(14, 316, 215, 192));
  EXPECT_EQ(closed.operators[1], juce::Rectangle<int>(239, 316, 200, 192));
  EXPECT_EQ(closed.operators[2], juce::Rectangle<int>(14, 521, 215, 192));
  EXPECT_EQ(closed.operators[3], juce::Rectangle<int>(239, 521, 200, 192));
  EXPECT_EQ(closed.utilities, juce::Rectangle<int>(449, 316, 235, 75));
  EXPECT_EQ(closed.filter, juce::Rectangle<int>(449, 400, 235, 200));
  EXPECT_EQ(closed.levelAndSends, juce::Rectangle<int>(449, 612, 235, 112));
  EXPECT_EQ(closed.ampEnvelope, juce::Rectangle<int>(694, 316, 320, 199));
  EXPECT_EQ(closed.filterEnvelope, juce::Rectangle<int>(694, 528, 320, 196));

  // Opening both envelope rows makes every operator card 344 tall and pushes the lower row down to
  // 573.
  const FmRackLayout open = LayoutFmRack({0, 0, 1000, 900}, true, true);
  EXPECT_EQ(open.operators[1].getHeight(), 344);
  EXPECT_EQ(open.operators[2], juce::Rectangle<int>(0, 573, 215, 344));

  // Fractions round to the nearest pixel, halves away from zero: 0.225 * 20 = 4.5 and
  // 0.215 * 20 = 4.3; the right column takes what the others leave.
  const FmRackLayout narrow = LayoutFmRack({0, 0, 20, 0}, false, false);
  EXPECT_EQ(narrow.operators[1].getX(), 5);
  EXPECT_EQ(narrow.operators[0].getWidth(), 4);
  // At a width of 50 the amplitude envelope, in the right column, is left with 16 pixels.
  EXPECT_EQ(LayoutFmRack({0, 0, 50, 0}, false, false).ampEnvelope.getWidth(), 16);
}

TEST(FmRackLayoutNumbers, EveryControlFindsItsCard) {
  struct Case {
    int first, last;
    FmRackCard card;
  };
  // Controls outside every listed range, such as 17, 58 to 73 or 131 to 133, belong to no card, so
  // lookups for them have nothing to find.
  const Case cases[] = {
      {18, 24, FmRackCard::Operator1},
      {25, 31, FmRackCard::Operator2},
      {32, 38, FmRackCard::Operator3},
      {39, 45, FmRackCard::Operator4},
      {46, 57, FmRackCard::FreeRouting},
      {74, 74, FmRackCard::Utilities},
      {78, 78, FmRackCard::Utilities},
      {189, 189, FmRackCard::Utilities},
      {130, 130, FmRackCard::LevelAndSends},
      {134, 134, FmRackCard::LevelAndSends},
      {96, 99, FmRackCard::AmpEnvelope},
      {100, 101, FmRackCard::Filter},
      {102, 106, FmRackCard::FilterEnvelope},
      {17, 17, FmRackCard::None},
      {58, 73, FmRackCard::None},
      {198, 201, FmRackCard::None},
      {131, 133, FmRackCard::None},
      {188, 188, FmRackCard::None},
  };
  for (const Case& c : cases)
    for (int id = c.first; id <= c.last; ++id) EXPECT_EQ(FmRackCardFor(Id(id)), c.card) << id;
}

// ---- the rack on a host ---------------------------------------------------------------------

class FmCompactRackTest : public ::testing::Test {
 protected:
  // The rack is built on the host, and this 1400 by 1600 host gives the cards enough room to lay
  // out.
  FmCompactRackTest() {
    host.setSize(1400, 1600);
    rack.onEdit = [this](const dsp::Patch& patch, const juce::String& label) {
      edits.push_back({patch, label});
      // The board publishes the edit, and it comes straight back down.
      if (handBack) rack.SetPatch(patch);
    };
    rack.onLayoutChanged = [this] { ++layoutChanges; };
    rack.onControlOptions = [this](dsp::ControlId id, juce::Component* c) {
      options.push_back({id, c});
    };
  }

  // Loads the patch before showing the rack and laying it out. Resetting the counter last means
  // tests count only the layout changes caused by their own actions.
  void Show(const dsp::Patch& patch) {
    rack.SetPatch(patch);
    rack.SetVisible(true);
    rack.BuildLayout({14, 44, 1200, 1200}, false);
    layoutChanges = 0;
  }

  // Throws on a missing ID so the test fails with the ID named instead of dereferencing null; the
  // reference dynamic_cast throws std::bad_cast on a wrong type.
  template <typename T = juce::Component>
  T& Find(const juce::String& id) {
    juce::Component* found = lookup::FindById(host, id);
    if (found == nullptr) throw std::runtime_error("no component " + id.toStdString());
    return dynamic_cast<T&>(*found);
  }

  struct Edit {
    dsp::Patch patch;
    juce::String label;
  };

  juce::ScopedJuceInitialiser_GUI gui;
  juce::Component host;
  // Declared after host, so the host exists when the rack attaches its parts and is destroyed
  // after the rack.
  FmCompactRack rack{host};
  std::vector<Edit> edits;
  std::vector<std::pair<dsp::ControlId, juce::Component*>> options;
  int layoutChanges = 0;
  bool handBack = true;
};

// The host gets twelve children in a fixed order, all hidden. Cards() returns nine of them and
// leaves out the connections, signal-flow and free-routing components.
TEST_F(FmCompactRackTest, StartsHiddenWithItsPartsOnTheHostInOrder) {
  const std::vector<juce::String> expected = {"rack-component-fm-operator-1",
                                              "rack-component-fm-operator-2",
                                              "rack-component-fm-operator-3",
                                              "rack-component-fm-operator-4",
                                              "rack-component-fm-amp-envelope",
                                              "rack-component-fm-filter",
                                              "rack-component-fm-filter-envelope",
                                              "rack-component-fm-level-and-sends",
                                              "fm-connections",
                                              "fm-signal-flow",
                                              "fm-free-routing",
                                              "fm-source-utilities"};
  ASSERT_EQ(host.getNumChildComponents(), static_cast<int>(expected.size()));
  for (int i = 0; i < host.getNumChildComponents(); ++i) {
    EXPECT_EQ(host.getChildComponent(i)->getComponentID(), expected[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(host.getChildComponent(i)->isVisible());
  }
  // A default patch matches no preset, so the rack reads its connection as Free.
  EXPECT_EQ(rack.Connection(), FmConnection::Free);
  const std::vector<juce::Component*> cards = rack.Cards();
  ASSERT_EQ(cards.size(), 9u);
  EXPECT_EQ(cards[4]->getComponentID(), "rack-component-fm-amp-envelope");
  EXPECT_EQ(cards[8]->getComponentID(), "fm-source-utilities");
  for (juce::Component* card : cards)
    EXPECT_EQ(card->getProperties()[layout_property::kCompositionGroup].toString(), "fm-compact");
  EXPECT_EQ(static_cast<int>(cards[7]->getProperties()[layout_property::kMinHeight]), 112);
  EXPECT_EQ(static_cast<int>(cards[8]->getProperties()[layout_property::kMinHeight]), 72);
  EXPECT_TRUE(static_cast<bool>(
      Find("fm-free-routing").getProperties()[layout_property::kCompositionFooter]));
}

// A recognised Pair lights preset 0, keeps the matrix hidden and leaves the rack at its 640 floor.
TEST_F(FmCompactRackTest, RecognisedPresetsLightTheirButtonAndHideTheMatrix) {
  Show(WithConnection(FmConnection::Pair));
  EXPECT_EQ(rack.Connection(), FmConnection::Pair);
  EXPECT_TRUE(Find<juce::Button>("fm-preset-0").getToggleState());
  EXPECT_FALSE(Find<juce::Button>("fm-preset-5").getToggleState());
  EXPECT_FALSE(Find("fm-free-routing").isVisible());
  EXPECT_EQ(rack.PreferredHeight(1200), 640);

  // An extra link: the routing is free, the matrix shows, and the layout is told once.
  dsp::Patch extra = WithConnection(FmConnection::Pair);
  // Adds a link from operator 4 into operator 3 (4 * 2 + 3), which no preset has, so the rack
  // switches to Free, shows the matrix and grows to 918.
  extra.fm.matrix[4 * 2 + 3] = 0.2f;  // 4 -> 3
  rack.SetPatch(extra);
  EXPECT_EQ(rack.Connection(), FmConnection::Free);
  EXPECT_TRUE(Find<juce::Button>("fm-preset-5").getToggleState());
  EXPECT_TRUE(Find("fm-free-routing").isVisible());
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_EQ(rack.PreferredHeight(1200), 918);
  // Setting the same patch again changes no layout, so onLayoutChanged fires only when the matrix
  // actually appears or disappears.
  rack.SetPatch(extra);
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_TRUE(edits.empty());

  // Hidden racks never show their matrix.
  rack.SetVisible(false);
  EXPECT_FALSE(Find("fm-free-routing").isVisible());
  rack.SetPatch(extra);
  EXPECT_FALSE(Find("fm-free-routing").isVisible());
}

// The edit carries an undo label naming the preset, rewrites only the routing and keeps operator
// 3's ratio of 3.5.
TEST_F(FmCompactRackTest, ClickingAPresetEditsThroughTheOwnerWithItsUndoLabel) {
  dsp::Patch patch = WithConnection(FmConnection::Pair);
  patch.fm.op[2].ratio = 3.5f;
  Show(patch);
  synthetic::Click(Find("fm-preset-3"));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].label, "FM connections: Two pairs");
  EXPECT_EQ(ui::RecognizeFmConnection(edits[0].patch), FmConnection::TwoPairs);
  EXPECT_EQ(edits[0].patch.fm.op, patch.fm.op);  // ratios and levels stay
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_EQ(rack.Connection(), FmConnection::TwoPairs);
  EXPECT_TRUE(Find<juce::Button>("fm-preset-3").getToggleState());
  EXPECT_FALSE(Find<juce::Button>("fm-preset-0").getToggleState());
}

TEST_F(FmCompactRackTest, ChoosingFreeKeepsTheMatrixUntilAnotherPresetIsChosen) {
  Show(WithConnection(FmConnection::Pair));
  // Choosing Free only shows the matrix; it writes no edit, and later patches that match Pair
  // still read as Free.
  synthetic::Click(Find("fm-preset-5"));
  EXPECT_TRUE(edits.empty());  // Free writes nothing
  EXPECT_EQ(layoutChanges, 1);
  rack.SetPatch(WithConnection(FmConnection::Pair));
  EXPECT_EQ(rack.Connection(), FmConnection::Free);
  EXPECT_TRUE(Find<juce::Button>("fm-preset-5").getToggleState());
  EXPECT_TRUE(Find("fm-free-routing").isVisible());

  // Choosing a named preset ends the sticky Free mode. After that, recognition decides again, so
  // Pair plus an extra output reads as Free.
  synthetic::Click(Find("fm-preset-0"));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].label, "FM connections: Pair");
  EXPECT_EQ(rack.Connection(), FmConnection::Pair);
  EXPECT_FALSE(Find("fm-free-routing").isVisible());
  dsp::Patch free = WithConnection(FmConnection::Pair);
  free.fm.output[0] = true;
  rack.SetPatch(free);
  EXPECT_EQ(rack.Connection(), FmConnection::Free);  // recognition again
}

TEST_F(FmCompactRackTest, EnvelopeButtonsGrowTheRowsAndTheRack) {
  Show(WithConnection(FmConnection::Pair));
  EXPECT_EQ(rack.PreferredHeight(0), 640);
  // Opening operator 3's envelope deepens only the lower row: 421 + 344 + 16 = 781, while the
  // upper cards stay 192 tall.
  synthetic::Click(Find("fm-op-envelope-3"));
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_EQ(rack.PreferredHeight(0), 421 + 344 + 16);
  rack.BuildLayout({0, 0, 1000, 1000}, false);
  EXPECT_EQ(rack.CardFor(Id(18))->getHeight(), 192);  // the upper row stays
  EXPECT_EQ(rack.CardFor(Id(32))->getHeight(), 344);
  EXPECT_TRUE(Find<juce::Button>("fm-op-envelope-3").getButtonText().endsWith("-"));
  for (const char* id : {"fm-op-envelope-1", "fm-op-envelope-2", "fm-op-envelope-4"})
    synthetic::Click(Find(id));
  // With every envelope open and Free chosen, the rack is 1211 tall.
  synthetic::Click(Find("fm-preset-5"));
  EXPECT_EQ(rack.PreferredHeight(0), 1211);
  rack.BuildLayout({0, 100, 1000, 1211}, false);
  // The matrix sits below the deepest card.
  EXPECT_EQ(Find("fm-free-routing").getBounds(),
            juce::Rectangle<int>(0, 100 + 917 + 14, 1000, 264));
  EXPECT_TRUE(edits.empty());
}

TEST_F(FmCompactRackTest, LayoutTagsCardsAndHonoursMovedOnes) {
  Show(WithConnection(FmConnection::Pair));
  rack.BuildLayout({14, 44, 1000, 700}, false);
  juce::Component& amp = *rack.CardFor(Id(96));
  // Layout tags each card with the rack's top (44) and with its default bounds as text: the
  // amplitude card's 260 is 44 plus the 216 offset seen in the closed layout.
  EXPECT_EQ(static_cast<int>(amp.getProperties()[layout_property::kSourceOriginY]), 44);
  EXPECT_EQ(amp.getProperties()[layout_property::kCompositionDefault].toString(),
            "694 260 320 199");
  // A moved bottom of 800.2 rounds up to 801, so the rack needs 801 + 16, and the matrix goes 14
  // pixels below it.
  amp.getProperties().set(layout_property::kSourceBottom, 800.2);
  EXPECT_EQ(rack.PreferredHeight(0), 801 + 16);
  synthetic::Click(Find("fm-preset-5"));
  rack.BuildLayout({14, 44, 1000, 700}, false);
  EXPECT_EQ(Find("fm-free-routing").getY(), 44 + 801 + 14);
}

TEST_F(FmCompactRackTest, UnreadableMovedBottomsAreIgnoredAndHugeOnesHeld) {
  Show(WithConnection(FmConnection::Pair));
  juce::Component& filter = *rack.CardFor(Id(100));
  // NaN and infinite moved bottoms are ignored, so both the height and the layout behave as if the
  // card had not moved.
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    filter.getProperties().set(layout_property::kSourceBottom, bad);
    EXPECT_EQ(rack.PreferredHeight(0), 640);
    rack.BuildLayout({0, 0, 1000, 700}, false);
  }
  // A huge finite bottom still raises the height, but it is capped somewhere below two million
  // pixels.
  filter.getProperties().set(layout_property::kSourceBottom, 1.0e12);
  EXPECT_GT(rack.PreferredHeight(0), 640);
  EXPECT_LT(rack.PreferredHeight(0), 2000000);
}

TEST_F(FmCompactRackTest, LookupsFindTheViewsThatEditEachControl) {
  Show(WithConnection(FmConnection::Pair));
  // Level sits on two cards; the utilities card answers for it.
  juce::Component* level = rack.ControlView(Id(74));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->getParentComponent(), rack.CardFor(Id(74)));
  EXPECT_EQ(rack.CardFor(Id(74))->getComponentID(), "fm-source-utilities");
  juce::Component* second = lookup::FindById(*rack.CardFor(Id(130)), "musical-value-74");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(level, second);
  EXPECT_EQ(rack.ControlView(Id(200)), &Find("fm-output-3"));
  EXPECT_EQ(rack.CardFor(Id(46)), &Find("fm-free-routing"));
  EXPECT_EQ(rack.CardFor(Id(198)), nullptr);
  // The amount field answers only for the control of the selected cell: here 49 has it and 50 has
  // no view.
  EXPECT_EQ(rack.ControlView(Id(49)), &Find("fm-route-amount"));  // the selected cell's field
  EXPECT_EQ(rack.ControlView(Id(50)), nullptr);
  EXPECT_EQ(rack.ControlView(Id(0)), nullptr);
  // Every operator control from 18 to 45 has a view tagged with its own id, sitting inside its
  // card and owned by the rack.
  for (int id = 18; id <= 45; ++id) {
    juce::Component* view = rack.ControlView(Id(id));
    ASSERT_NE(view, nullptr) << id;
    // Live modulation marks find a control's view by this tag.
    EXPECT_EQ(static_cast<int>(view->getProperties()[layout_property::kControl]), id);
    EXPECT_TRUE(rack.CardFor(Id(id))->isParentOf(view)) << id;
    EXPECT_TRUE(rack.Owns(*view)) << id;
  }
  for (int id : {96, 100, 101, 105, 106, 130, 134, 78, 189})
    EXPECT_TRUE(rack.CardFor(Id(id))->isParentOf(rack.ControlView(Id(id)))) << id;
  // Owns is false for the host and for the connections component, even though the rack created the
  // latter.
  EXPECT_FALSE(rack.Owns(host));
  EXPECT_FALSE(rack.Owns(Find("fm-connections")));
}

TEST_F(FmCompactRackTest, CellsBindTheAmountFieldAndOutputsEditThePatch) {
  Show(WithConnection(FmConnection::Pair));
  synthetic::Click(Find("fm-preset-5"));
  struct Case {
    const char* cell;
    int control;
  };
  // Each cell click rebinds the single amount field to that cell's control and lights only that
  // cell; choosing a cell writes no edit.
  for (const Case c :
       {Case{"fm-route-4-3", 54}, Case{"fm-route-1-4", 55}, Case{"fm-route-2-1", 46}}) {
    synthetic::Click(Find(c.cell));
    EXPECT_EQ(Find<musical::ValueField>("fm-route-amount").controlId, Id(c.control)) << c.cell;
    EXPECT_EQ(static_cast<int>(Find("fm-route-amount").getProperties()[layout_property::kControl]),
              c.control);
    EXPECT_TRUE(Find<juce::Button>(c.cell).getToggleState());
  }
  EXPECT_FALSE(Find<juce::Button>("fm-route-4-3").getToggleState());
  EXPECT_EQ(rack.ControlView(Id(46)), &Find("fm-route-amount"));
  EXPECT_TRUE(edits.empty());  // choosing a cell writes nothing

  // The cell of the Pair link is tinted, an empty one is not.
  const auto tint = [this](const char* id) {
    return Find<juce::Button>(id).findColour(juce::TextButton::buttonColourId);
  };
  // The cell of the existing Pair link is tinted differently from an empty cell and shows "1".
  EXPECT_NE(tint("fm-route-1-2"), tint("fm-route-3-4"));
  EXPECT_EQ(Find<juce::Button>("fm-route-1-2").getButtonText(), "1");

  // The output toggle for operator 3 maps to output[2] and edits with an empty label; its state
  // follows the handed-back patch.
  auto& toggle = Find<juce::ToggleButton>("fm-output-3");
  EXPECT_FALSE(toggle.getToggleState());
  synthetic::Click(toggle);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].label, "");
  EXPECT_TRUE(edits[0].patch.fm.output[2]);
  EXPECT_TRUE(toggle.getToggleState());
}

TEST_F(FmCompactRackTest, KnobDragsEditThroughTheOwnerAndOptionsAskIt) {
  // With hand-back off, the rack keeps showing its loaded patch, so the test can tell what the
  // rack emits from what it shows.
  handBack = false;
  Show(WithConnection(FmConnection::Pair));
  auto& ratio = dynamic_cast<musical::ValueField&>(*rack.ControlView(Id(25)));
  ASSERT_GT(ratio.getWidth(), 0);
  const float before = dsp::ReadControl(WithConnection(FmConnection::Pair), Id(25));
  // Dragging operator 2's ratio field emits edits with a higher ratio and an empty label, while
  // the card's own patch still holds the old ratio.
  test::DragSlider(ratio, 6, 8);
  ASSERT_FALSE(edits.empty());
  EXPECT_GT(dsp::ReadControl(edits.back().patch, Id(25)), before);
  EXPECT_TRUE(edits.back().label.isEmpty());
  // The rack keeps showing its own patch until the owner hands the edit back.
  EXPECT_EQ(
      dsp::ReadControl(dynamic_cast<fm_rack::OperatorCard&>(*rack.CardFor(Id(25))).patch, Id(25)),
      before);

  // A right press on the control 78 field asks the owner for its options and passes both the id
  // and the pressed component.
  auto& drive = *rack.ControlView(Id(78));
  drive.mouseDown(synthetic::MouseAt(drive, drive.getLocalBounds().getCentre().toFloat(),
                                     juce::ModifierKeys::rightButtonModifier));
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].first, Id(78));
  EXPECT_EQ(options[0].second, &drive);
}

TEST_F(FmCompactRackTest, WhileArrangingCardsTakeNoClicks) {
  Show(WithConnection(FmConnection::Pair));
  const auto takes = [](juce::Component& c) {
    bool self = false, children = false;
    c.getInterceptsMouseClicks(self, children);
    return std::pair{self, children};
  };
  // While cards are being arranged, every card and the matrix ignore clicks, so a drag cannot also
  // edit a control.
  rack.BuildLayout({0, 0, 1000, 700}, true);
  for (juce::Component* card : rack.Cards()) EXPECT_EQ(takes(*card), std::pair(false, false));
  EXPECT_EQ(takes(Find("fm-free-routing")), std::pair(false, false));
  rack.BuildLayout({0, 0, 1000, 700}, false);
  // Outside arranging, operator cards pass clicks to their children only, while the utilities card
  // and the matrix take clicks both themselves and in their children.
  EXPECT_EQ(takes(*rack.CardFor(Id(18))), std::pair(false, true));
  EXPECT_EQ(takes(*rack.CardFor(Id(74))), std::pair(true, true));
  EXPECT_EQ(takes(Find("fm-free-routing")), std::pair(true, true));
}

TEST_F(FmCompactRackTest, NeverReportsAnEditForANewPatch) {
  Show(dsp::Patch{});
  // Loads every preset, each with a changed ratio for operator 2 and an extra link from operator 2
  // into operator 4, and expects SetPatch never to emit an edit or an options request.
  for (std::size_t k = 0; k < ui::kFmConnectionCount; ++k) {
    dsp::Patch patch = WithConnection(static_cast<FmConnection>(k));
    patch.fm.op[1].ratio = 7.0f;
    patch.fm.matrix[4 * 3 + 1] = 0.6f;
    dsp::SanitizePatch(patch);
    rack.SetPatch(patch);
  }
  EXPECT_TRUE(edits.empty());
  EXPECT_TRUE(options.empty());
}

}  // namespace
}  // namespace vantorel::desktop
