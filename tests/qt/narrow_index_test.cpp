/*
 * Checks the index that translates between positions in a QString and byte offsets in its 8-bit
 * form. The expected values come from converting the text before a position with WideToNarrow and
 * counting the bytes, which is slow but independent of the index. The index does not hold the
 * text: each change is made to the string first and then passed to Update() with the place where
 * it begins and the size before it, and later queries get the same string again.
 */
#include "qt/narrow_index.h"

#include <gtest/gtest.h>

#include <QString>
#include <random>

#include "com/text.h"

namespace {

QString FromWide(const std::u16string& wide) {
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::size_t NarrowLengthOf(const QString& text, qsizetype pos) {
  return WideToNarrow(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<size_t>(pos)))
      .size();
}

// True only between the two halves of a surrogate pair. The start and the end of the text are
// never inside one.
bool InsidePair(const QString& text, qsizetype pos) {
  return pos > 0 && pos < text.size() && text[pos].isLowSurrogate() &&
         text[pos - 1].isHighSurrogate();
}

// Every position's byte offset matches what the one conversion function makes of the text
// before it, and each byte offset of a character boundary leads back to its position.
void ExpectConsistent(const TNarrowIndex& index, const QString& text) {
  ASSERT_EQ(index.Size(), NarrowLengthOf(text, text.size()));
  for (qsizetype pos = 0; pos <= text.size(); ++pos) {
    // The text before such a position ends in half a pair, which converts to three bytes of its
    // own, so its length is no offset within the full text.
    if (InsidePair(text, pos)) {
      continue;
    }
    const std::size_t narrow = NarrowLengthOf(text, pos);
    ASSERT_EQ(index.NarrowOffset(text, pos), narrow) << "position " << pos;
    ASSERT_EQ(index.Position(text, narrow), pos) << "byte " << narrow;
  }
}

TEST(NarrowIndex, CountsBytesAsTheConversionDoes) {
  // ASCII, two- and three-byte characters, a pair, an escaped byte, a lone surrogate.
  const QString text = FromWide(NarrowToWide("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz")) +
                       QChar(0xD800) + QStringLiteral("q");
  TNarrowIndex index;
  // Position 0 and old size 0 tell the index that the whole text is new.
  index.Update(text, 0, 0);
  ExpectConsistent(index, text);
}

TEST(NarrowIndex, AnOffsetInsideACharacterGivesThatCharacter) {
  const QString text =
      FromWide(NarrowToWide("a\xE2\x82\xAC"
                            "b"));
  TNarrowIndex index;
  index.Update(text, 0, 0);
  // The bytes are a at 0, the euro sign at 1 to 3 and b at 4, so 2 and 3 lead back to position 1.
  // An offset past the end gives the text's size.
  EXPECT_EQ(index.Position(text, 2), 1);
  EXPECT_EQ(index.Position(text, 3), 1);
  EXPECT_EQ(index.Position(text, 4), 2);
  EXPECT_EQ(index.Position(text, 99), text.size());
}

TEST(NarrowIndex, PairCompletedByAnAppend) {
  QString text = QString(QChar(0xD83D));
  TNarrowIndex index;
  index.Update(text, 0, 0);
  EXPECT_EQ(index.Size(), 3u);
  text += QChar(0xDE00);
  // The change begins at 1, yet the unit before it counts differently now: alone it took three
  // bytes, and as a pair both take four, not six. Update() must therefore look back across the
  // place of the change.
  index.Update(text, 1, 1);
  EXPECT_EQ(index.Size(), 4u);
}

TEST(NarrowIndex, FollowsAppendsAndEditsAcrossBlocks) {
  static const char* const kPieces[] = {"abc",
                                        "\xC3\xA9",
                                        "\xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80",
                                        "\xFF",
                                        "\n",
                                        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
  // The fixed seed repeats the same edits in every run.
  std::mt19937 random(11);
  QString text;
  TNarrowIndex index;
  for (int step = 0; step < 400; ++step) {
    const QString piece = FromWide(NarrowToWide(kPieces[random() % std::size(kPieces)]));
    const qsizetype oldSize = text.size();
    qsizetype pos = oldSize;
    qsizetype removed = 0;
    // About one step in four replaces up to two units inside the text, and the others append.
    if (random() % 4 == 0 && oldSize > 0) {
      pos = static_cast<qsizetype>(random() % static_cast<unsigned>(oldSize));
      if (InsidePair(text, pos)) {
        --pos;
      }
      removed = std::min<qsizetype>(static_cast<qsizetype>(random() % 3), oldSize - pos);
      // Cutting a pair in half is avoided. In a, emoji, b with pos 1 and removed 1, the cut would
      // end at 2, inside the pair, so removed becomes 2.
      if (InsidePair(text, pos + removed)) {
        ++removed;
      }
    }
    text.replace(pos, removed, piece);
    index.Update(text, pos, oldSize);
    // The full comparison converts the text anew for every position, so it runs at every fortieth
    // step and once at the end.
    if (step % 40 == 0) {
      ExpectConsistent(index, text);
    }
  }
  ExpectConsistent(index, text);
}

}  // namespace
