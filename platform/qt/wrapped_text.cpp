#include "qt/wrapped_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qreal kFixedUnits = 64;
// Beyond this a sum in 1/64 pixels might no longer be exact in a qreal.
constexpr qreal kFixedRange = 0x1p40;

bool IsPrintableAscii(char16_t u) {
  return u > u' ' && u < 128;
}

// Whether a length in 1/64 pixels is a whole number that sums stay exact with.
bool OnGrid(qreal units) {
  return units >= 0 && units < kFixedRange &&
         static_cast<qreal>(static_cast<std::int64_t>(units)) == units;
}

}  // namespace

TWrappedText::TWrappedText(const ICharWidths& widths) : widths_(widths) {
  ReadAsciiWidths();
  lines_.push_back(TLine{});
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

void TWrappedText::Replace(qsizetype pos, qsizetype removed, QStringView inserted) {
  const qsizetype oldSize = text_.size();
  pos = std::clamp<qsizetype>(pos, 0, oldSize);
  removed = std::clamp<qsizetype>(removed, 0, oldSize - pos);
  if (removed == 0 && inserted.isEmpty()) {
    return;
  }
  if (pos == oldSize && removed == 0) {
    AppendFilled(inserted.size(), [&](char16_t* out) {
      std::copy(inserted.utf16(), inserted.utf16() + inserted.size(), out);
    });
    return;
  }
  text_.replace(pos, removed, inserted.data(), inserted.size());
  const qsizetype delta = inserted.size() - removed;
  if (pos == 0 && removed == oldSize) {
    widest_ = 0;
  }

  // A line ends where a character overflowed it, and that character lies on the next line
  // or, when the next line was broken right before it too, at the start of the line after.
  // So an edit changes at most the line before the one it is in, or two lines back when it
  // is at a line's start.
  size_t first = static_cast<size_t>(LineOf(pos));
  const size_t back = pos == lines_[first].Start ? 2 : 1;
  first = first > back ? first - back : 0;
  const qsizetype start = lines_[first].Start;
  WrapFrom(TScan{start, start, 0, -1}, first, pos + removed, delta);
}

void TWrappedText::Appended(qsizetype oldSize) {
  if (oldSize == 0) {
    widest_ = 0;
  }
  lines_.pop_back();
  WrapToEnd(tail_);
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
  lines_.clear();
  widest_ = 0;
  WrapToEnd(TScan{});
}

QStringView TWrappedText::LineText(qsizetype index) const {
  const TLine& line = Line(index);
  return QStringView(text_).mid(line.Start, line.Length);
}

qsizetype TWrappedText::LineEnd(qsizetype index) const {
  return index + 1 < LineCount() ? Line(index + 1).Start : text_.size();
}

qsizetype TWrappedText::LineOf(qsizetype pos) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), pos,
                                [](qsizetype p, const TLine& line) { return p < line.Start; });
  return std::max<qsizetype>(0, (after - lines_.begin()) - 1);
}

TWrappedText::TNext TWrappedText::WrapLine(TScan& scan) const {
  const qsizetype size = text_.size();
  const bool wrap = wrapWidth_ > 0;
  const qsizetype start = scan.Start;
  qsizetype i = scan.At;
  qreal x = scan.X;
  qsizetype lastBreak = scan.LastBreak;
  const QChar* chars = text_.constData();
  while (i < size) {
    const QChar c = chars[i];
    const char16_t u = c.unicode();
    if (fixedExact_ && (IsPrintableAscii(u) || u == u' ')) {
      const TRun run = TakeAsciiRun(start, i, x, lastBreak);
      if (run == TRun::Full) {
        const qsizetype end = lastBreak > start ? lastBreak : i;
        return {{start, end - start}, end, false, wrapWidth_};
      }
      if (run == TRun::Ended) {
        continue;
      }
    }
    if (IsPrintableAscii(u)) {
      // Printable ASCII: no break, no blank, no pair.
      const qreal advance = ascii_[u];
      if (wrap && x + advance > wrapWidth_ && i > start) {
        const qsizetype end = lastBreak > start ? lastBreak : i;
        return {{start, end - start}, end, false, wrapWidth_};
      }
      x += advance;
      ++i;
      continue;
    }
    if (c == u'\n') {
      // A "\r" right before the "\n" belongs to the break.
      const qsizetype end = i > start && text_[i - 1] == u'\r' ? i - 1 : i;
      return {{start, end - start}, i + 1, false, x};
    }
    qsizetype units = 1;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && i + 1 < size && text_[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, text_[i + 1]);
      units = 2;
    }
    // Blanks hang past the edge; the line may end after them.
    if (c == u'\t') {
      const qreal stop = widths_.TabStop();
      x = (std::floor(x / stop) + 1) * stop;
      lastBreak = ++i;
      continue;
    }
    if (c == u' ') {
      x += widths_.Advance(U' ');
      lastBreak = ++i;
      continue;
    }
    // A lone "\r" is drawn as nothing.
    const qreal advance = c == u'\r' ? 0 : widths_.Advance(code);
    if (wrap && x + advance > wrapWidth_ && i > start) {
      const qsizetype end = lastBreak > start ? lastBreak : i;
      return {{start, end - start}, end, false, wrapWidth_};
    }
    x += advance;
    i += units;
  }
  scan.At = size;
  scan.X = x;
  scan.LastBreak = lastBreak;
  return {{start, size - start}, size, true, x};
}

TWrappedText::TRun TWrappedText::TakeAsciiRun(qsizetype start, qsizetype& i, qreal& x,
                                              qsizetype& lastBreak) const {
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
  const char16_t* chars = reinterpret_cast<const char16_t*>(text_.constData());
  const qsizetype size = text_.size();
  auto fixed = static_cast<std::int64_t>(units);
  qsizetype at = i;
  qsizetype breakAt = lastBreak;
  TRun run = TRun::Ended;
  while (at < size) {
    // Four at a time while all four are printable and fit.
    for (; at + 4 <= size; at += 4) {
      const char16_t a = chars[at], b = chars[at + 1], c = chars[at + 2], d = chars[at + 3];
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
    if (at >= size) {
      break;
    }
    const char16_t u = chars[at];
    // A blank hangs past the edge; the line may end after it.
    if (u == u' ') {
      fixed += advances[u' '];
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
    const TNext next = WrapLine(scan);
    AppendGrowing(lines_, 1, [&] { lines_.push_back(next.Line); });
    widest_ = std::max(widest_, next.Width);
    if (next.Last) {
      tail_ = scan;
      return;
    }
    scan = TScan{next.NextStart, next.NextStart, 0, -1};
  }
}

void TWrappedText::WrapFrom(TScan scan, size_t firstOld, qsizetype syncFrom, qsizetype delta) {
  std::vector<TLine> fresh;
  size_t old = firstOld;
  for (;;) {
    const TNext next = WrapLine(scan);
    fresh.push_back(next.Line);
    widest_ = std::max(widest_, next.Width);
    if (next.Last) {
      tail_ = scan;
      lines_.resize(firstOld);
      lines_.insert(lines_.end(), fresh.begin(), fresh.end());
      return;
    }
    const qsizetype start = next.NextStart;
    while (old < lines_.size() &&
           (lines_[old].Start < syncFrom || lines_[old].Start + delta < start)) {
      ++old;
    }
    if (old < lines_.size() && lines_[old].Start + delta == start) {
      for (size_t k = old; k < lines_.size(); ++k) {
        lines_[k].Start += delta;
      }
      tail_.Start += delta;
      tail_.At += delta;
      if (tail_.LastBreak >= 0) {
        tail_.LastBreak += delta;
      }
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(firstOld),
                   lines_.begin() + static_cast<std::ptrdiff_t>(old));
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(firstOld), fresh.begin(),
                    fresh.end());
      return;
    }
    scan = TScan{start, start, 0, -1};
  }
}
