#include "tools/gallery/panel_gallery_views.h"

#include "desktop/panels/source_mixer_panel.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::gallery {
namespace {

// The panel as its owner sizes it, with signal on the meters and one clip on the master, so the
// captions, holds and clip mark show. The full editor opens one strip's DETAILS.
class MixerSheet : public juce::Component {
 public:
  MixerSheet(const dsp::Patch& patch, bool inlineMixer)
      : panel_(inlineMixer ? desktop::kInlineMixerPrefix : "", inlineMixer) {
    addAndMakeVisible(panel_);
    panel_.SetPatch(patch);
    if (!inlineMixer) panel_.StripFor(1)->details.onClick();
    dsp::SignalPeaks peaks;
    peaks.sources = {0.5f, 0.2f, 0.05f, 0.0f, 0.8f};
    peaks.left = 0.7f;
    peaks.right = 1.2f;
    peaks.clipped = !inlineMixer;
    panel_.SetSignalPeaks(peaks, 0.0);
    peaks.sources = {0.3f, 0.1f, 0.02f, 0.0f, 0.4f};
    panel_.SetSignalPeaks(peaks, 0.5);
    peaks.sources = {0.2f, 0.15f, 0.01f, 0.0f, 0.3f};
    panel_.SetSignalPeaks(peaks, 0.5);
    // A source that does not play shows no signal.
    for (const std::size_t source : dsp::kActiveSourceIndices)
      if (!desktop::MixerSourceActive(patch, source)) peaks.sources[source] = 0.0f;
    panel_.SetSignalPeaks(peaks, 0.8);
    setSize(1100, panel_.PreferredHeight(1100));
  }

  void resized() override { panel_.setBounds(getLocalBounds()); }

 private:
  desktop::SourceMixerPanel panel_;
};

// The gallery sounds as a hybrid of every engine, so each strip has something to show.
dsp::Patch Hybrid(const GalleryContext& context) {
  dsp::Patch patch = context.patch;
  patch.architecture = dsp::Architecture::Hybrid;
  dsp::SanitizePatch(patch);
  return patch;
}

}  // namespace

std::unique_ptr<juce::Component> MakeSourceMixer(const GalleryContext& context) {
  return std::make_unique<MixerSheet>(Hybrid(context), false);
}

std::unique_ptr<juce::Component> MakeInlineSourceMixer(const GalleryContext& context) {
  return std::make_unique<MixerSheet>(context.patch, true);
}

}  // namespace vantorel::gallery
