/*
 * Builds a sheet of PanelActions strips, one row per lock or content state, each row showing the
 * same strip at three widths beside its caption. Each row keeps its own copy of the gallery patch,
 * changed by a small edit. Its strips are bound to that copy by row index, so the order of the add
 * calls decides which setter each row's strips receive.
 */
#include "tools/gallery/design_gallery_views.h"

#include <array>
#include <vector>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::gallery {
namespace {

using desktop::PaletteColour;
using ui::PaletteRole;

constexpr int kRowHeight = 34;
constexpr int kCaptionWidth = 240;
constexpr int kMargin = 12;
// Summed with one margin each: (30 + 12) + (96 + 12) + (128 + 12) = 290 for the strips of a row.
constexpr std::array<int, 3> kStripWidths = {30, 96, 128};
constexpr int kStripHeight = 22;

// One row per state a musician meets, each strip shown at three widths (the narrowest leaves
// LOCK no room, as in a crowded header).
class PanelActionsSheet : public juce::Component {
 public:
  explicit PanelActionsSheet(const dsp::Patch& patch) {
    // In the editor the window's look and feel reaches the strips; here the sheet stands in.
    setLookAndFeel(&desktop::SharedLookAndFeel());
    // Appends a row, copies the patch into it and lets `edit` change only that copy; emplace_back
    // can move earlier rows, so no strip is bound inside this loop.
    const auto add = [&](const char* caption, auto edit) {
      Row& row = rows_.emplace_back();
      row.caption = caption;
      row.patch = patch;
      edit(row.patch);
    };
    add("PANEL / FREE", [](dsp::Patch&) {});
    add("PANEL / OWN LOCK", [](dsp::Patch& p) { p.lock.panel[17] = true; });
    add("PANEL / LOCKED BY PARENT", [](dsp::Patch& p) { p.lock.panel[6] = true; });
    add("MODULATION MATRIX", [](dsp::Patch&) {});
    add("CONTROLS / ALL LOCKED", [](dsp::Patch& p) { p.lock.control[143] = true; });
    add("RHYTHM MODULE / EMPTY SLOT", [](dsp::Patch& p) { p.rhythm.modules[5].present = false; });
    add("RHYTHM MODULE / MOTION LOCKED", [](dsp::Patch& p) { p.lock.motion = true; });
    // The rows are in place: bind each strip to its row's patch, which now stays put.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      for (auto& strip : rows_[r].strips) {
        strip = std::make_unique<desktop::PanelActions>(desktop::kPanelActionsRules);
        Bind(*strip, r);
        addAndMakeVisible(*strip);
      }
    }
    int strips_width = 0;
    for (const int width : kStripWidths) strips_width += width + kMargin;
    // With seven rows this gives 240 + 24 + 290 = 554 wide by 24 + 7 * 34 = 262 high.
    setSize(kCaptionWidth + kMargin * 2 + strips_width,
            kMargin * 2 + kRowHeight * static_cast<int>(rows_.size()));
  }

  // Clears the look and feel set in the constructor before the sheet is destroyed.
  ~PanelActionsSheet() override { setLookAndFeel(nullptr); }

  void paint(juce::Graphics& g) override {
    g.fillAll(PaletteColour(PaletteRole::Window));
    g.setFont(desktop::typography::Font(12.0f, true));
    g.setColour(PaletteColour(PaletteRole::MutedInk));
    for (std::size_t r = 0; r < rows_.size(); ++r)
      g.drawFittedText(rows_[r].caption, RowArea(r).removeFromLeft(kCaptionWidth),
                       juce::Justification::centredLeft, 1);
  }

  void resized() override {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      juce::Rectangle<int> area = RowArea(r);
      area.removeFromLeft(kCaptionWidth + kMargin);
      for (std::size_t i = 0; i < kStripWidths.size(); ++i) {
        // Each strip gets a cell of its own width and is centred in it at 22 high, so in a 34 high
        // row it sits 6 below the row top.
        rows_[r].strips[i]->setBounds(area.removeFromLeft(kStripWidths[i])
                                          .withSizeKeepingCentre(kStripWidths[i], kStripHeight));
        area.removeFromLeft(kMargin);
      }
    }
  }

 private:
  struct Row {
    const char* caption = "";
    dsp::Patch patch;
    std::array<std::unique_ptr<desktop::PanelActions>, kStripWidths.size()> strips;
  };

  juce::Rectangle<int> RowArea(std::size_t r) const {
    // Row r starts at 12 + 34 * r, so row 2 begins at y 80; the width follows the current sheet
    // width.
    return {kMargin, kMargin + kRowHeight * static_cast<int>(r), getWidth() - kMargin * 2,
            kRowHeight};
  }

  void Bind(desktop::PanelActions& strip, std::size_t r) {
    const dsp::Patch& patch = rows_[r].patch;
    // Cases follow the add order: rows 0 to 2 get the chorus panel, row 3 the modulation panel,
    // row 4 a single control, and rows 5 and 6 SetArp. Adding or moving a row shifts these.
    switch (r) {
      case 0:
      case 1:
      case 2:
        strip.SetPatch(patch, dsp::RandomPanel::Chorus);
        break;
      case 3:
        strip.SetPatch(patch, dsp::RandomPanel::Modulation);
        break;
      case 4:
        strip.SetControls(patch, {static_cast<dsp::ControlId>(143)});
        break;
      default:
        strip.SetArp(patch, 5);
        break;
    }
  }

  std::vector<Row> rows_;
};

}  // namespace

std::unique_ptr<juce::Component> MakePanelActionsSheet(const GalleryContext& context) {
  return std::make_unique<PanelActionsSheet>(context.patch);
}

}  // namespace vantorel::gallery
