/*
 * Tests the nine factory instruments from FactoryInstruments. It checks their order and one-time
 * construction, the two-section shape of each recipe and its agreement with the patch's macro
 * names, and the architecture and enabled modulation routes each instrument gets. It also checks
 * that a patch is recognised by its gesture names, that each instrument renders finite, audible
 * sound which its first gesture changes, and that the builder refuses a fifth gesture or an
 * over-long gesture name.
 */
#include "desktop/browser/modelling_instruments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/instrument_engine.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop::modelling {
namespace {

std::string MacroName(const dsp::Patch& patch, std::size_t slot) {
  // strnlen caps the read at 48 bytes, so the string ends at the first NUL or after 48 characters,
  // whichever comes first.
  return std::string(patch.macro[slot].name, ::strnlen(patch.macro[slot].name, 48));
}

// Keeps the destinations of enabled routes only, in route order, so the expected lists below
// depend on that order.
std::vector<int> RouteDestinations(const dsp::Patch& patch) {
  std::vector<int> destinations;
  for (const auto& route : patch.mod.route) {
    if (route.enabled) destinations.push_back(static_cast<int>(route.destination));
  }
  return destinations;
}

TEST(ModellingInstruments, NineInstrumentsInOrderBuiltOnce) {
  const char* ids[] = {"nylon_string", "harp",     "cello",   "trumpet", "horn",
                       "flute",        "clarinet", "marimba", "bell"};
  const auto& list = FactoryInstruments();
  // Two calls give the same address, showing the list is built once and kept.
  EXPECT_EQ(&list, &FactoryInstruments());
  ASSERT_EQ(list.size(), kFactoryInstrumentCount);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Instrument& instrument = list[i];
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(instrument.id, ids[i]);
    EXPECT_EQ(instrument.document.name, instrument.name);
    EXPECT_EQ(instrument.document.tags,
              (std::vector<std::string>{"Modelling", instrument.family, "Instrument"}));
    EXPECT_EQ(instrument.document.snapshots, nullptr);
    EXPECT_EQ(instrument.recipe.patch, instrument.id + ".vantorel");
    EXPECT_EQ(Recipe::Parse(instrument.recipe.Serialize()), instrument.recipe);
    ASSERT_EQ(instrument.recipe.sections.size(), 2u);
    const Section& playing = instrument.recipe.sections[0];
    ASSERT_EQ(playing.controls.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      // The four playing gestures use consecutive macro controls from kControlMacro1. Each macro
      // name is the instrument name, a slash and the gesture label, as in Harp / Ring.
      EXPECT_EQ(playing.controls[k].id, dsp::kControlMacro1 + k);
      EXPECT_EQ(playing.controls[k].macro, MacroName(instrument.document.patch, k));
      EXPECT_EQ(playing.controls[k].macro, instrument.name + " / " + playing.controls[k].label);
    }
    const Section& space = instrument.recipe.sections[1];
    ASSERT_EQ(space.controls.size(), 3u);
    EXPECT_EQ(space.controls[1].id, 149);
    const dsp::Patch& patch = instrument.document.patch;
    // Sustained instruments get a 1.2 release and 0.1 reverb mix; the others get 3.0 and 0.12.
    EXPECT_FLOAT_EQ(patch.env.release, instrument.sustained ? 1.2f : 3.0f);
    EXPECT_FLOAT_EQ(patch.fx.reverb_mix, instrument.sustained ? 0.1f : 0.12f);
  }
  EXPECT_EQ(list[1].recipe.sections[0].controls[1].macro, "Harp / Ring");
}

TEST(ModellingInstruments, LayersDecideTheArchitectureAndTheExpressionRoutes) {
  struct Case {
    std::size_t index;
    int architecture;
    std::vector<int> routes;
  };
  // Only instruments 0, 2, 3, 7 and 8 are checked. 7 and 8 share architecture 1 and one route,
  // while the others use architecture 4 with two or three routes.
  const Case cases[] = {
      {0, 4, {89, 100, 111}}, {2, 4, {89, 111}}, {3, 4, {89, 100}}, {7, 1, {100}}, {8, 1, {100}},
  };
  for (const auto& c : cases) {
    const Instrument& instrument = FactoryInstruments()[c.index];
    SCOPED_TRACE(instrument.id);
    EXPECT_EQ(static_cast<int>(instrument.document.patch.architecture), c.architecture);
    EXPECT_EQ(RouteDestinations(instrument.document.patch), c.routes);
  }
  // The brass attack sets the FM layer's and operator 2's from one value.
  const dsp::Patch& horn = FactoryInstruments()[4].document.patch;
  // Checked within 1e-6 on the mix engine at index 1.
  EXPECT_NEAR(horn.mix.engine[1].amp_env.attack, 0.108f, 1e-6f);
}

TEST(ModellingInstruments, RecognisesAnInstrumentByItsGestureNamesOnly) {
  const auto& list = FactoryInstruments();
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(InstrumentForPatch(list[i].document.patch), static_cast<int>(i)) << list[i].id;
  }
  // A default patch matches no instrument.
  EXPECT_EQ(InstrumentForPatch(dsp::Patch{}), -1);
  // Gain, macro amount and target depth do not affect recognition; only renaming a gesture's macro
  // does, which yields -1.
  dsp::Patch flute = list[5].document.patch;
  flute.gain = 0.9f;
  flute.macro[0].amount = 1.0f;
  flute.macro[1].target[0].depth = -2.0f;
  EXPECT_EQ(InstrumentForPatch(flute), 5);
  std::strcpy(flute.macro[2].name, "Flute / Renamed");
  EXPECT_EQ(InstrumentForPatch(flute), -1);
}

TEST(ModellingInstruments, StartsAndItsGesturesMoveTheSound) {
  // Each instrument sounds, and turning its first gesture fully up changes what it plays.
  for (const Instrument& instrument : FactoryInstruments()) {
    SCOPED_TRACE(instrument.id);
    // Applies the relative macros before handing the patch to a fresh engine. It then renders 40
    // blocks of 256 samples at 48 kHz, 10240 samples, after one note-on at note 60 with velocity
    // 0.8. Only the left channel is summed and kept.
    const auto render = [](dsp::Patch patch) {
      dsp::ApplyRelativeMacros(patch);
      auto engine = std::make_unique<dsp::InstrumentEngine>();
      engine->Prepare(48000.0, 256, dsp::Quality::Oversampling1x);
      engine->SetPatch(patch);
      engine->NoteOn(60, 0.8f);
      std::vector<float> left(256), right(256);
      double energy = 0.0;
      std::vector<float> all;
      for (int block = 0; block < 40; ++block) {
        engine->Process(dsp::StereoBlock{left, right});
        for (float s : left) {
          EXPECT_TRUE(std::isfinite(s));
          energy += s * s;
          all.push_back(s);
        }
      }
      return std::make_pair(energy, all);
    };
    const auto [restEnergy, rest] = render(instrument.document.patch);
    // Left-channel energy above 1e-3 counts as sounding.
    EXPECT_GT(restEnergy, 1e-3);
    dsp::Patch moved = instrument.document.patch;
    moved.macro[0].amount = 1.0f;
    const auto [movedEnergy, movedSamples] = render(moved);
    // Turning the first macro fully up must change at least one of the 10240 samples.
    EXPECT_NE(rest, movedSamples);
  }
}

TEST(ModellingInstruments, BuilderChecksRefuseBadGestures) {
  using namespace instruments_detail;
  Instrument instrument = StartingPoint("x", "X", "F", "D", true);
  // Four gestures fill the playing section, so the next call must throw std::logic_error.
  for (const char* name : {"G0", "G1", "G2", "G3"}) Gesture(instrument, name, "", {});
  try {
    Gesture(instrument, "Fifth", "", {});
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), kInvalidGestureMessage);
  }
  // A 40-character name plus " / Longer" makes a 49-character macro name, over the 47 characters
  // the recipe parser accepts.
  Instrument named = StartingPoint("x", std::string(40, 'n'), "F", "D", true);
  try {
    Gesture(named, "Longer", "", {});
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), kGestureNameTooLongMessage);
  }
}

}  // namespace
}  // namespace vantorel::desktop::modelling
