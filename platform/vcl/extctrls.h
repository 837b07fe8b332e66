// TImage: a picture drawn at the top left of its bounds, clipped, unless stretched or
// centred.
#pragma once

#include "vcl/bitmap.h"
#include "vcl/controls.h"

// The values live here whether or not a peer exists, so they can be set early and read back
// without asking the peer.
class TImage : public TGraphicControl {
  VCL_DECLARE_CLASS(TImage)

  explicit TImage(TComponent* owner);

  // Refers to the stored picture itself, so a later SetPicture changes what the caller sees.
  const TBitmapData& Picture() const { return picture_; }
  void SetPicture(TBitmapData picture);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool Center() const { return center_; }
  void SetCenter(bool center);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  // Expects a peer of the kind CreatePeer makes.
  void PushState(IControlPeer& peer) override;

 private:
  TBitmapData picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool transparent_ = false;
};
