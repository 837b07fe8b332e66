/*
 * Stores ascending offsets as one 32-bit distance per line, plus a list of blocks that give the
 * 64-bit base and first line of each run. Appending extends the last block or opens a new one.
 * Lookup by line finds the block and adds its base; lookup by offset searches the blocks, then the
 * distances inside one.
 */
#include "qt/line_starts.h"

#include <algorithm>
#include <limits>

#include "vcl/big_buffers.h"

std::size_t TLineStarts::BlockOf(std::size_t line) const {
  // Blocks are full except where a distance ran out, so the guess is nearly always right.
  std::size_t block = std::min(line / kBlockLines, blocks_.size() - 1);
  while (blocks_[block].FirstLine > line) {
    --block;
  }
  while (block + 1 < blocks_.size() && blocks_[block + 1].FirstLine <= line) {
    ++block;
  }
  return block;
}

std::uint64_t TLineStarts::operator[](std::size_t line) const {
  return blocks_[BlockOf(line)].Base + distances_[line];
}

void TLineStarts::PushBack(std::uint64_t start) {
  const std::size_t line = distances_.size();
  if (!blocks_.empty()) {
    const TBlock& last = blocks_.back();
    const std::uint64_t distance = start - last.Base;
    if (line - last.FirstLine < kBlockLines &&
        distance <= std::numeric_limits<std::uint32_t>::max()) {
      AppendGrowing(distances_, 1,
                    [&] { distances_.push_back(static_cast<std::uint32_t>(distance)); });
      return;
    }
  }
  blocks_.push_back(TBlock{start, line});
  AppendGrowing(distances_, 1, [&] { distances_.push_back(0); });
}

void TLineStarts::Truncate(std::size_t count) {
  if (count >= distances_.size()) {
    return;
  }
  distances_.resize(count);
  // A block that starts before count stays, shortened, and PushBack goes on filling it.
  while (!blocks_.empty() && blocks_.back().FirstLine >= count) {
    blocks_.pop_back();
  }
}

void TLineStarts::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<TBlock>().swap(blocks_);
  std::vector<std::uint32_t>().swap(distances_);
}

std::size_t TLineStarts::LineOf(std::uint64_t pos) const {
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), pos,
                                [](std::uint64_t p, const TBlock& b) { return p < b.Base; });
  if (after == blocks_.begin()) {
    return 0;
  }
  const TBlock& block = *(after - 1);
  const std::size_t end = after == blocks_.end() ? distances_.size() : after->FirstLine;
  const std::uint64_t distance = pos - block.Base;
  const auto first = distances_.begin() + static_cast<std::ptrdiff_t>(block.FirstLine);
  const auto last = distances_.begin() + static_cast<std::ptrdiff_t>(end);
  // Distances past 32 bits are past every distance in the block.
  const auto within = distance > std::numeric_limits<std::uint32_t>::max()
                          ? last
                          : std::upper_bound(first, last, static_cast<std::uint32_t>(distance));
  return static_cast<std::size_t>(within - distances_.begin()) - 1;
}
