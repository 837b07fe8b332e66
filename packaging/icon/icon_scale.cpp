#include "icon_scale.h"

#include <stdexcept>

#include "qt_image.h"

namespace packaging {

TBitmapData ScaleByArea(const TBitmapData& picture, int width, int height) {
  if (picture.Empty() || width <= 0 || height <= 0) {
    throw std::invalid_argument("cannot scale an empty picture or to an empty size");
  }
  // Qt's smooth scaling averages areas when it shrinks but interpolates when it grows, which
  // would blur the picture's pixels. So it grows first by whole pixels (each repeated), to
  // the smallest multiple at least as large, and only then shrinks by area.
  const int timesX = (width + picture.Width - 1) / picture.Width;
  const int timesY = (height + picture.Height - 1) / picture.Height;
  // Premultiplied, so that a transparent pixel lends no colour to its neighbours.
  QImage image = ToImage(picture)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(picture.Width * timesX, picture.Height * timesY, Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
  if (image.width() != width || image.height() != height) {
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return FromImage(image);
}

}  // namespace packaging
