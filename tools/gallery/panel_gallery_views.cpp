/*
 * Builds gallery instances of the desktop panels, from the mixer, FM rack, routing deck, classic
 * view and sound field down to single controls. Each starts from a local copy of the gallery
 * patch, changed where needed to show a busy state. Small wrapper components host the panels that
 * need a parent, a painted surface or an audio host. Those panels are then driven into states
 * through the handlers a user's input would reach: onClick, clicked and mouseDown.
 */
#include "tools/gallery/panel_gallery_views.h"

#include "desktop/panels/additive_spectrum_control.h"
#include "desktop/panels/classic_view.h"
#include "desktop/panels/fm_compact_rack.h"
#include "desktop/panels/fm_rack_cards.h"
#include "desktop/panels/fm_routing_control.h"
#include "desktop/panels/graph_view.h"
#include "desktop/panels/routing_deck.h"
#include "desktop/panels/sound_field.h"
#include "desktop/panels/source_mixer_panel.h"
#include "desktop/panels/wavetable_control.h"
#include "desktop/panels/whole_sound_strip.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "ui/fm_connection.h"

namespace vantorel::gallery {
namespace {

// The panel as its owner sizes it, with signal on the meters and one clip on the master, so the
// captions, holds and clip mark show. The full editor opens one strip's DETAILS.
class MixerSheet : public juce::Component {
 public:
  // The inline form gets the inline prefix; the full form passes an empty one.
  MixerSheet(const dsp::Patch& patch, bool inlineMixer)
      : panel_(inlineMixer ? desktop::kInlineMixerPrefix : "", inlineMixer) {
    addAndMakeVisible(panel_);
    panel_.SetPatch(patch);
    // Opens the DETAILS of strip 1, only in the full editor.
    if (!inlineMixer) panel_.StripFor(1)->details.onClick();
    // Peaks are pushed four times, highest first, with the second argument set to 0.0, 0.5, 0.5
    // and 0.8. The right channel above 1.0 and the clipped flag are set only for the full form.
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
    // Height is asked of the panel for the fixed width, so the sheet fits the panel exactly.
    setSize(1100, panel_.PreferredHeight(1100));
  }

  void resized() override { panel_.setBounds(getLocalBounds()); }

 private:
  desktop::SourceMixerPanel panel_;
};

// The compact FM rack on a surface of its own, as the board hosts it on its canvas: the whole
// width, the rack's own height. The free form opens every operator envelope and forces the
// free-routing matrix on.
class FmRackSheet : public juce::Component {
 public:
  // The rack is built with the sheet as its host, and Find searches the sheet's children, so the
  // rack's controls are reached there by component id. Missing ids yield null and are skipped.
  FmRackSheet(const dsp::Patch& patch, bool free) : rack_(*this) {
    rack_.SetPatch(patch);
    rack_.SetVisible(true);
    if (free) {
      for (const int n : {1, 2, 3, 4})
        if (auto* button = dynamic_cast<juce::Button*>(Find("fm-op-envelope-" + juce::String(n))))
          button->onClick();
      if (auto* free = dynamic_cast<desktop::fm_rack::PresetButton*>(Find("fm-preset-5")))
        free->clicked();
    }
    // The extra 28 is the 14-pixel margin on both sides that resized removes.
    setSize(1240, rack_.PreferredHeight(1240) + 28);
  }

  void paint(juce::Graphics& g) override {
    g.fillAll(desktop::PaletteColour(ui::PaletteRole::Window));
  }
  void resized() override { rack_.BuildLayout(getLocalBounds().reduced(14), false); }

 private:
  // Searches depth-first through the children and never matches the sheet itself.
  juce::Component* Find(const juce::String& id) {
    for (juce::Component* child : getChildren())
      if (juce::Component* found = FindIn(*child, id)) return found;
    return nullptr;
  }
  // Pre-order: the parent is checked before its children, and the first match wins.
  static juce::Component* FindIn(juce::Component& parent, const juce::String& id) {
    if (parent.getComponentID() == id) return &parent;
    for (juce::Component* child : parent.getChildren())
      if (juce::Component* found = FindIn(*child, id)) return found;
    return nullptr;
  }

  desktop::FmCompactRack rack_;
};

// The gallery sounds as a hybrid of every engine, so each strip has something to show.
dsp::Patch Hybrid(const GalleryContext& context) {
  dsp::Patch patch = context.patch;
  patch.architecture = dsp::Architecture::Hybrid;
  // Sanitised after the architecture change, so the rest of the patch is made consistent with the
  // hybrid form.
  dsp::SanitizePatch(patch);
  return patch;
}

// The deck with four cables of different kinds, the second selected and its details open.
std::unique_ptr<juce::Component> Deck(const GalleryContext& context, bool withRoutes) {
  auto deck = std::make_unique<desktop::RoutingDeck>();
  dsp::Patch patch = context.patch;
  if (withRoutes) {
    // Writes one engine route slot; control is narrowed to 16 bits. Slots not named in the calls
    // keep whatever the gallery sound holds.
    const auto add = [&patch](std::size_t slot, dsp::EngineSignalSource source,
                              dsp::EngineRouteTarget target, int control, float amount) {
      dsp::EngineRoute& route = patch.route.engine[slot];
      route.enabled = true;
      route.source = source;
      route.target = target;
      route.control = dsp::ControlId{static_cast<std::uint16_t>(control)};
      route.amount = amount;
    };
    add(0, dsp::EngineSignalSource::FmAudio, dsp::EngineRouteTarget::Control, 9, 0.55f);
    add(2, dsp::EngineSignalSource::Velocity, dsp::EngineRouteTarget::Control, 194, -0.5f);
    add(5, dsp::EngineSignalSource::WavetableAudio, dsp::EngineRouteTarget::FilterBus, 9, 1.2f);
    add(7, dsp::EngineSignalSource::AmpEnvelope, dsp::EngineRouteTarget::Control, 40, 2.0f);
  } else {
    // The empty form disables every engine route rather than leaving the gallery sound's own.
    for (auto& route : patch.route.engine) route.enabled = false;
  }
  deck->SetPatch(patch);
  if (withRoutes) {
    // Selection comes after SetPatch so the route exists when it is chosen, and before DETAILS
    // opens on it.
    deck->SelectRoute(2);
    deck->details.onClick();
  }
  deck->setSize(620, 520);
  return deck;
}

// The classic view on the gallery sound; with the bay open, one cable is patched and a source
// is armed.
std::unique_ptr<juce::Component> Classic(const GalleryContext& context, bool bay) {
  auto view = std::make_unique<desktop::ClassicView>();
  view->setSize(1200, 760);
  dsp::Patch patch = context.patch;
  // Two modulation cables are enabled in slots 0 and 1 before SetPatch, so the view sees them
  // patched.
  if (bay) {
    patch.mod.route[0].enabled = true;
    patch.mod.route[0].source = dsp::ModSourceKind::Lfo1;
    patch.mod.route[0].destination = dsp::ControlId{89};
    patch.mod.route[1].enabled = true;
    patch.mod.route[1].source = dsp::ModSourceKind::Velocity;
    patch.mod.route[1].destination = dsp::ControlId{73};
  }
  view->SetPatch(patch);
  if (bay) {
    view->patchBayToggle.onClick();
    // Set after the bay is toggled open.
    view->cables.armed = 2;
  }
  return view;
}

// The field over a silent audio host, with a pull toward WILD under way.
class SoundFieldSheet : public juce::Component {
 public:
  SoundFieldSheet() : audio_(keyboard_, true), field_(audio_) {
    // Prepared at 48 kHz with 512-sample blocks before the field is shown.
    audio_.PrepareHosted(48000.0, 512);
    addAndMakeVisible(field_);
    // setSize runs resized, which gives the field its bounds, so the centre read next is the real
    // one.
    setSize(520, 520);
    field_.SetStatus("FIELD / SUBTRACTIVE");
    const auto centre = field_.getLocalBounds().getCentre().toFloat();
    // A left-button press at the centre offset by (70, 70), with the centre given as the
    // mouse-down position.
    field_.mouseDown(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), centre.translated(70.0f, 70.0f),
        juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &field_, &field_,
        juce::Time(), centre, juce::Time(), 1, false));
  }
  void resized() override { field_.setBounds(getLocalBounds()); }

 private:
  // Declaration order is construction order: audio_ takes keyboard_ and field_ takes audio_, so
  // these three must stay in this order.
  juce::MidiKeyboardState keyboard_;
  desktop::VantorelAudio audio_;
  desktop::SoundField field_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeWholeSoundStrip(const GalleryContext& context) {
  auto strip = std::make_unique<desktop::WholeSoundStrip>();
  strip->setSize(900, 124);
  strip->SetPatch(context.patch);
  return strip;
}

std::unique_ptr<juce::Component> MakeGraphView(const GalleryContext& context) {
  auto view = std::make_unique<desktop::GraphView>();
  view->setSize(420, 300);
  view->SetPatch(context.patch);
  view->SelectNode(2);
  return view;
}

std::unique_ptr<juce::Component> MakeSoundField(const GalleryContext&) {
  return std::make_unique<SoundFieldSheet>();
}

std::unique_ptr<juce::Component> MakeFmRoutingGrid(const GalleryContext& context) {
  auto grid = std::make_unique<desktop::FmRoutingControl>();
  grid->setSize(380, 230);
  grid->SetPatch(context.patch);
  return grid;
}

std::unique_ptr<juce::Component> MakeFmCompactRack(const GalleryContext& context) {
  return std::make_unique<FmRackSheet>(context.patch, false);
}

// A routing the rack recognises: its preset lit, the matrix hidden.
std::unique_ptr<juce::Component> MakeFmCompactRackTwoPairs(const GalleryContext& context) {
  dsp::Patch patch = context.patch;
  // Applied to the copy before the rack reads it.
  ui::ApplyFmConnection(patch, ui::FmConnection::TwoPairs);
  return std::make_unique<FmRackSheet>(patch, false);
}

std::unique_ptr<juce::Component> MakeFmCompactRackFree(const GalleryContext& context) {
  return std::make_unique<FmRackSheet>(context.patch, true);
}

std::unique_ptr<juce::Component> MakeWavetableControl(const GalleryContext& context) {
  auto control = std::make_unique<desktop::WavetableControl>();
  control->setSize(420, 260);
  dsp::Patch patch = context.patch;
  // Two controls are written on the copy before SetPatch, so the control opens on those values.
  dsp::WriteControl(patch, dsp::ControlId{202}, 5.0f);
  dsp::WriteControl(patch, dsp::ControlId{203}, 0.35f);
  control->SetPatch(patch);
  return control;
}

std::unique_ptr<juce::Component> MakeAdditiveSpectrum(const GalleryContext& context) {
  auto control = std::make_unique<desktop::AdditiveSpectrumControl>();
  control->setSize(560, 380);
  dsp::Patch patch = context.patch;
  patch.add.shimmer = 0.6f;
  control->SetPatch(patch);
  return control;
}

std::unique_ptr<juce::Component> MakeClassicView(const GalleryContext& context) {
  return Classic(context, false);
}

std::unique_ptr<juce::Component> MakeClassicViewPatchBay(const GalleryContext& context) {
  return Classic(context, true);
}

std::unique_ptr<juce::Component> MakeRoutingDeck(const GalleryContext& context) {
  return Deck(context, true);
}

std::unique_ptr<juce::Component> MakeRoutingDeckEmpty(const GalleryContext& context) {
  return Deck(context, false);
}

std::unique_ptr<juce::Component> MakeSourceMixer(const GalleryContext& context) {
  // Only the full editor gets the hybrid sound; the inline mixer keeps the gallery sound as it is.
  return std::make_unique<MixerSheet>(Hybrid(context), false);
}

std::unique_ptr<juce::Component> MakeInlineSourceMixer(const GalleryContext& context) {
  return std::make_unique<MixerSheet>(context.patch, true);
}

}  // namespace vantorel::gallery
