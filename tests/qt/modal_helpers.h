// Answers the modal window that a call is about to show, from the event loop that call
// runs: waits for the window, lets the test look at it, and the test's answer ends it.
//
//   TModalAnswer answer([&](QWidget& box) { ... click OK ... });
//   MessageDlg(...);            // returns once the answer clicked
//
// It lives in the test's scope, so it cannot answer a later test's window; a window that
// never came fails the test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

class TModalAnswer {
 public:
  // A modal window, or a popup menu.
  enum TKind { kModal, kPopup };

  explicit TModalAnswer(std::function<void(QWidget& modal)> answer, TKind kind = kModal)
      : answer_(std::move(answer)), kind_(kind) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Poll(); });
    timer_.start(10);
  }
  ~TModalAnswer() {
    if (!answered_) {
      ADD_FAILURE() << "no modal window was shown";
    }
  }
  TModalAnswer(const TModalAnswer&) = delete;
  TModalAnswer& operator=(const TModalAnswer&) = delete;

 private:
  void Poll() {
    QWidget* modal =
        kind_ == kModal ? QApplication::activeModalWidget() : QApplication::activePopupWidget();
    if (modal == nullptr || !modal->isVisible()) {
      return;
    }
    timer_.stop();
    answered_ = true;
    answer_(*modal);
  }

  std::function<void(QWidget&)> answer_;
  TKind kind_;
  QTimer timer_;
  bool answered_ = false;
};
