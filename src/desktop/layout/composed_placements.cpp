/*
 * Places the modules of one sound source's rack into a small set of fixed compositions, each one
 * chosen by engine name, module count and leading module titles. PlaceComposedRow tries the
 * compositions in a fixed order and hands the first match to a block function, which reports the
 * height it fills. Each block function splits the rack width into columns from its gap and some
 * percentages. It writes every module through SourcePlacement::Panel, or builds an operator card
 * at the origin and moves it with Place. All positions are relative to the rack content, and the
 * placement's x and y are added only when a layout is stored.
 */
#include "desktop/layout/composed_placements.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace vantorel::desktop::rack_detail {
namespace {

// Height of each module's title strip. Panel grids items from this offset and gives 36 pixels of
// each panel's height to the strip and the bottom margin.
constexpr int kTitleStrip = 32;
constexpr int kInset = 10;
constexpr int kCellSpacing = 6;
constexpr int kBandHeight = 228;
// Heights returned to the caller as the space a composition uses; each block's fixed vertical
// offsets add up to its constant.
constexpr int kAdditiveHeight = 499;
constexpr int kCardBlockCardHeight = 300;
constexpr int kStripHeight = 260;
constexpr int kOscillatorBlockHeight = 260;
constexpr int kWavetableHeight = 600;

// n per cent of v, the fraction dropped.
int Percent(int n, int v) {
  // Integer arithmetic truncates, so Percent(48, 988) = 47424 / 100 = 474.
  return v * n / 100;
}

// True when the row's first modules carry these titles in order; extra modules after them are not
// checked, and an empty list always matches.
bool TitlesAre(const SourceModules& source, const ModuleRow& row,
               std::initializer_list<std::string_view> titles) {
  if (row.size() < titles.size()) return false;
  std::size_t k = 0;
  for (std::string_view title : titles) {
    if (source.Title(row[k++]) != title) return false;
  }
  return true;
}

void PlaceOperatorCard(const SourcePlacement& placement, std::size_t index, int left, int top,
                       int width, int height) {
  // The card is built at the origin and shifted by Place, so BuildOperatorCard never needs the
  // rack offset.
  placement.Place(index, BuildOperatorCard(width, height), left, top);
}

// Four operator cards in a square on the left, the seven shaping modules around them.
void PlaceOperatorCardBlock(const SourcePlacement& placement, const ModuleRow& row, int top) {
  const SourceModules& source = *placement.modules;
  const int w = source.width;
  const int g = source.gap;
  // The cards, the middle shaping area and the right column share r, which is the width minus two
  // gaps. With w = 1000 and g = 6: r = 988, cards = 474, c1 = c2 = 234, e = 256, m = 258. The
  // right column then starts at 480 + 258 + 6 = 744 and ends exactly at 1000.
  const int r = w - 2 * g;
  const int cards = Percent(48, r);
  const int c1 = (cards - g) / 2;
  const int c2 = cards - c1 - g;
  const int h = kCardBlockCardHeight;
  PlaceOperatorCard(placement, row[0], 0, top, c1, h);
  PlaceOperatorCard(placement, row[1], c1 + g, top, c2, h);
  PlaceOperatorCard(placement, row[2], 0, top + h + g, c1, h);
  PlaceOperatorCard(placement, row[3], c1 + g, top + h + g, c2, h);

  const int x0 = cards + g;
  const int e = Percent(26, r);
  const int m = w - 2 * g - cards - e;
  const int half = (m - g) / 2;
  const int p = Percent(60, m - g);
  // Each pair of stacked middle panels is 182 + g + (118 - g) = 300 tall, matching one card row.
  // Row indices 4 to 10 are read without a check, so the caller must pass all 11 modules.
  placement.Panel(row[4], x0, top, half, 182, 1);
  placement.Panel(row[5], x0 + half + g, top, m - half - g, 182, 1);
  placement.Panel(row[6], x0, top + 182 + g, p, 118 - g, 3);
  placement.Panel(row[7], x0 + p + g, top + 182 + g, m - p - g, 118 - g, 1);
  placement.Panel(row[8], x0 + m + g, top, e, 300, 1);
  placement.Panel(row[9], x0, top + 300 + g, m, 300, 1);
  placement.Panel(row[10], x0 + m + g, top + 300 + g, e, 300, 1);
}

// The four operator cards in one strip, the amp envelope and routing stacked at its right.
void PlaceOperatorStrip(const SourcePlacement& placement, const ModuleRow& row, int top) {
  const SourceModules& source = *placement.modules;
  const int w = source.width;
  const int g = source.gap;
  const int r4 = w - 4 * g;
  // Below 905 the side column is a fixed 208, which equals Percent(23, 905), so its width does not
  // jump at the threshold. It is capped at 310.
  const int side = r4 < 905 ? 208 : std::min(Percent(23, r4), 310);
  const int rest = r4 - side;
  // Cards are cut at quarter marks of rest, so truncation is absorbed by the next card and the
  // four widths always sum to rest. With w = 1000 and g = 6: r4 = 976, side = 224, rest = 752, and
  // the last card ends at 770, one gap before the side column at 776.
  const int q1 = rest / 4;
  const int q2 = rest / 2;
  const int q3 = 3 * rest / 4;
  PlaceOperatorCard(placement, row[0], 0, top, q1, kStripHeight);
  PlaceOperatorCard(placement, row[1], q1 + g, top, q2 - q1, kStripHeight);
  PlaceOperatorCard(placement, row[2], q2 + 2 * g, top, q3 - q2, kStripHeight);
  PlaceOperatorCard(placement, row[3], q3 + 3 * g, top, rest - q3, kStripHeight);
  // The two stacked side panels are 124 + g + (136 - g) = 260 tall, the same as kStripHeight.
  placement.Panel(row[4], w - side, top, side, 124, 1);
  placement.Panel(row[5], w - side, top + 124 + g, side, 136 - g, 1);
}

// The two oscillators stacked on the left, their mix and the amp envelope beside them.
void PlaceOscillatorBlock(const SourcePlacement& placement, const ModuleRow& row, int top) {
  const SourceModules& source = *placement.modules;
  const int g = source.gap;
  const int r = source.width - 2 * g;
  // The last column takes r - a - b, so the three columns always span the full width. PolishBand
  // reuses that same width for its subtractive filter column, so the two line up.
  const int a = Percent(38, r);
  const int b = Percent(37, r);
  const int hh = (kOscillatorBlockHeight - g) / 2;
  placement.Panel(row[0], 0, top, a, hh, 4);
  placement.Panel(row[1], 0, top + hh + g, a, hh, 4);
  placement.Panel(row[2], a + g, top, b, kOscillatorBlockHeight, 1);
  placement.Panel(row[3], a + b + 2 * g, top, r - a - b, kOscillatorBlockHeight, 1);
}

// The wavetable on the left over character and level, the envelopes and filter on the right.
void PlaceWavetableBlock(const SourcePlacement& placement, const ModuleRow& row, int top) {
  const SourceModules& source = *placement.modules;
  const int w = source.width;
  const int g = source.gap;
  // This block uses a fixed 12-pixel vertical spacing (440 + 12 = 452, 452 + 148 = 600, 200 + 12 =
  // 212, 212 + 176 + 12 = 400) instead of the gap. row[5] sits beside row[1] under the wavetable,
  // while row[2] to row[4] fill the right column.
  const int l = Percent(64, w - g);
  const int half = (l - g) / 2;
  const int right = w - l - g;
  placement.Panel(row[0], 0, top, l, 440, 1);
  placement.Panel(row[1], 0, top + 452, half, 148, 3);
  placement.Panel(row[5], half + g, top + 452, l - half - g, 148, 3);
  placement.Panel(row[2], l + g, top, right, 200, 1);
  placement.Panel(row[3], l + g, top + 212, right, 176, 1);
  placement.Panel(row[4], l + g, top + 400, right, 200, 1);
}

// Output character in the left column, velocity response and output stacked on the right.
void PlaceOutputBlock(const SourcePlacement& placement, const ModuleRow& row, int top) {
  const SourceModules& source = *placement.modules;
  const int g = source.gap;
  // The left column gets half and the right column takes the rest, so an odd width gives the extra
  // pixel to the right.
  const int half = (source.width - g) / 2;
  for (std::size_t k = 0; k < 3; ++k) {
    const int width = k == 0 ? half : source.width - g - half;
    // Each module is laid out by the performance layout from a spec built here, not through Panel.
    // The per-control width divides by n only inside the loop, so a module with no items never
    // divides by zero.
    const std::vector<RackItem> items = RackModuleItems(source.Spec(row[k]), width);
    const int n = static_cast<int>(items.size());
    PerformanceSectionSpec spec;
    spec.size = {width, 0};
    spec.controls.reserve(items.size());
    for (const RackItem& item : items) {
      spec.controls.push_back(item.header ? PerformanceSize{width - 20, g + 222}
                                          : PerformanceSize{(width - 14 - 6 * n) / n, 90});
    }
    PerformanceLayout layout = LayoutPerformanceSections(width, {spec}, kTitleStrip, {58, 90});
    const int left = k == 0 ? 0 : half + g;
    // The third module sits below the second in the right column, g + 132 down. The caller reports
    // g + 264 as the block's height.
    const int y = k == 2 ? top + g + 132 : top;
    // Only the first section of the result is used, because exactly one spec was passed.
    placement.Place(row[k], std::move(layout.sections.front()), left, y);
  }
}

}  // namespace

void TranslateLayout(PerformanceSectionLayout& layout, int dx, int dy) {
  // Translates the bounds and every item by the same amount, keeping the items' positions relative
  // to the bounds.
  layout.bounds = layout.bounds.Translated(dx, dy);
  for (LayoutRect& item : layout.items) item = item.Translated(dx, dy);
}

void SourcePlacement::Place(std::size_t index, PerformanceSectionLayout layout, int left,
                            int top) const {
  // The placement's origin is added to the relative position. `layouts` must already have an entry
  // at `index`, because operator[] does not grow the vector.
  TranslateLayout(layout, x + left, y + top);
  (*layouts)[index] = std::move(layout);
}

void SourcePlacement::Panel(std::size_t index, int left, int top, int width, int height,
                            int columns) const {
  // Every path stores a layout for `index`. A module with no items keeps its bounds and gets an
  // empty item list.
  const SourceModules& source = *modules;
  const int bx = x + left;
  const int by = y + top;
  PerformanceSectionLayout layout;
  layout.bounds = {bx, by, width, height};
  const std::vector<RackItem> items = RackModuleItems(source.Spec(index), width);
  const std::string_view title = source.Title(index);
  if (items.size() == 1 && items.front().header) {
    // A short FM envelope or routing panel tucks into the title strip to keep its graph usable.
    if (source.name == kFmSource && height < 141 &&
        (title == kOperatorRouting || title == kAmpEnvelope)) {
      // The short variant starts at 24 instead of 32 and leaves a 2-pixel bottom margin. For a
      // height of 124 the graph is 98 tall instead of 82.
      layout.items.push_back({bx + kInset, by + 24, width - 2 * kInset, height - 26});
    } else {
      layout.items.push_back(
          {bx + kInset, by + kTitleStrip, width - 2 * kInset, height - kTitleStrip - kInset});
    }
  } else if (!items.empty()) {
    const int n = static_cast<int>(items.size());
    // Columns are clamped to 1..n, and rows round up: 5 items in 2 columns make 3 rows. With
    // height 228, one column and 3 items, each cell is (228 - 18 - 36) / 3 = 58 tall.
    const int cols = std::max(std::min(columns, n), 1);
    const int rows = (n + cols - 1) / cols;
    const int cell_height = (height - kCellSpacing * rows - 36) / rows;
    // The harmonics of a source rack keep their columns aligned down to the last row.
    const bool full_rows = source.sourceRack && title == kHarmonics;
    layout.items.reserve(items.size());
    for (int i = 0; i < n; ++i) {
      const int r = i / cols;
      const int c = i - r * cols;
      // A short last row normally widens its cells to fill the panel. With full_rows it keeps the
      // full column count, so its cells stay aligned with the rows above.
      const int cells = full_rows ? cols : std::min(n - r * cols, cols);
      const int cell_width = (width - 14 - kCellSpacing * cells) / cells;
      layout.items.push_back({bx + kInset + c * (cell_width + kCellSpacing),
                              by + kTitleStrip + r * (cell_height + kCellSpacing), cell_width,
                              cell_height});
    }
  }
  (*layouts)[index] = std::move(layout);
}

void SourcePlacement::PolishBand(const ModuleRow& band, int top, bool wide) const {
  const SourceModules& source = *modules;
  const int w = source.width;
  const int g = source.gap;
  // Each stacked half is (228 - g) / 2, so two halves and one gap fill the band.
  const int half = (kBandHeight - g) / 2;
  if (!wide) {
    // Narrow band: band[0] and band[1] share two thirds of the width, and band[2] plus an optional
    // band[3] stack in the last third. At least three modules are read.
    const int a = (w - 2 * g) / 3;
    const int b = (w - a - 2 * g) / 2;
    const int c = w - a - 2 * g - b;
    Panel(band[0], 0, top, b, kBandHeight, 1);
    Panel(band[1], b + g, top, c, kBandHeight, 1);
    Panel(band[2], b + c + 2 * g, top, a, half, 1);
    if (band.size() > 3) Panel(band[3], b + c + 2 * g, top + half + g, a, half, 2);
    return;
  }
  // Below 895 e is a fixed 170, which equals Percent(19, 895), and above that it is capped at 230.
  // f and g13 have floors of 112 and 120. band[0] to band[4] are read, so the wide band needs five
  // modules.
  const int e = w < 895 ? 170 : std::min(Percent(19, w), 230);
  const int f = std::max(115 * w / 1000, 112);
  const int g13 = std::max(Percent(13, w), 120);
  if (source.name == kSubtractiveSource) {
    // The subtractive rack reads its shaping first and ends on the filters.
    const int r = w - 2 * g;
    // q equals the oscillator block's last column width. Placing band[1] at w - q therefore puts
    // the filter envelope under the amp envelope when the two compositions are stacked.
    const int q = r - Percent(38, r) - Percent(37, r);
    Panel(band[2], 0, top, f, kBandHeight, 1);
    Panel(band[3], f + g, top, g13, kBandHeight, 1);
    Panel(band[4], f + g13 + 2 * g, top, e, half, 1);
    if (band.size() > 5) Panel(band[5], f + g13 + 2 * g, top + half + g, e, half, 2);
    Panel(band[0], e + f + g13 + 3 * g, top, w - q - e - f - g13 - 4 * g, kBandHeight, 1);
    Panel(band[1], w - q, top, q, kBandHeight, 1);
    return;
  }
  // All other engines keep the filter and filter envelope in front; they split what the three
  // fixed-width columns leave, and rest - rest / 2 takes the odd pixel.
  const int rest = w - e - f - g13 - 4 * g;
  Panel(band[0], 0, top, rest / 2, kBandHeight, 1);
  Panel(band[1], rest / 2 + g, top, rest - rest / 2, kBandHeight, 1);
  Panel(band[2], rest + 2 * g, top, f, kBandHeight, 1);
  Panel(band[3], rest + f + 3 * g, top, g13, kBandHeight, 1);
  Panel(band[4], rest + f + g13 + 4 * g, top, e, half, 1);
  if (band.size() > 5) Panel(band[5], rest + f + g13 + 4 * g, top + half + g, e, half, 2);
}

void SourcePlacement::AdditiveControls(const ModuleRow& row, int top) const {
  const SourceModules& source = *modules;
  const int w = source.width;
  const int g = source.gap;
  const int r = w - 2 * g;
  // Three columns of 44%, 24% and the remainder. The middle column's bottom row splits again at
  // 58% of its width minus one gap.
  const int a = Percent(44, r);
  const int b = Percent(24, r);
  const int c = w - a - b - 2 * g;
  const int d = Percent(58, b - g);
  // The vertical offsets are drawn for this block and do not follow the gap.
  Panel(row[0], 0, top, a, kAdditiveHeight, 1);
  Panel(row[1], a + b + 2 * g, top, c, 246, 1);
  Panel(row[2], a + g, top, b, 124, 2);
  Panel(row[4], a + g, top + 133, b, 228, 1);
  Panel(row[5], a + b + 2 * g, top + 251, c, 239, 1);
  Panel(row[6], a + g, top + 371, d, 121, 2);
  Panel(row[3], a + 2 * g + d, top + 371, b - g - d, 121, 1);
}

PerformanceSectionLayout BuildOperatorCard(int width, int height) {
  // The left control column is 48 pixels for cards narrower than 192; otherwise it is a quarter of
  // the width, capped at 76. For width 234 it is 58.
  const int s = width < 192 ? 48 : std::min(width / 4, 76);
  // k is the height shared by the three stacked controls, with 4 pixels between them. For height
  // 300: k = 250, a = 83, b = 166, so the controls are 83, 83 and 84 tall, and the last ends at k
  // + 42 = 292.
  const int k = height - 50;
  const int a = k / 3;
  const int b = 2 * k / 3;
  PerformanceSectionLayout card;
  card.bounds = {0, 0, width, height};
  card.items = {
      {s + 12, 34, width - s - 20, height - 42},
      {8, 34, s, a},
      {8, a + 38, s, b - a},
      {8, b + 42, s, k - b},
  };
  return card;
}

std::optional<int> PlaceComposedRow(const SourcePlacement& placement, const ModuleRow& row,
                                    int top) {
  const SourceModules& source = *placement.modules;
  // A customised source never gets a composition.
  if (source.customised) return std::nullopt;
  const int w = source.width;
  const int g = source.gap;
  const std::size_t n = row.size();
  const std::string_view name = source.name;
  const bool subtractive_or_fm = name == kSubtractiveSource || name == kFmSource;

  // The checks run in order and the first match wins. Several check fewer titles than the modules
  // they place: 5 of 11 for the card block, 5 of 6 for the wavetable. The remaining modules are
  // placed by position alone.
  if (name == kAdditiveSource && w >= 830 && n == 7 &&
      TitlesAre(source, row,
                {kHarmonics, kAmpEnvelope, kVibrato, kLayerWeight, kFilter, kFilterEnvelope,
                 kCharacter})) {
    placement.AdditiveControls(row, top);
    return kAdditiveHeight;
  }
  if (name == kFmSource && !source.sourceRack && n == 11 &&
      TitlesAre(source, row, {kOperator1, kOperator2, kOperator3, kOperator4, kCharacter})) {
    PlaceOperatorCardBlock(placement, row, top);
    // Two card rows plus the gap between them.
    return 2 * kCardBlockCardHeight + g;
  }
  if (name == kFmSource && n == 6 &&
      TitlesAre(source, row,
                {kOperator1, kOperator2, kOperator3, kOperator4, kAmpEnvelope, kOperatorRouting})) {
    PlaceOperatorStrip(placement, row, top);
    return kStripHeight;
  }
  if (subtractive_or_fm && w >= 800 && n == 4 &&
      TitlesAre(source, row, {kOscillator1, kOscillator2, kWaveformMix, kAmpEnvelope})) {
    PlaceOscillatorBlock(placement, row, top);
    return kOscillatorBlockHeight;
  }
  // For the two bands, n >= 5 and n >= 3 match the modules each band reads, with one more optional
  // module.
  if (subtractive_or_fm && n >= 5 && TitlesAre(source, row, {kFilter, kFilterEnvelope})) {
    placement.PolishBand(row, top, true);
    return kBandHeight;
  }
  if (subtractive_or_fm && n >= 3 && TitlesAre(source, row, {kVibrato, kCharacter})) {
    placement.PolishBand(row, top, false);
    return kBandHeight;
  }
  if (name == kWavetableSource && n == 6 &&
      TitlesAre(source, row, {kWavetable, kCharacter, kAmpEnvelope, kFilter, kFilterEnvelope})) {
    PlaceWavetableBlock(placement, row, top);
    return kWavetableHeight;
  }
  if (name == kWholeSoundSource && n == 3 &&
      TitlesAre(source, row, {kOutputCharacter, kVelocityResponse, kOutput})) {
    PlaceOutputBlock(placement, row, top);
    return g + 264;
  }
  return std::nullopt;
}

}  // namespace vantorel::desktop::rack_detail
