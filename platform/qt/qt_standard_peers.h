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

// An auto-sized label keeps its bounds unless its text needs more room in the font it is
// drawn with; then it grows to the right and down, as far as the text needs.
class TQtLabelPeer final : public TQtPeer<ILabelPeer, QLabel> {
 public:
  TQtLabelPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetBounds(const TBounds& bounds) override;
  void SetText(std::string_view text) override;
  void SetFont(const TFontData& font) override;
  void SetAlignment(TAlignment alignment) override;
  void SetWordWrap(bool wrap) override;
  void SetAutoSize(bool autoSize) override;

 private:
  void Fit();

  QRect bounds_;
  TAlignment alignment_ = taLeftJustify;
  bool wordWrap_ = false;
  bool autoSize_ = true;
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
