#pragma once

// Readable failure messages for the layout records.

#include <ostream>

#include "desktop/layout/rack_items.h"
#include "desktop/layout/rect.h"

namespace vantorel::desktop {

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline void PrintTo(const RackItem& item, std::ostream* out) {
  *out << "(" << item.control << ", " << item.width << " x " << item.height
       << (item.header ? ", panel)" : ")");
}

}  // namespace vantorel::desktop
