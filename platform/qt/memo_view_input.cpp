// The memo's user input: keys, the mouse, the clipboard and the context menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "com/text.h"
#include "qt/memo_view.h"

namespace {

// Milliseconds between ticks of dragScrollTimer_, so 20 a second while a drag is held above or
// below the viewport.
constexpr int kDragScrollMs = 50;

// Takes a whole code point, so letters outside the BMP count too. With the underscore included,
// "foo_bar1" is one word.
bool IsWordChar(char32_t c) {
  return c == U'_' || QChar::isLetterOrNumber(c);
}

bool IsLineBreak(char32_t c) {
  return c == U'\n' || c == U'\r';
}

int ToInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX));
}

// Steps over one character and, unlike PreviousCharPos, does not take CR LF as a unit. Callers
// check pos > 0 first.
qsizetype PreviousCharPosOf(std::string_view text, qsizetype pos) {
  return static_cast<qsizetype>(NarrowCharBefore(text, static_cast<std::size_t>(pos)));
}

// The character at text[pos] (pos inside the text).
char32_t CharAt(std::string_view text, qsizetype pos) {
  std::size_t taken = 1;
  return NarrowCharAt(text, static_cast<std::size_t>(pos), &taken);
}

}  // namespace

qsizetype TMemoView::VerticalMove(qsizetype lines) const {
  const qsizetype line = text_.LineOf(caret_);
  const qreal x = goalX_ >= 0 ? goalX_ : CaretX(line, caret_);
  const qsizetype target = std::clamp<qsizetype>(line + lines, 0, text_.LineCount() - 1);
  // The clamp left the caret on its own line: moving up from the first line goes to its start,
  // moving down from the last to its end.
  if (target == line) {
    return lines < 0 ? text_.Line(line).Start : text_.Line(line).Start + text_.Line(line).Length;
  }
  return PositionInLine(target, x);
}

// Takes CR LF as one step: in "a\r\nb" position 1 leads to 3. At the end it returns the size, by
// which Delete sees that there is nothing to remove.
qsizetype TMemoView::NextCharPos(qsizetype pos) const {
  const std::string_view text = NarrowText();
  const qsizetype size = Size();
  if (pos >= size) {
    return size;
  }
  if (text[static_cast<std::size_t>(pos)] == '\r' && pos + 1 < size &&
      text[static_cast<std::size_t>(pos) + 1] == '\n') {
    return pos + 2;
  }
  std::size_t taken = 1;
  NarrowCharAt(text, static_cast<std::size_t>(pos), &taken);
  return pos + static_cast<qsizetype>(taken);
}

// The mirror of NextCharPos: in "a\r\nb" position 3 leads back to 1, so Backspace there removes
// both bytes of the break. At the start it returns 0.
qsizetype TMemoView::PreviousCharPos(qsizetype pos) const {
  const std::string_view text = NarrowText();
  if (pos <= 0) {
    return 0;
  }
  if (pos > 1 && text[static_cast<std::size_t>(pos) - 1] == '\n' &&
      text[static_cast<std::size_t>(pos) - 2] == '\r') {
    return pos - 2;
  }
  return static_cast<qsizetype>(NarrowCharBefore(text, static_cast<std::size_t>(pos)));
}

// Goes back over blanks and punctuation, then over the word before them, stopping at a line break.
// In "foo  bar" position 5 leads to 0.
qsizetype TMemoView::WordStart(qsizetype pos) const {
  const std::string_view text = NarrowText();
  auto before = [&](qsizetype at) { return CharAt(text, PreviousCharPosOf(text, at)); };
  while (pos > 0 && !IsWordChar(before(pos)) && !IsLineBreak(before(pos))) {
    pos = PreviousCharPosOf(text, pos);
  }
  while (pos > 0 && IsWordChar(before(pos))) {
    pos = PreviousCharPosOf(text, pos);
  }
  // Still at the caret means that neither loop moved, so the break itself is crossed. In "ab\n
  // cd" a caret at 5 goes to 3, the line's start, and only the next call goes on to 2.
  if (pos > 0 && pos == caret_ && IsLineBreak(static_cast<unsigned char>(text[pos - 1]))) {
    --pos;
  }
  return pos;
}

// Passes the rest of the word and then what separates it from the next, so it lands on a word's
// start: in "foo  bar" position 0 leads to 5. Directly before a line break it passes only the
// break, with CR LF as one.
qsizetype TMemoView::WordEnd(qsizetype pos) const {
  const std::string_view text = NarrowText();
  const qsizetype size = Size();
  if (pos < size && IsLineBreak(CharAt(text, pos))) {
    return pos + (text[pos] == '\r' && pos + 1 < size && text[pos + 1] == '\n' ? 2 : 1);
  }
  auto next = [&](qsizetype at) {
    std::size_t taken = 1;
    NarrowCharAt(text, static_cast<std::size_t>(at), &taken);
    return at + static_cast<qsizetype>(taken);
  };
  while (pos < size && IsWordChar(CharAt(text, pos))) {
    pos = next(pos);
  }
  while (pos < size && !IsWordChar(CharAt(text, pos)) && !IsLineBreak(CharAt(text, pos))) {
    pos = next(pos);
  }
  return pos;
}

void TMemoView::Copy() {
  // A selection set through SetNarrowSelection may still be waiting; until it is taken, anchor_
  // and caret_ hold the old one.
  TakeSelection();
  if (anchor_ != caret_) {
    QGuiApplication::clipboard()->setText(SelectedText());
  }
}

void TMemoView::Cut() {
  TakeSelection();
  if (readOnly_ || anchor_ == caret_) {
    return;
  }
  Copy();
  ReplaceSelection(QStringView());
}

void TMemoView::Paste() {
  TakeSelection();
  if (readOnly_) {
    return;
  }
  const QString pasted = QGuiApplication::clipboard()->text();
  // With a selection, a clipboard without text still goes through and removes the selected text;
  // with neither there is nothing to change.
  if (!pasted.isEmpty() || anchor_ != caret_) {
    ReplaceSelection(pasted);
  }
}

// Returns early when all is already selected forwards, so that no second notification goes out. It
// sets anchor_ and caret_ directly, and therefore asks for the scroll, the blink, the repaint and
// the notification itself.
void TMemoView::SelectAll() {
  TakeSelection();
  if (anchor_ == 0 && caret_ == Size()) {
    return;
  }
  anchor_ = 0;
  caret_ = Size();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  NotifyCaretMoved();
}

bool TMemoView::event(QEvent* event) {
  // Input acts on where the view stands.
  Settle();
  // Accepting this event makes Qt send the key on as an ordinary key press instead of triggering a
  // shortcut. A read-only memo claims neither Cut nor Paste.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys the memo handles itself win over the window's shortcuts.
    if (key == QKeySequence::Copy || key == QKeySequence::SelectAll ||
        (!readOnly_ && (key == QKeySequence::Cut || key == QKeySequence::Paste))) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TMemoView::keyPressEvent(QKeyEvent* event) {
  struct TMove {
    QKeySequence::StandardKey Move;
    QKeySequence::StandardKey Select;
  };
  // These values index kMoves, so both lists must keep the same order.
  enum TTarget {
    kNextChar,
    kPrevChar,
    kNextWord,
    kPrevWord,
    kNextLine,
    kPrevLine,
    kNextPage,
    kPrevPage,
    kLineStart,
    kLineEnd,
    kDocStart,
    kDocEnd
  };
  static const TMove kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
  };

  if (event == QKeySequence::Copy) {
    Copy();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    SelectAll();
    return;
  }
  for (int target = 0; target < static_cast<int>(std::size(kMoves)); ++target) {
    // One table row serves both forms of a move; the selecting form keeps the anchor.
    const bool extend = event->matches(kMoves[target].Select);
    if (!extend && !event->matches(kMoves[target].Move)) {
      continue;
    }
    const qsizetype line = text_.LineOf(caret_);
    const TWrappedText::TLine l = text_.Line(line);
    qsizetype pos = caret_;
    bool vertical = false;
    switch (target) {
      case kNextChar:
        // Without extending, a selection collapses to its edge instead of moving on from the
        // caret: with 2 to 7 selected, this goes to 7 and the previous-character key to 2.
        if (!extend && anchor_ != caret_) {
          pos = std::max(anchor_, caret_);
        } else {
          pos = NextCharPos(pos);
        }
        break;
      case kPrevChar:
        if (!extend && anchor_ != caret_) {
          pos = std::min(anchor_, caret_);
        } else {
          pos = PreviousCharPos(pos);
        }
        break;
      case kNextWord:
        pos = WordEnd(pos);
        break;
      case kPrevWord:
        pos = WordStart(pos);
        break;
      case kNextLine:
      case kPrevLine:
      case kNextPage:
      case kPrevPage: {
        // One line less than fits, so that a line of the old page stays in sight: 20 visible lines
        // give a page of 19. It is at least 1, so a very low view still moves.
        const qsizetype page = std::max<qsizetype>(1, VisibleLineCount() - 1);
        const qsizetype lines = target == kNextLine   ? 1
                                : target == kPrevLine ? -1
                                : target == kNextPage ? page
                                                      : -page;
        // Taken only at the first of a run of vertical moves, so that crossing a short line does
        // not lose the column.
        if (goalX_ < 0) {
          goalX_ = CaretX(line, caret_);
        }
        pos = VerticalMove(lines);
        if (target == kNextPage || target == kPrevPage) {
          // The view scrolls by as many lines as the caret was asked to move, which keeps the
          // caret at about the same height on the screen.
          verticalScrollBar()->setValue(ToInt(FirstVisibleLine() + lines));
        }
        vertical = true;
        break;
      }
      case kLineStart:
        pos = l.Start;
        break;
      case kLineEnd:
        // For a wrapped line with Start 0 and Length 6 whose successor starts at 6, the caret
        // stops at 5; at 6 it would belong to the next line.
        pos = l.Start + l.Length;
        // A soft-wrapped line ends where the next one starts: stop before its last blank.
        if (pos == text_.LineEnd(line) && line + 1 < text_.LineCount() && pos > l.Start) {
          pos = PreviousCharPos(pos);
        }
        break;
      case kDocStart:
        pos = 0;
        break;
      case kDocEnd:
        pos = Size();
        break;
    }
    // Any other move ends the run, and the next vertical one starts from the caret's new x.
    if (!vertical) {
      goalX_ = -1;
    }
    MoveCaret(pos, extend);
    return;
  }

  if (!readOnly_) {
    if (event == QKeySequence::Cut) {
      Cut();
      return;
    }
    if (event == QKeySequence::Paste) {
      Paste();
      return;
    }
    if (event->key() == Qt::Key_Backspace || event == QKeySequence::Delete) {
      // With nothing selected, the anchor moves one character away to make a selection that
      // ReplaceSelection then removes. At the text's edge the anchor cannot move, and the key is
      // consumed without an edit.
      if (anchor_ == caret_) {
        const bool forward = event->key() != Qt::Key_Backspace;
        anchor_ = forward ? NextCharPos(caret_) : PreviousCharPos(caret_);
        if (anchor_ == caret_) {
          return;
        }
      }
      ReplaceSelection(QStringView());
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      ReplaceSelection(u"\n");
      return;
    }
    const QString typed = event->text();
    // Control characters, such as those of Escape or Ctrl with a letter, are not printable and
    // fall through to ignore(), which offers the key to the parent.
    if (!typed.isEmpty() && typed.front().isPrint()) {
      ReplaceSelection(typed);
      return;
    }
  }
  event->ignore();
}

// Text enters the memo only once the input method commits it.
void TMemoView::inputMethodEvent(QInputMethodEvent* event) {
  if (!readOnly_ && !event->commitString().isEmpty()) {
    ReplaceSelection(event->commitString());
  }
  event->accept();
}

// A press drops the column kept for vertical moves and starts a drag; with Shift it extends the
// selection from the existing anchor.
void TMemoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  goalX_ = -1;
  dragging_ = true;
  dragPoint_ = event->position();
  MoveCaret(ByteAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TMemoView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    return;
  }
  dragPoint_ = event->position();
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  // A pointer resting outside sends no move events, so a timer has to keep the scroll going. A
  // running timer is left alone, as restarting it at every move would put off its next tick.
  if (outside && !dragScrollTimer_.isActive()) {
    dragScrollTimer_.start(kDragScrollMs, this);
  } else if (!outside) {
    dragScrollTimer_.stop();
  }
  DragTo(dragPoint_);
}

// Holds y inside the viewport, so that the selection follows a line in view: in a height of 300, y
// 340 counts as 299. Scrolling further is left to the timer.
void TMemoView::DragTo(QPointF point) {
  point.setY(std::clamp<qreal>(point.y(), 0, viewport()->height() - 1));
  MoveCaret(ByteAt(point), true);
}

void TMemoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) {
    return;
  }
  dragging_ = false;
  dragScrollTimer_.stop();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Platforms with a separate mouse selection, such as X11, get the text once, when the drag ends,
  // not at every move.
  if (anchor_ != caret_ && clipboard->supportsSelection()) {
    clipboard->setText(SelectedText(), QClipboard::Selection);
  }
}

// Selects the word around the point: in "foo bar" a click at 5 gives 4 to 7. It leaves dragging_
// unset, so moving the mouse before the release does not change the selection.
void TMemoView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const qsizetype pos = ByteAt(event->position());
  const std::string_view text = NarrowText();
  const qsizetype size = Size();
  qsizetype start = pos;
  qsizetype end = pos;
  while (start > 0 && IsWordChar(CharAt(text, PreviousCharPosOf(text, start)))) {
    start = PreviousCharPosOf(text, start);
  }
  while (end < size && IsWordChar(CharAt(text, end))) {
    end = NextCharPos(end);
  }
  // Not on a word: one character is selected, or nothing on a line break or at the text's end.
  if (start == end && end < size && !IsLineBreak(CharAt(text, end))) {
    end = NextCharPos(end);
  }
  // The anchor goes first, since MoveCaret keeps it when extending.
  anchor_ = start;
  MoveCaret(end, true);
  viewport()->update();
}

// A read-only memo offers just Copy and Select All. What is enabled is settled before the menu
// opens; Cut, Copy and Paste check the state again when they run.
void TMemoView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("memoContextMenu"));
  const bool selected = anchor_ != caret_;
  if (!readOnly_) {
    menu.addAction(tr("Cu&t"), this, &TMemoView::Cut)->setEnabled(selected);
  }
  menu.addAction(tr("&Copy"), this, &TMemoView::Copy)->setEnabled(selected);
  if (!readOnly_) {
    menu.addAction(tr("&Paste"), this, &TMemoView::Paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    // Unlike Cut, this leaves the clipboard as it is.
    menu.addAction(tr("&Delete"), this, [this] { ReplaceSelection(QStringView()); })
        ->setEnabled(selected);
  }
  menu.addSeparator();
  menu.addAction(tr("Select &All"), this, &TMemoView::SelectAll)->setEnabled(Size() > 0);
  menu.exec(event->globalPos());
}
