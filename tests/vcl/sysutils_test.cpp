#include "vcl/sysutils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vcl/exceptions.h"
#include "vcl/widestring.h"

namespace {

struct TIntCase {
  const char* text;
  std::optional<int> value;  // nothing: the conversion fails
};

void PrintTo(const TIntCase& c, std::ostream* os) {
  *os << "'" << c.text << "'";
}

class StrToIntTest : public testing::TestWithParam<TIntCase> {};

TEST_P(StrToIntTest, ConvertsOrRefuses) {
  const TIntCase& c = GetParam();
  if (c.value) {
    EXPECT_EQ(StrToInt(c.text), *c.value);
  } else {
    EXPECT_THROW(StrToInt(c.text), EConvertError);
  }
  EXPECT_EQ(TryStrToInt(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, StrToIntTest,
    testing::Values(TIntCase{"20", 20}, TIntCase{"0", 0}, TIntCase{"-0", 0}, TIntCase{"+5", 5},
                    TIntCase{"-1", -1}, TIntCase{"007", 7}, TIntCase{"2147483647", 2147483647},
                    TIntCase{"-2147483648", -2147483647 - 1}, TIntCase{"2147483648", std::nullopt},
                    TIntCase{"-2147483649", std::nullopt},
                    TIntCase{"99999999999999999999", std::nullopt},
                    TIntCase{"0000000000002147483647", 2147483647}, TIntCase{"+", std::nullopt},
                    TIntCase{"-", std::nullopt}, TIntCase{"+-1", std::nullopt},
                    TIntCase{"--1", std::nullopt}, TIntCase{"1.5", std::nullopt},
                    TIntCase{"1e3", std::nullopt}, TIntCase{"12a", std::nullopt},
                    TIntCase{"abc", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Blanks, StrToIntTest,
    testing::Values(TIntCase{" 20", 20}, TIntCase{"     -7", -7}, TIntCase{"  $14", 20},
                    TIntCase{"20 ", std::nullopt}, TIntCase{" 20 ", std::nullopt},
                    TIntCase{"", std::nullopt}, TIntCase{"   ", std::nullopt},
                    TIntCase{"- 5", std::nullopt}, TIntCase{"$ 14", std::nullopt},
                    TIntCase{"\t20", std::nullopt}, TIntCase{"20\n", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, StrToIntTest,
    testing::Values(TIntCase{"$14", 20}, TIntCase{"x14", 20}, TIntCase{"X14", 20},
                    TIntCase{"0x14", 20}, TIntCase{"0X14", 20}, TIntCase{"$ff", 255},
                    TIntCase{"$Ff", 255}, TIntCase{"0xabcdef", 0xABCDEF},
                    TIntCase{"$7FFFFFFF", 2147483647}, TIntCase{"$80000000", -2147483647 - 1},
                    TIntCase{"$FFFFFFFF", -1}, TIntCase{"0xFFFFFFFE", -2}, TIntCase{"$00000001", 1},
                    TIntCase{"$100000000", std::nullopt}, TIntCase{"$000000001", std::nullopt},
                    TIntCase{"0x123456789", std::nullopt}, TIntCase{"$", std::nullopt},
                    TIntCase{"x", std::nullopt}, TIntCase{"0x", std::nullopt},
                    TIntCase{"-$14", std::nullopt}, TIntCase{"+$14", std::nullopt},
                    TIntCase{"-0x14", std::nullopt}, TIntCase{"$-14", std::nullopt},
                    TIntCase{"$1G", std::nullopt}, TIntCase{"$14 ", std::nullopt},
                    TIntCase{"00x14", std::nullopt}, TIntCase{"0x0x1", std::nullopt},
                    TIntCase{"$$1", std::nullopt}));

TEST(StrToInt, MessageQuotesTheWholeText) {
  try {
    StrToInt(" 12 ");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "' 12 ' is not a valid integer value");
  }
}

TEST(StrToInt, DefaultOnFailure) {
  EXPECT_EQ(StrToIntDef("x", 42), 42);
  EXPECT_EQ(StrToIntDef("x1", 42), 1);
}

TEST(IntToStr, DecimalWithSign) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(20), "20");
}

TEST(IntToHex, PadsAndShowsTheBitPattern) {
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 8), "FFFFFFFF");
  EXPECT_EQ(IntToHex(0x123, 1), "123");
}

TEST(WideString, ConvertsAtTheCrossing) {
  const WideString w(std::string_view("Grüße"));
  EXPECT_EQ(w.Length(), 5);
  EXPECT_EQ(w.View(), u"Grüße");
  EXPECT_EQ(w.ToAnsi(), "Grüße");
  EXPECT_EQ(AnsiToWide("\xff"), std::u16string(1, u'\xdcff'));
  EXPECT_EQ(WideToAnsi(AnsiToWide("\xff")), "\xff");
}

TEST(WideString, ConcatenatesAndOwnsItsBstr) {
  WideString a(u"AB");
  const WideString b = a + WideString(u"CD");
  EXPECT_EQ(b.View(), u"ABCD");
  EXPECT_EQ(a.View(), u"AB");
  BSTR copy = b.Copy();
  EXPECT_NE(copy, b.c_bstr());
  const WideString owner = WideString::Attach(copy);
  EXPECT_EQ(owner, b);
  WideString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.ToAnsi(), "");
}

}  // namespace
