// Maps positions in a QString to byte offsets in the 8-bit text that vcl holds for it, and
// back, without converting the whole text: the byte offset of every kBlock-th position is
// kept, and a lookup converts at most one block. Byte counts follow WideToNarrow: a
// surrogate pair is 4 bytes, an escaped byte (U+DC80..U+DCFF) one, another lone surrogate
// the 3 bytes of U+FFFD.
#pragma once

#include <QStringView>
#include <cstddef>
#include <vector>

class TNarrowIndex {
 public:
  TNarrowIndex() { marks_.push_back(0); }

  // The text changed from position `from` on; everything before it is as it was, and it
  // had oldSize characters.
  void Update(QStringView text, qsizetype from, qsizetype oldSize);

  std::size_t Size() const { return size_; }
  // Bytes before position pos (pos is clamped to the text).
  std::size_t NarrowOffset(QStringView text, qsizetype pos) const;
  // The position of byte offset `narrow`; an offset inside a character gives the position
  // of that character, one past the end gives the end.
  qsizetype Position(QStringView text, std::size_t narrow) const;

 private:
  static constexpr qsizetype kBlock = 256;

  // marks_[k]: bytes before position k * kBlock.
  std::vector<std::size_t> marks_;
  std::size_t size_ = 0;
};
