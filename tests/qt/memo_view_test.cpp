/*
 * Drives a shown TMemoView through its own calls, simulated keys and mouse events, and its
 * accessibility interface, then compares text, wrapped lines, caret, selection and scroll bars
 * with exact values. The wrapped lines hold 8-bit text and count bytes, while the widget's
 * positions count UTF-16 units, so many texts here contain characters for which the two differ.
 * Scroll bar changes wait for the event loop's next turn, which decides where a test may call
 * processEvents.
 */
#include "qt/memo_view.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <cmath>

#include "com/text.h"
#include "modal_helpers.h"

namespace {

// Expected values go through NarrowToWide because QString::fromUtf8 would replace an undecodable
// byte such as \xFF with U+FFFD. The explicit length keeps the conversion from depending on a
// terminator.
QString FromNarrow(std::string_view narrow) {
  const std::u16string wide = NarrowToWide(narrow);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

class MemoView : public testing::Test {
 protected:
  // The fixed size settles the wrap width and how many lines are visible; it is low enough that a
  // few hundred appends overflow it. The check is an EXPECT because gtest's ASSERT macros cannot
  // be used in a constructor.
  MemoView() {
    memo_.setGeometry(0, 0, 369, 73);
    memo_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&memo_));
  }

  // What drawing shows: every line's characters plus the line breaks between them. The
  // memo's text must be exactly this, or a break was added or lost.
  QString Reassembled() const {
    const TWrappedText& lines = memo_.Lines();
    std::string shown;
    for (qsizetype i = 0; i < lines.LineCount(); ++i) {
      const TWrappedText::TLine& line = lines.Line(i);
      // The slice runs from Start to LineEnd, so it takes in the break as well as the characters.
      // Lines that overlap or leave a gap therefore show up as a difference from the memo's text.
      shown += lines.Text().substr(static_cast<std::size_t>(line.Start),
                                   static_cast<std::size_t>(lines.LineEnd(i) - line.Start));
    }
    return FromNarrow(shown);
  }

  TMemoView memo_;
};

TEST_F(MemoView, ManyAppendsKeepTheExactText) {
  // Data events run on without breaks, with multi-byte characters, and now and then with
  // line breaks of their own.
  static const char* const kChunks[] = {"(5/5) Bytes: hello",
                                        "(4/2) Bytes: \xC3\xA9\xE2\x82\xAC",
                                        "(4/2) Bytes: \xF0\x9F\x98\x80",
                                        "(3/3) Bytes: a\r\n",
                                        "(1/1) Bytes: \xFF",
                                        "(2/2) Bytes: \t\n"};
  std::string narrow;
  QString expected;
  for (int i = 0; i < 3000; ++i) {
    const char* chunk = kChunks[i % std::size(kChunks)];
    narrow += chunk;
    // The 8-bit text converted on the way in, or converted first.
    if (i % 2 == 0) {
      // With six chunks, an even i always picks an even chunk: the plain one, the four-byte
      // character and the lone \xFF arrive as bytes, the other three as wide text.
      memo_.AppendNarrow(chunk);
    } else {
      memo_.AppendText(FromNarrow(chunk));
    }
    expected += FromNarrow(chunk);
  }
  EXPECT_EQ(memo_.Text(), expected);
  EXPECT_EQ(memo_.Text(), FromNarrow(narrow));
  EXPECT_EQ(memo_.NarrowLength(), narrow.size());
  EXPECT_EQ(Reassembled(), expected);
  // Each of the 500 rounds brings two line feeds, so 1000 breaks make 1001 lines, counting the
  // empty one after the last break, before wrapping adds more.
  EXPECT_GT(memo_.Lines().LineCount(), 1000);
}

TEST_F(MemoView, DataWithoutBreaksIsWrappedButNotBroken) {
  for (int i = 0; i < 200; ++i) {
    memo_.AppendText(u"(10/10) Bytes: 0123456789");
  }
  EXPECT_FALSE(memo_.Text().contains(u'\n'));
  EXPECT_GT(memo_.Lines().LineCount(), 10);
  EXPECT_EQ(Reassembled(), memo_.Text());
  // Every line holds something and fits the width it was wrapped to, measured here
  // character by character with the memo's own font (the blank a line breaks after may
  // reach past it).
  const TWrappedText& lines = memo_.Lines();
  // The widths below are compared with this value, so a memo that was not yet laid out must stop
  // the test here.
  ASSERT_GT(lines.WrapWidth(), 0);
  const QFontMetricsF metrics(memo_.font());
  for (qsizetype i = 0; i < lines.LineCount(); ++i) {
    qreal width = 0;
    for (QChar c : FromNarrow(lines.LineText(i)).trimmed()) {
      // QFontMetricsF keeps fractions; whole-pixel advances would add up a rounding error along
      // the line.
      width += metrics.horizontalAdvance(c);
    }
    // The text has no breaks, so an empty line would mean that a wrap took no characters.
    EXPECT_GT(lines.Line(i).Length, 0) << "line " << i;
    EXPECT_LE(width, lines.WrapWidth()) << "line " << i << ": " << lines.LineText(i);
  }
}

// Printable ASCII is laid out unshaped, which it reads the same without; a line with
// anything else (an accent that combines with its letter, a joining right-to-left script)
// is shaped: its characters stand where Qt's own shaped layout puts them.
TEST_F(MemoView, ALineThatNeedsShapingIsShaped) {
  // Without a face for it, Arabic would be boxes shaped or not (scripts/deps.sh installs one).
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Arabic).isEmpty());
  // The literal is split because b is a hex digit: "\x81b" would be read as one long escape.
  const std::string text =
      "ae\xCC\x81"
      "b \xD9\x84\xD8\xA7\xD9\x84 x";
  memo_.SetNarrowText(text);
  const QString wide = FromNarrow(text);
  // This layout is the reference. NoWrap keeps the whole text on one line, and createLine may only
  // be called between beginLayout and endLayout.
  QTextLayout shaped(wide, memo_.font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  shaped.setTextOption(option);
  shaped.beginLayout();
  const QTextLine line = shaped.createLine();
  shaped.endLayout();
  const int left = memo_.CharacterRect(0).left();
  // The loop includes wide.size(), the caret place after the last character, so CharacterRect must
  // answer for that too. Subtracting left removes the memo's margin, and the tolerance of one
  // pixel covers whole-pixel rectangles against fractional positions.
  for (int i = 0; i <= wide.size(); ++i) {
    EXPECT_NEAR(memo_.CharacterRect(i).left() - left, std::floor(line.cursorToX(i)), 1.0)
        << "at " << i;
  }
}

TEST_F(MemoView, SetTextReplacesAndGoesToTheTop) {
  memo_.AppendText(QString(5000, u'x'));
  // The caret goes to the end first, so that SetText has both a caret and a scroll position to
  // reset.
  memo_.SetSelection(memo_.Length(), 0);
  memo_.SetText(u"fresh");
  EXPECT_EQ(memo_.Text(), "fresh");
  EXPECT_EQ(memo_.CaretPosition(), 0);
  EXPECT_EQ(memo_.verticalScrollBar()->value(), 0);
  memo_.SetText(u"");
  EXPECT_EQ(memo_.Length(), 0);
  // An empty text still has one line, where the caret stands.
  EXPECT_EQ(memo_.Lines().LineCount(), 1);
}

TEST_F(MemoView, CaretAtTheEndScrollsTheNewestDataIntoView) {
  for (int i = 0; i < 300; ++i) {
    memo_.AppendText(u"(10/10) Bytes: 0123456789");
  }
  EXPECT_EQ(memo_.FirstVisibleLine(), 0) << "appending alone does not scroll";
  // No event loop turn follows, so FirstVisibleLine must already take this new caret into account.
  memo_.SetSelection(memo_.Length(), 0);
  const qsizetype last = memo_.Lines().LineCount() - 1;
  EXPECT_GE(last, memo_.FirstVisibleLine());
  EXPECT_LT(last, memo_.FirstVisibleLine() + memo_.VisibleLineCount());
  EXPECT_EQ(memo_.SelectionStart(), memo_.Length());
  EXPECT_EQ(memo_.SelectionLength(), 0);
}

// A burst of data events, each appending and putting the caret after the new text as the
// window does, costs the scroll bar one change at the loop's next turn, which then shows
// the newest line.
TEST_F(MemoView, ABurstOfAppendsMovesTheScrollBarOnceAtTheNextTurn) {
  QSignalSpy ranges(memo_.verticalScrollBar(), &QAbstractSlider::rangeChanged);
  QSignalSpy moves(memo_.verticalScrollBar(), &QAbstractSlider::valueChanged);
  for (int i = 0; i < 1000; ++i) {
    // Length() is asked on every pass and must not make the scroll bar catch up early.
    memo_.AppendText(u"(10/10) Bytes: 0123456789");
    memo_.SetSelection(memo_.Length(), 0);
  }
  EXPECT_EQ(ranges.count(), 0);
  EXPECT_EQ(moves.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(ranges.count(), 1);
  EXPECT_EQ(moves.count(), 1);
  const qsizetype last = memo_.Lines().LineCount() - 1;
  // The newest line is the bottom one: with last at 99 and 5 lines visible, the first is 99 - 5 +
  // 1 = 95.
  EXPECT_EQ(memo_.FirstVisibleLine(), last - memo_.VisibleLineCount() + 1);
}

TEST_F(MemoView, SelectionIsClampedAndNeverSplitsAPair) {
  memo_.SetText(QString::fromUtf16(u"a\U0001F600b"));
  // The units are a at 0, the pair at 1 and 2, and b at 3. Start 2 falls inside the pair and moves
  // back to 1; end 12 is cut to the length, 4, which leaves 3 units.
  memo_.SetSelection(2, 10);
  EXPECT_EQ(memo_.SelectionStart(), 1);
  EXPECT_EQ(memo_.SelectionLength(), 3);
  EXPECT_EQ(memo_.SelectedText(), QString::fromUtf16(u"\U0001F600b"));
  // A negative length selects backwards: the anchor stays at 3 and the caret goes to 1, the start
  // of the selection.
  memo_.SetSelection(3, -2);
  EXPECT_EQ(memo_.SelectionStart(), 1);
  EXPECT_EQ(memo_.CaretPosition(), 1);
  EXPECT_EQ(memo_.SelectedText(), QString::fromUtf16(u"\U0001F600"));
}

// The two signals are for the user's own edits. Changes made by calls must stay silent, or code
// that pushes a text or selection would hear it back as input.
TEST_F(MemoView, ProgrammaticChangesAreNotReportedAsTheUsers) {
  QSignalSpy selection(&memo_, &TMemoView::SelectionEdited);
  QSignalSpy text(&memo_, &TMemoView::TextEdited);
  memo_.SetText(u"abc");
  memo_.AppendText(u"def");
  memo_.SetSelection(1, 2);
  EXPECT_EQ(selection.count(), 0);
  EXPECT_EQ(text.count(), 0);
}

TEST_F(MemoView, SelectAllAndCopyGiveTheExactText) {
  const QString text = FromNarrow("first \xC3\xA9\r\nsecond\tline\n(5/5) Bytes: end");
  memo_.SetText(text);
  memo_.setFocus();
  QSignalSpy selection(&memo_, &TMemoView::SelectionEdited);
  QTest::keyClick(&memo_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&memo_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  // Select all is the one change to report; copying leaves the selection as it was.
  EXPECT_EQ(selection.count(), 1);
}

TEST_F(MemoView, TheContextMenuCopiesTheExactSelection) {
  const QString text = FromNarrow("alpha\r\nb\xC3\xA9ta gamma");
  memo_.SetText(text);
  // Units 3 to 9 are "ha", the \r\n pair, and "b\xC3\xA9t", so the copy has to keep both a line
  // break and a multi-byte character.
  memo_.SetSelection(3, 7);
  // Cleared so that text left by an earlier copy cannot pass the check.
  QGuiApplication::clipboard()->clear();
  QStringList actions;
  // This has to be in place before the event that opens the menu. The lambda must have run by the
  // time sendEvent returns, since the checks after it read the clipboard and the collected actions
  // at once.
  TModalAnswer answer(
      [&](QWidget& menu) {
        QAction* copy = nullptr;
        for (QAction* action : menu.actions()) {
          actions.push_back(action->text());
          if (action->text() == "&Copy") {
            copy = action;
          }
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isEnabled());
        copy->trigger();
        // Triggering an action from code does not close its menu.
        menu.close();
      },
      TModalAnswer::kPopup);
  const QPoint at(5, 5);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo_.viewport()->mapToGlobal(at));
  QApplication::sendEvent(memo_.viewport(), &event);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(3, 7));
  EXPECT_FALSE(actions.contains("Cu&t")) << "read-only: nothing to cut";
  EXPECT_TRUE(actions.contains("Select &All"));
}

TEST_F(MemoView, KeyboardMovesTheCaret) {
  memo_.SetText(u"one two\nthree\nfour");
  memo_.setFocus();
  struct TStep {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    qsizetype Caret;
    qsizetype SelectionLength;
  };
  // Each step starts where the one before left the caret, so their order matters. The lines start
  // at 0, 8 and 14. Down from column 7 stops at the end of the shorter "three", 8 + 5 = 13. Right
  // without Shift at 10 drops the selection and stays at its end. Up from the end of "four",
  // column 4, gives 8 + 4 = 12.
  const TStep steps[] = {
      {Qt::Key_End, Qt::NoModifier, 7, 0},       {Qt::Key_Down, Qt::NoModifier, 13, 0},
      {Qt::Key_Home, Qt::NoModifier, 8, 0},      {Qt::Key_Right, Qt::ShiftModifier, 9, 1},
      {Qt::Key_Right, Qt::ShiftModifier, 10, 2}, {Qt::Key_Right, Qt::NoModifier, 10, 0},
      {Qt::Key_End, Qt::ControlModifier, 18, 0}, {Qt::Key_Up, Qt::NoModifier, 12, 0},
      {Qt::Key_Home, Qt::ControlModifier, 0, 0}, {Qt::Key_Right, Qt::ControlModifier, 4, 0},
      {Qt::Key_Left, Qt::ControlModifier, 0, 0},
  };
  for (const TStep& step : steps) {
    QTest::keyClick(&memo_, step.Key, step.Modifiers);
    EXPECT_EQ(memo_.CaretPosition(), step.Caret) << "key " << step.Key;
    EXPECT_EQ(memo_.SelectionLength(), step.SelectionLength) << "key " << step.Key;
  }
}

// No call to SetReadOnly here: read-only is how the memo starts.
TEST_F(MemoView, ReadOnlyIgnoresTyping) {
  memo_.SetText(u"abc");
  memo_.setFocus();
  QTest::keyClicks(&memo_, "xyz");
  QTest::keyClick(&memo_, Qt::Key_Backspace);
  EXPECT_EQ(memo_.Text(), "abc");
}

TEST_F(MemoView, EditableAcceptsTypingAndReportsIt) {
  memo_.SetReadOnly(false);
  memo_.SetText(u"ac");
  memo_.setFocus();
  memo_.SetSelection(1, 0);
  QSignalSpy edited(&memo_, &TMemoView::TextEdited);
  QTest::keyClicks(&memo_, "b");
  EXPECT_EQ(memo_.Text(), "abc");
  QTest::keyClick(&memo_, Qt::Key_Return);
  EXPECT_EQ(memo_.Text(), "ab\nc");
  QTest::keyClick(&memo_, Qt::Key_Backspace);
  QTest::keyClick(&memo_, Qt::Key_Delete);
  EXPECT_EQ(memo_.Text(), "ab");
  // One report for each key: b, Return, Backspace, which takes the break out again, and Delete,
  // which removes the c.
  EXPECT_EQ(edited.count(), 4);
}

TEST_F(MemoView, MouseDragSelectsAndDoubleClickSelectsAWord) {
  memo_.SetText(u"alpha beta gamma");
  const QRect first = memo_.CharacterRect(0);
  const QRect sixth = memo_.CharacterRect(6);
  // The press lands on the left edge of the first character, so the selection is anchored before
  // it, at 0.
  QTest::mousePress(memo_.viewport(), Qt::LeftButton, {},
                    first.center() - QPoint(first.width() / 2, 0));
  // A move changes no button, so the first button argument is NoButton, while the second says that
  // the left one is held, which makes this a drag. It ends on the left edge of character 6, so the
  // blank at 5 is selected and the b is not.
  QMouseEvent move(QEvent::MouseMove, QPointF(sixth.left(), sixth.center().y()),
                   memo_.viewport()->mapToGlobal(QPointF(sixth.left(), sixth.center().y())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo_.viewport(), &move);
  QTest::mouseRelease(memo_.viewport(), Qt::LeftButton, {},
                      QPoint(sixth.left(), sixth.center().y()));
  EXPECT_EQ(memo_.SelectedText(), "alpha ");

  // Character 8 is the t, inside the word, so the selection must grow both ways and leave out the
  // blanks around it.
  const QRect inBeta = memo_.CharacterRect(8);
  QTest::mouseDClick(memo_.viewport(), Qt::LeftButton, {}, inBeta.center());
  EXPECT_EQ(memo_.SelectedText(), "beta");
}

TEST_F(MemoView, AccessibleTextIsTheWidgetsText) {
  QString text;
  for (int i = 0; i < 500; ++i) {
    text += FromNarrow("(4/2) Bytes: \xC3\xA9\xE2\x82\xAC ");
  }
  memo_.AppendText(text);
  memo_.SetSelection(3, 4);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&memo_);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_TRUE(accessible->state().readOnly);
  EXPECT_TRUE(accessible->state().multiLine);
  QAccessibleTextInterface* textInterface = accessible->textInterface();
  ASSERT_NE(textInterface, nullptr);
  // Assistive technology counts UTF-16 units, as the widget does: each piece is 16 units but 19
  // bytes, which makes 8000 rather than 9500.
  EXPECT_EQ(textInterface->characterCount(), text.size());
  EXPECT_EQ(textInterface->text(0, textInterface->characterCount()), text);
  // An end of -1 stands for the end of the text.
  EXPECT_EQ(textInterface->text(0, -1), text);
  EXPECT_EQ(accessible->text(QAccessible::Value), text);
  EXPECT_EQ(textInterface->cursorPosition(), 7);
  ASSERT_EQ(textInterface->selectionCount(), 1);
  int start = 0;
  int end = 0;
  textInterface->selection(0, &start, &end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 7);

  QSignalSpy reported(&memo_, &TMemoView::SelectionEdited);
  // The last two arguments are start and end, not start and length, so 1 and 2 select one
  // character. Unlike SetSelection, this counts as the user's change and is reported once.
  textInterface->setSelection(0, 1, 2);
  EXPECT_EQ(memo_.SelectionStart(), 1);
  EXPECT_EQ(memo_.SelectionLength(), 1);
  EXPECT_EQ(reported.count(), 1);

  const QRect box = textInterface->characterRect(0);
  EXPECT_EQ(textInterface->offsetAtPoint(box.center()), 0);
}

TEST_F(MemoView, ByteOffsetsFollowTheNarrowText) {
  const std::string narrow =
      "a\xC3\xA9"
      "b\xF0\x9F\x98\x80"
      "c";
  // Bytes and units run apart: b is byte 3 but unit 2, the pair takes bytes 4 to 7 and units 3 and
  // 4, and c is byte 8 but unit 5. The ends are 9 and 6.
  memo_.SetText(FromNarrow(narrow));
  EXPECT_EQ(memo_.NarrowLength(), narrow.size());
  EXPECT_EQ(memo_.PositionOfNarrow(3), 2);  // after "a\xC3\xA9"
  EXPECT_EQ(memo_.PositionOfNarrow(8), 5);  // after the pair
  EXPECT_EQ(memo_.NarrowOffset(5), 8u);
  EXPECT_EQ(memo_.NarrowOffset(memo_.Length()), narrow.size());
}

}  // namespace
