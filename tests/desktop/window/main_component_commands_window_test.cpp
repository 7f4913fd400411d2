// One road each of the exploration, morph, variation, modulation, macro, typed route and
// performance commands through the main window with the real processor (no display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "desktop/design/design_graph.h"
#include "desktop/test_control_ids.h"
#include "desktop/window/hosted_window_test.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/relative_macros.h"
#include "dsp/rhythm_rules.h"
#include "io/patch_file.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {
namespace {

using test::HostedProcessor;

using test::kResonance;

class WindowMenuCommandsTest : public test::HostedWindowTest {
 protected:
  // Each handler call below gets a freshly built context for its control.
  MainComponent::ModulationMenuContext MenuFor(dsp::ControlId control) {
    MainComponent::ModulationMenuContext context;
    window->BuildModulationMenu(control, context);
    return context;
  }
  // A status that must still read the same after one more tick of the timer.
  void ExpectStatusSurvivesATick(const juce::String& text) {
    // A positive tick count means a countdown is running, and the text must still be there after
    // one more Tick.
    EXPECT_EQ(window->StatusText(), text);
    EXPECT_GT(window->StatusTicks(), 0);
    Tick();
    EXPECT_EQ(window->StatusText(), text);
  }
};

std::vector<juce::String> TopLevelTexts(const juce::PopupMenu& menu) {
  std::vector<juce::String> texts;
  // The iterator lists only top-level items and does not descend into submenus.
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) texts.push_back(it.getItem().text);
  return texts;
}

// ---- randomise and mutate --------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, RandomKeepsTheSoundBeforeAsAAndPublishesTheResultAsB) {
  // Two rolls check that each click advances the seed by one and rebuilds A and B from the sound
  // heard just before that click.
  for (int roll = 0; roll < 2; ++roll) {
    const dsp::Patch before = window->Patch();
    const std::uint64_t seed = window->VariationSeed();
    test::Click(window->RandomButton());
    EXPECT_EQ(window->VariationSeed(), seed + 1);
    EXPECT_NE(window->Patch(), before);
    EXPECT_EQ(window->Session().current.a, before);
    EXPECT_EQ(window->Session().current.b, window->Patch());
    // The slider sits at 1, the B end, so the sound heard is the result.
    EXPECT_EQ(window->MorphSlider().getValue(), 1.0);
    EXPECT_TRUE(window->PatchName().startsWith("RANDOM / ")) << window->PatchName();
    EXPECT_TRUE(window->StatusText().endsWith(" CHANGED / A = BEFORE, B = RESULT"))
        << window->StatusText();
    // Randomize sets a 120-tick status countdown.
    EXPECT_EQ(window->StatusTicks(), 120);
    EXPECT_EQ(LastUndoLabel(), "Randomize");
    // The host's patch must match, so the roll reaches the processor too.
    EXPECT_EQ(HostPatch(), window->Patch());
  }
}

TEST_F(WindowMenuCommandsTest, MutateOfAWhollyLockedSoundReportsNoChanges) {
  dsp::Patch locked = window->Patch();
  locked.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::WholeSound)] = true;
  io::PatchDocument document;
  document.patch = locked;
  // Loading through a document makes the whole-sound lock part of the window's current sound.
  ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));
  test::Click(window->MutateButton());
  // Even with nothing changed, the mutation renames the sound and leaves an undo entry.
  EXPECT_EQ(window->PatchName(), "MUTATION");
  EXPECT_EQ(window->StatusText(), "NO UNLOCKED CHANGES");
  EXPECT_EQ(LastUndoLabel(), "Mutate");
}

// ---- morph endpoints -------------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, TheRailBlendsAndTheEndsRecallTheEndpoints) {
  test::Click(window->RandomButton());
  const dsp::Patch a = window->Session().current.a;
  const dsp::Patch b = window->Session().current.b;
  // MorphButton(false) jumps to the A end and sets A as the sound; true does the same for B.
  test::Click(window->MorphButton(false));
  EXPECT_EQ(window->Patch(), a);
  EXPECT_EQ(window->MorphSlider().getValue(), 0.0);
  EXPECT_EQ(window->PatchName(), "MORPH");
  // At 0.4 the sound is a blend equal to neither endpoint; it is stored as session morph 0.4 and
  // sent to the host.
  window->MorphSlider().setValue(0.4, juce::sendNotificationSync);
  EXPECT_NE(window->Patch(), a);
  EXPECT_NE(window->Patch(), b);
  EXPECT_FLOAT_EQ(window->Session().current.morph, 0.4f);
  EXPECT_EQ(HostPatch(), window->Patch());
  test::Click(window->MorphButton(true));
  EXPECT_EQ(window->Patch(), b);
}

TEST_F(WindowMenuCommandsTest, StoreAndSwapFromTheMorphMenu) {
  test::Click(window->RandomButton());
  window->MorphSlider().setValue(0.25, juce::sendNotificationSync);
  const dsp::Patch blend = window->Patch();
  const io::PatchDocument none;
  window->HandleMorphMenu(commands::kMorphSwap, none, none, dsp::kNoControl);
  // Swap exchanges A and B and mirrors the slider, so 0.25 becomes 1 - 0.25 = 0.75.
  EXPECT_DOUBLE_EQ(window->MorphSlider().getValue(), 0.75);
  EXPECT_EQ(window->Patch(), blend);  // the same blend stays audible
  EXPECT_EQ(LastUndoLabel(), "Swap A/B");

  // Storing A puts the current blend in A and moves the slider to 0, so the sound heard is now A
  // itself.
  window->HandleMorphMenu(commands::kMorphStoreA, none, none, dsp::kNoControl);
  EXPECT_EQ(window->Session().current.a, blend);
  EXPECT_EQ(window->MorphSlider().getValue(), 0.0);
  EXPECT_EQ(window->StatusText(), "CURRENT SOUND STORED IN A");
  EXPECT_EQ(LastUndoLabel(), "Store A");
}

TEST_F(WindowMenuCommandsTest, AFileWithAPairAsksWhichEndpointAndCancelChangesNothing) {
  io::PatchDocument document;
  document.name = "PAIRED";
  auto pair = std::make_shared<io::PatchSnapshots>();
  pair->a.gain = 0.13f;
  pair->b.gain = 0.27f;
  document.snapshots = pair;
  // The patch epoch at question time travels with the answer. Choice 0 leaves B as it was.
  const std::uint64_t epoch = window->Session().patchEpoch;
  const plugin::Session before = window->Session().current;
  window->ChooseMorphEndpoint(document, true, epoch, 0);
  EXPECT_EQ(window->Session().current.b, before.b);

  // Choice 1 puts the file's A endpoint (gain 0.13) into B and makes it the sound heard.
  window->ChooseMorphEndpoint(document, true, epoch, 1);
  EXPECT_FLOAT_EQ(window->Session().current.b.gain, 0.13f);
  EXPECT_FLOAT_EQ(window->Patch().gain, 0.13f);
  EXPECT_EQ(window->StatusText(), "Load PAIRED / STORED IN B");
  EXPECT_EQ(LastUndoLabel(), "Load PAIRED as B");

  // A patch loaded while the question was open owns the pair.
  ASSERT_TRUE(window->LoadPatchDocument(io::PatchDocument{}, juce::File()));
  const dsp::Patch a = window->Session().current.a;
  // This answer still carries the epoch from before the load, so it is ignored and A stays as it
  // is.
  window->ChooseMorphEndpoint(document, false, epoch, 2);
  EXPECT_EQ(window->Session().current.a, a);
}

TEST_F(WindowMenuCommandsTest, ADamagedEndpointFileShowsTheReadersMessage) {
  const juce::File file = host.preferences.getChildFile("damaged.vantorel");
  ASSERT_TRUE(host.preferences.createDirectory());
  ASSERT_TRUE(file.replaceWithText("not a patch at all"));
  const plugin::Session before = window->Session().current;
  // An unreadable file leaves A untouched and shows the reader's error for 120 ticks.
  window->LoadMorphEndpointFile(file, false, window->Session().patchEpoch);
  EXPECT_TRUE(window->StatusText().startsWith("ENDPOINT LOAD ERROR / ")) << window->StatusText();
  EXPECT_EQ(window->StatusTicks(), 120);
  EXPECT_EQ(window->Session().current.a, before.a);

  // A plain patch file goes into the endpoint at once.
  io::PatchDocument plain;
  plain.name = "PLAIN";
  plain.patch.gain = 0.17f;
  const juce::File good = host.preferences.getChildFile("plain.vantorel");
  io::PatchFile::Write(good.getFullPathName().toStdString(), plain);
  // A file without a pair needs no question: its patch (gain 0.17) goes straight into A.
  window->LoadMorphEndpointFile(good, false, window->Session().patchEpoch);
  EXPECT_FLOAT_EQ(window->Session().current.a.gain, 0.17f);
  EXPECT_EQ(window->StatusText(), "Load PLAIN / STORED IN A");
}

// ---- design variations -----------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, RecallBringsAVariationBackWithoutTouchingThePair) {
  // The root is the variation that is current before the roll.
  const std::uint64_t root = window->Session().design.current;
  ASSERT_NE(window->Session().design.Find(root), nullptr);
  test::Click(window->RandomButton());
  const plugin::Session afterRoll = window->Session().current;
  const std::size_t nodes = window->Session().design.nodes.size();

  // Recall makes the root current again without adding nodes and without touching A or B.
  window->RecallDesignVariation(root);
  EXPECT_EQ(window->Session().design.current, root);
  EXPECT_EQ(window->Session().design.nodes.size(), nodes);
  EXPECT_EQ(window->Session().current.a, afterRoll.a);
  EXPECT_EQ(window->Session().current.b, afterRoll.b);
  // The root is the sound before the roll, which is endpoint A.
  EXPECT_EQ(window->MorphSlider().getValue(), 0.0);
  EXPECT_EQ(window->StatusText(),
            "VARIATION " + juce::String(static_cast<juce::int64>(root)) + " / INIT");
  EXPECT_EQ(LastUndoLabel(), "Recall variation");
  EXPECT_EQ(HostPatch(), window->Patch());

  const dsp::Patch now = window->Patch();
  // An id with no node changes nothing.
  window->RecallDesignVariation(999999);
  EXPECT_EQ(window->Patch(), now);
}

TEST_F(WindowMenuCommandsTest, VariationsCarryThePictureOfTheirSound) {
  const DesignHistory& design = window->Session().design;
  test::Click(window->RandomButton());
  const DesignHistory::Node* rolled = design.Find(design.current);
  ASSERT_NE(rolled, nullptr);
  // The node's preview was taken from the rolled sound and must equal a fresh Preview of the same
  // patch.
  const DesignHistory::Preview expected = design::Preview(window->Patch());
  EXPECT_FALSE(rolled->preview.sources.empty());
  EXPECT_EQ(rolled->preview.sources, expected.sources);
  EXPECT_EQ(rolled->preview.source, expected.source);
  EXPECT_EQ(rolled->preview.wave, expected.wave);
  dsp::Patch fm;
  fm.architecture = dsp::Architecture::Fm;
  // An FM patch's preview names its sources FM.
  EXPECT_EQ(window->DesignPreview(fm).sources, "FM");
}

TEST_F(WindowMenuCommandsTest, AnUnreadableVariationErrorStaysOnTheStatusLine) {
  test::Click(window->RandomButton());
  // The history is only exposed as const, so a const_cast is used to plant state text that the
  // session parser rejects.
  auto& design = const_cast<DesignHistory&>(window->Session().design);
  const std::uint64_t node = design.current;
  design.Find(node)->state = "VANTOREL_AU_STATE 1\nbroken";
  const dsp::Patch before = window->Patch();

  // A failed recall shows its error for 120 ticks and leaves the sound as it was.
  window->RecallDesignVariation(node);
  EXPECT_TRUE(window->StatusText().startsWith("VARIATION ERROR / ")) << window->StatusText();
  EXPECT_EQ(window->StatusTicks(), 120);
  EXPECT_EQ(window->Patch(), before);

  // The morph menu's road used to leave no countdown: the next tick erased the message.
  window->ShowStatus("READY", 0);
  window->AssignDesignMorphEndpoint(node, true);
  EXPECT_TRUE(window->StatusText().startsWith("VARIATION ERROR / ")) << window->StatusText();
  ExpectStatusSurvivesATick(window->StatusText());

  // A node whose state cannot be parsed offers only the pair save, as VariationMenuEntries(false)
  // does.
  EXPECT_EQ(TopLevelTexts(window->BuildDesignVariationMenu(node)),
            (std::vector<juce::String>{"Save A/B pair as a new sound..."}));
}

TEST_F(WindowMenuCommandsTest, AVariationBecomesAnEndpointFromItsMenu) {
  const std::uint64_t root = window->Session().design.current;
  test::Click(window->RandomButton());
  // The root's sound is parsed back from its stored state text so that it can be compared with B.
  const dsp::Patch rootSound =
      plugin::ParseSession(window->Session().design.Find(root)->state).patch;
  window->HandleDesignVariationMenu(root, commands::kVariationSetB);
  EXPECT_EQ(window->Session().current.b, rootSound);
  EXPECT_EQ(window->StatusText(), "Set variation / STORED IN B");
  EXPECT_EQ(LastUndoLabel(), "Set variation as B");
}

// ---- modulation menu -------------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, ControlMenusOfferWhatTheControlHas) {
  MainComponent::ModulationMenuContext releaseContext;
  const std::vector<juce::String> release =
      TopLevelTexts(window->BuildModulationMenu(dsp::ControlId{17}, releaseContext));
  // Control 17's menu reports release position 0, opens with the shared-release item and includes
  // a tempo-sync item. Resonance has neither, reports -1 and opens with Pin to Performance.
  EXPECT_EQ(releaseContext.releasePosition, 0);
  ASSERT_FALSE(release.empty());
  EXPECT_EQ(release.front(), "Use Shared release at key-up");
  bool tempo = false;
  for (const auto& text : release) tempo = tempo || text.startsWith("TEMPO SYNC / ");
  EXPECT_TRUE(tempo);

  MainComponent::ModulationMenuContext context;
  const std::vector<juce::String> resonance =
      TopLevelTexts(window->BuildModulationMenu(kResonance, context));
  EXPECT_EQ(resonance.front(), "Pin to Performance");
  for (const auto& text : resonance) EXPECT_FALSE(text.startsWith("TEMPO SYNC / ")) << text;
  EXPECT_EQ(context.releasePosition, -1);
}

TEST_F(WindowMenuCommandsTest, AnLfoFromTheMenuModulatesTheControlAndMarksItsSlot) {
  io::PatchDocument clean;
  ASSERT_TRUE(window->LoadPatchDocument(clean, juce::File()));
  const int slot = 0;
  // Slot 0 must be shown because the control under test is taken from it.
  ASSERT_TRUE(window->Slot(slot).shown);
  const dsp::ControlId control = window->Slot(slot).control;
  window->HandleModulationMenu(MenuFor(control), 2);  // "LFO 1 > here"
  // AssignmentSlots lists the route indices that modulate the control, and exactly one is expected
  // after the LFO is added.
  const auto slots = modulation::AssignmentSlots(window->Patch(), control);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(window->Patch().mod.route[slots[0]].source, dsp::ModSourceKind::Lfo1);
  EXPECT_EQ(window->StatusText(), "LFO 1 > MAPPED");
  EXPECT_TRUE(window->PatchName().startsWith("MODDED / "));
  // The slot's label gains a trailing star after two spaces to mark that it is modulated.
  EXPECT_TRUE(window->Slot(slot).label.getText().endsWith("  *"))
      << window->Slot(slot).label.getText();
  EXPECT_EQ(HostPatch().mod.route[slots[0]], window->Patch().mod.route[slots[0]]);

  // Its assignment's "Remove assignment" frees the slot again.
  window->HandleModulationMenu(MenuFor(control), 100 + modulation::kAssignmentActionRemove);
  EXPECT_TRUE(modulation::AssignmentSlots(window->Patch(), control).empty());
}

TEST_F(WindowMenuCommandsTest, AFullRouteTableIsReportedInTheExpressionWindowNotTheStatusLine) {
  io::PatchDocument full;
  // Every route enabled on resonance fills the table, so no new source can be routed to cutoff.
  for (auto& route : full.patch.mod.route) {
    route.enabled = true;
    route.destination = kResonance;
    route.source = dsp::ModSourceKind::Velocity;
  }
  ASSERT_TRUE(window->LoadPatchDocument(full, juce::File()));
  window->setSize(1280, 800);
  // The musician has the cutoff's expression draft open when the menu refuses a new source.
  window->AddExpressionRoute(dsp::kControlCutoff, -1, {});
  ASSERT_TRUE(window->Expression().isVisible());
  ASSERT_NE(window->Expression().Readout().getText(), kAllRoutesInUseMessage);
  const juce::String status = window->StatusText();
  const int ticks = window->StatusTicks();
  const dsp::Patch before = window->Patch();

  for (const int item : {1, 2, 8}) {  // "Envelope > here", "LFO 1 > here", "Random > here"
    SCOPED_TRACE(item);
    window->HandleModulationMenu(MenuFor(dsp::kControlCutoff), item);
    EXPECT_EQ(window->Patch(), before);
    EXPECT_EQ(window->Expression().Readout().getText(),
              "All 24 routes are in use. Remove an assignment first.");
    // The status text and its countdown stay exactly as they were before each refusal.
    EXPECT_EQ(window->StatusText(), status);
    EXPECT_EQ(window->StatusTicks(), ticks);
  }
  EXPECT_EQ(HostPatch().mod.route, before.mod.route);

  // With no expression edit open, the refusal reaches the status line instead of vanishing.
  window->Expression().setVisible(false);
  // With the expression window hidden, the same refusal sets the routes-full status and still
  // leaves the patch unchanged.
  window->HandleModulationMenu(MenuFor(dsp::kControlCutoff), 2);
  EXPECT_EQ(window->Patch(), before);
  EXPECT_EQ(window->StatusText(), modulation::kRoutesFullStatus);
}

TEST_F(WindowMenuCommandsTest, MacroCapacityStaysOnTheStatusLine) {
  io::PatchDocument full;
  // With every macro present none is free, so item 60000, which asks for a new macro on resonance,
  // is refused.
  for (auto& macro : full.patch.macro) macro.present = true;
  ASSERT_TRUE(window->LoadPatchDocument(full, juce::File()));
  window->ShowStatus("READY", 0);
  window->HandleModulationMenu(MenuFor(kResonance), 60000);
  ExpectStatusSurvivesATick("MACRO CAPACITY REACHED");

  // With a free macro the control is mapped and the macro published.
  io::PatchDocument free;
  // A default document leaves macro 0 free, and it takes resonance as its first target.
  ASSERT_TRUE(window->LoadPatchDocument(free, juce::File()));
  window->HandleModulationMenu(MenuFor(kResonance), 60000);
  EXPECT_TRUE(window->Patch().macro[0].present);
  EXPECT_EQ(window->Patch().macro[0].target[0].control, kResonance);
  EXPECT_EQ(HostPatch().macro[0], window->Patch().macro[0]);
}

TEST_F(WindowMenuCommandsTest, MidiLearnArmsOnlyLearnableControls) {
  // Macro 1 is refused and nothing is armed; cutoff is accepted and its status asks for a CC.
  window->ArmMidiLearn(dsp::kControlMacro1);
  EXPECT_EQ(window->MidiLearnControl(), kNoControlArmed);
  EXPECT_EQ(window->StatusText(), "THIS CONTROL CANNOT BE MIDI-LEARNED");
  window->ArmMidiLearn(dsp::kControlCutoff);
  EXPECT_EQ(window->MidiLearnControl(), dsp::kControlCutoff);
  EXPECT_TRUE(window->StatusText().startsWith("MIDI LEARN / MOVE A CC FOR "));
}

// ---- relative macros -------------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, MacroMenuEditsTargetsAndReportsAFullMacro) {
  io::PatchDocument document;
  dsp::RelativeMacro& macro = document.patch.macro[2];
  macro.present = true;
  macro.amount = 0.5f;
  int mapped = 0;
  int spare = -1;  // a control the macro could take, had it room
  // Macro 2 is filled with the first 32 controls that can be mapped relatively, and the next one
  // is kept as spare, so adding it must hit the 32-target limit.
  for (int c = 0; c < dsp::kControlCount; ++c) {
    if (!dsp::CanMapRelative(static_cast<dsp::ControlId>(c))) continue;
    if (mapped == 32) {
      spare = c;
      break;
    }
    ASSERT_TRUE(dsp::AddRelativeTarget(macro, static_cast<dsp::ControlId>(c)));
    ++mapped;
  }
  ASSERT_GE(spare, 0);
  ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));
  const dsp::ControlId id{179};
  window->ShowStatus("READY", 0);
  // Item 2000 plus a control id adds that control as a target, here refused because the macro is
  // full.
  window->HandleRelativeMacroMenu(id, 2000 + spare);
  ExpectStatusSurvivesATick("MACRO TARGETS FULL / 32 TARGETS");

  // Target actions are numbered 100 + 20 * target + action, so this item inverts target 4 and
  // flips the sign of its depth.
  window->HandleRelativeMacroMenu(id, 100 + 20 * 4 + modulation::kMacroActionInvert);
  EXPECT_FLOAT_EQ(window->Patch().macro[2].target[4].depth, -macro.target[4].depth);
  // Item 1 sets the macro's amount to 0, and the change is published to the host; item 3 then
  // removes the macro.
  window->HandleRelativeMacroMenu(id, 1);
  EXPECT_FLOAT_EQ(window->Patch().macro[2].amount, 0.0f);
  EXPECT_EQ(HostPatch().macro[2], window->Patch().macro[2]);
  window->HandleRelativeMacroMenu(id, 3);
  EXPECT_FALSE(window->Patch().macro[2].present);
}

// ---- typed engine routes ---------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, AnEngineSignalFromTheMenuBecomesACable) {
  io::PatchDocument clean;
  ASSERT_TRUE(window->LoadPatchDocument(clean, juce::File()));
  // This item routes FM audio through an envelope follower into cutoff as typed engine route 0,
  // with an 80-tick status.
  window->HandleModulationMenu(MenuFor(dsp::kControlCutoff), 22);  // FM audio
  EXPECT_EQ(window->StatusText(), "FM AUDIO > CONTROL / ENVELOPE FOLLOWER");
  EXPECT_EQ(window->StatusTicks(), 80);
  EXPECT_TRUE(window->PatchName().startsWith("ROUTED / "));
  EXPECT_TRUE(HostPatch().route.engine[0].enabled);
  EXPECT_EQ(HostPatch().route.engine[0].source, dsp::EngineSignalSource::FmAudio);

  // Removing route 0 disables that cable in the host's patch as well.
  window->RemoveTypedRoute(0);
  EXPECT_EQ(window->StatusText(), "PATCH CABLE REMOVED");
  EXPECT_FALSE(HostPatch().route.engine[0].enabled);
}

// ---- performance controls --------------------------------------------------------------------

TEST_F(WindowMenuCommandsTest, PolyBarsAndStepsThroughTheDeckButtons) {
  io::PatchDocument clean;
  ASSERT_TRUE(window->LoadPatchDocument(clean, juce::File()));
  // One click switches the keys from poly to solo with last-note priority.
  test::Click(window->PolyButton());
  EXPECT_EQ(window->Patch().performance.voice_mode, dsp::VoiceMode::Solo);
  EXPECT_EQ(window->PolyButton().getButtonText(), "SOLO");
  EXPECT_EQ(window->StatusText(), "KEYS / SOLO LAST-NOTE PRIORITY");

  // One click doubles the default bars to 2. Page 5 then clamps to 1, and step button 3 on page 1
  // is step 19 (1 * 16 + 3).
  test::Click(window->BarsButton());
  EXPECT_EQ(window->Patch().performance.bars, 2);
  EXPECT_EQ(window->BarsButton().getButtonText(), "2 BAR");
  window->SetSequencePage(5);
  EXPECT_EQ(window->SequencePage(), 1);
  test::Click(window->StepButton(3));
  EXPECT_TRUE(window->Patch().performance.step[19].enabled);
  EXPECT_TRUE(HostPatch().performance.step[19].enabled);
}

TEST_F(WindowMenuCommandsTest, ArpConversionRefusesChordRepeatAndTimesOutWithoutAudio) {
  io::PatchDocument document;
  const int chord = dsp::AddRhythmModule(document.patch.rhythm, true);
  const int arp = dsp::AddRhythmModule(document.patch.rhythm, true);
  ASSERT_GE(chord, 0);
  ASSERT_GE(arp, 0);
  document.patch.rhythm.modules[static_cast<std::size_t>(chord)].note_direction =
      dsp::NoteDirection::ChordRepeat;
  ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));

  // A chord-repeat module is refused at once and starts no capture.
  window->RequestArpConversion(static_cast<std::size_t>(chord));
  EXPECT_EQ(window->StatusText(), "CHORD REPEAT CANNOT CONVERT TO THE MONOPHONIC SEQUENCER");
  EXPECT_EQ(window->PendingArpCapture(), 0u);

  // A module that can be converted starts a capture with a non-zero pending id. A second request
  // while it waits keeps the same id.
  window->RequestArpConversion(static_cast<std::size_t>(arp));
  const std::uint64_t pending = window->PendingArpCapture();
  ASSERT_NE(pending, 0u);
  EXPECT_EQ(window->StatusText(), "CAPTURING RECENT ARP OUTPUT...");
  window->RequestArpConversion(static_cast<std::size_t>(arp));  // one at a time
  EXPECT_EQ(window->PendingArpCapture(), pending);
  // The capture waits 90 ticks: it is still pending after 89 and times out on the 90th, because no
  // audio is running.
  Tick(89);
  EXPECT_EQ(window->PendingArpCapture(), pending);
  Tick();
  EXPECT_EQ(window->PendingArpCapture(), 0u);
  EXPECT_EQ(window->StatusText(), "CAPTURE / AUDIO IS STOPPED; START PLAYBACK AND TRY AGAIN");
}

TEST_F(WindowMenuCommandsTest, ACaptureOverAnEmptySequenceAppliesAtOnce) {
  io::PatchDocument document;
  const int arp = dsp::AddRhythmModule(document.patch.rhythm, true);
  ASSERT_GE(arp, 0);
  ASSERT_TRUE(window->LoadPatchDocument(document, juce::File()));
  const auto module = static_cast<std::size_t>(arp);
  dsp::ArpCapture capture = test::TwoStepCapture(window->Patch().rhythm.modules[module].id, 64);

  // Clearing both steps leaves a capture with no notes, which is reported without being applied.
  dsp::ArpCapture empty = capture;
  empty.step[0] = {};
  empty.step[1] = {};
  window->FinishArpConversion(module, empty, false);
  EXPECT_EQ(window->StatusText(), "NO ARP NOTES CAPTURED / PLAY OR LATCH A CHORD FIRST");

  // A real capture over the default empty sequence is applied without asking: sequence mode, step
  // 0 enabled, and a name and status taken from the capture.
  window->FinishArpConversion(module, capture, false);
  EXPECT_EQ(window->Patch().performance.mode, dsp::PerformanceMode::Sequence);
  EXPECT_TRUE(window->Patch().performance.step[0].enabled);
  EXPECT_EQ(window->PatchName(),
            "ARP " + juce::String(static_cast<juce::int64>(capture.module_id)) + " / CAPTURED");
  EXPECT_EQ(window->StatusText(), "CAPTURED 2 PLAYED STEPS / ARP CONTROL OUTPUTS KEPT");
  EXPECT_EQ(HostPatch().performance.mode, dsp::PerformanceMode::Sequence);
}

}  // namespace
}  // namespace vantorel::desktop
