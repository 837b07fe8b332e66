/*
 * Checks two encodings of a bitmap against known pixels. The text form has a size line, sixteen
 * hexadecimal colours and rows with one palette digit per pixel; the byte form packs two palette
 * indices into a byte. Malformed input to either reader must throw EConvertError, as must a bitmap
 * with too many colours.
 */
#include "vcl/bitmap.h"

#include <gtest/gtest.h>

#include "vcl/exceptions.h"

namespace {

// Index 1 is red, 2 green, 3 blue and F white; the others are black.
constexpr const char* kPalette =
    "000000 FF0000 00FF00 0000FF 000000 000000 000000 000000\n"
    "000000 000000 000000 000000 000000 000000 000000 FFFFFF\n";

TEST(BitmapText, ReadsPaletteAndRows) {
  const TBitmapData b =
      BitmapFromPaletteText(std::string("3 2 # size\n") + kPalette + "012\nF30\n");
  ASSERT_EQ(b.Width, 3);
  ASSERT_EQ(b.Height, 2);
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(b.Pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(b.Pixel(2, 0), 0xFF00FF00u);
  EXPECT_EQ(b.Pixel(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(b.Pixel(1, 1), 0xFF0000FFu);
}

TEST(BitmapText, RefusesWhatDoesNotFit) {
  const std::string head = std::string("3 2\n") + kPalette;
  // In order: zero width, no height, a missing row, a row too long, a digit that is not
  // hexadecimal, a row too many, and a palette cut short.
  for (const std::string& bad :
       {std::string("0 2\n") + kPalette, std::string("3\n"), head + "012\n", head + "012\n0123\n",
        head + "012\n01G\n", head + "012\n012\n012\n", std::string("3 2\n00000\n")}) {
    EXPECT_THROW(BitmapFromPaletteText(bad), EConvertError) << bad;
  }
}

TEST(Bitmap16Color, RoundTripsOddWidths) {
  TBitmapData b;
  b.Width = 3;
  b.Height = 2;
  b.Pixels = {0xFF102030u, 0xFFFFFFFFu, 0xFF102030u, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
  const std::vector<std::uint8_t> bytes = BitmapTo16ColorBytes(b);
  // Four size bytes, 16 x 3 palette bytes and two rows of three nibbles, padded to 2 bytes a row,
  // make 56.
  EXPECT_EQ(bytes.size(), 4u + 48u + 2u * 2u);
  EXPECT_EQ(BitmapFrom16ColorBytes(bytes), b);
  // Rows read as their palette indices: 0, 1, 0 then 2, 1, 2 (and a pad nibble).
  EXPECT_EQ(bytes[52], 0x01);
  EXPECT_EQ(bytes[53], 0x00);
  EXPECT_EQ(bytes[54], 0x21);
  EXPECT_EQ(bytes[55], 0x20);
}

TEST(Bitmap16Color, RefusesWrongSizesAndTooManyColours) {
  std::vector<std::uint8_t> bytes(4 + 48 + 2, 0);
  bytes[0] = 3;
  bytes[2] = 2;  // 3 x 2 needs 4 pixel bytes, there are 2
  EXPECT_THROW(BitmapFrom16ColorBytes(bytes), EConvertError);
  EXPECT_THROW(BitmapFrom16ColorBytes(std::vector<std::uint8_t>(10)), EConvertError);
  TBitmapData many;
  many.Width = 17;
  many.Height = 1;
  // Seventeen distinct colours are one more than a four-bit index can address.
  for (std::uint32_t i = 0; i < 17; ++i) {
    many.Pixels.push_back(0xFF000000u | i);
  }
  EXPECT_THROW(BitmapTo16ColorBytes(many), EConvertError);
}

}  // namespace
