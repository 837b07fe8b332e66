/*
 * Keeps the list box and the combo box in step with vcl's items and selection. An attached list
 * box reads vcl's own rows and is only told which ones changed; otherwise it holds converted
 * copies. QComboBox alters its index and text by itself as items come and go, so the combo peer
 * keeps the wanted values in itemIndex_ and text_, changes items under pushing_ and then calls
 * Restore. What the user does updates those fields first and is reported afterwards.
 */
#include "qt/qt_list_peers.h"

#include <QLineEdit>

#include "qt/qt_edit_peers.h"

namespace {

constexpr TPeerLook kListLook{QPalette::Text, QPalette::Base, false, true, true};
constexpr TPeerLook kComboLook{QPalette::Text, QPalette::Base, false, true, false};

}  // namespace

TQtListBoxPeer::TQtListBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new TListBoxView(parent), events, scale, kListLook) {
  QObject::connect(Widget(), &TListBoxView::ItemSelected, Receiver(),
                   [this](int index) { Events().PeerItemSelected(index); });
}

void TQtListBoxPeer::ReadItemsFrom(const TPackedStrings& items) {
  Widget()->Attach(items);
}

// Reading vcl's rows, the view only hears what has just changed in them.
void TQtListBoxPeer::SetItems(const std::vector<std::string>& items) {
  // The given strings are not used here, as vcl's rows already hold them.
  if (Widget()->Attached()) {
    Widget()->RowsReplaced();
    return;
  }
  std::vector<QString> rows;
  rows.reserve(items.size());
  for (const std::string& item : items) {
    rows.push_back(ToQt(item));
  }
  Widget()->SetItems(rows);
}

// When attached, the row is read from vcl, so vcl must have added it before this call; the same
// order holds for the other item changes below.
void TQtListBoxPeer::AddItem(std::string_view item) {
  if (Widget()->Attached()) {
    Widget()->RowAdded();
  } else {
    Widget()->AddNarrowItem(item);
  }
}

void TQtListBoxPeer::InsertItem(int index, std::string_view item) {
  if (Widget()->Attached()) {
    Widget()->RowInserted(index);
  } else {
    Widget()->InsertItem(index, ToQt(item));
  }
}

void TQtListBoxPeer::SetItem(int index, std::string_view item) {
  if (Widget()->Attached()) {
    Widget()->RowSet(index);
  } else {
    Widget()->SetItem(index, ToQt(item));
  }
}

void TQtListBoxPeer::DeleteItem(int index) {
  if (Widget()->Attached()) {
    Widget()->RowDeleted(index);
  } else {
    Widget()->DeleteItem(index);
  }
}

void TQtListBoxPeer::SetItemIndex(int index) {
  Widget()->SetItemIndex(index);
}

void TQtListBoxPeer::SetItemHeight(int height) {
  Widget()->SetItemHeight(Scale().Length(height));
}

TQtComboBoxPeer::TQtComboBoxPeer(QWidget* parent, IPeerEvents& events, const TScale& scale)
    : TQtPeer(new QComboBox(parent), events, scale, kComboLook) {
  // Otherwise Return in an editable box would add the typed text as an item vcl does not know of.
  Widget()->setInsertPolicy(QComboBox::NoInsert);
  // Qt emits activated for the user's choice, not for setCurrentIndex, and also when the same item
  // is chosen again.
  QObject::connect(Widget(), &QComboBox::activated, Receiver(), [this](int index) {
    if (pushing_) {
      return;
    }
    // Recorded before any report: a handler that calls a setter ends in Restore, which would
    // otherwise bring back the old choice.
    itemIndex_ = index;
    const QPointer<QObject> alive(Receiver());
    if (Widget()->isEditable()) {
      // The text is reported ahead of the selection, so vcl already has it when the selection
      // arrives. That first report may destroy the peer, hence the check before the second.
      text_ = Widget()->itemText(index);
      Events().PeerTextEdited(FromQt(text_));
    }
    if (alive) {
      Events().PeerItemSelected(index);
    }
  });
}

void TQtComboBoxPeer::SetName(std::string_view name) {
  TQtPeer::SetName(name);
  Widget()->setAccessibleDescription(ToQt(name));
}

// Needed after every switch to editable, because Qt creates a new line edit then and deletes it,
// with its connections, on the way back.
void TQtComboBoxPeer::ConnectEditor() {
  if (QLineEdit* editor = Widget()->lineEdit()) {
    SetUnlimitedLength(*editor);
    // Any change that is not vcl's own, as in the edit's peer.
    QObject::connect(editor, &QLineEdit::textChanged, Receiver(), [this](const QString& text) {
      if (pushing_) {
        return;
      }
      text_ = text;
      Events().PeerTextEdited(FromQt(text));
    });
  }
}

// The index goes first: in an editable box setCurrentIndex also replaces the text, so text_ has to
// be written after it. The comparisons avoid needless resets, which would move the caret.
void TQtComboBoxPeer::Restore() {
  pushing_ = true;
  if (Widget()->currentIndex() != itemIndex_) {
    Widget()->setCurrentIndex(itemIndex_);
  }
  if (Widget()->isEditable() && Widget()->currentText() != text_) {
    Widget()->setEditText(text_);
  }
  pushing_ = false;
}

// A box that is not editable only remembers the text; it shows once SetStyle makes the box
// editable.
void TQtComboBoxPeer::SetText(std::string_view text) {
  text_ = ToQt(text);
  Restore();
}

void TQtComboBoxPeer::SetItems(const std::vector<std::string>& items) {
  pushing_ = true;
  Widget()->clear();
  for (const std::string& item : items) {
    Widget()->addItem(ToQt(item));
  }
  pushing_ = false;
  // New items drop the selection, but text_ is kept, so a typed text survives the exchange.
  itemIndex_ = -1;
  Restore();
}

void TQtComboBoxPeer::AddItem(std::string_view item) {
  pushing_ = true;
  // Qt selects the first item added to an empty box that is not editable; Restore undoes that
  // while itemIndex_ is -1.
  Widget()->addItem(ToQt(item));
  pushing_ = false;
  Restore();
}

void TQtComboBoxPeer::InsertItem(int index, std::string_view item) {
  // An index equal to the count is valid and appends.
  if (index < 0 || index > Widget()->count()) {
    return;
  }
  pushing_ = true;
  Widget()->insertItem(index, ToQt(item));
  pushing_ = false;
  // With item 2 chosen, inserting at 2 makes the choice 3, while inserting at 3 leaves it. No
  // selection, -1, stays as it is because index is at least 0 here.
  if (itemIndex_ >= index) {
    ++itemIndex_;
  }
  Restore();
}

void TQtComboBoxPeer::SetItem(int index, std::string_view item) {
  if (index < 0 || index >= Widget()->count()) {
    return;
  }
  pushing_ = true;
  Widget()->setItemText(index, ToQt(item));
  pushing_ = false;
  // Renaming the current item can change an editable box's text; this puts text_ back.
  Restore();
}

void TQtComboBoxPeer::DeleteItem(int index) {
  if (index < 0 || index >= Widget()->count()) {
    return;
  }
  pushing_ = true;
  Widget()->removeItem(index);
  pushing_ = false;
  // With item 3 chosen, deleting 1 makes the choice 2 and deleting 3 leaves none, even if Qt moves
  // to a neighbour.
  if (itemIndex_ == index) {
    itemIndex_ = -1;
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  Restore();
}

void TQtComboBoxPeer::SetItemIndex(int index) {
  // An index out of range means no selection, and the text of an editable box then stays.
  itemIndex_ = index >= 0 && index < Widget()->count() ? index : -1;
  if (itemIndex_ >= 0 && Widget()->isEditable()) {
    text_ = Widget()->itemText(itemIndex_);
  }
  Restore();
}

void TQtComboBoxPeer::SetStyle(TComboBoxStyle style) {
  const bool editable = style == csDropDown;
  // Connecting the same editor again would report each edit twice.
  if (editable == Widget()->isEditable()) {
    return;
  }
  pushing_ = true;
  Widget()->setEditable(editable);
  pushing_ = false;
  if (editable) {
    ConnectEditor();
  }
  Restore();
}
