// Everything modal goes through one presenter: message boxes, the application's default
// error box and modal forms. The widget backend supplies a presenter that shows real
// dialogs; tests install one that records what would have been shown and answers from a
// script (vcl/testing/recording_presenter.h).
#pragma once

#include <initializer_list>
#include <string>

class TForm;

enum TMsgDlgType {
  mtWarning,
  mtError,
  mtInformation,
  mtConfirmation,
  mtCustom,
};

enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose,
};

// A set of buttons, written like a set literal: MessageDlg(text, mtWarning, {mbOK}, 0).
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) {
      bits_ |= 1u << b;
    }
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & (1u << b)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr unsigned Bits() const { return bits_; }
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  unsigned bits_ = 0;
};

// What a modal form or box ended with.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

// The result a button gives when it dismisses a box (mbOK -> mrOk...); mrNone for mbHelp.
TModalResult ModalResultOf(TMsgDlgBtn button);
// Its caption: "OK", "Cancel", "&Yes"...
const char* ButtonCaption(TMsgDlgBtn button);
// "Warning", "Error", "Information", "Confirm" and, for mtCustom, empty.
const char* MsgDlgTitle(TMsgDlgType type);

// One modal message box. The kind selects the icon (mtCustom has none).
struct TMessageBox {
  TMsgDlgType Kind = mtInformation;
  std::string Title;
  std::string Text;
  TMsgDlgButtons Buttons;
  int HelpContext = 0;
};

class IPresenter {
 public:
  // Shows the box and blocks until it is dismissed; the result of the button chosen
  // (mrCancel or the result of the only button when the box is closed otherwise).
  virtual TModalResult MessageBox(const TMessageBox& box) = 0;
  // Shows the form modally and blocks until it sets its ModalResult or is closed; that
  // result (mrCancel for a close). vcl's RunModalForm does the usual work for a backend.
  virtual TModalResult ShowModal(TForm& form) = 0;

 protected:
  ~IPresenter() = default;
};

// Installs a presenter for everything modal; null goes back to the backend's presenter
// or, with no backend, to the headless one, which writes each box to stderr and answers with
// the result of its first button (so that a program without a display never waits).
void SetPresenter(IPresenter* presenter);
IPresenter& Presenter();
