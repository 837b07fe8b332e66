// TForm: a top-level window. Its Left, Top, Width and Height are the outer frame; its
// children sit in the client area inside the frame.
//
// A form class with a window description returns it from WindowDescription(); the text is
// read in AfterConstruction, which CreateForm and CreateComponent run after the
// constructor, so the description builds the contents, binds the published fields and
// handlers, and then OnCreate runs.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "vcl/controls.h"
#include "vcl/presenter.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter,
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
  VCL_DECLARE_CLASS(TForm)

  explicit TForm(TComponent* owner);
  ~TForm() override;

  void AfterConstruction() override;
  // Fires OnDestroy while the whole form still exists.
  void BeforeDestruction() override;
  bool AcceptsControls() const override { return true; }

  // The window description this form is built from; empty for a form built in code.
  virtual std::string_view WindowDescription() const { return {}; }

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // The frame around the client area: the backend's, or a fixed one headless.
  TFrameExtents FrameExtents() const;

  // Showing builds the window when a backend is installed.
  void SetVisible(bool visible) override;
  // Asks OnCloseQuery, then OnClose with caHide (caFree for the main form), and does what
  // the action says. Closing the main form ends the application's loop. A modal form ends
  // its modal state with mrCancel instead.
  void Close();
  // Shows the form modally through the presenter; the result it ended with.
  TModalResult ShowModal();
  bool IsModal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  // A non-zero result ends the modal state.
  void SetModalResult(TModalResult result);
  // Destroys the form from the message loop, once the handler that asks for it is done.
  void Release();

  TPosition Position() const { return position_; }
  // poScreenCenter and poDesktopCenter centre the form on the desktop, poMainFormCenter on
  // the main form, poOwnerFormCenter on the form that owns it, each time it is shown; the
  // other positions keep Left and Top.
  void SetPosition(TPosition position) { position_ = position; }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // The description's layout resolution; the layout is in 96-dpi pixels, so only 96 is
  // accepted.
  void SetPixelsPerInch(int pixelsPerInch);
  int TextHeight() const { return textHeight_; }
  void SetTextHeight(int height) { textHeight_ = height; }

  // Focus order through the whole form: windowed controls with TabStop, depth first through
  // each parent's TabOrder.
  std::vector<TWinControl*> TabChain() const;
  void PushTabChain() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  bool IsTopLevel() const override { return true; }
  std::unique_ptr<IControlPeer> CreatePeer(IWidgetBackend& backend,
                                           IControlPeer* parentPeer) override;
  void PushState(IControlPeer& peer) override;
  void UserCloseRequested() override { Close(); }

 private:
  friend TModalResult RunModalForm(TForm& form);

  // Moves the form to where its Position puts it.
  void PlaceByPosition();

  TPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  int textHeight_ = 13;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
};

// What a backend's presenter does for ShowModal: builds the form's window, runs the peer's
// modal loop until the form's ModalResult is set or it is closed, and hides it again.
// mrCancel when there is no window to show.
TModalResult RunModalForm(TForm& form);
