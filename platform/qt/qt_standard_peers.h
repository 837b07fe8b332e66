// Peers of the plain kinds: button, label, group box and check box.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "qt/qt_peer.h"

class TQtButtonPeer final : public TQtPeer<IButtonPeer, QPushButton> {
 public:
  TQtButtonPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
  void SetDefault(bool isDefault) override;
};

// A single-line label drawn within its bounds exactly: when its font is wider than the one
// the layout was made with, an auto-sized label condenses its text to fit (as far as
// kMinStretch), and the baseline moves so that the glyphs stay inside its height.
class TLabelWidget final : public QLabel {
 public:
  static constexpr int kMinStretch = 80;

  explicit TLabelWidget(QWidget* parent) : QLabel(parent) {}

  void SetFitsText(bool fits);
  // The font the text is drawn with, condensed as far as it needed.
  QFont TextFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool fitsText_ = true;
};

class TQtLabelPeer final : public TQtPeer<ILabelPeer, TLabelWidget> {
 public:
  TQtLabelPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
  void SetAlignment(TAlignment alignment) override;
  void SetWordWrap(bool wrap) override;
  void SetAutoSize(bool autoSize) override;
};

// A group box drawn the classic way: the frame starts half a title's height down and the
// title sits on its top line, so that children laid out for that frame clear it.
class TGroupBoxWidget final : public QGroupBox {
 public:
  explicit TGroupBoxWidget(QWidget* parent) : QGroupBox(parent) {}
  // Where the frame is drawn, in the widget's coordinates.
  QRect FrameRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Its children sit in the group box's own widget, their coordinates from its outer
// top-left corner (the title and frame are drawn inside that area).
class TQtGroupBoxPeer final : public TQtPeer<IGroupBoxPeer, TGroupBoxWidget> {
 public:
  TQtGroupBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
};

class TQtCheckBoxPeer final : public TQtPeer<ICheckBoxPeer, QCheckBox> {
 public:
  TQtCheckBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
  void SetChecked(bool checked) override;
};
