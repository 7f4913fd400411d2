#pragma once

#include <dlfcn.h>

#include <initializer_list>

// A bare virtual display (xvfb-run, as in CI) runs no window manager, so the window-manager atoms
// the framework looks up without creating them do not exist, and putting a window on the desktop
// fails. Creating them once through a connection of our own makes such a display behave like a
// desktop session. Xlib is reached through the dynamic loader, as the framework reaches it, so
// the tests need no Xlib headers or link of their own.
namespace vantorel::desktop::testing {

inline void PrepareDisplayAtoms() {
  static bool done = false;
  if (done) return;
  done = true;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (xlib == nullptr) return;
  using OpenDisplay = void* (*)(const char*);
  using InternAtom = unsigned long (*)(void*, const char*, int);
  using Sync = int (*)(void*, int);
  auto open = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
  auto intern = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
  auto sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
  if (open == nullptr || intern == nullptr || sync == nullptr) return;
  // Kept open for the life of the process: atoms live as long as a connection that made them.
  static void* keeper = open(nullptr);
  if (keeper == nullptr) return;
  for (const char* name :
       {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA"})
    intern(keeper, name, 0);
  sync(keeper, 0);
}

}  // namespace vantorel::desktop::testing
