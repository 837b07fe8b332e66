#include "qt/qt_standard_peers.h"

namespace {

constexpr TPeerLook kButtonLook{QPalette::ButtonText, QPalette::Button, false, false, false};
constexpr TPeerLook kCaptionLook{QPalette::WindowText, QPalette::Window, true, true, false};

}  // namespace

TQtButtonPeer::TQtButtonPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new QPushButton(parent), events, scale, kButtonLook) {
  // Only the button vcl makes the default one answers Return.
  Widget()->setAutoDefault(false);
  QObject::connect(Widget(), &QPushButton::clicked, Receiver(), [this] { Events().PeerClick(); });
}

void TQtButtonPeer::SetText(std::string_view text) {
  Widget()->setText(ToQt(text));
}

void TQtButtonPeer::SetDefault(bool isDefault) {
  Widget()->setDefault(isDefault);
}

TQtLabelPeer::TQtLabelPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new QLabel(parent), events, scale, kCaptionLook) {
  Widget()->setTextFormat(Qt::PlainText);
  Widget()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Widget()->setMargin(0);
  Widget()->setIndent(0);
}

void TQtLabelPeer::SetText(std::string_view text) {
  Widget()->setText(WithoutAccessMarks(ToQt(text)));
}

void TQtLabelPeer::SetAlignment(TAlignment alignment) {
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment == taRightJustify) {
    horizontal = Qt::AlignRight;
  } else if (alignment == taCenter) {
    horizontal = Qt::AlignHCenter;
  }
  Widget()->setAlignment(horizontal | Qt::AlignTop);
}

void TQtLabelPeer::SetWordWrap(bool wrap) {
  Widget()->setWordWrap(wrap);
}

TQtGroupBoxPeer::TQtGroupBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new QGroupBox(parent), events, scale, kCaptionLook) {}

void TQtGroupBoxPeer::SetText(std::string_view text) {
  Widget()->setTitle(ToQt(text));
}

TQtCheckBoxPeer::TQtCheckBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new QCheckBox(parent), events, scale, kCaptionLook) {
  // clicked, unlike toggled, comes only from the user.
  QObject::connect(Widget(), &QCheckBox::clicked, Receiver(),
                   [this](bool checked) { Events().PeerCheckedChanged(checked); });
}

void TQtCheckBoxPeer::SetText(std::string_view text) {
  Widget()->setText(ToQt(text));
}

void TQtCheckBoxPeer::SetChecked(bool checked) {
  Widget()->setChecked(checked);
}
