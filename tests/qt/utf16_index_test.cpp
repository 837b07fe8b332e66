#include "qt/utf16_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "com/text.h"

namespace {

// The character boundaries of the 8-bit text as the conversion reads it.
std::vector<std::size_t> Boundaries(std::string_view text) {
  std::vector<std::size_t> at{0};
  while (at.back() < text.size()) {
    std::size_t taken = 1;
    NarrowCharAt(text, at.back(), &taken);
    at.push_back(at.back() + taken);
  }
  return at;
}

// Every boundary's position matches what the one conversion function makes of the text
// before it, and each position of a character leads back to its first byte.
void ExpectConsistent(const TUtf16Index& index, std::string_view text) {
  ASSERT_EQ(index.Size(text), WideLength(text));
  for (const std::size_t byte : Boundaries(text)) {
    const std::size_t position = WideLength(text.substr(0, byte));
    ASSERT_EQ(index.PositionOf(text, byte), position) << "byte " << byte;
    ASSERT_EQ(index.ByteOf(text, position), byte) << "position " << position;
  }
}

TEST(Utf16Index, CountsPositionsAsTheConversionDoes) {
  // ASCII, two-, three- and four-byte characters, bytes of their own, a sequence cut short.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz\xE2\x82q\x80";
  TUtf16Index index;
  ExpectConsistent(index, text);
}

TEST(Utf16Index, AnOffsetInsideACharacterGivesThatCharacter) {
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b";
  TUtf16Index index;
  EXPECT_EQ(index.PositionOf(text, 2), 1u);
  EXPECT_EQ(index.PositionOf(text, 4), 1u);
  EXPECT_EQ(index.PositionOf(text, 5), 3u);
  // Between the halves of the pair.
  EXPECT_EQ(index.ByteOf(text, 2), 1u);
  EXPECT_EQ(index.ByteOf(text, 99), text.size());
}

TEST(Utf16Index, ACharacterCompletedByAnAppend) {
  std::string text = "\xE2\x82";
  TUtf16Index index;
  EXPECT_EQ(index.Size(text), 2u);
  text += "\xAC";
  index.Changed(2);
  EXPECT_EQ(index.Size(text), 1u);
}

TEST(Utf16Index, FollowsAppendsAndEditsAcrossBlocks) {
  static const char* const kPieces[] = {
      "abc",
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xFF",
      "\xE2",
      "\x82",
      "\n",
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
  std::mt19937 random(11);
  std::string text;
  TUtf16Index index;
  for (int step = 0; step < 600; ++step) {
    const std::string piece = kPieces[random() % std::size(kPieces)];
    std::size_t pos = text.size();
    std::size_t removed = 0;
    if (random() % 4 == 0 && !text.empty()) {
      pos = random() % text.size();
      removed = std::min<std::size_t>(random() % 3, text.size() - pos);
    }
    text.replace(pos, removed, piece);
    index.Changed(pos);
    if (step % 40 == 0) {
      ExpectConsistent(index, text);
    }
  }
  ExpectConsistent(index, text);
}

}  // namespace
