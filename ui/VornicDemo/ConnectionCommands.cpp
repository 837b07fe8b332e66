// The group " Open and Close the Device ": Open and Configuration follow the connection as
// these handlers see it, not the control's IsOpen.
#include "VornicDemo/VornicDemo.h"

void TForm1::btnOpenClick(TObject* /*Sender*/) {
  try {
    Vornic2->Open();
    btnOpen->SetEnabled(false);
    btnConfiguration->SetEnabled(false);
  } catch (const EOleException& e) {
    ShowWarning(ErrorText(e.ErrorCode()));
  }
}

void TForm1::btnCloseClick(TObject* /*Sender*/) {
  Vornic2->Close();
  btnOpen->SetEnabled(true);
  btnConfiguration->SetEnabled(true);
}

void TForm1::btnConfigurationClick(TObject* /*Sender*/) {
  Vornic2->Configure();
}

void TForm1::btnAboutClick(TObject* /*Sender*/) {
  Vornic2->AboutBox();
}
