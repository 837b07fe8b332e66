/*
 * Packs the arguments into a TMessageBox and leaves the showing to the presenter, whose result
 * goes back to the caller.
 */
#include "vcl/dialogs.h"

#include "vcl/application.h"

TModalResult MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext) {
  TMessageBox box;
  box.Kind = type;
  box.Title = type == mtCustom ? (Application != nullptr ? Application->Title() : std::string())
                               : MsgDlgTitle(type);
  box.Text = std::string(text);
  // With no buttons asked for, the box still gets OK.
  box.Buttons = buttons.Empty() ? TMsgDlgButtons{mbOK} : buttons;
  box.HelpContext = helpContext;
  return Presenter().MessageBox(box);
}

void ShowMessage(std::string_view text) {
  MessageDlg(text, mtCustom, {mbOK}, 0);
}
