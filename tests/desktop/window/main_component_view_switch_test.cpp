// Every switch between the window's views, tried as a musician would: from each view (playing
// surface, Your Controls, rhythm editor, sequence, source editor, classic, modelling, heritage,
// design) a button, menu item, key or command lands on the workspace navigation and the view that
// the commands name, and nothing laid out afterwards takes it back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/design/design_launchpad.h"
#include "desktop/layout/layout_preset.h"
#include "desktop/test_control_ids.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_tools.h"
#include "desktop/window/window_commands_support.h"

namespace vantorel::desktop {
namespace view_switch_test {

// Item ids of a control's right-click menu.
constexpr int kAddExpressionItem = 9;
// Item ids passed straight to HandleModulationMenu, skipping the popup itself.
constexpr int kPinItem = 12;
constexpr int kConnectionsItem = 13;
constexpr int kAddRhythmItem = 31;
// The control whose right-click menu every control-menu step builds.
constexpr dsp::ControlId kMenuControl = test::kResonance;

// Visible itself and through every parent up to the window, with a size.
bool ShownIn(const juce::Component& component, const juce::Component& window) {
  // A zero-sized component counts as hidden even when its visible flag is set.
  if (component.getWidth() <= 0 || component.getHeight() <= 0) return false;
  // Walks up the parent chain to the window; reaching null first means the component is not inside
  // this window, which also counts as hidden.
  for (const juce::Component* c = &component; c != &window; c = c->getParentComponent())
    if (c == nullptr || !c->isVisible()) return false;
  return true;
}

// Every view the window shows, in a fixed order, joined by " + ".
std::string Shows(MainComponent& w) {
  PerformanceWorkspace& ws = w.Workspace();
  // The order is fixed so that expected strings match: the sequence opened over the playing
  // surface always reads "surface + sequence", because the surface comes before the sequence here.
  const std::pair<const char*, const juce::Component*> views[] = {
      {"heritage", &w.Heritage()},
      {"modelling", &w.Modelling()},
      {"inspector", &w.InspectorViewport()},
      {"routing", &w.Routing()},
      {"learn", &w.LearnZone()},
      {"design", &ws.designLaunchpad},
      {"classic", &ws.classicViewport},
      {"your controls", &ws.board},
      {"rhythm", &ws.rhythmViewport},
      {"surface", &ws.wovenCanvas},
      {"editor", &ws.backdrop},
      {"sequence", &ws.sequenceCanvas},
      {"browser", &w.Browser()},
      {"sketchpad", &w.Sketchpad()},
      {"expression", &w.Expression()},
  };
  std::string shown;
  for (const auto& [name, view] : views)
    if (ShownIn(*view, w)) shown += (shown.empty() ? "" : " + ") + std::string(name);
  // "nothing" stands for no view shown, so an empty window fails its row with a readable value.
  return shown.empty() ? "nothing" : shown;
}

// The navigation's view flags as letters: E source editor, C classic, R rhythm editor, Y Your
// Controls, Q sequence.
std::string Flags(const WorkspaceNavigationState& state) {
  // Letters are added in a fixed order, so the source editor over classic always reads "EC" and
  // never "CE"; no flags set gives "".
  std::string flags;
  if (state.editorOpen) flags += 'E';
  if (state.classic) flags += 'C';
  if (state.rhythm) flags += 'R';
  if (state.yourControls) flags += 'Y';
  if (state.sequence) flags += 'Q';
  return flags;
}

// The view number the window hands the host: 0 performance board, 1 design, 2 classic, 3
// modelling, 4 to 6 heritage.
int ViewOf(MainComponent& w) {
  // Read from the session the window would hand the host, so a row also checks what a host project
  // would store.
  return w.CaptureHostedSession().view;
}

// A musician's next click comes ticks of the window's timer later.
void Settle(MainComponent& w) {
  // Two timer ticks, so anything the window defers to its timer has run before the next step
  // looks.
  for (int i = 0; i < 2; ++i) w.timerCallback();
}

// Runs the action of the layout menu's item with the text, as a click on it would.
void Choose(MainComponent& w, const juce::String& text) {
  // A fresh menu is built on every call; the first item whose text matches exactly is run through
  // its action, and the test fails when no item matches or the item has no action.
  const juce::PopupMenu menu = w.MakeLayoutMenu();
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    if (it.getItem().text == text) {
      ASSERT_TRUE(it.getItem().action != nullptr) << text;
      it.getItem().action();
      Settle(w);
      return;
    }
  FAIL() << "no item " << text;
}

// A press of a button the musician can see on screen.
void Press(juce::Button& button, MainComponent& w) {
  // Refuses a button that is not on screen, so no row can pass by clicking something the musician
  // could not reach.
  ASSERT_TRUE(ShownIn(button, w)) << button.getButtonText();
  test::Click(button);
  Settle(w);
}

void ChooseControlItem(MainComponent& w, int item) {
  // Building the menu fills the context for kMenuControl; handling the item then runs it as if it
  // had been chosen.
  MainComponent::ModulationMenuContext context;
  w.BuildModulationMenu(kMenuControl, context);
  w.HandleModulationMenu(context, item);
}

struct Step {
  const char* name;
  std::function<void(MainComponent&, test::WindowCommandsTest&)> run;
};

class ViewSwitchTest : public test::WindowCommandsTest {
 public:
  // A layout file that shows `presentation` in `mode`.
  juce::File LayoutFile(MainComponent& w, int presentation, const char* mode) {
    // Starts from the window's current layout, so the file differs from it only in presentation
    // and mode.
    auto layout = w.CaptureLayoutState();
    layout->setAttribute("presentation", presentation);
    layout->setAttribute("mode", mode);
    // Compares through juce::String, since comparing the two char pointers would test their
    // addresses, not their text.
    const juce::File file =
        File(mode == juce::String("design") ? "Design.vantorel-layout" : "Perform.vantorel-layout");
    LayoutPreset::Write(file, *layout);
    return file;
  }
  // The host replaces its session with one on `view`, as a project restore does.
  void HostShows(int view) {
    // Uses the processor of the row being run rather than the fixture's own host.
    plugin::Processor& processor = *rowHost->processor;
    const HostedSnapshot snapshot = processor.GetHostedSnapshot();
    plugin::Session next = snapshot.session;
    next.view = view;
    // The commit is given the session and count it replaces; asserting acceptance keeps a refused
    // commit from passing as a view that merely did not change.
    ASSERT_TRUE(processor.CommitHostedSession(next, snapshot.session, snapshot.count).accepted);
  }

  // Set at the top of each row, before any step runs, and left pointing at a processor that is
  // destroyed at the end of that row.
  test::HostedProcessor* rowHost = nullptr;  // the processor of the row being run
};

// ---- the starting views, reached as a musician reaches them -------------------------------------

void Perform(MainComponent& w) {
  Press(w.PerformButton(), w);
}
void Design(MainComponent& w) {
  Press(w.DesignButton(), w);
}

// Starting views are reached only through buttons on screen or the layout menu, as a musician
// would reach them.
const Step kSurface{"playing surface", [](MainComponent& w, auto&) { Perform(w); }};
const Step kYourControls{"Your Controls", [](MainComponent& w, auto&) {
                           Perform(w);
                           Press(w.Workspace().yourControlsButton, w);
                         }};
// MUTATE pressed on the playing surface opens Your Controls, as the rows that start from this step
// expect.
const Step kMutatedYourControls{"Your Controls after MUTATE", [](MainComponent& w, auto&) {
                                  Perform(w);
                                  Press(w.MutateButton(), w);
                                }};
const Step kRhythm{"rhythm editor", [](MainComponent& w, auto&) {
                     Perform(w);
                     Press(w.ArpsButton(), w);
                   }};
const Step kSequence{"sequence", [](MainComponent& w, auto&) {
                       Perform(w);
                       Press(w.SeqButton(), w);
                     }};
const Step kSourceEditor{"source editor", [](MainComponent& w, auto&) {
                           Perform(w);
                           Press(w.DetailsButton(), w);
                         }};
// Classic and the views below are chosen from the layout menu by item text, so a renamed item
// fails with "no item".
const Step kClassic{"classic", [](MainComponent& w, auto&) { Choose(w, "Classic"); }};
const Step kClassicEditor{"classic, source editor open", [](MainComponent& w, auto&) {
                            Choose(w, "Classic");
                            Press(w.DetailsButton(), w);
                          }};
const Step kClassicYourControls{"classic, Your Controls open after MUTATE",
                                [](MainComponent& w, auto&) {
                                  Choose(w, "Classic");
                                  Press(w.MutateButton(), w);
                                }};
const Step kModelling{"modelling", [](MainComponent& w, auto&) { Choose(w, "Model"); }};
const Step kHeritage{"heritage",
                     [](MainComponent& w, auto&) { Choose(w, "Heritage / slider panel"); }};
const Step kDesign{"design", [](MainComponent& w, auto&) {
                     Perform(w);
                     Design(w);
                   }};
// The design view with one of its launchpad's buttons pressed.
Step DesignWith(const char* name, std::function<void()> DesignLaunchpad::*button) {
  // button is a pointer to one of the launchpad's std::function members; it is called after the
  // design view is reached, then the window settles.
  return {name, [button](MainComponent& w, auto&) {
            Perform(w);
            Design(w);
            (w.Workspace().designLaunchpad.*button)();
            Settle(w);
          }};
}
const Step kDesignYourControls =
    DesignWith("design, Your Controls open", &DesignLaunchpad::onYourControls);
const Step kDesignRhythm = DesignWith("design, ARP panel open", &DesignLaunchpad::onArp);
const Step kDesignSequence = DesignWith("design, sequence open", &DesignLaunchpad::onSeq);
const Step kDesignEditor = DesignWith("design, FX editor open", &DesignLaunchpad::onFx);

// ---- the actions
// ----------------------------------------------------------------------------------

const Step kDesignAction{"DESIGN", [](MainComponent& w, auto&) { Design(w); }};
// Each action is the one thing a row does after its starting view.
const Step kPerformAction{"PERFORM", [](MainComponent& w, auto&) { Perform(w); }};
const Step kWovenAction{"Layout > Woven", [](MainComponent& w, auto&) { Choose(w, "Woven"); }};
const Step kClassicAction{"Layout > Classic",
                          [](MainComponent& w, auto&) { Choose(w, "Classic"); }};
const Step kModelAction{"Layout > Model", [](MainComponent& w, auto&) { Choose(w, "Model"); }};
const Step kHeritageAction{"Layout > Heritage / dual oscillator", [](MainComponent& w, auto&) {
                             Choose(w, "Heritage / dual oscillator");
                           }};
const Step kEditLayoutAction{"Layout > Edit layout",
                             [](MainComponent& w, auto&) { Choose(w, "Edit layout"); }};
// The steps' own names give presentation 0 as Woven and 1 as Classic.
const Step kPerformFileAction{
    "a layout file, mode perform, Woven", [](MainComponent& w, test::WindowCommandsTest& t) {
      w.ApplyLayoutFile(static_cast<ViewSwitchTest&>(t).LayoutFile(w, 0, "perform"));
    }};
const Step kClassicFileAction{
    "a layout file, mode perform, Classic", [](MainComponent& w, test::WindowCommandsTest& t) {
      w.ApplyLayoutFile(static_cast<ViewSwitchTest&>(t).LayoutFile(w, 1, "perform"));
    }};
const Step kDesignFileDropAction{
    "a layout file, mode design, dropped", [](MainComponent& w, test::WindowCommandsTest& t) {
      const juce::File file = static_cast<ViewSwitchTest&>(t).LayoutFile(w, 0, "design");
      // Goes through the window's drop handler with the file's full path, at a point inside the
      // window.
      w.filesDropped({file.getFullPathName()}, 10, 10);
    }};
const Step kMutateAction{"MUTATE", [](MainComponent& w, auto&) { Press(w.MutateButton(), w); }};
const Step kDesignMutateAction{"design view MUTATE", [](MainComponent& w, auto&) {
                                 // Asserted first, since calling an empty std::function throws
                                 // std::bad_function_call.
                                 ASSERT_TRUE(w.Workspace().designLaunchpad.onMutate);
                                 w.Workspace().designLaunchpad.onMutate();
                               }};
const Step kRandomizeAction{"TOOLS > Randomize patch", [](MainComponent& w, auto&) {
                              w.HandleToolsChoice(tools::kRandomize);
                            }};
const Step kArpsAction{"deck ARPS", [](MainComponent& w, auto&) { Press(w.ArpsButton(), w); }};
const Step kSeqAction{"deck SEQ", [](MainComponent& w, auto&) { Press(w.SeqButton(), w); }};
const Step kDetailsAction{"deck SOURCE (details)",
                          [](MainComponent& w, auto&) { Press(w.DetailsButton(), w); }};
const Step kBrowseAction{"BROWSE", [](MainComponent& w, auto&) { Press(w.BrowseButton(), w); }};
const Step kUndoAction{"Undo", [](MainComponent& w, auto&) { Press(w.UndoButton(), w); }};
const Step kOpenPresetAction{"a factory sound from the patch box",
                             [](MainComponent& w, auto&) { w.SelectPreset(2); }};
const Step kConnectionsAction{"control menu > Connections for this parameter...",
                              [](MainComponent& w, auto&) {
                                ChooseControlItem(w, kConnectionsItem);
                                // Connections opens the design pad with its matrix shown, which
                                // the rows also record as the design view.
                                ASSERT_NE(w.DesignPad(), nullptr);
                                EXPECT_TRUE(w.DesignPad()->MatrixShown());
                              }};
const Step kAddRhythmAction{"control menu > Add a rhythm module > here",
                            [](MainComponent& w, auto&) { ChooseControlItem(w, kAddRhythmItem); }};
const Step kPinAction{"control menu > Pin to Performance",
                      [](MainComponent& w, auto&) { ChooseControlItem(w, kPinItem); }};
const Step kEscapeAction{"Escape", [](MainComponent& w, auto&) {
                           // true means the window consumed Escape rather than passing it on.
                           EXPECT_TRUE(w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
                         }};
const Step kYourControlsAction{"workspace YOUR CONTROLS", [](MainComponent& w, auto&) {
                                 Press(w.Workspace().yourControlsButton, w);
                               }};
const Step kBackToPlayAction{"workspace BACK TO PLAY", [](MainComponent& w, auto&) {
                               // The same workspace button reads BACK TO PLAY while the rhythm
                               // editor is open, so its text is checked before it is pressed.
                               ASSERT_EQ(w.Workspace().arpsButton.getButtonText(), "BACK TO PLAY");
                               Press(w.Workspace().arpsButton, w);
                             }};
const Step kRoutingAction{"TOOLS > Typed routing...", [](MainComponent& w, auto&) {
                            w.HandleToolsChoice(tools::kTypedRouting);
                          }};
const Step kReleaseStagesAction{"TOOLS > Release stages...", [](MainComponent& w, auto&) {
                                  w.HandleToolsChoice(tools::kReleaseStages);
                                }};
const Step kReleaseStagesBackAction{"TOOLS > Release stages..., then BACK TO SOUND",
                                    [](MainComponent& w, auto&) {
                                      w.HandleToolsChoice(tools::kReleaseStages);
                                      // BACK TO SOUND must be on screen after the release stages
                                      // page opens, or Press fails the row.
                                      Press(w.BackToSoundButton(), w);
                                    }};
const Step kLearnCancelledAction{
    "TOOLS > Learn a sound, chooser cancelled",
    [](MainComponent& w, auto&) { w.HandleToolsChoice(tools::kLearnSound); }};
const Step kSketchpadAction{"TOOLS > Chord sketchpad...", [](MainComponent& w, auto&) {
                              w.HandleToolsChoice(tools::kChordSketchpad);
                            }};
const Step kRoutingBackAction{"TOOLS > Typed routing..., then BACK or CLOSE ROUTING",
                              [](MainComponent& w, auto&) {
                                w.HandleToolsChoice(tools::kTypedRouting);
                                // Settled first, so the routing page's button is laid out and
                                // visible before it is pressed.
                                Settle(w);
                                Press(w.BackToSoundButton(), w);
                              }};
const Step kSketchpadCloseAction{"TOOLS > Chord sketchpad..., then its close",
                                 [](MainComponent& w, auto&) {
                                   w.HandleToolsChoice(tools::kChordSketchpad);
                                   Settle(w);
                                   // Both close callbacks are asserted set before being called, as
                                   // with the design view's MUTATE.
                                   ASSERT_TRUE(w.Sketchpad().onClose);
                                   w.Sketchpad().onClose();
                                 }};
const Step kExpressionAction{"control menu > Add expression...", [](MainComponent& w, auto&) {
                               ChooseControlItem(w, kAddExpressionItem);
                             }};
const Step kExpressionCloseAction{"control menu > Add expression..., then its close",
                                  [](MainComponent& w, auto&) {
                                    ChooseControlItem(w, kAddExpressionItem);
                                    Settle(w);
                                    ASSERT_TRUE(w.Expression().onCancel);
                                    w.Expression().onCancel();
                                  }};
const Step kMotionRoutingAction{
    "motion rack routing", [](MainComponent& w, auto&) { w.Workspace().motionRack.onOpen(1); }};
const Step kMotionRhythmAction{"motion rack rhythm",
                               [](MainComponent& w, auto&) { w.Workspace().motionRack.onOpen(3); }};
const Step kHostClassicAction{"the host's project on the classic view",
                              [](MainComponent&, test::WindowCommandsTest& t) {
                                // 2 is classic and 0 the performance board in the numbering that
                                // ViewOf reads.
                                static_cast<ViewSwitchTest&>(t).HostShows(2);
                              }};
const Step kHostBoardAction{"the host's project on the performance board",
                            [](MainComponent&, test::WindowCommandsTest& t) {
                              static_cast<ViewSwitchTest&>(t).HostShows(0);
                            }};
const Step kMixerSurfaceAction{"inspector surface MIXER", [](MainComponent& w, auto&) {
                                 // Changing the inspector surface alone is enough, per its rows,
                                 // to open the source editor.
                                 w.SetInspectorSurface(dsp::ControlSurface::Mixer);
                               }};

struct Row {
  // References to the named Step constants, which live for the whole program, so the rows can hold
  // them without copying.
  const Step& from;
  const Step& action;
  const char* flags;  // the navigation's view flags afterwards (see Flags)
  int view;           // the view number afterwards (see ViewOf)
  const char* shows;  // what the window shows afterwards (see Shows)
};

TEST_F(ViewSwitchTest, EverySwitchLandsOnItsNavigationAndView) {
  // Each row reads: from this view, this action, then these flags, this view number and these
  // shown views.
  const Row rows[] = {
      // What a walk through the window found.
      {kMutatedYourControls, kDesignAction, "", 1, "design"},
      {kDesignYourControls, kPerformAction, "", 0, "surface"},
      {kDesignRhythm, kPerformAction, "", 0, "surface"},
      {kDesignSequence, kPerformAction, "", 0, "surface"},
      {kDesignYourControls, kWovenAction, "", 0, "surface"},
      {kDesignRhythm, kPerformFileAction, "", 0, "surface"},
      {kDesignSequence, kClassicAction, "C", 2, "classic"},
      {kClassicEditor, kPerformAction, "C", 2, "classic"},
      {kClassicEditor, kClassicAction, "C", 2, "classic"},
      {kYourControls, kConnectionsAction, "", 1, "design"},
      {kClassic, kMutateAction, "Y", 2, "your controls"},
      {kClassic, kRandomizeAction, "Y", 2, "your controls"},
      {kClassic, kArpsAction, "R", 2, "rhythm"},
      {kClassic, kSeqAction, "Q", 2, "surface + sequence"},
      {kClassic, kAddRhythmAction, "R", 2, "rhythm"},
      {kClassicYourControls, kBrowseAction, "Y", 2, "your controls + browser"},
      {kClassicYourControls, kUndoAction, "Y", 2, "your controls"},

      // DESIGN from every view.
      {kSurface, kDesignAction, "", 1, "design"},
      {kYourControls, kDesignAction, "", 1, "design"},
      {kRhythm, kDesignAction, "", 1, "design"},
      {kSequence, kDesignAction, "", 1, "design"},
      {kSourceEditor, kDesignAction, "", 1, "design"},
      {kClassic, kDesignAction, "", 1, "design"},
      {kClassicEditor, kDesignAction, "", 1, "design"},
      {kClassicYourControls, kDesignAction, "", 1, "design"},
      {kModelling, kDesignAction, "", 1, "design"},
      {kHeritage, kDesignAction, "", 1, "design"},
      {kDesignRhythm, kDesignAction, "", 1, "design"},
      {kDesignEditor, kDesignAction, "", 1, "design"},

      // PERFORM shows the layout last chosen, whole.
      {kSurface, kPerformAction, "", 0, "surface"},
      {kYourControls, kPerformAction, "", 0, "surface"},
      {kRhythm, kPerformAction, "", 0, "surface"},
      {kSequence, kPerformAction, "", 0, "surface"},
      {kSourceEditor, kPerformAction, "", 0, "surface"},
      {kClassic, kPerformAction, "C", 2, "classic"},
      {kClassicYourControls, kPerformAction, "C", 2, "classic"},
      {kModelling, kPerformAction, "", 3, "modelling"},
      {kHeritage, kPerformAction, "", 4, "heritage"},
      {kDesign, kPerformAction, "", 0, "surface"},
      {kDesignEditor, kPerformAction, "", 0, "surface"},

      // The layout menu and layout files.
      {kClassicYourControls, kWovenAction, "", 0, "surface"},
      {kSourceEditor, kClassicAction, "C", 2, "classic"},
      {kRhythm, kClassicAction, "C", 2, "classic"},
      {kModelling, kClassicAction, "C", 2, "classic"},
      {kClassic, kModelAction, "", 3, "modelling"},
      {kYourControls, kModelAction, "", 3, "modelling"},
      {kSurface, kHeritageAction, "", 5, "heritage"},
      {kModelling, kHeritageAction, "", 5, "heritage"},
      {kHeritage, kHeritageAction, "", 5, "heritage"},
      {kDesign, kClassicFileAction, "C", 2, "classic"},
      {kClassicYourControls, kPerformFileAction, "", 0, "surface"},
      {kYourControls, kDesignFileDropAction, "", 1, "design"},
      {kClassic, kDesignFileDropAction, "", 1, "design"},
      {kModelling, kEditLayoutAction, "", 0, "surface"},
      {kClassic, kEditLayoutAction, "C", 2, "classic"},

      // MUTATE and randomise open Your Controls unless the design view shows.
      {kSurface, kMutateAction, "Y", 0, "your controls"},
      {kRhythm, kMutateAction, "Y", 0, "your controls"},
      {kSequence, kMutateAction, "Y", 0, "your controls"},
      {kSourceEditor, kMutateAction, "Y", 0, "your controls"},
      {kClassicEditor, kMutateAction, "Y", 2, "your controls"},
      {kDesign, kDesignMutateAction, "", 1, "design"},
      {kDesign, kRandomizeAction, "", 1, "design"},
      {kDesignYourControls, kRandomizeAction, "Y", 1, "your controls"},
      {kDesignRhythm, kRandomizeAction, "R", 1, "design + rhythm"},
      {kModelling, kMutateAction, "Y", 3, "modelling"},
      {kHeritage, kMutateAction, "Y", 4, "heritage"},

      // The keyboard deck.
      {kSurface, kArpsAction, "R", 0, "rhythm"},
      {kYourControls, kArpsAction, "R", 0, "rhythm"},
      {kSequence, kArpsAction, "R", 0, "rhythm"},
      {kSourceEditor, kArpsAction, "R", 0, "rhythm"},
      {kClassicEditor, kArpsAction, "R", 2, "rhythm"},
      {kModelling, kArpsAction, "R", 3, "modelling"},
      {kSurface, kSeqAction, "Q", 0, "surface + sequence"},
      {kRhythm, kSeqAction, "Q", 0, "surface + sequence"},
      {kYourControls, kSeqAction, "Q", 0, "surface + sequence"},
      {kSurface, kDetailsAction, "E", 0, "surface + editor"},
      {kYourControls, kDetailsAction, "EY", 0, "your controls + editor"},
      {kRhythm, kDetailsAction, "E", 0, "surface + editor"},
      {kSequence, kDetailsAction, "E", 0, "surface + editor"},
      {kClassic, kDetailsAction, "EC", 2, "classic + editor"},
      {kClassicYourControls, kDetailsAction, "EY", 2, "your controls + editor"},
      {kModelling, kDetailsAction, "E", 3, "modelling"},

      // The browser, undo and a patch opened leave the view as it is.
      {kSurface, kBrowseAction, "", 0, "surface + browser"},
      {kDesign, kBrowseAction, "", 1, "design + browser"},
      {kClassic, kBrowseAction, "C", 2, "classic + browser"},
      {kMutatedYourControls, kUndoAction, "Y", 0, "your controls"},
      {kClassicYourControls, kOpenPresetAction, "Y", 2, "your controls"},
      {kClassicEditor, kOpenPresetAction, "EC", 2, "classic + editor"},
      {kDesignRhythm, kOpenPresetAction, "R", 1, "design + rhythm"},

      // A control's menu.
      {kClassic, kConnectionsAction, "", 1, "design"},
      {kRhythm, kConnectionsAction, "", 1, "design"},
      {kSourceEditor, kConnectionsAction, "", 1, "design"},
      {kModelling, kConnectionsAction, "", 1, "design"},
      {kDesignEditor, kConnectionsAction, "", 1, "design"},
      {kSurface, kAddRhythmAction, "R", 0, "rhythm"},
      {kYourControls, kAddRhythmAction, "R", 0, "rhythm"},
      {kClassicEditor, kAddRhythmAction, "R", 2, "rhythm"},
      {kDesign, kAddRhythmAction, "R", 1, "design + rhythm"},
      {kModelling, kAddRhythmAction, "R", 3, "modelling"},
      {kSurface, kPinAction, "Y", 0, "your controls"},
      {kClassic, kPinAction, "Y", 2, "your controls"},
      {kClassicEditor, kPinAction, "EY", 2, "your controls + editor"},
      {kDesign, kPinAction, "Y", 1, "your controls"},

      // Escape closes the overlays and keeps the classic view.
      {kYourControls, kEscapeAction, "", 0, "surface"},
      {kRhythm, kEscapeAction, "", 0, "surface"},
      {kSequence, kEscapeAction, "", 0, "surface"},
      {kSourceEditor, kEscapeAction, "", 0, "surface"},
      {kClassicEditor, kEscapeAction, "C", 2, "classic"},
      {kClassicYourControls, kEscapeAction, "", 2, "surface"},
      {kDesignYourControls, kEscapeAction, "", 1, "design"},
      {kDesignRhythm, kEscapeAction, "", 1, "design"},
      {kDesignSequence, kEscapeAction, "", 1, "design"},
      {kDesignEditor, kEscapeAction, "", 1, "design"},

      // The workspace's own buttons.
      {kSurface, kYourControlsAction, "Y", 0, "your controls"},
      {kYourControls, kYourControlsAction, "", 0, "surface"},
      {kClassic, kYourControlsAction, "Y", 2, "your controls"},
      {kRhythm, kYourControlsAction, "Y", 0, "your controls"},
      {kRhythm, kBackToPlayAction, "", 0, "surface"},
      {kDesignYourControls, kYourControlsAction, "", 1, "design"},

      // Pages and overlays of the window.
      {kSurface, kRoutingAction, "", 0, "routing"},
      {kDesign, kRoutingAction, "", 1, "routing + design"},
      {kClassic, kReleaseStagesAction, "C", 2, "inspector"},
      {kClassic, kReleaseStagesBackAction, "C", 2, "classic"},
      {kClassicYourControls, kLearnCancelledAction, "Y", 2, "your controls"},
      {kDesign, kSketchpadAction, "", 1, "design + sketchpad"},
      {kSurface, kRoutingBackAction, "", 0, "surface"},
      {kDesign, kRoutingBackAction, "", 1, "design"},
      {kClassicYourControls, kRoutingBackAction, "Y", 2, "your controls"},
      {kClassicYourControls, kSketchpadCloseAction, "Y", 2, "your controls"},
      {kClassicYourControls, kExpressionAction, "Y", 2, "your controls + expression"},
      {kDesignRhythm, kExpressionAction, "R", 1, "design + rhythm + expression"},
      {kClassicEditor, kExpressionCloseAction, "EC", 2, "classic + editor"},
      {kSurface, kMotionRoutingAction, "", 0, "routing"},
      {kSurface, kMotionRhythmAction, "R", 0, "rhythm"},
      {kModelling, kMixerSurfaceAction, "E", 0, "surface + editor"},

      // A view the host moves takes the workspace's classic view along.
      {kYourControls, kHostClassicAction, "C", 2, "classic"},
      {kDesignRhythm, kHostClassicAction, "C", 2, "classic"},
      {kClassicEditor, kHostBoardAction, "", 0, "surface"},
      {kDesign, kMixerSurfaceAction, "E", 1, "design + editor"},
  };

  // Every row runs on a new window, so any row can fail without affecting the next one.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.from.name) + " > " + row.action.name);
    // Each row on a window of its own, on a processor of its own: nothing of the previous row's
    // view travels in the host's session or the preference files.
    window.reset();
    // A processor of the row's own, so the host session that the previous row left behind does not
    // carry into this one.
    auto processor = std::make_unique<test::HostedProcessor>();
    rowHost = processor.get();
    window =
        std::make_unique<MainComponent>(&processor->processor->Audio(), processor->processor.get());
    // The fixture's scripted dialogs are shared by every row's window.
    window->SetFileDialogs(std::make_unique<test::ScriptedDialogs>(dialogs));
    window->setSize(1600, 1000);
    MainComponent& w = *window;

    // A fatal failure inside a step, such as a hidden button, returns from the whole test here
    // rather than checking a view the row never reached.
    ASSERT_NO_FATAL_FAILURE(row.from.run(w, *this));
    ASSERT_NO_FATAL_FAILURE(row.action.run(w, *this));
    // What the next ticks and layouts do must not move the view either.
    Tick(3);
    w.resized();
    // Flags, host view number and shown views are checked together, since each can be right while
    // another is wrong.
    EXPECT_EQ(Flags(w.Workspace().Navigation().State()), row.flags);
    EXPECT_EQ(ViewOf(w), row.view);
    EXPECT_EQ(Shows(w), row.shows);
    // The window goes before the row's processor leaves scope at the end of the iteration, since
    // the window holds its audio object and processor.
    window.reset();
  }
}

}  // namespace view_switch_test
}  // namespace vantorel::desktop
