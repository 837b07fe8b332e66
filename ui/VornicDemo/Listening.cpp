// The group " Asynchron Mode (Events) " and the window's reactions to the control's events.
// The memo only grows while listening and the status list only grows; both take new text
// at their end without touching what they already hold.
#include "VornicDemo/VornicDemo.h"
#include "vcl/sysutils.h"
#include "vcl/variants.h"

namespace {

constexpr std::string_view kSeparatorLine = "- - - - - - - - -";

}  // namespace

void TForm1::btnStartListenClick(TObject* /*Sender*/) {
  try {
    if (!Vornic2->IsOpen()) {
      ShowWarning("Open connection first!");
      return;
    }
    meListenData->SetText("");
    Vornic2->StartListen();
    Form1->btnStartListen->SetEnabled(false);
  } catch (const EOleException& e) {
    ShowWarning(ErrorText(e.ErrorCode()));
  }
}

void TForm1::btnStopListenClick(TObject* /*Sender*/) {
  Vornic2->StopListen();
  Form1->btnStartListen->SetEnabled(true);
}

void TForm1::VornicOnData(TObject* /*Sender*/, const WideString& Data) {
  const int received = Vornic2->GetReceivedBytes();
  // Each crossing converts character by character and the counts are ASCII, so the piece
  // formed in 8 bits and appended at the end gives the same text as the memo's text and the
  // piece joined in UTF-16 and stored back.
  std::string piece = "(" + IntToStr(received) + "/" + IntToStr(Data.Length()) + ") Bytes: ";
  piece += Data.ToAnsi();
  meListenData->SetSelStart(static_cast<int>(meListenData->Text().size()));
  meListenData->SetSelText(piece);
  meListenData->SetSelStart(static_cast<int>(meListenData->Text().size()));
  meListenData->SetSelLength(0);
  lbStatus->Items().Add(kSeparatorLine);
}

void TForm1::VornicAsyncError(TObject* /*Sender*/, int hr) {
  ShowWarning(ErrorText(hr));
}

void TForm1::VornicStatusChange(TObject* /*Sender*/, VARIANT& vStates) {
  Variant states;
  OleCheck(VariantCopy(states.Receive(), &vStates));
  // The loop starts at 0 whatever the lower bound; an index the array does not have raises
  // instead of reading outside it.
  const LONG high = VarArrayHighBound(*states.Get(), 1);
  for (LONG i = 0; i <= high; ++i) {
    const int code = VarToInt(*VarArrayGet(*states.Get(), i).Get());
    lbStatus->Items().Add(Vornic2->GetStatusText(code).ToAnsi());
  }
}
