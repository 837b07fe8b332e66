#include "vcl/offsets.h"

#include <algorithm>
#include <limits>

#include "vcl/big_buffers.h"

std::size_t TOffsets::BlockOf(std::size_t index) const {
  // Blocks are full except where a distance ran out, so the guess is mostly right; where
  // long lines ended many blocks early, the blocks are searched.
  const std::size_t guess = std::min(index / kBlockSize, blocks_.size() - 1);
  if (blocks_[guess].First <= index &&
      (guess + 1 == blocks_.size() || blocks_[guess + 1].First > index)) {
    return guess;
  }
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                [](std::size_t i, const TBlock& b) { return i < b.First; });
  return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

std::uint64_t TOffsets::operator[](std::size_t index) const {
  return blocks_[BlockOf(index)].Base + distances_[index];
}

void TOffsets::PushBack(std::uint64_t offset) {
  const std::size_t index = distances_.size();
  if (!blocks_.empty()) {
    const TBlock& last = blocks_.back();
    const std::uint64_t distance = offset - last.Base;
    if (index - last.First < kBlockSize && distance <= std::numeric_limits<TDistance>::max()) {
      AppendGrowing(distances_, 1, [&] { distances_.push_back(static_cast<TDistance>(distance)); });
      return;
    }
  }
  blocks_.push_back(TBlock{offset, index});
  AppendGrowing(distances_, 1, [&] { distances_.push_back(0); });
}

void TOffsets::Truncate(std::size_t count) {
  if (count >= distances_.size()) {
    return;
  }
  distances_.resize(count);
  while (!blocks_.empty() && blocks_.back().First >= count) {
    blocks_.pop_back();
  }
}

std::vector<std::uint64_t> TOffsets::From(std::size_t index, std::int64_t delta) const {
  std::vector<std::uint64_t> offsets;
  offsets.reserve(Size() > index ? Size() - index : 0);
  for (std::size_t i = index; i < Size(); ++i) {
    offsets.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>((*this)[i]) + delta));
  }
  return offsets;
}

void TOffsets::ReplaceFrom(std::size_t index, const std::vector<std::uint64_t>& tail) {
  Truncate(index);
  for (const std::uint64_t offset : tail) {
    PushBack(offset);
  }
}

void TOffsets::Clear() {
  std::vector<TBlock>().swap(blocks_);
  std::vector<TDistance>().swap(distances_);
}

std::size_t TOffsets::IndexOf(std::uint64_t pos) const {
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), pos,
                                [](std::uint64_t p, const TBlock& b) { return p < b.Base; });
  if (after == blocks_.begin()) {
    return 0;
  }
  const TBlock& block = *(after - 1);
  const std::size_t end = after == blocks_.end() ? distances_.size() : after->First;
  const std::uint64_t distance = pos - block.Base;
  const auto first = distances_.begin() + static_cast<std::ptrdiff_t>(block.First);
  const auto last = distances_.begin() + static_cast<std::ptrdiff_t>(end);
  // A distance past the block's width is past every distance in it.
  const auto within = distance > std::numeric_limits<TDistance>::max()
                          ? last
                          : std::upper_bound(first, last, static_cast<TDistance>(distance));
  return static_cast<std::size_t>(within - distances_.begin()) - 1;
}
