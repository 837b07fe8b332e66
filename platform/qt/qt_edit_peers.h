// Peers of the text kinds: the single-line edit and the memo. Both report every change vcl
// did not make itself, and convert selections between vcl's byte offsets and Qt's positions.
#pragma once

#include <QLineEdit>

#include "qt/memo_view.h"
#include "qt/qt_peer.h"

// Lifts Qt's own length limit of a line edit: vcl's edits take texts of any length.
void SetUnlimitedLength(QLineEdit& edit);

class TQtEditPeer final : public TQtPeer<IEditPeer, QLineEdit> {
 public:
  TQtEditPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
  void SetReadOnly(bool readOnly) override;
  void SetSelection(std::size_t start, std::size_t length) override;

 private:
  void ReportSelection();

  // Set while vcl's own change is applied, so that Qt's signals are not echoed back.
  bool pushing_ = false;
};

class TQtMemoPeer final : public TQtPeer<IMemoPeer, TMemoView> {
 public:
  TQtMemoPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void ReadTextFrom(const std::string& text) override;
  void TextChanging() override;
  void SetText(std::string_view text) override;
  void AppendText(std::string_view text) override;
  void SetReadOnly(bool readOnly) override;
  void SetSelection(std::size_t start, std::size_t length) override;
  void SetScrollBars(TScrollStyle scrollBars) override;
  void SetWordWrap(bool wrap) override;
};
