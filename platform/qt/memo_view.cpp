#include "qt/memo_view.h"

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

#include "com/text.h"
#include "qt/accessible_factory.h"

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
      lineHeight_(std::max(1, fontMetrics().lineSpacing())) {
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
  AppendFilled(text.size(),
               [text](char16_t* out) { std::copy(text.utf16(), text.utf16() + text.size(), out); });
}

void TMemoView::AppendNarrow(std::string_view text) {
  AppendFilled(static_cast<qsizetype>(WideLength(text)),
               [text](char16_t* out) { NarrowToWideInto(text, out); });
}

template <class Fill>
void TMemoView::AppendFilled(qsizetype count, Fill fill) {
  if (count <= 0) {
    return;
  }
  const qsizetype at = Length();
  text_.AppendFilled(count, fill);
  Edited(at, at);
  if (QAccessible::isActive()) {
    QAccessibleTextInsertEvent insert(this, ToInt(at), Text().mid(at));
    QAccessible::updateAccessibility(&insert);
  }
}

void TMemoView::Edit(qsizetype pos, qsizetype removed, QStringView inserted) {
  const qsizetype oldSize = Length();
  text_.Replace(pos, removed, inserted);
  Edited(pos, oldSize);
}

void TMemoView::Edited(qsizetype pos, qsizetype oldSize) {
  narrow_.Update(Text(), pos, oldSize);
  anchor_ = std::min(anchor_, Length());
  caret_ = std::min(caret_, Length());
  rangesStale_ = true;
  RepaintLater(pos);
}

void TMemoView::RepaintLater(qsizetype from) {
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
  if (!rangesStale_ && !caretToShow_ && !repaintWanted_ && !blinkToRestart_ && changedFrom_ < 0) {
    return;
  }
  // Settling changes no content, only catches the view up with it.
  auto* self = const_cast<TMemoView*>(this);
  // Where the view stood before the changes; settling may move it, and then repaints by
  // itself.
  if (changedFrom_ >= 0) {
    const qsizetype firstVisible = verticalScrollBar()->value();
    if (text_.LineOf(changedFrom_) <= firstVisible + VisibleLineCount() + 1) {
      self->repaintWanted_ = true;
    }
    self->changedFrom_ = -1;
  }
  if (rangesStale_) {
    self->UpdateScrollBars();
  }
  if (caretToShow_) {
    self->caretToShow_ = false;
    self->EnsureVisible(caret_);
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
  RestartBlinkLater();
  if (changed) {
    RepaintLater();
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
  Settle();
  return verticalScrollBar()->value();
}

qsizetype TMemoView::VisibleLineCount() const {
  return std::max(1, (viewport()->height() - kMarginTop) / LineHeight());
}

int TMemoView::LineHeight() const {
  return lineHeight_;
}

qreal TMemoView::WrapWidthForViewport() const {
  return wordWrap_ ? std::max(1, viewport()->width() - 2 * kMarginX) : 0;
}

qsizetype TMemoView::LineTop(qsizetype line) const {
  return kMarginTop + (line - FirstVisibleLine()) * LineHeight();
}

void TMemoView::UpdateScrollBars() {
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
  return PositionInLine(line, point.x() - kMarginX + HorizontalOffset());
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
  const int left = kMarginX - HorizontalOffset() + static_cast<int>(std::floor(x0));
  return QRect(left, ToInt(LineTop(line)), std::max(1, static_cast<int>(std::ceil(x1 - x0))),
               LineHeight());
}

void TMemoView::EnsureVisible(qsizetype pos) {
  Settle();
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
  // Without focus there is no caret to show, and nothing to ask the style about.
  caretShown_ = hasFocus();
  const int flash = caretShown_ ? QApplication::cursorFlashTime() : 0;
  if (flash > 0) {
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
    lineHeight_ = std::max(1, fontMetrics().lineSpacing());
    widths_.SetFont(font());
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
  caretShown_ = false;
  dragging_ = false;
  dragScrollTimer_.stop();
  viewport()->update();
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
