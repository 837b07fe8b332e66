/*
 * Holds back the repaint for a range, value or step change until a queued check finds that the
 * slider's rectangle or the ends it touches differ from what was last painted. At most one check
 * is pending, so changes made before it runs are judged together by their end result.
 */
#include "qt/steady_scroll_bar.h"

#include <QMetaObject>
#include <QStyle>
#include <QStyleOptionSlider>

TSteadyScrollBar::TSteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

TSteadyScrollBar::TLook TSteadyScrollBar::Look() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  TLook look;
  look.slider =
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  look.atStart = value() == minimum();
  look.atEnd = value() == maximum();
  return look;
}

void TSteadyScrollBar::sliderChange(SliderChange change) {
  const bool moved =
      change == SliderRangeChange || change == SliderValueChange || change == SliderStepsChange;
  // Held down, the slider follows the pointer and repaints as Qt decides.
  if (!moved || isSliderDown()) {
    QScrollBar::sliderChange(change);
    return;
  }
  if (!judging_) {
    judging_ = true;
    QMetaObject::invokeMethod(
        this, [this] { RepaintIfChanged(); }, Qt::QueuedConnection);
  }
}

void TSteadyScrollBar::RepaintIfChanged() {
  judging_ = false;
  if (Look() != painted_) {
    update();
  }
}

void TSteadyScrollBar::paintEvent(QPaintEvent* event) {
  // Recorded on every paint, whatever caused it, so that the next check compares with what was
  // really drawn.
  painted_ = Look();
  QScrollBar::paintEvent(event);
}
