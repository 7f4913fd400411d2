#include <gtest/gtest.h>

#include "desktop/layout/element_layout_editor.h"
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
TEST_F(DeckTest, NothingOfTheDeckShowsAboveTheLayoutToolsWhileArranging) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{1280, 800}, Case{2400, 1600}, Case{1100, 800}}) {
    SCOPED_TRACE(c.width);
    window.reset();
    auto& w = Open();
    w.setVisible(true);  // as in a host's editor window: only visible elements are picked
    w.setSize(c.width, c.height);
    w.SetLayoutEditing(true);
    Tick(2);
    const juce::Rectangle<int> tools =
        LayoutElementToolbar(w.LayoutEditor().getLocalBounds()).area +
        w.LayoutEditor().getPosition();
    ASSERT_FALSE(tools.isEmpty());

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
  }
}

}  // namespace
}  // namespace vantorel::desktop
