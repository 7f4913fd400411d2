#include "plugin/bare_display.h"

// Kept out of every file that includes the framework: Xlib's macros (None, Status, ...) clash
// with its names.
#include <X11/Xlib.h>

#include <initializer_list>

namespace vantorel::test {

void PrepareBareDisplay() {
  static Display* keeper = XOpenDisplay(nullptr);
  if (keeper == nullptr) return;
  for (const char* name :
       {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA"})
    XInternAtom(keeper, name, False);
  XSync(keeper, False);
}

}  // namespace vantorel::test
