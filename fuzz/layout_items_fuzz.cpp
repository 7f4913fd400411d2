// Feeds arbitrary bytes to the two readers of the element layout's preference texts, the items
// text and the adjustment lines. Neither may fail; what they return must keep every limit and
// range, and writing it and reading it again must give it back unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "desktop/layout/layout_document.h"
#include "desktop/layout/layout_persistence.h"
#include "desktop/layout/layout_text.h"

namespace {

using namespace vantorel::desktop;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckDocument(const LayoutDocument& document) {
  Check(document.nextLabel >= 1 && document.nextLabel <= kMaxLayoutNextLabel);
  Check(document.labels.size() <= kMaxLayoutLabels);
  Check(document.deleted.size() <= kMaxLayoutDeleted);
  Check(document.groups.size() <= kMaxLayoutGroups);
  for (const auto& [key, label] : document.labels) {
    Check(!label.parent.empty() && key.starts_with(label.parent + kLayoutLabelInfix));
    Check(label.text.size() <= kLayoutTextLimit);
    Check(label.x >= 0.0f && label.x <= 1.0f && label.y >= 0.0f && label.y <= 1.0f);
    Check(label.width >= 0.01f && label.width <= 1.0f);
    Check(label.height >= 0.01f && label.height <= 1.0f);
  }
  for (const auto& [key, description] : document.deleted)
    Check(!key.empty() && description.size() <= kLayoutTextLimit);
  std::set<std::string> grouped;
  for (const auto& group : document.groups) {
    Check(group.size() >= 2);
    for (const auto& key : group) Check(!key.empty() && grouped.insert(key).second);
  }
}

void CheckAdjustments(const LayoutAdjustments& adjustments) {
  for (const auto& [key, a] : adjustments) {
    Check(std::isfinite(a.x) && a.x >= -2.0f && a.x <= 2.0f);
    Check(std::isfinite(a.y) && a.y >= -20000.0f && a.y <= 20000.0f);
    Check(a.w >= 0.001f && a.w <= 10.0f);
    Check(a.h >= 0.001f && a.h <= (a.sourceRelative ? 20000.0f : 10.0f));
    Check(a.compositionVersion >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::istringstream itemsIn(bytes);
  const LayoutDocument document = LayoutDocument::Read(itemsIn);
  CheckDocument(document);
  std::ostringstream itemsOut;
  const std::size_t itemsCut = document.Write(itemsOut);
  // Escaping lengthens a line; the writer shortens or leaves out what would pass the reader's
  // line limit, so no written line is ever skipped, and a document written without a cut comes
  // back whole.
  std::istringstream lines(itemsOut.str());
  for (std::string line; std::getline(lines, line);) Check(line.size() <= kMaxLayoutItemsLineBytes);
  std::istringstream again(itemsOut.str());
  const LayoutDocument reread = LayoutDocument::Read(again);
  if (itemsCut == 0) Check(reread == document);
  std::ostringstream rewritten;
  Check(reread.Write(rewritten) == 0 && rewritten.str() == itemsOut.str());

  // Every text the instrument writes passes the header check of a layout file.
  std::istringstream writtenIn(itemsOut.str());
  const std::optional<std::uint32_t> header = ReadLayoutItemsHeader(writtenIn);
  Check(header && *header == document.nextLabel);

  std::istringstream adjustmentsIn(bytes);
  const LayoutAdjustments adjustments = LayoutPersistence::ReadAdjustments(adjustmentsIn);
  CheckAdjustments(adjustments);
  const LayoutPersistenceSnapshot snapshot = LayoutPersistence::Encode(document, adjustments);
  std::istringstream linesIn(snapshot.adjustmentsText);
  Check(LayoutPersistence::ReadAdjustments(linesIn) == adjustments);

  // Cutting a stored text never grows it or leaves more than the limit.
  const std::string cut = LimitLayoutText(bytes);
  Check(cut.size() <= kLayoutTextLimit && bytes.starts_with(cut));
  return 0;
}
