// Every engine panel over random sanitised patches and sizes from 0 to 2400 pixels: children
// stay inside their parents, taking a patch never reports an edit, and a drag on any slider
// leaves only finite values in the patch it hands on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "desktop/panels/additive_spectrum_control.h"
#include "desktop/panels/classic_view.h"
#include "desktop/panels/fm_compact_rack.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/panels/graph_view.h"
#include "desktop/panels/routing_deck.h"
#include "desktop/panels/source_mixer_panel.h"
#include "desktop/panels/wavetable_control.h"
#include "desktop/panels/whole_sound_strip.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

// Builds a patch with an architecture drawn from the values 0 to 4. About a third of the
// catalogued controls get a random in-range value through ControlFromNormalized. The engine mix
// and route switches are then randomised, and the patch is sanitised after all the random writes.
dsp::Patch RandomPatch(std::mt19937& random) {
  dsp::Patch patch;
  patch.architecture = static_cast<dsp::Architecture>(random() % 5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Ids with no descriptor are skipped, so they keep their default values.
  for (std::uint16_t id = 0; id < dsp::kControlCount; ++id)
    if (random() % 3 == 0) {
      const dsp::ControlId control{id};
      if (dsp::DescriptorFor(control) != nullptr)
        dsp::WriteControl(patch, control, dsp::ControlFromNormalized(control, unit(random)));
    }
  for (auto& mix : patch.mix.engine) {
    // Three in four engines stay enabled and half have their filter on; a third of the route slots
    // are enabled, each with any of ten sources.
    mix.enabled = random() % 4 != 0;
    mix.filter_enabled = random() % 2 == 0;
  }
  for (auto& route : patch.route.engine) {
    route.enabled = random() % 3 == 0;
    route.source = static_cast<dsp::EngineSignalSource>(random() % 10);
  }
  dsp::SanitizePatch(patch);
  return patch;
}

// Reads every control id, including ones without a descriptor, and returns false at the first NaN
// or infinity.
bool AllFinite(const dsp::Patch& patch) {
  for (std::uint16_t id = 0; id < dsp::kControlCount; ++id)
    if (!std::isfinite(dsp::ReadControl(patch, dsp::ControlId{id}))) return false;
  return true;
}

// The panels' own children and the mixer's strips' children; the shared graph controls inside
// the classic view keep their own layout rules.
void ExpectChildrenInside(const juce::Component& parent) {
  // Only visible, non-empty children must lie inside the parent's local bounds.
  const juce::Rectangle<int> inside = parent.getLocalBounds();
  for (const juce::Component* child : parent.getChildren()) {
    if (!child->isVisible() || child->getBounds().isEmpty()) continue;
    EXPECT_TRUE(inside.contains(child->getBounds()))
        << parent.getComponentID() << " > " << child->getComponentID() << " "
        << child->getBounds().toString() << " in " << inside.toString();
    // Only mixer strips are descended into; the children of any other child are not checked.
    if (dynamic_cast<const SourceMixerPanel::Strip*>(child) != nullptr)
      ExpectChildrenInside(*child);
  }
}

// Presses at the slider's centre, drags by (dx, dy) and releases there. The release carries no
// button modifiers.
void Drag(juce::Slider& slider, float dx, float dy) {
  auto source = juce::Desktop::getInstance().getMainMouseSource();
  const auto start = slider.getLocalBounds().getCentre().toFloat();
  const auto now = juce::Time::getCurrentTime();
  const auto event = [&](juce::Point<float> at, juce::ModifierKeys mods, bool dragged) {
    return juce::MouseEvent(source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                            0.0f, 0.0f, &slider, &slider, now, start, now, 1, dragged);
  };
  const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
  slider.mouseDown(event(start, left, false));
  slider.mouseDrag(event(start.translated(dx, dy), left, true));
  slider.mouseUp(event(start.translated(dx, dy), {}, true));
}

// Walks the whole tree depth first, so sliders nested in strips, racks or sub-panels are found.
// Only visible, enabled, non-empty sliders are kept to take a drag.
void CollectSliders(juce::Component& parent, std::vector<juce::Slider*>& sliders) {
  for (juce::Component* child : parent.getChildren()) {
    if (auto* slider = dynamic_cast<juce::Slider*>(child))
      if (slider->isVisible() && slider->isEnabled() && !slider->getBounds().isEmpty())
        sliders.push_back(slider);
    CollectSliders(*child, sliders);
  }
}

// The compact FM rack as the board hosts it: on a surface as wide as given and as tall as the
// rack asks for.
class FmRackHost : public juce::Component {
 public:
  // The rack is constructed with the host and shown at once.
  FmRackHost() : rack(*this) { rack.SetVisible(true); }
  void SetPatch(const dsp::Patch& patch) {
    rack.SetPatch(patch);
    // Height follows the rack's preferred height for the current width, and a changed size re-runs
    // resized() to lay the rack out again.
    setSize(getWidth(), rack.PreferredHeight(getWidth()));
  }
  // Lays the rack out over the whole host on every resize.
  void resized() override { rack.BuildLayout(getLocalBounds(), false); }
  FmCompactRack rack;
};

// Describes a panel under test: a factory that wires the panel's edit callback to the given sink,
// and a setter that hands the panel a patch through its own SetPatch.
struct View {
  const char* name;
  std::function<std::unique_ptr<juce::Component>(std::function<void(const dsp::Patch&)>)> make;
  std::function<void(juce::Component&, const dsp::Patch&)> set;
};

TEST(PanelViewsSweep, RandomPatchesSizesAndDrags) {
  juce::ScopedJuceInitialiser_GUI gui;
  const View views[] = {
      {"mixer",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto panel = std::make_unique<SourceMixerPanel>("", false);
         panel->onChange = std::move(edit);
         return panel;
       },
       [](juce::Component& c, const dsp::Patch& p) {
         static_cast<SourceMixerPanel&>(c).SetPatch(p);
       }},
      {"classic",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto view = std::make_unique<ClassicView>();
         view->onChange = std::move(edit);
         view->patchBayToggle.onClick();
         return view;
       },
       [](juce::Component& c, const dsp::Patch& p) { static_cast<ClassicView&>(c).SetPatch(p); }},
      {"fm-grid",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto grid = std::make_unique<FmRoutingControl>();
         // The grid reports one control at a time. Each edit is therefore that single value
         // written into an otherwise default patch, which is what AllFinite then checks.
         grid->onAmountChange = [edit](dsp::ControlId id, float value) {
           dsp::Patch patch;
           dsp::WriteControl(patch, id, value);
           edit(patch);
         };
         return grid;
       },
       [](juce::Component& c, const dsp::Patch& p) {
         static_cast<FmRoutingControl&>(c).SetPatch(p);
       }},
      {"wavetable",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto control = std::make_unique<WavetableControl>();
         control->onChange = std::move(edit);
         return control;
       },
       [](juce::Component& c, const dsp::Patch& p) {
         static_cast<WavetableControl&>(c).SetPatch(p);
       }},
      {"additive",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto control = std::make_unique<AdditiveSpectrumControl>();
         control->onChange = std::move(edit);
         return control;
       },
       [](juce::Component& c, const dsp::Patch& p) {
         static_cast<AdditiveSpectrumControl&>(c).SetPatch(p);
       }},
      {"whole-sound",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto strip = std::make_unique<WholeSoundStrip>();
         strip->onChange = std::move(edit);
         return strip;
       },
       [](juce::Component& c, const dsp::Patch& p) {
         static_cast<WholeSoundStrip&>(c).SetPatch(p);
       }},
      {"fm-rack",
       [](std::function<void(const dsp::Patch&)> edit) {
         auto host = std::make_unique<FmRackHost>();
         // The string the rack passes with each edit is dropped.
         host->rack.onEdit = [edit](const dsp::Patch& p, const juce::String&) { edit(p); };
         return host;
       },
       [](juce::Component& c, const dsp::Patch& p) { static_cast<FmRackHost&>(c).SetPatch(p); }},
      {"graph",
       [](std::function<void(const dsp::Patch&)>) { return std::make_unique<GraphView>(); },
       [](juce::Component& c, const dsp::Patch& p) { static_cast<GraphView&>(c).SetPatch(p); }},
      {"deck",
       [](std::function<void(const dsp::Patch&)>) { return std::make_unique<RoutingDeck>(); },
       [](juce::Component& c, const dsp::Patch& p) { static_cast<RoutingDeck&>(c).SetPatch(p); }},
  };
  // A fixed seed makes every run draw the same sizes, patches and drags, so a failure can be
  // reproduced.
  std::mt19937 random(20261214);
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    std::vector<dsp::Patch> edits;
    auto view = v.make([&edits](const dsp::Patch& p) { edits.push_back(p); });
    for (int round = 0; round < 12; ++round) {
      // Widths and heights run from 0 to 2400 inclusive, so empty panels are part of the sweep.
      const int width = static_cast<int>(random() % 2401);
      const int height = static_cast<int>(random() % 2401);
      SCOPED_TRACE(juce::String(width) + "x" + juce::String(height));
      // Sets the size before the patch, so SetPatch runs against the new layout; the FM rack host
      // then changes its own height to suit the rack.
      view->setSize(width, height);
      // Clears the edits before SetPatch, so any edit that SetPatch reports fails the check below.
      edits.clear();
      v.set(*view, RandomPatch(random));
      EXPECT_TRUE(edits.empty());
      // Checks layout after SetPatch, since a patch can show or hide parts.
      ExpectChildrenInside(*view);
      std::vector<juce::Slider*> sliders;
      CollectSliders(*view, sliders);
      // At some sizes or architectures a panel shows no usable slider; those rounds check only the
      // layout and the quiet SetPatch.
      if (sliders.empty()) continue;
      juce::Slider& slider = *sliders[random() % sliders.size()];
      // Offsets on each axis are drawn from -400 to 400.
      Drag(slider, static_cast<float>(static_cast<int>(random() % 801) - 400),
           static_cast<float>(static_cast<int>(random() % 801) - 400));
      // Every edit the drag produced must hold only finite values on every control id.
      for (const dsp::Patch& edit : edits) EXPECT_TRUE(AllFinite(edit));
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
