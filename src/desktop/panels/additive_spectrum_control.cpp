/*
 * Derives an additive patch's partials (frequency ratio and amplitude) from its harmonic settings
 * and draws them as a bar spectrum with shaded shimmer ranges, beside a small waveform preview.
 * The free functions are pure: AdditivePartials feeds AdditiveSpectrumRange, AdditiveLevel and
 * ReferenceWave, and paint recomputes the partials on every call. Refresh rebuilds the cached wave
 * only when patch.add changes, and WavePreview draws that cached wave through its owner. resized
 * lets BuildLayout set graphArea and then carves the preview's square off the top of it.
 */
#include "desktop/panels/additive_spectrum_control.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/value_field.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kAdditiveSpectrumControlTitle = "Harmonic spectrum";
constexpr const char* kTooltip =
    "Partial amplitudes and frequency ratios from the current harmonic settings. Shaded tips show "
    "the shimmer range. The waveform uses a fixed new-voice reference phase; it is a timbre "
    "preview, not a live analyser.";
constexpr const char* kPreviewId = "additive-wave-preview";
constexpr const char* kPreviewCaption = "Wave preview";
// Shimmer moves a partial's amplitude either way by kShimmerDepth times shimmer, which is 18
// percent when shimmer is 1; both the wave and the shaded bands use this.
constexpr double kShimmerDepth = 0.18;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

std::vector<AdditivePartial> AdditivePartials(const dsp::AdditiveParams& params) {
  // The count is clamped to 1..48, so zero partials still give the fundamental, and the slope is
  // held at 0.05 or more.
  const int count = static_cast<int>(std::clamp<std::uint32_t>(params.partials, 1u, 48u));
  const double slope = std::max(static_cast<double>(params.slope), 0.05);
  std::vector<AdditivePartial> partials;
  partials.reserve(static_cast<std::size_t>(count));
  for (int n = 1; n <= count; ++n) {
    const double k = static_cast<double>(n);
    AdditivePartial p;
    // Stretch bends ratios upward with the square of the partial's distance from the fundamental,
    // which stays at 1. Example: with stretch 1, the third partial is 3 x 1.0032 = 3.0096.
    p.ratio = k * (1.0 + 0.0008 * params.stretch * (k - 1.0) * (k - 1.0));
    // odd_even tilts odd partials against even ones: at 1, odd partials get 1.75 and even ones
    // 0.25; at 0, both get 1.
    const double balance = n % 2 == 1 ? 1.0 + 0.75 * params.odd_even : 1.0 - 0.75 * params.odd_even;
    // Example: with slope 1 and balance 1, the second partial's amplitude is 0.5.
    p.amplitude = balance / std::pow(k, slope);
    partials.push_back(p);
  }
  return partials;
}

double AdditiveSpectrumRange(const dsp::AdditiveParams& params) {
  // The axis spans at least 48x, the most partials allowed, and widens only when stretched ratios
  // go past it.
  double range = 48.0;
  for (const AdditivePartial& p : AdditivePartials(params))
    range = std::max(range, std::abs(p.ratio));
  return range;
}

double AdditiveLevel(double amplitude) {
  // Converts to decibels relative to 1.75, the largest odd/even balance, and maps -72..0 dB to
  // 0..1; the 0.00025 floor keeps log10 finite. Example: amplitude 1.75 gives 1, and 0.175 (-20
  // dB) gives 52/72, about 0.72.
  return std::clamp((20.0 * std::log10(std::max(amplitude / 1.75, 0.00025)) + 72.0) / 72.0, 0.0,
                    1.0);
}

std::array<float, kReferenceWaveSamples> ReferenceWave(const dsp::AdditiveParams& params) {
  std::array<float, kReferenceWaveSamples> wave{};
  const auto partials = AdditivePartials(params);
  std::vector<double> amplitude(partials.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < partials.size(); ++i) {
    const double n = static_cast<double>(i + 1);
    amplitude[i] =
        partials[i].amplitude * (1.0 + kShimmerDepth * params.shimmer * std::sin(12.9898 * n));
    sum += std::abs(amplitude[i]);
  }
  const double scale = 0.65 * sum;
  // Returns all zeros when every amplitude is zero, which avoids a division by zero.
  if (scale == 0.0) return wave;
  const double norm = 1.0 / std::sqrt(scale);
  for (std::size_t j = 0; j < kReferenceWaveSamples; ++j) {
    // Phase advances by 2π/4096 per sample from zero, so every partial starts at the same fixed
    // phase.
    const double phase = kTwoPi * static_cast<double>(j) / 4096.0;
    double value = 0.0;
    for (std::size_t i = 0; i < partials.size(); ++i)
      value += amplitude[i] * std::sin(phase * partials[i].ratio);
    wave[j] = static_cast<float>(value * norm);
  }
  return wave;
}

// ---- preview ------------------------------------------------------------------------------

AdditiveSpectrumControl::WavePreview::WavePreview(AdditiveSpectrumControl* view) : owner(view) {}

void AdditiveSpectrumControl::WavePreview::paint(juce::Graphics& g) {
  const auto bounds = getLocalBounds().toFloat();
  // The wave lies in a well of the window's colour, darker than the card it sits on.
  g.setColour(PaletteColour(PaletteRole::Window));
  g.fillRoundedRectangle(bounds, 5.0f);
  g.setColour(PaletteColour(PaletteRole::Line));
  g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);
  const juce::Colour caption = PaletteColour(PaletteRole::MutedInk);
  g.setColour(caption);
  g.setFont(typography::Font(10.0f, false));
  g.drawFittedText(kPreviewCaption, 2, 0, std::max(0, getWidth() - 4), 18,
                   juce::Justification::centred, 1, 0.6f);
  const float left = 8.0f;
  const float width = bounds.getWidth() - 16.0f;
  const float height = std::max(0.0f, bounds.getHeight() - 16.0f - 13.0f);
  // The plot sits 8 pixels in from the edges, below a 13-pixel caption strip, and its centre line
  // is halfway down the remaining height.
  const float centre = 8.0f + 13.0f + height / 2.0f;
  g.drawHorizontalLine(static_cast<int>(centre), left, left + width);
  const auto& wave = owner->Wave();
  // peak starts at 1, so a wave inside ±1 is drawn at its own scale and only louder waves are
  // shrunk to fit.
  float peak = 1.0f;
  for (const float v : wave) peak = std::max(peak, std::abs(v));
  juce::Path path;
  for (std::size_t j = 0; j < kReferenceWaveSamples; ++j) {
    const juce::Point<float> p(left + width * static_cast<float>(j) / 4096.0f,
                               centre - wave[j] / peak * height * 0.46f);
    if (j == 0)
      path.startNewSubPath(p);
    else
      path.lineTo(p);
  }
  g.setColour(visual::Colour(2));
  g.strokePath(path, juce::PathStrokeType(1.4f));
}

// ---- spectrum -----------------------------------------------------------------------------

AdditiveSpectrumControl::AdditiveSpectrumControl()
    : GraphControl(kAdditiveSpectrumControlTitle), preview(this) {
  setTooltip(kTooltip);
  const std::pair<int, const char*> fields[] = {
      {58, "PARTIALS"}, {59, "SLOPE"}, {60, "ODD / EVEN"}, {61, "STRETCH"}, {62, "SHIMMER"}};
  for (const auto& [id, caption] : fields) {
    musical::ValueField& field = AddValue(dsp::ControlId{static_cast<std::uint16_t>(id)}, caption,
                                          std::make_unique<musical::ValueField>());
    // The partial count field shows whole numbers.
    if (id == 58)
      field.textFromValueFunction = [](double value) {
        return juce::String(static_cast<int>(std::lround(value)));
      };
  }
  addAndMakeVisible(preview);
  preview.setComponentID(kPreviewId);
  // The preview takes no clicks, so mouse clicks on it fall through to this control.
  preview.setInterceptsMouseClicks(false, false);
  preview.getProperties().set(musical::kLayoutManagedGeometryProperty, true);
  preview.getProperties().set("layoutProtected", true);
  RefreshValues();
  // Refresh builds the initial wave, so Wave() is filled before the first paint.
  Refresh();
}

AdditiveSpectrumControl::~AdditiveSpectrumControl() = default;

void AdditiveSpectrumControl::Refresh() {
  // Keyed on a copy of patch.add, so unchanged settings skip the rebuild; builds_ counts the
  // rebuilds that do happen.
  if (valid_ && key_ == patch.add) return;
  wave_ = ReferenceWave(patch.add);
  key_ = patch.add;
  valid_ = true;
  ++builds_;
  preview.repaint();
}

void AdditiveSpectrumControl::resized() {
  BuildLayout(0, true);
  // The preview is a square capped by the graph's height less 80, by 0.32 of its width and by 140.
  // Example: a 400 x 240 graph gives min(160, 128, 140) = 128.
  const int side = std::min({static_cast<int>(graphArea.getHeight()) - 80,
                             static_cast<int>(std::floor(graphArea.getWidth() * 0.32f)), 140});
  // Below 32 pixels the preview is hidden and the graph keeps its full area.
  preview.setVisible(side >= 32);
  if (side < 32) return;
  preview.setBounds(static_cast<int>(graphArea.getRight()) - side,
                    static_cast<int>(graphArea.getY()), side, side);
  // The graph and its header caption move down by the square plus a 12-pixel gap, which is 140 in
  // the example.
  const float cut = std::min(graphArea.getHeight(), static_cast<float>(side + 12));
  graphArea.removeFromTop(cut);
  headerCaptionArea.translate(0, static_cast<int>(cut));
}

void AdditiveSpectrumControl::paint(juce::Graphics& g) {
  const double range = AdditiveSpectrumRange(patch.add);
  Frame(g, "Partial amplitude", "Shimmer range", "0x", "Frequency / fundamental",
        juce::String(static_cast<int>(std::ceil(range))) + "x");
  if (graphArea.getWidth() <= 0.0f || graphArea.getHeight() <= 0.0f) return;
  // Bars are 1 to 4 pixels wide, one pixel per 96 pixels of graph width.
  const float width = std::clamp(graphArea.getWidth() / 96.0f, 1.0f, 4.0f);
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour accent = visual::Colour(2).withAlpha(0.65f);
  const double shimmer = patch.add.shimmer;
  int n = 0;
  for (const AdditivePartial& p : AdditivePartials(patch.add)) {
    ++n;
    // Partials are placed by ratio over the same range that the axis label shows.
    const float x =
        graphArea.getX() + graphArea.getWidth() * static_cast<float>(std::abs(p.ratio) / range);
    const float bottom = graphArea.getBottom();
    const float h = graphArea.getHeight();
    const float top = bottom - h * static_cast<float>(AdditiveLevel(p.amplitude));
    // Odd partials are drawn darker than even ones.
    g.setColour(ink.withAlpha(n % 2 == 1 ? 0.86f : 0.48f));
    g.fillRect(x - width / 2.0f, top, width, bottom - top);
    const float high =
        bottom -
        h * static_cast<float>(AdditiveLevel(p.amplitude * (1.0 + kShimmerDepth * shimmer)));
    const float low =
        bottom -
        h * static_cast<float>(AdditiveLevel(p.amplitude * (1.0 - kShimmerDepth * shimmer)));
    g.setColour(accent);
    // The accent band runs between the levels at plus and minus the shimmer depth, and is at least
    // 1 pixel tall so it still shows with no shimmer.
    g.fillRect(x - 2.0f, high, 4.0f, std::max(1.0f, low - high));
  }
}

}  // namespace vantorel::desktop
