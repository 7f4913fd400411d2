/*
 * Computes what the design views draw for a variation history. Preview turns a patch's present
 * sources into a short averaged waveform and a joined list of names. GraphLayout places history
 * nodes in rows, either by lane or as a tree whose leaves take consecutive rows and whose parents
 * sit at the mean of their children. WaveGeometry lays a preview along a smooth curve between two
 * node points once, then paints it as layered strokes in the RoleColour theme colours.
 */
#include "desktop/design/design_graph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "desktop/design/weave_model.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/surface_palette.h"

namespace vantorel::desktop::design {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The index of the last preview point: t = i / kLastSample runs from 0 at the first point to 1 at
// the last.
constexpr std::size_t kLastSample = kDesignPreviewPoints - 1;

// Indices 1, 2 and 4 have their own names; any other index, 0 and 3 included, is named as
// subtractive.
const char* SourceName(std::size_t source) {
  switch (source) {
    case 1:
      return kFmName;
    case 2:
      return kAdditiveName;
    case 4:
      return kWavetableName;
    default:
      return kSubtractiveName;
  }
}

// Per role: silver, graphite, obsidian.
constexpr std::array<std::array<std::uint32_t, 3>, 6> kRoleArgb = {{
    {0xff14191d, 0xffeef2f4, 0xffecf0f2},  // text
    {0xfff5f6f6, 0xff11171b, 0xff090d10},  // ground
    {0xffaeb5ba, 0xff3a454d, 0xff313b42},  // outline
    {0xff58626a, 0xff929da5, 0xff89949c},  // muted
    {0xffe8ebed, 0xff0c1114, 0xff05080a},  // plate
    {0xfffcfcfb, 0xff171e23, 0xff0d1216},  // well
}};

}  // namespace

DesignHistory::Preview Preview(const dsp::Patch& patch) {
  DesignHistory::Preview preview;
  int taking = 0;
  for (std::size_t s : dsp::kActiveSourceIndices) {
    if (!woven::Present(patch, s)) continue;
    if (taking > 0) preview.sources += kSourceJoin;
    preview.sources += SourceName(s);
    // Ends as the index of the last present source in kActiveSourceIndices order.
    preview.source = static_cast<std::uint32_t>(s);
    ++taking;
    const woven::Shape shape = woven::GetShape(patch, s);
    // The shape sets a rise time a and fall time r as fractions of the preview, a level and two
    // sine frequencies. For example, attack 0 gives a = 0.04, so the wave reaches full level
    // within the first 4 percent of its length.
    const float a = 0.04f + 0.4f * shape.attack;
    const float r = 0.12f + 0.48f * shape.tail;
    const float level = 0.3f + 0.7f * shape.sustain;
    const float f1 = 45.0f + 360.0f * shape.cutoff;
    const float f2 = 73.0f + 480.0f * shape.character;
    const float drift = 1.0f + 3.0f * shape.character;
    const float phase = 0.3f * static_cast<float>(s);
    // A disabled engine still draws, at a tenth of the height, so it stays visible in the picture.
    const float gain = patch.mix.engine[s].enabled ? 1.0f : 0.1f;
    for (std::size_t i = 0; i < kDesignPreviewPoints; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(kLastSample);
      // pulse squared lies in 0..1, so the loudness swings between 0.38 and 1.0 of the envelope;
      // phase offsets each source by its index.
      const float pulse = std::sin(kPi * (phase + drift * t));
      preview.wave[i] += gain * level * std::min(t / a, 1.0f) * std::min((1.0f - t) / r, 1.0f) *
                         (0.38f + 0.62f * pulse * pulse) *
                         (std::sin(f1 * t) + 0.38f * std::sin(f2 * t));
    }
  }
  // Dividing by the number of sources keeps several overlaid sources at the height of one; with
  // none present the wave is left as constructed.
  if (taking > 0)
    for (float& sample : preview.wave) sample /= static_cast<float>(taking);
  return preview;
}

juce::Colour RoleColour(Role role, ui::SurfaceTheme theme) {
  // A theme value past the third column uses the last one; the Role enum order matches the table
  // rows.
  const auto t = std::min<std::size_t>(static_cast<std::size_t>(theme), 2);
  return juce::Colour(kRoleArgb[static_cast<std::size_t>(role)][t]);
}

juce::Colour RoleColour(Role role) {
  return RoleColour(role, visual_v2::ThemeStorage());
}

std::int32_t LaneSlot(std::int32_t rank) {
  // Ranks 0, 1, 2, 3, 4 give slots 0, -1, 1, -2, 2.
  return rank % 2 == 0 ? rank / 2 : -(rank + 1) / 2;
}

std::int32_t LaneRow(std::int32_t rank, std::int32_t lanes) {
  // The smallest slot among ranks 0..k-1 is -(k / 2) in integer division.
  return LaneSlot(rank) + lanes / 2;
}

void GraphLayout::Update(const DesignHistory& history, const std::vector<std::uint64_t>& ids,
                         bool byLanes) {
  // Entries keep the order of history.nodes. A parent is looked up only among entries already
  // added, so a node listed before its parent, or whose parent is filtered out, gets depth 0.
  entries.clear();
  maxDepth = 0;
  rows = 0;
  std::vector<std::uint32_t> lanes;  // the lane of every entry
  std::vector<std::uint64_t> parents;
  for (const DesignHistory::Node& node : history.nodes) {
    if (!ids.empty() && std::find(ids.begin(), ids.end(), node.id) == ids.end()) continue;
    const Entry* parent = node.parent != 0 ? Find(node.parent) : nullptr;
    const std::int32_t depth = parent != nullptr ? parent->depth + 1 : 0;
    entries.push_back({node.id, depth, 0, 0.0f});
    lanes.push_back(node.lane);
    parents.push_back(node.parent);
    maxDepth = std::max(maxDepth, depth);
  }
  if (byLanes) {
    // Lanes are ranked among the distinct lane values present, so lane numbers with gaps still
    // give adjacent rows; rows is at least 1 even with no entries.
    std::vector<std::uint32_t> distinct = lanes;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const auto k = static_cast<std::int32_t>(distinct.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto rank = static_cast<std::int32_t>(
          std::lower_bound(distinct.begin(), distinct.end(), lanes[i]) - distinct.begin());
      entries[i].row = LaneRow(rank, k);
      entries[i].position = static_cast<float>(entries[i].row);
    }
    rows = std::max(k, 1);
    return;
  }
  std::int32_t leaves = 0;
  // Depth-first: each leaf takes the next row in visiting order, and a parent's position is the
  // mean of its children's. A root with leaf children at rows 0 and 1 sits at 0.5. Only leaves are
  // given a row here.
  std::function<void(std::size_t)> place = [&](std::size_t index) {
    float sum = 0.0f;
    int children = 0;
    // Children are found by scanning every entry for a matching parent id, so siblings are visited
    // in history.nodes order.
    for (std::size_t c = 0; c < entries.size(); ++c) {
      if (c == index || parents[c] != entries[index].id) continue;
      place(c);
      sum += entries[c].position;
      ++children;
    }
    if (children > 0) {
      entries[index].position = sum / static_cast<float>(children);
    } else {
      entries[index].row = leaves;
      entries[index].position = static_cast<float>(leaves);
      ++leaves;
    }
  };
  // A node whose parent is 0 or not among the laid-out entries starts its own tree, so filtering a
  // parent out does not drop its children.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (parents[i] == 0 || Find(parents[i]) == nullptr) place(i);
  rows = std::max(leaves, 1);
}

const GraphLayout::Entry* GraphLayout::Find(std::uint64_t id) const {
  for (const Entry& entry : entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

GraphLayout::Entry* GraphLayout::Find(std::uint64_t id) {
  // Casts away const on the const search's result rather than repeating the loop.
  return const_cast<Entry*>(std::as_const(*this).Find(id));
}

int WaveSegments(float width) {
  // Two segments per whole pixel, capped at 400 and never under 48: width 10 gives 48, width 30
  // gives 60, width 500 gives 400.
  const int whole = static_cast<int>(std::floor(width));
  return std::max(2 * std::min(whole, 200), 48);
}

void WaveGeometry::Build(juce::Point<float> from, juce::Point<float> to,
                         const DesignHistory::Preview& preview, float amplitude,
                         bool detailedWanted) {
  // Everything is cleared first, so a rejected build leaves an empty, invalid geometry that Paint
  // skips.
  spine.clear();
  band.clear();
  bandEdge.clear();
  wave.clear();
  echo1.clear();
  echo2.clear();
  echo3.clear();
  bounds = {};
  valid = false;
  detailed = false;
  const float w = to.x - from.x;
  // The negated comparison also rejects a NaN width, along with a span under one pixel or a target
  // left of the start.
  if (!(w >= 1.0f)) return;
  valid = true;
  detailed = detailedWanted;

  spine.startNewSubPath(from);
  // Control points at one and two thirds of the width keep the end heights, so the curve leaves
  // and enters each point horizontally.
  spine.cubicTo({from.x + w / 3.0f, from.y}, {to.x - w / 3.0f, to.y}, to);

  const int n = WaveSegments(w);
  const auto x = [&](float o) { return from.x + w * o; };
  // Smoothstep between the two heights gives the traced lines the same flat ends as the spine.
  const auto base = [&](float o) { return from.y + (to.y - from.y) * o * o * (3.0f - 2.0f * o); };
  const auto sample = [&](float o) {
    // Maps u in 0..1 to the preview point at or below it, with u = 1 held to the last point.
    const auto index = std::min<std::size_t>(
        static_cast<std::size_t>(std::floor(o * static_cast<float>(kLastSample))), kLastSample);
    return preview.wave[index];
  };
  const auto o = [&](int k) { return static_cast<float>(k) / static_cast<float>(n); };

  const auto trace = [&](juce::Path& path, float scale) {
    for (int k = 0; k <= n; ++k) {
      const float u = o(k);
      // sin squared is 0 at both ends, so every traced line starts and ends on the node points and
      // swells in the middle.
      const float lift = std::sin(kPi * u);
      const juce::Point<float> p{x(u), base(u) + lift * lift * amplitude * scale * sample(u)};
      if (k == 0)
        path.startNewSubPath(p);
      else
        path.lineTo(p);
    }
  };

  if (detailed) {
    for (int k = 0; k <= n; ++k) {
      const float u = o(k);
      // Half-height of the band: at least 2.2, growing with the sample's magnitude, and tapered by
      // sin so it closes to a point at both ends.
      const float h = 2.2f + 0.32f * amplitude * std::abs(sample(u));
      const juce::Point<float> p{x(u), base(u) - std::sin(kPi * u) * h};
      if (k == 0) {
        band.startNewSubPath(p);
        bandEdge.startNewSubPath(p);
      } else {
        band.lineTo(p);
        bandEdge.lineTo(p);
      }
    }
    // The lower edge is walked back from the end so the outline closes into one fillable shape;
    // bandEdge keeps only the upper edge.
    for (int k = n; k >= 0; --k) {
      const float u = o(k);
      const float h = 2.2f + 0.32f * amplitude * std::abs(sample(u));
      band.lineTo({x(u), base(u) + std::sin(kPi * u) * h});
    }
    band.closeSubPath();
  }
  trace(wave, 1.0f);
  if (detailed) {
    // Echoes repeat the wave at decreasing heights, only in detailed mode.
    trace(echo1, 0.78f);
    trace(echo2, 0.56f);
    trace(echo3, 0.34f);
  }

  juce::Rectangle<float> all;
  for (const juce::Path* path : {&spine, &band, &wave, &echo1, &echo2, &echo3}) {
    const juce::Rectangle<float> b = path->getBounds();
    if (path->isEmpty() || b.isEmpty()) continue;
    all = all.isEmpty() ? b : all.getUnion(b);
  }
  // The 8-pixel margin on each side covers half of the widest, 13-pixel spine stroke in Paint, so
  // the clip test in Paint does not drop a visible glow.
  bounds = {all.getX() - 8.0f, all.getY() - 8.0f, std::max(all.getWidth() + 16.0f, 0.0f),
            std::max(all.getHeight() + 16.0f, 0.0f)};
}

void WaveGeometry::Paint(juce::Graphics& g, juce::Colour colour, float alpha) const {
  Paint(g, colour, alpha, RoleColour(Role::Text), RoleColour(Role::Ground));
}

void WaveGeometry::Paint(juce::Graphics& g, juce::Colour colour, float alpha, juce::Colour text,
                         juce::Colour ground) const {
  // Skips all work when the geometry is invalid or its padded bounds miss the clip region.
  if (!valid || !g.getClipBounds().toFloat().intersects(bounds)) return;
  const auto stroke = [&](const juce::Path& path, float width, juce::Colour c) {
    g.setColour(c);
    g.strokePath(path, juce::PathStrokeType(width));
  };
  // Three wide, faint spine strokes build a glow; the thin, stronger spine stroke is drawn last so
  // it lies over the band and the waves.
  stroke(spine, 13.0f, colour.withMultipliedAlpha(alpha * 0.018f));
  stroke(spine, 6.0f, colour.withMultipliedAlpha(alpha * 0.045f));
  stroke(spine, 2.6f, colour.withMultipliedAlpha(alpha * 0.12f));
  if (detailed) {
    const juce::Rectangle<float> b = band.getBounds();
    // The band fades diagonally across its bounds from the text colour to the ground colour, with
    // the given colour at 42 percent.
    juce::ColourGradient gradient(text.withMultipliedAlpha(alpha * 0.18f), b.getTopLeft(),
                                  ground.withMultipliedAlpha(alpha * 0.05f), b.getBottomRight(),
                                  false);
    gradient.addColour(0.42, colour.withMultipliedAlpha(alpha * 0.13f));
    g.setGradientFill(gradient);
    g.fillPath(band);
    stroke(bandEdge, 0.65f, text.withMultipliedAlpha(alpha * 0.32f));
  }
  stroke(wave, 0.8f, colour.withMultipliedAlpha(alpha * 0.68f));
  if (detailed)
    for (const juce::Path* echo : {&echo1, &echo2, &echo3})
      stroke(*echo, 0.65f, colour.withMultipliedAlpha(alpha * 0.28f));
  stroke(spine, 1.3f, colour.interpolatedWith(text, 0.18f).withMultipliedAlpha(alpha * 0.88f));
}

void WavePath(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to,
              const DesignHistory::Preview& preview, juce::Colour colour, float alpha,
              float amplitude, bool detailed) {
  // Builds fresh geometry on every call; a view that repaints the same ribbon often can keep a
  // WaveGeometry instead.
  WaveGeometry geometry;
  geometry.Build(from, to, preview, amplitude, detailed);
  geometry.Paint(g, colour, alpha);
}

void Dot(juce::Graphics& g, juce::Point<float> centre, juce::Colour, bool selected, float radius) {
  // The colour argument is ignored: only selection changes the grip, 0.8 against 0.05, painted in
  // the stored theme.
  visual_v2::PaintMaterialGrip(g, centre, radius, visual_v2::ThemeStorage(),
                               selected ? 0.8f : 0.05f, true, 0.0f);
}

juce::Font Font(float height, bool bold) {
  return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
}

void Quiet(juce::Component& component) {
  // The first call keeps keyboard focus from being given to the component; the second keeps a
  // click from taking it.
  component.setWantsKeyboardFocus(false);
  component.setMouseClickGrabsKeyboardFocus(false);
  component.getProperties().set(layout_property::kNavigation, true);
}

}  // namespace vantorel::desktop::design
