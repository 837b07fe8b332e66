// TForm1: the demo window. Its widgets, their settings and the bindings of its handlers
// come from the window description VornicDemo.vform; the handlers live in one file per
// group of the window.
#pragma once

#include <string_view>

#include "VORNIC2Lib_TLB/TVornic2.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

class TForm1 : public TForm {
  VCL_DECLARE_CLASS(TForm1)

  explicit TForm1(TComponent* owner);
  ~TForm1() override;

  std::string_view WindowDescription() const override;

  TImage* Image1 = nullptr;
  TLabel* Label9 = nullptr;
  TLabel* Label10 = nullptr;
  TLabel* Label11 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TButton* btnOpen = nullptr;
  TButton* btnClose = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* btnConfiguration = nullptr;
  TButton* btnAbout = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TButton* btnRead = nullptr;
  TButton* btnWrite = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* eBytes = nullptr;
  TLabel* Label4 = nullptr;
  TEdit* eTimeout = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TEdit* eWriteData = nullptr;
  TVornic2* Vornic2 = nullptr;
  TGroupBox* GroupBox3 = nullptr;
  TButton* btnStartListen = nullptr;
  TButton* btnStopListen = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label14 = nullptr;
  TMemo* meListenData = nullptr;
  TListBox* lbStatus = nullptr;
  TGroupBox* GroupBox4 = nullptr;
  TLabel* Label12 = nullptr;
  TLabel* Label13 = nullptr;

  // Open and close the device.
  void btnOpenClick(TObject* Sender);
  void btnCloseClick(TObject* Sender);
  void btnConfigurationClick(TObject* Sender);
  void btnAboutClick(TObject* Sender);
  // Synchronous read and write.
  void btnReadClick(TObject* Sender);
  void btnWriteClick(TObject* Sender);
  // Listening and the control's events.
  void btnStartListenClick(TObject* Sender);
  void btnStopListenClick(TObject* Sender);
  void VornicOnData(TObject* Sender, const WideString& Data);
  void VornicAsyncError(TObject* Sender, int hr);
  void VornicStatusChange(TObject* Sender, VARIANT& vStates);
  // What to do when the peer closes the connection; the control's OnClose is not bound to
  // it.
  void TCPClosed();

 private:
  void ShowWarning(std::string_view text);
  void ShowInformation(std::string_view text);
  // The control's own text for a failure code, in the window's 8-bit text.
  std::string ErrorText(int code);
};

// The one window, set before its contents are built.
extern TForm1* Form1;

// Makes TForm1 and the classes its description names known to the reader.
void RegisterVornicDemo();

// The window description compiled into the program.
extern const std::string_view kVornicDemoDescription;
