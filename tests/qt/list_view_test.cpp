#include "qt/list_view.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

class ListBoxView : public testing::Test {
 protected:
  ListBoxView() {
    list_.setGeometry(0, 0, 97, 129);
    list_.SetItemHeight(13);
    list_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&list_));
  }

  TListBoxView list_;
};

TEST_F(ListBoxView, RowsKeepTheirTextAndOrder) {
  for (int i = 0; i < 2000; ++i) {
    list_.AddItem(QString::number(i));
  }
  list_.InsertItem(0, "first");
  list_.InsertItem(list_.Count(), "last");
  list_.SetItem(1, "zero");
  list_.DeleteItem(2);
  ASSERT_EQ(list_.Count(), 2001);
  EXPECT_EQ(list_.Item(0), "first");
  EXPECT_EQ(list_.Item(1), "zero");
  EXPECT_EQ(list_.Item(2), "2");
  EXPECT_EQ(list_.Item(2000), "last");
  // 8-bit rows are converted as every crossing converts them, undecodable bytes included.
  list_.AddNarrowItem("\xC3\xA9t\xC3\xA9 \xFF");
  EXPECT_EQ(list_.Item(2001), QString::fromUtf16(u"\u00e9t\u00e9 \xDCFF"));
  list_.DeleteItem(2001);
  // Out-of-range edits change nothing.
  list_.InsertItem(-1, "x");
  list_.SetItem(5000, "x");
  list_.DeleteItem(5000);
  EXPECT_EQ(list_.Count(), 2001);
  // The scroll bar follows at the loop's next turn.
  QCoreApplication::processEvents();
  EXPECT_EQ(list_.verticalScrollBar()->maximum(), 2001 - list_.VisibleRowCount());
  list_.Clear();
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(list_.ItemIndex(), -1);
}

TEST_F(ListBoxView, RowsHaveTheItemHeight) {
  list_.SetItems({"a", "b", "c"});
  EXPECT_EQ(list_.ItemRect(2).top(), 26);
  EXPECT_EQ(list_.ItemRect(2).height(), 13);
  EXPECT_EQ(list_.IndexAt(QPoint(5, 27)), 2);
  EXPECT_EQ(list_.IndexAt(QPoint(5, 40)), -1);
}

// A list that shows its last row keeps the newest in view as rows come, as a log does; one
// the user scrolled back stays where it is until it is at the end again.
TEST_F(ListBoxView, AddedRowsStayInViewUnlessScrolledBack) {
  const int visible = list_.VisibleRowCount();
  for (int i = 0; i < 100; ++i) {
    list_.AddItem(QString::number(i));
    ASSERT_EQ(list_.TopIndex(), std::max(0, i + 1 - visible)) << i;
  }
  list_.verticalScrollBar()->setValue(10);
  list_.AddItem("100");
  EXPECT_EQ(list_.TopIndex(), 10);
  list_.SetItemIndex(100);
  EXPECT_EQ(list_.TopIndex(), 101 - visible);
  list_.AddItem("101");
  EXPECT_EQ(list_.TopIndex(), 102 - visible);
  EXPECT_TRUE(list_.viewport()->rect().contains(list_.ItemRect(101)));
  // Rows put in elsewhere do not move the view.
  list_.InsertItem(0, "first");
  EXPECT_EQ(list_.TopIndex(), 102 - visible);
}

// A burst of rows, as a flood of events brings them, costs the scroll bar one change at the
// loop's next turn, and the list then shows its newest row; anything that asks where the
// list stands meanwhile gets the settled answer.
TEST_F(ListBoxView, ABurstOfRowsMovesTheScrollBarOnceAtTheNextTurn) {
  QSignalSpy ranges(list_.verticalScrollBar(), &QAbstractSlider::rangeChanged);
  for (int i = 0; i < 1000; ++i) {
    list_.AddItem(QString::number(i));
  }
  EXPECT_EQ(ranges.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(ranges.count(), 1);
  const int visible = list_.VisibleRowCount();
  EXPECT_EQ(list_.TopIndex(), 1000 - visible);
  for (int i = 0; i < 10; ++i) {
    list_.AddItem(QString::number(1000 + i));
  }
  EXPECT_EQ(list_.TopIndex(), 1010 - visible) << "a question settles at once";
  EXPECT_EQ(ranges.count(), 2);
}

TEST_F(ListBoxView, ClickAndKeysPickRowsAndReportThem) {
  list_.SetItems({"a", "b", "c", "d"});
  QSignalSpy picked(&list_, &TListBoxView::ItemSelected);
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, list_.ItemRect(2).center());
  EXPECT_EQ(list_.ItemIndex(), 2);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(list_.ItemIndex(), 3);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(list_.ItemIndex(), 3);
  QTest::keyClick(&list_, Qt::Key_Home);
  EXPECT_EQ(list_.ItemIndex(), 0);
  QTest::keyClick(&list_, Qt::Key_C);
  EXPECT_EQ(list_.ItemIndex(), 2);
  ASSERT_EQ(picked.count(), 4);
  EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
  EXPECT_EQ(picked.at(3).at(0).toInt(), 2);

  list_.SetItemIndex(1);
  EXPECT_EQ(picked.count(), 4) << "a pushed index is not the user's pick";
}

TEST_F(ListBoxView, AccessibleRowsAreNamedByTheirText) {
  list_.SetItems({"Connected", "- - - - - - - - -"});
  list_.AddItem("Closed");
  list_.SetItemIndex(2);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list_);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::List);
  ASSERT_EQ(accessible->childCount(), 3);
  const char* const names[] = {"Connected", "- - - - - - - - -", "Closed"};
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* row = accessible->child(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), names[i]);
    EXPECT_EQ(row->parent(), accessible);
    EXPECT_EQ(accessible->indexOfChild(row), i);
    EXPECT_EQ(row->state().selected, i == 2);
  }
  EXPECT_EQ(accessible->child(1), accessible->child(1)) << "row objects are kept";
  const QRect second = accessible->child(1)->rect();
  EXPECT_EQ(accessible->childAt(second.center().x(), second.center().y()), accessible->child(1));
  list_.DeleteItem(2);
  EXPECT_EQ(accessible->childCount(), 2);
}

}  // namespace
