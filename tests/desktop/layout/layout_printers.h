/*
 * Gives GoogleTest's PrintTo hook readable output for LayoutRect and RackItem, so failed
 * comparisons show coordinates and sizes rather than raw bytes.
 */
#pragma once

// Readable failure messages for the layout records.

#include <ostream>

#include "desktop/layout/layout_rect.h"
#include "desktop/layout/rack_items.h"

namespace vantorel::desktop {

inline void PrintTo(const LayoutRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

// A header item is marked by a trailing "panel".
inline void PrintTo(const RackItem& item, std::ostream* out) {
  *out << "(" << item.control << ", " << item.width << " x " << item.height
       << (item.header ? ", panel)" : ")");
}

}  // namespace vantorel::desktop
