// Strings kept end to end in one buffer, each known by where it starts: a row of a list
// costs its characters and two bytes of offset (TOffsets), not an allocation and a string
// object of its own. Adding at the end costs the row; a change elsewhere moves what follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/big_buffers.h"
#include "vcl/offsets.h"

template <class Char>
class TBasicPackedStrings {
 public:
  using TView = std::basic_string_view<Char>;

  std::size_t Size() const { return starts_.Size(); }
  bool Empty() const { return starts_.Empty(); }
  // The row at index; valid until the next change.
  TView operator[](std::size_t index) const {
    const std::size_t start = Start(index);
    return TView(chars_).substr(start, End(index) - start);
  }

  void PushBack(TView row) {
    PushBackFilled(row.size(), [row](Char* out) { row.copy(out, row.size()); });
  }
  // Adds a row of `count` characters that `fill` writes in place (given where the first
  // goes), as a conversion does without a string of its own in between.
  template <class Fill>
  void PushBackFilled(std::size_t count, Fill fill) {
    const std::size_t at = chars_.size();
    starts_.PushBack(at);
    AppendGrowing(chars_, count, [&] {
      chars_.resize(at + count);
      fill(chars_.data() + at);
    });
  }
  void Insert(std::size_t index, TView row) {
    if (index >= Size()) {
      PushBack(row);
      return;
    }
    const std::size_t at = Start(index);
    chars_.insert(at, row);
    std::vector<std::uint64_t> moved = starts_.From(index, static_cast<std::int64_t>(row.size()));
    moved.insert(moved.begin(), at);
    starts_.ReplaceFrom(index, moved);
  }
  void Replace(std::size_t index, TView row) {
    const std::size_t at = Start(index);
    const std::size_t old = End(index) - at;
    chars_.replace(at, old, row);
    Shift(index, static_cast<std::int64_t>(row.size()) - static_cast<std::int64_t>(old));
  }
  void Erase(std::size_t index) {
    const std::size_t at = Start(index);
    const std::size_t old = End(index) - at;
    chars_.erase(at, old);
    starts_.ReplaceFrom(index, starts_.From(index + 1, -static_cast<std::int64_t>(old)));
  }
  void Swap(TBasicPackedStrings& other) {
    chars_.swap(other.chars_);
    std::swap(starts_, other.starts_);
  }
  // Empties it and gives its memory back.
  void Clear() {
    std::basic_string<Char>().swap(chars_);
    starts_.Clear();
  }

 private:
  std::size_t Start(std::size_t index) const { return static_cast<std::size_t>(starts_[index]); }
  std::size_t End(std::size_t index) const {
    return index + 1 < starts_.Size() ? Start(index + 1) : chars_.size();
  }
  // Moves the starts of the rows after `index` by `delta` characters.
  void Shift(std::size_t index, std::int64_t delta) {
    starts_.ReplaceFrom(index + 1, starts_.From(index + 1, delta));
  }

  std::basic_string<Char> chars_;
  TOffsets starts_;
};

using TPackedStrings = TBasicPackedStrings<char>;
