// Buffers that grow without bound while data streams in: a memo's text, its line table, a
// list's rows. Two costs grow with them. A std::string or std::vector grows by copying into
// fresh memory, and every copy faults its pages in again; but capacity nobody has written
// to costs neither time nor resident memory, only address space. So once past a megabyte
// such a buffer is given room for 64 MiB at once, and grows fourfold after that. And
// memory written for the first time stops the writer for a page fault every 4 KiB, which on
// a virtual machine made a quarter of a flood's time; so once a buffer is past half a
// megabyte, the next step ahead of its content is made present by a worker thread and the
// writer finds it ready. At most one step per buffer is resident ahead of need.
#pragma once

#include <algorithm>
#include <cstddef>

// Below this a buffer grows as its type grows it; past it, to kBigBufferRoomBytes at once.
inline constexpr std::size_t kBigBufferBytes = 1u << 20;
inline constexpr std::size_t kBigBufferRoomBytes = 64u << 20;
inline constexpr std::size_t kBigBufferGrowth = 4;
// The step in which memory ahead of a buffer's content is prepared, from the first step on.
inline constexpr std::size_t kWarmStepBytes = 512u << 10;

// Makes room for `needed` elements in `buffer`, keeping its content.
template <class Buffer>
void ReserveGrowing(Buffer& buffer, std::size_t needed) {
  const std::size_t capacity = buffer.capacity();
  const std::size_t element = sizeof(*buffer.data());
  if (needed <= capacity || needed * element < kBigBufferBytes) {
    return;
  }
  buffer.reserve(std::max({needed, capacity * kBigBufferGrowth, kBigBufferRoomBytes / element}));
}

// A buffer at `data` with room for capacityBytes grew from oldBytes to newBytes: when that
// entered a new step, the step after it is handed to the worker. Advice only: whatever
// becomes of it, the memory and its content stay as they were.
void WarmAhead(const void* data, std::size_t oldBytes, std::size_t newBytes,
               std::size_t capacityBytes);

template <class Buffer>
void WarmAheadOf(const Buffer& buffer, std::size_t oldSize) {
  const std::size_t element = sizeof(*buffer.data());
  WarmAhead(buffer.data(), oldSize * element, static_cast<std::size_t>(buffer.size()) * element,
            static_cast<std::size_t>(buffer.capacity()) * element);
}

// Adds `added` elements to `buffer` through `append`, with room made first and the step
// ahead warmed after: how every such buffer grows.
template <class Buffer, class Append>
void AppendGrowing(Buffer& buffer, std::size_t added, Append append) {
  const auto oldSize = static_cast<std::size_t>(buffer.size());
  ReserveGrowing(buffer, oldSize + added);
  append();
  WarmAheadOf(buffer, oldSize);
}
