// The Qt 6 Widgets backend: peers for every kind of control, the message loop, the
// presenter and native handles. Creating it installs it as vcl's widget backend:
//
//   TQtBackend backend;            // uses the running QApplication or makes one
//   TApplication application;
//   Application->Initialize();     // the apartment's posts now run from Qt's loop
//   ...
#pragma once

#include <QApplication>
#include <functional>
#include <map>
#include <memory>

#include "qt/qt_messages.h"
#include "qt/qt_presenter.h"
#include "qt/qt_scale.h"
#include "vcl/peer.h"

class QEventLoop;
class QSocketNotifier;

class TQtBackend final : public IWidgetBackend {
 public:
  // scale 0 takes the primary screen's logical resolution over 96 dpi.
  explicit TQtBackend(double scale = 0);
  ~TQtBackend() override;
  TQtBackend(const TQtBackend&) = delete;
  TQtBackend& operator=(const TQtBackend&) = delete;

  const TScale& Scale() const { return scale_; }

  std::unique_ptr<IFormPeer> CreateFormPeer(IPeerEvents& events) override;
  std::unique_ptr<IButtonPeer> CreateButtonPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<ILabelPeer> CreateLabelPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<IGroupBoxPeer> CreateGroupBoxPeer(IControlPeer& parent,
                                                    IPeerEvents& events) override;
  std::unique_ptr<IEditPeer> CreateEditPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<IMemoPeer> CreateMemoPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<IListBoxPeer> CreateListBoxPeer(IControlPeer& parent,
                                                  IPeerEvents& events) override;
  std::unique_ptr<IComboBoxPeer> CreateComboBoxPeer(IControlPeer& parent,
                                                    IPeerEvents& events) override;
  std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(IControlPeer& parent,
                                                    IPeerEvents& events) override;
  std::unique_ptr<IImagePeer> CreateImagePeer(IControlPeer& parent, IPeerEvents& events) override;

  void Run() override;
  void Quit() override;
  void ProcessPendingEvents() override;
  void WatchReadable(int fd, std::function<void()> onReadable) override;
  void UnwatchReadable(int fd) override;
  IPresenter& Presenter() override { return presenter_; }
  TFrameExtents FrameExtents() const override;
  TBounds DesktopBounds() const override;

 private:
  struct TWatch {
    QSocketNotifier* Notifier = nullptr;
    // Shared with a running callback, which may unwatch its own descriptor.
    std::shared_ptr<std::function<void()>> Callback;
  };

  // First in, last out: it filters what Qt says from before the application is made.
  TQtMessageFilter messages_;
  std::unique_ptr<QApplication> ownApplication_;
  TScale scale_;
  TQtPresenter presenter_;
  // The loop Run is in, if any.
  QEventLoop* loop_ = nullptr;
  std::map<int, TWatch> watched_;
};
