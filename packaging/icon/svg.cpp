/*
 * Scans each row for runs of identical pixels and appends one rectangle of height 1 per visible
 * run to the SVG text. The view box is measured in source pixels, so pixel coordinates serve
 * directly as drawing coordinates.
 */
#include "svg.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace packaging {

namespace {

std::string Rectangle(int x, int y, int width, std::uint32_t pixel) {
  char text[128];
  std::snprintf(text, sizeof text,
                "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06X\"", x, y, width,
                static_cast<unsigned>(pixel & 0xFFFFFF));
  // Copied out first because the buffer is reused for the opacity, which is added only when
  // needed: alpha 0x80 becomes 0.502.
  std::string rect = text;
  if (const unsigned alpha = pixel >> 24; alpha != 0xFF) {
    std::snprintf(text, sizeof text, " fill-opacity=\"%.3f\"", alpha / 255.0);
    rect += text;
  }
  return rect + "/>\n";
}

}  // namespace

std::string EncodeSvg(const TBitmapData& picture) {
  const std::string width = std::to_string(picture.Width);
  const std::string height = std::to_string(picture.Height);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
      "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < picture.Height; ++y) {
    int x = 0;
    while (x < picture.Width) {
      const std::uint32_t pixel = picture.Pixel(x, y);
      int end = x + 1;
      // Compares alpha as well as colour, since a rectangle has a single opacity.
      while (end < picture.Width && picture.Pixel(end, y) == pixel) {
        ++end;
      }
      if ((pixel >> 24) != 0) {
        svg += Rectangle(x, y, end - x, pixel);
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace packaging
