/*
 * Keeps the picture, stretch and centre settings in the TImage and mirrors them in a peer. The
 * setters store first and forward only when a peer exists; PushState sends the stored values to
 * the peer it is given.
 */
#include "vcl/extctrls.h"

#include "vcl/properties.h"

const TClassInfo& TImage::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TImage, TGraphicControl>("TImage");
    // The picture as 16-colour bytes in a hex block (see BitmapFrom16ColorBytes).
    c.AddProperty("Picture", [](TComponent& comp, const TPropValue& v) {
      try {
        dynamic_cast<TImage&>(comp).SetPicture(BitmapFrom16ColorBytes(PropBytes(v)));
      } catch (const EConvertError& e) {
        // Only the message survives the change of type; the form reader catches it as an Exception
        // and puts the line and property name in front.
        throw Exception(e.Message());
      }
    });
    c.AddProperty("Stretch", BoolProperty(&TImage::SetStretch));
    c.AddProperty("Center", BoolProperty(&TImage::SetCenter));
    c.AddProperty("Transparent", BoolProperty(&TImage::SetTransparent));
    return c;
  }();
  return info;
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  StoreBounds({0, 0, 105, 105});
}

void TImage::SetPicture(TBitmapData picture) {
  picture_ = std::move(picture);
  if (auto* peer = PeerAs<IImagePeer>()) {
    // Passes picture_, since the parameter has just been moved from.
    peer->SetPicture(picture_);
  }
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  if (auto* peer = PeerAs<IImagePeer>()) {
    peer->SetStretch(stretch);
  }
}

void TImage::SetCenter(bool center) {
  center_ = center;
  if (auto* peer = PeerAs<IImagePeer>()) {
    peer->SetCenter(center);
  }
}

std::unique_ptr<IControlPeer> TImage::CreatePeer(IWidgetBackend& backend,
                                                 IControlPeer* parentPeer) {
  return backend.CreateImagePeer(*parentPeer, Events());
}

void TImage::PushState(IControlPeer& peer) {
  TGraphicControl::PushState(peer);
  // The cast is unchecked: it relies on the peer being the one CreatePeer made.
  auto& image = static_cast<IImagePeer&>(peer);
  image.SetPicture(picture_);
  image.SetStretch(stretch_);
  image.SetCenter(center_);
}
