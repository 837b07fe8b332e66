#include "qt/frame_pacer.h"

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
  QObject::connect(&due_, &QTimer::timeout, window_, [this] {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
  });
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
    // then wait for this one.
    const qint64 left = frame - sincePaint_.nsecsElapsed();
    due_.start(static_cast<int>((left + 999'999) / 1'000'000));
    return true;
  }
  sincePaint_.start();
  return false;
}
