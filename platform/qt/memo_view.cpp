#include "qt/memo_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "qt/accessible_factory.h"

namespace {

// Room between the frame and the text, as edit controls leave it.
constexpr int kMarginX = 2;
constexpr int kMarginTop = 1;
constexpr int kDragScrollMs = 50;

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

bool IsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r';
}

int ToInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX));
}

}  // namespace

TMemoView::TMemoView(QWidget* parent)
    : QAbstractScrollArea(parent), widths_(font()), text_(widths_) {
  InstallAccessibleFactory();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  text_.SetWrapWidth(WrapWidthForViewport());
  UpdateScrollBars();
}

TMemoView::~TMemoView() = default;

void TMemoView::SetText(QStringView text) {
  QString before;
  if (QAccessible::isActive()) {
    before = Text();
  }
  Edit(0, Length(), text);
  anchor_ = caret_ = 0;
  goalX_ = -1;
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
  if (text.isEmpty()) {
    return;
  }
  const qsizetype at = Length();
  Edit(at, 0, text);
  if (QAccessible::isActive()) {
    QAccessibleTextInsertEvent insert(this, ToInt(at), text.toString());
    QAccessible::updateAccessibility(&insert);
  }
}

void TMemoView::Edit(qsizetype pos, qsizetype removed, QStringView inserted) {
  const qsizetype oldSize = Length();
  const qsizetype firstVisible = FirstVisibleLine();
  text_.Replace(pos, removed, inserted);
  narrow_.Update(Text(), pos, oldSize);
  anchor_ = std::min(anchor_, Length());
  caret_ = std::min(caret_, Length());
  UpdateScrollBars();
  // The lines above the one changed are as they were; repaint only when the change is in
  // sight.
  if (text_.LineOf(pos) <= firstVisible + VisibleLineCount() + 1) {
    viewport()->update();
  }
}

void TMemoView::ReplaceSelection(QStringView inserted) {
  const qsizetype start = SelectionStart();
  const qsizetype length = SelectionLength();
  QString removed;
  if (QAccessible::isActive() && length > 0) {
    removed = Text().mid(start, length);
  }
  Edit(start, length, inserted);
  anchor_ = caret_ = start + inserted.size();
  goalX_ = -1;
  if (QAccessible::isActive()) {
    if (length > 0) {
      QAccessibleTextRemoveEvent remove(this, ToInt(start), removed);
      QAccessible::updateAccessibility(&remove);
    }
    if (!inserted.isEmpty()) {
      QAccessibleTextInsertEvent insert(this, ToInt(start), inserted.toString());
      QAccessible::updateAccessibility(&insert);
    }
  }
  EnsureCaretVisible();
  RestartBlink();
  emit TextEdited();
  NotifyCaretMoved();
}

void TMemoView::SetSelection(qsizetype start, qsizetype length) {
  const qsizetype size = Length();
  auto snap = [&](qsizetype pos) {
    pos = std::clamp<qsizetype>(pos, 0, size);
    if (pos > 0 && pos < size && Text()[pos].isLowSurrogate() &&
        Text()[pos - 1].isHighSurrogate()) {
      --pos;
    }
    return pos;
  };
  const qsizetype anchor = snap(start);
  const qsizetype caret = snap(start + length);
  const bool changed = anchor != anchor_ || caret != caret_;
  anchor_ = anchor;
  caret_ = caret;
  goalX_ = -1;
  EnsureCaretVisible();
  RestartBlink();
  if (changed) {
    viewport()->update();
    if (QAccessible::isActive()) {
      QAccessibleTextSelectionEvent selection(this, ToInt(SelectionStart()),
                                              ToInt(SelectionStart() + SelectionLength()));
      QAccessible::updateAccessibility(&selection);
      QAccessibleTextCursorEvent cursor(this, ToInt(caret_));
      QAccessible::updateAccessibility(&cursor);
    }
  }
}

void TMemoView::SelectAsUser(qsizetype start, qsizetype length) {
  const qsizetype anchor = anchor_;
  const qsizetype caret = caret_;
  SetSelection(start, length);
  if (anchor != anchor_ || caret != caret_) {
    emit SelectionEdited();
  }
}

QString TMemoView::SelectedText() const {
  return Text().mid(SelectionStart(), SelectionLength());
}

void TMemoView::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TMemoView::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) {
    return;
  }
  wordWrap_ = wrap;
  text_.SetWrapWidth(WrapWidthForViewport());
  UpdateScrollBars();
  EnsureCaretVisible();
  viewport()->update();
}

qsizetype TMemoView::FirstVisibleLine() const {
  return verticalScrollBar()->value();
}

qsizetype TMemoView::VisibleLineCount() const {
  return std::max(1, (viewport()->height() - kMarginTop) / LineHeight());
}

int TMemoView::LineHeight() const {
  return std::max(1, fontMetrics().lineSpacing());
}

qreal TMemoView::WrapWidthForViewport() const {
  return wordWrap_ ? std::max(1, viewport()->width() - 2 * kMarginX) : 0;
}

qsizetype TMemoView::LineTop(qsizetype line) const {
  return kMarginTop + (line - FirstVisibleLine()) * LineHeight();
}

void TMemoView::UpdateScrollBars() {
  QScrollBar* vertical = verticalScrollBar();
  const qsizetype visible = VisibleLineCount();
  vertical->setRange(0, ToInt(text_.LineCount() - visible));
  vertical->setPageStep(ToInt(visible));
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  if (wordWrap_) {
    horizontal->setRange(0, 0);
  } else {
    const int width = static_cast<int>(std::ceil(text_.Widest())) + 2 * kMarginX + 1;
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
  }
}

void TMemoView::LayoutLine(QTextLayout& layout, qsizetype line) const {
  layout.setText(text_.LineText(line).toString());
  layout.setFont(font());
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

qreal TMemoView::CaretX(qsizetype line, qsizetype pos) const {
  QTextLayout layout;
  LayoutLine(layout, line);
  const TWrappedText::TLine& l = text_.Line(line);
  const int offset = ToInt(std::clamp<qsizetype>(pos - l.Start, 0, l.Length));
  return layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(offset) : 0;
}

qsizetype TMemoView::PositionInLine(qsizetype line, qreal x) const {
  QTextLayout layout;
  LayoutLine(layout, line);
  const TWrappedText::TLine& l = text_.Line(line);
  if (layout.lineCount() == 0) {
    return l.Start;
  }
  const int offset = layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
  qsizetype pos = l.Start + std::clamp<qsizetype>(offset, 0, l.Length);
  // A soft-wrapped line ends where the next begins; stay on this line.
  if (pos == text_.LineEnd(line) && line + 1 < text_.LineCount() && pos > l.Start) {
    --pos;
  }
  return pos;
}

qsizetype TMemoView::PositionAt(QPointF point) const {
  const qsizetype line = std::clamp<qsizetype>(
      FirstVisibleLine() +
          static_cast<qsizetype>(std::floor((point.y() - kMarginTop) / LineHeight())),
      0, text_.LineCount() - 1);
  return PositionInLine(line, point.x() - kMarginX + horizontalScrollBar()->value());
}

QRect TMemoView::CharacterRect(qsizetype pos) const {
  pos = std::clamp<qsizetype>(pos, 0, Length());
  const qsizetype line = text_.LineOf(pos);
  const TWrappedText::TLine& l = text_.Line(line);
  const qreal x0 = CaretX(line, pos);
  qreal x1 = x0 + 1;
  if (pos < l.Start + l.Length) {
    const qsizetype next = pos + (Text()[pos].isHighSurrogate() ? 2 : 1);
    x1 = std::max(x1, CaretX(line, next));
  }
  const int left = kMarginX - horizontalScrollBar()->value() + static_cast<int>(std::floor(x0));
  return QRect(left, ToInt(LineTop(line)), std::max(1, static_cast<int>(std::ceil(x1 - x0))),
               LineHeight());
}

void TMemoView::EnsureVisible(qsizetype pos) {
  pos = std::clamp<qsizetype>(pos, 0, Length());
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
  pos = std::clamp<qsizetype>(pos, 0, Length());
  const qsizetype anchor = extend ? anchor_ : pos;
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
    QAccessibleTextCursorEvent cursor(this, ToInt(caret_));
    QAccessible::updateAccessibility(&cursor);
  }
  emit SelectionEdited();
}

void TMemoView::RestartBlink() {
  caretShown_ = hasFocus();
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blinkTimer_.start(flash / 2, this);
  } else {
    blinkTimer_.stop();
  }
}

qsizetype TMemoView::VerticalMove(qsizetype lines) const {
  const qsizetype line = text_.LineOf(caret_);
  const qreal x = goalX_ >= 0 ? goalX_ : CaretX(line, caret_);
  const qsizetype target = std::clamp<qsizetype>(line + lines, 0, text_.LineCount() - 1);
  if (target == line) {
    return lines < 0 ? text_.Line(line).Start : text_.Line(line).Start + text_.Line(line).Length;
  }
  return PositionInLine(target, x);
}

qsizetype TMemoView::NextCharPos(qsizetype pos) const {
  const QString& text = Text();
  const qsizetype size = text.size();
  if (pos >= size) {
    return size;
  }
  const bool pair = text[pos].isHighSurrogate() && pos + 1 < size && text[pos + 1].isLowSurrogate();
  const bool crlf = text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n';
  return pos + (pair || crlf ? 2 : 1);
}

qsizetype TMemoView::PreviousCharPos(qsizetype pos) const {
  const QString& text = Text();
  if (pos <= 0) {
    return 0;
  }
  const bool pair = pos > 1 && text[pos - 1].isLowSurrogate() && text[pos - 2].isHighSurrogate();
  const bool crlf = pos > 1 && text[pos - 1] == u'\n' && text[pos - 2] == u'\r';
  return pos - (pair || crlf ? 2 : 1);
}

qsizetype TMemoView::WordStart(qsizetype pos) const {
  const QString& text = Text();
  while (pos > 0 && !IsWordChar(text[pos - 1]) && !IsLineBreak(text[pos - 1])) {
    --pos;
  }
  while (pos > 0 && IsWordChar(text[pos - 1])) {
    --pos;
  }
  if (pos > 0 && pos == caret_ && IsLineBreak(text[pos - 1])) {
    --pos;
  }
  return pos;
}

qsizetype TMemoView::WordEnd(qsizetype pos) const {
  const QString& text = Text();
  const qsizetype size = text.size();
  if (pos < size && IsLineBreak(text[pos])) {
    return pos + (text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n' ? 2 : 1);
  }
  while (pos < size && IsWordChar(text[pos])) {
    ++pos;
  }
  while (pos < size && !IsWordChar(text[pos]) && !IsLineBreak(text[pos])) {
    ++pos;
  }
  return pos;
}

void TMemoView::Copy() {
  if (SelectionLength() > 0) {
    QGuiApplication::clipboard()->setText(SelectedText());
  }
}

void TMemoView::Cut() {
  if (readOnly_ || SelectionLength() == 0) {
    return;
  }
  Copy();
  ReplaceSelection(QStringView());
}

void TMemoView::Paste() {
  if (readOnly_) {
    return;
  }
  const QString pasted = QGuiApplication::clipboard()->text();
  if (!pasted.isEmpty() || SelectionLength() > 0) {
    ReplaceSelection(pasted);
  }
}

void TMemoView::SelectAll() {
  if (anchor_ == 0 && caret_ == Length()) {
    return;
  }
  anchor_ = 0;
  caret_ = Length();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  NotifyCaretMoved();
}

bool TMemoView::event(QEvent* event) {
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

void TMemoView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, palette().brush(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font());

  const qsizetype first = FirstVisibleLine();
  const qsizetype last = std::min(text_.LineCount(), first + VisibleLineCount() + 1);
  const qsizetype selStart = SelectionStart();
  const qsizetype selEnd = selStart + SelectionLength();
  const qsizetype caretLine = text_.LineOf(caret_);
  const qreal left = kMarginX - horizontalScrollBar()->value();
  const int height = LineHeight();
  for (qsizetype line = first; line < last; ++line) {
    const qsizetype top = LineTop(line);
    if (top > area.bottom()) {
      break;
    }
    if (top + height < area.top()) {
      continue;
    }
    QTextLayout layout;
    LayoutLine(layout, line);
    const TWrappedText::TLine& l = text_.Line(line);
    QList<QTextLayout::FormatRange> selection;
    const qsizetype from = std::max(selStart, l.Start);
    const qsizetype to = std::min(selEnd, l.Start + l.Length);
    if (from < to) {
      QTextLayout::FormatRange range;
      range.start = ToInt(from - l.Start);
      range.length = ToInt(to - from);
      range.format.setBackground(palette().brush(QPalette::Highlight));
      range.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(range);
    }
    const QPointF origin(left, static_cast<qreal>(top));
    layout.draw(&painter, origin, selection);
    if (caretShown_ && hasFocus() && line == caretLine) {
      layout.drawCursor(&painter, origin, ToInt(std::min(caret_ - l.Start, l.Length)), 1);
    }
  }
}

void TMemoView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  text_.SetWrapWidth(WrapWidthForViewport());
  UpdateScrollBars();
}

void TMemoView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    widths_.SetFont(font());
    text_.Rewrap();
    UpdateScrollBars();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TMemoView::keyPressEvent(QKeyEvent* event) {
  struct TMove {
    QKeySequence::StandardKey Move;
    QKeySequence::StandardKey Select;
  };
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
    const bool extend = event->matches(kMoves[target].Select);
    if (!extend && !event->matches(kMoves[target].Move)) {
      continue;
    }
    const qsizetype line = text_.LineOf(caret_);
    const TWrappedText::TLine& l = text_.Line(line);
    qsizetype pos = caret_;
    bool vertical = false;
    switch (target) {
      case kNextChar:
        if (!extend && SelectionLength() > 0) {
          pos = SelectionStart() + SelectionLength();
        } else {
          pos = NextCharPos(pos);
        }
        break;
      case kPrevChar:
        if (!extend && SelectionLength() > 0) {
          pos = SelectionStart();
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
        const qsizetype page = std::max<qsizetype>(1, VisibleLineCount() - 1);
        const qsizetype lines = target == kNextLine   ? 1
                                : target == kPrevLine ? -1
                                : target == kNextPage ? page
                                                      : -page;
        if (goalX_ < 0) {
          goalX_ = CaretX(line, caret_);
        }
        pos = VerticalMove(lines);
        if (target == kNextPage || target == kPrevPage) {
          verticalScrollBar()->setValue(ToInt(FirstVisibleLine() + lines));
        }
        vertical = true;
        break;
      }
      case kLineStart:
        pos = l.Start;
        break;
      case kLineEnd:
        pos = l.Start + l.Length;
        // A soft-wrapped line ends where the next one starts: stop before its last blank.
        if (pos == text_.LineEnd(line) && line + 1 < text_.LineCount() && pos > l.Start) {
          --pos;
        }
        break;
      case kDocStart:
        pos = 0;
        break;
      case kDocEnd:
        pos = Length();
        break;
    }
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
      if (SelectionLength() == 0) {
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
    if (!typed.isEmpty() && typed.front().isPrint()) {
      ReplaceSelection(typed);
      return;
    }
  }
  event->ignore();
}

void TMemoView::inputMethodEvent(QInputMethodEvent* event) {
  if (!readOnly_ && !event->commitString().isEmpty()) {
    ReplaceSelection(event->commitString());
  }
  event->accept();
}

void TMemoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  goalX_ = -1;
  dragging_ = true;
  dragPoint_ = event->position();
  MoveCaret(PositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TMemoView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    return;
  }
  dragPoint_ = event->position();
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  if (outside && !dragScrollTimer_.isActive()) {
    dragScrollTimer_.start(kDragScrollMs, this);
  } else if (!outside) {
    dragScrollTimer_.stop();
  }
  DragTo(dragPoint_);
}

void TMemoView::DragTo(QPointF point) {
  point.setY(std::clamp<qreal>(point.y(), 0, viewport()->height() - 1));
  MoveCaret(PositionAt(point), true);
}

void TMemoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) {
    return;
  }
  dragging_ = false;
  dragScrollTimer_.stop();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (SelectionLength() > 0 && clipboard->supportsSelection()) {
    clipboard->setText(SelectedText(), QClipboard::Selection);
  }
}

void TMemoView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const qsizetype pos = PositionAt(event->position());
  const QString& text = Text();
  qsizetype start = pos;
  qsizetype end = pos;
  while (start > 0 && IsWordChar(text[start - 1])) {
    --start;
  }
  while (end < text.size() && IsWordChar(text[end])) {
    ++end;
  }
  if (start == end && end < text.size() && !IsLineBreak(text[end])) {
    ++end;
  }
  anchor_ = start;
  MoveCaret(end, true);
  viewport()->update();
}

void TMemoView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void TMemoView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blinkTimer_.stop();
  caretShown_ = false;
  dragging_ = false;
  dragScrollTimer_.stop();
  viewport()->update();
}

void TMemoView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("memoContextMenu"));
  const bool selected = SelectionLength() > 0;
  if (!readOnly_) {
    menu.addAction(tr("Cu&t"), this, &TMemoView::Cut)->setEnabled(selected);
  }
  menu.addAction(tr("&Copy"), this, &TMemoView::Copy)->setEnabled(selected);
  if (!readOnly_) {
    menu.addAction(tr("&Paste"), this, &TMemoView::Paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(tr("&Delete"), this, [this] { ReplaceSelection(QStringView()); })
        ->setEnabled(selected);
  }
  menu.addSeparator();
  menu.addAction(tr("Select &All"), this, &TMemoView::SelectAll)->setEnabled(Length() > 0);
  menu.exec(event->globalPos());
}

void TMemoView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blinkTimer_.timerId()) {
    caretShown_ = !caretShown_;
    viewport()->update(CharacterRect(caret_).adjusted(-1, 0, 1, 0));
    return;
  }
  if (event->timerId() == dragScrollTimer_.timerId()) {
    QScrollBar* vertical = verticalScrollBar();
    vertical->setValue(vertical->value() + (dragPoint_.y() < 0 ? -1 : 1));
    DragTo(dragPoint_);
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

void TMemoView::scrollContentsBy(int, int) {
  viewport()->update();
}
