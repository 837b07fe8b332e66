// PNG files of a picture, written by Qt's image writer.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"

namespace packaging {

// The picture as an 8-bit RGBA PNG file.
std::vector<std::uint8_t> EncodePng(const TBitmapData& picture);

}  // namespace packaging
