// Ascending offsets (where each line of a memo or each row of a list starts) in little
// room: kept in blocks of up to kBlockSize, each with its first offset in 64 bits and the
// others as 16-bit distances from it, so that an offset costs two bytes however far into a
// text it points. A block ends early where a distance would not fit, so long lines cost
// only a block each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TOffsets {
 public:
  static constexpr std::size_t kBlockSize = 1024;

  std::size_t Size() const { return distances_.size(); }
  bool Empty() const { return distances_.empty(); }
  std::uint64_t operator[](std::size_t index) const;
  std::uint64_t Back() const { return (*this)[Size() - 1]; }

  // Adds an offset at or after the last one.
  void PushBack(std::uint64_t offset);
  // Keeps the first `count` offsets.
  void Truncate(std::size_t count);
  // Replaces the offsets from `index` on with `tail` (ascending, from at least the offset
  // before index). Costs what follows index.
  void ReplaceFrom(std::size_t index, const std::vector<std::uint64_t>& tail);
  // The offsets from `index` on, each moved by delta.
  std::vector<std::uint64_t> From(std::size_t index, std::int64_t delta = 0) const;
  // Empties it and gives its memory back.
  void Clear();
  // The last index whose offset is at or before pos (0 when none is).
  std::size_t IndexOf(std::uint64_t pos) const;

 private:
  using TDistance = std::uint16_t;
  struct TBlock {
    std::uint64_t Base = 0;
    std::size_t First = 0;
  };
  // The block that holds `index`.
  std::size_t BlockOf(std::size_t index) const;

  std::vector<TBlock> blocks_;
  std::vector<TDistance> distances_;
};
