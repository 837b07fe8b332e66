// How often and how much windows repaint: a window at most once a frame of its screen,
// however often it changes; a scroll bar only when it would look different; a list or a
// memo that scrolls paints only what comes into sight and what changed, and what it shows is
// still what a full paint draws.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "qt/frame_pacer.h"
#include "qt/list_view.h"
#include "qt/memo_view.h"
#include "qt/steady_scroll_bar.h"

namespace {

class TPacedWindow : public QWidget {
 public:
  int paints = 0;

 protected:
  bool event(QEvent* event) override { return pacer_.Holds(event) || QWidget::event(event); }
  void paintEvent(QPaintEvent*) override { ++paints; }

 private:
  TFramePacer pacer_{this};
};

class PaintPacing : public testing::Test {
 protected:
  PaintPacing() {
    window_.setGeometry(0, 0, 200, 150);
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    QTest::qWait(50);  // quiet: the next change paints at once
  }

  TPacedWindow window_;
};

TEST_F(PaintPacing, AChangeAfterAQuietSpellPaintsAtOnce) {
  const int before = window_.paints;
  window_.update();
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.paints, before + 1);
}

TEST_F(PaintPacing, AWindowChangingAllTheTimePaintsOnceAFrameAndShowsItsLastChange) {
  const int before = window_.paints;
  QElapsedTimer clock;
  clock.start();
  int changes = 0;
  while (clock.elapsed() < 300) {
    window_.update();
    ++changes;
    QCoreApplication::processEvents();
  }
  const int during = window_.paints - before;
  // A frame is at least 1/240 s on any screen; the offscreen one has 60 a second.
  const double frames = 300.0 * window_.screen()->refreshRate() / 1000;
  EXPECT_LE(during, frames + 2) << changes << " changes";
  EXPECT_GE(during, 5) << "the window still paints while it keeps changing";
  // The change that came last, held for its frame, is painted too.
  window_.update();
  const int held = window_.paints;
  QTest::qWait(100);
  EXPECT_GT(window_.paints, held);
}

// A change held for its frame is painted at the first turn of the loop once the frame is
// due, with whatever wakes the loop then, not at a wake-up of its own later.
TEST_F(PaintPacing, AHeldChangePaintsWithTheFirstWakeOnceItsFrameIsDue) {
  window_.update();
  QCoreApplication::processEvents();
  const int painted = window_.paints;
  window_.update();  // within the frame: held
  QCoreApplication::processEvents();
  ASSERT_EQ(window_.paints, painted);

  const int frameMs = static_cast<int>(1000 / window_.screen()->refreshRate());
  int atWake = -1;
  QEventLoop loop;
  // Something else wakes the loop just after the frame; the held paint goes with it, well
  // before the half frame more that the pacer's own timer would wait.
  QTimer::singleShot(frameMs + 2, [] {});
  QTimer::singleShot(frameMs + 5, [&] {
    atWake = window_.paints;
    loop.quit();
  });
  loop.exec();
  EXPECT_EQ(atWake, painted + 1);
}

class SteadyScrollBar : public testing::Test {
 protected:
  SteadyScrollBar() : bar_(Qt::Vertical, nullptr) {
    bar_.setGeometry(0, 0, 16, 130);
    bar_.setRange(0, 1000);
    bar_.setPageStep(9);
    bar_.setValue(1000);
    bar_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    bar_.installEventFilter(&paints_);
    QTest::qWait(20);
    paints_.count = 0;
  }

  // The moves are judged at the loop's next turn, and painting follows at the one after.
  static void Settle() { QTest::qWait(5); }

  // Counts the bar's paints.
  struct TPaints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      count += event->type() == QEvent::Paint ? 1 : 0;
      return false;
    }
  } paints_;
  TSteadyScrollBar bar_;
};

TEST_F(SteadyScrollBar, RepaintsOnlyWhenItsLookChanges) {
  // A list that grows and follows its end: the shortest slider stays at the end.
  for (int rows = 1001; rows < 1101; ++rows) {
    bar_.setRange(0, rows);
    bar_.setValue(rows);
    Settle();
  }
  EXPECT_EQ(paints_.count, 0);
  const struct {
    const char* name;
    int value;
  } moves[] = {{"away from the end", 500}, {"to the start", 0}, {"back to the end", 1100}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.name);
    const int before = paints_.count;
    bar_.setValue(move.value);
    Settle();
    EXPECT_EQ(paints_.count, before + 1);
  }
  const int before = paints_.count;
  bar_.setRange(0, 5);  // a long slider again
  Settle();
  EXPECT_EQ(paints_.count, before + 1);
}

// What the window shows of a view's viewport (the backing store, which moved areas are
// copied within) against the viewport painted afresh.
bool ShowsWhatAPaintDraws(QWidget* viewport) {
  QTest::qWait(30);  // settled and painted
  QWidget* window = viewport->window();
  const QPoint at = viewport->mapTo(window, QPoint(0, 0));
  const QImage shown =
      window->screen()
          ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  const QImage painted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return shown == painted;
}

TEST(ScrollingViews, AListFollowingItsEndShowsEveryRowItHas) {
  TListBoxView list;
  list.setGeometry(0, 0, 97, 129);
  list.SetItemHeight(13);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // Bursts of one row and of a few, then an edit of a row in sight and a selection.
  for (int burst = 0; burst < 12; ++burst) {
    for (int i = 0; i <= burst % 3; ++i) {
      list.AddItem(QString("row %1.%2").arg(burst).arg(i));
    }
    ASSERT_TRUE(ShowsWhatAPaintDraws(list.viewport())) << burst;
  }
  list.SetItem(list.Count() - 2, "changed");
  list.AddItem("after the change");
  EXPECT_TRUE(ShowsWhatAPaintDraws(list.viewport()));
  list.SetItemIndex(list.Count() - 3);
  list.AddItem("after the selection");
  EXPECT_TRUE(ShowsWhatAPaintDraws(list.viewport()));
}

TEST(ScrollingViews, AMemoFollowingItsEndShowsEveryLineItHas) {
  TMemoView memo;
  memo.setGeometry(0, 0, 369, 73);
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  // Short lines, one or a few a burst, one that wraps, and a selection made and dropped.
  for (int burst = 0; burst < 12; ++burst) {
    for (int i = 0; i <= burst % 3; ++i) {
      memo.AppendText(QString("line %1.%2\n").arg(burst).arg(i));
    }
    if (burst == 7) {
      memo.AppendText(QString(120, u'w') + u'\n');
    }
    memo.SetSelection(memo.Length(), 0);
    ASSERT_TRUE(ShowsWhatAPaintDraws(memo.viewport())) << burst;
  }
  memo.SetSelection(memo.Length() - 12, 8);
  EXPECT_TRUE(ShowsWhatAPaintDraws(memo.viewport()));
  memo.SetSelection(memo.Length(), 0);
  EXPECT_TRUE(ShowsWhatAPaintDraws(memo.viewport()));
}

}  // namespace
