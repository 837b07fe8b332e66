#include "com/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RoundTrip {
  const char* name;
  std::string narrow;
  std::u16string wide;
};

// Valid UTF-8 and its UTF-16 form convert into each other both ways.
TEST(Text, ValidTextConvertsBothWays) {
  const RoundTrip cases[] = {
      {"empty", "", u""},
      {"ascii", "COM1 9600", u"COM1 9600"},
      {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two bytes", "Ger\xc3\xa4t", u"Ger\u00e4t"},
      {"three bytes", "\xe2\x82\xac 5", u"\u20ac 5"},
      {"largest two bytes", "\xdf\xbf", u"\u07ff"},
      {"largest three bytes", "\xef\xbf\xbf", u"\uffff"},
      {"four bytes as a surrogate pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
      {"largest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
      {"mixed", "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80z", u"a\u00e4\u20ac\U0001F600z"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NarrowToWide(c.narrow), c.wide);
    EXPECT_EQ(WideToNarrow(c.wide), c.narrow);
  }
}

// Bytes that are not valid UTF-8 become one character each and come back unchanged.
TEST(Text, InvalidBytesSurviveTheRoundTrip) {
  const RoundTrip cases[] = {
      {"lone continuation", "a\x80z", u"a\xdc80z"},
      {"lone high byte", "\xff", u"\xdcff"},
      {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
      {"overlong three bytes", "\xe0\x80\xaf", u"\xdce0\xdc80\xdcaf"},
      {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
      {"above the last code point", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
      {"lead without continuation", "\xc3z", u"\xdcc3z"},
      {"sequence cut at the end", "ab\xe2\x82", u"ab\xdce2\xdc82"},
      {"four-byte cut at the end", "\xf0\x9f\x98", u"\xdcf0\xdc9f\xdc98"},
      {"cut then valid", "\xe2\x82\xc3\xa4", u"\xdce2\xdc82\u00e4"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NarrowToWide(c.narrow), c.wide);
    EXPECT_EQ(WideToNarrow(c.wide), c.narrow);
  }
}

TEST(Text, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(WideToNarrow(NarrowToWide(all)), all);
}

// A sequence split between two conversions (data received in two parts) does not decode in
// either part, but its bytes still come back when the parts are joined again.
TEST(Text, SplitSequencesKeepTheirBytes) {
  const std::string whole = "x\xf0\x9f\x98\x80y\xe2\x82\xac";
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string first = whole.substr(0, cut);
    std::string second = whole.substr(cut);
    EXPECT_EQ(WideToNarrow(NarrowToWide(first)) + WideToNarrow(NarrowToWide(second)), whole);
  }
}

TEST(Text, LoneSurrogatesOutsideTheByteEscapesBecomeReplacements) {
  struct Case {
    const char* name;
    std::u16string wide;
    std::string narrow;
  };
  const Case cases[] = {
      {"lone high", u"a\xd800z", "a\xef\xbf\xbdz"},
      {"high at the end", u"a\xdbff", "a\xef\xbf\xbd"},
      {"low below the escapes", u"\xdc00", "\xef\xbf\xbd"},
      {"low above the escapes", u"\xdd00", "\xef\xbf\xbd"},
      {"two highs", u"\xd800\xd800", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"reversed pair", u"\xde00\xd83d", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToNarrow(c.wide), c.narrow);
  }
}

TEST(Text, AHighSurrogateBeforeAnEscapeFormsAPair) {
  // U+D800 U+DC80 is a valid pair (U+10080), not a replacement followed by a byte.
  EXPECT_EQ(WideToNarrow(u"\xd800\xdc80"), "\xf0\x90\x82\x80");
}

// Long runs of ASCII convert in blocks; whatever breaks a run must come out the same at any
// place in a block and at its edges, and the lengths must match the conversions.
TEST(Text, ASpecialCharacterAnywhereInALongAsciiRunConvertsTheSame) {
  const RoundTrip specials[] = {
      {"two bytes", "\xc3\xa4", u"\u00e4"},
      {"three bytes", "\xe2\x82\xac", u"\u20ac"},
      {"four bytes", "\xf0\x9f\x98\x80", u"\U0001F600"},
      {"undecodable byte", "\xff", u"\xdcff"},
      {"cut sequence", "\xe2\x82", u"\xdce2\xdc82"},
      {"nul", std::string(1, '\0'), std::u16string(1, u'\0')},
      {"delete", "\x7f", u"\x7f"},
  };
  for (const RoundTrip& special : specials) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after : {0, 1, 7, 15, 16, 17, 33}) {
        SCOPED_TRACE(std::string(special.name) + " after " + std::to_string(before) +
                     " and before " + std::to_string(after) + " ASCII characters");
        const std::string narrow =
            std::string(before, 'a') + special.narrow + std::string(after, 'z');
        const std::u16string wide =
            std::u16string(before, u'a') + special.wide + std::u16string(after, u'z');
        ASSERT_EQ(NarrowToWide(narrow), wide);
        ASSERT_EQ(WideToNarrow(wide), narrow);
        ASSERT_EQ(WideLength(narrow), wide.size());
        ASSERT_EQ(NarrowLength(wide), narrow.size());
      }
    }
  }
}

// The forms that write into the caller's buffer write exactly the length they announce.
TEST(Text, ConversionsIntoABufferStopAtTheirLength) {
  const std::string narrow = "x\xc3\xa4\xff" + std::string(50, 'q') + "\xf0\x9f\x98\x80";
  const std::u16string wide = NarrowToWide(narrow);
  std::u16string intoWide(WideLength(narrow) + 1, u'#');
  EXPECT_EQ(NarrowToWideInto(narrow, intoWide.data()), intoWide.data() + wide.size());
  EXPECT_EQ(intoWide, wide + u"#");
  std::string intoNarrow(NarrowLength(wide) + 1, '#');
  EXPECT_EQ(WideToNarrowInto(wide, intoNarrow.data()), intoNarrow.data() + narrow.size());
  EXPECT_EQ(intoNarrow, narrow + "#");
}

}  // namespace
