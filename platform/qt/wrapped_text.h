// A memo's text and its lines as drawn: broken at "\n" (a "\r" right before it belongs to
// the break; a lone one is drawn as nothing) and wrapped to a width at blanks, or inside a
// word that is wider than a line. The text is vcl's 8-bit text, read where it is (or held
// here when no one else holds it), and never gets a break of its own: the lines are only
// the byte offsets where they start, two bytes a line (TOffsets).
//
// A change re-wraps from the line before it only until the new line starts meet the old
// ones again, so appending touches the last line and what is added, whatever the length of
// the text. Wrapping is greedy and a line depends only on the text from its own start, which
// is what makes stopping at the first matching line start exact.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/offsets.h"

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
  // Positions are byte offsets into the text.
  struct TLine {
    qsizetype Start = 0;
    // Bytes shown, without the line break that ends the line.
    qsizetype Length = 0;
  };

  explicit TWrappedText(const ICharWidths& widths);
  TWrappedText(const TWrappedText&) = delete;
  TWrappedText& operator=(const TWrappedText&) = delete;

  std::string_view Text() const { return *text_; }
  qsizetype Size() const { return static_cast<qsizetype>(text_->size()); }

  // Reads the text from `text` (which outlives this, or until the next Attach or Detach)
  // instead of holding it; what it holds now is what this held, so the lines stay.
  void Attach(const std::string& text);
  // Holds a copy of the attached text from now on.
  void Detach();
  bool Attached() const { return text_ != &own_; }

  // Edits of the text held here: replaces `removed` bytes at `pos` with `inserted` (pos and
  // removed are clamped).
  void Replace(qsizetype pos, qsizetype removed, std::string_view inserted);
  void Append(std::string_view inserted) { Replace(Size(), 0, inserted); }
  void SetText(std::string_view text) { Replace(0, Size(), text); }

  // What changed in the attached text (or in the held one, by Replace): bytes from oldSize
  // on were appended; or `removed` bytes at pos became `inserted` bytes.
  void Appended(qsizetype oldSize);
  void Changed(qsizetype pos, qsizetype removed, qsizetype inserted);

  // 0 or less: lines break only at line breaks.
  void SetWrapWidth(qreal width);
  qreal WrapWidth() const { return wrapWidth_; }
  // Wraps everything again, for a new font or a text replaced as a whole.
  void Rewrap();

  // There is always at least one line; the last one ends at the end of the text.
  qsizetype LineCount() const { return static_cast<qsizetype>(starts_.Size()); }
  // The widest line measured since the text was last set or wrapped as a whole; lines that
  // got narrower by an edit may still count.
  qreal Widest() const { return widest_; }
  TLine Line(qsizetype index) const;
  std::string_view LineText(qsizetype index) const;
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
    qsizetype NextStart = 0;
    bool Last = false;
    qreal Width = 0;
  };

  // Reads the advances of the printable ASCII characters again.
  void ReadAsciiWidths();
  // Wraps the line that scan stands in; for the last line, leaves scan at the text's end
  // (before a character that more bytes may still complete).
  TNext WrapLine(TScan& scan) const;
  enum class TRun { OffGrid, Ended, Full };
  // Takes printable ASCII and blanks from `i` on in fixed point, as far as they go, unless
  // x is off its grid; Full when the line is full before the character at `i`.
  TRun TakeAsciiRun(qsizetype start, qsizetype end, qsizetype& i, qreal& x,
                    qsizetype& lastBreak) const;
  // Wraps from scan to the end, for lines that follow the last one kept.
  void WrapToEnd(TScan scan);
  // Re-wraps from scan, dropping old lines from `firstOld` on, until a new line starts where
  // an old line, shifted by delta, started at or after `syncFrom`.
  void WrapFrom(TScan scan, qsizetype firstOld, qsizetype syncFrom, qsizetype delta);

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
  std::string own_;
  const std::string* text_ = &own_;
  TOffsets starts_;
  qreal wrapWidth_ = 0;
  qreal widest_ = 0;
  // The state at the end of the last line, so that appending carries on from there.
  TScan tail_;
};
