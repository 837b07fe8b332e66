// The list box's widget: rows of one height, drawn only where they are in sight, so that
// adding a row costs the same however many rows there are. One row at a time is selected.
// Rows added at the end stay in view while the list shows its last row. The rows are vcl's
// 8-bit rows, read where the list box keeps them (Attach) or held here, and converted only
// where drawn or asked for.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <string_view>
#include <vector>

#include "qt/layout_font.h"
#include "qt/settle_later.h"
#include "vcl/packed_strings.h"

class TListBoxView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TListBoxView(QWidget* parent = nullptr);

  int Count() const { return static_cast<int>(rows_->Size()); }
  // The text of a row; index must be in range.
  QString Item(int index) const;

  void SetItems(const std::vector<QString>& items);
  void AddItem(const QString& item);
  // The same with text in vcl's 8-bit encoding, converted straight into the list's rows.
  void AddNarrowItem(std::string_view item);
  // Out-of-range indexes are ignored (vcl checks them before they get here).
  void InsertItem(int index, const QString& item);
  void SetItem(int index, const QString& item);
  void DeleteItem(int index);
  void Clear() { SetItems({}); }

  // Reads the rows from `rows`, which outlives this, instead of holding a copy. From then on
  // their owner changes them and says so, after each change, with one of the Row calls.
  void Attach(const TPackedStrings& rows);
  bool Attached() const { return rows_ != &own_; }
  void RowsReplaced();
  void RowAdded();
  void RowInserted(int index);
  void RowSet(int index);
  void RowDeleted(int index);

  // The selected row or -1; setting it scrolls the row into view and is not reported.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // SetItemIndex on the user's behalf (assistive technology): reported as ItemSelected.
  void SelectAsUser(int index);

  // Row height in pixels; 0 takes it from the font.
  void SetItemHeight(int height);
  int RowHeight() const;
  int TopIndex() const;
  int VisibleRowCount() const;
  // The width a row's text has before it is cut.
  int TextRoom() const;
  // A row's box in viewport coordinates, and the row at a point (-1 below the last).
  QRect ItemRect(int index) const;
  int IndexAt(QPoint point) const;
  void EnsureVisible(int index);

 signals:
  // The user picked a row.
  void ItemSelected(int index);

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollBar();
  // The rows held here, a copy of the attached ones first if need be.
  TPackedStrings& OwnRows();
  void RowsChanged(int from);
  // The scroll bar's range, following new rows at the end and the repaint wait for Settle, which
  // the loop runs once after a burst of rows; whatever reads the scroll position settles first.
  void Settle() const;
  void Pick(int index);
  void NotifySelection();

  // The rows end to end: a long status list costs its characters, not a string per row.
  TPackedStrings own_;
  const TPackedStrings* rows_ = &own_;
  TLayoutFonts fonts_;
  int itemIndex_ = -1;
  int itemHeight_ = 0;
  bool rangeStale_ = false;
  // The first row changed since the last settling, -1 when none.
  int changedFrom_ = -1;
  bool followEnd_ = false;  // the list showed its last row before the rows waiting to settle
  TSettleLater settleLater_{this, [this] { Settle(); }};
};
