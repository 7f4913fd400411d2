// The browser's two views over random sounds and every size: children stay inside, a new sound
// never reports an edit, and every shown value is a number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stop_token>

#include "desktop/browser/modelling_instruments.h"
#include "desktop/browser/modelling_view.h"
#include "desktop/browser/patch_browser.h"
#include "dsp/patch_sanitize.h"
#include "learn/patch_randomiser.h"

namespace vantorel::desktop {
namespace {

// Recursively checks that every visible child with a non-empty area lies inside its parent's local
// bounds. It descends into a Viewport's viewed content and into section views, and each failure
// message shows the path of component IDs and the offending bounds.
void ExpectChildrenInside(const juce::Component& parent, const juce::String& where) {
  const auto bounds = parent.getLocalBounds();
  // A view with no area shows nothing and keeps its last layout until it has room again.
  if (bounds.isEmpty()) return;
  for (const juce::Component* child : parent.getChildren()) {
    if (!child->isVisible() || child->getBounds().isEmpty()) continue;
    EXPECT_TRUE(bounds.contains(child->getBounds()))
        << where << " " << child->getComponentID() << " " << child->getBounds().toString();
    // The panels of a scrolling area lie in its content, which may be taller than the area.
    if (const auto* scroll = dynamic_cast<const juce::Viewport*>(child)) {
      if (const auto* content = scroll->getViewedComponent())
        ExpectChildrenInside(*content, where + "/" + child->getComponentID());
    } else if (dynamic_cast<const ModellingView::SectionView*>(child) != nullptr) {
      ExpectChildrenInside(*child, where + "/" + child->getComponentID());
    }
  }
}

// Pairs a factory for one view with a routine that loads a patch into it and counts any edit
// callbacks that fire.
struct SweptView {
  const char* name;
  std::function<std::unique_ptr<juce::Component>()> make;
  std::function<void(juce::Component&, const dsp::Patch&, int& edits)> setPatch;
};

TEST(BrowserViewsSweep, RandomSoundsAtEverySize) {
  juce::ScopedJuceInitialiser_GUI juce;
  const SweptView views[] = {
      {"modelling", [] { return std::make_unique<ModellingView>(true); },
       [](juce::Component& c, const dsp::Patch& patch, int& edits) {
         auto& view = static_cast<ModellingView&>(c);
         // Every callback bumps edits, so a pure load can be shown to fire none of them.
         view.onControl = [&edits](dsp::ControlId, float) { ++edits; };
         view.onChange = [&edits](const dsp::Patch&) { ++edits; };
         view.onDocument = [&edits](const io::PatchDocument&) { ++edits; };
         view.SetPatch(patch, "Random");
         // Every control value shown after the load must be finite.
         for (const auto& section : view.Sections())
           for (const auto& item : section->items)
             EXPECT_TRUE(std::isfinite(item->control.getValue()));
       }},
      {"heritage",
       [] {
         auto view = std::make_unique<ModellingView>(false);
         view->SetHeritageLayout(2);
         return view;
       },
       [](juce::Component& c, const dsp::Patch& patch, int& edits) {
         auto& view = static_cast<ModellingView&>(c);
         view.onControl = [&edits](dsp::ControlId, float) { ++edits; };
         view.SetPatch(patch, "Random");
       }},
      {"browser",
       [] {
         // The reader given to the browser throws kFolderUnavailableMessage on every call, so no
         // folder is ever read while the browser is swept.
         return std::make_unique<PatchBrowser>(
             [](const juce::File&, const juce::File&, bool, std::stop_token) -> BrowserIndex {
               throw std::runtime_error(kFolderUnavailableMessage);
             });
       },
       [](juce::Component&, const dsp::Patch&, int&) {}},
  };
  const learn::PatchRandomizer randomizer;
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    auto view = v.make();
    for (int round = 0; round < 6; ++round) {
      // Seeds 1 to 6 make each round repeatable, and round % 3 cycles the architecture through
      // values 0, 1 and 2. Round 5 then replaces its random patch with factory instrument 5.
      dsp::Patch patch = randomizer.Generate(static_cast<std::uint64_t>(round + 1),
                                             static_cast<dsp::Architecture>(round % 3));
      if (round == 5)
        patch = modelling::FactoryInstruments()[static_cast<std::size_t>(round)].document.patch;
      dsp::SanitizePatch(patch);
      int edits = 0;
      v.setPatch(*view, patch, edits);
      EXPECT_EQ(edits, 0);
      // Widths run 0, 397, 794, 1191, 1588, 1985 and 2382, each with a height two thirds of the
      // width (397 gives 264). Width 0 gives an empty view, which ExpectChildrenInside skips.
      for (int width = 0; width <= 2400; width += 397) {
        const int height = (width * 2) / 3;
        view->setSize(width, height);
        ExpectChildrenInside(*view, juce::String(width));
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::desktop
