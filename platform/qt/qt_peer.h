// What every peer of the Qt backend shares: the widget it owns and its handle, the events it
// reports to, and the state common to every kind (bounds, visibility, enabled, font,
// colour, focus, name).
#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string_view>

#include "qt/qt_appearance.h"
#include "qt/qt_handles.h"
#include "qt/qt_scale.h"
#include "qt/qt_text.h"
#include "vcl/peer.h"

// How a kind of widget takes colours and names.
struct TPeerLook {
  // The role its text is drawn in, and the role its background fills with.
  QPalette::ColorRole TextRole = QPalette::WindowText;
  QPalette::ColorRole BackgroundRole = QPalette::Window;
  // Whether the widget needs to fill its background itself to show a colour.
  bool FillsBackground = true;
  // Whether a colour applies at all (a button keeps the desktop's face).
  bool TakesColor = true;
  // A widget without a caption of its own is known to assistive technology by the
  // control's name; a captioned one by its caption.
  bool NamedByControl = false;
};

template <class TInterface, class TWidget>
class TQtPeer : public TInterface {
 public:
  ~TQtPeer() override {
    // First, so that nothing the widget signals from here on reaches the half-gone peer.
    receiver_.reset();
    ReleaseHandle(handle_);
    if (widget_) {
      // Deleted by the event loop: the peer may go from inside one of the widget's own
      // event handlers.
      widget_->hide();
      widget_->deleteLater();
    }
  }

  HWND Handle() const override { return handle_; }
  void SetBounds(const TBounds& bounds) override { widget_->setGeometry(scale_.Rect(bounds)); }
  void SetVisible(bool visible) override { widget_->setVisible(visible); }
  void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }
  void SetFont(const TFontData& font) override {
    ApplyFont(*widget_, font, scale_, look_.TextRole);
  }
  void SetColor(TColor color) override {
    if (look_.TakesColor) {
      ApplyColor(*widget_, color, look_.BackgroundRole, look_.FillsBackground);
    }
  }
  void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
  void SetName(std::string_view name) override {
    const QString qname = ToQt(name);
    widget_->setObjectName(qname);
    if (look_.NamedByControl) {
      widget_->setAccessibleName(qname);
    }
  }

  TWidget* Widget() const { return widget_.data(); }

 protected:
  TQtPeer(TWidget* widget, IPeerEvents& events, const TScale& scale, const TPeerLook& look)
      : widget_(widget), events_(events), scale_(scale), look_(look) {
    handle_ = RegisterHandle(widget);
    // Created hidden; vcl shows it once its whole state is pushed.
    widget->hide();
  }

  IPeerEvents& Events() const { return events_; }
  const TScale& Scale() const { return scale_; }
  // The context of every connection from the widget: they end with the peer.
  QObject* Receiver() { return receiver_.get(); }

 private:
  QPointer<TWidget> widget_;
  HWND handle_ = nullptr;
  IPeerEvents& events_;
  TScale scale_;
  TPeerLook look_;
  std::unique_ptr<QObject> receiver_ = std::make_unique<QObject>();
};

// The widget a child peer's widget goes into: the parent peer's own widget, whose top-left
// corner is where the child's coordinates start.
inline QWidget* ParentWidgetOf(IControlPeer& parent) {
  return QtWidgetOf(parent.Handle());
}
