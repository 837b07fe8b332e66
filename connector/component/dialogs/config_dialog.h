// The configuration dialog: every setting, with the ports that exist offered for Device
// (a typed path is taken too). Only the fields that apply to the chosen connection type and
// switches can be edited; the others keep their values. OK checks the values and keeps the
// dialog open on a refused one; the caller applies the result only after OK.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/port_enum.h"
#include "settings/settings.h"

class TForm;
class TComboBox;
class TEdit;
class TCheckBox;
class TButton;
class TGroupBox;
class TLabel;

namespace connector {

class TConfigDialog {
 public:
  TConfigDialog(const TSettings& settings, const std::vector<TPortInfo>& ports);
  TConfigDialog(const TConfigDialog&) = delete;
  TConfigDialog& operator=(const TConfigDialog&) = delete;
  ~TConfigDialog();

  // Shows the dialog modally; the settings it ended with after OK, nothing after Cancel.
  std::optional<TSettings> Run();

  // The settings as the controls hold them; throws TConnectorError for a refused value.
  TSettings Collect() const;
  TForm& Form() const { return *form_; }

 private:
  void Fill(const TSettings& settings);
  void EnableWhatApplies();
  std::u16string DeviceText() const;
  void OkClick();

  struct TFormFree {
    void operator()(TForm* form) const;
  };
  std::unique_ptr<TForm, TFormFree> form_;
  TSettings base_;  // what the dialog does not show stays as it was
  std::vector<TPortInfo> ports_;
  TComboBox* cbIOType_ = nullptr;
  TGroupBox* gbSerial_ = nullptr;
  TComboBox* cbDevice_ = nullptr;
  TComboBox* cbBaud_ = nullptr;
  TComboBox* cbData_ = nullptr;
  TComboBox* cbStop_ = nullptr;
  TComboBox* cbParity_ = nullptr;
  TLabel* lbHost_ = nullptr;
  TEdit* eHost_ = nullptr;
  TLabel* lbService_ = nullptr;
  TEdit* eService_ = nullptr;
  TCheckBox* cbxReconnect_ = nullptr;
  TCheckBox* cbxXOnXOff_ = nullptr;
  TCheckBox* cbxRTSCTS_ = nullptr;
  TCheckBox* cbxDTRDSR_ = nullptr;
  TCheckBox* cbxDTRDefault_ = nullptr;
  TCheckBox* cbxRTSDefault_ = nullptr;
  TEdit* eNoOfBytes_ = nullptr;
  TEdit* eTimeout_ = nullptr;
  TCheckBox* cbxTimeoutInfinite_ = nullptr;
  TEdit* eDelimiter_ = nullptr;
  TCheckBox* cbxUseDelimiter_ = nullptr;
  TCheckBox* cbxIncludeDelimiter_ = nullptr;
  TCheckBox* cbxSendKeyStrokes_ = nullptr;
  TLabel* lbPrefix_ = nullptr;
  TEdit* ePrefix_ = nullptr;
  TLabel* lbPostfix_ = nullptr;
  TEdit* ePostfix_ = nullptr;
  TButton* btnOK_ = nullptr;
  TButton* btnCancel_ = nullptr;
};

}  // namespace connector
