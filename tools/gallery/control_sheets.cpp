/*
 * Builds gallery sheets that show shared controls with the gallery patch, most as a pair of
 * copies: one left at rest and one held in the middle of a mouse drag. PairSheet owns both copies.
 * On each resized it places them under their captions and then calls a hold callback on the second
 * copy. Each callback first releases any press left from the last layout, then presses and drags
 * again at points taken from the fresh bounds, so the drag is rebuilt after every resize. Shown
 * builds a control bound to the context patch, GraphDrag builds callbacks from points given as
 * fractions of a graph area, and the meter sheet sets fixed levels instead of dragging.
 */
#include "tools/gallery/control_sheets.h"

#include <array>
#include <functional>
#include <utility>

#include "desktop/foundation/character_control.h"
#include "desktop/foundation/elastic_control.h"
#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/filter_control.h"
#include "desktop/foundation/level_meter.h"
#include "desktop/foundation/source_sculpture.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/foundation/wave_blend_control.h"
#include "tests/desktop/synthetic_events.h"

namespace vantorel::gallery {
namespace {

using desktop::PaletteColour;
using ui::PaletteRole;

// Height taken off the top of each half for its caption, in PairSheet::resized.
constexpr float kCaptionHeight = 18.0f;
constexpr float kGap = 12.0f;

// A press at `from` and a drag to `to`, as the framework delivers them.
void HoldDragged(juce::Component& component, juce::Point<float> from, juce::Point<float> to) {
  component.mouseDown(desktop::synthetic::MouseAt(component, from));
  const juce::Time now = juce::Time::getCurrentTime();
  // The drag event carries `from` as its mouse-down position and is marked as dragged, so the
  // control measures the drag as `to` minus `from`; press and drag share one timestamp.
  component.mouseDrag(juce::MouseEvent(
      juce::Desktop::getInstance().getMainMouseSource(), to, juce::ModifierKeys::leftButtonModifier,
      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
      juce::MouseInputSource::defaultTiltY, &component, &component, now, from, now, 1, true));
}

void Caption(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text) {
  g.setColour(PaletteColour(PaletteRole::MutedInk));
  g.setFont(desktop::typography::Font(12.0f, true));
  g.drawFittedText(text, area.toNearestInt(), juce::Justification::centredLeft, 1);
}

// Two copies of one view side by side (or stacked): the left at rest, the right held in a drag
// that `hold` starts again after every layout.
class PairSheet : public juce::Component {
 public:
  PairSheet(std::unique_ptr<juce::Component> rest, std::unique_ptr<juce::Component> held,
            std::function<void(juce::Component&)> hold, int width, int height, bool stacked)
      : rest_(std::move(rest)), held_(std::move(held)), hold_(std::move(hold)), stacked_(stacked) {
    addAndMakeVisible(*rest_);
    addAndMakeVisible(*held_);
    setSize(width, height);
  }

  void paint(juce::Graphics& g) override {
    g.fillAll(PaletteColour(PaletteRole::Window));
    Caption(g, captions_[0], "AT REST");
    Caption(g, captions_[1], "MID-DRAG");
  }

  void resized() override {
    // Worked for the 820 by 270 envelope sheet: reducing by 12 leaves 796 by 246. The left half
    // gets (796 - 12) / 2 = 392 wide, and the right, after a 12 gap, the remaining 392. Each loses
    // 18 on top for its caption, so each control gets 392 by 228.
    juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(kGap);
    juce::Rectangle<float> first;
    juce::Rectangle<float> second;
    if (stacked_) {
      first = area.removeFromTop((area.getHeight() - kGap) / 2.0f);
      second = area.withTrimmedTop(kGap);
    } else {
      first = area.removeFromLeft((area.getWidth() - kGap) / 2.0f);
      second = area.withTrimmedLeft(kGap);
    }
    captions_[0] = first.removeFromTop(kCaptionHeight);
    captions_[1] = second.removeFromTop(kCaptionHeight);
    rest_->setBounds(first.toNearestInt());
    held_->setBounds(second.toNearestInt());
    // Runs after the bounds are set, so the hold points come from the control's new layout; it
    // runs on every resize, which is why each hold callback releases first.
    hold_(*held_);
  }

 private:
  std::unique_ptr<juce::Component> rest_;
  std::unique_ptr<juce::Component> held_;
  std::function<void(juce::Component&)> hold_;
  bool stacked_;
  // Caption strips computed in resized and drawn in paint; empty until the first layout.
  std::array<juce::Rectangle<float>, 2> captions_;
};

// Constructs a Control from copies of `args` and gives it the context patch; each call builds a
// new control, so a pair gets two separate instances.
template <typename Control, typename... Args>
std::unique_ptr<Control> Shown(const GalleryContext& context, Args... args) {
  auto control = std::make_unique<Control>(args...);
  control->SetPatch(context.patch);
  return control;
}

// Holds a graph control pressed at one point of its graph and dragged to another.
template <typename Control>
std::function<void(juce::Component&)> GraphDrag(juce::Point<float> from, juce::Point<float> to) {
  // Points are fractions of the control's graphArea: for the envelope drag from (0.4, 0.5) to
  // (0.45, 0.3) on a graph area of 300 by 200 at (10, 20), the press lands at (130, 120) and the
  // drag at (145, 80).
  return [from, to](juce::Component& component) {
    // The cast needs the held component to be a Control; each sheet passes GraphDrag the same type
    // that Shown built.
    auto& control = static_cast<Control&>(component);
    // Releases at the origin first, ending any drag held from a previous layout before the new
    // press.
    control.mouseUp(desktop::synthetic::MouseAt(control, {}));
    const auto& area = control.graphArea;
    HoldDragged(control, area.getRelativePoint(from.x, from.y), area.getRelativePoint(to.x, to.y));
  };
}

constexpr std::array<dsp::ControlId, 4> kSubtractiveAmp = {dsp::ControlId{85}, dsp::ControlId{86},
                                                           dsp::ControlId{87}, dsp::ControlId{88}};

}  // namespace

std::unique_ptr<juce::Component> MakeEnvelopeControlSheet(const GalleryContext& context) {
  return std::make_unique<PairSheet>(
      Shown<desktop::EnvelopeControl>(context, kSubtractiveAmp),
      Shown<desktop::EnvelopeControl>(context, kSubtractiveAmp),
      GraphDrag<desktop::EnvelopeControl>({0.4f, 0.5f}, {0.45f, 0.3f}), 820, 270, false);
}

std::unique_ptr<juce::Component> MakeFilterControlSheet(const GalleryContext& context) {
  return std::make_unique<PairSheet>(
      Shown<desktop::FilterControl>(context, dsp::ControlId{89}, dsp::ControlId{90}),
      Shown<desktop::FilterControl>(context, dsp::ControlId{89}, dsp::ControlId{90}),
      GraphDrag<desktop::FilterControl>({0.5f, 0.5f}, {0.6f, 0.3f}), 700, 250, false);
}

std::unique_ptr<juce::Component> MakeWaveBlendControlSheet(const GalleryContext& context) {
  return std::make_unique<PairSheet>(
      Shown<desktop::WaveBlendControl>(context), Shown<desktop::WaveBlendControl>(context),
      [](juce::Component& component) {
        auto& control = static_cast<desktop::WaveBlendControl&>(component);
        control.mouseUp(desktop::synthetic::MouseAt(control, {}));
        // Drags along the second lane at its vertical centre from 30% to 65% of its width, e.g. on
        // a lane 400 wide at x 20 from 140 to 280.
        const auto& lane = control.lanes[1];
        HoldDragged(control, {lane.getX() + 0.3f * lane.getWidth(), lane.getCentreY()},
                    {lane.getX() + 0.65f * lane.getWidth(), lane.getCentreY()});
      },
      820, 350, false);
}

std::unique_ptr<juce::Component> MakeCharacterControlSheet(const GalleryContext& context) {
  return std::make_unique<PairSheet>(
      Shown<desktop::CharacterControl>(context), Shown<desktop::CharacterControl>(context),
      GraphDrag<desktop::CharacterControl>({0.5f, 0.5f}, {0.7f, 0.3f}), 700, 250, false);
}

namespace {

// The three presentations of the elastic control in a column.
class ElasticColumn : public juce::Component {
 public:
  ElasticColumn() {
    // Control i gets role i and presentation i, so the column shows presentations 0, 1 and 2 from
    // top to bottom.
    const ui::ElasticRole roles[] = {ui::ElasticRole::kCutoff, ui::ElasticRole::kResonance,
                                     ui::ElasticRole::kTone};
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      controls_[i] = std::make_unique<desktop::visual_v2::ElasticControl>(roles[i]);
      auto& control = *controls_[i];
      control.presentation = static_cast<int>(i);
      control.setLookAndFeel(&desktop::SharedLookAndFeel());
      control.setRange(0.0, 1.0, 0.01);
      control.setValue(0.42, juce::dontSendNotification);
      addAndMakeVisible(control);
    }
    // Only the middle control gets a text box, and only the last gets a caption and the mod
    // properties, so each presentation is dressed differently.
    controls_[1]->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 78, 18);
    controls_[2]->caption = "TONE";
    controls_[2]->getProperties().set("modAssigned", true);
    controls_[2]->getProperties().set("modActive", true);
    controls_[2]->getProperties().set("modTarget", 0.75);
  }
  ~ElasticColumn() override {
    // Detaches the shared look and feel from each control before the controls are destroyed.
    for (auto& control : controls_) control->setLookAndFeel(nullptr);
  }

  void resized() override {
    auto area = getLocalBounds();
    // Top to bottom: 40 high, an 8 gap, an 80 by 110 block, an 8 gap, and the rest. In the 760 by
    // 380 sheet each column is 362 by 338, so the last control gets 362 by 202.
    controls_[0]->setBounds(area.removeFromTop(40));
    area.removeFromTop(8);
    controls_[1]->setBounds(area.removeFromTop(80).withWidth(110));
    area.removeFromTop(8);
    controls_[2]->setBounds(area);
  }

  // Left public so the hold callback in MakeElasticControlSheet can reach each control.
  std::array<std::unique_ptr<desktop::visual_v2::ElasticControl>, 3> controls_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeElasticControlSheet(const GalleryContext&) {
  return std::make_unique<PairSheet>(
      std::make_unique<ElasticColumn>(), std::make_unique<ElasticColumn>(),
      [](juce::Component& component) {
        auto& column = static_cast<ElasticColumn&>(component);
        // Every control in the held column is released, then pressed at its shape's centre and
        // dragged right by 18% of the shape's width and 12 up.
        for (auto& control : column.controls_) {
          control->mouseUp(desktop::synthetic::MouseAt(*control, {}));
          const auto bounds = control->ShapeBounds();
          HoldDragged(*control, bounds.getCentre(),
                      bounds.getCentre().translated(0.18f * bounds.getWidth(), -12.0f));
        }
      },
      760, 380, false);
}

namespace {

class MeterSheet : public juce::Component {
 public:
  MeterSheet() {
    // Only the stereo meter gets a peak caption. The mono one turns stereo off, and the last two
    // lie horizontally, the last also flagged clipped with a third level above 0.
    stereo_.SetLevels(-6.0f, -14.0f, -3.0f);
    stereo_.caption = "Peak -3.0 dBFS";
    mono_.stereo = false;
    mono_.SetLevels(-30.0f, -30.0f, -20.0f);
    quiet_.SetLevels(-70.0f, -70.0f, -65.0f);
    compact_.horizontal = true;
    compact_.SetLevels(-12.0f, -9.0f, -4.0f);
    clipped_.horizontal = true;
    clipped_.clipped = true;
    clipped_.caption = "CLIP +0.4 dBFS";
    clipped_.SetLevels(-1.0f, -2.0f, 0.4f);
    for (juce::Component* meter : {&stereo_, &mono_, &quiet_, &compact_, &clipped_})
      addAndMakeVisible(meter);
    setSize(520, 260);
  }

  void paint(juce::Graphics& g) override { g.fillAll(PaletteColour(PaletteRole::Window)); }

  void resized() override {
    // Three vertical meters go left to right (90, 40 and 70 wide, 12 apart), then the two
    // horizontal ones stack in the strip left over: 496 - 90 - 40 - 70 - 3 * 12 = 260 wide.
    auto area = getLocalBounds().reduced(12);
    stereo_.setBounds(area.removeFromLeft(90));
    area.removeFromLeft(12);
    mono_.setBounds(area.removeFromLeft(40));
    area.removeFromLeft(12);
    quiet_.setBounds(area.removeFromLeft(70));
    area.removeFromLeft(12);
    compact_.setBounds(area.removeFromTop(30));
    area.removeFromTop(12);
    clipped_.setBounds(area.removeFromTop(40));
  }

 private:
  desktop::visual_v2::LevelMeter stereo_, mono_, quiet_, compact_, clipped_;
};

}  // namespace

// Not a pair: the sheet sizes itself to 520 by 260 and ignores the context.
std::unique_ptr<juce::Component> MakeLevelMeterSheet(const GalleryContext&) {
  return std::make_unique<MeterSheet>();
}

std::unique_ptr<juce::Component> MakeSourceSculptureSheet(const GalleryContext& context) {
  const auto make = [&context] {
    auto sculpture = std::make_unique<desktop::visual_v2::SourceSculpture>();
    // The architecture's integer value is reduced into 0 to 4, so a value of 7 passes 2.
    sculpture->SetPatch(context.patch, static_cast<std::size_t>(context.patch.architecture) % 5);
    sculpture->SetSignalLevel(0.3f);
    return sculpture;
  };
  return std::make_unique<PairSheet>(
      make(), make(),
      [](juce::Component& component) {
        auto& sculpture = static_cast<desktop::visual_v2::SourceSculpture&>(component);
        sculpture.mouseUp(desktop::synthetic::MouseAt(sculpture, {}));
        const juce::Point<float> handle = sculpture.HandlePoint(1);
        // Drags the handle at index 1, read from the sculpture's current layout, 50 right and 25
        // up.
        HoldDragged(sculpture, handle, handle.translated(50.0f, -25.0f));
      },
      800, 900, true);
}

}  // namespace vantorel::gallery
