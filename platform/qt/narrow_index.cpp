#include "qt/narrow_index.h"

#include <algorithm>
#include <string_view>

#include "com/text.h"

namespace {

// Bytes of the character starting at text[i]; 0 for the low half of a pair.
inline std::size_t BytesAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (c < 0x80) {
    return 1;
  }
  if (c < 0x800) {
    return 2;
  }
  if (c >= 0xD800 && c <= 0xDBFF) {
    return i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 4 : 3;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (i > 0 && text[i - 1].isHighSurrogate()) {
      return 0;
    }
    return c >= 0xDC80 && c <= 0xDCFF ? 1 : 3;
  }
  return 3;
}

// Bytes of text[from, to).
std::size_t BytesOf(QStringView text, qsizetype from, qsizetype to) {
  const auto* chars = reinterpret_cast<const char16_t*>(text.data());
  std::size_t bytes = 0;
  qsizetype i = from;
  while (i < to) {
    // ASCII, the bulk of device data, in runs.
    const auto run = static_cast<qsizetype>(
        AsciiPrefix(std::u16string_view(chars + i, static_cast<std::size_t>(to - i))));
    bytes += static_cast<std::size_t>(run);
    i += run;
    if (i < to) {
      bytes += BytesAt(text, i);
      ++i;
    }
  }
  return bytes;
}

}  // namespace

void TNarrowIndex::Update(QStringView text, qsizetype from, qsizetype oldSize) {
  // The character before `from` may have been the high half of a pair that is now
  // complete or broken, so the count restarts one position earlier.
  qsizetype i = std::clamp<qsizetype>(from - 1, 0, text.size());
  std::size_t bytes = 0;
  if (from >= oldSize && i < oldSize) {
    // Appended: carry on from the old end, taking back what its last character counted.
    bytes = size_ - BytesAt(text.left(oldSize), i);
  } else {
    const size_t block = static_cast<size_t>(i / kBlock);
    marks_.resize(std::min(marks_.size(), block + 1));
    i = static_cast<qsizetype>(block) * kBlock;
    bytes = marks_[block];
  }
  while (i < text.size()) {
    if (i % kBlock == 0 && i / kBlock >= static_cast<qsizetype>(marks_.size())) {
      marks_.push_back(bytes);
    }
    const qsizetype blockEnd = std::min(text.size(), (i / kBlock + 1) * kBlock);
    bytes += BytesOf(text, i, blockEnd);
    i = blockEnd;
  }
  size_ = bytes;
}

std::size_t TNarrowIndex::NarrowOffset(QStringView text, qsizetype pos) const {
  pos = std::clamp<qsizetype>(pos, 0, text.size());
  if (pos == text.size()) {
    return size_;
  }
  const qsizetype block = pos / kBlock;
  return marks_[static_cast<size_t>(block)] + BytesOf(text, block * kBlock, pos);
}

qsizetype TNarrowIndex::Position(QStringView text, std::size_t narrow) const {
  if (narrow >= size_) {
    return text.size();
  }
  auto after = std::upper_bound(marks_.begin(), marks_.end(), narrow);
  const qsizetype block = (after - marks_.begin()) - 1;
  std::size_t bytes = marks_[static_cast<size_t>(block)];
  qsizetype i = block * kBlock;
  for (; i < text.size(); ++i) {
    const std::size_t next = bytes + BytesAt(text, i);
    if (next > narrow) {
      break;
    }
    bytes = next;
  }
  // Never stop between the halves of a pair.
  if (i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
    --i;
  }
  return i;
}
