/*
 * Feeds TFramer chosen bytes at chosen time points and checks which frames come out, what stays
 * waiting and when the waiting bytes are given up. Fed gathers the frames of one call, while
 * ByDelimiter and ByCount build the two kinds of framing. Every time is an argument, so the
 * timeout tests compute the moments they need from one start and never sleep. State carries over
 * from one Feed to the next inside a framer, so each case makes its own.
 */
#include "link/framer.h"

#include <gtest/gtest.h>

namespace connector {
namespace {

using namespace std::chrono_literals;
using Clock = TFramer::Clock;
using Frames = std::vector<std::string>;

// The frames that feeding `bytes` completes, in order.
Frames Fed(TFramer& framer, std::string_view bytes, Clock::time_point t,
           bool* overflowed = nullptr) {
  // Each frame is copied into a string, so the result does not depend on how long the view given
  // to the callback stays valid.
  Frames frames;
  framer.Feed(
      bytes, t, [&](std::string_view frame) { frames.emplace_back(frame); }, overflowed);
  return frames;
}

TFraming ByDelimiter(std::string d, bool include) {
  TFraming f;
  f.useDelimiter = true;
  f.delimiter = std::move(d);
  f.includeDelimiter = include;
  f.quietMs = 100;
  return f;
}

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
  // With "aa" as delimiter, "aaa" matches at the first byte: the frame before it is empty and one
  // "a" waits. With "END" over three chunks, "xxEN" waits until "D" completes the match, and "yy"
  // starts the next frame.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFramer framer(c.framing, 1 << 20);
    Frames got;
    for (const std::string& chunk : c.chunks) {
      for (std::string& f : Fed(framer, chunk, t)) {
        got.push_back(f);
      }
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(framer.Flush(), c.rest);
  }
}

// However the line hands the bytes over (whole, cut anywhere in two, byte by byte), the
// frames and what is left waiting are the same: a frame that lies in one read is taken from
// it, one that spans reads is completed from what waits.
TEST(FramerTest, TheFramesDoNotDependOnHowTheBytesArrive) {
  // The doubled CR is a match that fails at its second byte and must start again there, giving
  // "cd\r". The last CR may be half a delimiter, so it has to wait. At 3 bytes a frame, the 26
  // bytes give 8 frames and leave 2.
  const std::string stream = "ab\r\ncd\r\r\nENDxEND\r\nefghijk\r";
  const struct {
    const char* name;
    TFraming framing;
  } cases[] = {
      {"CR LF without it", ByDelimiter("\r\n", false)},
      {"CR LF with it", ByDelimiter("\r\n", true)},
      {"END with it", ByDelimiter("END", true)},
      {"every 3 bytes", ByCount(3)},
      {"every byte", ByCount(1)},
  };
  const auto t = Clock::now();
  for (const auto& c : cases) {
    TFramer whole(c.framing, 1 << 20);
    // The expected frames come from the framer itself, so this test proves only that all ways of
    // cutting agree; the table test above pins the frames.
    const Frames expected = Fed(whole, stream, t);
    const std::string rest = whole.Flush();
    // Cuts at 0 and at the full size make one of the two reads empty, which must neither add a
    // frame nor lose a byte.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut after " + std::to_string(cut) + " bytes");
      TFramer framer(c.framing, 1 << 20);
      Frames got = Fed(framer, std::string_view(stream).substr(0, cut), t);
      for (std::string& f : Fed(framer, std::string_view(stream).substr(cut), t)) {
        got.push_back(f);
      }
      EXPECT_EQ(got, expected);
      EXPECT_EQ(framer.Flush(), rest);
    }
    SCOPED_TRACE(std::string(c.name) + ", byte by byte");
    TFramer framer(c.framing, 1 << 20);
    Frames got;
    for (char byte : stream) {
      // The view points at the loop variable, so waiting bytes must be the framer's own copy by
      // the next turn.
      for (std::string& f : Fed(framer, std::string_view(&byte, 1), t)) {
        got.push_back(f);
      }
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(framer.Flush(), rest);
  }
}

TEST(FramerTest, CutsEveryNoOfBytesWithoutDelimiter) {
  TFramer framer(ByCount(3), 1 << 20);
  const auto t = Clock::now();
  EXPECT_EQ(Fed(framer, "ab", t), Frames{});
  EXPECT_EQ(Fed(framer, "cdefgh", t), (Frames{"abc", "def"}));
  EXPECT_EQ(framer.Pending(), 2u);
  // UseDelimiter with an empty delimiter falls back to the count.
  TFraming f = ByCount(2);
  f.useDelimiter = true;
  TFramer fallback(f, 1 << 20);
  EXPECT_EQ(Fed(fallback, "abcde", t), (Frames{"ab", "cd"}));
}

TEST(FramerTest, QuietTimeoutFlushesWhatWaits) {
  TFramer framer(ByCount(10, 100), 1 << 20);
  const auto t = Clock::now();
  EXPECT_FALSE(framer.Deadline());
  Fed(framer, "abc", t);
  ASSERT_TRUE(framer.Deadline());
  EXPECT_EQ(*framer.Deadline(), t + 100ms);
  EXPECT_FALSE(framer.Expire(t + 99ms));
  // The deadline moves from t + 100ms to t + 150ms, so nothing expires at 120ms. At exactly 150ms
  // all four bytes go, including the three that came first.
  Fed(framer, "d", t + 50ms);  // new bytes restart the quiet time
  EXPECT_FALSE(framer.Expire(t + 120ms));
  EXPECT_EQ(framer.Expire(t + 150ms), "abcd");
  EXPECT_FALSE(framer.Deadline());
}

TEST(FramerTest, InfiniteTimeoutNeverFlushes) {
  TFramer framer(ByCount(10, 100, true), 1 << 20);
  const auto t = Clock::now();
  Fed(framer, "abc", t);
  EXPECT_FALSE(framer.Deadline());
  EXPECT_FALSE(framer.Expire(t + 1h));
  EXPECT_EQ(framer.Flush(), "abc");
}

TEST(FramerTest, ZeroTimeoutFlushesAtOnce) {
  TFramer framer(ByCount(10, 0), 1 << 20);
  const auto t = Clock::now();
  Fed(framer, "abc", t);
  EXPECT_EQ(framer.Expire(t), "abc");
}

TEST(FramerTest, FullPendingIsHandedOverAsOverflow) {
  TFraming f = ByDelimiter("\n", false);
  f.infinite = true;
  TFramer framer(f, 4);
  bool overflowed = false;
  EXPECT_EQ(Fed(framer, "abc", Clock::now(), &overflowed), Frames{});
  EXPECT_FALSE(overflowed);
  // Three waiting and four new bytes exceed the limit of 4, yet this is no overflow: the delimiter
  // takes "abcd" out and only "ef" waits.
  EXPECT_EQ(Fed(framer, "d\nef", Clock::now(), &overflowed), Frames{"abcd"});
  EXPECT_FALSE(overflowed);
  // Without a delimiter, "efghi" reaches the limit and is handed over whole, all 5 bytes, not cut
  // at 4.
  EXPECT_EQ(Fed(framer, "ghi", Clock::now(), &overflowed), Frames{"efghi"});
  EXPECT_TRUE(overflowed);
  EXPECT_EQ(framer.Pending(), 0u);
}

}  // namespace
}  // namespace connector
