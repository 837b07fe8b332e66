#include "framer.h"

#include <gtest/gtest.h>

namespace connector {
namespace {

using namespace std::chrono_literals;
using Clock = TFramer::Clock;
using Frames = std::vector<std::string>;

TFraming ByDelimiter(std::string d, bool include) {
  TFraming f;
  f.useDelimiter = true;
  f.delimiter = std::move(d);
  f.includeDelimiter = include;
  f.quietMs = 100;
  return f;
}

// Leaves useDelimiter alone, so that the count decides; infinite set to true overrides quietMs.
TFraming ByCount(std::size_t n, LONG quietMs = 100, bool infinite = false) {
  TFraming f;
  f.noOfBytes = n;
  f.quietMs = quietMs;
  f.infinite = infinite;
  return f;
}

TEST(FramerTest, CutsAtTheDelimiterWithAndWithoutIt) {
  const auto t = Clock::now();
  struct {
    const char* name;
    TFraming framing;
    std::vector<std::string> chunks;
    Frames expected;
    std::string rest;
  } cases[] = {
      {"without the delimiter", ByDelimiter("\r\n", false), {"ab\r\ncd\r\n"}, {"ab", "cd"}, ""},
      {"with the delimiter, a rest left",
       ByDelimiter("\r\n", true),
       {"ab\r\ncd\r\nef"},
       {"ab\r\n", "cd\r\n"},
       "ef"},
      // A delimiter split over two chunks is still found.
      {"split over two chunks", ByDelimiter("\r\n", false), {"ab\r", "\ncd"}, {"ab"}, "cd"},
      {"split over three chunks", ByDelimiter("END", true), {"xxE", "N", "Dyy"}, {"xxEND"}, "yy"},
      {"empty frames", ByDelimiter("\n", false), {"\n\n"}, {"", ""}, ""},
      {"overlapping delimiter", ByDelimiter("aa", false), {"aaa"}, {""}, "a"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFramer framer(c.framing, 1 << 20);
    Frames got;
    for (const std::string& chunk : c.chunks) {
      for (std::string& f : framer.Feed(chunk, t)) {
        got.push_back(f);
      }
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(framer.Flush(), c.rest);
  }
}

TEST(FramerTest, CutsEveryNoOfBytesWithoutDelimiter) {
  TFramer framer(ByCount(3), 1 << 20);
  const auto t = Clock::now();
  EXPECT_EQ(framer.Feed("ab", t), Frames{});
  EXPECT_EQ(framer.Feed("cdefgh", t), (Frames{"abc", "def"}));
  EXPECT_EQ(framer.Pending(), 2u);
  // UseDelimiter with an empty delimiter falls back to the count.
  TFraming f = ByCount(2);
  f.useDelimiter = true;
  TFramer fallback(f, 1 << 20);
  EXPECT_EQ(fallback.Feed("abcde", t), (Frames{"ab", "cd"}));
}

TEST(FramerTest, QuietTimeoutFlushesWhatWaits) {
  TFramer framer(ByCount(10, 100), 1 << 20);
  const auto t = Clock::now();
  EXPECT_FALSE(framer.Deadline());
  framer.Feed("abc", t);
  ASSERT_TRUE(framer.Deadline());
  EXPECT_EQ(*framer.Deadline(), t + 100ms);
  EXPECT_FALSE(framer.Expire(t + 99ms));
  framer.Feed("d", t + 50ms);  // new bytes restart the quiet time
  EXPECT_FALSE(framer.Expire(t + 120ms));
  EXPECT_EQ(framer.Expire(t + 150ms), "abcd");
  EXPECT_FALSE(framer.Deadline());
}

TEST(FramerTest, InfiniteTimeoutNeverFlushes) {
  TFramer framer(ByCount(10, 100, true), 1 << 20);
  const auto t = Clock::now();
  framer.Feed("abc", t);
  EXPECT_FALSE(framer.Deadline());
  EXPECT_FALSE(framer.Expire(t + 1h));
  EXPECT_EQ(framer.Flush(), "abc");
}

TEST(FramerTest, ZeroTimeoutFlushesAtOnce) {
  TFramer framer(ByCount(10, 0), 1 << 20);
  const auto t = Clock::now();
  framer.Feed("abc", t);
  EXPECT_EQ(framer.Expire(t), "abc");
}

TEST(FramerTest, FullPendingIsHandedOverAsOverflow) {
  TFraming f = ByDelimiter("\n", false);
  f.infinite = true;
  TFramer framer(f, 4);
  bool overflowed = false;
  EXPECT_EQ(framer.Feed("abc", Clock::now(), &overflowed), Frames{});
  EXPECT_FALSE(overflowed);
  EXPECT_EQ(framer.Feed("d\nef", Clock::now(), &overflowed), Frames{"abcd"});
  EXPECT_FALSE(overflowed);
  EXPECT_EQ(framer.Feed("ghi", Clock::now(), &overflowed), Frames{"efghi"});
  EXPECT_TRUE(overflowed);
  EXPECT_EQ(framer.Pending(), 0u);
}

}  // namespace
}  // namespace connector
