#include <gtest/gtest.h>

#include <vector>

#include "desktop/layout/element_layout_editor.h"
#include "desktop/layout/layout_identity_registry.h"
#include "desktop/window/main_component_layout.h"
#include "desktop/window/window_commands_support.h"
#include "dsp/filters.h"

namespace vantorel::desktop {
namespace {

using test::Click;

class DeckTest : public test::WindowCommandsTest {
 protected:
  const dsp::Patch& HostPatch() const {
    host_session_ = host.processor->GetHostedSnapshot().session;
    return host_session_.patch;
  }
  mutable plugin::Session host_session_;
};

TEST_F(DeckTest, OctaveButtonsStepTheKeyboardWithinItsRange) {
  auto& w = Open();
  ASSERT_EQ(w.Session().current.octave, 4);
  Click(w.OctaveButton(true));
  Click(w.OctaveButton(true));
  Tick();
  EXPECT_EQ(w.Session().current.octave, 6);
  for (int i = 0; i < 10; ++i) Click(w.OctaveButton(false));
  Tick();
  EXPECT_EQ(w.Session().current.octave, 1);
}

TEST_F(DeckTest, EffectTabsSwitchTheirEffectInTheSound) {
  auto& w = Open();
  struct Case {
    std::size_t tab;
    bool dsp::EffectsParams::*field;
  };
  const Case cases[] = {{0, &dsp::EffectsParams::saturation_enabled},
                        {1, &dsp::EffectsParams::tone_enabled},
                        {2, &dsp::EffectsParams::chorus_enabled},
                        {3, &dsp::EffectsParams::delay_enabled},
                        {4, &dsp::EffectsParams::reverb_enabled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    const bool before = w.Patch().fx.*c.field;
    juce::TextButton& tab = w.EffectButton(c.tab);
    tab.setToggleState(before, juce::dontSendNotification);
    Click(tab);
    EXPECT_EQ(w.Patch().fx.*c.field, !before);
    EXPECT_EQ(HostPatch().fx.*c.field, !before);
    // The other effects stay as they were.
    for (const Case& other : cases) {
      if (other.tab != c.tab) {
        EXPECT_EQ(w.Patch().fx.*other.field, HostPatch().fx.*other.field);
      }
    }
  }
}

TEST_F(DeckTest, LayerSwitchesActOnTheLayerTheInspectorShows) {
  auto& w = Open();
  w.SetInspectorSurface(dsp::ControlSurface::PerfFm);  // the FM layer
  const dsp::EngineMix fm = w.Patch().mix.engine[1];
  const dsp::EngineMix sub = w.Patch().mix.engine[0];
  struct Case {
    const char* name;
    juce::TextButton& button;
    bool dsp::EngineMix::*field;
  };
  const Case cases[] = {{"filter", w.LayerSwitch(0), &dsp::EngineMix::filter_enabled},
                        {"delay send", w.LayerSwitch(1), &dsp::EngineMix::delay_send_enabled},
                        {"reverb send", w.LayerSwitch(2), &dsp::EngineMix::reverb_send_enabled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.button.setToggleState(fm.*c.field, juce::dontSendNotification);
    Click(c.button);
    EXPECT_EQ(w.Patch().mix.engine[1].*c.field, !(fm.*c.field));
    EXPECT_EQ(HostPatch().mix.engine[1].*c.field, !(fm.*c.field));
    EXPECT_EQ(w.Patch().mix.engine[0].*c.field, sub.*c.field);
  }
}

TEST_F(DeckTest, FilterTypeGoesToTheSharedFilterOrTheShownLayer) {
  auto& w = Open();
  struct Case {
    dsp::ControlSurface surface;
    int id;
    dsp::FilterType type;
    bool shared;
  };
  const Case cases[] = {
      {dsp::ControlSurface::Subtractive, 5, dsp::FilterType::Ladder, true},
      {dsp::ControlSurface::Hybrid, 2, dsp::FilterType{1}, true},
      {dsp::ControlSurface::PerfAdd, 4, dsp::FilterType{3}, false},
      {dsp::ControlSurface::PerfFm, 5, dsp::FilterType::Ladder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.surface));
    w.SetInspectorSurface(c.surface);
    const std::size_t layer = c.surface == dsp::ControlSurface::PerfAdd  ? 2
                              : c.surface == dsp::ControlSurface::PerfFm ? 1
                                                                         : 0;
    dsp::Patch off = w.Patch();
    off.mix.engine[layer].filter_enabled = false;
    ASSERT_TRUE(host.Publish(off));
    Tick();
    const dsp::Patch before = w.Patch();
    w.FilterTypeBox().setSelectedId(c.id, juce::dontSendNotification);
    ASSERT_TRUE(w.FilterTypeBox().onChange);
    w.FilterTypeBox().onChange();
    const dsp::Patch& after = w.Patch();
    if (c.shared) {
      EXPECT_EQ(after.filter.model, dsp::FilterModelFor(c.type));
      EXPECT_EQ(after.filter.mode, dsp::FilterModeFor(c.type));
      EXPECT_FALSE(after.mix.engine[layer].filter_enabled);
    } else {
      EXPECT_EQ(after.mix.engine[layer].filter_model, dsp::FilterModelFor(c.type));
      EXPECT_EQ(after.mix.engine[layer].filter_mode, dsp::FilterModeFor(c.type));
      EXPECT_TRUE(after.mix.engine[layer].filter_enabled);
      EXPECT_EQ(after.filter.model, before.filter.model);
    }
    EXPECT_TRUE(w.PatchName().startsWith("CUSTOM / ")) << w.PatchName();
  }
}

// With latch off a key click plays; with latch on it toggles the key's latch on the audio side.
TEST_F(DeckTest, KeyClicksToggleLatchedKeysOnlyWithLatchOn) {
  auto& w = Open();
  VantorelAudio& audio = host.processor->Audio();
  ASSERT_TRUE(w.Keyboard().onNoteClick);
  audio.latch.store(0);
  EXPECT_FALSE(w.Keyboard().onNoteClick(60));
  audio.latch.store(1);
  EXPECT_TRUE(w.Keyboard().onNoteClick(60));
  EXPECT_FALSE(w.Keyboard().onNoteClick(-1));
  EXPECT_FALSE(w.Keyboard().onNoteClick(128));
  host.Block();
  EXPECT_NE(audio.latched[0][60], 0);
  EXPECT_TRUE(w.Keyboard().onNoteClick(60));
  host.Block();
  EXPECT_EQ(audio.latched[0][60], 0);
}

// While the layout is arranged, the layout tools lie over the bottom of the window, where the
// keyboard deck's buttons and A/B morph row are. A deck control they cover in part would show a
// cut-off sliver above the panel (the morph knob's top): nothing of the deck may reach past the
// panel's top edge, in the wide deck (one row) and the narrow one (the morph row on a second line).
// What the tools reach is judged where the element layout has put a control, not where the deck
// placed it.
TEST_F(DeckTest, NothingOfTheDeckShowsAboveTheLayoutToolsWhileArranging) {
  // A deck control the element layout moves down by `down` pixels (up when negative), and whether
  // it is then clear of the tools and shown while arranging.
  struct Move {
    juce::Component& (*control)(MainComponent&);
    int down;
    bool shown;
  };
  struct Case {
    int width, height;
    std::vector<Move> moves;
  };
  const auto keys = [](MainComponent& w) -> juce::Component& { return w.KeysButton(); };
  const auto morph = [](MainComponent& w) -> juce::Component& { return w.MorphSlider(); };
  const Case cases[] = {
      {1280, 800, {}},
      {2400, 1600, {}},
      {1100, 800, {}},
      // The narrow deck's buttons lie above the tools and its morph row under them: the KEYS
      // button lowered onto the tools' top edge goes, the morph rail lifted clear of them stays.
      {1100, 800, {{keys, 30, false}, {morph, -100, true}}},
      // The rail lifted out of the wide deck stays; the pill that would join it to the A and MORE
      // buttons left under the tools is not painted across the deck.
      {1280, 800, {{morph, -160, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " with " << c.moves.size() << " moved");
    window.reset();
    auto& w = Open();
    w.LayoutEditor().ResetAll();  // an arrangement an earlier row left is not this row's
    w.setVisible(true);           // as in a host's editor window: only visible elements are picked
    w.setSize(c.width, c.height);
    std::vector<juce::Rectangle<int>> placed;
    for (const Move& move : c.moves) {
      juce::Component& control = move.control(w);
      placed.push_back(control.getBounds());
      w.LayoutEditor().adjustments[LayoutIdentityRegistry::KeyFor(w, control)] = {
          0.0f, static_cast<float>(move.down) / static_cast<float>(c.height), 1.0f, 1.0f, false, 0};
    }
    w.SetLayoutEditing(true);
    Tick(2);
    const juce::Rectangle<int> tools =
        LayoutElementToolbar(w.LayoutEditor().getLocalBounds()).area +
        w.LayoutEditor().getPosition();
    ASSERT_FALSE(tools.isEmpty());

    for (std::size_t i = 0; i < c.moves.size(); ++i) {
      const Move& move = c.moves[i];
      const juce::Component& control = move.control(w);
      SCOPED_TRACE(control.getComponentID() + " " + control.getName());
      EXPECT_EQ(control.getBounds(), placed[i].translated(0, move.down));
      EXPECT_EQ(control.getBounds().intersects(tools), !move.shown);
      EXPECT_EQ(control.isVisible(), move.shown);
    }

    // No visible control straddles the panel's top edge.
    for (int i = 0; i < w.getNumChildComponents(); ++i) {
      const juce::Component* child = w.getChildComponent(i);
      if (child == &w.LayoutEditor() || !child->isVisible()) continue;
      const auto bounds = child->getBounds();
      if (!bounds.intersects(tools)) continue;
      EXPECT_GE(bounds.getY(), tools.getY())
          << child->getComponentID() << " " << child->getName() << " at " << bounds.toString()
          << " shows above the tools at " << tools.toString();
    }

    // A press on the panel's help line, below which the deck's buttons and morph row lie,
    // picks nothing of the deck.
    for (int x = tools.getX(); x < tools.getRight(); x += 4) {
      const juce::Point<float> press(static_cast<float>(x),
                                     static_cast<float>(tools.getBottom() - 14));
      const juce::Component* picked = w.LayoutEditor().Pick(w, press, false);
      if (picked == nullptr || picked == &w || picked == &w.LayoutEditor() ||
          w.LayoutEditor().isParentOf(picked))
        continue;
      ADD_FAILURE() << "a press on the layout tools at " << press.toString() << " picks "
                    << typeid(*picked).name() << " " << picked->getComponentID() << " "
                    << picked->getName();
      break;
    }

    // As painted: in the wide window the deck band between its top line and the panel is one
    // even colour (the band under the overlay's wash), with no pill edge or knob in it.
    if (c.width >= 1180) {
      const int deckTop = c.height - KeyboardDeckHeight(c.width, false, false, true, 0);
      ASSERT_LT(deckTop + 1, tools.getY());
      const juce::Image frame = w.createComponentSnapshot(w.getLocalBounds(), true, 1.0f);
      const juce::Colour band = frame.getPixelAt(tools.getX() + 8, deckTop + 1);
      int differing = 0;
      for (int y = deckTop + 1; y < tools.getY(); ++y)
        for (int x = tools.getX() + 8; x < tools.getRight() - 8; ++x)
          if (frame.getPixelAt(x, y) != band) ++differing;
      EXPECT_EQ(differing, 0) << "pixels of the deck above the layout tools";
    }

    // Once editing ends the whole deck is back, the morph rail included.
    w.SetLayoutEditing(false);
    Tick();
    const juce::Component* rail = w.findChildWithID("morph-ribbon");
    ASSERT_NE(rail, nullptr);
    EXPECT_TRUE(rail->isVisible());
    for (const Move& move : c.moves) EXPECT_TRUE(move.control(w).isVisible());
  }
}

}  // namespace
}  // namespace vantorel::desktop
