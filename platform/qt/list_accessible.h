// What assistive technology sees of a list box: a list whose children are its rows, each
// named by its text. Row objects are made when asked for and stand for a row index.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TListBoxView;

class TListAccessible final : public QAccessibleWidget {
 public:
  explicit TListAccessible(TListBoxView* list);
  ~TListAccessible() override;

  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

 private:
  TListBoxView* List() const;

  mutable QHash<int, QAccessible::Id> rows_;
  mutable QHash<QAccessible::Id, int> indexes_;
};
