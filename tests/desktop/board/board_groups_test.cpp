/*
 * Checks the helpers that sort pinned controls into racks and modules and caption them. Group
 * names take the form "RACK / Module", and RackOf, ModuleOf, ModuleTitle and HeaderId each derive
 * something from that one string. SourceOrder, ModuleOrder and RackColourIndex give sort keys and
 * colour slots. The creative and performance helpers read a Patch to choose a component or to tell
 * whether a layer feeds an enabled route.
 */
#include "desktop/board/board_groups.h"

#include <gtest/gtest.h>

#include "desktop/board/board_test_support.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "dsp/patch.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

using board_test::Id;

TEST(BoardGroups, CatalogueGroupsOfRepresentativeControls) {
  struct Case {
    int id;
    const char* group;
  };
  // A sample of ids from every rack, each mapped by CatalogueGroup to its rack and module joined
  // by " / ".
  const Case cases[] = {
      {2, "SUBTRACTIVE / Waveform mix"},
      {7, "SUBTRACTIVE / Oscillator 1"},
      {164, "SUBTRACTIVE / Oscillator 2"},
      {129, "SUBTRACTIVE / Level and sends"},
      {85, "SUBTRACTIVE / Amp envelope"},
      {90, "SUBTRACTIVE / Filter"},
      {95, "SUBTRACTIVE / Filter envelope"},
      {25, "FM / Operator 2"},
      {46, "FM / Modulation into operator 1"},
      {57, "FM / Modulation into operator 4"},
      {106, "FM / Filter envelope"},
      {200, "FM / Output"},
      {117, "ADDITIVE / Filter envelope"},
      {60, "ADDITIVE / Harmonics"},
      {204, "WAVETABLE / Layer weight"},
      {225, "WAVETABLE / Character"},
      {223, "WAVETABLE / Output"},
      {8, "VOICE / Analog drift"},
      {139, "VOICE / Unison"},
      {0, "WHOLE SOUND / Output"},
      {1, "WHOLE SOUND / Velocity response"},
      {176, "WHOLE SOUND / Output character"},
      {180, "WHOLE SOUND / Macros"},
      {147, "FX / Delay"},
      {157, "MODULATION / LFO 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CatalogueGroup(Id(c.id)), c.group);
  }
}

TEST(BoardGroups, OrdersOfRacksAndModules) {
  // Unknown names sort last: OTHER gets 8, past MODULATION's 7, and an empty module name shares 28
  // with Delay.
  EXPECT_EQ(SourceOrder("SUBTRACTIVE"), 0);
  EXPECT_EQ(SourceOrder("MODULATION"), 7);
  EXPECT_EQ(SourceOrder("OTHER"), 8);
  EXPECT_EQ(ModuleOrder("Macros"), 0);
  EXPECT_EQ(ModuleOrder("Operator 4"), 7);
  EXPECT_EQ(ModuleOrder("Chorus"), 27);
  EXPECT_EQ(ModuleOrder("Delay"), 28);
  EXPECT_EQ(ModuleOrder(""), 28);
  EXPECT_EQ(RackColourIndex("WAVETABLE"), 3u);
  EXPECT_EQ(RackColourIndex("ADDITIVE"), 2u);
  EXPECT_EQ(RackColourIndex("FX"), 5u);
  EXPECT_EQ(RackColourIndex("VOICE"), 4u);
}

TEST(BoardGroups, CaptionsAndIds) {
  EXPECT_EQ(SourceCaption("SUBTRACTIVE"), "Subtractive");
  EXPECT_EQ(SourceCaption("FX"), "Effects");
  EXPECT_EQ(SourceCaption("FM"), "FM");
  EXPECT_EQ(SourceCaption("WHOLE SOUND"), "Whole sound");
  // HeaderId lowercases the group, turns each run of spaces and slashes into one hyphen, and puts
  // the prefix in front.
  EXPECT_EQ(HeaderId("rack-", "FX / Delay"), "rack-fx-delay");
  EXPECT_EQ(HeaderId("rack-visual-", "SUBTRACTIVE / Amp envelope"),
            "rack-visual-subtractive-amp-envelope");
  EXPECT_EQ(RackOf("FM / Operator 1"), "FM");
  EXPECT_EQ(ModuleOf("FM / Operator 1"), "Operator 1");
  // A group without the " / " separator has no module part, so ModuleOf returns an empty string.
  EXPECT_EQ(ModuleOf("FM"), "");
  EXPECT_EQ(ModuleTitle("FM / Modulation into operator 2"), "Into operator 2");
  // The same module name can get a different title per rack: Character becomes Drive / tone only
  // under SUBTRACTIVE.
  EXPECT_EQ(ModuleTitle("SUBTRACTIVE / Character"), "Drive / tone");
  EXPECT_EQ(ModuleTitle("WHOLE SOUND / Character"), "Character");
}

TEST(BoardGroups, RackCaptionTable) {
  const dsp::Patch patch;
  struct Case {
    int id;
    const char* caption;
  };
  // Ids from different engines can share a caption, as 19, 74 and 0 all read Level.
  const Case cases[] = {
      {80, "CONTROL"},         {206, "Drive"},     {225, "Pitch"},       {85, "Attack"},
      {95, "Envelope amount"}, {101, "Resonance"}, {19, "Level"},        {45, "Release"},
      {70, "Weight"},          {74, "Level"},      {131, "Delay send"},  {134, "Reverb send"},
      {186, "Rate"},           {187, "Depth"},     {153, "Width"},       {12, "Key tracking"},
      {138, "Detune"},         {46, "From 2"},     {164, "Pulse width"}, {185, "Cutoff"},
      {7, "Pulse width"},      {0, "Level"},       {58, "PARTIALS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(RackControlName(patch, Id(c.id)), c.caption);
  }
}

TEST(BoardGroups, HeaderTextsCountModulesAndControls) {
  // SUBTRACTIVE with one module and the flag set is titled Subtractive pins, while two modules or
  // a cleared flag give the plain caption.
  EXPECT_EQ(RackHeaderTexts("SUBTRACTIVE", 1, 1, true).title, "Subtractive pins");
  EXPECT_EQ(RackHeaderTexts("SUBTRACTIVE", 1, 1, true).detail, "1 control");
  EXPECT_EQ(RackHeaderTexts("ADDITIVE", 1, 3, true).detail, "1 module  /  3 controls");
  EXPECT_EQ(RackHeaderTexts("FX", 2, 5, true).title, "Effects");
  EXPECT_EQ(RackHeaderTexts("SUBTRACTIVE", 2, 4, false).title, "Subtractive");
  // Ids 46 and 48 read FROM 2 and FROM 4, 49 and 51 read FROM 1 and FROM 4, and 95 reads AMOUNT.
  EXPECT_EQ(EnvelopeExtraCaption(Id(46)), "FROM 2");
  EXPECT_EQ(EnvelopeExtraCaption(Id(48)), "FROM 4");
  EXPECT_EQ(EnvelopeExtraCaption(Id(49)), "FROM 1");
  EXPECT_EQ(EnvelopeExtraCaption(Id(51)), "FROM 4");
  EXPECT_EQ(EnvelopeExtraCaption(Id(95)), "AMOUNT");
}

TEST(BoardGroups, CompactValueTextTrimsZerosAndKeepsSyncedText) {
  dsp::Patch patch;
  // Trailing zeros and a bare point are dropped before any unit such as x or s.
  EXPECT_EQ(CompactValueText(patch, Id(10), 0.18), "0.18");
  EXPECT_EQ(CompactValueText(patch, Id(10), 0.5), "0.5");
  EXPECT_EQ(CompactValueText(patch, Id(16), 1.0), "1");
  EXPECT_EQ(CompactValueText(patch, Id(25), 2.0), "2x");
  EXPECT_EQ(CompactValueText(patch, Id(15), 0.25), "0.25 s");
  // With tempo.control[147] set to 3, the compact text gives way to the full ControlValueText for
  // that id.
  patch.tempo.control[147] = 3;
  EXPECT_EQ(CompactValueText(patch, Id(147), 0.25), ControlValueText(patch, Id(147), 0.25));
}

TEST(ComponentCaptions, ComponentsAndMacroComponents) {
  EXPECT_EQ(creative::ComponentFor(Id(141)), "WHOLE SOUND");
  EXPECT_EQ(creative::ComponentFor(Id(8)), "VOICE");
  EXPECT_EQ(creative::ComponentFor(Id(130)), "FM");
  EXPECT_EQ(creative::ComponentFor(Id(221)), "WAVETABLE");
  EXPECT_EQ(creative::ComponentFor(Id(226)), "WHOLE SOUND");
  dsp::Patch patch;
  // The default patch gives WHOLE SOUND. Targets 19 and 100 turn it to FM, and adding 2, which
  // CatalogueGroup files under SUBTRACTIVE, turns it back to WHOLE SOUND. A non-macro id such as
  // 60 gives its own component.
  EXPECT_EQ(creative::MacroComponent(patch, Id(177)), "WHOLE SOUND");
  patch.macro[0].target[0].control = Id(19);
  patch.macro[0].target[3].control = Id(100);
  EXPECT_EQ(creative::MacroComponent(patch, Id(177)), "FM");
  patch.macro[0].target[5].control = Id(2);
  EXPECT_EQ(creative::MacroComponent(patch, Id(177)), "WHOLE SOUND");
  EXPECT_EQ(creative::MacroComponent(patch, Id(60)), "ADDITIVE");
}

TEST(ComponentCaptions, RoutedLayersFeedAnActiveRoute) {
  dsp::Patch patch;
  // Every route is disabled first so that only the routes switched on below count. Layer 1 is
  // routed by an enabled FmAudio route and layer 4 by a WavetableAudio one, while layers 0 and 3
  // stay unrouted.
  for (auto& route : patch.route.engine) route.enabled = false;
  EXPECT_FALSE(performance::Routed(patch, 1));
  patch.route.engine[5].enabled = true;
  patch.route.engine[5].source = dsp::EngineSignalSource::FmAudio;
  EXPECT_TRUE(performance::Routed(patch, 1));
  EXPECT_FALSE(performance::Routed(patch, 0));
  EXPECT_FALSE(performance::Routed(patch, 3));
  patch.route.engine[6].enabled = true;
  patch.route.engine[6].source = dsp::EngineSignalSource::WavetableAudio;
  EXPECT_TRUE(performance::Routed(patch, 4));
}

}  // namespace
}  // namespace vantorel::desktop
