/*
 * Checks that TMeter gives well-formed readings near 5 V, each different from the one before, and
 * that equal seeds give equal sequences.
 */
#include "meter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(Meter, EveryReadingIsWellFormedPlausibleAndNew) {
  const std::regex format(R"([+-]\d\.\d{4} V)");
  TMeter meter;
  std::string previous;
  for (int i = 0; i < 2000; ++i) {
    std::string reading = meter.Next();
    ASSERT_TRUE(std::regex_match(reading, format)) << reading;
    double volts = std::stod(reading);
    EXPECT_GT(volts, 4.5) << reading;
    EXPECT_LT(volts, 5.5) << reading;
    EXPECT_NE(reading, previous) << "reading " << i;
    previous = reading;
  }
}

TEST(Meter, SameSeedSameSequenceOtherSeedOther) {
  TMeter a(7);
  TMeter b(7);
  TMeter c(8);
  // Readings from two seeds may agree here and there, so one difference in fifty is enough.
  bool differs = false;
  for (int i = 0; i < 50; ++i) {
    std::string reading = a.Next();
    EXPECT_EQ(reading, b.Next());
    differs = differs || reading != c.Next();
  }
  EXPECT_TRUE(differs);
}

}  // namespace
