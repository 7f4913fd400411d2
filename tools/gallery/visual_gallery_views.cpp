/*
 * Builds two gallery sheets that place editor components in a three-column grid over themed
 * panels. CellSheet owns each cell given to AddCell, paints a surface panel 4 pixels larger than
 * each cell, and on resize splits its size into equal cells with 12-pixel gaps.
 * MakeVisualEditorSheet adds one VisualEditor per visual area. MakeVisualSectionSheet adds six
 * VisualSections, each with its own area, source and scope. Each sheet is sized only after all its
 * cells are added, so the first layout already sees every cell.
 */
#include "tools/gallery/visual_gallery_views.h"

#include <array>
#include <vector>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/workspace/visual_section.h"

namespace vantorel::gallery {
namespace {

// Cells on themed panels, three across, as the workspace would place them over its housing.
class CellSheet : public juce::Component {
 public:
  // The cell becomes a visible child before the vector takes it, and the vector keeps it alive as
  // long as the sheet.
  void AddCell(std::unique_ptr<juce::Component> cell) {
    addAndMakeVisible(*cell);
    cells_.push_back(std::move(cell));
  }

  void paint(juce::Graphics& g) override {
    g.fillAll(desktop::PaletteColour(ui::PaletteRole::Window));
    for (const auto& cell : cells_)
      desktop::visual::Panel(g, cell->getBounds().toFloat().expanded(4.0f),
                             desktop::PaletteColour(ui::PaletteRole::Surface));
  }

  void resized() override {
    constexpr int kColumns = 3;
    constexpr int kGap = 12;
    // Rows round up, so seven cells make (7 + 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(cells_.size()) + kColumns - 1) / kColumns;
    // At width 1200 this gives (1200 - 48) / 3 = 384; at height 640 with two rows each row is (640
    // - 36) / 2 = 302. std::max keeps the division off zero when there are no cells.
    const int w = (getWidth() - kGap * (kColumns + 1)) / kColumns;
    const int h = (getHeight() - kGap * (rows + 1)) / std::max(rows, 1);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // Cell i goes to column i % 3 and row i / 3. Cell 4 lands in column 1, row 1, so its x is 12
      // + 396 = 408.
      const int c = static_cast<int>(i) % kColumns;
      const int r = static_cast<int>(i) / kColumns;
      cells_[i]->setBounds(kGap + c * (w + kGap), kGap + r * (h + kGap), w, h);
    }
  }

 private:
  std::vector<std::unique_ptr<juce::Component>> cells_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeVisualEditorSheet(const GalleryContext& context) {
  auto sheet = std::make_unique<CellSheet>();
  // Each area once, on the source it reads best on; the mix and space rows belong to no source.
  const std::array<std::size_t, desktop::kVisualAreaCount> sources = {1, 0, 0, 0, 0, 0};
  for (int area = 0; area < desktop::kVisualAreaCount; ++area) {
    auto editor = std::make_unique<desktop::VisualEditor>();
    editor->area = area;
    // The area index picks its source from the table above, so only area 0 reads source 1.
    editor->SetPatch(context.patch, sources[static_cast<std::size_t>(area)]);
    sheet->AddCell(std::move(editor));
  }
  sheet->setSize(1200, 640);
  return sheet;
}

std::unique_ptr<juce::Component> MakeVisualSectionSheet(const GalleryContext& context) {
  auto sheet = std::make_unique<CellSheet>();
  struct Shown {
    int area;
    bool bus;
    std::size_t source;
  };
  // Area 1 appears three times: on source 0, on source 0 with bus scope, and on source 4. Areas 2,
  // 3 and 5 follow on source 0.
  for (const Shown shown : {Shown{1, false, 0}, Shown{1, true, 0}, Shown{1, false, 4},
                            Shown{2, false, 0}, Shown{3, false, 0}, Shown{5, false, 0}}) {
    auto section = std::make_unique<desktop::VisualSection>();
    section->SetPatch(context.patch, shown.source);
    section->SetArea(shown.area);
    if (shown.bus)
      section->scopeSelector.setSelectedId(desktop::kVisualBusScopeId, juce::sendNotificationSync);
    sheet->AddCell(std::move(section));
  }
  sheet->setSize(1200, 700);
  return sheet;
}

}  // namespace vantorel::gallery
