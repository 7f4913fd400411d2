/*
 * Tests the Tools menu, from its data table through to how the window handles each choice.
 * ToolsMenuEntries turns a ToolsMenuState into a tree of entries, which Flatten walks into flat
 * Lines, so expected menus can be written as tables. BuildToolsMenu is checked against that same
 * table, with the layout submenu spliced under its heading. PerformanceDetailsText is tested as a
 * pure function of its input. The window tests send ids through HandleToolsChoice and read the
 * sound, the status line, preferences files and the theme. The display test needs a desktop and
 * follows how the settings call-out box is created, replaced and destroyed.
 */
#include "desktop/window/main_component_tools.h"

#include <gtest/gtest.h>

#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_commands_support.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

using tools::ToolsMenuEntry;
using Kind = ToolsMenuEntry::Kind;

// One line of a flattened menu: depth, kind, id, text, tick.
struct Line {
  int depth;
  Kind kind;
  int id;
  juce::String text;
  bool ticked;
  // Defaulted equality compares all five fields. The tests still compare field by field, so a
  // failure names the field that differs.
  friend bool operator==(const Line&, const Line&) = default;
};

// Pre-order walk: each entry comes before its children, which are one level deeper, so a submenu's
// items directly follow its heading.
void Flatten(const std::vector<ToolsMenuEntry>& entries, int depth, std::vector<Line>& out) {
  for (const auto& e : entries) {
    out.push_back({depth, e.kind, e.id, e.text, e.ticked});
    Flatten(e.children, depth + 1, out);
  }
}

std::vector<Line> Lines(const tools::ToolsMenuState& state) {
  std::vector<Line> lines;
  Flatten(tools::ToolsMenuEntries(state), 0, lines);
  return lines;
}

// Collects, in menu order, the id of every ticked line at any depth. Headings and separators carry
// id 0 and are never ticked in these tables.
std::vector<int> TickedIds(const tools::ToolsMenuState& state) {
  std::vector<int> ids;
  for (const Line& line : Lines(state))
    if (line.ticked) ids.push_back(line.id);
  return ids;
}

TEST(ToolsMenu, ListsItsItemsInOrderWithTheirIds) {
  tools::ToolsMenuState state;
  state.hosted = true;
  state.hostTempoSync = false;
  state.voiceBudget = 10;  // no offered budget
  state.visualMode = kVisualFull;
  state.theme = ui::SurfaceTheme::Silver;
  // Budget items use 100 plus the voice count, visual modes start at 200 and themes at 210. Silver
  // is the state's theme but has no entry, and a budget of 10 matches no item, so only the Full
  // visual mode is ticked.
  const std::vector<Line> expected = {
      {0, Kind::Submenu, 0, "Layout", false},
      {0, Kind::Separator, 0, "", false},
      {0, Kind::Item, 11, "Chord sketchpad...", false},
      {0, Kind::Separator, 0, "", false},
      {0, Kind::Item, 1, "Randomize patch", false},
      {0, Kind::Item, 3, "Learn a sound", false},
      {0, Kind::Separator, 0, "", false},
      {0, Kind::Item, 4, "Host tempo sync", false},
      {0, Kind::Item, 15, "MIDI settings...", false},
      {0, Kind::Item, 8, "Typed routing...", false},
      {0, Kind::Item, 17, "Release stages...", false},
      {0, Kind::Submenu, 0, "Voice budget", false},
      {1, Kind::Item, 104, "4 voices", false},
      {1, Kind::Item, 106, "6 voices", false},
      {1, Kind::Item, 108, "8 voices (default)", false},
      {1, Kind::Item, 112, "12 voices", false},
      {1, Kind::Item, 116, "16 voices", false},
      {0, Kind::Submenu, 0, "Visual detail", false},
      {1, Kind::Item, 200, "Auto", false},
      {1, Kind::Item, 201, "Full", true},
      {1, Kind::Item, 202, "Reduced", false},
      {0, Kind::Submenu, 0, "Surface", false},
      {1, Kind::Item, 210, "Graphite", false},
      {1, Kind::Item, 211, "Obsidian", false},
      {0, Kind::Item, 16, "Performance details...", false},
  };
  const std::vector<Line> lines = Lines(state);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].depth, expected[i].depth);
    EXPECT_EQ(lines[i].kind, expected[i].kind);
    EXPECT_EQ(lines[i].id, expected[i].id);
    EXPECT_EQ(lines[i].text, expected[i].text);
    EXPECT_EQ(lines[i].ticked, expected[i].ticked);
  }
}

TEST(ToolsMenu, TicksFollowTheWindowsState) {
  struct Case {
    bool hosted;
    bool sync;
    int budget;
    int visual;
    ui::SurfaceTheme theme;
    std::vector<int> ticked;
  };
  // A tick appears for sync only when hosted with sync on, and for the budget only when it equals
  // an offered count. The visual mode is always ticked, and the theme only when it has an entry.
  // For example, Silver with budget 0 leaves just 4 and 200.
  const Case cases[] = {
      {true, true, 8, kVisualAutomatic, ui::SurfaceTheme::Graphite, {4, 108, 200, 210}},
      {true, false, 16, kVisualReduced, ui::SurfaceTheme::Obsidian, {116, 202, 211}},
      // Without a host the item is the audio settings and is never ticked.
      {false, true, 4, kVisualFull, ui::SurfaceTheme::Silver, {104, 201}},
      {true, true, 0, kVisualAutomatic, ui::SurfaceTheme::Silver, {4, 200}},
      {true, true, 12, kVisualAutomatic, ui::SurfaceTheme::Graphite, {4, 112, 200, 210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    tools::ToolsMenuState state;
    state.hosted = c.hosted;
    state.hostTempoSync = c.sync;
    state.voiceBudget = c.budget;
    state.visualMode = c.visual;
    state.theme = c.theme;
    EXPECT_EQ(TickedIds(state), c.ticked);
    const auto lines = Lines(state);
    // Hosted or not, the audio-settings id stays in the menu; only its text switches between tempo
    // sync and audio settings.
    const auto audio = std::find_if(lines.begin(), lines.end(),
                                    [](const Line& l) { return l.id == tools::kAudioSettings; });
    ASSERT_NE(audio, lines.end());
    EXPECT_EQ(audio->text, c.hosted ? "Host tempo sync" : "Audio settings");
  }
}

TEST(ToolsMenu, TheFrameworkMenuCarriesTheTableAndTheLayoutMenu) {
  juce::ScopedJuceInitialiser_GUI gui;
  tools::ToolsMenuState state;
  state.voiceBudget = 6;
  juce::PopupMenu layout;
  layout.addItem("first layout", [] {});
  layout.addItem("second layout", [] {});
  // The shared look-and-feel is passed for the built menu, and the layout menu is handed in
  // separately so it can be nested.
  const juce::PopupMenu menu =
      tools::BuildToolsMenu(tools::ToolsMenuEntries(state), layout, &SharedLookAndFeel());

  std::vector<Line> seen;
  // Reads the framework menu the way Flatten reads the table. Only plain items keep their id, so
  // headings and separators compare as 0, and every plain item must be enabled.
  std::function<void(const juce::PopupMenu&, int)> walk = [&](const juce::PopupMenu& m, int depth) {
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
      const auto& item = it.getItem();
      const Kind kind = item.isSeparator          ? Kind::Separator
                        : item.subMenu != nullptr ? Kind::Submenu
                                                  : Kind::Item;
      seen.push_back({depth, kind, kind == Kind::Item ? item.itemID : 0, item.text, item.isTicked});
      if (kind == Kind::Item) {
        EXPECT_TRUE(item.isEnabled) << item.text;
      }
      if (item.subMenu != nullptr) walk(*item.subMenu, depth + 1);
    }
  };
  walk(menu, 0);

  std::vector<Line> expected;
  for (const Line& line : Lines(state)) {
    expected.push_back(line);
    // The two layout items are expected one level down, right after the Layout heading. An id of
    // -1 marks lines whose id the framework assigns.
    if (line.text == "Layout") {
      expected.push_back({1, Kind::Item, -1, "first layout", false});
      expected.push_back({1, Kind::Item, -1, "second layout", false});
    }
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].depth, expected[i].depth);
    EXPECT_EQ(seen[i].kind, expected[i].kind);
    EXPECT_EQ(seen[i].text, expected[i].text);
    EXPECT_EQ(seen[i].ticked, expected[i].ticked);
    // The layout menu's items carry their own actions; their ids are the framework's.
    if (expected[i].id >= 0) {
      EXPECT_EQ(seen[i].id, expected[i].id);
    }
  }
}

TEST(PerformanceDetails, WaitsForLiveAudioBeforeTheHostPrepares) {
  // With callbackAlive left false, processing reads as waiting. 24576 MB divided by 1024 gives
  // 24.0 GB. The unset sample rate reads 48000 Hz, and the voice word 16<<10 reads 0 / 16. Auto
  // with reducedNow shows currently Reduced.
  tools::PerformanceDetailsInput input;
  input.operatingSystem = "Linux";
  input.cpuModel = "Test CPU";
  input.logicalCores = 8;
  input.memoryMegabytes = 24576;
  input.voiceWord = (16u << 10) | 0u;
  input.visualMode = kVisualAutomatic;
  input.reducedNow = true;
  EXPECT_EQ(tools::PerformanceDetailsText(input),
            "Linux\nTest CPU / 8 logical cores / 24.0 GB RAM\n\nAudio: supplied by host\n48000 Hz"
            "\nVantorel processing: waiting for live audio"
            "\nProcessing overruns since audio start: 0\nVoices: 0 / 16"
            "\n\nVisual detail: Auto (currently Reduced)"
            "\nAuto reduces drawing detail when measured processing or ribbon drawing stays "
            "expensive. Audio quality and voice budget remain as set."
            "\n\nThese measurements cover Vantorel processing. Overruns are missed processing "
            "budgets, not a count of every driver or host dropout.");
}

TEST(PerformanceDetails, NamesBlockLoadOverrunsAndVoicesWhileAudioRuns) {
  struct Case {
    double rate;
    int block;
    float average;
    float peak;
    std::uint64_t overruns;
    std::uint32_t word;
    int visual;
    bool reduced;
    const char* audio;
    const char* voices;
    const char* visualLine;
  };
  // First case: 0.1234 reads 12.3% average, 0.5 reads 50.0% peak, and the block size is printed.
  // Second case: 96000.4 prints as 96000 Hz and a block of 0 leaves the block part out. The
  // overrun count must appear with all its digits.
  const Case cases[] = {
      {44100.0, 512, 0.1234f, 0.5f, 3, (8u << 10) | (5u << 5) | 3u, kVisualFull, false,
       "44100 Hz / 512 samples per block\nVantorel processing: 12.3% average / 50.0% peak",
       "\nVoices: 3 / 8", "Visual detail: Full (currently Full)"},
      {96000.4, 0, 0.0f, 0.0f, 1234567890123ull, (16u << 10) | 16u, kVisualReduced, true,
       "96000 Hz\nVantorel processing: 0.0% average / 0.0% peak", "\nVoices: 16 / 16",
       "Visual detail: Reduced (currently Reduced)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio);
    tools::PerformanceDetailsInput input;
    input.operatingSystem = "OS";
    input.cpuModel = "CPU";
    input.logicalCores = 2;
    input.memoryMegabytes = 1536;
    input.sampleRate = c.rate;
    input.stats.blockSize = c.block;
    input.stats.callbackAlive = true;
    input.stats.averageLoad = c.average;
    input.stats.peakLoad = c.peak;
    input.stats.overruns = c.overruns;
    input.voiceWord = c.word;
    input.visualMode = c.visual;
    input.reducedNow = c.reduced;
    const juce::String text = tools::PerformanceDetailsText(input);
    // 1536 MB reads 1.5 GB, and a blank line follows the machine lines.
    EXPECT_TRUE(text.startsWith("OS\nCPU / 2 logical cores / 1.5 GB RAM\n\n")) << text;
    EXPECT_TRUE(text.contains(juce::String("Audio: supplied by host\n") + c.audio)) << text;
    EXPECT_TRUE(text.contains("\nProcessing overruns since audio start: " +
                              juce::String(static_cast<juce::uint64>(c.overruns))))
        << text;
    EXPECT_TRUE(text.contains(c.voices)) << text;
    // The visual line must stand alone, between a blank line and a newline.
    EXPECT_TRUE(text.contains(juce::String("\n\n") + c.visualLine + "\n")) << text;
  }
}

// A child that counts the look-and-feel changes the window sends its views.
struct LookProbe : juce::Component {
  // Counts lookAndFeelChanged calls on this child, so the theme test can see that a change reaches
  // views the window holds.
  int changes = 0;
  void lookAndFeelChanged() override { ++changes; }
};

// Records whether learn mode was on when the chooser opened, then cancels.
struct LearnModeDialogs : FileDialogs {
  MainComponent* window = nullptr;
  std::vector<bool> learnModeAtChoose;
  // Records learn mode at the moment the chooser would open, then finishes at once with a default
  // File, which the window handles as a cancelled choice.
  void Choose(const FileChoice&, std::function<void(juce::File)> done) override {
    learnModeAtChoose.push_back(window->LearnMode());
    done({});
  }
  // Any question is answered at once with 0.
  void Ask(const FileQuestion&, std::function<void(int)> done) override { done(0); }
};

class ToolsWindowTest : public test::WindowCommandsTest {};

TEST_F(ToolsWindowTest, VoiceBudgetWritesTheSoundAndSaysSo) {
  auto& w = Open();
  dsp::Patch odd = w.Patch();
  // 10 lies between the offered budgets. After one tick carries the host's patch into the window,
  // no budget item is ticked, leaving three ticks.
  odd.performance.voice_limit = 10;
  ASSERT_TRUE(host.Publish(odd));
  Tick();
  ASSERT_EQ(w.Patch().performance.voice_limit, 10);
  EXPECT_EQ(TickedIds(w.ToolsState()).size(), 3u);  // sync, visual detail, theme: no budget

  // 112 is the 12-voice item. It writes the window's patch and the host session, and shows its
  // message for 75 ticks.
  w.HandleToolsChoice(112);
  EXPECT_EQ(w.Patch().performance.voice_limit, 12);
  EXPECT_EQ(host.processor->GetHostedSnapshot().session.patch.performance.voice_limit, 12);
  EXPECT_EQ(w.StatusText(), "VOICE BUDGET / 12 / QUIET RELEASE TAILS YIELD FIRST");
  EXPECT_EQ(w.StatusTicks(), 75);
  const auto ticked = TickedIds(w.ToolsState());
  EXPECT_NE(std::find(ticked.begin(), ticked.end(), 112), ticked.end());

  // Ids between the offered budgets are not budgets.
  w.HandleToolsChoice(110);
  EXPECT_EQ(w.Patch().performance.voice_limit, 12);
}

TEST_F(ToolsWindowTest, DismissedOrUnknownChoicesChangeNothing) {
  auto& w = Open();
  w.ShowStatus("BEFORE", 40);
  const std::string sound = SoundText();
  const auto undoCount = w.Session().undo.entries.size();
  // 0 stands for a dismissed menu, and the other ids fall between or outside the item ranges. For
  // each, the sound, status, pages, learn mode and settings box must stay as they were.
  for (int id : {0, 2, 5, 99, 103, 117, 203, 209, 212, -1}) {
    SCOPED_TRACE(id);
    w.HandleToolsChoice(id);
    EXPECT_EQ(SoundText(), sound);
    EXPECT_EQ(w.StatusText(), "BEFORE");
    EXPECT_FALSE(w.RoutingRequested());
    EXPECT_FALSE(w.InspectorShown());
    EXPECT_FALSE(w.LearnMode());
    EXPECT_EQ(w.SettingsContent(), nullptr);
  }
  // None of the choices adds an undo step.
  EXPECT_EQ(w.Session().undo.entries.size(), undoCount);
}

TEST_F(ToolsWindowTest, RoutingAndReleaseStagesOpenTheirPages) {
  auto& w = Open();
  w.ShowInspector(true);
  // Asking for typed routing closes the inspector.
  w.HandleToolsChoice(tools::kTypedRouting);
  EXPECT_TRUE(w.RoutingRequested());
  EXPECT_FALSE(w.InspectorShown());

  w.SetLearnMode(true);
  // Release stages turns off learn mode and the routing request, and opens the inspector on the
  // envelope surface.
  w.HandleToolsChoice(tools::kReleaseStages);
  EXPECT_FALSE(w.LearnMode());
  EXPECT_FALSE(w.RoutingRequested());
  EXPECT_TRUE(w.InspectorShown());
  EXPECT_EQ(w.InspectorSurface(), dsp::ControlSurface::Envelope);

  w.HandleToolsChoice(tools::kChordSketchpad);
  EXPECT_TRUE(w.SketchpadShown());
}

TEST_F(ToolsWindowTest, LearnASoundShowsTheLearnPageBeforeTheChooser) {
  auto& w = Open();
  auto dialogs = std::make_unique<LearnModeDialogs>();
  auto* seen = dialogs.get();
  dialogs->window = &w;
  w.SetFileDialogs(std::move(dialogs));
  // The learn page must already be on when the chooser is asked, and the cancel must close it
  // again.
  w.HandleToolsChoice(tools::kLearnSound);
  ASSERT_EQ(seen->learnModeAtChoose.size(), 1u);
  EXPECT_TRUE(seen->learnModeAtChoose[0]);
  EXPECT_FALSE(w.LearnMode());  // cancelled: the page closes again
}

TEST_F(ToolsWindowTest, RandomizeFromTheMenuRollsTheSound) {
  auto& w = Open();
  const std::string sound = SoundText();
  w.HandleToolsChoice(tools::kRandomize);
  EXPECT_NE(SoundText(), sound);
}

TEST_F(ToolsWindowTest, VisualDetailIsSetAndRemembered) {
  auto& w = Open();
  // As soon as a mode is chosen, its number is written on its own to visual-detail-v1.txt in the
  // preferences folder.
  for (int mode : {kVisualReduced, kVisualFull, kVisualAutomatic}) {
    SCOPED_TRACE(mode);
    w.HandleToolsChoice(tools::kVisualModeBase + mode);
    EXPECT_EQ(w.Visuals().mode, mode);
    EXPECT_EQ(PreferencesDirectory().getChildFile("visual-detail-v1.txt").loadFileAsString().trim(),
              juce::String(mode));
  }
}

TEST_F(ToolsWindowTest, SurfaceThemeRepaintsEveryViewAndIsKeptForTheNextStart) {
  auto& w = Open();
  // The starting theme is kept and set back at the end, since the theme is stored outside the
  // window and would carry into later tests.
  const ui::SurfaceTheme original = visual_v2::ThemeStorage();
  LookProbe probe;
  w.addChildComponent(probe);
  const juce::Colour before = SharedLookAndFeel().findColour(juce::PopupMenu::backgroundColourId);

  w.HandleToolsChoice(tools::kObsidianTheme);
  EXPECT_EQ(visual_v2::ThemeStorage(), ui::SurfaceTheme::Obsidian);
  EXPECT_EQ(visual_v2::ReadStoredTheme(), ui::SurfaceTheme::Obsidian);
  EXPECT_GE(probe.changes, 1);
  // If the run began in Obsidian, the popup colour need not change, so that check is skipped.
  if (original != ui::SurfaceTheme::Obsidian) {
    EXPECT_NE(SharedLookAndFeel().findColour(juce::PopupMenu::backgroundColourId), before);
  }
  const auto ticked = TickedIds(w.ToolsState());
  EXPECT_NE(std::find(ticked.begin(), ticked.end(), tools::kObsidianTheme), ticked.end());

  const int changes = probe.changes;
  w.HandleToolsChoice(tools::kGraphiteTheme);
  EXPECT_EQ(visual_v2::ReadStoredTheme(), ui::SurfaceTheme::Graphite);
  EXPECT_GT(probe.changes, changes);
  w.removeChildComponent(&probe);
  w.SetSurfaceTheme(original);
}

TEST_F(ToolsWindowTest, ColoursTakenFromTheSoundFollowTheTheme) {
  auto& w = Open();
  const ui::SurfaceTheme original = visual_v2::ThemeStorage();
  // The inline mixer shows under the playing surface; hidden views recolour when next shown.
  w.Workspace().SetInlineMixerExpanded(true);
  ASSERT_TRUE(w.Workspace().inlineMixer.isVisible());
  for (const ui::SurfaceTheme theme : {ui::SurfaceTheme::Obsidian, ui::SurfaceTheme::Graphite}) {
    w.SetSurfaceTheme(theme);
    EXPECT_EQ(w.Workspace().inlineMixer.StripFor(1)->status.findColour(juce::Label::textColourId),
              PaletteColour(theme, ui::PaletteRole::MutedInk));
  }
  EXPECT_NE(PaletteColour(ui::SurfaceTheme::Obsidian, ui::PaletteRole::MutedInk),
            PaletteColour(ui::SurfaceTheme::Graphite, ui::PaletteRole::MutedInk));
  w.SetSurfaceTheme(original);
}

TEST_F(ToolsWindowTest, HostTempoSyncTwiceReturnsAndRecordsTwoSteps) {
  auto& w = Open();
  const bool start = w.HostTempoSync();
  const auto before = w.Session().undo.entries.size();
  for (int i = 0; i < 2; ++i) {
    // When hosted, the audio-settings id toggles tempo sync and the host session follows. Each
    // commit closes one step, so the two toggles leave two labelled entries.
    w.HandleToolsChoice(tools::kAudioSettings);
    EXPECT_EQ(w.HostTempoSync(), i == 0 ? !start : start);
    EXPECT_EQ(host.processor->GetHostedSnapshot().session.hostSync, w.HostTempoSync());
    w.CommitUndoCapture();
  }
  ASSERT_EQ(w.Session().undo.entries.size(), before + 2);
  EXPECT_EQ(w.Session().undo.entries[before].label, "Host tempo sync");
  EXPECT_EQ(w.Session().undo.entries[before + 1].label, "Host tempo sync");

  // The AUDIO button is the same command.
  test::Click(w.AudioButton());
  EXPECT_EQ(w.HostTempoSync(), !start);
}

TEST_F(ToolsWindowTest, PerformanceDetailsReadTheAudioHost) {
  auto& w = Open();
  const tools::PerformanceDetailsInput input = w.PerformanceDetails();
  // The input is read from the audio host and the system, so the text carries the host's 48000 Hz
  // and a voices line.
  EXPECT_EQ(input.sampleRate, host.processor->Audio().sampleRate.load());
  EXPECT_EQ(input.logicalCores, juce::SystemStats::getNumCpus());
  EXPECT_EQ(input.visualMode, w.Visuals().mode);
  const juce::String text = tools::PerformanceDetailsText(input);
  EXPECT_TRUE(text.contains("\nVoices: ")) << text;
  EXPECT_TRUE(text.contains("Audio: supplied by host\n48000 Hz")) << text;
}

class ToolsDisplayTest : public test::WindowCommandsTest {};

TEST_F(ToolsDisplayTest, DisplayMidiSettingsOpenOnceAndReachTheWindow) {
  test::PrepareBareDisplay();
  auto& w = Open();
  w.setSize(1280, 800);
  w.addToDesktop(0);
  w.setVisible(true);

  // TOOLS opens the menu; dismissing it does nothing.
  ASSERT_TRUE(w.ToolsButton().onClick);
  w.ToolsButton().onClick();
  synthetic::DeliverPendingMessages();
  EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
  synthetic::DeliverPendingMessages();
  EXPECT_EQ(w.SettingsContent(), nullptr);

  w.HandleToolsChoice(tools::kMidiSettings);
  auto* first = dynamic_cast<MidiSettingsPanel*>(w.SettingsContent());
  ASSERT_NE(first, nullptr);
  // The panel is told it is hosted, and the call-out box uses the shared look-and-feel.
  ASSERT_NE(w.SettingsCallout(), nullptr);
  EXPECT_TRUE(first->hosted);
  EXPECT_EQ(&w.SettingsCallout()->getLookAndFeel(), &SharedLookAndFeel());
  // The SafePointer becomes null when its component is deleted, so it can show that opening again
  // destroyed the first panel.
  juce::Component::SafePointer<juce::Component> firstPanel(first);

  w.HandleToolsChoice(tools::kMidiSettings);
  EXPECT_EQ(firstPanel.getComponent(), nullptr);  // the old pop-up went with its panel
  auto* second = dynamic_cast<MidiSettingsPanel*>(w.SettingsContent());
  ASSERT_NE(second, nullptr);
  // The replaced box's late modal callback must leave the new pop-up alone.
  synthetic::DeliverPendingMessages();
  ASSERT_EQ(w.SettingsContent(), second);
  ASSERT_NE(w.SettingsCallout(), nullptr);

  // The panel's learn reaches the window's MIDI learn; its cancel disarms it.
  ASSERT_TRUE(second->onLearn);
  // The control id passed to the panel's learn callback comes back unchanged as the armed control.
  second->onLearn(dsp::ControlId{9});
  EXPECT_EQ(w.MidiLearnControl(), 9);
  second->onCancelLearn();
  EXPECT_EQ(w.MidiLearnControl(), kNoControlArmed);
  // Cancelling shows its message for sixty ticks.
  EXPECT_EQ(w.StatusText(), "MIDI LEARN CANCELLED");
  EXPECT_EQ(w.StatusTicks(), 60);

  // Dismissing deletes box and panel through the modal callback.
  w.SettingsCallout()->exitModalState(0);
  synthetic::DeliverPendingMessages();
  EXPECT_EQ(w.SettingsCallout(), nullptr);
  EXPECT_EQ(w.SettingsContent(), nullptr);

  // A pop-up still open when the window closes goes with it; its late dismissal does nothing.
  w.HandleToolsChoice(tools::kMidiSettings);
  juce::Component::SafePointer<juce::CallOutBox> box(w.SettingsCallout());
  ASSERT_NE(box.getComponent(), nullptr);
  // Destroying the window deletes the open box with it. The messages delivered afterwards must
  // find nothing to act on.
  window.reset();
  EXPECT_EQ(box.getComponent(), nullptr);
  synthetic::DeliverPendingMessages();
}

}  // namespace
}  // namespace vantorel::desktop
