// One session at the instrument as a musician would have it, driven through the real window on a
// display: nothing crashes, nothing is lost, and the sound changes where it should.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "desktop/design/design_launchpad.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_commands_support.h"
#include "dsp/rhythm_rules.h"
#include "io/wav_file.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

class WalkTest : public test::WindowCommandsTest {
 protected:
  MainComponent& OpenOnDisplay() {
    test::PrepareBareDisplay();
    auto& w = Open();
    w.addToDesktop(0);
    w.setVisible(true);
    w.grabKeyboardFocus();
    test::PumpMessages(150);
    w.keyDownQuery = [this](int code) { return down.count(code) != 0; };
    return w;
  }
  // The key is held on the audio side (released notes may still sound their tails).
  bool Held(int note) const {
    const auto word = host.processor->Audio().lightMask[static_cast<std::size_t>(note / 64)].load();
    return ((word >> (note % 64)) & 1u) != 0;
  }
  bool Sounding(int note) {
    host.Block();
    const auto word = host.processor->Audio().noteMask[static_cast<std::size_t>(note / 64)].load();
    return ((word >> (note % 64)) & 1u) != 0;
  }
  // One block carrying a controller move on channel 1.
  void ControllerBlock(int controller, int value) {
    juce::AudioBuffer<float> buffer(2, test::HostedProcessor::kBlock);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), 0);
    host.processor->processBlock(buffer, midi);
  }
  // The level of a held middle C: what a listener hears of the sound.
  float Level() {
    float peak = 0.0f;
    host.HoldNote(60, 24, 8, 60, [&peak](const juce::AudioBuffer<float>& block) {
      peak = std::max(peak, block.getMagnitude(0, block.getNumSamples()));
    });
    return peak;
  }
  juce::File Recording(const char* name) {
    const juce::File file = File(name);
    std::vector<float> samples(24000);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 330.0 *
                                                      static_cast<double>(i) / 48000.0));
    io::WavFile::WriteMono16(file.getFullPathName().toStdString(), samples, 48000);
    return file;
  }
  void ClickOn(juce::Component& target, juce::Point<float> at) {
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    auto event = [&](juce::ModifierKeys mods) {
      return juce::MouseEvent(source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                              at, now, 1, false);
    };
    target.mouseDown(event(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    pressed = true;
    upEvent = [this, &target, event] {
      target.mouseUp(event({}));
      pressed = false;
    };
  }

  std::set<int> down;
  bool pressed = false;
  std::function<void()> upEvent;
};

TEST_F(WalkTest, DisplayAMusiciansSessionFromFactorySoundToSavedLayout) {
  auto& w = OpenOnDisplay();
  w.setSize(1280, 800);
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();

  // A factory sound from the browser.
  test::Click(w.BrowseButton());
  ASSERT_TRUE(w.Browser().isVisible());
  ASSERT_TRUE(w.Browser().onFactoryPreset);
  w.Browser().onFactoryPreset(3);
  Tick();
  const std::string factory = SoundText();
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.patch.architecture, w.Patch().architecture);
  const float factoryLevel = Level();
  EXPECT_GT(factoryLevel, 0.0f);

  // Played from the computer keys: key A is note 48 at octave 4.
  down = {'A'};
  w.keyStateChanged(true);
  EXPECT_TRUE(Sounding(48));
  down.clear();
  w.keyStateChanged(false);
  host.Block();
  EXPECT_FALSE(Held(48));

  // And from the on-screen keyboard.
  test::Click(w.KeysButton());
  PerformanceKeyboard& keys = w.Keyboard();
  ASSERT_TRUE(keys.isShowing());
  ClickOn(keys, keys.getRectangleForKey(64).getCentre());
  EXPECT_TRUE(Sounding(64));
  upEvent();
  for (int i = 0; i < 40; ++i) host.Block();

  // A knob on the board, then undo.
  w.Board().Pin(dsp::kControlCutoff);
  w.Workspace().SetPatch(w.Patch());
  w.resized();
  auto* cutoff = dynamic_cast<juce::Slider*>(w.Board().ControlView(dsp::kControlCutoff));
  ASSERT_NE(cutoff, nullptr);
  const float before = w.Patch().filter.cutoff;
  w.CommitUndoCapture();
  test::DragSlider(*cutoff, 6, 8);
  w.CommitUndoCapture();
  EXPECT_NE(w.Patch().filter.cutoff, before);
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.patch.filter.cutoff,
            w.Patch().filter.cutoff);
  w.UndoEdit(false);
  EXPECT_EQ(w.Patch().filter.cutoff, before);
  EXPECT_EQ(SoundText(), factory);

  // Randomise, then morph half way between the sound before (A) and the roll (B).
  test::Click(w.RandomButton());
  const std::string rolled = SoundText();
  EXPECT_NE(rolled, factory);
  w.MorphSlider().setValue(0.5, juce::sendNotificationSync);
  const std::string blend = SoundText();
  EXPECT_NE(blend, rolled);
  EXPECT_NE(blend, factory);
  EXPECT_EQ(w.MorphSlider().getTextFromValue(0.5), "A 50%  /  B 50%");

  // A modulation route from the matrix's commands.
  int routes = 0;
  for (const auto& r : w.Patch().mod.route) routes += r.Assigned() ? 1 : 0;
  w.AddModulationRoute(dsp::kControlCutoff, dsp::ModSourceKind::Velocity);
  int after = 0;
  for (const auto& r : w.Patch().mod.route) after += r.Assigned() ? 1 : 0;
  EXPECT_EQ(after, routes + 1);

  // MIDI learn from the MIDI settings: the first controller moved is mapped and then plays the
  // chosen control.
  w.HandleToolsChoice(tools::kMidiSettings);
  auto* midi = dynamic_cast<MidiSettingsPanel*>(w.SettingsContent());
  ASSERT_NE(midi, nullptr);
  test::Click(midi->mappingToggle);
  midi->learnTarget.setSelectedId(dsp::kControlCutoff + 1, juce::sendNotificationSync);
  test::Click(midi->learn);
  ControllerBlock(23, 90);
  Tick();
  EXPECT_EQ(w.StatusText(), "MIDI CC 23 > MAPPED");
  w.CloseSettings();
  ControllerBlock(23, 127);
  const float open = Level();
  ControllerBlock(23, 0);
  EXPECT_NE(Level(), open) << "the mapped controller moves the cutoff as heard";

  // A WAV dropped on the window is learned and loaded.
  w.SetLearnBudget(6);
  w.filesDropped({Recording("phrase.wav").getFullPathName()}, 10, 10);
  EXPECT_TRUE(w.LearnMode());
  EXPECT_TRUE(w.LearnZone().isVisible());
  const auto end = juce::Time::getMillisecondCounter() + 60000;
  while (w.LearnBusy() && juce::Time::getMillisecondCounter() < end) {
    Tick();
    juce::Thread::sleep(10);
  }
  ASSERT_FALSE(w.LearnBusy());
  EXPECT_TRUE(w.PatchName().startsWith("LEARN / ")) << w.PatchName();
  w.SetLearnMode(false);
  EXPECT_GT(Level(), 0.0f);

  // Saved, changed, and opened again: the saved sound comes back whole.
  const juce::File saved = File("walk.vantorel");
  dialogs->files = {saved};
  test::Click(w.SaveButton());
  ASSERT_TRUE(saved.existsAsFile());
  const std::string learned = SoundText();
  test::Click(w.RandomButton());
  EXPECT_NE(SoundText(), learned);
  w.OpenPatchFile(saved);
  EXPECT_EQ(SoundText(), learned);
  EXPECT_EQ(w.PatchName(), "walk");

  // A layout edit, saved as a layout file.
  w.SetLayoutEditing(true);
  Tick(2);
  juce::Component& rail = w.MorphSlider();
  ASSERT_TRUE(rail.isShowing());
  w.LayoutEditor().Adjust(rail, rail.getBounds().translated(0, -4).withTrimmedRight(40));
  const juce::File layout = File("walk.vantorel-layout");
  dialogs->files = {layout};
  w.SaveLayoutFile(false);
  ASSERT_TRUE(layout.existsAsFile()) << w.StatusText();
  const auto xml = juce::parseXML(layout);
  ASSERT_NE(xml, nullptr);
  EXPECT_TRUE(xml->hasTagName("VantorelLayout"));
  EXPECT_TRUE(xml->toString().contains("<Adjustment")) << "the moved rail is in the file";
  EXPECT_EQ(w.LayoutFile(), layout);
  w.SetLayoutEditing(false);

  // A theme switch from the Tools menu keeps the sound.
  w.HandleToolsChoice(tools::kObsidianTheme);
  EXPECT_EQ(visual_v2::ThemeStorage(), ui::SurfaceTheme::Obsidian);
  EXPECT_EQ(SoundText(), learned);
  Tick(3);
  w.SetSurfaceTheme(theme);

  // Nothing lost on the host's side either.
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.name, "walk");
}

TEST_F(WalkTest, DisplayAMusicianMutatesPlaysChordsDrivesAControlAndConvertsAnArp) {
  auto& w = OpenOnDisplay();
  w.setSize(1280, 800);

  // MUTATE shows what changed in Your Controls.
  test::Click(w.MutateButton());
  EXPECT_TRUE(w.Workspace().Navigation().State().yourControls);
  EXPECT_TRUE(w.StatusText().startsWith("YOUR CONTROLS / ")) << w.StatusText();

  // Tools > Chord sketchpad: the A key now plays the first pad's chord.
  w.HandleToolsChoice(tools::kChordSketchpad);
  ASSERT_TRUE(w.SketchpadShown());
  w.grabKeyboardFocus();
  test::PumpMessages(100);
  const auto chord = w.Patch().performance.keyboard.chord[0];
  ASSERT_GT(chord.count, 1);
  down = {'A'};
  w.keyStateChanged(true);
  for (std::size_t i = 0; i < chord.count; ++i) EXPECT_TRUE(Sounding(chord.note[i])) << i;
  down.clear();
  w.keyStateChanged(false);
  for (int i = 0; i < 200; ++i) host.Block();
  w.Sketchpad().onClose();
  EXPECT_FALSE(w.SketchpadShown());

  // DESIGN, then EXPRESSION: the picker offers the controls; the first one gets an expression.
  w.DesignButton().onClick();
  ASSERT_NE(w.DesignPad(), nullptr);
  w.DesignPad()->ExpressionButton().onClick();
  test::PumpMessages(100);
  ASSERT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "EXPRESSION opened no picker";
  test::PumpMessages(50);
  w.PickExpressionTarget(static_cast<int>(dsp::kControlCutoff) + 1);
  ASSERT_EQ(w.ExpressionEditState().control, dsp::kControlCutoff);
  w.Expression().SetDraftText("x*0.5", true);
  w.Expression().ApplyButton().onClick();
  int expressions = 0;
  for (const auto& r : host.processor->GetHostedSnapshot().session.patch.mod.route)
    expressions += r.Assigned() && r.source == dsp::ModSourceKind::Expression &&
                   r.destination == dsp::kControlCutoff;
  EXPECT_EQ(expressions, 1);

  // Back on the Perform screen, an arpeggio's capture becomes the sequence, which shows.
  w.SelectPerformanceLayout(0);
  dsp::Patch arpeggiated = w.Patch();
  const int arp = dsp::AddRhythmModule(arpeggiated.rhythm, true);
  ASSERT_GE(arp, 0);
  w.Workspace().Submit(arpeggiated);
  const auto module = static_cast<std::size_t>(arp);
  dsp::ArpCapture capture = test::TwoStepCapture(w.Patch().rhythm.modules[module].id, 67);
  w.FinishArpConversion(module, capture, true);
  EXPECT_TRUE(w.Workspace().Navigation().State().sequence);
  EXPECT_TRUE(w.Workspace().sequenceCanvas.isShowing());
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.patch.performance.mode,
            dsp::PerformanceMode::Sequence);
}

TEST_F(WalkTest, DisplayTheDesignMatrixAndTheMixerLeaveTheKeysPlaying) {
  auto& w = OpenOnDisplay();
  w.setSize(1280, 800);
  PerformanceWorkspace& workspace = w.Workspace();

  // DESIGN, then MATRIX while another control holds the keyboard focus: the window takes it
  // back, so the computer keys still play.
  juce::Button& design = const_cast<juce::TextButton&>(w.DesignButton());
  test::Click(design);
  ASSERT_TRUE(workspace.DesignMode());
  w.MorphButton(false).grabKeyboardFocus();
  ASSERT_FALSE(w.hasKeyboardFocus(false));
  synthetic::Click(workspace.designLaunchpad.MatrixButton());
  test::PumpMessages(60);
  EXPECT_TRUE(workspace.designLaunchpad.Matrix().isShowing());
  EXPECT_TRUE(w.hasKeyboardFocus(false));
  down = {'A'};
  w.keyStateChanged(true);
  EXPECT_TRUE(Sounding(48));
  down.clear();
  w.keyStateChanged(false);
  for (int i = 0; i < 40; ++i) host.Block();

  // The mixer opens over the window's workspace area, above the design view's canvas.
  synthetic::Click(workspace.designLaunchpad.MixButton());
  ASSERT_EQ(workspace.Navigation().State().page, WorkspacePage::Mix);
  EXPECT_EQ(workspace.backdrop.getParentComponent(), &w);
  EXPECT_TRUE(workspace.backdrop.isShowing());
  EXPECT_TRUE(w.findChildWithID("performance-scroll")
                  ->getBounds()
                  .contains(workspace.backdrop.getBounds()));
  synthetic::Click(workspace.closeButton);
  EXPECT_FALSE(workspace.backdrop.isShowing());
}

}  // namespace
}  // namespace vantorel::desktop
