/*
 * Translates between byte offsets and UTF-16 positions by starting at a stored mark and stepping
 * character by character to the target. Lookups add marks lazily, even though they are const, and
 * keep them for later calls. The index holds no text, so the caller passes the same text each time
 * and reports an edit through Changed before the next lookup.
 */
#include "qt/utf16_index.h"

#include <algorithm>

#include "com/text.h"

namespace {

// Counts the character at text[at] into `position`; returns its bytes.
std::size_t Step(std::string_view text, std::size_t at, std::uint64_t& position) {
  if (static_cast<unsigned char>(text[at]) < 0x80) {
    ++position;
    return 1;
  }
  std::size_t taken = 1;
  position += NarrowCharAt(text, at, &taken) >= 0x10000 ? 2 : 1;
  return taken;
}

}  // namespace

// An edit from byte 258 also drops a mark at 256, since 256 + 3 >= 258. An edit near the start can
// empty the list; Extend then seeds it again with the zero mark.
void TUtf16Index::Changed(std::size_t from) {
  // A character starts at most three bytes before any byte it takes: marks past that may
  // now stand inside another character.
  while (!marks_.empty() && marks_.back().Byte + 3 >= from) {
    marks_.pop_back();
  }
}

void TUtf16Index::Extend(std::string_view text, std::size_t byte) const {
  if (marks_.empty()) {
    marks_.push_back(TMark{});
  }
  const std::size_t wanted = std::min(byte, text.size()) / kBlock;
  TMark mark = marks_.back();
  // Each mark continues from the one before. A three-byte character at byte 255 puts the mark of
  // block 1 at 258, not 256.
  while (marks_.size() <= wanted) {
    const std::size_t blockStart = marks_.size() * kBlock;
    auto at = static_cast<std::size_t>(mark.Byte);
    std::uint64_t position = mark.Position;
    while (at < blockStart && at < text.size()) {
      at += Step(text, at, position);
    }
    mark = TMark{at, position};
    marks_.push_back(mark);
  }
}

const TUtf16Index::TMark& TUtf16Index::MarkBefore(std::string_view text, std::size_t byte) const {
  Extend(text, byte);
  std::size_t block = std::min(byte / kBlock, marks_.size() - 1);
  // With that mark at 258, byte 257 falls in block 1 but lies before its mark, so the walk has to
  // start from block 0.
  while (block > 0 && marks_[block].Byte > byte) {
    --block;
  }
  return marks_[block];
}

std::size_t TUtf16Index::Size(std::string_view text) const {
  return PositionOf(text, text.size());
}

std::size_t TUtf16Index::PositionOf(std::string_view text, std::size_t byte) const {
  byte = std::min(byte, text.size());
  const TMark& mark = MarkBefore(text, byte);
  auto at = static_cast<std::size_t>(mark.Byte);
  std::uint64_t position = mark.Position;
  while (at < byte) {
    std::uint64_t next = position;
    const std::size_t taken = Step(text, at, next);
    if (at + taken > byte) {
      break;
    }
    position = next;
    at += taken;
  }
  return static_cast<std::size_t>(position);
}

std::size_t TUtf16Index::ByteOf(std::string_view text, std::size_t position) const {
  // The block holding a position is not known beforehand, so the marks must cover the whole text
  // before the search.
  Extend(text, text.size());
  auto after = std::upper_bound(marks_.begin(), marks_.end(), position,
                                [](std::size_t p, const TMark& m) { return p < m.Position; });
  const TMark& mark = after == marks_.begin() ? marks_.front() : *(after - 1);
  return WalkTo(text, static_cast<std::size_t>(mark.Byte), mark.Position, position);
}

std::size_t TUtf16Index::ByteOfShort(std::string_view text, std::size_t position) {
  return WalkTo(text, 0, 0, position);
}

std::size_t TUtf16Index::WalkTo(std::string_view text, std::size_t at, std::uint64_t reached,
                                std::size_t position) {
  while (at < text.size()) {
    std::uint64_t next = reached;
    const std::size_t taken = Step(text, at, next);
    // A pair at positions 5 and 6 takes the count from 5 to 7, so asking for either stops at its
    // first byte.
    if (next > position) {
      break;
    }
    reached = next;
    at += taken;
  }
  return at;
}
