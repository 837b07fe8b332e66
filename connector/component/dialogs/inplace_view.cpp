/*
 * Shows the control's icon as an image inside a host widget looked up from its window handle, then
 * moves, hides and finally frees that image.
 */
#include "inplace_view.h"

#include "icon.h"
#include "texts/error.h"
#include "vcl/controls.h"
#include "vcl/extctrls.h"

namespace connector {

TInPlaceView::TInPlaceView(HWND parent, const RECT& position) {
  TWinControl* host = FindControl(parent);
  if (host == nullptr) {
    throw TConnectorError(TErrorKind::Dialog, 0, "",
                          "the window given for in-place activation is not one of this "
                          "program's widgets");
  }
  image_ = new TImage(nullptr);
  image_->SetName("VornicIcon");
  image_->SetPicture(ControlIcon());
  image_->SetCenter(true);
  Move(position);
  // Parented last, so the image already has its picture and bounds when it joins the host widget.
  image_->SetParent(host);
}

TInPlaceView::~TInPlaceView() {
  image_->Free();
}

void TInPlaceView::Move(const RECT& position) {
  image_->SetBounds(position.left, position.top, RectWidth(position), RectHeight(position));
}

void TInPlaceView::SetVisible(bool visible) {
  image_->SetVisible(visible);
}

}  // namespace connector
