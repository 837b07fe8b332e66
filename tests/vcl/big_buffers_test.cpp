#include "vcl/big_buffers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

TEST(BigBuffers, PastAMegabyteRoomComesAtOnceAndTheContentStays) {
  std::string text(kBigBufferBytes - 1, 'a');
  text.back() = 'z';
  ReserveGrowing(text, text.size());
  const std::size_t small = text.capacity();
  ReserveGrowing(text, kBigBufferBytes + 1);
  EXPECT_GE(text.capacity(), kBigBufferRoomBytes);
  EXPECT_EQ(text.size(), kBigBufferBytes - 1);
  EXPECT_EQ(text.back(), 'z');
  EXPECT_EQ(small, kBigBufferBytes - 1) << "below the threshold nothing was reserved";

  std::vector<std::uint64_t> rows(kBigBufferRoomBytes / 8, 7);
  ReserveGrowing(rows, rows.size() + 1);
  EXPECT_GE(rows.capacity(), rows.size() * kBigBufferGrowth);
  EXPECT_EQ(rows.front(), 7u);
  EXPECT_EQ(rows.back(), 7u);
}

// Pages of [from, to) that are resident.
std::size_t ResidentPages(const char* base, std::size_t from, std::size_t to) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((to - from) / page);
  EXPECT_EQ(mincore(const_cast<char*>(base + from), to - from, resident.data()), 0) << errno;
  std::size_t count = 0;
  for (unsigned char r : resident) {
    count += r & 1;
  }
  return count;
}

TEST(BigBuffers, TheStepAheadOfTheContentIsMadeResidentAndNoFurther) {
  // A mapping of its own, so that the steps are page-aligned and nothing else touches it.
  const std::size_t size = 8 * kWarmStepBytes;
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* base = static_cast<char*>(mapped);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  if (madvise(base + page, page, MADV_POPULATE_WRITE) != 0) {
    munmap(mapped, size);
    GTEST_SKIP() << "this kernel cannot populate pages in advance";
  }
  base[0] = 'x';

  // Still in the first step: nothing is asked for.
  WarmAhead(base, 0, kWarmStepBytes / 2, size);
  // Into the second step: the third is prepared.
  WarmAhead(base, kWarmStepBytes - 1, kWarmStepBytes + 1, size);
  const std::size_t stepPages = kWarmStepBytes / page;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ResidentPages(base, 2 * kWarmStepBytes, 3 * kWarmStepBytes) < stepPages &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ResidentPages(base, 2 * kWarmStepBytes, 3 * kWarmStepBytes), stepPages);
  EXPECT_EQ(ResidentPages(base, 2 * page, 2 * kWarmStepBytes), 0u);
  EXPECT_EQ(ResidentPages(base, 3 * kWarmStepBytes, size), 0u);
  // Made present, not written: the memory still reads as zeros.
  for (std::size_t at = 2 * kWarmStepBytes; at < 3 * kWarmStepBytes; at += page) {
    ASSERT_EQ(base[at], 0);
  }

  // Near the end of the capacity only what lies inside it is prepared.
  WarmAhead(base, 5 * kWarmStepBytes - 1, 5 * kWarmStepBytes + 1,
            6 * kWarmStepBytes + kWarmStepBytes / 2);
  while (ResidentPages(base, 6 * kWarmStepBytes, 7 * kWarmStepBytes) < stepPages / 2 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ResidentPages(base, 6 * kWarmStepBytes, 7 * kWarmStepBytes), stepPages / 2);
  EXPECT_EQ(ResidentPages(base, 7 * kWarmStepBytes, size), 0u);
  ASSERT_EQ(munmap(mapped, size), 0);
}

}  // namespace
