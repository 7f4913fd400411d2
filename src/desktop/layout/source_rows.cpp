/*
 * Decides which modules of one rack share each row, as lists of module indices from top to bottom.
 * SourceRows starts the subtractive rack from hand-ordered rows and hands the leftover modules to
 * SemanticRows. Every other rack starts from SemanticRows, the family rows of layout_policy; its
 * own rule may then pull a known set of titles into leading rows through Lead or, for the
 * whole-sound rack, move one set to the end. SourceModules supplies titles, panel kinds and
 * minimum widths, and AppendWrapped and AppendPolish build the shared blocks.
 */
#include "desktop/layout/source_rows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "desktop/layout/rack_policy.h"

namespace vantorel::desktop::rack_detail {
namespace {

bool Contains(const std::vector<std::size_t>& list, std::size_t index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

std::int64_t SumOfMinimumWidths(const SourceModules& source, const std::vector<std::size_t>& list) {
  std::int64_t sum = 0;
  for (std::size_t index : list) sum += source.MinimumWidth(index);
  return sum;
}

// Every member whose title is the prefix followed by k, for k = 1 to 4.
std::vector<std::size_t> CollectNumbered(const SourceModules& source, std::string_view prefix) {
  std::vector<std::size_t> found;
  // Results come in number order, so with all four present index k-1 holds number k. A duplicated
  // title adds extra entries, which the callers' checks for a size of 4 reject.
  for (int k = 1; k <= 4; ++k) {
    const std::string title = std::string(prefix) + std::to_string(k);
    for (std::size_t member : source.members) {
      if (source.Title(member) == title) found.push_back(member);
    }
  }
  return found;
}

std::vector<std::size_t> Flatten(const ModuleRows& rows) {
  std::vector<std::size_t> all;
  for (const ModuleRow& row : rows) all.insert(all.end(), row.begin(), row.end());
  return all;
}

// The new leading rows go before what remains of the family rows.
ModuleRows Lead(ModuleRows lead, ModuleRows rows) {
  // Every lead module is first removed from the family rows, and rows left empty are dropped, so
  // no module is placed twice.
  RemoveFromRows(rows, Flatten(lead));
  lead.insert(lead.end(), std::make_move_iterator(rows.begin()),
              std::make_move_iterator(rows.end()));
  return lead;
}

void AppendShaping(ModuleRows& rows, const SourceModules& source) {
  std::vector<std::size_t> shaping =
      source.Collect({kVibrato, kCharacter, kLayerWeight, kLevelAndSends});
  // With three or more of these titles and a width of at least 600, they form one row whatever
  // their minimum widths; otherwise they wrap.
  if (shaping.size() >= 3 && source.width >= 600) {
    rows.push_back(std::move(shaping));
  } else {
    AppendWrapped(rows, source, std::move(shaping));
  }
}

ModuleRows SubtractiveRows(const SourceModules& source) {
  ModuleRows rows;
  const std::vector<std::size_t> first =
      source.Collect({kOscillator1, kOscillator2, kWaveformMix, kAmpEnvelope});
  // The oscillators, waveform mix and amp envelope share one row only when all four exist and the
  // rack is at least 800 wide.
  if (first.size() == 4 && source.width >= 800) {
    rows.push_back(first);
  } else {
    const std::int64_t needed =
        std::int64_t{source.gap} *
            (static_cast<std::int64_t>(std::max<std::size_t>(first.size(), 1)) - 1) +
        SumOfMinimumWidths(source, first);
    // When their summed minimum widths and gaps do not fit, the oscillators wrap as one pair and
    // the mix with the envelope as another. Otherwise the set wraps as one list, which stays a
    // single row.
    if (source.width < needed) {
      AppendWrapped(rows, source, source.Collect({kOscillator1, kOscillator2}));
      AppendWrapped(rows, source, source.Collect({kWaveformMix, kAmpEnvelope}));
    } else {
      AppendWrapped(rows, source, first);
    }
  }
  AppendPolish(rows, source);

  // Members not placed by the hand-ordered rows are grouped by family below them.
  const std::vector<std::size_t> placed = Flatten(rows);
  std::vector<std::size_t> rest;
  for (std::size_t member : source.members) {
    if (!Contains(placed, member)) rest.push_back(member);
  }
  for (ModuleRow& row : SemanticRows(source, rest)) rows.push_back(std::move(row));
  return rows;
}

// The four operators interleaved with their modulation-into modules, as many per row as fit.
ModuleRows InterleavedFmRows(const SourceModules& source, const std::vector<std::size_t>& ops,
                             ModuleRows rows) {
  const std::vector<std::size_t> into = CollectNumbered(source, kOperatorModulationPrefix);
  if (into.size() != 4) return rows;
  // Example: at width 800, two per row gives operators 1-2, modulation 1-2, operators 3-4,
  // modulation 3-4. SpacingAfter tightens exactly this pairing.
  const std::size_t per_row = source.width >= 1120 ? 4 : source.width >= 570 ? 2 : 1;
  ModuleRows lead;
  for (std::size_t start = 0; start < 4; start += per_row) {
    lead.emplace_back(ops.begin() + static_cast<std::ptrdiff_t>(start),
                      ops.begin() + static_cast<std::ptrdiff_t>(start + per_row));
    lead.emplace_back(into.begin() + static_cast<std::ptrdiff_t>(start),
                      into.begin() + static_cast<std::ptrdiff_t>(start + per_row));
  }
  return Lead(std::move(lead), std::move(rows));
}

ModuleRows FmRows(const SourceModules& source, ModuleRows rows) {
  const std::vector<std::size_t> ops = CollectNumbered(source, kOperatorPrefix);
  if (ops.size() != 4) return rows;
  const std::vector<std::size_t> amp = source.Collect({kAmpEnvelope});
  const std::vector<std::size_t> routing = source.Collect({kOperatorRouting});

  // Operators drawn as cards: each is its envelope panel and its three controls.
  const bool cards_possible = std::all_of(ops.begin(), ops.end(), [&](std::size_t op) {
    // Four items means the panel plus three controls, the same shape PlaceGenericRow draws as an
    // operator card.
    return source.Kind(op) == kEnvelopePanel &&
           RackModuleItems(source.Spec(op), source.width).size() == 4;
  });
  if (!cards_possible) return InterleavedFmRows(source, ops, std::move(rows));

  if (!source.sourceRack && !amp.empty()) {
    const std::vector<std::size_t> shaping =
        source.Collect({kCharacter, kVibrato, kLevelAndSends, kLayerWeight, kAmpEnvelope, kFilter,
                        kFilterEnvelope});
    // In this order the first four found are character, vibrato, level and sends and layer weight,
    // and the last three are amp envelope, filter and filter envelope, which is where the narrow
    // layout splits them.
    if (shaping.size() == 7) {
      std::vector<std::size_t> cards = ops;
      cards.insert(cards.end(), shaping.begin(), shaping.end());
      ModuleRows lead;
      // At 1000 or wider, the four operators and all seven shaping modules form one row of eleven.
      // Narrower, the operators go two by two and the shaping modules wrap in groups of four and
      // three.
      if (source.width >= 1000) {
        lead.push_back(std::move(cards));
      } else {
        lead.push_back({ops[0], ops[1]});
        lead.push_back({ops[2], ops[3]});
        AppendWrapped(lead, source, {shaping.begin(), shaping.begin() + 4});
        AppendWrapped(lead, source, {shaping.begin() + 4, shaping.end()});
      }
      return Lead(std::move(lead), std::move(rows));
    }
  }

  // Without the whole card set (always on a source rack) the operators share a strip with
  // their amp envelope and routing.
  if (!amp.empty() && !routing.empty() && source.Kind(amp[0]) == kEnvelopePanel) {
    ModuleRows lead;
    // At 1050 or wider, the operators, amp envelope and routing form one row of six. Narrower, the
    // operators go two or one per row, with the envelope and routing wrapped after them, then the
    // polish block.
    if (source.width >= 1050) {
      std::vector<std::size_t> list = ops;
      list.push_back(amp[0]);
      list.push_back(routing[0]);
      lead.push_back(std::move(list));
    } else {
      const std::size_t per_row = source.width >= 570 ? 2 : 1;
      for (std::size_t start = 0; start < 4; start += per_row) {
        lead.emplace_back(ops.begin() + static_cast<std::ptrdiff_t>(start),
                          ops.begin() + static_cast<std::ptrdiff_t>(start + per_row));
      }
      AppendWrapped(lead, source, {amp[0], routing[0]});
    }
    AppendPolish(lead, source);
    return Lead(std::move(lead), std::move(rows));
  }
  // This falls back to the interleaved layout, which leaves the family rows unchanged unless all
  // four modulation modules exist.
  return InterleavedFmRows(source, ops, std::move(rows));
}

ModuleRows AdditiveRows(const SourceModules& source, ModuleRows rows) {
  if (source.width < 830) return rows;
  const std::vector<std::size_t> a =
      source.Collect({kHarmonics, kAmpEnvelope, kVibrato, kLayerWeight});
  const std::vector<std::size_t> b = source.Collect({kFilter, kFilterEnvelope, kCharacter});
  // All seven must be present with the expected panel kinds: harmonics and envelope in the first
  // group, filter and envelope in the second. Otherwise the family rows stand.
  if (a.size() != 4 || b.size() != 3 || source.Kind(a[0]) != kHarmonicsPanel ||
      source.Kind(a[1]) != kEnvelopePanel || source.Kind(b[0]) != kFilterPanel ||
      source.Kind(b[1]) != kEnvelopePanel) {
    return rows;
  }
  std::vector<std::size_t> block = a;
  block.insert(block.end(), b.begin(), b.end());
  return Lead({std::move(block)}, std::move(rows));
}

ModuleRows WavetableRows(const SourceModules& source, ModuleRows rows) {
  if (source.width < 760) return rows;
  std::vector<std::size_t> block = source.Collect(
      {kWavetable, kCharacter, kAmpEnvelope, kFilter, kFilterEnvelope, kLevelAndSends});
  if (block.size() != 6) return rows;
  return Lead({std::move(block)}, std::move(rows));
}

ModuleRows WholeSoundRows(const SourceModules& source, ModuleRows rows) {
  if (source.width < 520) return rows;
  std::vector<std::size_t> block = source.Collect({kOutputCharacter, kVelocityResponse, kOutput});
  if (block.size() != 3 || source.Kind(block[0]) != kOutputCharacterPanel) return rows;
  // Unlike the other rules, this block goes last, after its members leave the family rows.
  RemoveFromRows(rows, block);
  rows.push_back(std::move(block));
  return rows;
}

}  // namespace

std::vector<std::size_t> SourceModules::Collect(
    std::initializer_list<std::string_view> titles) const {
  std::vector<std::size_t> found;
  // Results follow the order of the titles given, not member order. Every member with a matching
  // title is kept, so the size can exceed the title count.
  for (std::string_view title : titles) {
    for (std::size_t member : members) {
      if (Title(member) == title) found.push_back(member);
    }
  }
  return found;
}

const RackControlSpec* SourceModules::FirstControl(dsp::ControlId control) const {
  // Searches all count modules, not just this rack's members, and returns the first spec for the
  // control, or null when no module lists it.
  for (std::size_t index = 0; index < count; ++index) {
    for (const RackControlSpec& spec : modules[index].controls) {
      if (spec.control == control) return &spec;
    }
  }
  return nullptr;
}

bool SourceModules::IsUserSized(const RackItem& item) const {
  if (item.header) return false;
  const RackControlSpec* first = FirstControl(item.control);
  // A control counts as user-sized by its first occurrence, so every module showing it follows
  // that size; panels never count.
  return first != nullptr && !IsDefaultControlSize(first->width, first->height);
}

int SourceModules::MinimumWidth(std::size_t index) const {
  const std::string_view title = Title(index);
  // Fixed floors come first and return before the user-size widening below: oscillators on any
  // rack, then the FM titles.
  if (title == kOscillator1 || title == kOscillator2) return 246;
  if (name == kFmSource) {
    if (title.starts_with(kOperatorPrefix)) return 215;
    if (Kind(index) == kOperatorRoutingPanel) return 224;
    if (title == kFilterEnvelope) return 186;
    if (title == kAmpEnvelope || title == kFilter) return 170;
    if (title == kCharacter || title == kVibrato || title == kLayerWeight ||
        title == kLevelAndSends) {
      return 120;
    }
  }

  const std::vector<RackItem> items = RackModuleItems(Spec(index), width);
  int minimum = 0;
  if (items.empty() || !items.front().header) {
    const int n = static_cast<int>(items.size());
    // Example: three controls need 14 + 246 + 18 = 278. No controls give 20, which is raised to
    // 138; six give 542, which is capped at 450.
    minimum = std::clamp(14 + 82 * n + 6 * std::max(n, 1), 138, 450);
  } else {
    const int v = static_cast<int>(Spec(index).visual.controls.size());
    // With a panel, the count is the controls the panel edits itself: five give 16 + 290 + 20 =
    // 326, and the result is never under 260.
    minimum = std::max(16 + 58 * v + 4 * std::max(v, 1), 260);
  }
  // A control the user made wider widens every module that shows it.
  for (const RackItem& item : items) {
    if (IsUserSized(item)) minimum = std::max(minimum, ClampToInt(std::int64_t{item.width} + 20));
  }
  return minimum;
}

void RemoveFromRows(ModuleRows& rows, const std::vector<std::size_t>& indices) {
  for (ModuleRow& row : rows) {
    std::erase_if(row, [&](std::size_t index) { return Contains(indices, index); });
  }
  std::erase_if(rows, [](const ModuleRow& row) { return row.empty(); });
}

void AppendWrapped(ModuleRows& rows, const SourceModules& source, std::vector<std::size_t> list) {
  if (list.empty()) return;
  const std::int64_t needed =
      std::int64_t{source.gap} * static_cast<std::int64_t>(list.size() - 1) +
      SumOfMinimumWidths(source, list);
  // A list that fits is one row, and so is a single module, even when it is wider than the rack.
  if (needed <= source.width || list.size() == 1) {
    rows.push_back(std::move(list));
    return;
  }
  ModuleRow current;
  std::int64_t sum = 0;
  for (std::size_t index : list) {
    // Greedy fill: a module wider than the rack counts as the rack width, and a new row starts
    // when the next module and its gap would overflow. Example: width 600, gap 12 and minima 246,
    // 246 and 260 give rows of two and one.
    const int module_width = std::min(source.MinimumWidth(index), source.width);
    if (!current.empty() && sum + module_width + source.gap > source.width) {
      rows.push_back(std::move(current));
      current.clear();
      sum = 0;
    }
    sum += module_width + (current.empty() ? 0 : source.gap);
    current.push_back(index);
  }
  if (!current.empty()) rows.push_back(std::move(current));
}

void AppendPolish(ModuleRows& rows, const SourceModules& source) {
  std::vector<std::size_t> full = source.Collect(
      {kFilter, kFilterEnvelope, kVibrato, kCharacter, kLayerWeight, kLevelAndSends});
  // The full block needs at least five of the six titles, a width of at least 1050, and the first
  // two found must be a filter panel and an envelope panel.
  if (full.size() >= 5 && source.width >= 1050 && source.Kind(full[0]) == kFilterPanel &&
      source.Kind(full[1]) == kEnvelopePanel) {
    rows.push_back(std::move(full));
    return;
  }
  // The subtractive rack reads shaping before filters; the other engines filter first.
  if (source.name == kSubtractiveSource) {
    AppendShaping(rows, source);
    AppendWrapped(rows, source, source.Collect({kFilter, kFilterEnvelope}));
  } else {
    AppendWrapped(rows, source, source.Collect({kFilter, kFilterEnvelope}));
    AppendShaping(rows, source);
  }
}

ModuleRows SemanticRows(const SourceModules& source, const std::vector<std::size_t>& list) {
  std::vector<layout_policy::Module> modules;
  modules.reserve(list.size());
  for (std::size_t index : list) {
    modules.push_back({index, layout_policy::GetFamily(source.name, source.Title(index)),
                       source.MinimumWidth(index)});
  }
  ModuleRows rows;
  for (layout_policy::Row& row :
       layout_policy::PlanRows(std::move(modules), source.width, source.gap)) {
    rows.push_back(std::move(row.modules));
  }
  return rows;
}

ModuleRows SourceRows(const SourceModules& source) {
  if (source.name == kSubtractiveSource) return SubtractiveRows(source);
  ModuleRows rows = SemanticRows(source, source.members);
  if (source.name == kFmSource) return FmRows(source, std::move(rows));
  if (source.name == kAdditiveSource) return AdditiveRows(source, std::move(rows));
  if (source.name == kWavetableSource) return WavetableRows(source, std::move(rows));
  if (source.name == kWholeSoundSource) return WholeSoundRows(source, std::move(rows));
  return rows;
}

}  // namespace vantorel::desktop::rack_detail
