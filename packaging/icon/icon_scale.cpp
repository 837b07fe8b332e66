/*
 * Resamples by walking the target pixels and mapping each one back to a rectangle of the source.
 * The source pixels under that rectangle are added to a running sum, weighted by the area they
 * share with it, and the sum is then turned back into one pixel with alpha in the top byte.
 */
#include "icon_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace packaging {

namespace {

struct TSum {
  double alpha = 0;
  double red = 0;  // premultiplied by alpha, as are green and blue
  double green = 0;
  double blue = 0;

  void Add(std::uint32_t pixel, double weight) {
    const double a = static_cast<double>(pixel >> 24) * weight;
    alpha += a;
    red += a * static_cast<double>((pixel >> 16) & 0xFF);
    green += a * static_cast<double>((pixel >> 8) & 0xFF);
    blue += a * static_cast<double>(pixel & 0xFF);
  }

  // Alpha is averaged over the whole area, colour only over the alpha gathered: an opaque red and
  // a clear pixel of equal weight give alpha 127.5, rounded to 128, and red 255. Without alpha
  // there is nothing to divide by, hence the early zero.
  std::uint32_t Pixel(double area) const {
    if (alpha <= 0) {
      return 0;
    }
    auto channel = [](double value) {
      return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
    };
    return channel(alpha / area) << 24 | channel(red / alpha) << 16 | channel(green / alpha) << 8 |
           channel(blue / alpha);
  }
};

// How much of [low, high) lies in [begin, begin + 1).
double Overlap(double low, double high, int begin) {
  return std::max(0.0, std::min(high, begin + 1.0) - std::max(low, static_cast<double>(begin)));
}

}  // namespace

TBitmapData ScaleByArea(const TBitmapData& picture, int width, int height) {
  if (picture.Empty() || width <= 0 || height <= 0) {
    throw std::invalid_argument("cannot scale an empty picture or to an empty size");
  }
  const double stepX = static_cast<double>(picture.Width) / width;
  const double stepY = static_cast<double>(picture.Height) / height;
  TBitmapData scaled{width, height, {}};
  scaled.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const double top = y * stepY;
    const double bottom = top + stepY;
    for (int x = 0; x < width; ++x) {
      const double left = x * stepX;
      const double right = left + stepX;
      TSum sum;
      for (int sy = static_cast<int>(top); sy < bottom && sy < picture.Height; ++sy) {
        const double rows = Overlap(top, bottom, sy);
        // From 3 pixels to 2 the step is 1.5, so target pixel 1 takes half of source pixel 1 and
        // all of 2. The picture bound matters when rounding puts the right edge just past the last
        // column.
        for (int sx = static_cast<int>(left); sx < right && sx < picture.Width; ++sx) {
          sum.Add(picture.Pixel(sx, sy), rows * Overlap(left, right, sx));
        }
      }
      scaled.Pixels.push_back(sum.Pixel(stepX * stepY));
    }
  }
  return scaled;
}

}  // namespace packaging
