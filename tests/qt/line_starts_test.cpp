#include "qt/line_starts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint64_t k2G = std::uint64_t{1} << 31;
constexpr std::uint64_t k4G = std::uint64_t{1} << 32;

// Every start reads back, and every position finds the last line that starts at or before it.
void ExpectIndexes(const TLineStarts& index, const std::vector<std::uint64_t>& starts) {
  ASSERT_EQ(index.Size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    ASSERT_EQ(index[i], starts[i]) << "line " << i;
    ASSERT_EQ(index.LineOf(starts[i]), i) << "line " << i;
    if (i + 1 < starts.size() && starts[i + 1] > starts[i] + 1) {
      ASSERT_EQ(index.LineOf(starts[i + 1] - 1), i) << "end of line " << i;
    }
  }
  ASSERT_EQ(index.LineOf(starts.back() + k4G), starts.size() - 1);
}

// Starts past 2^31 and 2^32 bytes, lines longer than 32 bits can span, and blocks full
// after kBlockLines lines: the 64-bit bases and the 32-bit distances must add up exactly.
TEST(LineStarts, OffsetsPastThirtyTwoBits) {
  std::vector<std::uint64_t> starts{0};
  // Short lines up to past 2^31, across several blocks.
  for (std::uint64_t at = k2G - 3000 * 64; at < k2G + 3000 * 64; at += 64) {
    starts.push_back(at);
  }
  // One line longer than any distance, then a line exactly 2^32 - 1 on.
  starts.push_back(starts.back() + k4G + 5);
  starts.push_back(starts.back() + k4G - 1);
  starts.push_back(starts.back() + 1);
  // Far past 2^32, again short lines.
  for (int i = 0; i < 2500; ++i) {
    starts.push_back(starts.back() + 1 + static_cast<std::uint64_t>(i % 7));
  }
  TLineStarts index;
  for (const std::uint64_t start : starts) {
    index.PushBack(start);
  }
  ExpectIndexes(index, starts);
  EXPECT_EQ(index.Back(), starts.back());
}

TEST(LineStarts, TruncatedAndGrownAgain) {
  TLineStarts index;
  std::vector<std::uint64_t> starts;
  for (std::uint64_t i = 0; i < 5000; ++i) {
    starts.push_back(i * (k2G / 4096));
    index.PushBack(starts.back());
  }
  // Cut inside a block, at a block's first line, and then grow past where it was.
  for (const std::size_t keep :
       {std::size_t{4100}, std::size_t{2 * TLineStarts::kBlockLines}, std::size_t{1}}) {
    index.Truncate(keep);
    starts.resize(keep);
    ExpectIndexes(index, starts);
    for (std::uint64_t i = 0; i < 1500; ++i) {
      starts.push_back(starts.back() + 3 + i * 1000003);
      index.PushBack(starts.back());
    }
    ExpectIndexes(index, starts);
  }
  index.Clear();
  EXPECT_TRUE(index.Empty());
  EXPECT_EQ(index.LineOf(123), 0u);
}

}  // namespace
