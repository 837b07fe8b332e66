/*
 * Paints and scrolls a column of equally high text rows, read through a pointer to either an
 * attached store or the list's own copy. Changes in the number of rows only mark the scroll range
 * stale; Settle later repaints and updates the bar once for the whole batch, and runs early when
 * an event or a position query needs the true range. Keys and mouse choose rows through Pick,
 * which emits ItemSelected, while SetItemIndex emits nothing.
 */
#include "qt/list_view.h"

#include <cstdlib>

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <utility>

#include "com/text.h"
#include "qt/accessible_factory.h"
#include "qt/qt_text.h"
#include "qt/steady_scroll_bar.h"

namespace {

constexpr int kTextIndent = 2;

}  // namespace

TListBoxView::TListBoxView(QWidget* parent) : QAbstractScrollArea(parent), fonts_(font()) {
  InstallAccessibleFactory();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBar(new TSteadyScrollBar(Qt::Vertical, this));
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setBackgroundRole(QPalette::Base);
  UpdateScrollBar();
}

QString TListBoxView::Item(int index) const {
  return ToQt((*rows_)[static_cast<std::size_t>(index)]);
}

// Only the pointer is kept, so `rows` must outlive its use here. The first edit made through the
// list copies the rows into own_ and leaves the attached store as it was.
void TListBoxView::Attach(const TPackedStrings& rows) {
  rows_ = &rows;
  own_.Clear();
  RowsReplaced();
}

TPackedStrings& TListBoxView::OwnRows() {
  if (rows_ != &own_) {
    own_ = *rows_;
    rows_ = &own_;
  }
  return own_;
}

void TListBoxView::SetItems(const std::vector<QString>& items) {
  rows_ = &own_;
  own_.Clear();
  for (const QString& item : items) {
    own_.PushBack(FromQt(item));
  }
  RowsReplaced();
}

void TListBoxView::RowsReplaced() {
  itemIndex_ = -1;
  // A follow still pending from the old rows would otherwise scroll the new ones to their end.
  followEnd_ = false;
  verticalScrollBar()->setValue(0);
  RowsChanged(0);
  if (QAccessible::isActive()) {
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

void TListBoxView::AddItem(const QString& item) {
  AddNarrowItem(FromQt(item));
}

void TListBoxView::AddNarrowItem(std::string_view item) {
  OwnRows().PushBack(item);
  RowAdded();
}

void TListBoxView::RowAdded() {
  // A list that shows its last row follows new rows, as a log does; one that the user
  // scrolled back stays where it is. Rows added since the last settling do not count yet
  // (the scroll bar has not heard of them).
  if (!rangeStale_) {
    const QScrollBar* bar = verticalScrollBar();
    // With 50 rows and 10 in sight the maximum is 40: value 40 follows, value 39 stays. A list too
    // short to scroll has 0 >= 0 and follows.
    followEnd_ = bar->value() >= bar->maximum();
  }
  const int row = Count() - 1;
  RowsChanged(row);
  if (QAccessible::isActive()) {
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this)) {
      if (QAccessibleInterface* added = list->child(row)) {
        QAccessibleEvent created(added, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
      }
    }
  }
}

void TListBoxView::InsertItem(int index, const QString& item) {
  if (index < 0 || index > Count()) {
    return;
  }
  OwnRows().Insert(static_cast<std::size_t>(index), FromQt(item));
  RowInserted(index);
}

void TListBoxView::RowInserted(int index) {
  // The selection stays with its row: with row 3 selected, an insert at 3 moves it to 4 and an
  // insert at 4 leaves it.
  if (itemIndex_ >= index) {
    ++itemIndex_;
  }
  RowsChanged(index);
  if (QAccessible::isActive()) {
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

void TListBoxView::SetItem(int index, const QString& item) {
  if (index < 0 || index >= Count()) {
    return;
  }
  OwnRows().Replace(static_cast<std::size_t>(index), FromQt(item));
  RowSet(index);
}

void TListBoxView::RowSet(int index) {
  viewport()->update(ItemRect(index));
  if (QAccessible::isActive()) {
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this)) {
      if (QAccessibleInterface* changed = list->child(index)) {
        QAccessibleEvent renamed(changed, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
      }
    }
  }
}

void TListBoxView::DeleteItem(int index) {
  if (index < 0 || index >= Count()) {
    return;
  }
  OwnRows().Erase(static_cast<std::size_t>(index));
  RowDeleted(index);
}

void TListBoxView::RowDeleted(int index) {
  // Deleting the selected row leaves none selected and emits no ItemSelected. A later selection
  // moves up with its row: 5 becomes 4 when row 2 goes.
  if (itemIndex_ == index) {
    itemIndex_ = -1;
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  RowsChanged(index);
  if (QAccessible::isActive()) {
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

void TListBoxView::RowsChanged(int from) {
  rangeStale_ = true;
  // Keeps the lowest row touched, -1 meaning none: changes at 7, 3 and 9 leave 3.
  changedFrom_ = changedFrom_ < 0 ? from : std::min(changedFrom_, from);
  settleLater_.Schedule();
}

// Reads the bar's value directly, because TopIndex would call Settle again while rangeStale_ is
// still set, without end.
void TListBoxView::Settle() const {
  if (!rangeStale_) {
    return;
  }
  // Settling changes no row, only catches the scroll bar up with them.
  auto* self = const_cast<TListBoxView*>(this);
  // Rows above the first one changed look as they did; where the view stood before the
  // changes decides, and if settling scrolls, that repaints by itself.
  if (changedFrom_ >= 0 && changedFrom_ <= verticalScrollBar()->value() + VisibleRowCount()) {
    // With the bar at 20 and rows 16 pixels high, a change at row 25 repaints from pixel 80; one
    // above the view repaints from 0.
    const int top = std::max(0, (changedFrom_ - verticalScrollBar()->value()) * RowHeight());
    self->viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
  }
  self->changedFrom_ = -1;
  self->UpdateScrollBar();
  if (std::exchange(self->followEnd_, false)) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
  }
}

void TListBoxView::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) {
    index = -1;
  }
  if (index == itemIndex_) {
    return;
  }
  itemIndex_ = index;
  EnsureVisible(index);
  viewport()->update();
  NotifySelection();
}

// Compares afterwards because SetItemIndex turns an index out of range into -1: that emits -1 if a
// row was selected, and nothing if none was.
void TListBoxView::SelectAsUser(int index) {
  const int before = itemIndex_;
  SetItemIndex(index);
  if (itemIndex_ != before) {
    emit ItemSelected(itemIndex_);
  }
}

void TListBoxView::Pick(int index) {
  if (Count() == 0) {
    return;
  }
  // Moves past either end stop at the end row: in a list of 5, Down on row 4 asks for 5 and gets
  // 4. The check for an empty list must come first, as clamp needs its upper bound not below its
  // lower.
  index = std::clamp(index, 0, Count() - 1);
  // Scrolls before comparing, so that a key that lands on the selected row still brings it back
  // into sight.
  EnsureVisible(index);
  if (index == itemIndex_) {
    return;
  }
  itemIndex_ = index;
  viewport()->update();
  NotifySelection();
  emit ItemSelected(index);
}

void TListBoxView::NotifySelection() {
  if (!QAccessible::isActive() || itemIndex_ < 0) {
    return;
  }
  if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this)) {
    if (QAccessibleInterface* row = list->child(itemIndex_)) {
      QAccessibleEvent selected(row, QAccessible::Selection);
      QAccessible::updateAccessibility(&selected);
      // Only a list that has the keyboard focus reports its row as focused.
      if (hasFocus()) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
      }
    }
  }
}

void TListBoxView::SetItemHeight(int height) {
  itemHeight_ = std::max(0, height);
  UpdateScrollBar();
  viewport()->update();
}

// At least 1, because IndexAt, VisibleRowCount and others divide by it.
int TListBoxView::RowHeight() const {
  return itemHeight_ > 0 ? itemHeight_ : std::max(1, fontMetrics().height());
}

int TListBoxView::TopIndex() const {
  Settle();
  return verticalScrollBar()->value();
}

int TListBoxView::TextRoom() const {
  return viewport()->width() - 2 * kTextIndent;
}

int TListBoxView::VisibleRowCount() const {
  // Counts whole rows only, so one cut off at the bottom is out of sight: 100 pixels hold 6 rows
  // of 16.
  return std::max(1, viewport()->height() / RowHeight());
}

QRect TListBoxView::ItemRect(int index) const {
  return QRect(0, (index - TopIndex()) * RowHeight(), viewport()->width(), RowHeight());
}

int TListBoxView::IndexAt(QPoint point) const {
  // Division rounds toward zero, so y = -5 would otherwise hit the top row.
  if (point.y() < 0) {
    return -1;
  }
  const int index = TopIndex() + point.y() / RowHeight();
  return index < Count() ? index : -1;
}

void TListBoxView::EnsureVisible(int index) {
  if (index < 0) {
    return;
  }
  // setValue is bounded by the bar's range, so a row just added could be out of reach under the
  // old one.
  Settle();
  const int top = TopIndex();
  const int visible = VisibleRowCount();
  if (index < top) {
    verticalScrollBar()->setValue(index);
  } else if (index >= top + visible) {
    // Makes the row the last in view: with 6 visible, index 20 sets the top to 15.
    verticalScrollBar()->setValue(index - visible + 1);
  }
}

void TListBoxView::UpdateScrollBar() {
  // Cleared before the bar is touched: setRange can scroll, or show the bar and so resize the
  // viewport, and the events that follow call Settle.
  rangeStale_ = false;
  QScrollBar* bar = verticalScrollBar();
  const int visible = VisibleRowCount();
  // The value is the top row's index, so 50 rows with 6 visible end at 44. When all rows fit, the
  // range is empty and the bar hides.
  bar->setRange(0, std::max(0, Count() - visible));
  bar->setPageStep(visible);
  bar->setSingleStep(1);
}

bool TListBoxView::event(QEvent* event) {
  // Input acts on where the list stands.
  Settle();
  return QAbstractScrollArea::event(event);
}

bool TListBoxView::viewportEvent(QEvent* event) {
  Settle();
  return QAbstractScrollArea::viewportEvent(event);
}

void TListBoxView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, palette().brush(QPalette::Base));
  const int height = RowHeight();
  // With top row 10 and 16-pixel rows, an area from y 32 to 63 paints rows 12 and 13.
  const int first = std::max(TopIndex(), TopIndex() + area.top() / height);
  const int last = std::min(Count() - 1, TopIndex() + area.bottom() / height);
  const QFont* shown = nullptr;
  for (int row = first; row <= last; ++row) {
    const QRect box = ItemRect(row);
    const bool selected = row == itemIndex_;
    if (selected) {
      painter.fillRect(box, palette().brush(QPalette::Highlight));
    }
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFont& font = fonts_.For((*rows_)[static_cast<std::size_t>(row)]);
    if (&font != shown) {
      painter.setFont(font);
      shown = &font;
    }
    painter.drawText(box.adjusted(kTextIndent, 0, -kTextIndent, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Item(row));
  }
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // With no row selected, the focus frame goes round row 0.
    focus.rect = ItemRect(std::max(0, itemIndex_));
    focus.backgroundColor = palette().color(itemIndex_ >= 0 ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void TListBoxView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void TListBoxView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    fonts_.SetFont(font());
    UpdateScrollBar();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void TListBoxView::keyPressEvent(QKeyEvent* event) {
  const int current = itemIndex_;
  // One row less than a page keeps the old selection in sight: with 6 visible, Page Down from row
  // 5 to 10 shows 5 to 10.
  const int page = std::max(1, VisibleRowCount() - 1);
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
      Pick(current + 1);
      return;
    case Qt::Key_Up:
    case Qt::Key_Left:
      Pick(current < 0 ? 0 : current - 1);
      return;
    case Qt::Key_PageDown:
      Pick(current + page);
      return;
    case Qt::Key_PageUp:
      Pick(current - page);
      return;
    case Qt::Key_Home:
      Pick(0);
      return;
    case Qt::Key_End:
      Pick(Count() - 1);
      return;
    default:
      break;
  }
  // A typed character moves to the next row that starts with it.
  const QString typed = event->text();
  if (!typed.isEmpty() && typed.front().isPrint() && Count() > 0) {
    for (int step = 1; step <= Count(); ++step) {
      // Starts after the current row and tries that one last: with 5 rows and row 3 selected the
      // order is 4, 0, 1, 2, 3.
      const int row = (std::max(current, 0) + step) % Count();
      if (Item(row).startsWith(typed, Qt::CaseInsensitive)) {
        Pick(row);
        return;
      }
    }
  }
  event->ignore();
}

void TListBoxView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const int row = IndexAt(event->position().toPoint());
  if (row >= 0) {
    Pick(row);
  }
}

void TListBoxView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || Count() == 0) {
    return;
  }
  const int y = event->position().toPoint().y();
  // Dragging outside the viewport picks a row beyond the view, which Pick scrolls to: with top row
  // 10, y = -3 picks row 9. IndexAt would give -1 there.
  Pick(y < 0 ? TopIndex() - 1 : TopIndex() + y / RowHeight());
}

void TListBoxView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TListBoxView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// The rows in sight before and after move as they are drawn; only those that come into sight
// paint (what waited to be painted moves with them).
void TListBoxView::scrollContentsBy(int dx, int dy) {
  // dy counts rows, as the bar does: moving from 10 to 12 gives -2, which shifts 16-pixel rows up
  // by 32. A jump of a whole view or more leaves nothing to reuse.
  if (dx == 0 && dy != 0 && std::abs(dy) < VisibleRowCount()) {
    viewport()->scroll(0, dy * RowHeight());
  } else {
    viewport()->update();
  }
}
