// Message boxes through the presenter.
#pragma once

#include <string_view>

#include "vcl/presenter.h"

// A modal box of the given kind, titled "Warning", "Error", "Information" or "Confirm"
// (mtCustom: the application's title), with its icon and the buttons; the result of the
// button chosen. MessageDlg(text, mtWarning, {mbOK}, 0) is the warning box.
TModalResult MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext);
// An untitled-kind box (mtCustom) with one OK button.
void ShowMessage(std::string_view text);
