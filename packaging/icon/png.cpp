/*
 * Turns the picture into a QImage, has Qt encode it into a buffer in memory and returns a copy of
 * those bytes.
 */
#include "png.h"

#include <QBuffer>
#include <QByteArray>
#include <stdexcept>

#include "qt_image.h"

namespace packaging {

std::vector<std::uint8_t> EncodePng(const TBitmapData& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!ToImage(picture).save(&buffer, "PNG")) {
    throw std::runtime_error("Qt could not write the picture as PNG");
  }
  return {bytes.begin(), bytes.end()};
}

}  // namespace packaging
