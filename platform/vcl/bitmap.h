// A picture as TImage holds it: plain 32-bit pixels, so that any backend can draw it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct TBitmapData {
  int Width = 0;
  int Height = 0;
  // 0xAARRGGBB, row by row from the top, Width * Height of them.
  std::vector<std::uint32_t> Pixels;

  bool Empty() const { return Width == 0 || Height == 0; }
  std::uint32_t Pixel(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
  friend bool operator==(const TBitmapData&, const TBitmapData&) = default;
};

// Reads a 16-colour picture from its text form:
//   width height
//   16 palette entries, each RRGGBB in hex
//   height rows of width hex digits, one digit (a palette index) per pixel
// Blanks and line breaks between the tokens are free; '#' starts a comment to the line's end.
// Throws EConvertError naming what is wrong.
TBitmapData BitmapFromPaletteText(std::string_view text);

// Reads a 16-colour picture from bytes, the form a window description stores it in:
//   width and height, 16 bits little-endian each;
//   16 palette entries of three bytes R, G, B;
//   height rows of (width + 1) / 2 bytes, two pixels per byte, the left one in the high
//   nibble, so that the hex digits of a row are the palette indices of its pixels.
// The size must match exactly. Throws EConvertError naming what is wrong.
TBitmapData BitmapFrom16ColorBytes(std::span<const std::uint8_t> bytes);
// The inverse, for pictures of at most 16 colours; throws EConvertError for more.
std::vector<std::uint8_t> BitmapTo16ColorBytes(const TBitmapData& bitmap);
