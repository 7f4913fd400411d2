// Every editor view under the same abuse: random sanitised patches, sizes from nothing to the
// largest window, random drags. Children stay inside their view, handing a view a patch never
// reports an edit, and nothing a view reports is NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "desktop/board/performance_board.h"
#include "desktop/board/performance_boxes.h"
#include "desktop/browser/modelling_view.h"
#include "desktop/design/design_launchpad.h"
#include "desktop/design/design_sound_canvas.h"
#include "desktop/design/panel_actions_rules.h"
#include "desktop/design/woven_canvas.h"
#include "desktop/foundation/character_control.h"
#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/filter_control.h"
#include "desktop/foundation/learn_drop_zone.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/foundation/source_sculpture.h"
#include "desktop/foundation/wave_blend_control.h"
#include "desktop/harmony/chord_keyboard_view.h"
#include "desktop/harmony/chord_sketchpad.h"
#include "desktop/harmony/rhythm_editor.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/host/vantorel_audio.h"
#include "desktop/modulation/expression_window.h"
#include "desktop/modulation/modulation_matrix.h"
#include "desktop/modulation/relative_macro_editor.h"
#include "desktop/panels/additive_spectrum_control.h"
#include "desktop/panels/classic_view.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/panels/graph_view.h"
#include "desktop/panels/routing_deck.h"
#include "desktop/panels/sound_field.h"
#include "desktop/panels/source_mixer_panel.h"
#include "desktop/panels/wavetable_control.h"
#include "desktop/panels/whole_sound_strip.h"
#include "desktop/synthetic_events.h"
#include "desktop/workbench/effect_controls.h"
#include "desktop/workbench/fm_routing_map.h"
#include "desktop/workbench/source_workbench.h"
#include "desktop/workspace/performance_workspace.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "learn/patch_randomiser.h"
#include "plugin/bare_display.h"

namespace vantorel::desktop {
namespace {

// What a view told its owner while the test drove it.
struct Reports {
  // Counts every callback the view made, whatever it carried; the test expects zero right after a
  // patch hand-over.
  int edits = 0;
  // Names of the reports that carried a NaN or infinite value; the list is checked once per view
  // after all sounds.
  std::vector<std::string> nonFinite;

  // Each value report counts as an edit, and std::isfinite rejects infinity as well as NaN.
  void Value(const char* what, float value) {
    ++edits;
    if (!std::isfinite(value)) nonFinite.push_back(what);
  }
  // Judges a whole reported patch: every control index below kControlCount that has a descriptor,
  // read through ReadControl, then the depth and bias of each modulation route.
  void Sound(const char* what, const dsp::Patch& patch) {
    ++edits;
    for (int c = 0; c < dsp::kControlCount; ++c) {
      const auto id = static_cast<dsp::ControlId>(c);
      if (dsp::DescriptorFor(id) == nullptr) continue;
      if (!std::isfinite(dsp::ReadControl(patch, id)))
        nonFinite.push_back(std::string(what) + " control " + std::to_string(c));
    }
    for (const dsp::ModRoute& route : patch.mod.route)
      if (!std::isfinite(route.depth) || !std::isfinite(route.bias))
        nonFinite.push_back(std::string(what) + " route depth");
  }
  // Used for callbacks that carry no number, such as lock toggles, route edits and clicks.
  void Edit() { ++edits; }
};

// One view as its owner holds it: the component and how a patch is handed to it.
struct Harness {
  // An empty placer leaves sizing to plain setSize in the test's place helper.
  Harness(std::shared_ptr<juce::Component> v, std::function<void(const dsp::Patch&)> set,
          std::function<void(int, int)> placer = {})
      : view(std::move(v)), setPatch(std::move(set)), place(std::move(placer)) {}

  // Shared ownership keeps the view alive while the setter lambdas, which hold raw pointers from
  // view.get(), can still be called.
  std::shared_ptr<juce::Component> view;
  std::function<void(const dsp::Patch&)> setPatch;
  // How the owner sizes the view for an area; plain setSize unless the view scrolls.
  std::function<void(int, int)> place;
};

using Factory = std::function<Harness(Reports&)>;

template <typename View, typename... Args>
std::shared_ptr<View> Make(Args&&... args) {
  return std::make_shared<View>(std::forward<Args>(args)...);
}

// Graph controls share one base and one pair of callbacks.
template <typename Control, typename... Args>
Harness Graph(Reports& r, Args&&... args) {
  // The callback captures the Reports by reference, so the Reports must outlive the view; each
  // test declares Reports before the Harness, so it is destroyed after it.
  auto view = Make<Control>(std::forward<Args>(args)...);
  view->onChange = [&r](const dsp::Patch& p) { r.Sound("graph onChange", p); };
  return {view, [v = view.get()](const dsp::Patch& p) { v->SetPatch(p); }};
}

// A named way to build one view; the factory takes the Reports that the view's callbacks write
// into.
struct ViewCase {
  const char* name;
  Factory make;
};

// Returns factories rather than built views, so each test constructs every view fresh with its own
// Reports. The audio object is captured by reference and must outlive the list. The folder is
// captured by value and puts the files of file-backed views inside the test's temporary folder.
std::vector<ViewCase> Views(VantorelAudio& audio, const juce::File& folder) {
  std::vector<ViewCase> views;
  views.push_back({"performance board", [folder](Reports& r) {
                     auto v =
                         Make<PerformanceBoard>(folder.getChildFile("board.txt"), false, false, -1);
                     v->onControlChange = [&r](dsp::ControlId, float x) { r.Value("board", x); };
                     v->onPatchEdit = [&r](const dsp::Patch& p) { r.Sound("board", p); };
                     v->onComponentEdit = [&r](const dsp::Patch& p, const juce::String&) {
                       r.Sound("board component", p);
                     };
                     v->onToggleLock = [&r](dsp::ControlId) { r.Edit(); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"boxes", [folder](Reports& r) {
                     auto v = Make<PerformanceBoxes>(folder.getChildFile("boxes.txt"));
                     v->onControlChange = [&r](dsp::ControlId, float x) { r.Value("boxes", x); };
                     v->onToggleLock = [&r](dsp::ControlId) { r.Edit(); };
                     v->AddBox("BOX");
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  // Indices 0, 1, 2 and 4 each give one workbench case, where the index is passed to SetPatch, and
  // one rack case, where it is passed to the board's constructor.
  for (std::size_t source : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    views.push_back({"source workbench", [folder, source](Reports& r) {
                       auto v = Make<SourceWorkbench>(folder.getChildFile("workbench.txt"));
                       v->onPatchEdit = [&r](const dsp::Patch& p) { r.Sound("workbench", p); };
                       v->onLabelledEdit = [&r](const dsp::Patch& p, const juce::String&) {
                         r.Sound("workbench labelled", p);
                       };
                       return Harness{v, [b = v.get(), source](const dsp::Patch& p) {
                                        b->SetPatch(p, source);
                                      }};
                     }});
    views.push_back({"workbench rack", [source](Reports& r) {
                       // The workbench's inline rack: the board in its source-rack role.
                       auto v = Make<PerformanceBoard>(juce::File(), false, false,
                                                       static_cast<int>(source));
                       v->onControlChange = [&r](dsp::ControlId, float x) { r.Value("rack", x); };
                       v->onPatchEdit = [&r](const dsp::Patch& p) { r.Sound("rack", p); };
                       v->onComponentEdit = [&r](const dsp::Patch& p, const juce::String&) {
                         r.Sound("rack labelled", p);
                       };
                       return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                     }});
  }
  // No callbacks are wired here, so this view reports nothing, but it is still sized, handed
  // patches and dragged.
  views.push_back({"fm routing map", [](Reports&) {
                     auto v = Make<FmRoutingMap>();
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"design launchpad", [](Reports& r) {
                     auto v = Make<DesignLaunchpad>();
                     v->onPatch = [&r](const dsp::Patch& p) { r.Sound("launchpad", p); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p, 0); }};
                   }});
  views.push_back(
      {"woven canvas", [](Reports& r) {
         auto v = Make<WovenCanvas>();
         v->onPatchChange = [&r](const dsp::Patch& p) { r.Sound("woven", p); };
         return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p, 0, true); }};
       }});
  views.push_back({"design sound canvas", [](Reports& r) {
                     auto v = Make<DesignSoundCanvas>();
                     v->onShape = [&r](const dsp::Patch& p) { r.Sound("sound canvas", p); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p, 0); }};
                   }});
  for (bool picker : {true, false})
    views.push_back(
        {"modelling view", [picker](Reports& r) {
           auto v = Make<ModellingView>(picker);
           v->onControl = [&r](dsp::ControlId, float x) { r.Value("modelling", x); };
           v->onChange = [&r](const dsp::Patch& p) { r.Sound("modelling", p); };
           v->onDocument = [&r](const io::PatchDocument& d) {
             r.Sound("modelling document", d.patch);
           };
           return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p, "SOUND"); }};
         }});
  views.push_back({"perform workspace", [](Reports& r) {
                     auto v = Make<PerformanceWorkspace>();
                     v->onPatchEdit = [&r](const dsp::Patch& p) { r.Sound("workspace", p); };
                     v->onComponentEdit = [&r](const dsp::Patch& p, const juce::String&) {
                       r.Sound("workspace component", p);
                     };
                     v->onControlChange = [&r](dsp::ControlId, float x) {
                       r.Value("workspace", x);
                     };
                     // The window's viewport gives it its width and the height it asks for.
                     auto* b = v.get();
                     // The placer gives the workspace the viewport height first and then asks for
                     // its preferred height at that width. The view's height can therefore differ
                     // from the area's, and the children check judges against the view's own
                     // bounds.
                     return Harness{v, [b](const dsp::Patch& p) { b->SetPatch(p); },
                                    [b](int width, int height) {
                                      b->SetViewportHeight(height);
                                      b->setSize(width, b->PreferredHeight(width, height));
                                    }};
                   }});
  for (bool inlineMixer : {false, true})
    views.push_back({"source mixer", [inlineMixer](Reports& r) {
                       auto v = Make<SourceMixerPanel>("mixer", inlineMixer);
                       v->onControlChange = [&r](dsp::ControlId, float x) { r.Value("mixer", x); };
                       v->onChange = [&r](const dsp::Patch& p) { r.Sound("mixer", p); };
                       return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                     }});
  views.push_back({"classic view", [](Reports& r) {
                     auto v = Make<ClassicView>();
                     v->onChange = [&r](const dsp::Patch& p) { r.Sound("classic", p); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"routing deck", [](Reports& r) {
                     auto v = Make<RoutingDeck>();
                     v->onAddRoute = [&r](const dsp::EngineRoute&) { r.Edit(); };
                     v->onUpdateRoute = [&r](std::size_t, const dsp::EngineRoute&) { r.Edit(); };
                     v->onRemoveRoute = [&r](std::size_t) { r.Edit(); };
                     v->onClearRoutes = [&r] { r.Edit(); };
                     v->onPanelPatch = [&r](const dsp::Patch& p) { r.Sound("routing", p); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"graph view", [](Reports&) {
                     auto v = Make<GraphView>();
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"whole sound strip", [](Reports& r) {
                     auto v = Make<WholeSoundStrip>();
                     v->onChange = [&r](const dsp::Patch& p) { r.Sound("strip", p); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  // Built on the fixture's shared audio object, which the fixture prepares in its constructor.
  views.push_back({"sound field", [&audio](Reports& r) {
                     auto v = Make<SoundField>(audio);
                     v->onForce = [&r](dsp::PerceptualForce, float x) { r.Value("field", x); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"modulation matrix", [](Reports& r) {
                     auto v = Make<ModulationMatrix>();
                     v->onPatchEdit = [&r](const dsp::Patch& p) { r.Sound("matrix", p); };
                     v->onLabelledEdit = [&r](const dsp::Patch& p, const juce::String&) {
                       r.Sound("matrix labelled", p);
                     };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"chord sketchpad", [](Reports& r) {
                     auto v = Make<ChordSketchpad>();
                     v->onBankChange = [&r](const dsp::ChordKeyboard&, const juce::String&) {
                       r.Edit();
                     };
                     v->onChange = [&r](const dsp::Patch& p) { r.Sound("sketchpad", p); };
                     // Clipboard writes are dropped and every read returns an empty string, so
                     // copy and paste during drags stay inside the test.
                     v->writeClipboard = [](const juce::String&) {};
                     v->readClipboard = [] { return juce::String(); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"chord keyboard", [](Reports& r) {
                     auto v = Make<ChordKeyboardView>();
                     v->onChange = [&r](const dsp::Patch& p) { r.Sound("chord keys", p); };
                     v->onBankChange = [&r](const dsp::ChordKeyboard&) { r.Edit(); };
                     // Only the performance keyboard bank of each patch reaches this view.
                     return Harness{v, [b = v.get()](const dsp::Patch& p) {
                                      b->SetBank(p.performance.keyboard);
                                    }};
                   }});
  views.push_back({"rhythm editor", [](Reports& r) {
                     auto v = Make<RhythmEditor>();
                     v->onChange = [&r](const dsp::Patch& p) { r.Sound("rhythm", p); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p); }};
                   }});
  views.push_back({"source sculpture", [](Reports& r) {
                     auto v = Make<visual_v2::SourceSculpture>();
                     v->onControlEdit = [&r](dsp::ControlId, float x, bool) {
                       r.Value("sculpture", x);
                     };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) { b->SetPatch(p, 0); }};
                   }});
  views.push_back({"panel actions", [](Reports& r) {
                     auto v = Make<PanelActions>(kPanelActionsRules);
                     v->onChange = [&r](const dsp::Patch& p) { r.Sound("panel actions", p); };
                     // The strip keeps a pointer to its owner's copy, as the window's does.
                     auto copy = std::make_shared<dsp::Patch>();
                     // The copy is shared with the lambda, overwritten on each hand-over and alive
                     // as long as the harness, so the pointer the strip keeps stays valid.
                     return Harness{v, [b = v.get(), copy](const dsp::Patch& p) {
                                      *copy = p;
                                      b->SetPatch(*copy, dsp::RandomPanel::Effects);
                                    }};
                   }});
  views.push_back(
      {"learn drop zone", [](Reports& r) {
         auto v = Make<LearnDropZone>();
         v->clicked = [&r] { r.Edit(); };
         // The patch is ignored; each hand-over sets the zone busy with a caption instead.
         return Harness{v, [b = v.get()](const dsp::Patch&) { b->SetBusy(true, "Analyzing"); }};
       }});
  // Views that are opened on a sound rather than handed each new one.
  views.push_back({"expression window", [](Reports& r) {
                     auto v = Make<ExpressionWindow>();
                     v->onApply = [&r](const std::string&) { r.Edit(); };
                     return Harness{v, [b = v.get()](const dsp::Patch& p) {
                                      // Each hand-over reopens the window on the new patch for the
                                      // cutoff control and then puts a draft expression in.
                                      b->Open(p, dsp::kControlCutoff, nullptr, -1);
                                      b->SetDraftText("x * 0.5", false);
                                    }};
                   }});
  views.push_back({"midi settings", [&audio](Reports& r) {
                     auto v = Make<MidiSettingsPanel>(audio, true, dsp::Patch{});
                     // The timer is stopped at once, so the panel does no timed work between the
                     // test's steps.
                     v->stopTimer();
                     v->onLearn = [&r](dsp::ControlId) { r.Edit(); };
                     // The panel gets one default patch at construction, and later hand-overs do
                     // nothing.
                     return Harness{v, [](const dsp::Patch&) {}};
                   }});
  views.push_back(
      {"relative macro editor", [](Reports& r) {
         // The sound sits in a shared_ptr held by the setter lambda, so the macro the editor
         // refers to lives as long as the harness.
         auto sound = std::make_shared<dsp::Patch>();
         const dsp::ControlId ids[] = {dsp::kControlCutoff, dsp::ControlId{10}, dsp::ControlId{14}};
         const int index = dsp::CreateRelativeMacro(*sound, ids, "MAPPED");
         // std::max turns a negative index into 0, and the editor's callback reports the macro's
         // amount as a value.
         auto v = Make<RelativeMacroEditor>(
             *sound, sound->macro[static_cast<std::size_t>(std::max(index, 0))], true,
             [&r](dsp::RelativeMacro m) { r.Value("macro", m.amount); });
         return Harness{v, [sound](const dsp::Patch&) {}};
       }});
  // The envelope takes four control ids and the filter two; Graph wires their onChange like that
  // of every other graph control.
  views.push_back({"envelope control", [](Reports& r) {
                     return Graph<EnvelopeControl>(
                         r, std::array<dsp::ControlId, 4>{dsp::ControlId{85}, dsp::ControlId{86},
                                                          dsp::ControlId{87}, dsp::ControlId{88}});
                   }});
  views.push_back({"filter control", [](Reports& r) {
                     return Graph<FilterControl>(r, dsp::ControlId{89}, dsp::ControlId{90});
                   }});
  views.push_back({"wave blend", [](Reports& r) { return Graph<WaveBlendControl>(r); }});
  views.push_back({"character", [](Reports& r) { return Graph<CharacterControl>(r); }});
  views.push_back(
      {"additive spectrum", [](Reports& r) { return Graph<AdditiveSpectrumControl>(r); }});
  views.push_back({"wavetable", [](Reports& r) { return Graph<WavetableControl>(r); }});
  views.push_back({"fm routing grid", [](Reports& r) { return Graph<FmRoutingControl>(r); }});
  // One case for each effect kind, each built through Graph with the kind as its constructor
  // argument.
  for (auto kind :
       {EffectControls::Kind::Chorus, EffectControls::Kind::Delay, EffectControls::Kind::Reverb})
    views.push_back(
        {"effect controls", [kind](Reports& r) { return Graph<EffectControls>(r, kind); }});
  return views;
}

// Sounds of every architecture from the randomiser, and raw random bytes made legal by the
// sanitiser: what a host, a file or a bad day can hand a view.
std::vector<dsp::Patch> Sounds() {
  std::vector<dsp::Patch> sounds;
  const learn::PatchRandomizer randomizer;
  const dsp::Architecture architectures[] = {dsp::Architecture::Subtractive, dsp::Architecture::Fm,
                                             dsp::Architecture::Additive,
                                             dsp::Architecture::Hybrid};
  // Pre-increment gives seeds 12 to 15, one per architecture, so the four randomised sounds are
  // the same on every run.
  std::uint64_t seed = 11;
  for (const auto a : architectures) sounds.push_back(randomizer.Generate(++seed, a));
  // A fixed seed makes the two noise patches repeat as well, for six sounds in all.
  std::mt19937_64 random(2026);
  for (int i = 0; i < 2; ++i) {
    auto noise = std::make_unique<dsp::Patch>();
    // Every byte of the patch is overwritten with the low eight bits of a 64-bit draw, and
    // SanitizePatch then makes it legal.
    auto* bytes = reinterpret_cast<unsigned char*>(noise.get());
    for (std::size_t b = 0; b < sizeof(dsp::Patch); ++b)
      bytes[b] = static_cast<unsigned char>(random());
    dsp::SanitizePatch(*noise);
    sounds.push_back(*noise);
  }
  return sounds;
}

// Direct children that show lie inside their view.
std::vector<std::string> ChildrenOutside(const juce::Component& view) {
  std::vector<std::string> outside;
  // Local bounds start at 0,0 and a child's bounds are in its parent's coordinates, so the two
  // compare directly. At 0 by 0, any visible child with a non-empty box counts as outside.
  const juce::Rectangle<int> area = view.getLocalBounds();
  // Only direct children are checked, and hidden or empty ones are skipped. A failure is named by
  // the child's name, else its component ID, else "child", followed by its bounds.
  for (const juce::Component* child : view.getChildren())
    if (child->isVisible() && !child->getBounds().isEmpty() && !area.contains(child->getBounds()))
      outside.push_back((child->getName().isNotEmpty()          ? child->getName()
                         : child->getComponentID().isNotEmpty() ? child->getComponentID()
                                                                : juce::String("child"))
                            .toStdString() +
                        " " + child->getBounds().toString().toStdString());
  return outside;
}

// Widgets whose press opens a pop-up, a chooser or a text field: drags aim past them.
bool OpensSomething(juce::Component* c, juce::Component* view) {
  // Walks from the hit component up to, but not including, the view. A null start, or reaching the
  // view without a match, gives false.
  for (; c != nullptr && c != view; c = c->getParentComponent())
    if (dynamic_cast<juce::Button*>(c) != nullptr || dynamic_cast<juce::ComboBox*>(c) != nullptr ||
        dynamic_cast<juce::TextEditor*>(c) != nullptr || dynamic_cast<juce::Label*>(c) != nullptr)
      return true;
  return false;
}

// Presses the left button at a random point, drags through six random steps and releases. The
// events go straight to the component under the press rather than through the desktop.
void RandomDrag(juce::Component& view, std::mt19937_64& random) {
  // A zero-sized view has no point to press, and the distributions below need a non-empty range.
  if (view.getWidth() <= 0 || view.getHeight() <= 0) return;
  std::uniform_int_distribution<int> x(0, view.getWidth() - 1);
  std::uniform_int_distribution<int> y(0, view.getHeight() - 1);
  const juce::Point<int> start(x(random), y(random));
  // Gives the component at that point in view coordinates, which may be a nested child or the view
  // itself.
  juce::Component* target = view.getComponentAt(start);
  // Presses on anything that opens something are skipped, so no pop-up or text field is left
  // waiting.
  if (target == nullptr || OpensSomething(target, &view)) return;
  const auto source = juce::Desktop::getInstance().getMainMouseSource();
  // Converts a point in view coordinates into the target's own, which is what the target's mouse
  // handlers expect.
  const auto at = [&](juce::Point<int> p) { return target->getLocalPoint(&view, p).toFloat(); };
  const auto now = juce::Time::getCurrentTime();
  const juce::Point<float> down = at(start);
  // Every event carries the same time, the press position as its mouse-down point, one click, full
  // pressure, and zero orientation, rotation and tilt.
  const auto event = [&](juce::Point<float> p, juce::ModifierKeys mods, bool dragged) {
    return juce::MouseEvent(source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, target, target, now,
                            down, now, 1, dragged);
  };
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  target->mouseDown(event(down, left, false));
  juce::Point<int> p = start;
  // Each step moves up to 60 pixels on each axis, so six steps can carry the pointer up to 360
  // pixels from the press, past the view's edges.
  std::uniform_int_distribution<int> step(-60, 60);
  for (int i = 0; i < 6; ++i) {
    p += {step(random), step(random)};
    target->mouseDrag(event(at(p), left, true));
  }
  // The release carries no modifiers because the button is up, and it is marked as ending a drag.
  target->mouseUp(event(at(p), {}, true));
}

void CloseAnythingOpened() {
  // Menus and modal components are closed before pending messages are delivered, so any messages
  // the closing queues are handled before the next drag.
  juce::PopupMenu::dismissAllActiveMenus();
  juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
  synthetic::DeliverPendingMessages();
}

// UTF-8 bytes read as Latin-1 (a non-ASCII literal through juce::String(const char*)): a lead
// byte character followed by a continuation byte character, or the replacement character.
bool Garbled(const juce::String& text) {
  // Walks code points up to the terminator. At the last character the look-ahead reads 0, which is
  // outside the continuation range, so nothing past the end is flagged.
  for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
    const juce::juce_wchar c = *p;
    if (c == 0xfffd) return true;
    const juce::juce_wchar next = *(p + 1);
    // 0xc2 to 0xf4 is the range of UTF-8 lead bytes and 0x80 to 0xbf that of continuation bytes.
    // Read one byte per character, a multi-byte sequence leaves exactly such a pair.
    if (c >= 0xc2 && c <= 0xf4 && next >= 0x80 && next <= 0xbf) return true;
  }
  return false;
}

// Every text a musician can read on a view and its children: names, captions, button and menu
// texts, tooltips.
void CollectTexts(juce::Component& c, std::vector<juce::String>& texts) {
  // Every text is collected, empty ones included, and an empty string is never flagged.
  texts.push_back(c.getName());
  // A component can be several of these kinds at once, so each cast is tried on its own.
  if (auto* tip = dynamic_cast<juce::TooltipClient*>(&c)) texts.push_back(tip->getTooltip());
  if (auto* button = dynamic_cast<juce::Button*>(&c)) texts.push_back(button->getButtonText());
  if (auto* label = dynamic_cast<juce::Label*>(&c)) texts.push_back(label->getText());
  if (auto* box = dynamic_cast<juce::ComboBox*>(&c)) {
    texts.push_back(box->getTextWhenNothingSelected());
    for (int i = 0; i < box->getNumItems(); ++i) texts.push_back(box->getItemText(i));
  }
  // Recurses over all descendants, not only direct children.
  for (juce::Component* child : c.getChildren()) CollectTexts(*child, texts);
}

// Each test gets a fresh fixture: JUCE set up for GUI work, a new temporary folder that
// preferences are redirected to, and a prepared hosted audio object.
class AllViews : public ::testing::Test {
 protected:
  // Members are built in declaration order: the JUCE initialiser, then the folder, then the
  // preferences override on it. The folder itself is created in the body, after the override
  // exists.
  AllViews() : folder(juce::File::createTempFile("vantorel-all-views")), preferences(folder) {
    folder.createDirectory();
    // The audio object is built on the keyboard state, which is declared earlier and so outlives
    // it.
    audio = std::make_unique<VantorelAudio>(keyboard, true);
    audio->PrepareHosted(48000.0, 256);
  }
  // The destructor body runs before any member is destroyed, so the folder is removed while the
  // audio object and the JUCE initialiser still exist.
  ~AllViews() override { folder.deleteRecursively(); }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder;
  ScopedPreferencesDirectoryOverride preferences;
  juce::MidiKeyboardState keyboard;
  std::unique_ptr<VantorelAudio> audio;
};

// For every view, sound and size, handing over a patch must report no edit and leave the children
// inside. Then, per sound, twelve random drags must leave the children inside after a relayout. No
// report may be non-finite, and across all views the drags must yield more than 20 edits.
TEST_F(AllViews, DisplaySurviveAnyPatchAnySizeAndRandomDrags) {
  test::PrepareBareDisplay();
  const std::vector<dsp::Patch> sounds = Sounds();
  // From nothing, through one-line strips, to the largest window: a view squeezed below the size
  // its layout was drawn for still keeps every child inside (cut to its edges).
  struct Size {
    int width;
    int height;
  };
  // Ten sizes, including zero, a single pixel and strips of extreme aspect ratio (2400 by 24 and
  // 24 by 1600).
  const Size sizes[] = {{0, 0},     {1, 1},     {40, 30},   {320, 240},   {2400, 24},
                        {24, 1600}, {640, 400}, {900, 600}, {1600, 1000}, {2400, 1600}};
  // One fixed-seed generator is shared across views, so drag points repeat between runs but depend
  // on the order of the views.
  std::mt19937_64 random(7);
  int dragEdits = 0;
  for (const ViewCase& c : Views(*audio, folder)) {
    SCOPED_TRACE(c.name);
    Reports reports;
    Harness harness = c.make(reports);
    juce::Component& view = *harness.view;
    // On the desktop like a shown editor, so that views that paint or measure when showing do.
    view.addToDesktop(0);
    view.setVisible(true);
    // Uses the harness's placer when it has one, otherwise plain setSize.
    const auto place = [&](int width, int height) {
      if (harness.place)
        harness.place(width, height);
      else
        view.setSize(width, height);
    };
    for (const dsp::Patch& sound : sounds) {
      for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        place(size.width, size.height);
        // Edits are zeroed just before the hand-over, so only what the hand-over itself reports is
        // counted.
        reports.edits = 0;
        harness.setPatch(sound);
        EXPECT_EQ(reports.edits, 0) << "handing over a patch reported an edit";
        EXPECT_EQ(ChildrenOutside(view), std::vector<std::string>{});
        // The image is at least 1 by 1, even for the 0 by 0 size.
        juce::Image image(juce::Image::ARGB, std::max(size.width, 1), std::max(size.height, 1),
                          true);
        // Painting is limited to a million pixels: 900 by 600 and 2400 by 24 are painted, while
        // 1600 by 1000 and 2400 by 1600 are not.
        if (size.width * size.height <= 1000 * 1000) {
          juce::Graphics g(image);
          view.paintEntireComponent(g, false);
        }
      }
      // Drags run at 900 by 600 on the current sound, and edits are zeroed after the hand-over so
      // that only drag edits are counted.
      place(900, 600);
      harness.setPatch(sound);
      reports.edits = 0;
      for (int drag = 0; drag < 12; ++drag) {
        RandomDrag(view, random);
        // Closing after every drag stops a menu or modal component opened by one drag from
        // catching the next.
        CloseAnythingOpened();
      }
      // The owner lays the view out again after it changed, as the window's timer does.
      place(900, 600);
      EXPECT_EQ(ChildrenOutside(view), std::vector<std::string>{});
      // Drag edits are summed over every view and sound for the final check.
      dragEdits += reports.edits;
    }
    // Non-finite reports from hand-overs and drags are gathered over all sounds and checked once
    // per view.
    EXPECT_EQ(reports.nonFinite, std::vector<std::string>{});
    // The view leaves the desktop before the harness, and with it the view, goes out of scope.
    view.removeFromDesktop();
  }
  // The drags reached real controls: views reported edits, and none of them was NaN.
  EXPECT_GT(dragEdits, 20);
}

// Builds each view at 1600 by 1000 with the first sound, without putting it on the desktop. It
// collects every readable text of the view and its descendants, and none may show the garbled
// pattern.
TEST_F(AllViews, EveryCaptionAndTooltipIsReadableText) {
  const std::vector<dsp::Patch> sounds = Sounds();
  for (const ViewCase& c : Views(*audio, folder)) {
    SCOPED_TRACE(c.name);
    Reports reports;
    Harness harness = c.make(reports);
    // Sized with plain setSize, whatever placer the harness has.
    harness.view->setSize(1600, 1000);
    harness.setPatch(sounds.front());
    std::vector<juce::String> texts;
    CollectTexts(*harness.view, texts);
    std::vector<std::string> garbled;
    for (const juce::String& text : texts)
      if (Garbled(text)) garbled.push_back(text.toStdString());
    EXPECT_EQ(garbled, std::vector<std::string>{});
  }
}

// Checks Garbled itself on both readings of the same bytes and on the replacement character.
TEST(ReadableText, GarbledUtf8IsRecognisedAndRealPunctuationIsNot) {
  // The FM grid's apostrophe, once decoded and once read byte by byte.
  EXPECT_FALSE(Garbled(juce::String::fromUTF8("operator\xe2\x80\x99s")));
  // Read as ASCII, each byte becomes its own character, so a lead-range character followed by a
  // continuation-range one appears. Decoded with fromUTF8 above, the same bytes make one character
  // outside both ranges.
  EXPECT_TRUE(Garbled(juce::String(juce::CharPointer_ASCII("operator\xe2\x80\x99s"))));
  // Decoded non-ASCII characters next to spaces and digits must not be taken for a broken pair.
  EXPECT_FALSE(Garbled(juce::String::fromUTF8("1 \xc2\xb7 2 \xe2\x86\x92 OUTPUT")));
  // The replacement character is flagged on its own, with no neighbour needed.
  EXPECT_TRUE(Garbled(juce::String::charToString(0xfffd)));
}

}  // namespace
}  // namespace vantorel::desktop
