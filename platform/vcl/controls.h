// Visual controls: TControl (bounds, caption or text, font, colour, enabled, visible,
// parent), TGraphicControl for controls without a window of their own, and TWinControl
// for windowed controls (children, tab order, native handle).
//
// A control keeps its state itself and works headless. When a widget backend is installed
// and the control's window is built, it gets a peer (see vcl/peer.h) and pushes each change
// to it; the peer reports user input back, and the handlers run from there. An exception
// escaping a handler that user input started goes to the application's default error box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/peer.h"

class TControl;
class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A control's font. Changing it gives the control a font of its own (ParentFont false).
class TFont {
 public:
  const std::string& Name() const { return data_.Name; }
  void SetName(std::string_view name);
  int Height() const { return data_.Height; }
  void SetHeight(int height);
  // In points at 96 dpi: Height is -Size * 96 / 72.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return data_.Color; }
  void SetColor(TColor color);
  TFontCharset Charset() const { return data_.Charset; }
  void SetCharset(TFontCharset charset);
  TFontStyles Style() const { return data_.Style; }
  void SetStyle(TFontStyles style);

  const TFontData& Data() const { return data_; }
  void Assign(const TFontData& data);

 private:
  friend class TControl;
  explicit TFont(TControl& owner) : owner_(owner) {}
  void Changed();

  TControl& owner_;
  TFontData data_;
};

class TControl : public TComponent, private IPeerEvents {
  VCL_DECLARE_CLASS(TControl)

  explicit TControl(TComponent* owner);
  ~TControl() override;

  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width; }
  int Height() const { return bounds_.Height; }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);
  const TBounds& BoundsRect() const { return bounds_; }
  // The area children are placed in, relative to it: the whole control unless it has a frame.
  virtual int ClientWidth() const { return bounds_.Width; }
  virtual int ClientHeight() const { return bounds_.Height; }

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so is every parent up to the form.
  bool Showing() const;

  // Caption and Text are the same string: a button's caption, an edit's text.
  const std::string& Caption() const { return text_; }
  void SetCaption(std::string_view caption) { SetText(caption); }
  const std::string& Text() const { return text_; }
  virtual void SetText(std::string_view text);

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);

  TWinControl* Parent() const { return parent_; }
  // Moves the control into `parent`'s children (null: none). A control whose parent has a
  // window gets one too.
  virtual void SetParent(TWinControl* parent);

  // The peer, once the window is built; null headless and for controls without one.
  IControlPeer* Peer() const { return peer_.get(); }
  // Whether BuildWindow has run (with or without a peer of its own).
  bool WindowExists() const { return windowBuilt_; }
  // Builds the control's window (and its children's) when a backend is installed and the
  // parent's window exists; nothing otherwise.
  void BuildWindow();
  // Destroys the windows of the children, then its own; the state stays.
  void DestroyWindow();

 protected:
  // Creates the peer of this control's kind; null for controls without one.
  virtual std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                                   IControlPeer* parentPeer);
  // Pushes the whole state to a new peer. Overrides call the base first; Visible is pushed
  // by BuildWindow after the children are built.
  virtual void PushState(IControlPeer& peer);
  // Forms are windows of their own; every other control needs a parent for one.
  virtual bool IsTopLevel() const { return false; }
  // After the window of this control and its children exist.
  virtual void WindowBuilt() {}
  // Before the windows go; the children's windows still exist.
  virtual void WindowDestroying() {}
  // After Text changed, by code or by the user.
  virtual void TextChanged() {}
  void NameChanged() override;
  // Caption or text as the peer shows it; a memo overrides the push to append.
  virtual void PushText() const;

  // User input, reported by the peer; exceptions from here go to the default error box.
  virtual void UserClick() {}
  virtual void UserTextEdited(std::string text);
  virtual void UserSelectionEdited(std::size_t /*start*/, std::size_t /*length*/) {}
  virtual void UserItemSelected(int /*index*/) {}
  virtual void UserCheckedChanged(bool /*checked*/) {}
  virtual void UserCloseRequested() {}
  virtual void UserBoundsChanged(const TBounds& bounds);

  // Stores text without pushing it, for overrides of SetText.
  void StoreText(std::string text) { text_ = std::move(text); }
  std::string& MutableText() { return text_; }
  void StoreBounds(const TBounds& bounds) { bounds_ = bounds; }
  void StoreVisible(bool visible) { visible_ = visible; }
  void StoreColor(TColor color) { color_ = color; }

  // What peers report to: this control.
  IPeerEvents& Events() { return *this; }
  template <class P>
  P* PeerAs() const {
    return static_cast<P*>(peer_.get());
  }
  // The form this control sits on, through its parents; null if none.
  TForm* ParentForm() const;
  // The peer's tab chain needs pushing again.
  void TabChainChanged() const;

 private:
  friend class TFont;
  friend class TWinControl;

  void FontChanged(bool byParent);
  void ParentFontChanged(const TFontData& font);
  void ParentColorChanged(TColor color);
  void PushBounds() const;

  void PeerClick() final;
  void PeerTextEdited(std::string text) final;
  void PeerSelectionEdited(std::size_t start, std::size_t length) final;
  void PeerItemSelected(int index) final;
  void PeerCheckedChanged(bool checked) final;
  void PeerCloseRequested() final;
  void PeerBoundsChanged(const TBounds& bounds) final;

  TBounds bounds_;
  bool enabled_ = true;
  bool visible_ = true;
  std::string text_;
  TFont font_{*this};
  bool parentFont_ = true;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TWinControl* parent_ = nullptr;
  std::unique_ptr<IControlPeer> peer_;
  bool windowBuilt_ = false;
};

// A control drawn inside its parent's window (labels, images): not in the tab order.
class TGraphicControl : public TControl {
  VCL_DECLARE_CLASS(TGraphicControl)
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
};

class TWinControl : public TControl {
  VCL_DECLARE_CLASS(TWinControl)

  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // Children in the order they joined.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const;
  // Whether the description may place controls inside this one.
  virtual bool AcceptsControls() const { return false; }

  // The position among the parent's windowed children when Tab moves the focus; setting it
  // moves the others along. -1 without a parent.
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  // The windowed children in tab order.
  const std::vector<TWinControl*>& TabList() const { return tabList_; }

  // The native handle of the control's window; null while it has none.
  HWND Handle() const;
  // Builds the window if it can (see BuildWindow) and returns the handle.
  HWND HandleNeeded();
  void SetFocus();

  void Loaded() override;

 protected:
  void SetDefaultTabStop(bool tabStop) { tabStop_ = tabStop; }

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = true;
  // The TabOrder the description gave, applied once the parent has read all its children.
  int pendingTabOrder_ = -1;
};

// The windowed control whose window has this handle; null for an unknown handle.
TWinControl* FindControl(HWND handle);
