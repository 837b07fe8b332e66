// The Qt backend's presenter: message boxes as modal QMessageBox dialogs, modal forms
// through their peers' modal loops. Posted calls keep running while a box is up, as they
// do in any message loop.
#pragma once

#include "vcl/presenter.h"

class TQtPresenter final : public IPresenter {
 public:
  TModalResult MessageBox(const TMessageBox& box) override;
  TModalResult ShowModal(TForm& form) override;
};

// Object names of the box and its buttons, for finding them from tests and assistive
// technology: the box is "MessageDlg", a button the name of its kind ("mbOK").
inline constexpr char kMessageBoxName[] = "MessageDlg";
const char* ButtonName(TMsgDlgBtn button);
