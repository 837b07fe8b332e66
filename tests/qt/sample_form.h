// A form with every kind of control the backend draws, laid out like the demo window, and
// helpers to reach the widgets the backend made for its controls.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "qt/qt_handles.h"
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
  TGroupBox* GroupBox3 = nullptr;
  TMemo* meListenData = nullptr;
  TListBox* lbStatus = nullptr;
  TImage* Image1 = nullptr;
  TLabel* Label9 = nullptr;

  void btnOpenClick(TObject* Sender);
  void btnCloseClick(TObject* Sender);

  std::vector<std::string> Clicks;
};

// The widget the backend made for a control; null when it has none.
inline QWidget* WidgetOf(const TControl& control) {
  return control.Peer() != nullptr ? QtWidgetOf(control.Peer()->Handle()) : nullptr;
}
