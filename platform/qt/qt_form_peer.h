// A form's peer: a top-level dialog window whose client area holds the children. vcl's
// bounds are the outer frame; the client area is that less the frame extents the backend
// reports. Closing asks vcl; the window does not hide itself.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <memory>

#include "qt/frame_pacer.h"
#include "qt/qt_peer.h"

class TQtFormPeer;

class TFormWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit TFormWindow(TQtFormPeer* peer) : peer_(peer), pacer_(this) {}
  void Detach() { peer_ = nullptr; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Escape asks a modal form to close, which ends it with mrCancel as its Cancel button
  // would; a modeless form stays.
  void reject() override;

 private:
  TQtFormPeer* peer_;
  TFramePacer pacer_;
};

class TQtFormPeer final : public TQtPeer<IFormPeer, TFormWindow> {
 public:
  TQtFormPeer(IPeerEvents& events, const TScale& scale, const TFrameExtents& frame);
  ~TQtFormPeer() override;

  void SetBounds(const TBounds& bounds) override;
  void SetVisible(bool visible) override;
  void SetText(std::string_view text) override;
  void SetFocus() override;
  void SetTabChain(const std::vector<IControlPeer*>& order) override;
  void SetBorderStyle(TFormBorderStyle style) override;
  void RunModal() override;
  void EndModal() override;

  // From the window.
  void CloseRequested();
  bool IsModal() const { return modalLoop_ != nullptr; }
  void Moved();

 private:
  static QPoint OnScreen(const QRect& outer);
  void Place();

  TFrameExtents frame_;
  TBounds bounds_;
  TFormBorderStyle style_ = bsSizeable;
  QEventLoop* modalLoop_ = nullptr;
  bool endRequested_ = false;
  bool placing_ = false;
  // Cleared by the destructor, for a modal loop whose form went while it ran.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
