/*
 * Copies pixels row by row between the two picture types, as 0xAARRGGBB values that are not
 * premultiplied.
 */
#include "qt_image.h"

namespace packaging {

QImage ToImage(const TBitmapData& picture) {
  QImage image(picture.Width, picture.Height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.Height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.Width; ++x) {
      row[x] = picture.Pixel(x, y);  // both are 0xAARRGGBB
    }
  }
  return image;
}

TBitmapData FromImage(const QImage& image) {
  // Other formats, such as the premultiplied one ScaleByArea works in, are converted first, so
  // that each row below can be read as QRgb.
  const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
  TBitmapData picture{plain.width(), plain.height(), {}};
  picture.Pixels.reserve(static_cast<std::size_t>(plain.width()) *
                         static_cast<std::size_t>(plain.height()));
  // Rows are appended from the top, so pixel (x, y) lands at index y * width + x.
  for (int y = 0; y < plain.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    picture.Pixels.insert(picture.Pixels.end(), row, row + plain.width());
  }
  return picture;
}

}  // namespace packaging
