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

void TLabelWidget::SetFitsText(bool fits) {
  fitsText_ = fits;
  update();
}

QFont TLabelWidget::TextFont() const {
  QFont font = this->font();
  const QString& shown = text();
  if (!fitsText_ || wordWrap() || shown.isEmpty()) {
    return font;
  }
  const qreal natural = QFontMetricsF(font).horizontalAdvance(shown);
  if (natural <= width()) {
    return font;
  }
  int stretch = std::max(kMinStretch, static_cast<int>(100.0 * width() / natural));
  font.setStretch(stretch);
  while (stretch > kMinStretch && QFontMetricsF(font).horizontalAdvance(shown) > width()) {
    font.setStretch(--stretch);
  }
  return font;
}

void TLabelWidget::paintEvent(QPaintEvent* event) {
  const QString& shown = text();
  if (wordWrap() || shown.isEmpty()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QFont font = TextFont();
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // Where the top-aligned text would sit, moved up or down as little as keeps its glyphs in.
  const QRectF ink = metrics.tightBoundingRect(shown);
  qreal baseline = std::min(metrics.ascent(), height() - ink.bottom());
  baseline = std::max(baseline, -ink.top());
  const qreal advance = metrics.horizontalAdvance(shown);
  qreal x = 0;
  if (alignment() & Qt::AlignRight) {
    x = width() - advance;
  } else if (alignment() & Qt::AlignHCenter) {
    x = (width() - advance) / 2;
  }
  const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                     : isActiveWindow() ? QPalette::Active
                                                        : QPalette::Inactive;
  painter.setPen(palette().color(group, foregroundRole()));
  painter.drawText(QPointF(x, std::round(baseline)), shown);
}

TQtLabelPeer::TQtLabelPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new TLabelWidget(parent), events, scale, kCaptionLook) {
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

void TQtLabelPeer::SetAutoSize(bool autoSize) {
  Widget()->SetFitsText(autoSize);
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
  // toggled, not clicked: assistive technology's toggle action changes the state without
  // a click. vcl's own change comes back as the state it already has, which it ignores.
  QObject::connect(Widget(), &QCheckBox::toggled, Receiver(),
                   [this](bool checked) { Events().PeerCheckedChanged(checked); });
}

void TQtCheckBoxPeer::SetText(std::string_view text) {
  Widget()->setText(ToQt(text));
}

void TQtCheckBoxPeer::SetChecked(bool checked) {
  Widget()->setChecked(checked);
}
