/*
 * Checks packaging::ScaleByArea on tiny pictures whose scaled pixels can be worked out by hand. A
 * table of cases goes through one comparison that allows for rounding, and a second test covers
 * the sizes that must be refused with an exception. Pixels are 32-bit values with alpha in the top
 * byte, then red, green and blue.
 */
#include "icon_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kClear = 0x00000000;

TBitmapData Picture(int width, int height, std::vector<std::uint32_t> pixels) {
  return TBitmapData{width, height, std::move(pixels)};
}

// Qt's area averaging rounds down where an exact average rounds to nearest: each channel
// may be one step below the exact value, and no further.
void ExpectWithinOneStep(const TBitmapData& got, const TBitmapData& expected) {
  // These stop the helper on a mismatch, so the loop cannot index past the end of expected.Pixels.
  ASSERT_EQ(got.Width, expected.Width);
  ASSERT_EQ(got.Height, expected.Height);
  ASSERT_EQ(got.Pixels.size(), expected.Pixels.size());
  for (std::size_t i = 0; i < got.Pixels.size(); ++i) {
    // Each channel is compared alone, blue at shift 0 up to alpha at 24. Against 0x80, 0x7F passes
    // and 0x7E fails.
    for (int shift = 0; shift < 32; shift += 8) {
      const int g = static_cast<int>((got.Pixels[i] >> shift) & 0xFF);
      const int e = static_cast<int>((expected.Pixels[i] >> shift) & 0xFF);
      EXPECT_LE(std::abs(g - e), 1)
          << "pixel " << i << std::hex << ": " << got.Pixels[i] << " for " << expected.Pixels[i];
    }
  }
}

TEST(IconScale, AveragesTheAreaEachPixelCovers) {
  struct Case {
    const char* name;
    TBitmapData picture;
    int width;
    int height;
    TBitmapData expected;
  };
  // Halving gives (0 + 255 + 255 + 0) / 4 = 127.5, so 0x80. In three to two, the first pixel is
  // one black and half a white: 127.5 / 1.5 = 85, or 0x55. Red beside clear halves the alpha but
  // keeps red at 0xFF, because colour is weighted by alpha.
  const Case cases[] = {
      {"same size keeps every pixel", Picture(2, 1, {kRed, kBlue}), 2, 1,
       Picture(2, 1, {kRed, kBlue})},
      {"twice the size repeats each pixel", Picture(2, 1, {kRed, kBlue}), 4, 2,
       Picture(4, 2, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue})},
      {"half the size averages whole blocks", Picture(2, 2, {kBlack, kWhite, kWhite, kBlack}), 1, 1,
       Picture(1, 1, {0xFF808080})},
      // Three pixels to two: each new pixel takes one and a half old ones.
      {"a fraction weighs the pixels cut in two", Picture(3, 1, {kBlack, kWhite, kWhite}), 2, 1,
       Picture(2, 1, {0xFF555555, kWhite})},
      {"transparent pixels lend no colour, only their transparency", Picture(2, 1, {kRed, kClear}),
       1, 1, Picture(1, 1, {0x80FF0000})},
      {"all transparent stays transparent", Picture(2, 1, {kClear, kClear}), 1, 1,
       Picture(1, 1, {kClear})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectWithinOneStep(packaging::ScaleByArea(c.picture, c.width, c.height), c.expected);
  }
}

TEST(IconScale, RefusesAnEmptyPictureOrSize) {
  EXPECT_THROW(packaging::ScaleByArea(TBitmapData{}, 16, 16), std::invalid_argument);
  // The height is valid here, so a zero width alone must be enough to refuse.
  EXPECT_THROW(packaging::ScaleByArea(Picture(1, 1, {kRed}), 0, 16), std::invalid_argument);
}

}  // namespace
