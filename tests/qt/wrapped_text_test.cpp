#include "qt/wrapped_text.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QString>
#include <random>
#include <string>
#include <vector>

#include "com/text.h"

namespace {

// The wrapped text is 8-bit; the cases are written in UTF-16 and read back in it.
std::string Narrow(std::u16string_view text) {
  return WideToNarrow(text);
}
QString Wide(std::string_view narrow) {
  const std::u16string wide = NarrowToWide(narrow);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// Every character is one unit wide except 'W' (three) and combining marks (none).
class TFixedWidths final : public ICharWidths {
 public:
  // Takes whole code points, so a character stored as a surrogate pair counts as one unit and not
  // as two.
  qreal Advance(char32_t c) const override {
    if (c == U'W') {
      return 3;
    }
    if (c == U'\u0301') {
      return 0;
    }
    return 1;
  }
  // With stops every 4 units, "a\tb\tcd" runs a to 1, tab to 4, b to 5, tab to 8. At width 6 the
  // second tab hangs over the edge and "cd" starts the next line.
  qreal TabStop() const override { return 4; }
};

std::vector<QString> LinesOf(const TWrappedText& text) {
  std::vector<QString> lines;
  for (qsizetype i = 0; i < text.LineCount(); ++i) {
    lines.push_back(Wide(text.LineText(i)));
  }
  return lines;
}

// Start and length of each line, so two wraps can be compared by position even where their lines
// read the same.
std::vector<std::pair<qsizetype, qsizetype>> Geometry(const TWrappedText& text) {
  std::vector<std::pair<qsizetype, qsizetype>> lines;
  for (qsizetype i = 0; i < text.LineCount(); ++i) {
    lines.emplace_back(text.Line(i).Start, text.Line(i).Length);
  }
  return lines;
}

// Width is in the units of TFixedWidths, and 0 turns wrapping off.
struct TWrapCase {
  const char16_t* Text;
  qreal Width;
  std::vector<QString> Lines;
};

class WrappedTextLines : public testing::TestWithParam<TWrapCase> {};

TEST_P(WrappedTextLines, BreaksWhereExpected) {
  TFixedWidths widths;
  TWrappedText text(widths);
  text.SetWrapWidth(GetParam().Width);
  text.SetText(Narrow(GetParam().Text));
  EXPECT_EQ(LinesOf(text), GetParam().Lines);
  EXPECT_EQ(Wide(text.Text()), QString::fromUtf16(GetParam().Text));
}

// In "ab cdefghij" at width 4 the long word first moves to a line of its own and is then cut into
// "cdef" and "ghij". In "WWW" two letters would need 6 units, so each gets its own line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrappedTextLines,
    testing::Values(TWrapCase{u"", 10, {""}}, TWrapCase{u"a\nb\r\nc\rd", 10, {"a", "b", "c\rd"}},
                    TWrapCase{u"ab\n", 10, {"ab", ""}}, TWrapCase{u"\r\n\r\n", 10, {"", "", ""}},
                    TWrapCase{u"\n\r", 10, {"", "\r"}},
                    // A lone "\r" takes no room.
                    TWrapCase{u"ab\rcd\ref", 6, {"ab\rcd\ref"}},
                    // Blanks hang at the end of the line they follow.
                    TWrapCase{u"aaa bbb ccc", 5, {"aaa ", "bbb ", "ccc"}},
                    TWrapCase{u"aaa    bbb", 5, {"aaa    ", "bbb"}},
                    // A word wider than the line breaks inside.
                    TWrapCase{u"abcdefghij", 4, {"abcd", "efgh", "ij"}},
                    TWrapCase{u"ab cdefghij", 4, {"ab ", "cdef", "ghij"}},
                    TWrapCase{u"WWW", 4, {"W", "W", "W"}},
                    // Tabs advance to the next stop and hang like blanks.
                    TWrapCase{u"a\tb\tcd", 6, {"a\tb\t", "cd"}},
                    // A surrogate pair is never split; a combining mark stays with its letter.
                    TWrapCase{u"ab\U0001F600c", 3, {QString::fromUtf16(u"ab\U0001F600"), "c"}},
                    TWrapCase{u"abce\u0301f", 4, {QString::fromUtf16(u"abce\u0301"), "f"}},
                    // Without a width only line breaks count.
                    TWrapCase{u"aaa bbb ccc\nd", 0, {"aaa bbb ccc", "d"}}));

TEST(WrappedText, CrLfSplitAcrossAppendsIsOneBreak) {
  TFixedWidths widths;
  TWrappedText text(widths);
  text.SetWrapWidth(10);
  text.Append("ab\r");
  EXPECT_EQ(LinesOf(text), (std::vector<QString>{"ab\r"}));
  text.Append("\ncd");
  EXPECT_EQ(LinesOf(text), (std::vector<QString>{"ab", "cd"}));
  EXPECT_EQ(text.Text(), "ab\r\ncd");
}

TEST(WrappedText, LineOfPutsWrapPointsOnTheLineTheyStart) {
  TFixedWidths widths;
  TWrappedText text(widths);
  text.SetWrapWidth(4);
  text.SetText("abcdefgh\nij");
  // Lines: "abcd" 0, "efgh" 4, "ij" 9.
  EXPECT_EQ(text.LineOf(0), 0);
  EXPECT_EQ(text.LineOf(3), 0);
  EXPECT_EQ(text.LineOf(4), 1);
  EXPECT_EQ(text.LineOf(8), 1);
  EXPECT_EQ(text.LineOf(9), 2);
  EXPECT_EQ(text.LineOf(11), 2);
  EXPECT_EQ(text.LineEnd(1), 9);
  EXPECT_EQ(text.LineEnd(2), 11);
}

TEST(WrappedText, ReplaceClampsOutOfRangeArguments) {
  TFixedWidths widths;
  TWrappedText text(widths);
  text.SetText("abc");
  text.Replace(10, 5, "d");
  EXPECT_EQ(text.Text(), "abcd");
  text.Replace(-3, 100, "x");
  EXPECT_EQ(text.Text(), "x");
}

TEST(WrappedText, NewWidthWrapsAgain) {
  TFixedWidths widths;
  TWrappedText text(widths);
  text.SetWrapWidth(4);
  text.SetText("aaa bbb");
  EXPECT_EQ(text.LineCount(), 2);
  text.SetWrapWidth(20);
  EXPECT_EQ(LinesOf(text), (std::vector<QString>{"aaa bbb"}));
}

TEST(WrappedText, WidestLineIsMeasuredWithoutWrapping) {
  TFixedWidths widths;
  TWrappedText text(widths);
  text.SetText("ab\nWWW\nc");
  EXPECT_EQ(text.Widest(), 9);
  text.Append("WWWW");
  EXPECT_EQ(text.Widest(), 13);
}

// Incremental wrapping must end with exactly the lines a fresh wrap of the final text gives,
// whatever edits led there.
class WrappedTextEdits : public testing::TestWithParam<qreal> {};

TEST_P(WrappedTextEdits, IncrementalEqualsFresh) {
  static const char16_t* const kPieces[] = {
      u"a", u"bc",       u" ",          u"  ",      u"\t",     u"\n",   u"\r",     u"\r\n",
      u"W", u"longword", u"\U0001F600", u"e\u0301", u"x y z ", u"\n\n", u"WWWW WW"};
  TFixedWidths widths;
  std::mt19937 random(7);
  TWrappedText text(widths);
  text.SetWrapWidth(GetParam());
  std::string expected;
  for (int step = 0; step < 3000; ++step) {
    const std::string piece = Narrow(kPieces[random() % std::size(kPieces)]);
    const unsigned kind = random() % 10;
    if (kind < 6 || expected.empty()) {
      text.Append(piece);
      expected += piece;
    } else {
      // Anywhere, also inside a character: what it reads as may change around the edit.
      const auto size = static_cast<qsizetype>(expected.size());
      const qsizetype pos = static_cast<qsizetype>(random() % (expected.size() + 1));
      const qsizetype removed = kind == 9 ? 0 : static_cast<qsizetype>(random() % 4);
      const qsizetype actuallyRemoved = std::min(removed, size - pos);
      text.Replace(pos, removed, kind == 8 ? std::string() : piece);
      expected.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(actuallyRemoved),
                       kind == 8 ? std::string() : piece);
    }
    ASSERT_EQ(text.Text(), expected) << "step " << step;
    if (step % 50 == 0 || step > 2900) {
      TWrappedText fresh(widths);
      fresh.SetWrapWidth(GetParam());
      fresh.SetText(expected);
      ASSERT_EQ(Geometry(text), Geometry(fresh)) << "step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WrappedTextEdits, testing::Values(0.0, 1.0, 4.0, 7.5, 40.0));

// Advances as fonts give them, multiples of 1/64 pixel for ASCII, which the wrapping sums
// in integers; other characters on a finer grid, so that every sum stays exact. Nudged
// down by a hair, the same widths are off the 1/64 grid and summed in floating point, and
// since no sum comes within a 1/64 of changing sides, both must break alike, also where
// a sum meets the width exactly.
class TFontLikeWidths final : public ICharWidths {
 public:
  explicit TFontLikeWidths(qreal nudge) : nudge_(nudge) {}
  qreal Advance(char32_t c) const override {
    const qreal advance = c < 128 ? 4 + (c * 37 % 23) / 8.0 + (c % 5) / 64.0 : 6 + 1 / 128.0;
    return advance - nudge_;
  }
  qreal TabStop() const override { return 25.5; }

 private:
  qreal nudge_;
};

TEST(WrappedText, IntegerSumsBreakWhereFloatingPointSumsBreak) {
  static const char16_t* const kPieces[] = {u"(1234/100) Bytes: ",
                                            u"abcdefghijklmnop",
                                            u" ",
                                            u"\t",
                                            u"\n",
                                            u"\u00e9t\u00e9",
                                            u"WWW",
                                            u"x",
                                            u"\x7f"};
  TFontLikeWidths onGrid(0);
  TFontLikeWidths offGrid(1e-9);
  std::mt19937 random(11);
  std::string sample;
  for (int i = 0; i < 4000; ++i) {
    sample += Narrow(kPieces[random() % std::size(kPieces)]);
  }
  // The sample's first characters, so that some lines fill to the pixel.
  const qreal exact = onGrid.Advance(U'(') + onGrid.Advance(U'1') + onGrid.Advance(U'2');
  for (const qreal width : {exact, 37.5, 61.015625, 100.0, 181.0, 0.0}) {
    TWrappedText fast(onGrid);
    TWrappedText slow(offGrid);
    fast.SetWrapWidth(width);
    slow.SetWrapWidth(width);
    fast.SetText(sample);
    slow.SetText(sample);
    EXPECT_EQ(Geometry(fast), Geometry(slow)) << "width " << width;
    // In pieces that may end inside a character.
    for (std::size_t at = 0; at < sample.size(); at += 97) {
      fast.Append(sample.substr(at, 97));
      slow.Append(sample.substr(at, 97));
    }
    EXPECT_EQ(Geometry(fast), Geometry(slow)) << "width " << width << ", appended";
  }
}

}  // namespace

// Line starts are kept in blocks of offsets that end after TOffsets::kBlockSize lines, or
// early where a line is longer than a short distance holds. Lines that cross such a
// boundary, edits at one and appends cut inside characters must give the lines a fresh wrap
// of the same text gives, and every position must find its line.
TEST(WrappedText, LinesAcrossOffsetBlocks) {
  TFixedWidths widths;
  std::string text;
  std::mt19937 random(5);
  for (std::size_t line = 0; text.size() < 400000; ++line) {
    // Now and then a line longer than 65,535 bytes; mostly short ones that wrap.
    text += line % 900 == 899 ? std::string(70000 + line, 'y')
                              : "(12/12) Bytes: abc \xC3\xA9\xE2\x82\xAC \xFF def";
    text += random() % 4 != 0 ? "\r\n" : " ";
  }
  for (const qreal width : {7.5, 0.0}) {
    TWrappedText grown(widths);
    grown.SetWrapWidth(width);
    for (std::size_t at = 0; at < text.size(); at += 997) {
      grown.Append(text.substr(at, 997));
    }
    // An edit right at a block's first line.
    const qsizetype pos = grown.Line(static_cast<qsizetype>(TOffsets::kBlockSize)).Start;
    grown.Replace(pos, 2, "\xE2\x82");
    std::string edited = text;
    edited.replace(static_cast<std::size_t>(pos), 2, "\xE2\x82");
    TWrappedText fresh(widths);
    fresh.SetWrapWidth(width);
    fresh.SetText(edited);
    ASSERT_EQ(grown.Text(), edited);
    ASSERT_GT(grown.LineCount(), static_cast<qsizetype>(2 * TOffsets::kBlockSize));
    ASSERT_EQ(Geometry(grown), Geometry(fresh)) << "width " << width;
    for (qsizetype i = 1; i < grown.LineCount(); ++i) {
      const qsizetype start = grown.Line(i).Start;
      ASSERT_EQ(grown.LineOf(start), i) << "width " << width;
      ASSERT_EQ(grown.LineOf(start - 1), i - 1) << "width " << width;
    }
  }
}
