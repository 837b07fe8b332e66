/*
 * Shows and edits 8-bit text that text_ breaks into lines, either its own or a string attached
 * from an owner; an edit made here detaches it first. Caret, anchor and lines are kept in bytes,
 * and positions_ converts to and from the positions callers use. Changes mostly just note what is
 * due (ranges, caret, blink, repaint) and schedule Settle, which does it once for a burst.
 * Whatever reads the scroll position settles first, and whatever reads the selection first applies
 * one still waiting.
 */
#include "qt/memo_view.h"

#include <cstdlib>

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "com/text.h"
#include "qt/accessible_factory.h"
#include "qt/qt_text.h"
#include "qt/steady_scroll_bar.h"

namespace {

// Room between the frame and the text, as edit controls leave it.
constexpr int kMarginX = 2;
constexpr int kMarginTop = 1;

int ToInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX));
}

}  // namespace

TMemoView::TMemoView(QWidget* parent)
    : QAbstractScrollArea(parent),
      widths_(font()),
      text_(widths_),
      fonts_(font()),
      lineHeight_(std::max(1, fontMetrics().lineSpacing())) {
  InstallAccessibleFactory();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBar(new TSteadyScrollBar(Qt::Vertical, this));
  // With the bar always there, the width to wrap to does not depend on the number of lines; a bar
  // that came and went would rewrap the text each time.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // The wrap width comes before the scroll bars, whose range counts wrapped lines.
  text_.SetWrapWidth(WrapWidthForViewport());
  UpdateScrollBars();
}

TMemoView::~TMemoView() = default;

QString TMemoView::Text() const {
  return ToQt(NarrowText());
}

qsizetype TMemoView::Length() const {
  return static_cast<qsizetype>(positions_.Size(NarrowText()));
}

qsizetype TMemoView::PositionOf(std::size_t byte) const {
  return static_cast<qsizetype>(positions_.PositionOf(NarrowText(), byte));
}

std::size_t TMemoView::NarrowOffset(qsizetype pos) const {
  return positions_.ByteOf(NarrowText(), static_cast<std::size_t>(std::max<qsizetype>(0, pos)));
}

std::size_t TMemoView::NarrowSelectionStart() const {
  TakeSelection();
  return static_cast<std::size_t>(std::min(anchor_, caret_));
}

std::size_t TMemoView::NarrowSelectionLength() const {
  TakeSelection();
  return static_cast<std::size_t>(std::abs(caret_ - anchor_));
}

qsizetype TMemoView::CaretPosition() const {
  TakeSelection();
  return PositionOf(static_cast<std::size_t>(caret_));
}

// Both ends are converted and then subtracted, as bytes and positions differ: 6 bytes whose ends
// are at positions 2 and 5 give a length of 3.
qsizetype TMemoView::SelectionLength() const {
  const std::size_t start = NarrowSelectionStart();
  return PositionOf(start + NarrowSelectionLength()) - PositionOf(start);
}

void TMemoView::SetText(QStringView text) {
  SetNarrowText(FromQt(text));
}

void TMemoView::SetNarrowText(std::string_view text) {
  QString before;
  // The old text is converted only when assistive technology listens, since that costs a copy of
  // the whole text.
  if (QAccessible::isActive()) {
    before = Text();
  }
  text_.SetText(text);
  Replaced(before);
}

// The owner calls this before it changes the attached string and TextReplaced after. The old text
// is gone by then, so it is kept here for the accessibility event.
void TMemoView::TextChanging() {
  if (Attached() && QAccessible::isActive()) {
    replacedText_ = Text();
  }
}

void TMemoView::TextReplaced() {
  // The string has changed under text_, so its line breaks are worked out anew before anything
  // asks for a line.
  text_.Rewrap();
  Replaced(std::exchange(replacedText_, QString()));
}

// Starts the view over after the whole text changed; `before` is used only for the accessibility
// event. positions_ is told first, as later conversions rely on it, and a selection still waiting
// is dropped because its offsets belong to the old text.
void TMemoView::Replaced(const QString& before) {
  positions_.Changed(0);
  // New text puts the caret at the start until a selection is set after it.
  selectionWaiting_ = false;
  anchor_ = caret_ = 0;
  goalX_ = -1;
  rangesStale_ = true;
  RepaintLater(0);
  // Zero lies within the old range and the new one, so the bars can be set before Settle refreshes
  // the ranges.
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent update(this, 0, before, Text());
    QAccessible::updateAccessibility(&update);
    QAccessibleTextCursorEvent cursor(this, 0);
    QAccessible::updateAccessibility(&cursor);
  }
}

void TMemoView::AppendText(QStringView text) {
  AppendNarrow(FromQt(text));
}

void TMemoView::AppendNarrow(std::string_view text) {
  if (text.empty()) {
    return;
  }
  const qsizetype at = Size();
  // An attached string belongs to its owner and is not written to from here.
  if (Attached()) {
    text_.Detach();
  }
  text_.Append(text);
  AppendedAfter(at);
}

void TMemoView::Attach(const std::string& text) {
  attachedTo_ = &text;
  // Text equal to what is shown is attached without a reset, so caret, selection and scroll
  // position stay. Different text goes through TextReplaced, which puts them back to the start.
  if (text != NarrowText()) {
    text_.Attach(text);
    TextReplaced();
    return;
  }
  text_.Attach(text);
}

bool TMemoView::IsAttachedText(std::string_view text) const {
  // Compares the address and size, not the characters, so the answer costs the same for a long
  // text; an equal copy elsewhere gives false.
  return Attached() && text.data() == NarrowText().data() && text.size() == NarrowText().size();
}

// Called after the owner added to the attached string, with the size it had before. A size that is
// not below the present one means nothing was added.
void TMemoView::TextAppended(std::size_t oldSize) {
  const auto at = static_cast<qsizetype>(oldSize);
  if (at >= Size()) {
    return;
  }
  text_.Appended(at);
  AppendedAfter(at);
}

void TMemoView::Reattach() {
  // The attached text is what the user made of it, once its owner has taken the edit.
  if (attachedTo_ != nullptr && !Attached() && *attachedTo_ == NarrowText()) {
    text_.Attach(*attachedTo_);
  }
}

void TMemoView::AppendedAfter(qsizetype at) {
  Edited(at);
  if (QAccessible::isActive()) {
    // The first new byte may complete a character whose lead byte ended the old text. With a lead
    // byte at 9 and new text from 10, the insertion is reported from 9, so that the character is
    // converted whole.
    const std::size_t from = CharStart(at);
    QAccessibleTextInsertEvent insert(this, ToInt(PositionOf(from)),
                                      ToQt(NarrowText().substr(from)));
    QAccessible::updateAccessibility(&insert);
  }
}

void TMemoView::Edit(qsizetype pos, qsizetype removed, std::string_view inserted) {
  text_.Detach();
  text_.Replace(pos, removed, inserted);
  Edited(pos);
}

// Brings the view's state in line with text changed from pos on. A shorter text can leave the
// caret past the end or within a character: at 15 in a text cut to 12 bytes it goes to 12.
void TMemoView::Edited(qsizetype pos) {
  positions_.Changed(static_cast<std::size_t>(pos));
  anchor_ = CharStart(std::min(anchor_, Size()));
  caret_ = CharStart(std::min(caret_, Size()));
  rangesStale_ = true;
  RepaintLater(pos);
}

// The start of the character that holds pos, with pos first brought into the text. For a
// three-byte character at 5 to 7, pos 7 gives 5: the character read two bytes back takes 3, which
// reaches past pos. The end of the text is returned as it is.
qsizetype TMemoView::CharStart(qsizetype pos) const {
  const std::string_view text = NarrowText();
  pos = std::clamp<qsizetype>(pos, 0, Size());
  // A lead byte is never inside a character, so the character that holds pos, if it
  // starts before it, starts at one of the three bytes before.
  for (qsizetype back = 1; back <= 3 && back <= pos && pos < Size(); ++back) {
    std::size_t taken = 1;
    NarrowCharAt(text, static_cast<std::size_t>(pos - back), &taken);
    if (static_cast<qsizetype>(taken) > back) {
      return pos - back;
    }
  }
  return pos;
}

void TMemoView::RepaintLater(qsizetype from) {
  // A negative `from` asks for the whole viewport. Otherwise the lowest offset is kept, so changes
  // at 40, 25 and 60 leave 25.
  if (from < 0) {
    repaintWanted_ = true;
  } else {
    changedFrom_ = changedFrom_ < 0 ? from : std::min(changedFrom_, from);
  }
  settleLater_.Schedule();
}

void TMemoView::RestartBlinkLater() {
  blinkToRestart_ = true;
  settleLater_.Schedule();
}

void TMemoView::Settle() const {
  // A waiting selection comes first, because applying it can set several of the flags tested
  // below.
  TakeSelection();
  if (!rangesStale_ && !caretToShow_ && !repaintWanted_ && !blinkToRestart_ && changedFrom_ < 0) {
    return;
  }
  // Settling changes no content, only catches the view up with it.
  auto* self = const_cast<TMemoView*>(this);
  // Where the view stood before the changes; settling may move it, and then repaints by
  // itself.
  if (changedFrom_ >= 0) {
    const qsizetype firstVisible = verticalScrollBar()->value();
    const qsizetype line = text_.LineOf(changedFrom_);
    if (line <= firstVisible + VisibleLineCount() + 1) {
      // The lines from the first one changed down; a scroll that follows moves the area.
      const int top =
          ToInt(std::max<qsizetype>(0, kMarginTop + (line - firstVisible) * LineHeight()));
      self->RepaintBelow(top);
    }
    self->changedFrom_ = -1;
  }
  // The ranges come before the caret: a scroll bar holds its value within its range, so a line
  // just added could not be reached with the old one.
  if (rangesStale_) {
    self->UpdateScrollBars();
  }
  if (caretToShow_) {
    // Cleared before the call, because EnsureByteVisible settles again and would otherwise come
    // back here without end.
    self->caretToShow_ = false;
    self->EnsureByteVisible(caret_);
  }
  if (blinkToRestart_) {
    self->blinkToRestart_ = false;
    self->RestartBlink();
  }
  if (repaintWanted_) {
    self->repaintWanted_ = false;
    self->viewport()->update();
  }
}

void TMemoView::EnsureCaretVisible() {
  caretToShow_ = true;
  settleLater_.Schedule();
}

int TMemoView::HorizontalOffset() const {
  Settle();
  return horizontalScrollBar()->value();
}

void TMemoView::ReplaceSelection(QStringView inserted) {
  const auto start = static_cast<qsizetype>(NarrowSelectionStart());
  const auto length = static_cast<qsizetype>(NarrowSelectionLength());
  QString removed;
  int at = 0;
  // What is removed, and where, has to be read before Edit changes the text.
  if (QAccessible::isActive()) {
    at = ToInt(PositionOf(static_cast<std::size_t>(start)));
    removed = SelectedText();
  }
  const std::string narrow = FromQt(inserted);
  Edit(start, length, narrow);
  // Set after Edit, which only holds the old caret and anchor within the new text. Three bytes at
  // 4 replaced by two leave both at 6.
  anchor_ = caret_ = start + static_cast<qsizetype>(narrow.size());
  goalX_ = -1;
  if (QAccessible::isActive()) {
    if (length > 0) {
      QAccessibleTextRemoveEvent remove(this, at, removed);
      QAccessible::updateAccessibility(&remove);
    }
    if (!inserted.isEmpty()) {
      QAccessibleTextInsertEvent insert(this, at, inserted.toString());
      QAccessible::updateAccessibility(&insert);
    }
  }
  EnsureCaretVisible();
  RestartBlink();
  emit TextEdited();
  NotifyCaretMoved();
}

// start and length are positions, so the end is converted as a position of its own and not by
// adding bytes. A negative length puts the caret before the anchor. A selection still waiting is
// overruled.
void TMemoView::SetSelection(qsizetype start, qsizetype length) {
  const std::string_view text = NarrowText();
  auto byteOf = [&](qsizetype pos) {
    return static_cast<qsizetype>(
        positions_.ByteOf(text, static_cast<std::size_t>(std::max<qsizetype>(0, pos))));
  };
  selectionWaiting_ = false;
  Select(byteOf(start), byteOf(start + length));
}

// Only notes the selection, held within the present text. TakeSelection applies it when the
// selection is read or the view settles, so of several calls in a row the last one counts and the
// others cost no scrolling or events.
void TMemoView::SetNarrowSelection(std::size_t start, std::size_t length) {
  waitingAnchor_ = static_cast<qsizetype>(std::min(start, NarrowText().size()));
  waitingCaret_ = static_cast<qsizetype>(std::min(start + length, NarrowText().size()));
  selectionWaiting_ = true;
  settleLater_.Schedule();
}

void TMemoView::TakeSelection() const {
  if (selectionWaiting_) {
    // Applying a selection changes what is shown, not what is selected as far as anyone
    // outside knows.
    auto* self = const_cast<TMemoView*>(this);
    // Cleared before Select, whose accessibility events read the selection and so come back here.
    self->selectionWaiting_ = false;
    self->Select(waitingAnchor_, waitingCaret_);
  }
}

void TMemoView::Select(qsizetype anchor, qsizetype caret) {
  anchor = CharStart(anchor);
  caret = CharStart(caret);
  // An unchanged selection still scrolls the caret into view and restarts its blink, but repaints
  // nothing and sends no events.
  const bool changed = anchor != anchor_ || caret != caret_;
  // What the old and the new selection and caret cover, from the first of them down.
  const qsizetype touched = std::min({anchor, caret, anchor_, caret_});
  anchor_ = anchor;
  caret_ = caret;
  goalX_ = -1;
  EnsureCaretVisible();
  RestartBlinkLater();
  if (changed) {
    RepaintLater(touched);
    if (QAccessible::isActive()) {
      QAccessibleTextSelectionEvent selection(this, ToInt(SelectionStart()),
                                              ToInt(SelectionStart() + SelectionLength()));
      QAccessible::updateAccessibility(&selection);
      QAccessibleTextCursorEvent cursor(this, ToInt(CaretPosition()));
      QAccessible::updateAccessibility(&cursor);
    }
  }
}

void TMemoView::SelectAsUser(qsizetype start, qsizetype length) {
  // A selection set by the program may still be waiting. Applied first, it becomes part of the
  // state compared against and is not signalled as the user's doing.
  TakeSelection();
  const qsizetype anchor = anchor_;
  const qsizetype caret = caret_;
  SetSelection(start, length);
  if (anchor != anchor_ || caret != caret_) {
    emit SelectionEdited();
  }
}

QString TMemoView::SelectedText() const {
  TakeSelection();
  return ToQt(NarrowText().substr(NarrowSelectionStart(), NarrowSelectionLength()));
}

void TMemoView::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TMemoView::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) {
    return;
  }
  // Set before the width is worked out, as WrapWidthForViewport reads it.
  wordWrap_ = wrap;
  text_.SetWrapWidth(WrapWidthForViewport());
  UpdateScrollBars();
  EnsureCaretVisible();
  viewport()->update();
}

qsizetype TMemoView::FirstVisibleLine() const {
  Settle();
  return verticalScrollBar()->value();
}

// Whole lines only: a height of 100 with lines of 16 gives (100 - 1) / 16 = 6. At least 1, so a
// very low viewport still has a line to scroll by.
qsizetype TMemoView::VisibleLineCount() const {
  return std::max(1, (viewport()->height() - kMarginTop) / LineHeight());
}

int TMemoView::LineHeight() const {
  return lineHeight_;
}

// 0 turns wrapping off, so a wrapping memo gets at least 1 however narrow it is. A viewport of 300
// wraps at 296.
qreal TMemoView::WrapWidthForViewport() const {
  return wordWrap_ ? std::max(1, viewport()->width() - 2 * kMarginX) : 0;
}

qsizetype TMemoView::LineTop(qsizetype line) const {
  return kMarginTop + (line - FirstVisibleLine()) * LineHeight();
}

void TMemoView::UpdateScrollBars() {
  // Cleared first, so that code reading the scroll position while setRange moves the bar does not
  // settle again.
  rangesStale_ = false;
  QScrollBar* vertical = verticalScrollBar();
  const qsizetype visible = VisibleLineCount();
  vertical->setRange(0, ToInt(text_.LineCount() - visible));
  vertical->setPageStep(ToInt(visible));
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  if (wordWrap_) {
    horizontal->setRange(0, 0);
  } else {
    // The extra pixel leaves room for the caret after the end of the widest line.
    const int width = static_cast<int>(std::ceil(text_.Widest())) + 2 * kMarginX + 1;
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
  }
}

// Lays out one line without wrapping, as text_ has already broken the text. CaretX, PositionInLine
// and paintEvent all use this layout, so the caret, a click and the drawn text agree. Its origin
// is the line's left end, without margin or scrolling.
void TMemoView::LayoutLine(QTextLayout& layout, qsizetype line) const {
  const std::string_view text = text_.LineText(line);
  layout.setText(ToQt(text));
  layout.setFont(fonts_.For(text));
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(widths_.TabStop());
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine textLine = layout.createLine();
  if (textLine.isValid()) {
    textLine.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

// QTextLayout counts UTF-16 units, so byte offsets are converted within their line. A pos before
// the line gives 0 and one past it the whole line's units.
qsizetype TMemoView::UnitsInLine(qsizetype line, qsizetype pos) const {
  const TWrappedText::TLine l = text_.Line(line);
  const qsizetype bytes = std::clamp<qsizetype>(pos - l.Start, 0, l.Length);
  return static_cast<qsizetype>(
      WideLength(text_.LineText(line).substr(0, static_cast<std::size_t>(bytes))));
}

qsizetype TMemoView::ByteInLine(qsizetype line, qsizetype units) const {
  const std::size_t at = TUtf16Index::ByteOfShort(
      text_.LineText(line), static_cast<std::size_t>(std::max<qsizetype>(0, units)));
  return text_.Line(line).Start + static_cast<qsizetype>(at);
}

qreal TMemoView::CaretX(qsizetype line, qsizetype pos) const {
  QTextLayout layout;
  LayoutLine(layout, line);
  const int offset = ToInt(UnitsInLine(line, pos));
  return layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(offset) : 0;
}

qsizetype TMemoView::PositionInLine(qsizetype line, qreal x) const {
  QTextLayout layout;
  LayoutLine(layout, line);
  const TWrappedText::TLine l = text_.Line(line);
  if (layout.lineCount() == 0) {
    return l.Start;
  }
  const int offset = layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
  qsizetype pos = ByteInLine(line, offset);
  // A soft-wrapped line ends where the next begins; stay on this line.
  if (pos == text_.LineEnd(line) && line + 1 < text_.LineCount() && pos > l.Start) {
    // For a line at 0 whose text runs straight into the next at 10, a point past its right end
    // gives 10, which LineOf would count as the next line.
    pos = PreviousCharPos(pos);
  }
  return pos;
}

qsizetype TMemoView::ByteAt(QPointF point) const {
  // floor, not truncation, so that a point above the text counts upwards: at y = -3 and a line
  // height of 16, -0.25 becomes -1, the line above the first in sight. The clamp then holds the
  // result to lines that exist.
  const qsizetype line = std::clamp<qsizetype>(
      FirstVisibleLine() +
          static_cast<qsizetype>(std::floor((point.y() - kMarginTop) / LineHeight())),
      0, text_.LineCount() - 1);
  return PositionInLine(line, point.x() - kMarginX + HorizontalOffset());
}

qsizetype TMemoView::PositionAt(QPointF point) const {
  return PositionOf(static_cast<std::size_t>(ByteAt(point)));
}

QRect TMemoView::CharacterRect(qsizetype pos) const {
  return CharacterBox(static_cast<qsizetype>(NarrowOffset(pos)));
}

QRect TMemoView::CharacterBox(qsizetype pos) const {
  pos = std::clamp<qsizetype>(pos, 0, Size());
  const qsizetype line = text_.LineOf(pos);
  const TWrappedText::TLine l = text_.Line(line);
  const qreal x0 = CaretX(line, pos);
  qreal x1 = x0 + 1;
  // Measured to the caret's place after the whole character, however many bytes it takes. At the
  // end of a line there is no character, and the box stays one pixel wide.
  if (pos < l.Start + l.Length) {
    std::size_t taken = 1;
    NarrowCharAt(NarrowText(), static_cast<std::size_t>(pos), &taken);
    x1 = std::max(x1, CaretX(line, pos + static_cast<qsizetype>(taken)));
  }
  const int left = kMarginX - HorizontalOffset() + static_cast<int>(std::floor(x0));
  return QRect(left, ToInt(LineTop(line)), std::max(1, static_cast<int>(std::ceil(x1 - x0))),
               LineHeight());
}

void TMemoView::EnsureVisible(qsizetype pos) {
  EnsureByteVisible(static_cast<qsizetype>(NarrowOffset(pos)));
}

void TMemoView::EnsureByteVisible(qsizetype pos) {
  Settle();
  pos = std::clamp<qsizetype>(pos, 0, Size());
  const qsizetype line = text_.LineOf(pos);
  const qsizetype first = FirstVisibleLine();
  const qsizetype visible = VisibleLineCount();
  if (line < first) {
    verticalScrollBar()->setValue(ToInt(line));
  } else if (line >= first + visible) {
    verticalScrollBar()->setValue(ToInt(line - visible + 1));
  }
  if (!wordWrap_) {
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = static_cast<int>(CaretX(line, pos));
    const int width = viewport()->width() - 2 * kMarginX;
    if (x < horizontal->value()) {
      horizontal->setValue(x);
    } else if (x >= horizontal->value() + width) {
      horizontal->setValue(x - width + 1);
    }
  }
}

void TMemoView::MoveCaret(qsizetype pos, bool extend) {
  pos = std::clamp<qsizetype>(pos, 0, Size());
  const qsizetype anchor = extend ? anchor_ : pos;
  // A move that leads nowhere, such as going left at the start, still scrolls the caret back into
  // view but signals nothing.
  if (pos == caret_ && anchor == anchor_) {
    EnsureCaretVisible();
    return;
  }
  caret_ = pos;
  anchor_ = anchor;
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  NotifyCaretMoved();
}

void TMemoView::NotifyCaretMoved() {
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent selection(this, ToInt(SelectionStart()),
                                            ToInt(SelectionStart() + SelectionLength()));
    QAccessible::updateAccessibility(&selection);
    QAccessibleTextCursorEvent cursor(this, ToInt(CaretPosition()));
    QAccessible::updateAccessibility(&cursor);
  }
  emit SelectionEdited();
}

void TMemoView::RestartBlink() {
  // Without focus there is no caret to show, and nothing to ask the style about.
  caretShown_ = hasFocus();
  const int flash = caretShown_ ? QApplication::cursorFlashTime() : 0;
  if (flash > 0) {
    // The flash time covers a full cycle, shown and hidden, so the timer runs at half of it: 1000
    // ms toggles every 500. Zero or less leaves the caret steady.
    blinkTimer_.start(flash / 2, this);
  } else {
    blinkTimer_.stop();
  }
}

bool TMemoView::viewportEvent(QEvent* event) {
  // Mouse input and painting act on where the view stands.
  Settle();
  return QAbstractScrollArea::viewportEvent(event);
}

void TMemoView::paintEvent(QPaintEvent* event) {
  // This paint takes care of what was due; INT_MAX stands for nothing due, which scrollContentsBy
  // relies on.
  repaintFrom_ = INT_MAX;
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, palette().brush(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font());

  const qsizetype first = FirstVisibleLine();
  // One line past the whole ones, as the last may show in part.
  const qsizetype last = std::min(text_.LineCount(), first + VisibleLineCount() + 1);
  const auto selStart = static_cast<qsizetype>(NarrowSelectionStart());
  const auto selEnd = selStart + static_cast<qsizetype>(NarrowSelectionLength());
  const qsizetype caretLine = text_.LineOf(caret_);
  const qreal left = kMarginX - HorizontalOffset();
  const int height = LineHeight();
  for (qsizetype line = first; line < last; ++line) {
    const qsizetype top = LineTop(line);
    if (top > area.bottom()) {
      break;
    }
    if (top + height < area.top()) {
      continue;
    }
    const TWrappedText::TLine l = text_.Line(line);
    const bool caretHere = caretShown_ && hasFocus() && line == caretLine;
    if (l.Length == 0 && !caretHere) {
      continue;  // nothing to draw
    }
    QTextLayout layout;
    LayoutLine(layout, line);
    QList<QTextLayout::FormatRange> selection;
    // The part of the selection that falls on this line: 5 to 30 on a line at 20 with 8 bytes
    // gives 20 to 28. Where they do not meet, from is not below to and no highlight is added.
    const qsizetype from = std::max(selStart, l.Start);
    const qsizetype to = std::min(selEnd, l.Start + l.Length);
    if (from < to) {
      QTextLayout::FormatRange range;
      range.start = ToInt(UnitsInLine(line, from));
      range.length = ToInt(UnitsInLine(line, to)) - range.start;
      range.format.setBackground(palette().brush(QPalette::Highlight));
      range.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(range);
    }
    const QPointF origin(left, static_cast<qreal>(top));
    layout.draw(&painter, origin, selection);
    if (caretHere) {
      layout.drawCursor(&painter, origin, ToInt(UnitsInLine(line, caret_)), 1);
    }
  }
}

void TMemoView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The width decides the wrapping and the height how many lines fit, so both are refreshed, the
  // wrapping first.
  text_.SetWrapWidth(WrapWidthForViewport());
  UpdateScrollBars();
}

void TMemoView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    lineHeight_ = std::max(1, fontMetrics().lineSpacing());
    // The widths take the new font before Rewrap, which measures the text with them.
    widths_.SetFont(font());
    fonts_.SetFont(font());
    text_.Rewrap();
    UpdateScrollBars();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TMemoView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void TMemoView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blinkTimer_.stop();
  // Hidden outright, as a stopped timer alone would leave the caret in whichever phase it had.
  caretShown_ = false;
  dragging_ = false;
  dragScrollTimer_.stop();
  viewport()->update();
}

void TMemoView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blinkTimer_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret's surroundings repaint on a blink, with a pixel to spare on either side.
    viewport()->update(CharacterBox(caret_).adjusted(-1, 0, 1, 0));
    return;
  }
  if (event->timerId() == dragScrollTimer_.timerId()) {
    QScrollBar* vertical = verticalScrollBar();
    // A mouse held still sends no moves, so each tick scrolls one line and drags to the last point
    // again.
    vertical->setValue(vertical->value() + (dragPoint_.y() < 0 ? -1 : 1));
    DragTo(dragPoint_);
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

void TMemoView::RepaintBelow(int top) {
  viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
  // Keeps the topmost edge due since the last paint, so that a scroll before the next paint knows
  // what is still to be drawn.
  repaintFrom_ = std::min(repaintFrom_, top);
}

// The lines in sight before and after move as they are drawn, below the top margin; only
// those that come into sight paint (what waited to be painted moves with them). Lines that
// would move only to be painted over are not moved: when text flows faster than the memo
// shows it, each frame is drawn anew.
void TMemoView::scrollContentsBy(int dx, int dy) {
  const int moved = dy * LineHeight();
  // With lines of 16 and dy = -2 the content moves by -32. An area due from 30 would then start at
  // -2, so all the lines are to be painted anyway and moving them gains nothing; one due from 100
  // moves to 68, and the lines above it are kept.
  const bool allDue = dy < 0 && repaintFrom_ != INT_MAX && repaintFrom_ + moved <= kMarginTop;
  if (dx == 0 && dy != 0 && std::abs(dy) < VisibleLineCount() && !allDue) {
    const QRect lines(0, kMarginTop, viewport()->width(), viewport()->height() - kMarginTop);
    viewport()->scroll(0, moved, lines);
    // Moving up uncovers a strip at the bottom. With nothing due and a height of 200, the area due
    // then starts at 200 - 32 = 168.
    if (dy < 0) {
      repaintFrom_ = std::min(repaintFrom_, viewport()->height()) + moved;
    } else if (repaintFrom_ != INT_MAX) {
      repaintFrom_ += moved;
    }
  } else {
    RepaintBelow(0);
  }
}
