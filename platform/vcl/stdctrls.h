// The standard controls: button, label, group box, single-line edit and check box.
// The memo is in vcl/memo.h, the lists in vcl/lists.h, the image in vcl/extctrls.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vcl/controls.h"
#include "vcl/presenter.h"

class TButton : public TWinControl {
  VCL_DECLARE_CLASS(TButton)

  explicit TButton(TComponent* owner);

  // What pressing the button does: a non-zero ModalResult goes to the parent form (ending
  // its modal state), then OnClick runs.
  virtual void Click();
  TNotifyEvent OnClick;

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  // The button that Escape presses (kept for the description; the peers do not use it).
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;
  void UserClick() override { Click(); }

 private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

class TLabel : public TGraphicControl {
  VCL_DECLARE_CLASS(TLabel)

  explicit TLabel(TComponent* owner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  // Kept for the description: the bounds it gives are the label's size, never recomputed
  // from the text.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;

 private:
  TAlignment alignment_ = taLeftJustify;
  bool wordWrap_ = false;
  bool autoSize_ = true;
  bool transparent_ = false;
};

class TGroupBox : public TWinControl {
  VCL_DECLARE_CLASS(TGroupBox)

  explicit TGroupBox(TComponent* owner);
  bool AcceptsControls() const override { return true; }

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
};

// Text with a selection, shared by the single-line edit and the memo. Positions and
// lengths count bytes of the 8-bit text and are kept on character boundaries.
class TCustomEdit : public TWinControl {
  VCL_DECLARE_CLASS(TCustomEdit)

  explicit TCustomEdit(TComponent* owner);

  // Replaces the text; the caret goes to the start.
  void SetText(std::string_view text) override;
  void Clear() { SetText(""); }

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

  int SelStart() const { return static_cast<int>(selStart_); }
  // Puts the caret at `start` (clamped to the text) with an empty selection.
  void SetSelStart(int start);
  int SelLength() const { return static_cast<int>(selLength_); }
  void SetSelLength(int length);
  std::string SelText() const;
  // Replaces the selection; the caret follows the inserted text. With the caret at the end
  // this appends, at the cost of the appended text only.
  virtual void SetSelText(std::string_view text);
  void SelectAll();

  // After every change of the text, by code or by the user.
  TNotifyEvent OnChange;

 protected:
  void PushState(IControlPeer& peer) override;
  void TextChanged() override;
  void UserTextEdited(std::string text) override;
  void UserSelectionEdited(std::size_t start, std::size_t length) override;

  // The text changed from `from` on; everything before is as it was.
  virtual void TextChangedFrom(std::size_t /*from*/) {}
  void SetSelection(std::size_t start, std::size_t length);
  void PushSelection() const;
  std::size_t SnapToCharacter(std::size_t position) const;

  std::size_t selStart_ = 0;
  std::size_t selLength_ = 0;

 private:
  bool readOnly_ = false;
};

class TEdit : public TCustomEdit {
  VCL_DECLARE_CLASS(TEdit)

  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}

  // The most bytes the user may type; 0 for no limit. Text set by code is not cut.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int maxLength) { maxLength_ = maxLength < 0 ? 0 : maxLength; }

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void UserTextEdited(std::string text) override;

 private:
  int maxLength_ = 0;
};

class TCheckBox : public TWinControl {
  VCL_DECLARE_CLASS(TCheckBox)

  explicit TCheckBox(TComponent* owner);

  bool Checked() const { return checked_; }
  // A change runs OnClick, whether the user or the code made it.
  void SetChecked(bool checked);
  TNotifyEvent OnClick;

 protected:
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;
  void UserCheckedChanged(bool checked) override;

 private:
  bool checked_ = false;
};
