// Peers of the item kinds: the list box (on the backend's own list view, which adds rows
// without laying out the old ones) and the combo box.
#pragma once

#include <QComboBox>
#include <string>

#include "qt/list_view.h"
#include "qt/qt_peer.h"

class TQtListBoxPeer final : public TQtPeer<IListBoxPeer, TListBoxView> {
 public:
  TQtListBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  // A list box has no text of its own.
  void SetText(std::string_view) override {}
  void ReadItemsFrom(const TPackedStrings& items) override;
  void SetItems(const std::vector<std::string>& items) override;
  void AddItem(std::string_view item) override;
  void InsertItem(int index, std::string_view item) override;
  void SetItem(int index, std::string_view item) override;
  void DeleteItem(int index) override;
  void SetItemIndex(int index) override;
  void SetItemHeight(int height) override;
};

class TQtComboBoxPeer final : public TQtPeer<IComboBoxPeer, QComboBox> {
 public:
  TQtComboBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale);

  void SetText(std::string_view text) override;
  void SetItems(const std::vector<std::string>& items) override;
  void AddItem(std::string_view item) override;
  void InsertItem(int index, std::string_view item) override;
  void SetItem(int index, std::string_view item) override;
  void DeleteItem(int index) override;
  void SetItemIndex(int index) override;
  void SetStyle(TComboBoxStyle style) override;
  // A combo box is known to assistive technology by its text, as Qt has it on this
  // platform; the control's name goes into its description.
  void SetName(std::string_view name) override;

 private:
  // A combo box picks its first item by itself when it gets one; vcl's index and text
  // stay what vcl said.
  void Restore();
  void ConnectEditor();

  int itemIndex_ = -1;
  QString text_;
  bool pushing_ = false;
};
