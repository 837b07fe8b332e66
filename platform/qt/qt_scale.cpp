/*
 * Converts lengths and rectangles between design and screen pixels by one factor, rounding to the
 * nearest whole pixel.
 */
#include "qt/qt_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

constexpr double kDesignDpi = 96.0;

int Round(double value) {
  return static_cast<int>(std::lround(value));
}

}  // namespace

TScale TScale::ForPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || screen->logicalDotsPerInch() <= 0) {
    return TScale(1.0);
  }
  return TScale(screen->logicalDotsPerInch() / kDesignDpi);
}

int TScale::Length(int designPixels) const {
  return Round(designPixels * factor_);
}

int TScale::DesignLength(int pixels) const {
  return Round(pixels / factor_);
}

QRect TScale::Rect(const TBounds& bounds) const {
  // At factor 1.25, Left 2 and Width 2 give edges 3 and 5, where a neighbour at 4 also starts;
  // scaling the width by itself would give 3 and overlap it.
  const int left = Length(bounds.Left);
  const int top = Length(bounds.Top);
  const int right = Length(bounds.Left + bounds.Width);
  const int bottom = Length(bounds.Top + bounds.Height);
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

TBounds TScale::Design(const QRect& rect) const {
  const int left = DesignLength(rect.x());
  const int top = DesignLength(rect.y());
  // Adds the width to x because QRect::right() is one pixel less than that edge.
  return TBounds{left, top, DesignLength(rect.x() + rect.width()) - left,
                 DesignLength(rect.y() + rect.height()) - top};
}
