// Keeps a top-level window's repaints to one a frame of its screen. Qt syncs a window's
// backing store as soon as the loop comes round after any change, so a window whose memo
// takes a line a millisecond would paint a thousand times a second, far more than the
// screen shows. An update request that comes sooner than a frame after the last paint is
// held back until that frame is due; the changes meanwhile gather into that one paint, made
// at the loop's first turn from then on, so that it rarely needs a wake-up of its own. The
// first change after a quiet spell paints at once.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QEvent;
class QWidget;

class TFramePacer {
 public:
  explicit TFramePacer(QWidget* window);
  ~TFramePacer();
  TFramePacer(const TFramePacer&) = delete;
  TFramePacer& operator=(const TFramePacer&) = delete;

  // For the window's event(): true when `event` is an update request held back for the
  // next frame, which the window must then not handle now.
  bool Holds(QEvent* event);

 private:
  qint64 FrameNs() const;
  void Paint();
  void PaintIfDue();

  QWidget* window_;
  QElapsedTimer sincePaint_;
  QTimer due_;
  QMetaObject::Connection turns_[2];
};
