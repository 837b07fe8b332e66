// Positions and sizes in design pixels: the layout is drawn at 96 dpi, and the widget backend
// scales it to the screen.
#pragma once

struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  friend bool operator==(const TBounds&, const TBounds&) = default;
};

// The thickness of a window's frame around its client area: a form's Left, Top, Width and
// Height are its outer frame, its children are placed inside the client area.
struct TFrameExtents {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  friend bool operator==(const TFrameExtents&, const TFrameExtents&) = default;
};
