#pragma once

namespace vantorel::test {

// A bare virtual display has no window manager, so the window-manager atoms that the framework
// only looks up (never creates) do not exist, and its first window property fails. This creates
// them and holds a connection for the rest of the process, so that the server keeps them.
void PrepareBareDisplay();

}  // namespace vantorel::test
