#include "qt/qt_standard_peers.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>

namespace {

constexpr TPeerLook kButtonLook{QPalette::ButtonText, QPalette::Button, false, false, false};
constexpr TPeerLook kCaptionLook{QPalette::WindowText, QPalette::Window, true, true, false};

// Where a group box's title starts, from its left edge.
constexpr int kTitleIndent = 8;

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

void TQtLabelPeer::SetBounds(const TBounds& bounds) {
  bounds_ = Scale().Rect(bounds);
  Fit();
}

void TQtLabelPeer::SetText(std::string_view text) {
  Widget()->setText(WithoutAccessMarks(ToQt(text)));
  Fit();
}

void TQtLabelPeer::SetFont(const TFontData& font) {
  TQtPeer::SetFont(font);
  Fit();
}

void TQtLabelPeer::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment == taRightJustify) {
    horizontal = Qt::AlignRight;
  } else if (alignment == taCenter) {
    horizontal = Qt::AlignHCenter;
  }
  Widget()->setAlignment(horizontal | Qt::AlignTop);
  Fit();
}

void TQtLabelPeer::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  Widget()->setWordWrap(wrap);
  Fit();
}

void TQtLabelPeer::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Fit();
}

void TQtLabelPeer::Fit() {
  QRect box = bounds_;
  // Only a left-justified single line grows: it keeps its left edge, as auto-sizing does.
  if (autoSize_ && !wordWrap_ && alignment_ == taLeftJustify) {
    const QFontMetrics metrics(Widget()->font());
    const QString& text = Widget()->text();
    box.setWidth(std::max(box.width(), metrics.horizontalAdvance(text) + 1));
    if (!text.isEmpty()) {
      box.setHeight(std::max(box.height(), metrics.height()));
    }
  }
  Widget()->setGeometry(box);
}

QRect TGroupBoxWidget::FrameRect() const {
  return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

void TGroupBoxWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An etched line; styles' own group box frames leave room for a title row above them.
  qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);
  if (title().isEmpty()) {
    return;
  }
  // The title's blanks are part of it: they keep the frame line away from the words.
  const QFontMetrics metrics = fontMetrics();
  const QRect box(
      kTitleIndent, 0,
      std::min(width() - kTitleIndent, metrics.horizontalAdvance(WithoutAccessMarks(title())) + 1),
      metrics.height());
  painter.fillRect(box, palette().brush(backgroundRole()));
  style()->drawItemText(&painter, box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                        palette(), isEnabled(), title(), QPalette::WindowText);
}

TQtGroupBoxPeer::TQtGroupBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new TGroupBoxWidget(parent), events, scale, kCaptionLook) {}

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
