/*
 * Tests the escape notation in both directions. DecodeEscapes returns the bytes together with an
 * error text that is empty on success, so the tests check both. EncodeEscapes has to produce text
 * that decodes to the same bytes.
 */
#include "settings/escape.h"

#include <gtest/gtest.h>

namespace connector {
namespace {

struct TDecodeCase {
  std::u16string text;
  std::string bytes;
};

TEST(EscapeTest, DecodesEveryForm) {
  // The explicit length 3 keeps the zero byte, at which a plain C string would end.
  const TDecodeCase cases[] = {
      {u"", ""},
      {u"\\x0d\\x0a", "\r\n"},
      {u"\\X0D\\x0A", "\r\n"},
      {u"\\r\\n\\t\\\\", "\r\n\t\\"},
      {u"END", "END"},
      {u"a\\x00b", std::string("a\0b", 3)},
      {u"\\xff", "\xff"},
      {u"\u00e9;", "\xc3\xa9;"},  // a literal character is sent in the narrow encoding
      {u"\\x41\\x42C", "ABC"},
  };
  for (const TDecodeCase& c : cases) {
    TEscapeResult r = DecodeEscapes(c.text);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.bytes, c.bytes);
  }
}

TEST(EscapeTest, RefusesMalformedTextWithItsPlace) {
  // Places count from 1 and point at the backslash: in ok\q it is character 3.
  const struct {
    std::u16string text;
    std::string expected;
  } cases[] = {
      {u"\\", "lone backslash ends the text at character 1"},
      {u"ab\\", "lone backslash ends the text at character 3"},
      {u"\\x", "\\x must be followed by two hex digits at character 1"},
      {u"\\x0", "\\x must be followed by two hex digits at character 1"},
      {u"\\x0g", "\\x must be followed by two hex digits at character 1"},
      {u"ok\\q", "unknown escape \\q at character 3"},
      {u"\\0", "unknown escape \\0 at character 1"},
  };
  for (const auto& c : cases) {
    TEscapeResult r = DecodeEscapes(c.text);
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
  }
}

TEST(EscapeTest, EncodeGivesNotationThatDecodesBack) {
  std::string all;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(EncodeEscapes("\r\n"), u"\\r\\n");
  // Printable characters stay as they are, the backslash is doubled, and a control byte becomes \x
  // with two digits.
  EXPECT_EQ(EncodeEscapes("a\\b\x01"), u"a\\\\b\\x01");
  TEscapeResult r = DecodeEscapes(EncodeEscapes(all));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.bytes, all);
}

}  // namespace
}  // namespace connector
