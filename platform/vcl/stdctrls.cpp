/*
 * Implements the button, label, group box, edit and check box controls, which keep their own state
 * and mirror it to a peer when there is one. Setters store a value before pushing it, so they also
 * work without a peer, and PushState sends the stored values once a peer is built. User input
 * returns through the User methods, which store it without echoing it, except when TEdit refuses
 * text. A text change settles text and selection before TextChangedFrom and then TextChanged
 * announce it. Each StaticClass builds its table of properties and events once, on the first call.
 */
#include "vcl/stdctrls.h"

#include <algorithm>

#include "vcl/forms.h"
#include "vcl/properties.h"

namespace {

constexpr TEnumNames<TAlignment> kAlignments{
    {"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}};

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 masked with 0xC0 gives 0x80, while the
// lead byte 0xC3 gives 0xC0.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// ---- TButton

const TClassInfo& TButton::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TButton, TWinControl>("TButton");
    c.AddProperty("Caption", StringProperty(&TButton::SetCaption));
    c.AddProperty("Default", BoolProperty(&TButton::SetDefault));
    c.AddProperty("Cancel", BoolProperty(&TButton::SetCancel));
    c.AddProperty("ModalResult", [](TComponent& comp, const TPropValue& v) {
      TModalResult result = mrNone;
      // A number is stored without comparing it to the mr constants, so 100 can serve as a
      // program's own result. A name must be in the table, or PropEnum throws.
      if (v.Kind == TPropValue::vkInteger) {
        result = PropInt(v);
      } else {
        result = PropEnum<TModalResult>(v, {{"mrNone", mrNone},
                                            {"mrOk", mrOk},
                                            {"mrCancel", mrCancel},
                                            {"mrAbort", mrAbort},
                                            {"mrRetry", mrRetry},
                                            {"mrIgnore", mrIgnore},
                                            {"mrYes", mrYes},
                                            {"mrNo", mrNo},
                                            {"mrAll", mrAll},
                                            {"mrNoToAll", mrNoToAll},
                                            {"mrYesToAll", mrYesToAll},
                                            {"mrClose", mrClose}});
      }
      dynamic_cast<TButton&>(comp).SetModalResult(result);
    });
    c.AddEvent("OnClick", &TButton::OnClick);
    return c;
  }();
  return info;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  StoreBounds({0, 0, 75, 25});
}

void TButton::Click() {
  // The form gets its result before OnClick runs, so the handler finds it in place and can replace
  // it. With mrNone the form's result is left alone.
  if (modalResult_ != mrNone) {
    if (TForm* form = ParentForm()) {
      form->SetModalResult(modalResult_);
    }
  }
  if (OnClick) {
    OnClick(this);
  }
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  if (auto* peer = PeerAs<IButtonPeer>()) {
    peer->SetDefault(isDefault);
  }
}

std::unique_ptr<IControlPeer> TButton::CreatePeer(IWidgetBackend& backend,
                                                  IControlPeer* parentPeer) {
  // Needs a parent that already has a peer, since the pointer is dereferenced here.
  return backend.CreateButtonPeer(*parentPeer, Events());
}

void TButton::PushState(IControlPeer& peer) {
  TWinControl::PushState(peer);
  // The cast relies on peer being the one CreatePeer made, an IButtonPeer.
  static_cast<IButtonPeer&>(peer).SetDefault(default_);
}

// ---- TLabel

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TLabel, TGraphicControl>("TLabel");
    c.AddProperty("Caption", StringProperty(&TLabel::SetCaption));
    c.AddProperty("Alignment", EnumProperty(&TLabel::SetAlignment, kAlignments));
    c.AddProperty("WordWrap", BoolProperty(&TLabel::SetWordWrap));
    c.AddProperty("AutoSize", BoolProperty(&TLabel::SetAutoSize));
    c.AddProperty("Transparent", BoolProperty(&TLabel::SetTransparent));
    return c;
  }();
  return info;
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  StoreBounds({0, 0, 65, 13});
  SetParentColor(true);
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (auto* peer = PeerAs<ILabelPeer>()) {
    peer->SetAlignment(alignment);
  }
}

void TLabel::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  if (auto* peer = PeerAs<ILabelPeer>()) {
    peer->SetWordWrap(wrap);
  }
}

std::unique_ptr<IControlPeer> TLabel::CreatePeer(IWidgetBackend& backend,
                                                 IControlPeer* parentPeer) {
  return backend.CreateLabelPeer(*parentPeer, Events());
}

void TLabel::PushState(IControlPeer& peer) {
  TGraphicControl::PushState(peer);
  auto& label = static_cast<ILabelPeer&>(peer);
  // A property with a setter that pushes must be sent here too, or a value set before the peer
  // existed would not reach it.
  label.SetAlignment(alignment_);
  label.SetWordWrap(wordWrap_);
  label.SetAutoSize(autoSize_);
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  if (auto* peer = PeerAs<ILabelPeer>()) {
    peer->SetAutoSize(autoSize);
  }
}

// ---- TGroupBox

const TClassInfo& TGroupBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TGroupBox, TWinControl>("TGroupBox");
    c.AddProperty("Caption", StringProperty(&TGroupBox::SetCaption));
    return c;
  }();
  return info;
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  StoreBounds({0, 0, 185, 105});
  SetDefaultTabStop(false);
  SetParentColor(true);
}

std::unique_ptr<IControlPeer> TGroupBox::CreatePeer(IWidgetBackend& backend,
                                                    IControlPeer* parentPeer) {
  return backend.CreateGroupBoxPeer(*parentPeer, Events());
}

// ---- TCustomEdit

const TClassInfo& TCustomEdit::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TCustomEdit, TWinControl>("TCustomEdit");
    c.AddProperty("Text", StringProperty(&TCustomEdit::SetText));
    c.AddProperty("ReadOnly", BoolProperty(&TCustomEdit::SetReadOnly));
    c.AddEvent("OnChange", &TCustomEdit::OnChange);
    return c;
  }();
  return info;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  StoreBounds({0, 0, 121, 21});
  StoreColor(clWindow);
}

void TCustomEdit::SetText(std::string_view text) {
  // Equal text keeps the selection and raises no OnChange, so a handler that writes the same text
  // back does not call itself again.
  if (Text() == text) {
    return;
  }
  StoreText(std::string(text));
  // The old offsets could lie past the end of the new text or inside one of its characters, so
  // they are reset before the peer or a handler sees them.
  selStart_ = 0;
  selLength_ = 0;
  PushText();
  PushSelection();
  TextChangedFrom(0);
  TextChanged();
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (auto* peer = PeerAs<IEditPeer>()) {
    peer->SetReadOnly(readOnly);
  }
}

// Moves a byte offset back to the start of the character it falls in, after clamping it to the
// text. In "aéb", bytes 61 C3 A9 62, position 2 becomes 1 and position 9 becomes 4, the end.
std::size_t TCustomEdit::SnapToCharacter(std::size_t position) const {
  const std::string& text = Text();
  position = std::min(position, text.size());
  while (position > 0 && position < text.size() && IsContinuationByte(text[position])) {
    --position;
  }
  return position;
}

// Only stores; callers push when the change came from the program. Both ends snap back, so in
// "aéb" start 1 with length 1 selects nothing, because the end at 2 returns to 1.
void TCustomEdit::SetSelection(std::size_t start, std::size_t length) {
  selStart_ = SnapToCharacter(start);
  // Capping the length first keeps a huge one from wrapping the sum. The end cannot snap to before
  // selStart_, which is already a boundary, so the subtraction below stays at zero or more.
  const std::size_t end = SnapToCharacter(selStart_ + std::min(length, Text().size()));
  selLength_ = end - selStart_;
}

void TCustomEdit::SetSelStart(int start) {
  // Moving the start drops the selection, so a caller sets SelStart first and SelLength second.
  SetSelection(start < 0 ? 0 : static_cast<std::size_t>(start), 0);
  PushSelection();
}

void TCustomEdit::SetSelLength(int length) {
  SetSelection(selStart_, length < 0 ? 0 : static_cast<std::size_t>(length));
  PushSelection();
}

std::string TCustomEdit::SelText() const {
  // Relies on selStart_ not lying past the end of the text, where substr would throw.
  return Text().substr(selStart_, selLength_);
}

// Replaces the selection, or inserts at the caret when nothing is selected. In "hello" with start
// 1 and length 3, the text "XY" gives "hXYo" and puts the caret at 3.
void TCustomEdit::SetSelText(std::string_view text) {
  // Kept because selStart_ moves on before TextChangedFrom needs the place where the change began.
  const std::size_t start = selStart_;
  MutableText().replace(start, selLength_, text);
  selStart_ = start + text.size();
  selLength_ = 0;
  // Text goes before selection: the new caret may lie past the end of the text the peer still
  // holds.
  PushText();
  PushSelection();
  TextChangedFrom(start);
  TextChanged();
}

void TCustomEdit::SelectAll() {
  SetSelection(0, Text().size());
  PushSelection();
}

void TCustomEdit::PushSelection() const {
  if (auto* peer = PeerAs<IEditPeer>()) {
    peer->SetSelection(selStart_, selLength_);
  }
}

void TCustomEdit::PushState(IControlPeer& peer) {
  TWinControl::PushState(peer);
  auto& edit = static_cast<IEditPeer&>(peer);
  edit.SetReadOnly(readOnly_);
  edit.SetSelection(selStart_, selLength_);
}

void TCustomEdit::TextChanged() {
  if (OnChange) {
    OnChange(this);
  }
}

void TCustomEdit::UserTextEdited(std::string text) {
  if (text == Text()) {
    return;
  }
  const std::string& old = Text();
  // The length in bytes of the prefix both texts share, so "abcd" changed to "abXd" gives 2. It
  // may end inside a character: é and è share the byte C3. The shorter length bounds the
  // comparison, and it must be done before StoreText, which takes text over.
  const std::size_t common = static_cast<std::size_t>(
      std::mismatch(old.begin(),
                    old.begin() + static_cast<std::ptrdiff_t>(std::min(old.size(), text.size())),
                    text.begin())
          .first -
      old.begin());
  StoreText(std::move(text));
  // Fits the stored selection to the new text, which may be shorter. Nothing is pushed, since the
  // peer reported this text itself.
  SetSelection(selStart_, selLength_);
  TextChangedFrom(common);
  TextChanged();
}

void TCustomEdit::UserSelectionEdited(std::size_t start, std::size_t length) {
  SetSelection(start, length);
}

// ---- TEdit

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TEdit, TCustomEdit>("TEdit");
    c.AddProperty("MaxLength", IntProperty(&TEdit::SetMaxLength));
    return c;
  }();
  return info;
}

std::unique_ptr<IControlPeer> TEdit::CreatePeer(IWidgetBackend& backend, IControlPeer* parentPeer) {
  return backend.CreateEditPeer(*parentPeer, Events());
}

// Only growth beyond the limit is refused. With a limit of 5, going from 8 bytes to 7 passes,
// while going from 5 to 6 does not. The limit counts bytes, so é uses two.
void TEdit::UserTextEdited(std::string text) {
  // The peer enforces nothing; typed text beyond the limit is refused here and the peer
  // gets the kept text back.
  if (maxLength_ > 0 && text.size() > static_cast<std::size_t>(maxLength_) &&
      text.size() > Text().size()) {
    PushText();
    PushSelection();
    return;
  }
  TCustomEdit::UserTextEdited(std::move(text));
}

// ---- TCheckBox

const TClassInfo& TCheckBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TCheckBox, TWinControl>("TCheckBox");
    c.AddProperty("Caption", StringProperty(&TCheckBox::SetCaption));
    c.AddProperty("Checked", BoolProperty(&TCheckBox::SetChecked));
    c.AddEvent("OnClick", &TCheckBox::OnClick);
    return c;
  }();
  return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  StoreBounds({0, 0, 97, 17});
  SetParentColor(true);
}

void TCheckBox::SetChecked(bool checked) {
  if (checked_ == checked) {
    return;
  }
  checked_ = checked;
  if (auto* peer = PeerAs<ICheckBoxPeer>()) {
    peer->SetChecked(checked);
  }
  // A change made by code raises OnClick just as a user's toggle does, except while the component
  // is loading.
  if (OnClick && !IsLoading()) {
    OnClick(this);
  }
}

void TCheckBox::UserCheckedChanged(bool checked) {
  if (checked_ == checked) {
    return;
  }
  // Stored before the handler runs, so it reads the new state; the peer that reported the toggle
  // is not told again.
  checked_ = checked;
  if (OnClick) {
    OnClick(this);
  }
}

std::unique_ptr<IControlPeer> TCheckBox::CreatePeer(IWidgetBackend& backend,
                                                    IControlPeer* parentPeer) {
  return backend.CreateCheckBoxPeer(*parentPeer, Events());
}

void TCheckBox::PushState(IControlPeer& peer) {
  TWinControl::PushState(peer);
  // Goes straight to the peer, because the control's own SetChecked would find the value unchanged
  // and return without pushing.
  static_cast<ICheckBoxPeer&>(peer).SetChecked(checked_);
}
