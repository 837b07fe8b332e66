// A picture as a scalable image: one square per pixel (runs of equal pixels in a row share
// one rectangle), drawn with crisp edges so that it stays the same picture at any size.
#pragma once

#include <string>

#include "vcl/bitmap.h"

namespace packaging {

std::string EncodeSvg(const TBitmapData& picture);

}  // namespace packaging
