// From the 96-dpi design pixels of the layout to the screen's logical pixels. Qt's own
// device pixel ratio covers high-density screens; this covers a logical resolution other
// than 96 dpi (a desktop set to larger text), as the classic toolkit scaled its forms.
#pragma once

#include <QRect>

#include "vcl/geometry.h"

class TScale {
 public:
  explicit TScale(double factor = 1.0) : factor_(factor > 0 ? factor : 1.0) {}
  // logicalDpi / 96 of the primary screen, 1 without one.
  static TScale ForPrimaryScreen();

  double Factor() const { return factor_; }
  int Length(int designPixels) const;
  // Scales the edges, so that controls that touch in the design still touch.
  QRect Rect(const TBounds& bounds) const;
  TBounds Design(const QRect& rect) const;
  int DesignLength(int pixels) const;

 private:
  double factor_;
};
