#include "tools/gallery/design_gallery_views.h"

#include <string>

#include "desktop/design/design_graph.h"
#include "desktop/design/design_launchpad.h"
#include "desktop/design/design_mini_map.h"
#include "desktop/design/woven_canvas.h"
#include "dsp/control_access.h"

namespace vantorel::gallery {

namespace {

using desktop::DesignHistory;

std::string Numbered(const char* prefix, int i) {
  std::string text(prefix);
  text.append(std::to_string(i));
  return text;
}

// A history as a session of exploring builds it: mutations continue a branch, randomisations
// open new ones, and now and then the musician goes back to an earlier sound. Every variation
// carries the picture of a patch whose filter and envelope drift from the gallery sound.
DesignHistory Exploration(const dsp::Patch& start, int variations) {
  DesignHistory history;
  history.Reset("root", desktop::design::Preview(start));
  history.Rename(history.current, "Init");
  for (int i = 1; i <= variations; ++i) {
    dsp::Patch patch = start;
    const auto cutoff = static_cast<dsp::ControlId>(89 + 11 * (i % 3));
    dsp::WriteControlUnchecked(patch, cutoff,
                               dsp::ControlFromNormalized(cutoff, 0.25f + 0.07f * (i % 9)));
    const auto attack = static_cast<dsp::ControlId>(85);
    dsp::WriteControlUnchecked(patch, attack, dsp::ControlFromNormalized(attack, 0.05f * (i % 6)));
    if (i % 5 == 0) history.current = history.nodes[static_cast<std::size_t>(i / 3)].id;
    const bool branch = i % 4 == 0;
    history.Append(Numbered("state", i), Numbered(branch ? "Branch " : "Variation ", i),
                   desktop::design::Preview(patch), branch);
    if (i % 6 == 0) history.nodes.back().notes = "Warmer";
  }
  return history;
}

template <typename View>
struct WithHistory : juce::Component {
  WithHistory(const GalleryContext& context, int variations)
      : history(Exploration(context.patch, variations)) {
    addAndMakeVisible(view);
  }
  void resized() override { view.setBounds(getLocalBounds()); }
  DesignHistory history;
  View view;
};

}  // namespace

std::unique_ptr<juce::Component> MakeDesignLaunchpad(const GalleryContext& context) {
  auto holder = std::make_unique<WithHistory<desktop::DesignLaunchpad>>(context, 24);
  holder->view.SetPatch(context.patch, 0);
  holder->view.SetHistory(holder->history);
  holder->setSize(1280, 800);
  return holder;
}

std::unique_ptr<juce::Component> MakeDesignLaunchpadMatrix(const GalleryContext& context) {
  auto holder = std::make_unique<WithHistory<desktop::DesignLaunchpad>>(context, 24);
  holder->view.SetPatch(context.patch, 0);
  holder->view.SetHistory(holder->history);
  holder->setSize(1280, 800);
  holder->view.ShowMatrix(true);
  // The connections of the first routed control, as the "Connections" command opens them.
  for (const dsp::ModRoute& route : context.patch.mod.route)
    if (route.Assigned()) {
      holder->view.Matrix().FocusDestination(route.destination);
      break;
    }
  return holder;
}

std::unique_ptr<juce::Component> MakeDesignMiniMap(const GalleryContext& context) {
  auto holder = std::make_unique<WithHistory<desktop::DesignMiniMap>>(context, 24);
  holder->view.SetHistory(holder->history);
  holder->view.SetView({0.4f, 0.5f}, 0.6f, 0.3f);
  holder->setSize(208, 32);
  return holder;
}

namespace {

std::unique_ptr<desktop::WovenCanvas> HybridWovenCanvas(const GalleryContext& context) {
  auto canvas = std::make_unique<desktop::WovenCanvas>();
  dsp::Patch patch = context.patch;
  patch.architecture = dsp::Architecture::Hybrid;
  for (std::size_t s : {0u, 1u, 2u}) {
    dsp::WriteControlUnchecked(patch, desktop::woven::WeightControl(s), 0.6f);
    patch.mix.engine[s].enabled = true;
  }
  canvas->setSize(1280, 560);
  canvas->SetPatch(patch, 1, true);
  return canvas;
}

}  // namespace

std::unique_ptr<juce::Component> MakeWovenCanvas(const GalleryContext& context) {
  auto canvas = HybridWovenCanvas(context);
  canvas->hoverHandle = static_cast<int>(desktop::woven::Handle::Cutoff);
  return canvas;
}

std::unique_ptr<juce::Component> MakeWovenCanvasDragging(const GalleryContext& context) {
  // The quick picture shown while a grip is dragged: the body pulled to the right and lifted.
  auto canvas = HybridWovenCanvas(context);
  canvas->activeHandle = static_cast<int>(desktop::woven::Handle::Sustain);
  canvas->dragSource = canvas->selectedSource;
  canvas->moved = true;
  canvas->dragTotal = {0.04f, -0.12f};
  return canvas;
}

}  // namespace vantorel::gallery
