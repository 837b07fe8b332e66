/*
 * Draws a bitmap in a widget, behind a peer that forwards vcl's calls to it. The setters store the
 * picture or a flag and request a repaint; paintEvent then draws into the rectangle PictureRect
 * works out from the widget's current size.
 */
#include "qt/qt_image_peer.h"

#include <QPainter>
#include <cmath>

namespace {

// The picture sits on its parent's background; it has no colour of its own.
constexpr TPeerLook kImageLook{QPalette::WindowText, QPalette::Window, false, false, true};

}  // namespace

TImageWidget::TImageWidget(QWidget* parent, double scale) : QWidget(parent), scale_(scale) {}

void TImageWidget::SetPicture(const TBitmapData& picture) {
  if (picture.Empty()) {
    image_ = QImage();
  } else {
    // Pixels are copied, so the image does not depend on picture afterwards.
    image_ = QImage(picture.Width, picture.Height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.Height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
      for (int x = 0; x < picture.Width; ++x) {
        line[x] = picture.Pixel(x, y);
      }
    }
  }
  update();
}

void TImageWidget::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImageWidget::SetCenter(bool center) {
  center_ = center;
  update();
}

QRect TImageWidget::PictureRect() const {
  if (image_.isNull()) {
    return QRect();
  }
  // Stretching wins over centring and ignores the picture's proportions.
  if (stretch_) {
    return rect();
  }
  // At scale 1.5 a 100 by 33 picture becomes 150 by 50. Centred in a widget of 200 by 40 it starts
  // at 25, -5, so its top and bottom are cut off evenly.
  const QSize size(static_cast<int>(std::lround(image_.width() * scale_)),
                   static_cast<int>(std::lround(image_.height() * scale_)));
  if (center_) {
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  }
  return QRect(QPoint(0, 0), size);
}

void TImageWidget::paintEvent(QPaintEvent*) {
  if (image_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(PictureRect(), image_);
}

TQtImagePeer::TQtImagePeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new TImageWidget(parent, scale.Factor()), events, scale, kImageLook) {}

void TQtImagePeer::SetPicture(const TBitmapData& picture) {
  Widget()->SetPicture(picture);
}

void TQtImagePeer::SetStretch(bool stretch) {
  Widget()->SetStretch(stretch);
}

void TQtImagePeer::SetCenter(bool center) {
  Widget()->SetCenter(center);
}
