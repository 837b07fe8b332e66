/*
 * Connects vcl to Qt Widgets: the backend makes sure a QApplication exists, installs itself as
 * vcl's widget backend, hands out one peer per control and runs the event loop. A control's peer
 * is created inside the widget of its parent's peer, so parents must come first; a form's peer has
 * no parent. The scale is settled before installation because the peers are built with it.
 * Descriptor watches are kept in one map and deliver their callbacks from whichever Qt loop is
 * running.
 */
#include "qt/qt_backend.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <stdexcept>

#include "qt/accessible_factory.h"
#include "qt/display_failure.h"
#include "qt/qt_edit_peers.h"
#include "qt/qt_form_peer.h"
#include "qt/qt_image_peer.h"
#include "qt/qt_list_peers.h"
#include "qt/qt_standard_peers.h"

namespace {

// QApplication keeps a reference to its argument count for its whole life.
int g_argc = 1;
// QApplication takes its arguments as writable strings, so the name is an array rather than a
// literal.
char g_programName[] = "vornic";
char* g_argv[] = {g_programName, nullptr};

// Throws instead of passing null on, because a Qt widget created without a parent would become a
// window of its own.
QWidget& ParentOf(IControlPeer& parent) {
  QWidget* widget = ParentWidgetOf(parent);
  if (widget == nullptr) {
    throw std::logic_error("a control's parent has no window of the Qt backend");
  }
  return *widget;
}

}  // namespace

TQtBackend::TQtBackend(double scale) {
  if (QCoreApplication::instance() == nullptr) {
    // Lives to the end of this branch, so it spans the construction of the application and nothing
    // after it.
    TDisplayOpening opening;
    ownApplication_ = std::make_unique<QApplication>(g_argc, g_argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    // A process can have one application object only, and one without widget support cannot be
    // replaced here.
    throw std::logic_error("the Qt backend needs a QApplication, not another application");
  }
  // vcl decides when the program ends, not the last window closing.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallAccessibleFactory();
  // Needs the application to exist, since the screens are known only from then on. A scale of 1.5
  // is taken as given; 0 or a negative one asks the primary screen.
  scale_ = scale > 0 ? TScale(scale) : TScale::ForPrimaryScreen();
  // Comes last, so vcl never sees a backend without its scale, nor one whose constructor threw.
  SetWidgetBackend(this);
}

// This body runs while ownApplication_ still exists, which the posted deletions at its end depend
// on.
TQtBackend::~TQtBackend() {
  // Another backend may have been installed since; its registration must stay.
  if (WidgetBackend() == this) {
    SetWidgetBackend(nullptr);
  }
  for (auto& [fd, watch] : watched_) {
    // The notifiers have no QObject parent, so the map is their only owner.
    delete watch.Notifier;
  }
  watched_.clear();
  // Widgets of destroyed peers wait for the loop to delete them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<IFormPeer> TQtBackend::CreateFormPeer(IPeerEvents& events) {
  return std::make_unique<TQtFormPeer>(events, scale_, FrameExtents());
}

std::unique_ptr<IButtonPeer> TQtBackend::CreateButtonPeer(IControlPeer& parent,
                                                          IPeerEvents& events) {
  return std::make_unique<TQtButtonPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<ILabelPeer> TQtBackend::CreateLabelPeer(IControlPeer& parent, IPeerEvents& events) {
  return std::make_unique<TQtLabelPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<IGroupBoxPeer> TQtBackend::CreateGroupBoxPeer(IControlPeer& parent,
                                                              IPeerEvents& events) {
  return std::make_unique<TQtGroupBoxPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<IEditPeer> TQtBackend::CreateEditPeer(IControlPeer& parent, IPeerEvents& events) {
  return std::make_unique<TQtEditPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<IMemoPeer> TQtBackend::CreateMemoPeer(IControlPeer& parent, IPeerEvents& events) {
  return std::make_unique<TQtMemoPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<IListBoxPeer> TQtBackend::CreateListBoxPeer(IControlPeer& parent,
                                                            IPeerEvents& events) {
  return std::make_unique<TQtListBoxPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<IComboBoxPeer> TQtBackend::CreateComboBoxPeer(IControlPeer& parent,
                                                              IPeerEvents& events) {
  return std::make_unique<TQtComboBoxPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<ICheckBoxPeer> TQtBackend::CreateCheckBoxPeer(IControlPeer& parent,
                                                              IPeerEvents& events) {
  return std::make_unique<TQtCheckBoxPeer>(&ParentOf(parent), events, scale_);
}

std::unique_ptr<IImagePeer> TQtBackend::CreateImagePeer(IControlPeer& parent, IPeerEvents& events) {
  return std::make_unique<TQtImagePeer>(&ParentOf(parent), events, scale_);
}

// Calls may nest: the outer loop is remembered on the stack and restored, so Quit reaches the
// innermost Run. A form's modal loop is not recorded in loop_, so a Quit during one takes effect
// after that loop has ended.
void TQtBackend::Run() {
  QEventLoop loop;
  QEventLoop* outer = loop_;
  loop_ = &loop;
  loop.exec();
  loop_ = outer;
}

// Without a running loop the request is dropped, not remembered: a Quit before Run does not stop
// Run from starting.
void TQtBackend::Quit() {
  if (loop_ != nullptr) {
    loop_->quit();
  }
}

void TQtBackend::ProcessPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A descriptor has at most one watch; a second call replaces the first callback.
void TQtBackend::WatchReadable(int fd, std::function<void()> onReadable) {
  UnwatchReadable(fd);
  TWatch watch;
  watch.Callback = std::make_shared<std::function<void()>>(std::move(onReadable));
  watch.Notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
  // The lambda owns a share of the callback and has the notifier as its context, so both last
  // until the notifier is deleted, even after the map entry is erased.
  QObject::connect(watch.Notifier, &QSocketNotifier::activated, watch.Notifier,
                   [callback = watch.Callback] {
                     // A copy keeps the callback alive if it unwatches its descriptor.
                     const std::shared_ptr<std::function<void()>> running = callback;
                     (*running)();
                   });
  watched_[fd] = std::move(watch);
}

// Disabling stops further reports at once, while the deletion waits for the event loop. An unknown
// descriptor is ignored, which lets WatchReadable call this unconditionally.
void TQtBackend::UnwatchReadable(int fd) {
  auto it = watched_.find(fd);
  if (it == watched_.end()) {
    return;
  }
  // The notifier may be the one whose signal is running now.
  it->second.Notifier->setEnabled(false);
  it->second.Notifier->deleteLater();
  watched_.erase(it);
}

// Leaves out areas reserved by the desktop, such as panels, and gives default bounds when there is
// no screen.
TBounds TQtBackend::DesktopBounds() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? TBounds{} : scale_.Design(screen->availableGeometry());
}

TFrameExtents TQtBackend::FrameExtents() const {
  // The frame of a sizeable window at 96 dpi: what a form's outer size has around its client
  // area, the same as vcl assumes without a backend, so the layout is the same either way.
  return kHeadlessFrameExtents;
}
