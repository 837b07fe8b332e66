// A memo's text and its lines as drawn: broken at "\n" (a "\r" right before it belongs to
// the break; a lone one is drawn as nothing) and wrapped to a width at blanks, or inside a
// word that is wider than a line. The text itself never gets a break of its own; the lines
// are only offsets into it.
//
// A change re-wraps from the line before it only until the new line starts meet the old
// ones again, so appending touches the last line and what is added, whatever the length of
// the text. Wrapping is greedy and a line depends only on the text from its own start, which
// is what makes stopping at the first matching line start exact.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

#include "vcl/big_buffers.h"

// The advance of each character in the font the text is drawn with.
class ICharWidths {
 public:
  virtual qreal Advance(char32_t c) const = 0;
  // Distance between tab stops.
  virtual qreal TabStop() const = 0;

 protected:
  ~ICharWidths() = default;
};

class TWrappedText {
 public:
  struct TLine {
    qsizetype Start = 0;
    // Characters shown, without the line break that ends the line.
    qsizetype Length = 0;
  };

  explicit TWrappedText(const ICharWidths& widths);

  const QString& Text() const { return text_; }
  qsizetype Size() const { return text_.size(); }

  // Replaces `removed` characters at `pos` with `inserted`; pos and removed are clamped.
  void Replace(qsizetype pos, qsizetype removed, QStringView inserted);
  void Append(QStringView inserted) { Replace(text_.size(), 0, inserted); }
  // Appends `count` characters that `fill` writes in place (given where the first goes), as
  // a conversion does without a string of its own in between.
  template <class Fill>
  void AppendFilled(qsizetype count, Fill fill) {
    if (count <= 0) {
      return;
    }
    const qsizetype oldSize = text_.size();
    AppendGrowing(text_, static_cast<std::size_t>(count), [&] {
      text_.resize(oldSize + count);
      fill(reinterpret_cast<char16_t*>(text_.data()) + oldSize);
    });
    Appended(oldSize);
  }
  void SetText(QStringView text) { Replace(0, text_.size(), text); }

  // 0 or less: lines break only at line breaks.
  void SetWrapWidth(qreal width);
  qreal WrapWidth() const { return wrapWidth_; }
  // Wraps everything again, for a new font: the widths are read again from here on.
  void Rewrap();

  // There is always at least one line; the last one ends at the end of the text.
  qsizetype LineCount() const { return static_cast<qsizetype>(lines_.size()); }
  // The widest line measured since the text was last set or wrapped as a whole; lines that
  // got narrower by an edit may still count.
  qreal Widest() const { return widest_; }
  const TLine& Line(qsizetype index) const { return lines_[static_cast<size_t>(index)]; }
  QStringView LineText(qsizetype index) const;
  // Where the line after `index` starts (the text's size for the last line).
  qsizetype LineEnd(qsizetype index) const;
  // The line that shows the caret at `pos`: a position at a wrap point belongs to the line
  // it starts.
  qsizetype LineOf(qsizetype pos) const;

 private:
  // Where wrapping of one line stands: its start, how far it has got, the pen position
  // there, and the last place after a blank where it may break.
  struct TScan {
    qsizetype Start = 0;
    qsizetype At = 0;
    qreal X = 0;
    qsizetype LastBreak = -1;
  };
  struct TNext {
    TLine Line;
    qsizetype NextStart = 0;
    bool Last = false;
    qreal Width = 0;
  };

  // Wraps what was appended after the first oldSize characters.
  void Appended(qsizetype oldSize);
  // Reads the advances of the printable ASCII characters again.
  void ReadAsciiWidths();
  // Wraps the line that scan stands in; for the last line, leaves scan at the text's end.
  TNext WrapLine(TScan& scan) const;
  enum class TRun { OffGrid, Ended, Full };
  // Takes printable ASCII and blanks from `i` on in fixed point, as far as they go, unless
  // x is off its grid; Full when the line is full before the character at `i`.
  TRun TakeAsciiRun(qsizetype start, qsizetype& i, qreal& x, qsizetype& lastBreak) const;
  // Wraps from scan to the end, for lines that follow the last one kept.
  void WrapToEnd(TScan scan);
  // Re-wraps from scan, dropping old lines from `firstOld` on, until a new line starts where
  // an old line, shifted by delta, started at or after `syncFrom`.
  void WrapFrom(TScan scan, size_t firstOld, qsizetype syncFrom, qsizetype delta);

  const ICharWidths& widths_;
  // The advances of the printable ASCII characters, the bulk of device data, read once.
  std::array<qreal, 128> ascii_{};
  // The same in 1/64 pixels, when every one of them is such a multiple (as the advances of
  // fonts are): sums of those are exact in qreal as well, so adding in integers gives the
  // same breaks, without the chain of dependent floating-point additions that bounded the
  // wrapping of long device data.
  std::array<std::int32_t, 128> asciiFixed_{};
  bool fixedExact_ = false;
  // The wrap width in 1/64 pixels, rounded down: an integer sum exceeds the width exactly
  // when it exceeds this.
  std::int64_t fixedWidth_ = 0;
  QString text_;
  std::vector<TLine> lines_;
  qreal wrapWidth_ = 0;
  qreal widest_ = 0;
  // The state at the end of the last line, so that appending carries on from there.
  TScan tail_;
};
