// Where each line of a memo starts, as byte offsets into its text, in little room: the
// starts are kept in blocks of up to kBlockLines, each with its first start in 64 bits and
// the others as 32-bit distances from it, so a line costs four bytes however long the text
// grows. A block ends early where a distance would not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TLineStarts {
 public:
  static constexpr std::size_t kBlockLines = 1024;

  std::size_t Size() const { return distances_.size(); }
  bool Empty() const { return distances_.empty(); }
  std::uint64_t operator[](std::size_t line) const;
  std::uint64_t Back() const { return (*this)[Size() - 1]; }

  // Adds a start at or after the last one.
  void PushBack(std::uint64_t start);
  // Keeps the first `count` starts.
  void Truncate(std::size_t count);
  void Clear();
  // The last line that starts at or before pos (0 when none does).
  std::size_t LineOf(std::uint64_t pos) const;

 private:
  struct TBlock {
    std::uint64_t Base = 0;
    std::size_t FirstLine = 0;
  };
  // The block that holds `line`.
  std::size_t BlockOf(std::size_t line) const;

  std::vector<TBlock> blocks_;
  std::vector<std::uint32_t> distances_;
};
