/*
 * Checks the engine routing deck, an editor whose source, target, destination, adapter and
 * smoothing fields load from a selected route slot. Edits leave the deck only through callbacks:
 * onAddRoute or onUpdateRoute from the commit button, onRemoveRoute, onClearRoutes, and
 * onPanelPatch from the lock. The deck keeps a copy of the patch from SetPatch and never changes
 * its routes itself. A scrollable list of enabled routes selects a slot, or starts a new route
 * when clicked below its last row. Pure helpers describe each row and lay out the deck.
 */
#include "desktop/panels/routing_deck.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/synthetic_events.h"

namespace vantorel::desktop {
namespace {

using Source = dsp::EngineSignalSource;
using Target = dsp::EngineRouteTarget;
using Adapter = dsp::EngineRouteAdapter;

// Builds an enabled route with the given fields. Bias is always 0.25, away from the editor's
// starting 0, so a round trip that drops the bias shows up.
dsp::EngineRoute Route(Source source, Target target, int control, Adapter adapter, float amount,
                       float slew = 0.02f, std::uint8_t division = 0) {
  dsp::EngineRoute route;
  route.enabled = true;
  route.source = source;
  route.target = target;
  route.control = dsp::ControlId{static_cast<std::uint16_t>(control)};
  route.adapter = adapter;
  route.amount = amount;
  route.bias = 0.25f;
  route.slew = slew;
  route.slew_division = division;
  return route;
}

class RoutingDeckTest : public ::testing::Test {
 protected:
  // Every test starts from a 600x500 deck unless it resizes it.
  RoutingDeckTest() { deck.setSize(600, 500); }
  // Sends a wheel move at a point inside the deck. A negative delta scrolls the list down a row
  // and a positive one scrolls it back up.
  void Wheel(float delta) {
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = delta;
    deck.mouseWheelMove(synthetic::MouseAt(deck, {100.0f, 300.0f}), wheel);
  }
  // Presses and releases 20 pixels in and 10 pixels down into the given visible row, counted from
  // the list's top.
  void ClickList(int row) {
    const auto list = deck.ListArea();
    const auto at = juce::Point<float>(float(list.getX() + 20),
                                       float(list.getY() + row * kRoutingRowHeight + 10));
    const auto event = synthetic::MouseAt(deck, at);
    deck.mouseDown(event);
    deck.mouseUp(event);
  }

  juce::ScopedJuceInitialiser_GUI gui;
  RoutingDeck deck;
};

TEST_F(RoutingDeckTest, RoutesTravelToTheEditorAndBackUnchanged) {
  const dsp::EngineRoute routes[] = {
      Route(Source::AmpEnvelope, Target::Control, 9, Adapter::Auto, 0.5f),
      Route(Source::FmAudio, Target::FilterBus, 9, Adapter::Direct, -1.25f),
      Route(Source::WavetableAudio, Target::MasterAudio, 9, Adapter::Rectify, 2.0f, 0.3f),
      Route(Source::Velocity, Target::Control, 40, Adapter::SampleHold, -0.5f, 0.1f, 7),
      Route(Source::SubtractiveAudio, Target::Control, 12, Adapter::EnvelopeFollower, 0.001f),
  };
  dsp::Patch patch;
  // Routes go into even slots 0 to 8, so odd slots stay disabled and slot numbers differ from list
  // positions.
  for (std::size_t k = 0; k < std::size(routes); ++k) patch.route.engine[2 * k] = routes[k];
  deck.SetPatch(patch);
  std::vector<std::pair<std::size_t, dsp::EngineRoute>> updates;
  deck.onUpdateRoute = [&updates](std::size_t slot, const dsp::EngineRoute& r) {
    updates.push_back({slot, r});
  };
  for (std::size_t k = 0; k < std::size(routes); ++k) {
    SCOPED_TRACE(k);
    deck.SelectRoute(2 * k);
    // An existing slot turns the commit button into UPDATE and enables remove.
    EXPECT_EQ(deck.commit.getButtonText(), "UPDATE");
    EXPECT_TRUE(deck.remove.isEnabled());
    // Committing with untouched fields must hand back exactly the route that was loaded.
    synthetic::Click(deck.commit);
    ASSERT_EQ(updates.size(), k + 1);
    EXPECT_EQ(updates.back().first, 2 * k);
    EXPECT_EQ(updates.back().second, routes[k]);  // the carried float too
  }
  deck.SelectRoute(0);
  // Reselecting slot 0 reloads its source into the editor.
  EXPECT_EQ(deck.source.getText(), "AMP ENVELOPE");
  deck.SelectRoute(1);  // inactive: ignored
  // Selecting slot 12 also leaves the selection on slot 0.
  deck.SelectRoute(12);
  EXPECT_EQ(deck.SelectedSlot(), 0u);
}

TEST_F(RoutingDeckTest, ANewRouteStartsFromTheEditorsValues) {
  std::vector<dsp::EngineRoute> added;
  deck.onAddRoute = [&added](const dsp::EngineRoute& r) { added.push_back(r); };
  // With no routes at all, the commit button reads PATCH and remove is disabled.
  deck.SetPatch({});
  EXPECT_EQ(deck.commit.getButtonText(), "PATCH");
  EXPECT_FALSE(deck.remove.isEnabled());
  // The new route carries the editor's starting values: wavetable audio into the filter bus,
  // amount 0.55, slew 0.012 and bias 0.
  synthetic::Click(deck.commit);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].enabled);
  EXPECT_EQ(added[0].source, Source::WavetableAudio);
  EXPECT_EQ(added[0].target, Target::FilterBus);
  EXPECT_EQ(added[0].control, dsp::ControlId{9});
  EXPECT_EQ(added[0].adapter, Adapter::Auto);
  EXPECT_FLOAT_EQ(added[0].amount, 0.55f);
  EXPECT_FLOAT_EQ(added[0].slew, 0.012f);
  EXPECT_EQ(added[0].bias, 0.0f);
  // The destination still shows CUTOFF for control 9 while the target is the filter bus.
  EXPECT_EQ(deck.destination.getText(), "CUTOFF");
}

TEST_F(RoutingDeckTest, OnlyAudioFeedsTheBuses) {
  // The starting target is the filter bus, and there the destination field is hidden.
  EXPECT_EQ(deck.target.getText(), "FILTER BUS");
  EXPECT_FALSE(deck.destination.isVisible());
  // Combo box ids are the enum value plus one. Choosing note pitch moves the target to CONTROL and
  // shows both the destination and the details toggle.
  deck.source.setSelectedId(static_cast<int>(Source::NotePitch) + 1, juce::sendNotificationSync);
  EXPECT_EQ(deck.target.getText(), "CONTROL");
  EXPECT_TRUE(deck.destination.isVisible());
  EXPECT_TRUE(deck.details.isVisible());
  EXPECT_FALSE(deck.adapter.isVisible());
  // The toggle opens the adapter and smoothing fields and marks its caption with a trailing minus.
  synthetic::Click(deck.details);
  EXPECT_EQ(deck.details.getButtonText(), "ADAPTER / SMOOTHING  -");
  EXPECT_TRUE(deck.adapter.isVisible());
  EXPECT_GT(deck.smoothing.getWidth(), 0);
  // Hidden values still count.
  deck.adapter.setSelectedId(4, juce::dontSendNotification);
  synthetic::Click(deck.details);
  EXPECT_FALSE(deck.adapter.isVisible());
  // Combo id 4 becomes Rectify in the route even after the field is hidden again.
  EXPECT_EQ(deck.SelectedRoute().adapter, Adapter::Rectify);
}

TEST_F(RoutingDeckTest, TempoSmoothingReachesThePatchOnlyOnCommit) {
  dsp::Patch patch;
  // Slot 3 carries tempo division 5, and while a division is chosen the smoothing slider is
  // disabled.
  patch.route.engine[3] = Route(Source::Pressure, Target::Control, 9, Adapter::Auto, 1.0f, 0.1f, 5);
  deck.SetPatch(patch);
  int updates = 0;
  deck.onUpdateRoute = [&updates](std::size_t, const dsp::EngineRoute&) { ++updates; };
  deck.SelectRoute(3);
  EXPECT_FALSE(deck.smoothing.isEnabled());
  EXPECT_NE(deck.tempo.getButtonText(), "FREE");
  // Choosing 100 switches the tempo button to FREE and re-enables smoothing.
  deck.ChooseTempo(100);
  EXPECT_TRUE(deck.smoothing.isEnabled());
  EXPECT_EQ(deck.tempo.getButtonText(), "FREE");
  deck.ChooseTempo(0);    // dismissed menu
  deck.ChooseTempo(134);  // past the divisions
  // Neither ignored result brings a division back, so the editor's route keeps division 0.
  EXPECT_EQ(deck.SelectedRoute().slew_division, 0);
  // Tempo choices stay in the editor: no update is sent, and the deck's patch copy still holds
  // division 5.
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(deck.PatchCopy().route.engine[3].slew_division, 5);
}

TEST_F(RoutingDeckTest, TheListScrollsAndClicksSelectOrStartANewRoute) {
  deck.setSize(600, 317);  // a list of 150 pixels: three rows
  ASSERT_EQ(deck.ListArea().getHeight(), 150);
  dsp::Patch patch;
  // Seven enabled routes sit in slots 0, 2, 3, 5, 6, 8 and 11, more than the three rows shown.
  for (std::size_t slot : {0, 2, 3, 5, 6, 8, 11})
    patch.route.engine[slot] = Route(Source::Velocity, Target::Control, 9, Adapter::Auto, 0.5f);
  deck.SetPatch(patch);
  // With seven rows and three visible, scrolling stops at 4 however many wheel steps go down.
  for (int k = 0; k < 10; ++k) Wheel(-1.0f);
  EXPECT_EQ(deck.ScrollRows(), 4);
  Wheel(1.0f);
  EXPECT_EQ(deck.ScrollRows(), 3);
  ClickList(1);  // the fifth active route
  // At scroll 3, visible row 1 is list position 4, the fifth active route, which lives in slot 6.
  EXPECT_EQ(deck.SelectedSlot(), 6u);
  // Scrolling back up stops at 0.
  for (int k = 0; k < 10; ++k) Wheel(1.0f);
  EXPECT_EQ(deck.ScrollRows(), 0);

  // A click below the last row starts a new route from the editor's values.
  deck.setSize(600, 600);
  // Now a single route sits in slot 4 in a tall deck, so row 3 is empty list space.
  patch = {};
  patch.route.engine[4] = Route(Source::Timbre, Target::Control, 9, Adapter::Auto, 0.5f);
  deck.SetPatch(patch);
  deck.SelectRoute(4);
  // The new route keeps the fields of the route selected before, here its TIMBRE source, rather
  // than resetting them.
  ClickList(3);
  EXPECT_EQ(deck.SelectedSlot(), kNewRouteSlot);
  EXPECT_EQ(deck.commit.getButtonText(), "PATCH");
  EXPECT_FALSE(deck.remove.isEnabled());
  EXPECT_EQ(deck.source.getText(), "TIMBRE");

  // A selected route removed elsewhere turns the commit back into PATCH.
  deck.SelectRoute(4);
  // The selected route is disabled in the patch from outside, and SetPatch drops the selection
  // back to a new route.
  patch.route.engine[4].enabled = false;
  deck.SetPatch(patch);
  EXPECT_EQ(deck.commit.getButtonText(), "PATCH");
  // With no rows left, even row 0 lies below the last row and starts a new route.
  ClickList(0);
  EXPECT_EQ(deck.SelectedSlot(), kNewRouteSlot);
}

TEST_F(RoutingDeckTest, RemoveAndClearAskTheOwner) {
  dsp::Patch patch;
  patch.route.engine[7] = Route(Source::FmAudio, Target::MasterAudio, 9, Adapter::Auto, 0.5f);
  deck.SetPatch(patch);
  std::vector<std::size_t> removed;
  int cleared = 0;
  deck.onRemoveRoute = [&removed](std::size_t slot) { removed.push_back(slot); };
  deck.onClearRoutes = [&cleared] { ++cleared; };
  synthetic::Click(deck.remove);  // nothing selected
  deck.SelectRoute(7);
  // With slot 7 selected, remove asks the owner for slot 7, and clear asks the owner once.
  synthetic::Click(deck.remove);
  synthetic::Click(deck.clear);
  EXPECT_EQ(removed, std::vector<std::size_t>{7});
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(deck.PatchCopy().route.engine[7].enabled);  // the deck never writes its patch
}

TEST_F(RoutingDeckTest, ItsLockProtectsTheEngineRoutesPanel) {
  // The lock flag for the routes panel sits at this index of lock.panel.
  const auto index = static_cast<std::size_t>(dsp::RandomPanel::Routes);
  deck.SetPatch(dsp::Patch{});
  EXPECT_EQ(deck.actions.getComponentID(), "routing-actions");
  // The action buttons sit where the layout helper puts them for this size and these visible
  // fields.
  EXPECT_EQ(
      deck.actions.getBounds(),
      LayoutRoutingDeck(600, 500, deck.destination.isVisible(), deck.adapter.isVisible()).actions);
  std::vector<dsp::Patch> handed;
  deck.onPanelPatch = [&handed](const dsp::Patch& p) { handed.push_back(p); };
  // LockButton is exposed read-only, so the cast is needed to click it.
  synthetic::Click(const_cast<juce::TextButton&>(deck.actions.LockButton()));
  ASSERT_EQ(handed.size(), 1u);
  // The one patch handed on is the deck's patch with the routes panel locked.
  EXPECT_TRUE(handed[0].lock.panel[index]);
  // The deck shows the locked patch right away, even before the owner answers.
  EXPECT_TRUE(deck.PatchCopy().lock.panel[index]);
  // Once locked, the button shows the locked caption and the dice button is disabled.
  EXPECT_EQ(deck.actions.LockButton().getButtonText(), panel_actions_text::kLocked);
  EXPECT_FALSE(deck.actions.DiceButton().isEnabled());
}

TEST(RoutingDeckRows, DescribeRoutes) {
  struct Case {
    dsp::EngineRoute route;
    const char* first;
    const char* amount;
  };
  const Case cases[] = {
      {Route(Source::FmAudio, Target::Control, 9, Adapter::Auto, -0.5f), "FM AUDIO  >  CUTOFF",
       "-0.50"},
      {Route(Source::Velocity, Target::Control, 226, Adapter::Auto, 1.0f), "VELOCITY  >  CONTROL",
       "1.00"},
      {Route(Source::SubtractiveAudio, Target::MasterAudio, 9, Adapter::Auto, 2.0f),
       "SUBTRACTIVE AUDIO  >  MASTER AUDIO", "2.00"},
  };
  for (const Case& c : cases) {
    const RoutingRowText text = DescribeEngineRoute(c.route);
    EXPECT_EQ(text.first, c.first);
    EXPECT_EQ(text.amount, c.amount);
  }
  // With the Auto adapter the second text depends on the target: [ENVELOPE FOLLOWER] into a
  // control, DIRECT into the filter bus.
  EXPECT_EQ(
      DescribeEngineRoute(Route(Source::FmAudio, Target::Control, 9, Adapter::Auto, 1.0f)).second,
      "[ENVELOPE FOLLOWER]");
  EXPECT_EQ(
      DescribeEngineRoute(Route(Source::FmAudio, Target::FilterBus, 9, Adapter::Auto, 1.0f)).second,
      "DIRECT");
}

TEST(RoutingDeckLayoutRules, EveryPartStaysInsideTheDeck) {
  // Sweeps widths and heights up from 0 in steps of 61 and 53, with the destination shown and the
  // adapter both shown and hidden. Every non-empty part must stay inside the deck.
  for (int w = 0; w <= 2400; w += 61)
    for (int h = 0; h <= 1600; h += 53)
      for (const bool adapter : {false, true}) {
        const RoutingDeckLayout box = LayoutRoutingDeck(w, h, true, adapter);
        const juce::Rectangle<int> deck(0, 0, w, h);
        for (const auto& r :
             {box.source, box.target, box.destination, box.amount, box.adapter, box.smoothing,
              box.tempo, box.details, box.commit, box.remove, box.clear, box.list})
          if (!r.isEmpty()) {
            EXPECT_TRUE(deck.contains(r)) << w << "x" << h;
          }
      }
  const RoutingDeckLayout box = LayoutRoutingDeck(600, 500, true, false);
  // At 600x500 the field block is 100 tall, the list starts at 156 just below it, and the clear
  // button ends at x 588. Showing the adapter row grows the block to 134.
  EXPECT_EQ(box.block.getHeight(), 100);
  EXPECT_EQ(box.list.getY(), 8 + 45 + 100 + 3);
  EXPECT_EQ(box.clear.getRight(), 11 + 578 - 1);
  EXPECT_EQ(LayoutRoutingDeck(600, 500, true, true).block.getHeight(), 134);
}

// The details button's caption is read whole, open or closed, from the deck's smallest size in
// the gallery to its widest: every letter drawn, none cut off or outside the button.
TEST(RoutingDeckDetails, TheCaptionFitsTheButtonAtEverySize) {
  juce::ScopedJuceInitialiser_GUI gui;
  RoutingDeck deck;
  // Id 1 selects the CONTROL target, which shows the details button.
  deck.target.setSelectedId(1, juce::sendNotificationSync);  // CONTROL shows the button
  for (const bool open : {false, true}) {
    // onClick is called only when the state differs, so the first pass runs closed and the second
    // open.
    if (deck.details.getToggleState() != open) deck.details.onClick();
    for (int width = 360; width <= 1200; width += 40) {
      // Widths run from 360 to 1200 in steps of 40, at a fixed height of 380.
      deck.setSize(width, 380);
      SCOPED_TRACE(testing::Message()
                   << deck.details.getButtonText() << " in a deck " << width << " wide");
      ASSERT_TRUE(deck.details.isVisible());
      // The non-space glyphs of the laid-out caption must spell the whole caption, so no letter
      // was dropped or replaced.
      juce::GlyphArrangement glyphs = TextButtonGlyphs(deck.details);
      juce::String drawn;
      for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (!glyphs.getGlyph(i).isWhitespace())
          drawn << juce::String::charToString(glyphs.getGlyph(i).getCharacter());
      EXPECT_EQ(drawn, deck.details.getButtonText().removeCharacters(" "));
      const juce::Rectangle<float> inside = deck.details.getLocalBounds().toFloat();
      // The tight box around every glyph must lie inside the button's local bounds.
      EXPECT_TRUE(inside.contains(glyphs.getBoundingBox(0, -1, true)))
          << glyphs.getBoundingBox(0, -1, true).toString() << " in " << inside.toString();
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
