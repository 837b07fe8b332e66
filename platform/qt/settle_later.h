// Runs a widget's settling once at the loop's next turn, however often it is asked for
// until then: how the views put scroll-bar work off over a burst of changes.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

class TSettleLater {
 public:
  // `owner` is the widget the settling belongs to; a turn after it is gone runs nothing.
  TSettleLater(QObject* owner, std::function<void()> settle)
      : owner_(owner), settle_(std::move(settle)) {}
  TSettleLater(const TSettleLater&) = delete;
  TSettleLater& operator=(const TSettleLater&) = delete;

  void Schedule() {
    if (queued_) {
      return;
    }
    queued_ = true;
    QMetaObject::invokeMethod(
        owner_,
        [this] {
          queued_ = false;
          settle_();
        },
        Qt::QueuedConnection);
  }

 private:
  QObject* owner_;
  std::function<void()> settle_;
  bool queued_ = false;
};
