// Strings kept end to end in one buffer, each known by where it starts: a row of a list
// costs its characters and one offset, not an allocation and a string object of its own.
// Adding at the end costs the row; a change elsewhere moves what follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/big_buffers.h"

template <class Char>
class TBasicPackedStrings {
 public:
  using TView = std::basic_string_view<Char>;

  std::size_t Size() const { return starts_.size(); }
  bool Empty() const { return starts_.empty(); }
  // The row at index; valid until the next change.
  TView operator[](std::size_t index) const {
    return TView(chars_).substr(starts_[index], End(index) - starts_[index]);
  }

  void PushBack(TView row) {
    PushBackFilled(row.size(), [row](Char* out) { row.copy(out, row.size()); });
  }
  // Adds a row of `count` characters that `fill` writes in place (given where the first
  // goes), as a conversion does without a string of its own in between.
  template <class Fill>
  void PushBackFilled(std::size_t count, Fill fill) {
    const std::size_t at = chars_.size();
    AppendGrowing(starts_, 1, [&] { starts_.push_back(at); });
    AppendGrowing(chars_, count, [&] {
      chars_.resize(at + count);
      fill(chars_.data() + at);
    });
  }
  void Insert(std::size_t index, TView row) {
    if (index >= starts_.size()) {
      PushBack(row);
      return;
    }
    const std::size_t at = starts_[index];
    chars_.insert(at, row);
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), at);
    Shift(index, static_cast<std::ptrdiff_t>(row.size()));
  }
  void Replace(std::size_t index, TView row) {
    const std::size_t at = starts_[index];
    const std::size_t old = End(index) - at;
    chars_.replace(at, old, row);
    Shift(index, static_cast<std::ptrdiff_t>(row.size()) - static_cast<std::ptrdiff_t>(old));
  }
  void Erase(std::size_t index) {
    const std::size_t at = starts_[index];
    const std::size_t old = End(index) - at;
    chars_.erase(at, old);
    Shift(index, -static_cast<std::ptrdiff_t>(old));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void Swap(TBasicPackedStrings& other) {
    chars_.swap(other.chars_);
    starts_.swap(other.starts_);
  }
  // Empties it and gives its memory back.
  void Clear() {
    std::basic_string<Char>().swap(chars_);
    std::vector<std::size_t>().swap(starts_);
  }

 private:
  std::size_t End(std::size_t index) const {
    return index + 1 < starts_.size() ? starts_[index + 1] : chars_.size();
  }
  // Moves the starts of the rows after `index` by `delta` characters.
  void Shift(std::size_t index, std::ptrdiff_t delta) {
    for (std::size_t i = index + 1; i < starts_.size(); ++i) {
      starts_[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(starts_[i]) + delta);
    }
  }

  std::basic_string<Char> chars_;
  std::vector<std::size_t> starts_;
};

using TPackedStrings = TBasicPackedStrings<char>;
