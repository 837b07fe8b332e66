// What the control shows while it is active in place: its icon, as an image inside the
// host's widget, at the rectangle the host gave.
#pragma once

#include <memory>

#include "com/ole.h"

class TImage;

namespace connector {

class TInPlaceView {
 public:
  // Shows the icon inside the widget whose window is `parent`. Throws TConnectorError when
  // the handle is not one of this program's widgets.
  TInPlaceView(HWND parent, const RECT& position);
  TInPlaceView(const TInPlaceView&) = delete;
  TInPlaceView& operator=(const TInPlaceView&) = delete;
  ~TInPlaceView();

  void Move(const RECT& position);
  void SetVisible(bool visible);
  // The image, for tests.
  TImage* Image() const { return image_; }

 private:
  TImage* image_;  // ours; the parent widget only lends it a place
};

}  // namespace connector
