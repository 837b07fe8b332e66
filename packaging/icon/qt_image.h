// A picture as Qt's image and back, so that Qt scales and writes it.
#pragma once

#include <QImage>

#include "vcl/bitmap.h"

namespace packaging {

// 32-bit ARGB, not premultiplied, so that nothing is lost on the way.
QImage ToImage(const TBitmapData& picture);
TBitmapData FromImage(const QImage& image);

}  // namespace packaging
