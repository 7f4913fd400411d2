/*
 * Computes where each part of the workbench's scroll content sits for the current area, mode and
 * viewport width. Arrange picks a centred column width c and a margin m. It then stacks the
 * sculpture, routing map and rack from the top with a running y, filters and ranks the groups, and
 * hands them to PlaceList, which keeps advancing the same y. The content is sized only after
 * PlaceList returns, so its height covers everything placed. A call to Arrange made while one is
 * already running returns at once.
 */
#include <algorithm>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/workbench/source_workbench.h"

// Where the workbench puts its sculpture, toggle, routing map and groups, stacked in the
// scrolling content, with some groups paired side by side when the content is wide enough.
namespace vantorel::desktop {
namespace {

constexpr int kMinViewport = 174;
constexpr int kScrollAllowance = 14;
constexpr int kDetailWidth = 1180;
constexpr int kDetailWideViewport = 1194;
constexpr int kRackSculptureHeight = 106;
constexpr int kNarrowSculptureHeight = 214;
constexpr int kWideSculptureHeight = 195;
// Below this content width the detailed sculpture wraps its readouts into two rows.
constexpr int kNarrowSculpture = 740;
constexpr int kGroupGap = 8;
constexpr int kRoutingMapHeight = 120;

bool EndsWith(const WorkbenchGroup* group, const char* suffix) {
  return group != nullptr && juce::String::fromUTF8(group->key.c_str()).endsWith(suffix);
}

bool Unsized(const WorkbenchGroup* group) {
  return group->AuthoredSize().w <= 0;
}

}  // namespace

void SourceWorkbench::Arrange() {
  // The ScopedValueSetter restores the flag however this call ends, so the next Arrange runs
  // normally.
  if (arranging_) return;
  const juce::ScopedValueSetter<bool> running(arranging_, true);
  // Instrument layout is fixed for source 0 outside the effects area. Layout editing is switched
  // off there, and the fixed state is published as a component property.
  const bool fixed = source_ == 0 && area_ != kWorkbenchEffectsArea;
  effectiveEditing_ = layoutEditing_ && !fixed;
  getProperties().set(layout_property::kFixedInstrumentLayout, fixed);
  int y = 0;
  // The viewport width is floored at kMinViewport before kScrollAllowance is kept back, so W is
  // never below 160.
  const int W = std::max(viewport_.getWidth(), kMinViewport) - kScrollAllowance;
  const bool rack = rack_ != nullptr;
  const bool effects = area_ == kWorkbenchEffectsArea;
  const bool rackMode = rack && area_ == 0 && !detail_;
  // The column is the full width W except in the wide detailed view. Example: a 1400 viewport
  // gives W 1386, c 1180 and m 103. At 1194, W already equals 1180, so c does not jump at the
  // switch.
  const int c =
      effects || rackMode || viewport_.getWidth() < kDetailWideViewport ? W : kDetailWidth;
  const int m = std::max(0, (W - c) / 2);

  sculpture_.setVisible(!effects);
  sculpture_.SetCompact(rackMode);
  if (!effects) {
    // Above the rack the sculpture keeps to a strip: the rack shows the precise values.
    const int H = rackMode               ? kRackSculptureHeight
                  : c < kNarrowSculpture ? kNarrowSculptureHeight
                                         : kWideSculptureHeight;
    sculpture_.setBounds(m, 0, c, H);
    // The 6 px gap separates the sculpture from what follows; in the effects area nothing sits
    // above the groups and y stays 0.
    y = H + 6;
  }
  toggle_.setVisible(!effects);
  toggle_.getProperties().set(kQuietProperty, true);
  if (rack) {
    rack_->setVisible(rackMode);
    // Switching the board's arrange mode lays it out again; only a change is worth that.
    if (rack_->IsLayoutEditing() != effectiveEditing_) rack_->SetLayoutEditing(effectiveEditing_);
  }
  const bool detailMode = !effects && !rackMode;
  routingMap_.setVisible(source_ == 1 && detailMode);
  if (routingMap_.isVisible()) {
    routingMap_.setBounds(m, y, c, kRoutingMapHeight);
    y += kRoutingMapHeight + 4;
  }
  if (!effects) {
    toggle_.setButtonText(rackMode ? kDetailedSettingsCaption : kBackToSynthCaption);
    // The toggle sits 4 px in from the column's right edge, inside the sculpture's top strip, and
    // is brought to the front so the sculpture does not cover it.
    toggle_.setBounds(m + c - 122, 1, 118, 24);
    toggle_.toFront(false);
  }
  if (rackMode) {
    const int height = rack_->PreferredHeight(c, true);
    rack_->setBounds(m, y, c, height);
    y += height;
  }

  std::vector<WorkbenchGroup*> list;
  list.reserve(groups_.size());
  for (const auto& group : groups_) {
    const bool inEffects = WorkbenchGroupArea(group->Id()) == kWorkbenchEffectsArea;
    // Groups are hidden in rack mode, where the rack takes their place. Otherwise a group shows
    // only in its own area: effects groups in the effects area, all others outside it.
    const bool visible = !rackMode && (effects ? inEffects : !inEffects);
    group->setVisible(visible);
    if (visible) list.push_back(group.get());
  }
  // stable_sort keeps the build order among equal ranks, and PlaceList looks for each partner
  // directly after its group.
  std::stable_sort(list.begin(), list.end(),
                   [effects](const WorkbenchGroup* a, const WorkbenchGroup* b) {
                     const juce::String ka = juce::String::fromUTF8(a->key.c_str());
                     const juce::String kb = juce::String::fromUTF8(b->key.c_str());
                     return effects ? WorkbenchEffectsRank(ka) < WorkbenchEffectsRank(kb)
                                    : WorkbenchDetailRank(ka) < WorkbenchDetailRank(kb);
                   });
  PlaceList(list, effects, c, m, y);
  // Content is at least the viewport height, so the viewport is filled even when the groups are
  // short.
  content_.setSize(W, std::max(y, viewport_.getHeight()));
  repaint();
}

void SourceWorkbench::PlaceList(std::vector<WorkbenchGroup*>& list, bool effects, int c, int m,
                                int& y) {
  // S is the column less one 8 px gap, split into halves L and R, so L, gap and R exactly fill c;
  // with c 1180 that is 586 + 8 + 586.
  const int S = c - 8;
  const int L = S / 2;
  const int R = S - L;
  // Only open effects groups without an authored height may grow to their row's height; all others
  // keep their natural height.
  const auto mayStretch = [effects](const WorkbenchGroup* g) {
    return g->AuthoredSize().h <= 0 && effects && g->open;
  };
  // The row rule: every group built natural, the stretchable ones again at the row's height.
  const auto row = [&](std::initializer_list<std::pair<WorkbenchGroup*, int>> members) {
    int h = 0;
    // The first pass builds each member with minimum height 0 only to learn the tallest natural
    // height.
    for (const auto& [g, width] : members) h = std::max(h, g->BuildLayout(width, 0));
    int x = m;
    for (const auto& [g, width] : members) {
      if (mayStretch(g)) g->BuildLayout(width, h);
      g->setTopLeftPosition(x, y);
      x += width + kGroupGap;
    }
    y += h + kGroupGap;
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    WorkbenchGroup* g = list[i];
    WorkbenchGroup* n = i + 1 < list.size() ? list[i + 1] : nullptr;
    const bool bothOpen = n != nullptr && g->open && n->open;
    // Each branch pairs a specific group with the one after it when the column is wide enough.
    // Source 0 pairs the source group with the second oscillator when both are open and neither
    // has an authored size.
    if (!effects && source_ == 0 && c >= 760 && EndsWith(g, "/source") &&
        EndsWith(n, "/oscillator-2") && Unsized(g) && Unsized(n) && bothOpen) {
      row({{g, L}, {n, R}});
    } else if (!effects && source_ == 1 && c >= 800 && bothOpen && Unsized(g) && Unsized(n) &&
               ((EndsWith(g, "/op-0") && EndsWith(n, "/op-1")) ||
                (EndsWith(g, "/op-2") && EndsWith(n, "/op-3")))) {
      row({{g, L}, {n, R}});
    } else if (!effects && source_ == 2 && c >= 850 && EndsWith(g, "/source") &&
               EndsWith(n, "/harmonic-motion") && Unsized(g) && Unsized(n) && bothOpen) {
      // Source 2 gives the source group three fifths of S; with c 1180, S 1172 splits into 703 and
      // 469.
      row({{g, S * 3 / 5}, {n, S - S * 3 / 5}});
    } else if (effects && c >= 700 && n != nullptr &&
               (EndsWith(g, "/fx-delay") || EndsWith(g, "/fx-chorus"))) {
      row({{g, L}, {n, R}});
    } else if (!effects && c >= 740 && EndsWith(g, "/filter") && EndsWith(n, "/filter-envelope") &&
               bothOpen) {
      const int a = g->AuthoredSize().w;
      const int b = n->AuthoredSize().w;
      int first = L;
      int second = R;
      // Authored widths win. One authored side keeps its width and the other gets the rest of S;
      // when both are authored, each keeps its own width and halves are not used.
      if (a > 0 && b <= 0) {
        first = a;
        second = S - a;
      } else if (a <= 0 && b > 0) {
        first = S - b;
        second = b;
      } else if (a > 0 && b > 0) {
        first = a;
        second = b;
      }
      // The pair is used only if each side is at least 350 wide and both fit c with the gap. For
      // example, authored widths 900 and 300 fail, and the filter is then placed alone at full
      // width.
      if (first >= 350 && second >= 350 && c >= first + second + 8) {
        row({{g, first}, {n, second}});
      } else {
        // A single group takes the full column; continue skips the ++i, so the next group is
        // considered on its own.
        g->BuildLayout(c, 0);
        g->setTopLeftPosition(m, y);
        y += g->getHeight() + kGroupGap;
        continue;
      }
    } else if (!effects && c >= 850 && EndsWith(g, "/sends") && EndsWith(n, "/motion") &&
               Unsized(g) && Unsized(n) && bothOpen) {
      row({{g, L}, {n, R}});
    } else {
      g->BuildLayout(c, 0);
      g->setTopLeftPosition(m, y);
      y += g->getHeight() + kGroupGap;
      continue;
    }
    ++i;  // the partner was placed with the group
  }
}

}  // namespace vantorel::desktop
