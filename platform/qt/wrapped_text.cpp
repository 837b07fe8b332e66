#include "qt/wrapped_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "com/text.h"
#include "vcl/big_buffers.h"

namespace {

constexpr qreal kFixedUnits = 64;
// Beyond this a sum in 1/64 pixels might no longer be exact in a qreal.
constexpr qreal kFixedRange = 0x1p40;

bool IsPrintableAscii(unsigned char u) {
  return u > ' ' && u < 128;
}

// Whether a length in 1/64 pixels is a whole number that sums stay exact with.
bool OnGrid(qreal units) {
  return units >= 0 && units < kFixedRange &&
         static_cast<qreal>(static_cast<std::int64_t>(units)) == units;
}

}  // namespace

TWrappedText::TWrappedText(const ICharWidths& widths) : widths_(widths) {
  ReadAsciiWidths();
  starts_.PushBack(0);
}

void TWrappedText::ReadAsciiWidths() {
  fixedExact_ = true;
  for (char32_t c = 0; c < ascii_.size(); ++c) {
    ascii_[c] = widths_.Advance(c);
    // Only the blank and the characters from '!' on are summed in fixed point.
    if (c < U' ') {
      continue;
    }
    const qreal units = ascii_[c] * kFixedUnits;
    fixedExact_ = fixedExact_ && OnGrid(units);
    asciiFixed_[c] = fixedExact_ ? static_cast<std::int32_t>(units) : 0;
  }
  const qreal width = std::floor(wrapWidth_ * kFixedUnits);
  fixedExact_ = fixedExact_ && width < kFixedRange;
  fixedWidth_ = fixedExact_ ? static_cast<std::int64_t>(width) : 0;
}

void TWrappedText::Attach(const std::string& text) {
  text_ = &text;
  std::string().swap(own_);
}

void TWrappedText::Detach() {
  if (Attached()) {
    own_ = *text_;
    text_ = &own_;
  }
}

void TWrappedText::Replace(qsizetype pos, qsizetype removed, std::string_view inserted) {
  const qsizetype oldSize = Size();
  pos = std::clamp<qsizetype>(pos, 0, oldSize);
  removed = std::clamp<qsizetype>(removed, 0, oldSize - pos);
  if (removed == 0 && inserted.empty()) {
    return;
  }
  if (pos == oldSize) {
    AppendGrowing(own_, inserted.size(), [&] { own_.append(inserted); });
    Appended(oldSize);
    return;
  }
  own_.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(removed), inserted);
  Changed(pos, removed, static_cast<qsizetype>(inserted.size()));
}

void TWrappedText::Appended(qsizetype oldSize) {
  if (oldSize == 0) {
    widest_ = 0;
  }
  starts_.Truncate(starts_.Size() - 1);
  WrapToEnd(tail_);
}

void TWrappedText::Changed(qsizetype pos, qsizetype removed, qsizetype inserted) {
  if (removed == 0 && inserted == 0) {
    return;
  }
  const qsizetype delta = inserted - removed;
  const qsizetype oldSize = Size() - delta;
  if (pos == 0 && removed == oldSize) {
    Rewrap();
    return;
  }
  // A line ends where a character overflowed it, and that character lies on the next line
  // or, when the next line was broken right before it too, at the start of the line after.
  // So an edit changes at most the line before the one it is in, or two lines back when it
  // is at a line's start; and the three bytes before it may now read as another character.
  const qsizetype from = std::max<qsizetype>(0, pos - 3);
  qsizetype first = LineOf(from);
  const qsizetype back =
      from == static_cast<qsizetype>(starts_[static_cast<std::size_t>(first)]) ? 2 : 1;
  first = first > back ? first - back : 0;
  const qsizetype start = static_cast<qsizetype>(starts_[static_cast<std::size_t>(first)]);
  WrapFrom(TScan{start, start, 0, -1}, first, pos + removed, delta);
}

void TWrappedText::SetWrapWidth(qreal width) {
  if (width == wrapWidth_) {
    return;
  }
  wrapWidth_ = width;
  Rewrap();
}

void TWrappedText::Rewrap() {
  ReadAsciiWidths();
  starts_.Clear();
  widest_ = 0;
  WrapToEnd(TScan{});
}

TWrappedText::TLine TWrappedText::Line(qsizetype index) const {
  const auto start = static_cast<qsizetype>(starts_[static_cast<std::size_t>(index)]);
  if (index + 1 >= LineCount()) {
    return {start, Size() - start};
  }
  const std::string_view text = Text();
  qsizetype end = static_cast<qsizetype>(starts_[static_cast<std::size_t>(index) + 1]);
  // A line that does not end where wrapping broke it ends in a break, without it shown.
  if (text[static_cast<std::size_t>(end - 1)] == '\n') {
    --end;
    if (end > start && text[static_cast<std::size_t>(end - 1)] == '\r') {
      --end;
    }
  }
  return {start, end - start};
}

std::string_view TWrappedText::LineText(qsizetype index) const {
  const TLine line = Line(index);
  return Text().substr(static_cast<std::size_t>(line.Start), static_cast<std::size_t>(line.Length));
}

qsizetype TWrappedText::LineEnd(qsizetype index) const {
  return index + 1 < LineCount()
             ? static_cast<qsizetype>(starts_[static_cast<std::size_t>(index) + 1])
             : Size();
}

qsizetype TWrappedText::LineOf(qsizetype pos) const {
  return static_cast<qsizetype>(
      starts_.IndexOf(static_cast<std::uint64_t>(std::max<qsizetype>(0, pos))));
}

TWrappedText::TNext TWrappedText::WrapLine(TScan& scan) const {
  const std::string_view text = Text();
  const qsizetype size = Size();
  // A character that more bytes may still complete waits for them.
  const qsizetype end = size - static_cast<qsizetype>(NarrowOpenTail(text));
  const bool wrap = wrapWidth_ > 0;
  const qsizetype start = scan.Start;
  qsizetype i = scan.At;
  qreal x = scan.X;
  qsizetype lastBreak = scan.LastBreak;
  auto full = [&](qsizetype at) {
    return TNext{lastBreak > start ? lastBreak : at, false, wrapWidth_};
  };
  while (i < end) {
    const auto u = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (fixedExact_ && (IsPrintableAscii(u) || u == ' ')) {
      const TRun run = TakeAsciiRun(start, end, i, x, lastBreak);
      if (run == TRun::Full) {
        return full(i);
      }
      if (run == TRun::Ended) {
        continue;
      }
    }
    if (IsPrintableAscii(u)) {
      // Printable ASCII: no break, no blank, one byte.
      const qreal advance = ascii_[u];
      if (wrap && x + advance > wrapWidth_ && i > start) {
        return full(i);
      }
      x += advance;
      ++i;
      continue;
    }
    if (u == '\n') {
      return {i + 1, false, x};
    }
    // Blanks hang past the edge; the line may end after them.
    if (u == '\t') {
      const qreal stop = widths_.TabStop();
      x = (std::floor(x / stop) + 1) * stop;
      lastBreak = ++i;
      continue;
    }
    if (u == ' ') {
      x += widths_.Advance(U' ');
      lastBreak = ++i;
      continue;
    }
    std::size_t taken = 1;
    const char32_t code = NarrowCharAt(text, static_cast<std::size_t>(i), &taken);
    // A lone "\r" is drawn as nothing.
    const qreal advance = u == '\r' ? 0 : widths_.Advance(code);
    if (wrap && x + advance > wrapWidth_ && i > start) {
      return full(i);
    }
    x += advance;
    i += static_cast<qsizetype>(taken);
  }
  scan.At = i;
  scan.X = x;
  scan.LastBreak = lastBreak;
  return {size, true, x};
}

TWrappedText::TRun TWrappedText::TakeAsciiRun(qsizetype start, qsizetype end, qsizetype& i,
                                              qreal& x, qsizetype& lastBreak) const {
  const qreal units = x * kFixedUnits;
  // A tab stop or another character's advance may leave the pen off the grid.
  if (!OnGrid(units)) {
    return TRun::OffGrid;
  }
  // Locals only in the loops: stores through a reference or `this` would chain the
  // iterations.
  const std::int32_t* advances = asciiFixed_.data();
  const std::int64_t limit =
      wrapWidth_ > 0 ? fixedWidth_ : std::numeric_limits<std::int64_t>::max();
  const auto* chars = reinterpret_cast<const unsigned char*>(text_->data());
  auto fixed = static_cast<std::int64_t>(units);
  qsizetype at = i;
  qsizetype breakAt = lastBreak;
  TRun run = TRun::Ended;
  while (at < end) {
    // Four at a time while all four are printable and fit.
    for (; at + 4 <= end; at += 4) {
      const unsigned char a = chars[at], b = chars[at + 1], c = chars[at + 2], d = chars[at + 3];
      if (!(IsPrintableAscii(a) & IsPrintableAscii(b) & IsPrintableAscii(c) &
            IsPrintableAscii(d))) {
        break;
      }
      const std::int64_t next = fixed + advances[a] + advances[b] + advances[c] + advances[d];
      if (next > limit) {
        break;
      }
      fixed = next;
    }
    if (at >= end) {
      break;
    }
    const unsigned char u = chars[at];
    // A blank hangs past the edge; the line may end after it.
    if (u == ' ') {
      fixed += advances[' '];
      breakAt = ++at;
      continue;
    }
    if (!IsPrintableAscii(u)) {
      break;
    }
    const std::int64_t next = fixed + advances[u];
    if (next > limit && at > start) {
      run = TRun::Full;
      break;
    }
    fixed = next;
    ++at;
  }
  i = at;
  lastBreak = breakAt;
  x = static_cast<qreal>(fixed) / kFixedUnits;
  return run;
}

void TWrappedText::WrapToEnd(TScan scan) {
  for (;;) {
    const qsizetype start = scan.Start;
    const TNext next = WrapLine(scan);
    starts_.PushBack(static_cast<std::uint64_t>(start));
    widest_ = std::max(widest_, next.Width);
    if (next.Last) {
      tail_ = scan;
      return;
    }
    scan = TScan{next.NextStart, next.NextStart, 0, -1};
  }
}

void TWrappedText::WrapFrom(TScan scan, qsizetype firstOld, qsizetype syncFrom, qsizetype delta) {
  std::vector<std::uint64_t> fresh;
  auto old = static_cast<std::size_t>(firstOld);
  const std::size_t count = starts_.Size();
  for (;;) {
    fresh.push_back(static_cast<std::uint64_t>(scan.Start));
    const TNext next = WrapLine(scan);
    widest_ = std::max(widest_, next.Width);
    if (next.Last) {
      tail_ = scan;
      starts_.ReplaceFrom(static_cast<std::size_t>(firstOld), fresh);
      return;
    }
    const qsizetype start = next.NextStart;
    auto oldStart = [&] { return static_cast<qsizetype>(starts_[old]); };
    while (old < count && (oldStart() < syncFrom || oldStart() + delta < start)) {
      ++old;
    }
    if (old < count && oldStart() + delta == start) {
      const std::vector<std::uint64_t> kept = starts_.From(old, delta);
      fresh.insert(fresh.end(), kept.begin(), kept.end());
      tail_.Start += delta;
      tail_.At += delta;
      if (tail_.LastBreak >= 0) {
        tail_.LastBreak += delta;
      }
      starts_.ReplaceFrom(static_cast<std::size_t>(firstOld), fresh);
      return;
    }
    scan = TScan{start, start, 0, -1};
  }
}
