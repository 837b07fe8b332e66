#include "VornicDemo/VornicDemo.h"

#include "vcl/classinfo.h"
#include "vcl/dialogs.h"

TForm1* Form1 = nullptr;

const TClassInfo& TForm1::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TForm1, TForm>("TForm1");
    c.AddField("Image1", &TForm1::Image1);
    c.AddField("Label9", &TForm1::Label9);
    c.AddField("Label10", &TForm1::Label10);
    c.AddField("Label11", &TForm1::Label11);
    c.AddField("GroupBox1", &TForm1::GroupBox1);
    c.AddField("btnOpen", &TForm1::btnOpen);
    c.AddField("btnClose", &TForm1::btnClose);
    c.AddField("Label1", &TForm1::Label1);
    c.AddField("Label2", &TForm1::Label2);
    c.AddField("btnConfiguration", &TForm1::btnConfiguration);
    c.AddField("btnAbout", &TForm1::btnAbout);
    c.AddField("GroupBox2", &TForm1::GroupBox2);
    c.AddField("btnRead", &TForm1::btnRead);
    c.AddField("btnWrite", &TForm1::btnWrite);
    c.AddField("Label3", &TForm1::Label3);
    c.AddField("eBytes", &TForm1::eBytes);
    c.AddField("Label4", &TForm1::Label4);
    c.AddField("eTimeout", &TForm1::eTimeout);
    c.AddField("Label5", &TForm1::Label5);
    c.AddField("Label6", &TForm1::Label6);
    c.AddField("eWriteData", &TForm1::eWriteData);
    c.AddField("Vornic2", &TForm1::Vornic2);
    c.AddField("GroupBox3", &TForm1::GroupBox3);
    c.AddField("btnStartListen", &TForm1::btnStartListen);
    c.AddField("btnStopListen", &TForm1::btnStopListen);
    c.AddField("Label7", &TForm1::Label7);
    c.AddField("Label8", &TForm1::Label8);
    c.AddField("Label14", &TForm1::Label14);
    c.AddField("meListenData", &TForm1::meListenData);
    c.AddField("lbStatus", &TForm1::lbStatus);
    c.AddField("GroupBox4", &TForm1::GroupBox4);
    c.AddField("Label12", &TForm1::Label12);
    c.AddField("Label13", &TForm1::Label13);
    c.AddHandler("btnOpenClick", &TForm1::btnOpenClick);
    c.AddHandler("btnCloseClick", &TForm1::btnCloseClick);
    c.AddHandler("btnConfigurationClick", &TForm1::btnConfigurationClick);
    c.AddHandler("btnAboutClick", &TForm1::btnAboutClick);
    c.AddHandler("btnReadClick", &TForm1::btnReadClick);
    c.AddHandler("btnWriteClick", &TForm1::btnWriteClick);
    c.AddHandler("btnStartListenClick", &TForm1::btnStartListenClick);
    c.AddHandler("btnStopListenClick", &TForm1::btnStopListenClick);
    c.AddHandler("VornicOnData", &TForm1::VornicOnData);
    c.AddHandler("VornicAsyncError", &TForm1::VornicAsyncError);
    c.AddHandler("VornicStatusChange", &TForm1::VornicStatusChange);
    return c;
  }();
  return info;
}

void RegisterVornicDemo() {
  RegisterVornic2Lib();
  RegisterClass(TForm1::StaticClass());
}

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  RegisterVornicDemo();
}

TForm1::~TForm1() {
  if (Form1 == this) {
    Form1 = nullptr;
  }
}

std::string_view TForm1::WindowDescription() const {
  return kVornicDemoDescription;
}

void TForm1::ShowWarning(std::string_view text) {
  MessageDlg(text, mtWarning, {mbOK}, 0);
}

void TForm1::ShowInformation(std::string_view text) {
  MessageDlg(text, mtInformation, {mbOK}, 0);
}

std::string TForm1::ErrorText(int code) {
  return Vornic2->GetErrorText(code).ToAnsi();
}

void TForm1::TCPClosed() {
  btnStartListen->SetEnabled(true);
  btnOpen->SetEnabled(true);
  btnConfiguration->SetEnabled(true);
  ShowWarning("Connection has been closed by the server...");
}
