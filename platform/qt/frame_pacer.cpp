#include "qt/frame_pacer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

constexpr double kFallbackHz = 60;

}  // namespace

TFramePacer::TFramePacer(QWidget* window) : window_(window) {
  due_.setSingleShot(true);
  due_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&due_, &QTimer::timeout, window_, [this] { Paint(); });
  // Each turn of the loop looks whether a held paint is due by now, so that it goes with
  // whatever woke the loop instead of waking it once more.
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(window_->thread())) {
    turns_[0] = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, window_,
                                 [this] { PaintIfDue(); });
    turns_[1] =
        QObject::connect(loop, &QAbstractEventDispatcher::awake, window_, [this] { PaintIfDue(); });
  }
}

// The window outlives its pacer by the rest of its destruction.
TFramePacer::~TFramePacer() {
  for (const QMetaObject::Connection& turn : turns_) {
    QObject::disconnect(turn);
  }
}

void TFramePacer::Paint() {
  due_.stop();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
}

void TFramePacer::PaintIfDue() {
  if (due_.isActive() && sincePaint_.nsecsElapsed() >= FrameNs()) {
    Paint();
  }
}

qint64 TFramePacer::FrameNs() const {
  const QScreen* screen = window_->screen();
  const double hz =
      screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : kFallbackHz;
  return static_cast<qint64>(1e9 / hz);
}

bool TFramePacer::Holds(QEvent* event) {
  if (event->type() != QEvent::UpdateRequest) {
    return false;
  }
  if (due_.isActive()) {
    return true;  // the paint already waits for its frame
  }
  // Until the window is on screen a request paints nothing, and must not hold back the
  // first paint.
  const QWindow* handle = window_->windowHandle();
  if (handle == nullptr || !handle->isExposed()) {
    return false;
  }
  const qint64 frame = FrameNs();
  if (sincePaint_.isValid() && sincePaint_.nsecsElapsed() < frame) {
    // The repaint manager sends no other request until one is handled, so the changes until
    // then wait for this one. It goes at the first turn of the loop once its frame is due;
    // the timer, half a frame later, is for a loop that nothing else wakes by then.
    const qint64 left = frame - sincePaint_.nsecsElapsed() + frame / 2;
    due_.start(static_cast<int>((left + 999'999) / 1'000'000));
    return true;
  }
  sincePaint_.start();
  return false;
}
