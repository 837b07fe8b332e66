// Resampling a picture to the square sizes a desktop's icon theme asks for.
#pragma once

#include "vcl/bitmap.h"

namespace packaging {

// The picture drawn at width by height, by Qt's scaling: each new pixel is the average of
// the area of the picture it covers, weighted by coverage and by alpha (so a transparent
// pixel lends no colour), to within one step of 255 (Qt rounds down). An exact multiple
// repeats each pixel; an exact fraction averages whole blocks.
TBitmapData ScaleByArea(const TBitmapData& picture, int width, int height);

}  // namespace packaging
