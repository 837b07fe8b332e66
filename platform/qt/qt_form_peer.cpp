/*
 * Shows a form as a top-level QDialog and leaves the decisions to vcl: a close request, Escape in
 * a modal form and the user's moves and resizes are passed on as events. Geometry goes through
 * bounds_, in design pixels: Place turns it into a window position and client size, Moved does the
 * reverse, and placing_ keeps the one from triggering the other. Handlers may destroy the peer at
 * awkward moments, so the window is detached from it and RunModal keeps its own share of alive_.
 */
#include "qt/qt_form_peer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <unordered_set>

namespace {

constexpr TPeerLook kFormLook{QPalette::WindowText, QPalette::Window, true, true, false};

// The focus policy a widget had before it left the tab chain.
constexpr char kTabPolicyProperty[] = "vornicTabFocusPolicy";

}  // namespace

// QDialog's own version is not called, since it would hide the window before vcl has answered.
void TFormWindow::reject() {
  if (peer_ != nullptr && peer_->IsModal()) {
    peer_->CloseRequested();
  }
}

bool TFormWindow::event(QEvent* event) {
  // An event the pacer holds counts as handled and does not reach QDialog.
  return pacer_.Holds(event) || QDialog::event(event);
}

void TFormWindow::closeEvent(QCloseEvent* event) {
  // vcl decides whether and how the form closes.
  event->ignore();
  if (peer_ != nullptr) {
    peer_->CloseRequested();
  }
}

void TFormWindow::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Spontaneous events come from the window system; moves made by code, such as Place's, are not
  // reported back.
  if (peer_ != nullptr && event->spontaneous()) {
    peer_->Moved();
  }
}

void TFormWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (peer_ != nullptr && event->spontaneous()) {
    peer_->Moved();
  }
}

TQtFormPeer::TQtFormPeer(IPeerEvents& events, const TScale& scale, const TFrameExtents& frame)
    : TQtPeer(new TFormWindow(this), events, scale, kFormLook), frame_(frame) {
  // Closing must not delete the window, because the peer goes on using it.
  Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
  Widget()->setSizeGripEnabled(false);
  SetBorderStyle(bsSizeable);
}

TQtFormPeer::~TQtFormPeer() {
  *alive_ = false;
  // The window can outlive the peer until the loop deletes it, and events reaching it meanwhile
  // must not call a dead peer.
  if (TFormWindow* window = Widget()) {
    window->Detach();
  }
  // Lets RunModal return; it then finds alive_ false and touches no member.
  if (modalLoop_ != nullptr) {
    modalLoop_->quit();
  }
}

// Where a window of these outer bounds goes so that it stays on its screen: the position as
// given where it fits, else moved in, its top left corner first (a scale factor can make a
// window laid out for a small screen larger than the screen from its position on).
QPoint TQtFormPeer::OnScreen(const QRect& outer) {
  // A corner that lies on no screen is fitted to the primary one.
  const QScreen* screen = QGuiApplication::screenAt(outer.topLeft());
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return outer.topLeft();
  }
  const QRect area = screen->availableGeometry();
  // On a screen from 0 to 1919, a window 800 wide at 1500 moves to 1920 - 800 = 1120. One 2000
  // wide would land at -80, which the outer max raises to 0. The + 1 is there because QRect's
  // right is left + width - 1.
  auto fit = [](int at, int length, int low, int high) {
    return std::max(low, std::min(at, high + 1 - length));
  };
  return {fit(outer.left(), outer.width(), area.left(), area.right()),
          fit(outer.top(), outer.height(), area.top(), area.bottom())};
}

void TQtFormPeer::Place() {
  TFormWindow* window = Widget();
  const QRect outer = Scale().Rect(bounds_);
  // Each frame side is scaled separately, exactly as Moved adds them back, so that both directions
  // agree. A form smaller than its frame gets an empty client area, not a negative one.
  const QSize client(
      std::max(0, outer.width() - Scale().Length(frame_.Left) - Scale().Length(frame_.Right)),
      std::max(0, outer.height() - Scale().Length(frame_.Top) - Scale().Length(frame_.Bottom)));
  placing_ = true;
  // A window's position is its frame's, its size the client area's.
  window->move(OnScreen(outer));
  // A fixed size left by an earlier style would clamp the resize, so the limits are lifted first.
  if (style_ == bsSizeable || style_ == bsNone) {
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(client);
  } else {
    window->setFixedSize(client);
  }
  placing_ = false;
}

void TQtFormPeer::SetBounds(const TBounds& bounds) {
  bounds_ = bounds;
  Place();
}

void TQtFormPeer::SetVisible(bool visible) {
  TQtPeer::SetVisible(visible);
  // RunModal leaves the window application-modal; without this reset, showing it modelessly later
  // would block the other windows.
  if (!visible && modalLoop_ == nullptr) {
    Widget()->setWindowModality(Qt::NonModal);
  }
}

void TQtFormPeer::SetText(std::string_view text) {
  Widget()->setWindowTitle(ToQt(text));
}

void TQtFormPeer::SetFocus() {
  Widget()->raise();
  Widget()->activateWindow();
}

void TQtFormPeer::SetTabChain(const std::vector<IControlPeer*>& order) {
  TFormWindow* window = Widget();
  std::unordered_set<QWidget*> chain;
  QWidget* previous = nullptr;
  for (IControlPeer* peer : order) {
    QWidget* widget = QtWidgetOf(peer->Handle());
    // Skips controls without a live widget and those belonging to another window.
    if (widget == nullptr || !window->isAncestorOf(widget)) {
      continue;
    }
    chain.insert(widget);
    // A widget returning to the chain gets its old focus policy back, and clearing the property
    // marks that nothing is saved any more.
    const QVariant saved = widget->property(kTabPolicyProperty);
    if (saved.isValid()) {
      widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(saved.toInt()));
      widget->setProperty(kTabPolicyProperty, QVariant());
    }
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    }
    previous = widget;
  }
  // Windowed controls that are no tab stop still take a click, but Tab passes them by.
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // Widgets without a handle are inner parts of controls and are left alone. Those already
    // without Tab focus are skipped too, so a saved policy is not overwritten by its reduced form.
    // StrongFocus, 0xb, for instance, is saved and becomes 0xa, which still accepts clicks.
    if (QtHandleOf(widget) == nullptr || chain.count(widget) != 0 ||
        (widget->focusPolicy() & Qt::TabFocus) == 0) {
      continue;
    }
    widget->setProperty(kTabPolicyProperty, static_cast<int>(widget->focusPolicy()));
    widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(widget->focusPolicy() & ~Qt::TabFocus));
  }
}

void TQtFormPeer::SetBorderStyle(TFormBorderStyle style) {
  style_ = style;
  Qt::WindowFlags flags =
      Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  switch (style) {
    case bsNone:
      flags = Qt::Window | Qt::FramelessWindowHint;
      break;
    case bsSingle:
      flags |= Qt::WindowMinimizeButtonHint;
      break;
    case bsSizeable:
      flags |= Qt::WindowMinMaxButtonsHint;
      break;
    case bsDialog:
      flags =
          Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
  }
  TFormWindow* window = Widget();
  // Read beforehand, because setWindowFlags hides the window.
  const bool visible = window->isVisible();
  window->setWindowFlags(flags);
  Place();
  if (visible) {
    window->show();
  }
}

void TQtFormPeer::RunModal() {
  // EndModal may arrive before the loop starts; the form is then not shown, and the request is
  // used up.
  if (endRequested_) {
    endRequested_ = false;
    return;
  }
  TFormWindow* window = Widget();
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->raise();
  window->activateWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  // A local share, since the member is gone if the form is destroyed inside the loop.
  const std::shared_ptr<bool> alive = alive_;
  loop.exec(QEventLoop::DialogExec);
  if (!*alive) {
    return;
  }
  modalLoop_ = nullptr;
  // EndModal sets this for a running loop too; left set, it would make the next RunModal return at
  // once.
  endRequested_ = false;
}

void TQtFormPeer::EndModal() {
  endRequested_ = true;
  if (modalLoop_ != nullptr) {
    modalLoop_->quit();
  }
}

void TQtFormPeer::CloseRequested() {
  Events().PeerCloseRequested();
}

void TQtFormPeer::Moved() {
  if (placing_) {
    return;
  }
  const TFormWindow* window = Widget();
  const QRect outer(
      window->pos(),
      QSize(window->width() + Scale().Length(frame_.Left) + Scale().Length(frame_.Right),
            window->height() + Scale().Length(frame_.Top) + Scale().Length(frame_.Bottom)));
  const TBounds bounds = Scale().Design(outer);
  if (bounds == bounds_) {
    return;
  }
  // Stored before the report, so that bounds set by a handler are not overwritten afterwards.
  bounds_ = bounds;
  Events().PeerBoundsChanged(bounds);
}
