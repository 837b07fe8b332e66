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

class TQtLabelPeer final : public TQtPeer<ILabelPeer, QLabel> {
 public:
  TQtLabelPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
  void SetAlignment(TAlignment alignment) override;
  void SetWordWrap(bool wrap) override;
};

// Its children sit in the group box's own widget, their coordinates from its outer
// top-left corner (the title and frame are drawn inside that area).
class TQtGroupBoxPeer final : public TQtPeer<IGroupBoxPeer, QGroupBox> {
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
