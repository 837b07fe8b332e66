// The Qt backend's message loop: posts to the apartment from other threads run on the GUI
// thread, between input events, from Qt's own loop.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "com/apartment.h"
#include "modal_helpers.h"
#include "qt/qt_backend.h"
#include "vcl/application.h"
#include "vcl/testing/sample_form.h"
#include "widget_of.h"

namespace {

using namespace std::chrono_literals;

class QtMessageLoop : public testing::Test {
 protected:
  QtMessageLoop() {
    application_.Initialize();
    apartment_ = application_.Apartment();
  }

  // Quits a loop that did not end by itself, so that a fault fails instead of hanging.
  void ArmWatchdog() {
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, &watchdog_, [this] {
      watchdogFired_ = true;
      backend_.Quit();
    });
    watchdog_.start(10s);
  }

  TQtBackend backend_{1.0};
  TApplication application_;
  std::shared_ptr<TApartment> apartment_;
  QTimer watchdog_;
  bool watchdogFired_ = false;
};

TEST_F(QtMessageLoop, PostsFromAnotherThreadRunOnTheGuiThreadInOrder) {
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> offThread{false};
  constexpr int kPosts = 200;
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      apartment_->Post([&, i] {
        if (std::this_thread::get_id() != gui) {
          offThread = true;
        }
        order.push_back(i);
        if (i == kPosts - 1) {
          Application->Terminate();
        }
      });
      if (i % 50 == 0) {
        std::this_thread::sleep_for(1ms);
      }
    }
  });
  ArmWatchdog();
  application_.Run();
  poster.join();
  EXPECT_FALSE(watchdogFired_) << "the loop did not run the posts";
  EXPECT_FALSE(offThread);
  ASSERT_EQ(order.size(), static_cast<size_t>(kPosts));
  for (int i = 0; i < kPosts; ++i) {
    EXPECT_EQ(order[static_cast<size_t>(i)], i);
  }
}

TEST_F(QtMessageLoop, APostWaitsUntilTheInputEventBeingHandledIsDone) {
  TComponent owner(nullptr);
  auto* form = CreateComponent<TSampleForm>(&owner);
  form->Show();
  bool ran = false;
  bool ranInsideHandler = false;
  form->btnOpen->OnClick = [&](TObject*) {
    std::thread([&] { apartment_->Post([&] { ran = true; }); }).join();
    ranInsideHandler = ran;
  };
  QTest::mouseClick(WidgetOf(*form->btnOpen), Qt::LeftButton);
  EXPECT_FALSE(ranInsideHandler);
  EXPECT_FALSE(ran);
  // Qt's loop notices the wake descriptor by itself.
  for (int i = 0; i < 100 && !ran; ++i) {
    backend_.ProcessPendingEvents();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(ran);
}

// A flood of posted calls, each as slow as a data event's handler can be, does not hold up
// a click that comes meanwhile: the loop gives way after a slice, handles the click, and
// goes on with the flood in its order.
TEST_F(QtMessageLoop, AClickDuringAFloodOfPostsWaitsAtMostASlice) {
  TComponent owner(nullptr);
  auto* form = CreateComponent<TSampleForm>(&owner);
  form->Show();
  QWidget* button = WidgetOf(*form->btnOpen);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(button->window()));
  constexpr int kFlood = 1000;
  std::vector<int> order;
  int ranWhenQueued = -1;
  int ranWhenClicked = -1;
  form->btnOpen->OnClick = [&](TObject*) {
    ranWhenClicked = static_cast<int>(order.size());
    Application->Terminate();
  };
  auto queueClick = [button] {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(
          button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier));
    }
  };
  std::thread poster([&] {
    for (int i = 0; i < kFlood; ++i) {
      apartment_->Post([&, i] {
        order.push_back(i);
        if (i == 0) {
          // The user clicks while the whole flood is waiting.
          queueClick();
          ranWhenQueued = static_cast<int>(order.size());
        }
        if (ranWhenClicked < 0) {
          std::this_thread::sleep_for(1ms);
        }
      });
    }
  });
  poster.join();
  ArmWatchdog();
  application_.Run();
  EXPECT_FALSE(watchdogFired_) << "the click was never handled";
  ASSERT_GE(ranWhenClicked, ranWhenQueued);
  // A slice of 5 ms holds about 6 of these calls; the click may also wait for the slice of
  // the loop's next turn.
  EXPECT_LE(ranWhenClicked - ranWhenQueued, 20)
      << "the click waited for " << ranWhenClicked - ranWhenQueued << " posted calls";
  application_.ProcessMessages();
  ASSERT_EQ(order.size(), static_cast<size_t>(kFlood));
  for (int i = 0; i < kFlood; ++i) {
    ASSERT_EQ(order[static_cast<size_t>(i)], i);
  }
}

TEST_F(QtMessageLoop, PostsKeepRunningWhileAModalBoxIsUp) {
  bool boxUp = false;
  bool ranDuringBox = false;
  TModalAnswer answer([&](QWidget& box) {
    // A device event arrives while the box waits for the user.
    boxUp = true;
    std::thread([&] { apartment_->Post([&] { ranDuringBox = boxUp; }); }).join();
    QTimer::singleShot(50, &box, [&box] { box.close(); });
  });
  TMessageBox box;
  box.Kind = mtWarning;
  box.Title = "Warning";
  box.Text = "waiting";
  box.Buttons = {mbOK};
  backend_.Presenter().MessageBox(box);
  boxUp = false;
  EXPECT_TRUE(ranDuringBox);
}

TEST_F(QtMessageLoop, QuitEndsRunAndAnUnwatchedDescriptorIsNotCalled) {
  int calls = 0;
  const int fd = apartment_->WakeFd();
  backend_.UnwatchReadable(fd);
  backend_.WatchReadable(fd, [&] {
    ++calls;
    apartment_->Drain();
  });
  apartment_->Post([] {});
  QTimer stop;
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, &stop, [&] { backend_.Quit(); });
  stop.start(20);
  backend_.Run();
  EXPECT_EQ(calls, 1);
  backend_.UnwatchReadable(fd);
  apartment_->Post([] {});
  backend_.ProcessPendingEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(apartment_->HasPending());
  apartment_->Drain();
}

}  // namespace
