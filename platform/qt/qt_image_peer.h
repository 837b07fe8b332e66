// The image's peer: a widget that draws a picture of design pixels, scaled like the layout.
#pragma once

#include <QImage>
#include <QWidget>

#include "qt/qt_peer.h"

class TImageWidget final : public QWidget {
 public:
  TImageWidget(QWidget* parent, double scale);

  void SetPicture(const TBitmapData& picture);
  const QImage& Picture() const { return image_; }
  void SetStretch(bool stretch);
  void SetCenter(bool center);
  // Where the picture is drawn, in the widget's coordinates.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  double scale_;
  bool stretch_ = false;
  bool center_ = false;
};

class TQtImagePeer final : public TQtPeer<IImagePeer, TImageWidget> {
 public:
  TQtImagePeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  // An image has no text.
  void SetText(std::string_view) override {}
  void SetPicture(const TBitmapData& picture) override;
  void SetStretch(bool stretch) override;
  void SetCenter(bool center) override;
};
