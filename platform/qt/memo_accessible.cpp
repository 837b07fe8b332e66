/*
 * Presents a memo to assistive technology through Qt's accessibility interfaces. Queries are
 * answered from the memo as it stands at that moment, with nothing kept here that could go stale.
 * Selection and caret requests go through SelectAsUser, so the memo signals them as changes by the
 * user.
 */
#include "qt/memo_accessible.h"

#include <algorithm>
#include <climits>

#include "qt/memo_view.h"
#include "qt/qt_text.h"

namespace {

int ToInt(qsizetype value) {
  return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX));
}

}  // namespace

TMemoAccessible::TMemoAccessible(TMemoView* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemoView* TMemoAccessible::Memo() const {
  return static_cast<TMemoView*>(widget());
}

// Qt reaches the text methods through this pointer. The cast has to come before the conversion to
// void*, as the text interface is a base of its own and may lie at another address than the
// object.
void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) {
    return static_cast<QAccessibleTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString TMemoAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value) {
    return Memo()->Text();
  }
  return QAccessibleWidget::text(kind);
}

QAccessible::State TMemoAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = Memo()->IsReadOnly();
  state.editable = !Memo()->IsReadOnly();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex == 0 && Memo()->SelectionLength() > 0) {
    *startOffset = ToInt(Memo()->SelectionStart());
    *endOffset = ToInt(Memo()->SelectionStart() + Memo()->SelectionLength());
  }
}

int TMemoAccessible::selectionCount() const {
  return Memo()->SelectionLength() > 0 ? 1 : 0;
}

void TMemoAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void TMemoAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) {
    Memo()->SelectAsUser(Memo()->CaretPosition(), 0);
  }
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) {
    // An end before the start gives a negative length: from 8 to 3 it is -5, which puts the anchor
    // at 8 and the caret at 3.
    Memo()->SelectAsUser(startOffset, endOffset - startOffset);
  }
}

int TMemoAccessible::cursorPosition() const {
  return ToInt(Memo()->CaretPosition());
}

void TMemoAccessible::setCursorPosition(int position) {
  Memo()->SelectAsUser(position, 0);
}

QString TMemoAccessible::text(int startOffset, int endOffset) const {
  // -1 stands for the end, as assistive technology asks for "everything".
  const std::size_t end = endOffset < 0 ? Memo()->NarrowLength() : Memo()->NarrowOffset(endOffset);
  // Holding the start to the end keeps substr within the text and makes a reversed range empty.
  const std::size_t start = std::min(Memo()->NarrowOffset(std::max(0, startOffset)), end);
  return ToQt(Memo()->NarrowText().substr(start, end - start));
}

int TMemoAccessible::characterCount() const {
  return ToInt(Memo()->Length());
}

QRect TMemoAccessible::characterRect(int offset) const {
  const QRect box = Memo()->CharacterRect(offset);
  return QRect(Memo()->viewport()->mapToGlobal(box.topLeft()), box.size());
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Memo()->viewport()->mapFromGlobal(point);
  // PositionAt takes the nearest line for a point outside the text, so points off the viewport are
  // turned away here.
  if (!Memo()->viewport()->rect().contains(local)) {
    return -1;
  }
  return ToInt(Memo()->PositionAt(local));
}

void TMemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // The end goes first, so that where both do not fit the start is the one left in sight.
  Memo()->EnsureVisible(endIndex);
  Memo()->EnsureVisible(startIndex);
}

QString TMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // One run without attributes of its own covers the whole text.
  *startOffset = 0;
  *endOffset = characterCount();
  Q_UNUSED(offset);
  return QString();
}
