// A form for tests of the reader and of the backends: every kind of widget and every kind
// of value a window description has, laid out like the demo window. It reads its own
// description (SampleFormDescription()) when created with CreateComponent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

class TSampleForm : public TForm {
  VCL_DECLARE_CLASS(TSampleForm)

  explicit TSampleForm(TComponent* owner) : TForm(owner) {}
  std::string_view WindowDescription() const override;

  TGroupBox* GroupBox1 = nullptr;
  TButton* btnOpen = nullptr;
  TButton* btnClose = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* eBytes = nullptr;
  TCheckBox* cbFlow = nullptr;
  TComboBox* cbPort = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TMemo* meNotes = nullptr;
  TGroupBox* GroupBox3 = nullptr;
  TMemo* meListenData = nullptr;
  TListBox* lbStatus = nullptr;
  TImage* Image1 = nullptr;
  TLabel* Label9 = nullptr;

  void btnOpenClick(TObject* Sender);
  void btnCloseClick(TObject* Sender);
  void FormCreate(TObject* Sender);

  // The buttons clicked, by name; whether the widgets were there when OnCreate ran.
  std::vector<std::string> Clicks;
  bool CreatedWithButton = false;
};

std::string_view SampleFormDescription();
