// Feeds arbitrary bytes to the reader of the source workbench's preference text. It may stop
// early but never fails; every size it keeps lies in the stored ranges, no subtractive key
// outside the effect groups survives, and writing what it read and reading that again gives it
// back unchanged, in the XML form as in the text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "desktop/workbench/workbench_layout_state.h"

namespace {

using namespace vantorel::desktop;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WorkbenchLayoutState state;
  std::istringstream in(bytes);
  state.ReadPreferences(in);
  for (const auto& [key, value] : state.Sizes()) {
    Check(WorkbenchKeyStorable(key));
    Check(value.w >= 0 && value.w <= kWorkbenchMaxSide);
    Check(value.h >= kWorkbenchMinHeight && value.h <= kWorkbenchMaxSide);
  }
  for (const auto& [key, open] : state.Folds()) Check(WorkbenchKeyStorable(key));

  std::ostringstream out;
  state.WritePreferences(out);
  WorkbenchLayoutState again;
  std::istringstream back(out.str());
  again.ReadPreferences(back);
  Check(again.Sizes() == state.Sizes());
  Check(again.Folds() == state.Folds());
  return 0;
}
