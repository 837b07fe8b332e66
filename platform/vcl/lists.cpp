#include "vcl/lists.h"

#include "vcl/properties.h"

// ---- TListItems

std::string TListItems::Get(int index) const {
  CheckIndex(index, Count());
  return std::string(items_[static_cast<std::size_t>(index)]);
}

void TListItems::Put(int index, std::string_view text) {
  CheckIndex(index, Count());
  items_.Replace(static_cast<std::size_t>(index), text);
  if (IListPeer* peer = owner_.ListPeer()) {
    peer->SetItem(index, text);
  }
  owner_.ItemsChanged();
}

void TListItems::Insert(int index, std::string_view text) {
  // One more than Count is allowed, as inserting at the end is valid.
  CheckIndex(index, Count() + 1);
  items_.Insert(static_cast<std::size_t>(index), text);
  if (IListPeer* peer = owner_.ListPeer()) {
    // Count already includes the new item. With three items before, Insert at 3 makes Count 4, so
    // 3 equals Count() - 1 and the peer gets a plain append.
    if (index == Count() - 1) {
      peer->AddItem(text);
    } else {
      peer->InsertItem(index, text);
    }
  }
  owner_.ItemInserted(index);
}

int TListItems::Add(std::string_view text) {
  items_.PushBack(text);
  if (IListPeer* peer = owner_.ListPeer()) {
    peer->AddItem(text);
  }
  const int index = Count() - 1;
  owner_.ItemInserted(index);
  return index;
}

void TListItems::Delete(int index) {
  CheckIndex(index, Count());
  items_.Erase(static_cast<std::size_t>(index));
  if (IListPeer* peer = owner_.ListPeer()) {
    peer->DeleteItem(index);
  }
  owner_.ItemDeleted(index);
}

void TListItems::Clear() {
  // Clearing an empty list reaches neither the peer nor the owner.
  if (items_.Empty()) {
    return;
  }
  items_.Clear();
  if (IListPeer* peer = owner_.ListPeer()) {
    peer->SetItems({});
  }
  owner_.ItemsCleared();
}

// ---- TListControl

const TClassInfo& TListControl::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TListControl, TWinControl>("TListControl");
    // The cast chooses the non-const Items overload, since the reader has to fill the list.
    c.AddProperty(
        "Items", StringsProperty(static_cast<TStrings& (TListControl::*)()>(&TListControl::Items)));
    c.AddProperty("ItemIndex", IntProperty(&TListControl::SetItemIndex));
    return c;
  }();
  return info;
}

TListControl::TListControl(TComponent* owner) : TWinControl(owner) {
  StoreColor(clWindow);
}

void TListControl::SetItemIndex(int index) {
  // The check uses the items present now, so an index set before the items are added becomes -1.
  if (index < 0 || index >= items_.Count()) {
    index = -1;
  }
  if (index == itemIndex_) {
    return;
  }
  itemIndex_ = index;
  if (IListPeer* peer = ListPeer()) {
    peer->SetItemIndex(index);
  }
}

void TListControl::ItemInserted(int index) {
  // Keeps the index on the same item. With item 2 selected, an insert at 1 or 2 moves it to 3, and
  // an insert at 3 leaves it at 2.
  if (itemIndex_ >= index && itemIndex_ >= 0) {
    ++itemIndex_;
  }
  ItemsChanged();
}

void TListControl::ItemDeleted(int index) {
  // Deleting the selected item leaves none selected; deleting an earlier one moves the index down
  // by one.
  if (itemIndex_ == index) {
    itemIndex_ = -1;
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  ItemsChanged();
}

void TListControl::ItemsCleared() {
  itemIndex_ = -1;
  ItemsChanged();
}

void TListControl::PushState(IControlPeer& peer) {
  TWinControl::PushState(peer);
  auto& list = static_cast<IListPeer&>(peer);
  // The rows go first, because the index refers to them.
  list.SetItems(items_.ToVector());
  list.SetItemIndex(itemIndex_);
}

// ---- TListBox

const TClassInfo& TListBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TListBox, TListControl>("TListBox");
    c.AddProperty("ItemHeight", IntProperty(&TListBox::SetItemHeight));
    c.AddEvent("OnClick", &TListBox::OnClick);
    return c;
  }();
  return info;
}

TListBox::TListBox(TComponent* owner) : TListControl(owner) {
  StoreBounds({0, 0, 121, 97});
}

void TListBox::SetItemHeight(int height) {
  // Refused before anything is stored, so the old height stays in force.
  if (height <= 0) {
    throw EComponentError("ItemHeight must be positive, not " + std::to_string(height));
  }
  itemHeight_ = height;
  if (auto* peer = PeerAs<IListBoxPeer>()) {
    peer->SetItemHeight(height);
  }
}

std::unique_ptr<IControlPeer> TListBox::CreatePeer(IWidgetBackend& backend,
                                                   IControlPeer* parentPeer) {
  // The parent's peer is dereferenced, so it must exist before this one is made.
  return backend.CreateListBoxPeer(*parentPeer, Events());
}

void TListBox::PushState(IControlPeer& peer) {
  auto& list = static_cast<IListBoxPeer&>(peer);
  // A status list grows for as long as the program runs: the peer reads it here.
  list.ReadItemsFrom(PackedItems());
  TListControl::PushState(peer);
  list.SetItemHeight(itemHeight_);
}

void TListBox::UserItemSelected(int index) {
  // The index is set first so that OnClick sees the new selection. The handler runs even when the
  // same item is chosen again.
  SetItemIndex(index);
  if (OnClick) {
    OnClick(this);
  }
}

// ---- TComboBox

const TClassInfo& TComboBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TComboBox, TListControl>("TComboBox");
    c.AddProperty("Text", StringProperty(&TComboBox::SetText));
    c.AddProperty("Style",
                  EnumProperty(&TComboBox::SetStyle,
                               {{"csDropDown", csDropDown}, {"csDropDownList", csDropDownList}}));
    c.AddEvent("OnChange", &TComboBox::OnChange);
    c.AddEvent("OnSelect", &TComboBox::OnSelect);
    return c;
  }();
  return info;
}

TComboBox::TComboBox(TComponent* owner) : TListControl(owner) {
  StoreBounds({0, 0, 145, 21});
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  if (auto* peer = PeerAs<IComboBoxPeer>()) {
    peer->SetStyle(style);
  }
  // A drop-down list with nothing selected may not keep text that was typed while it was editable.
  if (style == csDropDownList && ItemIndex() < 0) {
    TListControl::SetText("");
  }
}

void TComboBox::SetItemIndex(int index) {
  TListControl::SetItemIndex(index);
  // Calling this class's own SetText here would come straight back to SetItemIndex for a drop-down
  // list.
  TListControl::SetText(ItemIndex() >= 0 ? Items().Get(ItemIndex()) : std::string());
}

void TComboBox::SetText(std::string_view text) {
  const int match = Items().IndexOf(text);
  if (style_ == csDropDownList) {
    // This also sets the text, to that of the matching item or to empty.
    SetItemIndex(match);
    return;
  }
  // The base version changes the index alone; the override would empty a text that matches no
  // item.
  TListControl::SetItemIndex(match);
  TListControl::SetText(text);
}

void TComboBox::TextChanged() {
  if (OnChange) {
    OnChange(this);
  }
}

void TComboBox::UserTextEdited(std::string text) {
  const int match = Items().IndexOf(text);
  // The selection follows the typed text before the base class handles the edit, so a handler run
  // from there sees both in agreement.
  TListControl::SetItemIndex(match);
  TListControl::UserTextEdited(std::move(text));
}

void TComboBox::UserItemSelected(int index) {
  TListControl::SetItemIndex(index);
  const std::string text = ItemIndex() >= 0 ? Items().Get(ItemIndex()) : std::string();
  // Choosing an item whose text is already shown is not passed on as an edit, but OnSelect still
  // fires.
  if (text != Text()) {
    // The peer shows the item already; only the state and the handlers follow.
    TListControl::UserTextEdited(text);
  }
  if (OnSelect) {
    OnSelect(this);
  }
}

std::unique_ptr<IControlPeer> TComboBox::CreatePeer(IWidgetBackend& backend,
                                                    IControlPeer* parentPeer) {
  return backend.CreateComboBoxPeer(*parentPeer, Events());
}

void TComboBox::PushState(IControlPeer& peer) {
  // The style goes ahead of the rows and the index, while TListBox sends its own setting after
  // them.
  static_cast<IComboBoxPeer&>(peer).SetStyle(style_);
  TListControl::PushState(peer);
}
