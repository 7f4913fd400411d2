#pragma once

namespace vantorel::desktop {

// A rectangle in a board's content coordinates. The rack arrangement is plain arithmetic that
// runs without a window, so it keeps its own rectangle; the board turns it into the framework's
// rectangle (same x, y, width, height) when it positions its components. Not called Rect: the
// macOS system headers declare a global Rect, which a using-directive would make ambiguous.
struct LayoutRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  LayoutRect Translated(int dx, int dy) const { return {x + dx, y + dy, width, height}; }

  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

}  // namespace vantorel::desktop
