// Controls that hold a list of items: TListBox and TComboBox. Adding an item costs the same
// however long the list is, and the peer gets only the new row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/controls.h"
#include "vcl/packed_strings.h"
#include "vcl/strings.h"

class TListControl;

// The items of a list control; each change goes to the control's peer as it happens.
class TListItems final : public TStrings {
 public:
  explicit TListItems(TListControl& owner) : owner_(owner) {}

  int Count() const override { return static_cast<int>(items_.Size()); }
  std::string Get(int index) const override;
  void Put(int index, std::string_view text) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(std::string_view text) override;
  const TPackedStrings& Packed() const { return items_; }

 private:
  TListControl& owner_;
  TPackedStrings items_;
};

// What list box and combo box share: the items and the selected index.
class TListControl : public TWinControl {
  VCL_DECLARE_CLASS(TListControl)

  explicit TListControl(TComponent* owner);

  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }
  // The selected item, -1 for none; an index outside the items selects none.
  int ItemIndex() const { return itemIndex_; }
  virtual void SetItemIndex(int index);

 protected:
  void PushState(IControlPeer& peer) override;
  IListPeer* ListPeer() const { return PeerAs<IListPeer>(); }
  const TPackedStrings& PackedItems() const { return items_.Packed(); }
  // After an item changed at `index` (inserted, deleted or replaced).
  virtual void ItemsChanged() {}

 private:
  friend class TListItems;
  void ItemInserted(int index);
  void ItemDeleted(int index);
  void ItemsCleared();

  TListItems items_{*this};
  int itemIndex_ = -1;
};

class TListBox : public TListControl {
  VCL_DECLARE_CLASS(TListBox)

  explicit TListBox(TComponent* owner);

  int Count() const { return Items().Count(); }
  // Row height in design pixels.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);

  // The user selected an item.
  TNotifyEvent OnClick;

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;
  void UserItemSelected(int index) override;

 private:
  int itemHeight_ = 13;
};

class TComboBox : public TListControl {
  VCL_DECLARE_CLASS(TComboBox)

  explicit TComboBox(TComponent* owner);

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  // Selecting an item shows its text; -1 empties the text.
  void SetItemIndex(int index) override;
  // A drop-down list can only show one of its items: other text selects none and shows
  // nothing. An editable combo box takes any text and selects the item that matches it.
  void SetText(std::string_view text) override;

  // The text changed, by the user's typing or choice, or by code.
  TNotifyEvent OnChange;
  // The user chose an item from the list.
  TNotifyEvent OnSelect;

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;
  void TextChanged() override;
  void UserTextEdited(std::string text) override;
  void UserItemSelected(int index) override;

 private:
  TComboBoxStyle style_ = csDropDown;
};
