/*
 * Pins the text form of a GUID in both directions and the equality of its fields. One sample value
 * is the expected result of parsing, the input of formatting and the base for comparison, so the
 * three groups of tests support each other. Parsing takes several spellings, while formatting
 * produces just one.
 */
#include "com/guid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first two bytes of Data4 print as the fourth group, BF31, and the other six as the last
// group.
constexpr GUID kSample{
    0x126C289A, 0x607B, 0x4251, {0xBF, 0x31, 0x15, 0x55, 0xA5, 0x95, 0x19, 0x48}};

// Braces are optional as a pair and the hex digits may mix cases; each spelling must give the same
// value.
TEST(Guid, ParsesTheAcceptedForms) {
  struct Case {
    const char* text;
  };
  const Case cases[] = {
      {"{126C289A-607B-4251-BF31-1555A5951948}"},
      {"{126c289a-607b-4251-bf31-1555a5951948}"},
      {"126C289A-607B-4251-BF31-1555A5951948"},
      {"{126c289A-607B-4251-Bf31-1555a5951948}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto guid = GuidFromString(c.text);
    ASSERT_TRUE(guid.has_value());
    EXPECT_EQ(*guid, kSample);
  }
}

TEST(Guid, RefusesBadForms) {
  const char* cases[] = {
      "",
      "{",
      "}",
      "{}",
      "{126C289A-607B-4251-BF31-1555A5951948",    // no closing brace
      "126C289A-607B-4251-BF31-1555A5951948}",    // no opening brace
      "{126C289A-607B-4251-BF31-1555A595194}",    // one digit short
      "{126C289A-607B-4251-BF31-1555A59519489}",  // one digit long
      "{126C289A 607B-4251-BF31-1555A5951948}",   // space for a dash
      "{126C289A-607B-4251-BF311555A5951948-}",   // dash moved
      "{126C289A-607B4251-BF31-1555A5951948-}",
      "{126C289G-607B-4251-BF31-1555A5951948}",  // not hex
      "{+26C289A-607B-4251-BF31-1555A5951948}",
      "{126C289A-607B-4251-BF31-1555A5951948}}",
      "{{126C289A-607B-4251-BF31-1555A5951948}",
      " {126C289A-607B-4251-BF31-1555A5951948}",
  };
  // Several of these keep the right length of 38 characters, so a length check alone would not
  // refuse them. The plus sign is there because number parsers such as strtoul accept one.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(GuidFromString(text).has_value());
  }
}

TEST(Guid, RefusesAnEmbeddedNul) {
  std::string text = "{126C289A-607B-4251-BF31-1555A5951948}";
  // The string still holds 38 characters; the NUL sits inside the first group, where a hex digit
  // belongs.
  text[5] = '\0';
  EXPECT_FALSE(GuidFromString(text).has_value());
}

TEST(Guid, FormatsUpperCaseBracedAndRoundTrips) {
  EXPECT_EQ(GuidToString(kSample), "{126C289A-607B-4251-BF31-1555A5951948}");
  EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  // Small values show the zero padding: 0x0001 must print as 0001 and 0x0F as 0F.
  const GUID edges{0xFFFFFFFF, 0x0001, 0xFFFF, {0x00, 0xFF, 0x01, 0x10, 0xAB, 0xCD, 0xEF, 0x0F}};
  EXPECT_EQ(GuidToString(edges), "{FFFFFFFF-0001-FFFF-00FF-0110ABCDEF0F}");
  // Comparing the optional directly makes a failed parse a plain mismatch, with no empty optional
  // dereferenced.
  EXPECT_EQ(GuidFromString(GuidToString(edges)), edges);
}

TEST(Guid, ComparesEveryField) {
  EXPECT_TRUE(IsEqualGUID(kSample, kSample));
  EXPECT_TRUE(IsEqualIID(kSample, *GuidFromString("{126C289A-607B-4251-BF31-1555A5951948}")));
  struct Case {
    const char* name;
    GUID other;
  };
  // Each copy differs from the sample by one bit in one field. Data4 is changed at both ends, so a
  // comparison that covers only part of the array is caught.
  GUID d1 = kSample, d2 = kSample, d3 = kSample, d4first = kSample, d4last = kSample;
  d1.Data1 ^= 1;
  d2.Data2 ^= 0x100;
  d3.Data3 ^= 1;
  d4first.Data4[0] ^= 0x80;
  d4last.Data4[7] ^= 1;
  const Case cases[] = {
      {"Data1", d1}, {"Data2", d2}, {"Data3", d3}, {"Data4[0]", d4first}, {"Data4[7]", d4last}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsEqualGUID(kSample, c.other));
    EXPECT_FALSE(IsEqualCLSID(c.other, kSample));
    EXPECT_TRUE(kSample != c.other);
  }
}

}  // namespace
