/*
 * Tests MacroMappingSelection: it keeps a list of control ids, joins boards through
 * MacroMappingBoard callback adapters, and applies a relative macro to a patch slot through a
 * four-callback Commit. FakeBoard keeps pinned ids and their child views in two parallel vectors
 * and rewrites both when replaceControls runs. Recorder logs the order in which the Commit
 * callbacks fire. The tests cover duplicate and unmappable ids, a board that is included twice,
 * where the macro control lands, refusals that must call nothing, and a board that is destroyed
 * after it was included.
 */
#include "desktop/modulation/macro_mapping_selection.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel::desktop {
namespace {

using dsp::ControlId;

// A board of pinned controls, each shown by a child component.
struct FakeBoard {
  // Parent of every view, so a selected component belongs to this board exactly when its parent is
  // this component.
  juce::Component board;
  // Parallel to views: views[i] shows pinned[i], so every insert or erase must touch both vectors
  // at the same index.
  std::vector<ControlId> pinned;
  std::vector<std::unique_ptr<juce::Component>> views;

  explicit FakeBoard(std::vector<ControlId> ids) : pinned(std::move(ids)) {
    for (std::size_t i = 0; i < pinned.size(); ++i) {
      views.push_back(std::make_unique<juce::Component>());
      board.addAndMakeVisible(*views.back());
    }
  }

  // Linear search that returns the view at the first matching index, or nullptr when the id is not
  // pinned.
  juce::Component* View(ControlId id) {
    for (std::size_t i = 0; i < pinned.size(); ++i)
      if (pinned[i] == id) return views[i].get();
    return nullptr;
  }

  // Each lambda captures this, so an adapter is only usable while its FakeBoard is alive.
  MacroMappingBoard Adapter() {
    MacroMappingBoard b;
    b.board = &board;
    // Only direct children count, and a null component gives false.
    b.ownsLayoutSelection = [this](const juce::Component* c) {
      return c != nullptr && c->getParentComponent() == &board;
    };
    b.showsControl = [this](ControlId id) { return View(id) != nullptr; };
    // Removes every listed id, then optionally puts the macro control where the first removed id
    // stood.
    b.replaceControls = [this](std::span<const ControlId> ids, ControlId macro, bool pin) {
      std::size_t firstAt = pinned.size();
      // Walking backwards keeps lower indices valid after each erase, and firstAt ends at the
      // smallest matching index. Example: pinned {9,10,11,14} with ids {10,9,11} removes indices
      // 2, 1 and 0, leaving {14} and firstAt 0; pinned.size() stays as firstAt when nothing
      // matched.
      for (std::size_t i = pinned.size(); i-- > 0;)
        if (std::find(ids.begin(), ids.end(), pinned[i]) != ids.end()) {
          firstAt = i;
          pinned.erase(pinned.begin() + static_cast<std::ptrdiff_t>(i));
          board.removeChildComponent(views[i].get());
          views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
        }
      // Without pin the board only loses the ids, as the box board does in the three-board test.
      if (!pin) return;
      pinned.insert(pinned.begin() + static_cast<std::ptrdiff_t>(firstAt), macro);
      views.insert(views.begin() + static_cast<std::ptrdiff_t>(firstAt),
                   std::make_unique<juce::Component>());
      // The new view sits at the same index as the macro id, so the parallel vectors stay aligned.
      board.addAndMakeVisible(*views[firstAt]);
    };
    b.controlView = [this](ControlId id) { return View(id); };
    return b;
  }
};

// Wraps raw components in SafePointers to form the selected-component list passed to Include.
std::vector<juce::Component::SafePointer<juce::Component>> Selected(
    std::initializer_list<juce::Component*> components) {
  std::vector<juce::Component::SafePointer<juce::Component>> out;
  for (juce::Component* c : components) out.emplace_back(c);
  return out;
}

// Each Commit callback appends its name to calls; store keeps a copy of the macro and select keeps
// the chosen view.
struct Recorder {
  std::vector<std::string> calls;
  dsp::RelativeMacro stored{};
  juce::Component* selected = nullptr;

  MacroMappingSelection::Commit Commit() {
    return {[this] { calls.push_back("begin"); },
            [this](const dsp::RelativeMacro& m) {
              calls.push_back("store");
              stored = m;
            },
            [this](juce::Component* c) {
              calls.push_back("select");
              selected = c;
            },
            [this] { calls.push_back("finish"); }};
  }
};

// The repeated 12 is kept once and 178 is dropped, while the first-seen order of the rest is kept.
TEST(MacroMappingSelection, KeepsMappableIdsOnceInOrder) {
  const MacroMappingSelection selection(
      {ControlId{12}, ControlId{12}, ControlId{178}, ControlId{9}});
  EXPECT_EQ(selection.Controls(), (std::vector<ControlId>{ControlId{12}, ControlId{9}}));
  // Available stays false until some board that shows the controls has been included.
  EXPECT_FALSE(selection.Available());  // no board shows them yet
}

TEST(MacroMappingSelection, MapsThreeControlsOnTwoBoardsInOrder) {
  juce::ScopedJuceInitialiser_GUI juce;
  FakeBoard main({ControlId{9}, ControlId{10}, ControlId{11}, ControlId{14}});
  FakeBoard box({ControlId{10}, ControlId{20}});
  FakeBoard elsewhere({ControlId{30}});
  // main shows all three ids, box shows only 10, and elsewhere shows none; each board has one
  // selected view in components.
  MacroMappingSelection selection({ControlId{10}, ControlId{9}, ControlId{11}});
  const auto components =
      Selected({main.views[0].get(), box.views[0].get(), elsewhere.views[0].get()});
  for (FakeBoard* board : {&main, &box, &elsewhere}) {
    selection.Include(board->Adapter(), components);
    // BoardCount of 3 after six calls shows that a repeated Include of the same board adds
    // nothing, while a board showing none of the ids still counts.
    selection.Include(board->Adapter(), components);  // a board is taken once
  }
  EXPECT_EQ(selection.BoardCount(), 3u);
  ASSERT_TRUE(selection.Available());

  dsp::Patch patch;
  dsp::RelativeMacro macro;
  macro.present = true;
  Recorder recorder;
  // Apply targets macro slot 2 and must fire the callbacks in the order begin, store, select,
  // finish.
  ASSERT_EQ(selection.Apply(patch, 2, macro, recorder.Commit()), MacroMappingSelection::kDone);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"begin", "store", "select", "finish"}));
  EXPECT_TRUE(recorder.stored.present);
  // The first board shows the macro control where the first mapped control stood.
  EXPECT_EQ(main.pinned, (std::vector<ControlId>{ControlId{179}, ControlId{14}}));
  // select receives the view of the control inserted on main, not a view from box.
  EXPECT_EQ(recorder.selected, main.View(ControlId{179}));
  EXPECT_NE(recorder.selected, nullptr);
  // The second only loses them; a board that showed none is left alone.
  EXPECT_EQ(box.pinned, (std::vector<ControlId>{ControlId{20}}));
  EXPECT_EQ(elsewhere.pinned, (std::vector<ControlId>{ControlId{30}}));
}

// Each refusal returns a code before any Commit callback runs and leaves the board unchanged.
TEST(MacroMappingSelection, RefusesWithoutCallingAnything) {
  juce::ScopedJuceInitialiser_GUI juce;
  FakeBoard main({ControlId{9}, ControlId{10}});
  const auto components = Selected({main.views[0].get()});
  dsp::Patch patch;
  Recorder recorder;

  std::vector<ControlId> many;
  // Collects the first 33 ids that have a descriptor, scanning below 226 and skipping 177 through
  // 184.
  for (int c = 0; many.size() < 33 && c < 226; ++c)
    if (dsp::DescriptorFor(static_cast<ControlId>(c)) != nullptr && (c < 177 || c > 184))
      many.push_back(static_cast<ControlId>(c));
  ASSERT_EQ(many.size(), 33u);
  MacroMappingSelection tooMany(many);
  tooMany.Include(main.Adapter(), components);
  EXPECT_FALSE(tooMany.Available());
  // Thirty-three distinct ids make the selection unavailable, and Apply returns kNothingToDo.
  EXPECT_EQ(tooMany.Apply(patch, 0, {}, recorder.Commit()), MacroMappingSelection::kNothingToDo);

  MacroMappingSelection one({ControlId{9}});
  one.Include(main.Adapter(), components);
  // A single control is not enough to map.
  EXPECT_EQ(one.Apply(patch, 0, {}, recorder.Commit()), MacroMappingSelection::kNothingToDo);

  MacroMappingSelection two({ControlId{9}, ControlId{10}});
  two.Include(main.Adapter(), components);
  MacroMappingSelection::Commit missing = recorder.Commit();
  missing.finish = nullptr;
  // A Commit whose finish callback is null is refused as a whole.
  EXPECT_EQ(two.Apply(patch, 0, {}, missing), MacroMappingSelection::kNothingToDo);
  patch.macro[3].present = true;
  // A slot whose macro is already present is refused, and so is slot 8.
  EXPECT_EQ(two.Apply(patch, 3, {}, recorder.Commit()), MacroMappingSelection::kSlotNotUsable);
  EXPECT_EQ(two.Apply(patch, 8, {}, recorder.Commit()), MacroMappingSelection::kSlotNotUsable);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(main.pinned.size(), 2u);

  // Without a selectView the mapping still completes.
  MacroMappingSelection::Commit quiet = recorder.Commit();
  quiet.selectView = nullptr;
  // A null selectView is merely skipped: the remaining three callbacks still fire in order.
  EXPECT_EQ(two.Apply(patch, 0, {}, quiet), MacroMappingSelection::kDone);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"begin", "store", "finish"}));
}

TEST(MacroMappingSelection, ADeletedBoardIsSkipped) {
  juce::ScopedJuceInitialiser_GUI juce;
  auto board = std::make_unique<FakeBoard>(std::vector<ControlId>{ControlId{9}, ControlId{10}});
  MacroMappingSelection selection({ControlId{9}, ControlId{10}});
  selection.Include(board->Adapter(), Selected({board->views[0].get()}));
  EXPECT_TRUE(selection.Available());
  // Destroying the board makes the selection unavailable, so a board that is gone is not counted.
  board.reset();
  EXPECT_FALSE(selection.Available());
}

}  // namespace
}  // namespace vantorel::desktop
