// PNG files of a picture, written without a compression library: the image data is kept in
// stored (uncompressed) deflate blocks, which every PNG reader accepts.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/bitmap.h"

namespace packaging {

// The picture as an 8-bit RGBA PNG file.
std::vector<std::uint8_t> EncodePng(const TBitmapData& picture);

}  // namespace packaging
