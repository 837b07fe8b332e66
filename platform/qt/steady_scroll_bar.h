// A scroll bar that repaints only when it would look different. A view that grows at its end
// and follows it moves its bar's range and value on every burst, but once the slider is as
// short as it gets and sits at the end, the bar looks the same after each move; a plain
// QScrollBar repaints it, and the parent under it, every time. Moves are judged once the
// loop comes round, against the look last painted, so that a range that grows before the
// value follows it does not count as a look of its own.
#pragma once

#include <QRect>
#include <QScrollBar>

class TSteadyScrollBar final : public QScrollBar {
 public:
  TSteadyScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What the bar shows: the slider, and which ends it is at (the arrows' look).
  struct TLook {
    QRect slider;
    bool atStart = false;
    bool atEnd = false;
    bool operator==(const TLook&) const = default;
  };
  TLook Look() const;
  void RepaintIfChanged();

  TLook painted_;
  bool judging_ = false;  // a look at the moves is queued
};
