// Maps byte offsets of the memo's 8-bit text to positions in its UTF-16 form (what Qt's
// accessibility interface counts in), and back, without converting the text: the position
// of the first character that starts in each kBlock bytes is kept, and a lookup converts
// at most one block. Built only as far as someone asks, so a memo nobody reads this way
// costs nothing. Counts follow NarrowToWide: a character past U+FFFF is two positions, a
// byte of its own one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TUtf16Index {
 public:
  // The text changed from byte `from` on; everything before it is as it was.
  void Changed(std::size_t from);

  // Positions in the whole text.
  std::size_t Size(std::string_view text) const;
  // The position of byte offset `byte` (clamped); an offset inside a character gives the
  // position of that character.
  std::size_t PositionOf(std::string_view text, std::size_t byte) const;
  // The byte offset of `position`; a position inside a character (between the halves of a
  // pair) gives that character's start, one past the end the text's size.
  std::size_t ByteOf(std::string_view text, std::size_t position) const;
  // The same for a short text (a line) read from its start, without an index.
  static std::size_t ByteOfShort(std::string_view text, std::size_t position);

 private:
  static constexpr std::size_t kBlock = 256;

  struct TMark {
    // The first character that starts at or after the block's first byte, and the
    // positions before it.
    std::uint64_t Byte = 0;
    std::uint64_t Position = 0;
  };
  // Makes sure the marks reach the block of `byte` (or the end of the text).
  void Extend(std::string_view text, std::size_t byte) const;
  // From byte `at`, which is at position `reached`, on to the byte of `position`.
  static std::size_t WalkTo(std::string_view text, std::size_t at, std::uint64_t reached,
                            std::size_t position);
  // The last mark at or before byte.
  const TMark& MarkBefore(std::string_view text, std::size_t byte) const;

  mutable std::vector<TMark> marks_;
};
