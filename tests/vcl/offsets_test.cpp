#include "vcl/offsets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint64_t k2G = std::uint64_t{1} << 31;
constexpr std::uint64_t k4G = std::uint64_t{1} << 32;

// Every offset reads back, and every position finds the last index at or before it.
void ExpectIndexes(const TOffsets& offsets, const std::vector<std::uint64_t>& expected) {
  ASSERT_EQ(offsets.Size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(offsets[i], expected[i]) << "index " << i;
    ASSERT_EQ(offsets.IndexOf(expected[i]), i) << "index " << i;
    if (i + 1 < expected.size() && expected[i + 1] > expected[i] + 1) {
      ASSERT_EQ(offsets.IndexOf(expected[i + 1] - 1), i) << "before index " << i + 1;
    }
  }
  ASSERT_EQ(offsets.IndexOf(expected.back() + k4G), expected.size() - 1);
  EXPECT_EQ(offsets.From(expected.size() / 2),
            std::vector<std::uint64_t>(expected.begin() + expected.size() / 2, expected.end()));
}

// Offsets past 2^31 and 2^32 bytes, gaps at and past what a 16-bit distance holds, gaps
// wider than 32 bits, and blocks full after kBlockSize offsets: the 64-bit bases and the
// short distances must add up exactly.
TEST(Offsets, PastThirtyTwoBits) {
  std::vector<std::uint64_t> expected{0};
  // Short lines up to past 2^31, across several blocks.
  for (std::uint64_t at = k2G - 3000 * 64; at < k2G + 3000 * 64; at += 64) {
    expected.push_back(at);
  }
  for (const std::uint64_t gap : {std::uint64_t{65535}, std::uint64_t{65536}, std::uint64_t{1},
                                  k4G + 5, k4G - 1, std::uint64_t{1}, k2G}) {
    expected.push_back(expected.back() + gap);
  }
  // Far past 2^32, again short lines.
  for (int i = 0; i < 2500; ++i) {
    expected.push_back(expected.back() + 1 + static_cast<std::uint64_t>(i % 7));
  }
  TOffsets offsets;
  for (const std::uint64_t offset : expected) {
    offsets.PushBack(offset);
  }
  ExpectIndexes(offsets, expected);
  EXPECT_EQ(offsets.Back(), expected.back());
}

TEST(Offsets, TruncatedReplacedAndGrownAgain) {
  TOffsets offsets;
  std::vector<std::uint64_t> expected;
  for (std::uint64_t i = 0; i < 5000; ++i) {
    expected.push_back(k2G + i * 1000);
    offsets.PushBack(expected.back());
  }
  // Cut inside a block, at a block's first offset, and at the first; then grow past.
  for (const std::size_t keep :
       {std::size_t{4100}, std::size_t{2 * TOffsets::kBlockSize}, std::size_t{1}}) {
    offsets.Truncate(keep);
    expected.resize(keep);
    ExpectIndexes(offsets, expected);
    for (std::uint64_t i = 0; i < 1500; ++i) {
      expected.push_back(expected.back() + 3 + i * 1000003);
      offsets.PushBack(expected.back());
    }
    ExpectIndexes(offsets, expected);
  }
  // What follows an index, moved on by more than 32 bits (as after an insertion) and put
  // in place again.
  const std::vector<std::uint64_t> moved = offsets.From(700, static_cast<std::int64_t>(k4G));
  offsets.ReplaceFrom(700, moved);
  for (std::size_t i = 700; i < expected.size(); ++i) {
    expected[i] += k4G;
  }
  ExpectIndexes(offsets, expected);
  offsets.Clear();
  EXPECT_TRUE(offsets.Empty());
  EXPECT_EQ(offsets.IndexOf(123), 0u);
}

}  // namespace
