// The memo and the status list as the window uses them: vcl's controls, drawn by the
// backend's peers, with what the user and assistive technology see.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "qstring_printer.h"
#include "qt/list_view.h"
#include "qt/memo_view.h"
#include "qt/qt_backend.h"
#include "qt/qt_text.h"
#include "vcl/testing/sample_form.h"
#include "widget_of.h"

namespace {

// Drives the sample form's memo and status list through their vcl controls and checks what arrives
// in the Qt widgets, on the clipboard and in the accessibility tree. The fixture shows the form
// once per test and looks up the widget behind each control, so a test can write on one side and
// read on the other. The controls hold 8-bit text and count selections in bytes, while the widgets
// hold a QString counted in UTF-16 units, so a non-ASCII text has different lengths on the two
// sides.
class QtMemoListPeers : public testing::Test {
 protected:
  QtMemoListPeers() {
    form_ = CreateComponent<TSampleForm>(&owner_);
    form_->Show();
    // qobject_cast gives null if the widget behind the control has another type.
    memo_ = qobject_cast<TMemoView*>(WidgetOf(*form_->meListenData));
    list_ = qobject_cast<TListBoxView*>(WidgetOf(*form_->lbStatus));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(*form_)));
  }

  // Members are destroyed in reverse order, so owner_ goes while the backend still exists. The
  // backend is also there before the constructor's body creates the form.
  TQtBackend backend_{1.0};
  TComponent owner_{nullptr};
  TSampleForm* form_ = nullptr;
  TMemoView* memo_ = nullptr;
  TListBoxView* list_ = nullptr;
};

TEST_F(QtMemoListPeers, DataEventsRunOnInOneExactText) {
  ASSERT_NE(memo_, nullptr);
  // What the data handler does: the old text, the counts, the data; caret to the end.
  static const char* const kData[] = {
      "AB",           "CD",       "h\xC3\xA9llo \xE2\x82\xAC", "\xF0\x9F\x98\x80", "line\r\n",
      "\xFF\xFE raw", "tab\there"};
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    // Each piece names its size in bytes and in UTF-16 units: "AB" gives "(2/2)", the four-byte
    // emoji "(4/2)".
    const std::string data = kData[i % std::size(kData)];
    const std::string piece = "(" + std::to_string(data.size()) + "/" +
                              std::to_string(ToQt(data).size()) + ") Bytes: " + data;
    form_->meListenData->SetText(form_->meListenData->Text() + piece);
    // The control wants a byte offset here, so the size of its 8-bit text is the end. Further down
    // the widget's caret must stand at its own, smaller length.
    form_->meListenData->SetSelStart(static_cast<int>(form_->meListenData->Text().size()));
    form_->lbStatus->Items().Add("- - - - - - - - -");
    expected += piece;
    // A turn of the loop now and then lets deferred work run between the changes, not just after
    // the last one.
    if (i % 100 == 0) {
      QCoreApplication::processEvents();
    }
  }
  ASSERT_EQ(form_->meListenData->Text(), expected);
  EXPECT_EQ(FromQt(memo_->Text()), expected) << "the widget shows exactly the control's text";
  // Only the fifth of the seven data strings has a line break. It comes up at i = 4, 11, ... 1999,
  // which is 2000 / 7 + 1 = 286 times.
  EXPECT_EQ(memo_->Text().count(u'\n'), 2000 / static_cast<int>(std::size(kData)) + 1)
      << "only the data's own line breaks";
  EXPECT_EQ(memo_->CaretPosition(), memo_->Length());
  EXPECT_EQ(memo_->SelectionLength(), 0);
  // The newest data is in sight.
  const qsizetype last = memo_->Lines().LineCount() - 1;
  EXPECT_LT(last, memo_->FirstVisibleLine() + memo_->VisibleLineCount());

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo_);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), "meListenData");
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), memo_->Text());
  EXPECT_EQ(text->cursorPosition(), text->characterCount());

  EXPECT_EQ(list_->Count(), 2000);
  EXPECT_EQ(list_->Item(1999), "- - - - - - - - -");
}

TEST_F(QtMemoListPeers, StartListenClearsTheMemo) {
  form_->meListenData->SetText("old data");
  form_->meListenData->SetText("");
  EXPECT_EQ(memo_->Length(), 0);
  form_->meListenData->SetText("(2/2) Bytes: AB");
  EXPECT_EQ(memo_->Text(), "(2/2) Bytes: AB");
}

TEST_F(QtMemoListPeers, WhatTheUserSelectsAndCopiesReachesTheControl) {
  form_->meListenData->SetText("(2/2) Bytes: h\xC3\xA9");
  memo_->setFocus();
  QTest::keyClick(memo_, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(memo_, Qt::Key_Left, Qt::ShiftModifier);
  // The prefix "(2/2) Bytes: " is 13 bytes. The two steps left cross the accented letter and the
  // h, so two characters are selected but three bytes.
  QTest::keyClick(memo_, Qt::Key_Left, Qt::ShiftModifier);
  // Selections count bytes of the 8-bit text.
  EXPECT_EQ(form_->meListenData->SelStart(), 13);
  EXPECT_EQ(form_->meListenData->SelLength(), 3);
  EXPECT_EQ(form_->meListenData->SelText(), "h\xC3\xA9");
  QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("h\xC3\xA9"));
  // Read-only: typing changes nothing.
  QTest::keyClicks(memo_, "xyz");
  EXPECT_EQ(form_->meListenData->Text(), "(2/2) Bytes: h\xC3\xA9");
}

// The memo reads the control's text in place: a selection and a copy that span many blocks
// of its line and position indexes give exactly the bytes selected, undecodable ones too,
// to the control, the clipboard and assistive technology alike.
TEST_F(QtMemoListPeers, ASelectionAcrossBlocksCopiesExactly) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) {
    text += "(" + std::to_string(i) + "/9) Bytes: h\xC3\xA9llo \xF0\x9F\x98\x80 \xFF\xFE";
    text += i % 5 == 0 ? "\r\n" : " ";
  }
  form_->meListenData->SetText(text);
  ASSERT_GT(memo_->Lines().LineCount(), 3000) << "many blocks of lines";
  // From inside the first block of lines to well past the second, starting and ending at
  // character boundaries the selection may not split.
  const std::size_t start = text.find("\xF0", 1000);
  const std::size_t end = text.find("\xFF", 250000);
  form_->meListenData->SetSelStart(static_cast<int>(start));
  form_->meListenData->SetSelLength(static_cast<int>(end + 1 - start));
  const std::string selected = text.substr(start, end + 1 - start);
  EXPECT_EQ(form_->meListenData->SelText(), selected);
  memo_->setFocus();
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), ToQt(selected));
  EXPECT_EQ(memo_->SelectedText(), ToQt(selected));

  QAccessibleTextInterface* accessible =
      QAccessible::queryAccessibleInterface(memo_)->textInterface();
  ASSERT_NE(accessible, nullptr);
  int from = 0;
  int to = 0;
  accessible->selection(0, &from, &to);
  EXPECT_EQ(accessible->text(from, to), ToQt(selected));
  EXPECT_EQ(accessible->text(0, -1), ToQt(text));
  // Extending the selection by keys reaches the control in bytes.
  QTest::keyClick(memo_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(form_->meListenData->SelText(), selected + "\xFE");
}

// The window's data handler moves the selection four times an event, and the memo applies
// only the last of a burst, at the loop's next turn; whatever acts on the selection before
// then (a key, a copy, assistive technology) must find that last one already in place.
TEST_F(QtMemoListPeers, InputRightAfterABurstActsOnItsSelection) {
  TMemo& memo = *form_->meListenData;
  memo_->setFocus();
  QCoreApplication::processEvents();
  for (int i = 0; i < 100; ++i) {
    memo.SetSelStart(static_cast<int>(memo.Text().size()));
    memo.SetSelText(i % 2 == 0 ? "(5/5) Bytes: hello" : "(2/2) Bytes: \xC3\xA9");
    memo.SetSelStart(static_cast<int>(memo.Text().size()));
    memo.SetSelLength(0);
  }
  // No turn of the loop in between.
  QTest::keyClick(memo_, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(memo.SelText(), "\xC3\xA9");
  memo.SetSelStart(3);
  memo.SetSelLength(5);
  QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), ToQt(memo.Text().substr(3, 5)));
  memo.SetSelStart(7);
  QAccessibleTextInterface* accessible =
      QAccessible::queryAccessibleInterface(memo_)->textInterface();
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->cursorPosition(), 7);
  // A new text puts the caret at the start, whatever selection waited before it.
  memo.SetSelStart(20);
  memo.SetText("fresh");
  EXPECT_EQ(memo_->CaretPosition(), 0);
  EXPECT_EQ(memo_->SelectionLength(), 0);
}

TEST_F(QtMemoListPeers, StatusRowsAreReadableByAssistiveTechnology) {
  form_->lbStatus->Items().Add("COM1 opened");
  form_->lbStatus->Items().Add("- - - - - - - - -");
  form_->lbStatus->Items().Add("Listening");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list_);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), "lbStatus");
  ASSERT_EQ(accessible->childCount(), 3);
  EXPECT_EQ(accessible->child(0)->text(QAccessible::Name), "COM1 opened");
  EXPECT_EQ(accessible->child(2)->text(QAccessible::Name), "Listening");
  form_->lbStatus->Items().Clear();
  // The interface obtained before Clear() must follow the list, not keep the rows it had when it
  // was queried.
  EXPECT_EQ(accessible->childCount(), 0);
  EXPECT_EQ(list_->Count(), 0);
}

}  // namespace
