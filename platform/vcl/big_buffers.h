// Buffers that grow without bound while data streams in: a memo's text, its line table, a
// list's rows. A std::string or std::vector grows by copying into fresh memory, and fresh
// memory costs a page fault for each page first written, so doubling writes everything
// about twice. Capacity nobody has written to costs neither faults nor resident memory, so
// past a few megabytes these buffers grow in larger steps and are copied less often.
#pragma once

#include <algorithm>
#include <cstddef>

// Below this a buffer grows as its type grows it.
inline constexpr std::size_t kBigBufferBytes = 4u << 20;
inline constexpr std::size_t kBigBufferGrowth = 8;

// Makes room for `needed` elements in `buffer`, keeping its content.
template <class Buffer>
void ReserveGrowing(Buffer& buffer, std::size_t needed) {
  const std::size_t capacity = buffer.capacity();
  if (needed <= capacity || needed * sizeof(*buffer.data()) < kBigBufferBytes) {
    return;
  }
  buffer.reserve(std::max(needed, capacity * kBigBufferGrowth));
}
