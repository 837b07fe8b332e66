// The widget backend interface: what a toolkit implements so that vcl's controls appear on
// a screen. This header is toolkit-free; platform/qt implements it.
//
// Division of work:
//  - vcl controls keep the authoritative state (text, bounds, enabled, visible, font,
//    colour, tab order, items...). Without a backend installed every control works without
//    a peer, so the layers above are tested headless.
//  - When a control's window is built (its form is shown, or it joins a parent that has a
//    peer), vcl asks the backend for one peer of the control's kind, then pushes the whole
//    state through the setters, Visible last. From then on each change is pushed as it
//    happens. A peer is created hidden and shows itself only on SetVisible(true).
//  - Peers report user input through IPeerEvents. They report only what the user did, never
//    echo a change vcl pushed (a pushed SetText or SetSelection raises no report).
//  - vcl destroys peers children first, then the parent's; a peer's destructor removes its
//    native widget. A peer never outlives its parent's peer.
//
// Units:
//  - Bounds are design pixels at 96 dpi relative to the parent's client area; a form's
//    bounds are its outer frame on the screen. The peer scales to the screen's resolution.
//  - Text is UTF-8. Text positions (selection start and length) are byte offsets into the
//    control's Text and always fall on character boundaries; the peer converts them to its
//    own units. Line breaks in a memo are "\n"; a "\r" right before one belongs to it.
//  - Font heights are design pixels, see TFontData.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "vcl/packed_strings.h"

#include "vcl/bitmap.h"
#include "vcl/geometry.h"
#include "vcl/graphics.h"
#include "vcl/handle.h"

class IPresenter;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TComboBoxStyle { csDropDown, csDropDownList };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// What a peer reports back to its control. Each call runs on the main thread, from the
// backend's loop, and may run arbitrary handlers (which may destroy the control: a peer
// must not touch itself after a report returns unless it checks it still exists). No
// exception leaves a report: vcl hands a handler's exception to the application's default
// error box.
class IPeerEvents {
 public:
  // A button was pressed (a check box reports PeerCheckedChanged instead).
  virtual void PeerClick() = 0;
  // The user changed the text of an edit, a memo or an editable combo box; the full text.
  virtual void PeerTextEdited(std::string text) = 0;
  // The user moved the caret or the selection of an edit or a memo (bytes, see above).
  virtual void PeerSelectionEdited(std::size_t start, std::size_t length) = 0;
  // The user picked an item of a list box or combo box (-1: none). An editable combo box
  // reports the text that comes with the item through PeerTextEdited first.
  virtual void PeerItemSelected(int index) = 0;
  // The user toggled a check box.
  virtual void PeerCheckedChanged(bool checked) = 0;
  // A form's close button or the window manager asked the form to close. vcl decides; the
  // peer does not hide or destroy anything by itself.
  virtual void PeerCloseRequested() = 0;
  // The user moved or resized a form: its new outer frame in design pixels.
  virtual void PeerBoundsChanged(const TBounds& bounds) = 0;

 protected:
  ~IPeerEvents() = default;
};

// Common to every kind.
class IControlPeer {
 public:
  virtual ~IControlPeer() = default;

  // The native handle of the peer's window; it stays the same for the peer's lifetime.
  virtual HWND Handle() const = 0;
  virtual void SetBounds(const TBounds& bounds) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Caption or text, by kind: a form's title, a button's, label's, group box's or check
  // box's caption, an edit's, memo's or combo box's text. Unused by list boxes and images.
  virtual void SetText(std::string_view text) = 0;
  virtual void SetFont(const TFontData& font) = 0;
  // Background colour.
  virtual void SetColor(TColor color) = 0;
  virtual void SetFocus() = 0;
  // The control's Name, so that assistive technology and end-to-end tests can find the
  // widget. Pushed with the state; a backend without use for it keeps the default.
  virtual void SetName(std::string_view name) { static_cast<void>(name); }
};

class IFormPeer : public IControlPeer {
 public:
  // Focus moves with Tab through these peers in this order (a form's whole chain, depth
  // first through the children's TabOrder).
  virtual void SetTabChain(const std::vector<IControlPeer*>& order) = 0;
  virtual void SetBorderStyle(TFormBorderStyle style) = 0;
  // Shows the form modally and runs a nested loop (with input and the watched descriptors,
  // see IWidgetBackend::WatchReadable) until EndModal is called.
  virtual void RunModal() = 0;
  virtual void EndModal() = 0;
};

class IButtonPeer : public IControlPeer {
 public:
  // The button that Return presses.
  virtual void SetDefault(bool isDefault) = 0;
};

class ILabelPeer : public IControlPeer {
 public:
  virtual void SetAlignment(TAlignment alignment) = 0;
  virtual void SetWordWrap(bool wrap) = 0;
  // Whether the label's width follows its text (as AutoSize does): a backend whose font is
  // wider than the design's lets such a label grow instead of cutting its text off. The
  // bounds stay vcl's. Until told, a backend takes vcl's default, true.
  virtual void SetAutoSize(bool autoSize) { static_cast<void>(autoSize); }
};

class IGroupBoxPeer : public IControlPeer {};

class IEditPeer : public IControlPeer {
 public:
  virtual void SetReadOnly(bool readOnly) = 0;
  // Selects `length` bytes from `start`; length 0 puts the caret at start.
  virtual void SetSelection(std::size_t start, std::size_t length) = 0;
};

class IMemoPeer : public IEditPeer {
 public:
  // The control's own text, which outlives the peer: the peer may read it there instead of
  // keeping a copy. SetText and AppendText then say how it has just changed.
  virtual void ReadTextFrom(const std::string& text) = 0;
  // The text is about to change other than by an append (a SetText follows): what the peer
  // needs of the old text it takes now.
  virtual void TextChanging() = 0;
  // Adds text after the current end. Its cost must follow the size of the appended text,
  // not the memo's: the memo of a long listening session only grows. Caret and scroll
  // position stay where they are unless vcl moves them with SetSelection.
  virtual void AppendText(std::string_view text) = 0;
  virtual void SetScrollBars(TScrollStyle scrollBars) = 0;
  virtual void SetWordWrap(bool wrap) = 0;
};

// The items of a list box or combo box. Index -1 means no item.
class IListPeer : public IControlPeer {
 public:
  // Replaces every item.
  virtual void SetItems(const std::vector<std::string>& items) = 0;
  // Adds one row at the end, in amortised constant time; the rows before it are not laid
  // out again.
  virtual void AddItem(std::string_view item) = 0;
  virtual void InsertItem(int index, std::string_view item) = 0;
  virtual void SetItem(int index, std::string_view item) = 0;
  virtual void DeleteItem(int index) = 0;
  virtual void SetItemIndex(int index) = 0;
};

class IListBoxPeer : public IListPeer {
 public:
  // The control's own rows, which outlive the peer: the peer may read them there instead of
  // keeping a copy. The item calls then say how they have just changed.
  virtual void ReadItemsFrom(const TPackedStrings& items) = 0;
  // The height of each row in design pixels.
  virtual void SetItemHeight(int height) = 0;
};

class IComboBoxPeer : public IListPeer {
 public:
  virtual void SetStyle(TComboBoxStyle style) = 0;
};

class ICheckBoxPeer : public IControlPeer {
 public:
  virtual void SetChecked(bool checked) = 0;
};

class IImagePeer : public IControlPeer {
 public:
  // The picture is drawn at the top left of the bounds, clipped, unless stretched or centred.
  virtual void SetPicture(const TBitmapData& picture) = 0;
  virtual void SetStretch(bool stretch) = 0;
  virtual void SetCenter(bool center) = 0;
};

class IWidgetBackend {
 public:
  virtual ~IWidgetBackend() = default;

  // One factory per kind. The parent's peer is the peer of the control's Parent; a form has
  // none (forms are top-level windows). `events` outlives the peer.
  virtual std::unique_ptr<IFormPeer> CreateFormPeer(IPeerEvents& events) = 0;
  virtual std::unique_ptr<IButtonPeer> CreateButtonPeer(IControlPeer& parent,
                                                        IPeerEvents& events) = 0;
  virtual std::unique_ptr<ILabelPeer> CreateLabelPeer(IControlPeer& parent,
                                                      IPeerEvents& events) = 0;
  virtual std::unique_ptr<IGroupBoxPeer> CreateGroupBoxPeer(IControlPeer& parent,
                                                            IPeerEvents& events) = 0;
  virtual std::unique_ptr<IEditPeer> CreateEditPeer(IControlPeer& parent, IPeerEvents& events) = 0;
  virtual std::unique_ptr<IMemoPeer> CreateMemoPeer(IControlPeer& parent, IPeerEvents& events) = 0;
  virtual std::unique_ptr<IListBoxPeer> CreateListBoxPeer(IControlPeer& parent,
                                                          IPeerEvents& events) = 0;
  virtual std::unique_ptr<IComboBoxPeer> CreateComboBoxPeer(IControlPeer& parent,
                                                            IPeerEvents& events) = 0;
  virtual std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(IControlPeer& parent,
                                                            IPeerEvents& events) = 0;
  virtual std::unique_ptr<IImagePeer> CreateImagePeer(IControlPeer& parent,
                                                      IPeerEvents& events) = 0;

  // Runs the message loop until Quit: input events, and the callbacks of watched
  // descriptors between them.
  virtual void Run() = 0;
  // Makes Run return once the event being handled is done. Called from the main thread.
  virtual void Quit() = 0;
  // Handles the input events already waiting, without blocking, and returns.
  virtual void ProcessPendingEvents() = 0;
  // Calls onReadable on the main thread, from Run, RunModal and ProcessPendingEvents,
  // whenever fd is readable; the callback reads what made it readable. This is how the
  // apartment's posted calls run between input events: vcl watches the apartment's wake
  // descriptor and drains the queue.
  virtual void WatchReadable(int fd, std::function<void()> onReadable) = 0;
  virtual void UnwatchReadable(int fd) = 0;

  // The presenter that shows real modal dialogs; it lives as long as the backend.
  virtual IPresenter& Presenter() = 0;
  // The frame a form gets around its client area, in design pixels.
  virtual TFrameExtents FrameExtents() const = 0;
  // The part of the screen forms may take, in design pixels, for forms placed at its
  // centre; empty when the backend cannot tell.
  virtual TBounds DesktopBounds() const { return {}; }
};

// Installs the backend, not owned; null means headless. Install it before
// Application->Initialize and before any control builds its window, and uninstall it only
// after every form is gone.
void SetWidgetBackend(IWidgetBackend* backend);
IWidgetBackend* WidgetBackend();

// The frame extents a headless form assumes: a thin border and a caption bar.
inline constexpr TFrameExtents kHeadlessFrameExtents{8, 31, 8, 8};
