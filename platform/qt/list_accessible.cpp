/*
 * Presents a list box to assistive technology as a list whose children are its rows. Row objects
 * are made on demand by child(), registered with QAccessible and remembered by row and by id, so
 * repeated queries get the same object until the list's interface is destroyed. childAt and
 * focusChild find a row number and go through child() as well.
 */
#include "qt/list_accessible.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "qt/list_view.h"

namespace {

// Stands for a position, not for an item: after an insertion above it, the same object reports
// whatever text now sits at its row.
class TListRowAccessible final : public QAccessibleInterface {
 public:
  TListRowAccessible(TListBoxView* list, int row) : list_(list), row_(row) {}

  // The QPointer turns null when the list is destroyed, and a row past the end becomes invalid
  // when the list shrinks. It is valid again if the list grows back.
  bool isValid() const override { return list_ && row_ < list_->Count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Value)) {
      return QString();
    }
    return list_->Item(row_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) {
      return QRect();
    }
    // ItemRect is relative to the viewport, while accessibility clients expect screen coordinates.
    const QRect box = list_->ItemRect(row_);
    return QRect(list_->viewport()->mapToGlobal(box.topLeft()), box.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = list_->ItemIndex() == row_;
    // Keyboard focus stays with the list widget, so the selected row counts as focused while the
    // list has it.
    state.focused = state.selected && list_->hasFocus();
    const int top = list_->TopIndex();
    // With top row 10 and 5 visible rows, rows 10 to 14 are on screen.
    state.offscreen = row_ < top || row_ >= top + list_->VisibleRowCount();
    state.invisible = !list_->isVisible();
    state.disabled = !list_->isEnabled();
    return state;
  }

 private:
  QPointer<TListBoxView> list_;
  int row_;
};

}  // namespace

TListAccessible::TListAccessible(TListBoxView* list) : QAccessibleWidget(list, QAccessible::List) {}

TListAccessible::~TListAccessible() {
  // Row objects are not tied to a QObject, so nothing else deletes them.
  for (QAccessible::Id id : std::as_const(rows_)) {
    QAccessible::deleteAccessibleInterface(id);
  }
}

// The cast holds because the constructor accepts nothing but a TListBoxView.
TListBoxView* TListAccessible::List() const {
  return static_cast<TListBoxView*>(widget());
}

QAccessible::State TListAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiSelectable = false;
  return state;
}

int TListAccessible::childCount() const {
  return List()->Count();
}

// The pointer returned stays owned by QAccessible's registry, so callers must not delete it; the
// destructor removes it by id.
QAccessibleInterface* TListAccessible::child(int index) const {
  if (index < 0 || index >= List()->Count()) {
    return nullptr;
  }
  auto it = rows_.constFind(index);
  if (it != rows_.constEnd()) {
    return QAccessible::accessibleInterface(*it);
  }
  auto* row = new TListRowAccessible(List(), index);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(row);
  rows_.insert(index, id);
  indexes_.insert(id, index);
  return row;
}

// Looks the row up by registered id, so an interface that child() did not make gives -1, as does a
// row that no longer exists.
int TListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) {
    return -1;
  }
  auto it = indexes_.constFind(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)));
  return it != indexes_.constEnd() && child->isValid() ? *it : -1;
}

QAccessibleInterface* TListAccessible::childAt(int x, int y) const {
  const QPoint local = List()->viewport()->mapFromGlobal(QPoint(x, y));
  // A point over the frame or a scroll bar lies outside the viewport and belongs to no row.
  if (!List()->viewport()->rect().contains(local)) {
    return nullptr;
  }
  const int row = List()->IndexAt(local);
  return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface* TListAccessible::focusChild() const {
  if (!List()->hasFocus() || List()->ItemIndex() < 0) {
    return nullptr;
  }
  return child(List()->ItemIndex());
}
