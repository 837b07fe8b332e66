/*
 * Covers the checks and parsers for single settings, and the two conversions built on them,
 * LineSettingsOf and FramingOf. The parsers take the user's text and return a typed value, while
 * the Check functions return nothing; a refusal by either is a TConnectorError whose kind tells
 * which setting is wrong. KindOf turns that exception into a value, so that a table of bad inputs
 * can be compared row by row.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "texts/error.h"

namespace connector {
namespace {

// The kind a check throws, or nullopt when the value is taken.
template <class F>
std::optional<TErrorKind> KindOf(F&& check) {
  // Just TConnectorError is caught; another exception type leaves the helper and fails the test.
  try {
    check();
  } catch (const TConnectorError& e) {
    return e.Kind();
  }
  return std::nullopt;
}

TEST(SettingsTest, FreshSettingsAreTheShippedOnesAndValid) {
  TSettings s;
  EXPECT_EQ(s.ioType, 3);
  EXPECT_EQ(s.device, u"COM1");
  EXPECT_EQ(s.baud, u"9600");
  EXPECT_EQ(s.delimiter, u"\\x0d\\x0a");
  EXPECT_NO_THROW(CheckAll(s));
  // Builds the line settings from the texts checked above, so it also proves that the default
  // texts parse.
  TLineSettings line = LineSettingsOf(s);
  EXPECT_EQ(DescribeLine(line), "9600 8N1");
}

TEST(SettingsTest, TakesValidValues) {
  EXPECT_EQ(ParseBaud(u"115200"), 115200u);
  EXPECT_EQ(ParseBaud(u"250000"), 250000u);  // custom speeds are fine here
  EXPECT_EQ(ParseData(u"5"), 5);
  EXPECT_EQ(ParseData(u"8"), 8);
  EXPECT_EQ(ParseStop(u"1.5"), TStopBits::OneAndHalf);
  EXPECT_EQ(ParseStop(u"2"), TStopBits::Two);
  EXPECT_EQ(ParseParity(u"e"), TParity::Even);
  EXPECT_EQ(ParseParity(u"M"), TParity::Mark);
  EXPECT_EQ(ParseParity(u"S"), TParity::Space);
  EXPECT_EQ(ParseService(u"65535"), 65535);
  EXPECT_EQ(ParseService(u"0"), 0);
  // Both a service name and an empty text give -1. Zero could not serve as that mark, because the
  // row above takes it as a number.
  EXPECT_EQ(ParseService(u"telnet"), -1);
  EXPECT_EQ(ParseService(u""), -1);
  // The empty device passes this check, although ResolveDeviceName refuses an empty name.
  for (std::u16string device :
       {u"", u"COM1", u"com12", u"/dev/ttyUSB0", u"/dev/serial/by-id/x y"}) {
    EXPECT_NO_THROW(CheckDevice(device));
  }
  EXPECT_NO_THROW(CheckHost(u"::1"));
  EXPECT_NO_THROW(CheckHost(u"[fe80::1]"));
  EXPECT_NO_THROW(CheckHost(u"device.local"));
  EXPECT_EQ(DecodeDelimiter(u"\\r"), "\r");
}

TEST(SettingsTest, RefusesEachBadValueWithItsKind) {
  using K = TErrorKind;
  // The baud rows with a sign or a leading blank matter because the C library's number functions
  // accept both. The rows 08 and COM01 do the same for leading zeros. In the prefix row, the \p of
  // a Windows path is an unknown escape.
  const struct {
    const char* what;
    std::function<void()> check;
    TErrorKind kind;
  } cases[] = {
      {"IOType 0", [] { CheckIOType(0); }, K::BadIOType},
      {"IOType 4", [] { CheckIOType(4); }, K::BadIOType},
      {"relative device", [] { CheckDevice(u"ttyUSB0"); }, K::BadDevice},
      {"COM0", [] { CheckDevice(u"COM0"); }, K::BadDevice},
      {"COM01", [] { CheckDevice(u"COM01"); }, K::BadDevice},
      {"COMx", [] { CheckDevice(u"COMx"); }, K::BadDevice},
      {"control character", [] { CheckDevice(u"/dev/tty\nS0"); }, K::BadDevice},
      {"baud letters", [] { ParseBaud(u"96OO"); }, K::BadBaud},
      {"baud zero", [] { ParseBaud(u"0"); }, K::BadBaud},
      {"baud sign", [] { ParseBaud(u"+9600"); }, K::BadBaud},
      {"baud blank", [] { ParseBaud(u" 9600"); }, K::BadBaud},
      {"baud empty", [] { ParseBaud(u""); }, K::BadBaud},
      {"baud huge", [] { ParseBaud(u"99999999999"); }, K::BadBaud},
      {"data 4", [] { ParseData(u"4"); }, K::BadData},
      {"data 9", [] { ParseData(u"9"); }, K::BadData},
      {"data 08", [] { ParseData(u"08"); }, K::BadData},
      {"stop 3", [] { ParseStop(u"3"); }, K::BadStop},
      {"stop 1,5", [] { ParseStop(u"1,5"); }, K::BadStop},
      {"parity X", [] { ParseParity(u"X"); }, K::BadParity},
      {"parity word", [] { ParseParity(u"None"); }, K::BadParity},
      {"host blank", [] { CheckHost(u"a host"); }, K::BadHost},
      {"service 70000", [] { ParseService(u"70000"); }, K::BadService},
      {"service -1", [] { ParseService(u"-1"); }, K::BadService},
      {"service odd name", [] { ParseService(u"te lnet"); }, K::BadService},
      {"no of bytes 0", [] { CheckNoOfBytes(0); }, K::BadNoOfBytes},
      {"no of bytes huge", [] { CheckNoOfBytes(kMaxNoOfBytes + 1); }, K::BadNoOfBytes},
      {"timeout negative", [] { CheckTimeout(-1); }, K::BadTimeout},
      {"delimiter", [] { DecodeDelimiter(u"\\xZZ"); }, K::BadDelimiter},
      {"prefix", [] { DecodePrefix(u"C:\\path"); }, K::BadPrefix},
      {"postfix", [] { DecodePostfix(u"\\"); }, K::BadPostfix},
      // The stored state cannot keep a NUL character: a text with one is refused here.
      {"delimiter with a NUL", [] { DecodeDelimiter(std::u16string(u"\r\0", 2)); },
       K::BadDelimiter},
      {"prefix with a NUL", [] { DecodePrefix(std::u16string(1, u'\0')); }, K::BadPrefix},
      {"postfix with a NUL", [] { DecodePostfix(std::u16string(u"a\0b", 3)); }, K::BadPostfix},
  };
  // The comparison fails in two ways: a wrong kind, or nullopt because the bad value was taken.
  for (const auto& c : cases) {
    EXPECT_EQ(KindOf(c.check), c.kind) << c.what;
  }
}

TEST(SettingsTest, RefusalNamesTheValueAndTheRule) {
  try {
    ParseBaud(u"fast");
    // Reached when nothing was thrown; without it, a parser that accepts the value would let the
    // test pass unnoticed.
    FAIL();
  } catch (const TConnectorError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("'fast'"), std::string::npos) << text;
    EXPECT_NE(text.find("9600"), std::string::npos) << text;
  }
  try {
    DecodeDelimiter(u"\\x0");
    FAIL();
  } catch (const TConnectorError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("two hex digits"), std::string::npos) << text;
  }
  try {
    // The length must be given, since a string built from the pointer alone would stop before the
    // NUL. With ab in front, the NUL is character 3, and the text must point to \x00 as the way to
    // write it.
    DecodePrefix(std::u16string(u"ab\0", 3));
    FAIL();
  } catch (const TConnectorError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("NUL character at character 3"), std::string::npos) << text;
    EXPECT_NE(text.find("\\x00"), std::string::npos) << text;
  }
}

TEST(SettingsTest, FramingIsParsedFromTheSettings) {
  TSettings s;
  s.useDelimiter = true;
  s.includeDelimiter = true;
  s.noOfBytes = 7;
  s.timeout = 250;
  s.timeoutInfinite = true;
  s.prefix = u"\\x02";
  s.postfix = u"\\r";
  TFraming f = FramingOf(s);
  // The delimiter was not set above, so this is the default \x0d\x0a after decoding.
  EXPECT_EQ(f.delimiter, "\r\n");
  EXPECT_TRUE(f.useDelimiter);
  EXPECT_TRUE(f.includeDelimiter);
  EXPECT_EQ(f.noOfBytes, 7u);
  // The timeout is carried over even though the infinite flag is set; the two do not affect each
  // other here.
  EXPECT_EQ(f.quietMs, 250);
  EXPECT_TRUE(f.infinite);
  EXPECT_EQ(f.prefix, "\x02");
  EXPECT_EQ(f.postfix, "\r");
}

}  // namespace
}  // namespace connector
